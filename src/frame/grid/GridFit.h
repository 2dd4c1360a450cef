#pragma once
// The widths of a grid's columns: what their texts need, measured in the widths a font gives
// texts, and how the room the grid has is shared out. No widget: a load measures on a worker,
// and the rules can be tried alone.
#include "frame/grid/GridArrangement.h"

#include <QHash>
#include <functional>
#include <vector>

namespace zel {

constexpr int GridDefaultColumnWidth = 100;
constexpr int GridFreeTextMinimum = 80;  // free text narrower than this says too little

// The widths of texts in one font, given by whoever has the font.
struct GridTextWidth {
    std::function<int(const QString &)> ofText;
    std::function<int(QChar)> ofChar;  // a character's advance, summed for a quick first guess
};

// How wide a column's texts are, in the grid's fonts, with its captions' widths.
struct GridTextMeasure {
    GridTextWidth cell;
    GridTextWidth emphasis;  // the cell font in bold
    GridTextWidth footer;
    int cellMargin = 0;         // free room either side of a cell's text
    std::vector<int> captions;  // each declared column's caption width

    // A number column's widest text (cells and its footer total).
    int cellTextWidth(const GridArrangement &a, int column) const;
    int totalsWidth(const GridArrangement &a, int column) const;
    // A code column's widest text.
    int codeTextWidth(const GridArrangement &a, int column) const;
    // Caption and, for numbers and codes, the widest text.
    int neededWidth(const GridArrangement &a, int column) const;
    // The widest text of any column, caption included.
    int wholeTextWidth(const GridArrangement &a, int column) const;
};

// The columns' widths after a load and as the room changes: each column at its designed width
// or what it needs, a user's width where one is set; where the room is short, free text gives
// up room first; where there is room to spare, texts shown cut take it.
class GridFit {
public:
    // Without a declared width a number or a code is as wide as it needs (0 here), no wider:
    // the room goes to the columns that can use it.
    static int designedWidth(const GridArrangement &a, int column);
    // Free text and dates, which may be shown cut.
    static bool mayShowCut(const GridArrangement &a, int column);
    // What each column's texts need, measured in m.
    static std::vector<int> neededWidths(const GridArrangement &a, const GridTextMeasure &m);

    // What each column needs after a load; the widest texts are measured when first wanted.
    void measure(const GridArrangement &a, const GridTextMeasure &m);
    // Or as measured where the rows were fetched (whole: -1 where not measured).
    void take(const GridArrangement &a, std::vector<int> needed, std::vector<int> whole);
    bool isMeasured(int columns) const { return int(fitted_.size()) == columns; }

    // Before the room is shared: designed or needed widths, or the user's (a number or a
    // code is never cut by one).
    std::vector<int> widths(const GridArrangement &a, const QHash<int, int> &user) const;

    struct Room {
        int width = 0;              // the room the columns have
        int indicator = 0;          // the row indicator's width, 0 when it is hidden
        std::vector<bool> hidden;   // per column
        std::vector<int> captions;  // per column, the width its caption needs
    };
    // widths (from widths()) shared out in the room. wholeTextOf measures a column's widest
    // text when a cut text wants it and the load did not measure it.
    void share(const GridArrangement &a, const QHash<int, int> &user, const Room &room, std::vector<int> &widths,
               const std::function<int(int column)> &wholeTextOf) const;

private:
    // When the columns are wider than the room: free text gives up room, then the others
    // what they do not need.
    static void giveRoomToFigures(const GridArrangement &a, const QHash<int, int> &user, const Room &room,
                                  const std::vector<int> &needed, std::vector<int> &widths, int excess);
    void giveRoomToCutTexts(const GridArrangement &a, const QHash<int, int> &user, const Room &room,
                            std::vector<int> &widths, int spare, const std::function<int(int)> &wholeTextOf) const;
    void fitFromNeeded(const GridArrangement &a);

    std::vector<int> fitted_;             // each column's width after the last load, before sharing room
    std::vector<int> needed_;             // and what it needs at least
    mutable std::vector<int> wholeText_;  // cut text's widest text, -1 until asked for
};

}  // namespace zel
