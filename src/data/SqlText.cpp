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

} // namespace zel
