/*
 * Shows a connection's settings for editing and opens the connection with them. Connect writes the
 * fields back, tries to open, and on success passes the values to onConnected before the dialog is
 * accepted. A failed attempt keeps the dialog open for another try until maxAttempts is reached.
 */
#include "login/ConnectDialog.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DbConnection.h"
#include "base/Errors.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zel {

namespace {
QLineEdit *lineEdit(const char *name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
}

TConnectDialog::TConnectDialog(DbConnection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(QStringLiteral("Connect"));
    edServer = lineEdit("edServer", connection.server(), this);
    edUser = lineEdit("edUser", connection.username(), this);
    edPassword = lineEdit("edPassword", connection.password(), this);  // remembered password is filled in
    edPassword->setEchoMode(QLineEdit::Password);
    edDatabase = lineEdit("edDatabase", connection.database(), this);
    edPort = new QSpinBox(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The range must come before the value: a new QSpinBox stops at 99, so a port such as 3306 set
    // first would be cut to 99.
    edPort->setRange(0, 65535);
    edPort->setValue(connection.port());
    lbProvider = new QLabel(providerName(connection.provider()), this);
    lbProvider->setObjectName(QStringLiteral("lbProvider"));

    auto *form = new QFormLayout;
    // Uses one caption as label and accessible name; the order of the calls below is the order on
    // screen.
    const auto row = [&](const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(w);
        w->setAccessibleName(caption);
        form->addRow(label, w);
    };
    row(QStringLiteral("Server"), edServer);
    row(QStringLiteral("User Name"), edUser);
    row(QStringLiteral("Password"), edPassword);
    row(QStringLiteral("Database"), edDatabase);
    row(QStringLiteral("Port"), edPort);
    row(QStringLiteral("Provider"), lbProvider);

    btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnConnect, &QPushButton::clicked, this, [this] { guarded([this] { ConnectClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The values are matched by position, and the database comes before the user here, unlike in the
// form.
ProfileValues TConnectDialog::values() const
{
    return {edServer->text(), edDatabase->text(), edUser->text(), edPassword->text(), QString::number(edPort->value())};
}

void TConnectDialog::ConnectClick()
{
    // Closed first, so the settings are not changed under an open session.
    connection_.close();
    connection_.setServer(edServer->text());
    connection_.setDatabase(edDatabase->text());
    connection_.setUsername(edUser->text());
    connection_.setPassword(edPassword->text());
    connection_.setPort(edPort->value());
    try {
        // Lives only inside the try block, so the cursor is restored before the error box appears.
        BusyCursor busy;
        connection_.open();
    } catch (const std::exception &e) {
        ++failures_;
        seam().errorBox(errorText(e));
        // The message comes first, then the dialog gives up: with a limit of 3, the third failure
        // is shown and rejects.
        if (failures_ >= maxAttempts)
            reject();
        return;
    }
    if (onConnected) {
        try {
            onConnected(values());
        } catch (const std::exception &e) {
            // An error from onConnected keeps the dialog open but does not count as a failed
            // attempt; the next Connect closes the connection and opens it again.
            seam().errorBox(errorText(e));
            return;
        }
    }
    accept();
}

}  // namespace zel
