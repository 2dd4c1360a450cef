#pragma once
// The binding between a grid and GridLayoutStore: what the user gives the grid by hand (widths,
// hidden columns) and its keeping between runs: looked for when the grid first shows, saved a
// moment after each change, forgotten when the user asks for the designed layout again.
#include "frame/grid/GridLayoutStore.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace zel {

class GridLayoutBinding {
public:
    // current: the grid's layout as it now is; key: its name in the store, empty for none.
    GridLayoutBinding(std::function<GridLayout()> current, std::function<QString()> key);

    // Declared column -> width the user gave it; declared columns the user hid.
    const QHash<int, int> &userWidths() const { return userWidths_; }
    const QSet<int> &userHidden() const { return userHidden_; }
    void setUserWidth(int column, int width) { userWidths_.insert(column, width); }
    void setUserHidden(int column, bool hidden);
    void clearUser();  // new columns, or a layout about to be applied

    // While a layout is applied, nothing that changes is the user's doing.
    bool isRestoring() const { return restoring_; }
    void setRestoring(bool on) { restoring_ = on; }

    // The user changed the layout: it is saved shortly, once the saved one was looked for.
    void changed();
    // A change not saved yet is saved now (the grid goes).
    void flush();
    // At the grid's first show, when its names are set: the saved layout, if any; nothing after.
    std::optional<GridLayout> loadOnce();
    // The designed layout again: nothing saved is kept.
    void forget();

private:
    void save();

    std::function<GridLayout()> current_;
    std::function<QString()> key_;
    QHash<int, int> userWidths_;
    QSet<int> userHidden_;
    bool restoring_ = false;  // a layout is being applied, not made by the user
    bool loaded_ = false;     // the saved layout was looked for (at the first show)
    QTimer saveTimer_;
};

}  // namespace zel
