#pragma once
#include "base/Seam.h"

namespace zel {

// The real desktop: Qt message boxes, the override cursor, QDialog::exec, the browser.
class DesktopSeam : public Seam {
public:
    void errorBox(const QString &text) override;
    void infoBox(const QString &text) override;
    bool confirmBox(const QString &text) override;
    void setBusy(bool busy) override;
    int runModal(QDialog *dialog) override;
    bool openUrl(const QUrl &url) override;
    void quitApplication() override;
};

}  // namespace zel
