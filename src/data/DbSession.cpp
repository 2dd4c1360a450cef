#include "data/DbSession.h"

#include "data/MySqlDbSession.h"
#include "data/OdbcDbSession.h"

namespace zel {

std::unique_ptr<DbSession> makeDbSession(Provider provider, const QString &name)
{
    if (provider == Provider::MySQL)
        return std::make_unique<MySqlDbSession>();
    return std::make_unique<OdbcDbSession>(provider, name);
}

bool connectorSaysTimedOut(const QString &text)
{
    return text.contains(QStringLiteral("system error: 110")) || text.contains(QStringLiteral("Connection timed out (110)"));
}

} // namespace zel
