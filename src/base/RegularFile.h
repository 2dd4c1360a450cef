#pragma once
// Reading a small file of the user's (settings, layouts) whole, and only when it is one.
#include <QByteArray>
#include <QString>

#include <optional>

namespace zel {

// The bytes of the regular file at path, when it holds at most maxBytes. Anything else (a FIFO,
// which would hold the open, a device such as /dev/zero, which never ends, a folder, a larger
// file, a failed read) gives std::nullopt with the reason in why; why is left empty when nothing
// is at path.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *why = nullptr);

}  // namespace zel
