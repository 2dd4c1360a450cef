#pragma once
#include <QString>
#include <QUrl>

class QDialog;

namespace zel {

// What the program asks of the desktop: message boxes, the busy cursor, modal runs
// of child windows, opening an address, ending the program. The program installs the
// real one; tests install a double that records and answers.
class Seam {
public:
    virtual ~Seam() = default;
    virtual void errorBox(const QString &text) = 0;
    virtual void infoBox(const QString &text) = 0;
    virtual bool confirmBox(const QString &text) = 0;  // Yes/No; true for Yes
    virtual void setBusy(bool busy) = 0;               // nested calls balance
    virtual int runModal(QDialog *dialog) = 0;         // gives the dialog's result code
    virtual bool openUrl(const QUrl &url) = 0;         // false when nothing could open it
    virtual void quitApplication() = 0;
};

// Shows nothing and answers No: in force before a real seam is installed
// (command-line tools, benchmarks).
class SilentSeam : public Seam {
public:
    void errorBox(const QString &) override {}
    void infoBox(const QString &) override {}
    bool confirmBox(const QString &) override { return false; }
    void setBusy(bool) override {}
    int runModal(QDialog *) override { return 0; }
    bool openUrl(const QUrl &) override { return false; }
    void quitApplication() override {}
};

Seam &seam();
// Installs s (not owned); nullptr puts back the silent default.
void setSeam(Seam *s);

// True on the thread of the windows (and where there is no application yet).
bool onWindowThread();

// The busy cursor for the lifetime of the object; nothing on a worker thread, where the
// window shows its own.
class BusyCursor {
public:
    BusyCursor() : on_(onWindowThread())
    {
        if (on_)
            seam().setBusy(true);
    }
    ~BusyCursor()
    {
        if (on_)
            seam().setBusy(false);
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool on_;
};

}  // namespace zel
