#pragma once

namespace zel {

// What main() sets on the application before any window exists: its name, and Thai for
// Qt's own texts. No display name: Qt would append it to every window's title bar, and the
// title bars show exactly the windows' own captions. Message boxes carry "Velbrook".
void prepareApplication();

}  // namespace zel
