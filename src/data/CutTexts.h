#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace zel {

// A text an exchange table had no room for: the server stored it cut.
struct CutText {
    int line = 0;      // the line's position in its document, from 1; 0: the document's own row
    QString itemcode;  // the line's item code, as sent
    QString column;    // the exchange table's column
    int sent = 0;      // characters sent
    int stored = 0;    // characters kept
    QString document;  // where beyond the line: "ใบแจ้งหนี้ IV-1", "หัวใบสั่งซื้อ"; empty otherwise
    QString label;     // the column's name for the user ("ชื่อสินค้า")
};

// Characters as the server counts them (code points, not UTF-16 units).
int serverChars(const QString &s);

// For the user: a heading naming whose table it is ("Kerrow"), then one line per cut with
// where it is, the column and its length before and after; empty when there are none.
QStringList cutTextLines(const QString &tableOwner, const QList<CutText> &cuts);

// "... for column 'itemname' at row 3" in a server's warning: the column and the row of the
// statement, from 1; empty when the warning names none.
std::pair<QString, int> warnedColumnAndRow(const QString &message);

class DbConnection;
// The warnings of the statement just run on `c` (a server without strict mode adjusts values
// instead of refusing them): true when one names a text column (isText, by the column's name)
// or when the list stops short of the count, so that more may have been cut. Every other warning
// goes to other(row of the statement from 1, or 0; the message).
bool warnedOfCutText(DbConnection &c, const std::function<bool(const QString &column)> &isText,
                     const std::function<void(int row, const QString &message)> &other = {});

}  // namespace zel
