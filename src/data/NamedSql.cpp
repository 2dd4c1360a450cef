/*
 * Rewrites a statement in one left-to-right pass, copying its text and writing '?' for each :name.
 * Each branch takes a whole token and moves i past it, so a colon inside quotes or a comment never
 * reaches the name branch. names and marks grow together; a '?' already in the text is copied
 * without an entry.
 */
#include "data/NamedSql.h"

namespace zel {

namespace {
bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
}

NamedSql parseNamedSql(const QString &sql, Comments comments)
{
    NamedSql out;
    out.positional.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    // A doubled quote stays inside the text: 'it''s' ends at its last quote.
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (sql[j] == u'\\' && close != u']' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                ++j;
            }
            // With no closing quote j is already n; the clamp takes the rest as quoted.
            j = qMin(j + 1, n);
            out.positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline is left for the next pass, so a dropped comment still ends its line.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            out.positional += comments == Comments::Keep ? QStringView(sql).mid(i, j - i) : QStringView(u" ");
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.positional += comments == Comments::Keep ? QStringView(sql).mid(i, j - i) : QStringView(u" ");
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Taken as a pair, or the second colon of x::int would start a name.
            out.positional += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toLower();
            // Read before the '?' is appended, so it is its index: "a=:Id" gives "a=?", "id" and
            // 2.
            out.marks << out.positional.size();
            out.positional += u'?';
            i = j;
        } else {
            out.positional += c;
            ++i;
        }
    }
    return out;
}

}  // namespace zel
