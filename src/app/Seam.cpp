#include "app/Seam.h"

namespace zel {

namespace {
// Used before a real seam is installed (command-line tools, benchmarks): shows nothing.
class SilentSeam : public Seam {
public:
    void errorBox(const QString &) override {}
    void infoBox(const QString &) override {}
    bool confirmBox(const QString &) override { return false; }
    void setBusy(bool) override {}
    int runModal(QDialog *) override { return 0; }
    void openUrl(const QUrl &) override {}
    void quitApplication() override {}
};
SilentSeam silent;
Seam *current = &silent;
}

Seam &seam() { return *current; }
void setSeam(Seam *s) { current = s ? s : &silent; }

} // namespace zel
