#pragma once
#include <QString>

namespace zel {

// A statement text compiled in as a resource, e.g. ":/data/sql/Access_log.sql".
QString sqlText(const QString &resource);

} // namespace zel
