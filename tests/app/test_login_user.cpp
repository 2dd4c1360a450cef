// The login dialog after a failed attempt, its button's focus, and an Update with no browser.
#include "data/DBM.h"
#include "login/ConnectDialog.h"
#include "login/LoginU.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

// init gives every test function, and every data row, a new profile folder with a TDBModule on it,
// so a file removed or extended by one row does not reach the next. The account row in the test
// database is the one thing they share.
class TestLoginUser : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so it is also destroyed before the folder is deleted.
    std::unique_ptr<TDBModule> db;

    QString file(const char *name) const { return dir->filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Deleting first lets the suite run again on a database that still holds the row from an
        // earlier run.
        test::exec(QStringLiteral("DELETE FROM zel.users WHERE username = 'focus'"));
        test::exec(QStringLiteral("INSERT INTO zel.users (username, fullname, password, role) VALUES ('focus', 'ทดสอบ', 'right', 'user')"));
    }
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        const auto s = test::testServer();
        const QString port = QString::number(s.port);
        // The three profiles share host, user, password and port and differ in the database they
        // name.
        test::writePlainProfile(file("Zel.ini"), s.host, QStringLiteral("zel"), s.user, s.password, port);
        test::writePlainProfile(file("Dovel.ini"), s.host, QStringLiteral("zel63"), s.user, s.password, port);
        test::writePlainProfile(file("Tarnbeck.ini"), s.host, QStringLiteral("tarnbeck63"), s.user, s.password, port);
        QFile settings(file("Settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The text ends in a newline with [ZEL] as its one section, so a line appended later still
        // belongs to [ZEL].
        settings.write("[ZEL]\nERP_PROVIDER=MySQL\nDOWNLOAD_URL=http://dl.velbrook.test/downloads/\n");
        settings.close();
        db = std::make_unique<TDBModule>(dir->path());
    }
    void cleanup()
    {
        // The module goes before the folder it was built on; QTemporaryDir deletes the files when
        // it is destroyed.
        db.reset();
        dir.reset();
    }

    // In the first row the account exists and the typed password is wrong. In the second a profile
    // is missing, so even the right password could not get through.
    void failedLoginSelectsThePassword_data()
    {
        QTest::addColumn<bool>("profileMissing");
        QTest::newRow("no such user") << false;
        QTest::newRow("login cannot run") << true;
    }
    void failedLoginSelectsThePassword()
    {
        QFETCH(bool, profileMissing);
        // init has already built db by now, so the file disappears between the module's
        // construction and the login attempt.
        if (profileMissing)
            QVERIFY(QFile::remove(file("Tarnbeck.ini")));
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() is null until a window of the application is active, so the
        // focus checks have to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.TxtUser);
        QTest::keyClicks(form.TxtUser, "focus");
        QTest::keyClick(form.TxtUser, Qt::Key_Return);
        QTest::keyClicks(form.TxtPassword, "wrong");
        QTest::keyClick(form.TxtPassword, Qt::Key_Return);
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), form.TxtPassword);
        // With all five characters selected, the next key overwrites them; otherwise "right" would
        // be added to what is there.
        QCOMPARE(form.TxtPassword->selectedText(), QStringLiteral("wrong"));
        QCOMPARE(form.TxtUser->text(), QStringLiteral("focus"));
        // Typing again replaces the password at once.
        QTest::keyClicks(QApplication::focusWidget(), "right");
        QCOMPARE(form.TxtPassword->text(), QStringLiteral("right"));
        // The second attempt can succeed just where the profiles are complete, and it proves that
        // the dialog is still usable after a failure.
        if (!profileMissing) {
            QTest::keyClick(form.TxtPassword, Qt::Key_Return);
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
    }

    // After an attempt, and after "Connect" of the Zel profile: the exchange link's own state.
    void exchangeLinkStateShows_data()
    {
        // A %1 in the link text marks the encrypted case. The test looks for it to decide whether
        // to ask the server for the protocol version.
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("link");
        // The version as the server saw it: TLS 1.3 through OpenSSL, 1.2 through Wine's Schannel.
        QTest::newRow("default") << QByteArray() << QStringLiteral("เข้ารหัส %1");
        QTest::newRow("EXCHANGE_TLS=off") << QByteArray("EXCHANGE_TLS=off\n") << QStringLiteral("ไม่เข้ารหัส");
    }
    // Two dialogs are tried in turn. The first gets its link state from a failed Login(), the
    // second from the connect dialog after the connection was closed, and both must show the same
    // text.
    void exchangeLinkStateShows()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, link);
        QFile settings(file("Settings.ini"));
        QVERIFY(settings.open(QIODevice::Append));
        settings.write(setting);
        settings.close();
        // Releasing the old module first matters: a plain assignment would build the new one while
        // the old one still exists.
        db.reset();
        db = std::make_unique<TDBModule>(dir->path());
        // Host and link go in by one call, which leaves the link's own %1 in place. It is filled
        // further down, once the server has told the version.
        QString expected = QStringLiteral("การเชื่อมต่อกับ %1: %2").arg(test::testServer().host, link);
        test::RecordingSeam ui;
        {
            TLoginForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(!form.lbLink->isVisible());  // no link yet, nothing to say
            form.TxtUser->setText(QStringLiteral("focus"));
            form.TxtPassword->setText(QStringLiteral("wrong"));
            form.Login();
            QCOMPARE(ui.errors.size(), 1);
            QVERIFY(form.lbLink->isVisible());
            if (link.contains(QLatin1String("%1"))) {
                // SESSION_STATUS describes the connection that asks, so the query has to run on
                // ZelConn itself and not on a connection of the test.
                const QString version = db->ZelConn
                                            .select(QStringLiteral("SELECT VARIABLE_VALUE AS v FROM information_schema.SESSION_STATUS "
                                                                   "WHERE VARIABLE_NAME = 'Ssl_version'"))
                                            .text(0, QStringLiteral("v"));
                QVERIFY2(version.startsWith(QLatin1String("TLSv")), qPrintable(version));
                // mid(4) cuts "TLSv", so "TLSv1.3" becomes "1.3" and then "TLS 1.3".
                expected = expected.arg(version.mid(4).prepend(QStringLiteral("TLS ")));
            }
            QCOMPARE(form.lbLink->text(), expected);
            QCOMPARE(form.lbLink->accessibleName(), expected);
            form.lbLink->ensurePolished();
            QVERIFY(!form.lbLink->font().bold());  // loopback: not exposed
            // In the free room, read whole: inside the dialog, clear of its buttons and boxes.
            const QRect at = form.lbLink->geometry();
            QVERIFY(form.rect().contains(at));
            for (QWidget *other : QList<QWidget *>{form.TxtUser, form.TxtPassword, form.BtnLogin, form.BtnClose,
                                                   form.BtnSettting, form.BtnDovelDBSetting, form.BtnTarnbeckDB})
                QVERIFY2(!other->geometry().intersects(at), qPrintable(other->objectName()));
            // The height the text needs when laid out at the label's present width must not exceed
            // the height the label has, or lines would be cut off.
            QVERIFY(form.lbLink->heightForWidth(at.width()) <= at.height());
        }
        {
            // Closed here so that the state shown by the second dialog comes from connecting
            // again.
            db->ZelConn.close();
            TLoginForm form;
            form.show();
            // Stands in for the user in the connect dialog: it presses Connect and hands back the
            // result the dialog itself set.
            ui.onModal = [](QDialog *d) {
                static_cast<TConnectDialog *>(d)->btnConnect->click();
                return d->result();
            };
            form.BtnSettting->click();
            QCOMPARE(ui.modalDialogs, QStringList{"zel::TConnectDialog"});
            QVERIFY(form.lbLink->isVisible());
            QCOMPARE(form.lbLink->text(), expected);
        }
    }

    void loginButtonShowsKeyboardFocus()
    {
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Puts the focus elsewhere, so the first picture shows the login button without it.
        form.TxtUser->setFocus();
        const QImage plain = form.BtnLogin->grab().toImage();
        // Tab from the password box reaches "ปิด", then the login button.
        form.TxtPassword->setFocus();
        QTest::keyClick(form.TxtPassword, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.BtnClose);
        QTest::keyClick(form.BtnClose, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.BtnLogin);
        const QImage focused = form.BtnLogin->grab().toImage();
        // The same pixel position is read from both pictures, which means something just when
        // their sizes agree.
        QCOMPARE(focused.size(), plain.size());
        // A mark one sees, not a shade: the button's edge changes colour plainly.
        const auto distance = [](QRgb a, QRgb b) {
            // Sum of the differences in red, green and blue, from 0 to 765. White against (0, 120,
            // 215) gives 255 + 135 + 40 = 430.
            return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        };
        // The second pixel column from the left, halfway down: on the button's edge and away from
        // its corners and caption.
        const QPoint edge(1, plain.height() / 2);
        QVERIFY2(distance(focused.pixel(edge), plain.pixel(edge)) > 150,
                 qPrintable(QString::number(distance(focused.pixel(edge), plain.pixel(edge)))));
    }

    // Whatever font stands in for Tahoma, a caption is read whole and buttons do not overlap.
    void buttonCaptionsFit()
    {
        TLoginForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QPushButton *b : {form.BtnLogin, form.BtnClose}) {
            // The caption's width in pixels plus 8 to spare must fit, so a caption of 40 needs a
            // button at least 48 wide.
            const int text = b->fontMetrics().horizontalAdvance(b->text());
            QVERIFY2(text + 8 <= b->width(), qPrintable(QStringLiteral("%1: %2 in %3").arg(b->text()).arg(text).arg(b->width())));
        }
        QVERIFY(!form.BtnLogin->geometry().intersects(form.BtnClose->geometry()));
        QVERIFY(form.BtnLogin->geometry().left() > form.TxtPassword->geometry().left() - 80);
        // QRect::right() is left + width - 1, so the right edge is held at pixel 336. A button
        // that needs more room has to grow to the left, within the limit checked above.
        QCOMPARE(form.BtnLogin->geometry().right(), 283 + 54 - 1);
    }

    void updateWithoutABrowserStaysAtTheDialog()
    {
        test::RecordingSeam ui;
        // The seam now answers that the address could not be opened.
        ui.openUrlAnswer = false;
        TLoginForm form;
        form.show();
        form.Login();  // a failed attempt points the connections at the profiles, for the log entry
        // Drops the error recorded by the failed login, so the counts below belong to the click on
        // Update alone.
        ui.clear();
        QTest::mouseClick(form.BtnUpdate, Qt::LeftButton);
        QCOMPARE(ui.openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://dl.velbrook.test/downloads/"))});
        QCOMPARE(ui.errors.size(), 1);
        // The message must end with the address itself, so the user can still read where the
        // download is.
        QVERIFY2(ui.errors[0].endsWith(QStringLiteral("http://dl.velbrook.test/downloads/")), qPrintable(ui.errors[0]));
        QCOMPARE(ui.quits, 0);
        QVERIFY(form.isVisible());
        // With a browser it ends as before.
        ui.openUrlAnswer = true;
        ui.clear();
        QTest::mouseClick(form.BtnUpdate, Qt::LeftButton);
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(ui.quits, 1);
    }
};

QTEST_MAIN(TestLoginUser)
#include "test_login_user.moc"
