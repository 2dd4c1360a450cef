#include "data/MultiRowInsert.h"

#include "base/Errors.h"

namespace zel {

namespace {
constexpr int MaxPlaceholders = 65535;  // of one prepared statement

bool isNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isNamePart(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Where the parenthesis of the first "values (...)" opens: the word "values" (any case, a
// whole word), blanks, then a tuple holding no parenthesis of its own; -1 when there is none.
qsizetype valuesTuple(const QString &s)
{
    const QString keyword = QStringLiteral("values");
    for (qsizetype at = s.indexOf(keyword, 0, Qt::CaseInsensitive); at >= 0;
         at = s.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
        if (at > 0 && isWordChar(s[at - 1]))
            continue;
        qsizetype i = at + keyword.size();
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size() || s[i] != u'(')
            continue;
        const qsizetype close = s.indexOf(u')', i);
        const qsizetype inner = s.indexOf(u'(', i + 1);
        if (close > i && (inner < 0 || inner > close))
            return i;
    }
    return -1;
}

// A value as it stands in the statement's text, from above, with the comma before it: a text's
// UTF-16 unit is at most three UTF-8 bytes, and those the escaping doubles are single ASCII
// bytes; bytes go as hexadecimal; anything else (a number, a date literal, NULL) is short.
qint64 bytesOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return 4 + 3 * qint64(v.toString().size());
    case QMetaType::QByteArray: return 5 + 2 * qint64(v.toByteArray().size());
    default: return 40;
    }
}
}

MultiRowInsert::MultiRowInsert(const QString &singleRow)
{
    // Read by hand rather than with a regular expression: uploads build these on the workers,
    // and a worker that used one leaves Qt a per-thread regular-expression stack to free when
    // it ends, which crashed under Windows (Wine).
    const qsizetype open = valuesTuple(singleRow);
    if (open < 0)
        throw Error(QStringLiteral("Not an INSERT ... VALUES (...) statement"));
    const qsizetype close = singleRow.indexOf(u')', open);
    head_ = singleRow.left(open);
    tail_ = singleRow.mid(close + 1);
    const QString tuple = singleRow.mid(open + 1, close - open - 1);
    qsizetype last = 0;
    for (qsizetype i = 0; i < tuple.size(); ++i) {
        if (tuple[i] != u':' || i + 1 >= tuple.size() || !isNameStart(tuple[i + 1]))
            continue;
        qsizetype end = i + 2;
        while (end < tuple.size() && isNamePart(tuple[end]))
            ++end;
        pieces_ << tuple.mid(last, i - last);
        names_ << tuple.mid(i + 1, end - i - 1).toLower();
        last = end;
        i = end - 1;
    }
    trailer_ = tuple.mid(last);
    if (names_.isEmpty())
        throw Error(QStringLiteral("An INSERT without parameters needs no rows of its own"));
}

QString MultiRowInsert::text(int rows) const
{
    QString s = head_;
    s.reserve(textBytes(rows));
    for (int r = 0; r < rows; ++r) {
        s += r ? QStringLiteral(", (") : QStringLiteral("(");
        const QString suffix = u'_' + QString::number(r);
        for (int c = 0; c < names_.size(); ++c) {
            s += pieces_[c];
            s += u':';
            s += names_[c];
            s += suffix;
        }
        s += trailer_;
        s += u')';
    }
    return s + tail_;
}

void MultiRowInsert::bind(Params &params, int index, const QList<QVariant> &values) const
{
    const QString suffix = u'_' + QString::number(index);
    for (int c = 0; c < names_.size(); ++c)
        params.insert(names_[c] + suffix, values.value(c));
}

void MultiRowInsert::bind(Params &params, int index, const Params &row) const
{
    const QString suffix = u'_' + QString::number(index);
    for (const QString &n : names_)
        params.insert(n + suffix, row.value(n));
}

qint64 MultiRowInsert::textBytes(int rows) const
{
    qint64 tuple = trailer_.size() + 4;
    for (int c = 0; c < names_.size(); ++c)
        tuple += pieces_[c].size() + names_[c].size() + 8;  // ":" and "_<n>"
    return head_.size() + tail_.size() + rows * tuple;
}

QList<std::pair<int, int>> MultiRowInsert::chunks(const QList<qint64> &rowBytes, qint64 budget) const
{
    QList<std::pair<int, int>> out;
    const int maxRows = qMax(1, MaxPlaceholders / columns());
    const int n = int(rowBytes.size());
    for (int first = 0; first < n;) {
        int end = first;
        qint64 bytes = 0;
        while (end < n && end - first < maxRows) {
            const qint64 next = bytes + rowBytes[end];
            if (end > first && next + textBytes(end - first + 1) > budget)
                break;
            bytes = next;
            ++end;
        }
        out.append({first, end});
        first = end;
    }
    return out;
}

qint64 MultiRowInsert::valueBytes(const QList<QVariant> &values)
{
    qint64 n = 0;
    for (const QVariant &v : values)
        n += bytesOf(v);
    return n;
}

qint64 MultiRowInsert::valueBytes(const Params &row)
{
    qint64 n = 0;
    for (const QVariant &v : row)
        n += bytesOf(v);
    return n;
}

qint64 MultiRowInsert::budgetOn(DbConnection &conn, const QList<qint64> &rowBytes, qint64 packetLimit) const
{
    if (packetLimit <= 0) {
        qint64 all = textBytes(int(rowBytes.size()));
        for (const qint64 b : rowBytes)
            all += b;
        if (all > DbConnection::SmallStatementBytes)
            packetLimit = conn.packetLimit();
    }
    return packetBudget(packetLimit);
}

qint64 MultiRowInsert::packetBudget(qint64 maxAllowedPacket)
{
    // Unknown: the smallest default of current servers. Above 16 MiB the client library's
    // own limit may be lower. Room is left for the packet's header and the statement id.
    const qint64 limit = maxAllowedPacket > 0 ? qMin<qint64>(maxAllowedPacket, 16 << 20) : (1 << 20);
    return qMax<qint64>(limit - 1024, 512);
}

}  // namespace zel
