/*
 * Loads statement texts from resources and fits lists of values into them. withList expands one
 * named placeholder into numbered ones and adds their values to the caller's params, while inRuns
 * cuts a long list into pieces small enough for one statement each.
 */
#include "data/SqlText.h"

#include "base/Errors.h"
#include "data/NamedSql.h"

#include <QFile>

namespace zel {

QString sqlText(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Statement %1 is missing from the program").arg(resource));
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString withList(const QString &sql, const QString &name, const QStringList &values, Params &params)
{
    if (values.isEmpty())
        throw Error(QStringLiteral("The list :%1 is empty").arg(name));
    const QString key = name.toLower();
    QStringList names;
    names.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QString n = key + u'_' + QString::number(i);
        params.insert(n, values.at(i));
        names << u':' + n;
    }
    // The statement's own parser finds the placeholders: none inside quoted text or comments.
    const NamedSql parsed = parseNamedSql(sql);
    QString out;
    qsizetype from = 0;
    for (qsizetype k = 0; k < parsed.names.size(); ++k) {
        // Each mark is a single character in the positional text, hence the step of one past it
        // below. Placeholders with other names are written back as they were parsed.
        const qsizetype at = parsed.marks.at(k);
        out += QStringView(parsed.positional).mid(from, at - from);
        out += parsed.names.at(k) == key ? names.join(QStringLiteral(", ")) : u':' + parsed.names.at(k);
        from = at + 1;
    }
    out += QStringView(parsed.positional).mid(from);
    return out;
}

QList<QStringList> inRuns(const QStringList &values, int most)
{
    QList<QStringList> runs;
    // A step below 1 would keep the loop from advancing. Five values with most 2 give runs of 2, 2
    // and 1.
    most = qMax(1, most);
    for (qsizetype i = 0; i < values.size(); i += most)
        runs << values.mid(i, most);
    return runs;
}

}  // namespace zel
