#pragma once
#include <QString>
#include <QList>
#include <QStringList>

namespace zel {

// A statement with :name parameters rewritten for positional binding.
// names[i] is the lower-cased name of the i-th '?', so a name used twice binds twice.
struct NamedSql {
    QString positional;
    QStringList names;
    QList<qsizetype> marks;  // where each parameter's '?' stands in positional
};

// Skips quoted texts, quoted names, comments and '::'; a name is a letter or
// underscore followed by letters, digits or underscores.
NamedSql parseNamedSql(const QString &sql);

} // namespace zel
