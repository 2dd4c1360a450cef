#include "base/Seam.h"

namespace zel {

namespace {
SilentSeam silent;
Seam *current = &silent;
}

Seam &seam() { return *current; }
void setSeam(Seam *s) { current = s ? s : &silent; }

} // namespace zel
