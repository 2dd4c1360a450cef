/*
 * Tells a connection time-out by a case-sensitive search for either phrase.
 */
#include "data/DbSession.h"

namespace zel {

bool connectorSaysTimedOut(const QString &text)
{
    return text.contains(QStringLiteral("system error: 110")) || text.contains(QStringLiteral("Connection timed out (110)"));
}

}  // namespace zel
