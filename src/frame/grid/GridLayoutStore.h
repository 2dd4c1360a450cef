#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace zel {

// A grid's layout as the user left it, by field, so that it outlives the columns' numbers.
struct GridLayout {
    struct Column {
        QString field;
        int width = 0;  // 0: the grid's own width (the user did not set one)
        bool hidden = false;
        bool operator==(const Column &) const = default;
    };
    struct Level {
        QString field;
        bool descending = false;
        bool operator==(const Level &) const = default;
    };
    QList<Column> columns;  // in the order shown
    QList<Level> grouping;  // outermost first
    std::optional<Level> sort;
    bool operator==(const GridLayout &) const = default;
};
// Every window's grid layouts in one small file of the user's configuration folder
// ("grid-layouts.json" in %APPDATA%\Zel\ on Windows, ~/.config/zel/ elsewhere; $ZEL_CONFIG_DIR
// when set). Grids are named "window/grid". A file that cannot be read or makes no sense
// counts as empty: the grids keep their designed layouts.
class GridLayoutStore {
public:
    static QString folder();
    static QString filePath();

    static std::optional<GridLayout> load(const QString &grid);
    // Writes the whole file anew through a temporary file (QSaveFile); throws when it cannot.
    static void save(const QString &grid, const GridLayout &layout);
    static void remove(const QString &grid);
    // The folder a window last saved a file into, in the same file; empty when none is kept
    // or it is gone.
    static QString saveFolder(const QString &window);
    static void setSaveFolder(const QString &window, const QString &folder);
};

}  // namespace zel
