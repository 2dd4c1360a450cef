#pragma once
#include <QString>

// How a failed write of a file reads: one wording for every container and platform.
namespace zel::biff {

// Throws zel::Error "Cannot write the file <path>: <reason>".
[[noreturn]] void failWrite(const QString &path, const QString &reason);
// The system's text for an errno value.
QString osReason(int err);

}  // namespace zel::biff
