/*
 * Logs the program's prompts and busy calls, answering from values the test set beforehand.
 */
#include "support/RecordingSeam.h"

#include <QDialog>

namespace zel::test {

RecordingSeam::RecordingSeam() { setSeam(this); }
RecordingSeam::~RecordingSeam() { setSeam(nullptr); }

void RecordingSeam::clear()
{
    errors.clear();
    infos.clear();
    confirms.clear();
    openedUrls.clear();
    modalDialogs.clear();
    // busyDepth is kept, so a setBusy(false) still to come finds its match.
    quits = busyPeak = busyCount = 0;
}

bool RecordingSeam::confirmBox(const QString &text)
{
    confirms << text;
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

void RecordingSeam::setBusy(bool busy)
{
    if (busy) {
        ++busyDepth;
        ++busyCount;
        // On, on, off, on gives busyCount 3 but busyPeak 2.
        busyPeak = qMax(busyPeak, busyDepth);
    } else
        --busyDepth;
}

int RecordingSeam::runModal(QDialog *dialog)
{
    // A dialog class without Q_OBJECT is logged under its base's name.
    modalDialogs << QString::fromLatin1(dialog->metaObject()->className());
    if (onModal)
        return onModal(dialog);
    return QDialog::Rejected;
}

}  // namespace zel::test
