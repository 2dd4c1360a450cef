#pragma once
#include "base/Seam.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zel::test {

// Records what the program shows and answers as the test says. Installs itself
// while it lives.
class RecordingSeam : public Seam {
public:
    RecordingSeam();
    ~RecordingSeam() override;

    QStringList errors, infos, confirms;
    QList<QUrl> openedUrls;
    QStringList modalDialogs;  // class names, in order
    int quits = 0;
    int busyDepth = 0;
    int busyPeak = 0;
    int busyCount = 0;  // how often the busy cursor was turned on

    QList<bool> confirmAnswers;  // taken in order; No when none is left
    // Runs instead of the modal loop; gets the dialog, gives its result.
    std::function<int(QDialog *)> onModal;

    void clear();

    void errorBox(const QString &text) override { errors << text; }
    void infoBox(const QString &text) override { infos << text; }
    bool confirmBox(const QString &text) override;
    void setBusy(bool busy) override;
    int runModal(QDialog *dialog) override;
    bool openUrlAnswer = true;  // what openUrl reports
    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return openUrlAnswer;
    }
    void quitApplication() override { ++quits; }
};

}  // namespace zel::test
