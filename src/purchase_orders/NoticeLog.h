#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zel {

// The record of every notice to Kerrow in zel_notice_log on the "zel" database: the time
// is the server's, and neither the token nor the webhook address is ever written.
namespace notice_log {

struct Attempt {
    QString docno;
    QString channel;     // "LINE" or "Slack"
    QString outcome;     // "ส่งแล้ว", or what to do: "แก้ที่อยู่/โทเค็น", "รอแล้วส่งใหม่", "ส่งใหม่ได้"
    int httpStatus = 0;  // 0: no answer came
    QString detail;      // what happened: the error's text, or why nothing was sent
};

// Records the attempts, in their order, in one statement. Gives an empty text when they were
// recorded, else why not (the table missing, or the insert's error): the notices' own
// outcome stands either way. Waits for locks held by others a few seconds at most.
QString record(DbConnection &zel, const QString &user, const QList<Attempt> &attempts);

// The log is a side record: it is written after the notices' outcome is shown, on a thread of
// its own with a session of its own that waits a few seconds at most, so that nothing it waits
// for holds a window. told(why not recorded, empty when recorded) runs afterwards on the
// window thread while receiver lives.
constexpr int recordWaitS = 3;     // for a lock another session holds
constexpr int recordTimeoutS = 6;  // for a silent server
void recordLater(const QList<Attempt> &attempts, const QString &user, QObject *receiver,
                 std::function<void(const QString &notRecorded)> told);

// The newest attempt of docno with outcome `sent` logged within `minutes` (by the server's
// clock); none when there is none or the log cannot be read (it is a side record).
struct Sent {
    QString username;
    QDateTime at;        // as the server logged it
    int minutesAgo = 0;  // by the server's clock
};
std::optional<Sent> lastSent(DbConnection &zel, const QString &docno, const QString &sent, int minutes);

// One order's attempts, newest first. A missing table gives no rows and `missing` true.
ResultTable history(DbConnection &zel, const QString &docno, bool *missing = nullptr);

// What the label line says when the table is missing.
QString notRecordedText();

}  // namespace notice_log
}  // namespace zel
