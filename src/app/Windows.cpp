#include "app/Windows.h"

#include "app/MainU.h"

namespace zel {

void registerWindows()
{
}

} // namespace zel
