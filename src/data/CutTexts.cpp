/*
 * Turns texts that a server stored shortened into lines for the user, and finds such cuts in the
 * server's warnings. warnedOfCutText runs after a statement and passes each warning through
 * warnedColumnAndRow; cutTextLines separately formats cuts the caller has already collected.
 */
#include "data/CutTexts.h"

#include "data/DbConnection.h"

namespace zel {

// A character outside the BMP, such as an emoji, is two units in a QString but counts as one here.
int serverChars(const QString &s) { return int(s.toUcs4().size()); }

QStringList cutTextLines(const QString &tableOwner, const QList<CutText> &cuts)
{
    if (cuts.isEmpty())
        return {};
    QStringList out{QStringLiteral("ข้อความยาวเกินช่องในตารางของ %1 จึงถูกตัด:").arg(tableOwner)};
    for (const CutText &c : cuts) {
        QStringList where;
        if (!c.document.isEmpty())
            where << c.document;
        if (c.line > 0)
            where << QStringLiteral("บรรทัด %1 (%2)").arg(c.line).arg(c.itemcode);
        where << (c.label.isEmpty() ? c.column : c.label + u' ' + c.column);
        out << QStringLiteral("%1: %2 ตัวอักษร ตัดเหลือ %3").arg(where.join(u' ')).arg(c.sent).arg(c.stored);
    }
    return out;
}

// Read by hand: a regular expression leaves the worker thread a stack to free at its end.
std::pair<QString, int> warnedColumnAndRow(const QString &message)
{
    const QString lead = QStringLiteral("column '"), at = QStringLiteral("' at row ");
    const qsizetype c = message.indexOf(lead);
    if (c < 0)
        return {};
    const qsizetype start = c + lead.size();
    const qsizetype end = message.indexOf(at, start);
    if (end < 0)
        return {};
    // Digits must run to the end of the message: "... column 'itemname' at row 3" gives
    // {"itemname", 3}, while trailing words make toInt return 0 and leave the column name intact.
    return {message.mid(start, end - start), message.mid(end + at.size()).trimmed().toInt()};
}

bool warnedOfCutText(DbConnection &c, const std::function<bool(const QString &column)> &isText,
                     const std::function<void(int row, const QString &message)> &other)
{
    unsigned count = 0;
    const QList<DbConnection::Warning> warnings = c.lastWarnings(&count);
    // With a count of 70 and 64 warnings listed, six are unknown, so a cut is assumed even if no
    // listed one names a text column.
    bool cut = count > unsigned(warnings.size());
    for (const DbConnection::Warning &w : warnings) {
        // A warning that names no column arrives as an empty name and row 0, so isText must cope
        // with an empty string.
        const auto [column, row] = warnedColumnAndRow(w.message);
        if (isText(column))
            cut = true;
        else if (other)
            other(row, w.message);
    }
    return cut;
}

}  // namespace zel
