#include "data/SqlText.h"

#include "base/Errors.h"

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
    // By hand, not by regular expression: this runs on the workers.
    const QString placeholder = u':' + name;
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QString out;
    qsizetype from = 0;
    for (qsizetype at = sql.indexOf(placeholder, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(placeholder, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + placeholder.size();
        if (end < sql.size() && isNameChar(sql.at(end)))
            continue;
        out += QStringView(sql).mid(from, at - from);
        out += names.join(QStringLiteral(", "));
        from = end;
    }
    out += QStringView(sql).mid(from);
    return out;
}

QList<QStringList> inRuns(const QStringList &values, int most)
{
    QList<QStringList> runs;
    for (qsizetype i = 0; i < values.size(); i += most)
        runs << values.mid(i, most);
    return runs;
}

} // namespace zel
