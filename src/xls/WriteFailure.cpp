/*
 * Builds the single exception text for failed writes, showing the path with native separators, and
 * turns errno values into text.
 */
#include "xls/WriteFailure.h"

#include "base/Errors.h"

#include <QDir>
#include <system_error>

namespace zel::biff {

void failWrite(const QString &path, const QString &reason)
{
    throw Error(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString osReason(int err)
{
    return QString::fromStdString(std::generic_category().message(err));
}

}  // namespace zel::biff
