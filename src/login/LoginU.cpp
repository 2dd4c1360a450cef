#include "login/LoginU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "base/Errors.h"
#include "frame/WidgetKit.h"
#include "login/ConnectDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <optional>

namespace zel {

namespace {
// The platform's style, with "*" for each character of a password.
class StarEcho : public QProxyStyle {
public:
    StarEcho() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returned) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};
}  // namespace

TLoginForm *LoginForm = nullptr;

namespace {

const QString kNoSuchUser = QStringLiteral("ไม่สามารถเข้าสู่ระบบได้ กรณาตรวจสอบ Username หรือ Password");
const QString kCannotLogin = QStringLiteral("ไม่สามารถ Login ได้ ");
const QString kCannotOpenPage = QStringLiteral("ไม่สามารถเปิดหน้าดาวน์โหลดได้ กรุณาเปิดที่อยู่นี้ในเบราว์เซอร์เอง: ");

QWidget *bar(QWidget *parent, const QRect &r, const QString &color)
{
    auto *w = new QWidget(parent);
    w->setGeometry(r);
    w->setAutoFillBackground(true);
    w->setStyleSheet(QStringLiteral("background-color: %1;").arg(color));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &r)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setAutoDefault(false);  // no default button: Enter never presses one
    b->setAccessibleName(text);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const QPoint &at, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->move(at);
    l->adjustSize();
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

QPixmap logo()
{
    QPixmap pm(140, 100);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(10, 10, 120, 80), 12, 12);
    p.setPen(Qt::white);
    QFont f = tahoma(40, FontUnit::Pixels);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(10, 10, 120, 80), Qt::AlignCenter, QStringLiteral("ZEL"));
    return pm;
}

}  // namespace

