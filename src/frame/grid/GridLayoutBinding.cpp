/*
 * Decides when a grid's layout is read from and written to GridLayoutStore. Changes start a short
 * timer, and the layout and its key are asked for only when the save runs.
 */
#include "frame/grid/GridLayoutBinding.h"

#include <exception>

namespace zel {

GridLayoutBinding::GridLayoutBinding(std::function<GridLayout()> current, std::function<QString()> key)
    : current_(std::move(current)), key_(std::move(key))
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(300);
    saveTimer_.callOnTimeout([this] { save(); });
}

void GridLayoutBinding::setUserHidden(int column, bool hidden)
{
    if (hidden)
        userHidden_.insert(column);
    else
        userHidden_.remove(column);
}

void GridLayoutBinding::clearUser()
{
    userWidths_.clear();
    userHidden_.clear();
}

// Each call starts the 300 ms again, so a run of quick changes ends in one save. Before loadOnce()
// nothing is scheduled, or the designed layout could overwrite the saved one.
void GridLayoutBinding::changed()
{
    if (!restoring_ && loaded_)
        saveTimer_.start();
}

void GridLayoutBinding::flush()
{
    if (saveTimer_.isActive())
        save();
}

// A layout that cannot be written costs the user nothing but its keeping: the grid goes on.
void GridLayoutBinding::save()
{
    saveTimer_.stop();
    const QString key = key_();
    if (key.isEmpty())
        return;
    try {
        GridLayoutStore::save(key, current_());
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

std::optional<GridLayout> GridLayoutBinding::loadOnce()
{
    if (loaded_)
        return std::nullopt;
    // Set even when the key is empty: the first call uses up the only try.
    loaded_ = true;
    if (const QString key = key_(); !key.isEmpty())
        return GridLayoutStore::load(key);
    return std::nullopt;
}

void GridLayoutBinding::forget()
{
    // A save still waiting would write the layout back after its removal.
    saveTimer_.stop();
    if (const QString key = key_(); !key.isEmpty())
        GridLayoutStore::remove(key);
}

}  // namespace zel
