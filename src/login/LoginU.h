#pragma once
#include "base/GlobalInstance.h"
#include "data/DBM.h"
#include "login/UserLogin.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

// The gate in front of the main window: it ends in a login or in the end of the program.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    QLabel *lbVersion;
    QLabel *lbProfileNotice;  // which profiles are still to be set up, and with which button
    // How the link to the exchange host is protected, once a login or "Connect" opened it.
    QLabel *lbLink;
    QLineEdit *TxtUser, *TxtPassword;
    QPushButton *BtnLogin, *BtnClose, *BtnUpdate, *BtnSettting, *BtnDovelDBSetting, *BtnTarnbeckDB;
    UserLogin core;

    void Login();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void BtnUpdateClick();
    void retypePassword();
    void editProfile(TDBModule::Profile p);
    void showProfileNotice();
    QPushButton *profileButton(TDBModule::Profile p) const;
    void showLink();
    void placeNotes();
    bool ended_ = false;
    GlobalInstance<TLoginForm> instance_;  // last: LoginForm names this window while it lives
};

extern TLoginForm *LoginForm;

}  // namespace zel
