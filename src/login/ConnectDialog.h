#pragma once
#include "data/Profiles.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zel {

class DbConnection;

// Edits one connection's server, user name, password, database and port and opens
// it with "Connect"; it accepts only once the connection is open, and gives up as
// cancelled after the third failed attempt.
class TConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConnectDialog(DbConnection &connection, QWidget *parent = nullptr);

    ProfileValues values() const;
    int failedAttempts() const { return failures_; }

    QLineEdit *edServer, *edUser, *edPassword, *edDatabase;
    QSpinBox *edPort;
    QLabel *lbProvider;
    QPushButton *btnConnect, *btnCancel;

    static constexpr int maxAttempts = 3;
    // Runs once the connection opened, before the dialog accepts; when it throws, its error
    // is shown and the dialog stays open with what was entered (no failed attempt).
    std::function<void(const ProfileValues &)> onConnected;

private:
    void ConnectClick();
    DbConnection &connection_;
    int failures_ = 0;
};

}  // namespace zel
