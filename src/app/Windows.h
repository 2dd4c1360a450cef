#pragma once

namespace zel {

// Tells the main window which working window each command opens.
void registerWindows();

}  // namespace zel