TLoginForm::TLoginForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), instance_(LoginForm, this)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("เข้าสู่ระบบ"));
    setFixedSize(516, 281);
    setFont(tahoma(11, FontUnit::Pixels));

    auto *header = bar(this, QRect(0, 0, 516, 49), QStringLiteral("navy"));
    header->setObjectName(QStringLiteral("header"));
    auto *title = new QLabel(QStringLiteral("เข้าสู่ระบบ"), header);
    QFont tf = tahoma(19, FontUnit::Pixels);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->move(12, 12);
    title->adjustSize();
    bar(this, QRect(0, 49, 516, 8), QStringLiteral("red"))->setObjectName(QStringLiteral("strip"));
    auto *left = bar(this, QRect(0, 57, 177, 281 - 57), QStringLiteral("white"));
    left->setObjectName(QStringLiteral("leftPanel"));

    auto *picture = new QLabel(left);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(logo());
    picture->setGeometry(18, 0, 140, 100);
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The left panel starts below the header and strip; positions below are the dialog's.
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    QFont vf = tahoma(11, FontUnit::Pixels);
    vf.setBold(true);
    lbVersion->setFont(vf);
    lbVersion->setAlignment(Qt::AlignCenter);
    lbVersion->setGeometry(0, 146, 156, 16);  // centred on x = 78
    lbVersion->setStyleSheet(QStringLiteral("background: transparent;"));

    // The free room below the buttons.
    lbLink = new QLabel(this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    lbLink->setGeometry(190, 222, 316, 40);
    lbLink->setWordWrap(true);
    lbLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbLink->setStyleSheet(QStringLiteral("background: transparent;"));
    lbLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbLink->hide();

    BtnUpdate = button(this, "BtnUpdate", QStringLiteral("Update"), QRect(53, 168, 50, 25));
    const QIcon db = style()->standardIcon(QStyle::SP_DriveNetIcon);
    BtnSettting = button(this, "BtnSettting", QStringLiteral("DB"), QRect(8, 203, 59, 58));
    BtnDovelDBSetting = button(this, "BtnDovelDBSetting", QStringLiteral("VELBrook"), QRect(73, 203, 96, 26));
    BtnTarnbeckDB = button(this, "BtnTarnbeckDB", QStringLiteral("Tarnbeck"), QRect(73, 235, 96, 26));
    for (QPushButton *b : {BtnSettting, BtnDovelDBSetting, BtnTarnbeckDB})
        b->setIcon(db);

    TxtUser = new QLineEdit(this);
    TxtUser->setObjectName(QStringLiteral("TxtUser"));
    TxtUser->setGeometry(307, 102, 126, 21);
    TxtPassword = new QLineEdit(this);
    TxtPassword->setObjectName(QStringLiteral("TxtPassword"));
    TxtPassword->setGeometry(307, 141, 126, 21);
    TxtPassword->setEchoMode(QLineEdit::Password);
    // A style sheet's password character is not taken by every style; a style of the box's
    // own is.
    auto *echo = new StarEcho;
    echo->setParent(TxtPassword);
    TxtPassword->setStyle(echo);
    label(this, QStringLiteral("Username"), QPoint(240, 104), TxtUser);
    label(this, QStringLiteral("Password"), QPoint(240, 143), TxtPassword);

    BtnLogin = button(this, "BtnLogin", QStringLiteral("เข้าสู่ระบบ"), QRect(283, 185, 54, 25));
    // A styled border hides the style's focus frame: keyboard focus gets a border of its own.
    BtnLogin->setStyleSheet(QStringLiteral("QPushButton { background-color: #2e9e4f; color: white; border: 1px solid #23803e; }"
                                           "QPushButton:pressed { background-color: #23803e; }"
                                           "QPushButton:focus { border: 2px solid #0b3d91; }"));
    BtnClose = button(this, "BtnClose", QStringLiteral("ปิด"), QRect(343, 185, 50, 25));
    // Without Tahoma the caption runs wider than the designed 54 pixels: grow to the left, so the
    // gap to "ปิด" stays.
    const int needed = BtnLogin->fontMetrics().horizontalAdvance(BtnLogin->text()) + 10;
    if (needed > BtnLogin->width()) {
        const int right = BtnLogin->geometry().right();
        BtnLogin->setGeometry(right + 1 - needed, BtnLogin->y(), needed, BtnLogin->height());
    }

    // Below the buttons, right of the left panel: the first run's guide.
    lbProfileNotice = new QLabel(this);
    lbProfileNotice->setObjectName(QStringLiteral("lbProfileNotice"));
    lbProfileNotice->setGeometry(185, 214, 325, 64);
    lbProfileNotice->setWordWrap(true);
    lbProfileNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbProfileNotice->setStyleSheet(QStringLiteral("color: #a00000;"));
    lbProfileNotice->hide();

    setTabOrder(TxtUser, TxtPassword);
    setTabOrder(TxtPassword, BtnClose);
    setTabOrder(BtnClose, BtnLogin);
    TxtUser->installEventFilter(this);
    TxtPassword->installEventFilter(this);

    connect(BtnLogin, &QPushButton::clicked, this, [this] { guarded([this] { Login(); }); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { guarded([this] { reject(); }); });
    connect(BtnUpdate, &QPushButton::clicked, this, [this] { guarded([this] { BtnUpdateClick(); }); });
    connect(BtnSettting, &QPushButton::clicked, this, [this] { guarded([this] { editProfile(TDBModule::Profile::Zel); }); });
    connect(BtnDovelDBSetting, &QPushButton::clicked, this,
            [this] { guarded([this] { editProfile(TDBModule::Profile::Dovel); }); });
    connect(BtnTarnbeckDB, &QPushButton::clicked, this,
            [this] { guarded([this] { editProfile(TDBModule::Profile::Tarnbeck); }); });

    FormCreate();
}

void TLoginForm::FormCreate()
{
    lbVersion->setText(DBModule ? DBModule->app_version : QString());
}

void TLoginForm::showEvent(QShowEvent *e)
{
    if (QScreen *sc = screen())  // no frame, so no window manager places it: centre it ourselves
        move(sc->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
    guarded([this] { FormShow(); });
}

void TLoginForm::FormShow()
{
    TxtUser->setFocus();
    showProfileNotice();
}

QPushButton *TLoginForm::profileButton(TDBModule::Profile p) const
{
    switch (p) {
    case TDBModule::Profile::Zel: return BtnSettting;
    case TDBModule::Profile::Dovel: return BtnDovelDBSetting;
    case TDBModule::Profile::Tarnbeck: return BtnTarnbeckDB;
    }
    return BtnSettting;
}

void TLoginForm::showProfileNotice()
{
    if (!DBModule)
        return;
    QStringList lines;
    for (TDBModule::Profile p : {TDBModule::Profile::Zel, TDBModule::Profile::Dovel, TDBModule::Profile::Tarnbeck}) {
        const ProfileProblem problem = DBModule->checkProfile(p).problem;
        if (problem != ProfileProblem::None)
            lines << QStringLiteral("กดปุ่ม %1: %2").arg(profileButton(p)->text(), profileProblemBrief(QFileInfo(DBModule->profilePath(p)).fileName(), problem));
    }
    lbProfileNotice->setText(lines.join(u'\n'));
    lbProfileNotice->setAccessibleName(lbProfileNotice->text());
    lbProfileNotice->setVisible(!lines.isEmpty());
    placeNotes();
}

void TLoginForm::keyPressEvent(QKeyEvent *e)
{
    // Enter presses no button either.
    if (keepOnEscape(e))
        return;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TLoginForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == TxtUser)
                guarded([this] { TxtPassword->setFocus(); });
            else if (watched == TxtPassword)
                guarded([this] { Login(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::Login()
{
    std::optional<BusyCursor> busy(std::in_place);
    try {
        const bool admitted = core.login(*DBModule, TxtUser->text(), TxtPassword->text());
        showLink();
        if (!admitted) {
            busy.reset();
            seam().errorBox(kNoSuchUser);
            retypePassword();
            return;
        }
        busy.reset();
        TxtPassword->clear();  // nothing of it stays behind the closed dialog
        accept();
    } catch (const std::exception &e) {
        showLink();
        busy.reset();
        seam().errorBox(kCannotLogin + errorText(e));
        showProfileNotice();
        retypePassword();
    }
}

void TLoginForm::showLink()
{
    // The session's own cipher and version: nothing is asked of the server for them.
    const RowSource source = DBModule->ZelConn.rowSource();
    const QString link = source.linkText();
    const QString text = link.isEmpty() ? QString() : QStringLiteral("การเชื่อมต่อกับ %1: %2").arg(source.server, link);
    lbLink->setText(text);
    lbLink->setAccessibleName(text);
    lbLink->setVisible(!text.isEmpty());
    markExposedLink(lbLink, source.exposed());
    placeNotes();
}

void TLoginForm::placeNotes()
{
    // One under the other below the buttons: the profiles still to set up, then the link.
    int y = 214;
    if (!lbProfileNotice->isHidden()) {
        const int h = lbProfileNotice->heightForWidth(325);
        lbProfileNotice->setGeometry(185, y, 325, h);
        y += h + 2;
    }
    lbLink->setGeometry(190, std::max(y, 222), 316, std::max(0, std::min(40, height() - 2 - std::max(y, 222))));
}

void TLoginForm::retypePassword()
{
    // The boxes keep their texts; the next key replaces the password.
    TxtPassword->setFocus(Qt::OtherFocusReason);
    TxtPassword->selectAll();
}

void TLoginForm::BtnUpdateClick()
{
    DBModule->Access_log(QStringLiteral("Update ระบบ"));
    const QUrl url = DBModule->settings().downloadUrl;
    // Without a browser the program would just vanish: say so and stay at the dialog.
    if (!seam().openUrl(url)) {
        seam().errorBox(kCannotOpenPage + url.toString());
        return;
    }
    reject();
}

void TLoginForm::done(int result)
{
    QDialog::done(result);
    // Any way out but a login ends the program.
    if (result != QDialog::Accepted && !ended_) {
        ended_ = true;
        seam().quitApplication();
    }
}

void TLoginForm::editProfile(TDBModule::Profile p)
{
    // A file that cannot be read goes to the default error box; no dialog. A missing or
    // incomplete one opens on the defaults; a stored password that does not open leaves the
    // password box empty, to be entered again here.
    ProfileCheck check;
    const ProfileValues start = DBModule->profileForEditing(p, &check);
    if (check.problem == ProfileProblem::Damaged)
        seam().infoBox(profileProblemText(DBModule->profilePath(p), check));
    DbConnection &conn = DBModule->profileConnection(p);
    setProfileTexts(conn, start);
    conn.setPort(start.port.toInt());
    TConnectDialog dialog(conn, this);
    // Written while the dialog is still open: a file that cannot be written keeps what was entered.
    dialog.onConnected = [p](const ProfileValues &v) { DBModule->writeProfile(p, v); };
    seam().runModal(&dialog);
    if (p == TDBModule::Profile::Zel)
        showLink();
    showProfileNotice();
}

}  // namespace zel
