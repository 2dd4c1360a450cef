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

// Whether the comments stay in the positional text or each becomes one blank.
enum class Comments {
    Keep,
    Drop
};

// Skips quoted texts, quoted names, comments and '::'; a name is a letter or
// underscore followed by letters, digits or underscores.
NamedSql parseNamedSql(const QString &sql, Comments comments = Comments::Keep);

}  // namespace zel
