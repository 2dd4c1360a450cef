#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

#include <QString>

namespace zel {

// The record of every notice to Kerrow in zel_notice_log on the "zel" database: the time
// is the server's, and neither the token nor the webhook address is ever written.
namespace notice_log {

struct Attempt {
    QString docno;
    QString channel;   // "LINE" or "Slack"
    QString outcome;   // "ส่งแล้ว", or what to do: "แก้ที่อยู่/โทเค็น", "รอแล้วส่งใหม่", "ส่งใหม่ได้"
    int httpStatus = 0;  // 0: no answer came
    QString detail;      // what happened: the error's text, or why nothing was sent
};

// Records one attempt. Gives an empty text when it was recorded, else why not (the table
// missing, or the insert's error): the notice's own outcome stands either way.
QString record(DbConnection &zel, const QString &user, const Attempt &attempt);

// One order's attempts, newest first. A missing table gives no rows and `missing` true.
ResultTable history(DbConnection &zel, const QString &docno, bool *missing = nullptr);

// What the label line says when the table is missing.
QString notRecordedText();

} // namespace notice_log
} // namespace zel
