#include "frame/grid/GridFit.h"

#include "frame/CellFormat.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

namespace zel {

int GridTextMeasure::totalsWidth(const GridArrangement &a, int column) const
{
    // The footer writes its totals 3 pixels from the left and 4 from the right.
    int needed = 0;
    for (int t = 0; t < a.totals().size(); ++t)
        if (a.totalColumn(t) == column)
            needed = qMax(needed, footer.ofText(a.totalText(t)) + 7);
    return needed;
}

// A cut amount is a wrong amount: after each load a number column takes the width of its
// widest text (cells and footer total), and no caption is clipped. Text columns keep their
// declared widths and elide. Measured from the formatted texts, never from the view's rows.
int GridTextMeasure::cellTextWidth(const GridArrangement &a, int column) const
{
    const GridTextWidth &fm = a.columns().at(column).style == GridStyle::Emphasis ? emphasis : cell;
    std::array<int, 128> ascii{};
    for (int ch = '0'; ch <= '9'; ++ch)
        ascii[ch] = fm.ofChar(QChar(ch));
    const bool tabular = std::all_of(ascii.begin() + '1', ascii.begin() + '9' + 1, [&](int w) { return w == ascii['0']; });
    const GridFormat format = a.columns().at(column).format;
    const int n = a.table().rowCount();
    int needed = 0;
    const bool fixedDecimals = format == GridFormat::Amount || format == GridFormat::Currency || format == GridFormat::Integer;
    if (tabular && (fixedDecimals || format == GridFormat::AsStored)) {
        // Digits of one width and a fixed number of decimals (whole numbers as stored have
        // none): the longest text of each sign, so the widest, is that of the value of the
        // largest magnitude. Three texts tell. The fetch noted those values as the rows came,
        // on the worker; a table made otherwise is read here.
        const int f = a.fieldOf(column);
        const ResultTable &t = a.table();
        if (f >= 0 && f < t.reach.size() && t.reach[f].numeric
            && (fixedDecimals || isWholeNumberType(t.columns[f].type.id()))) {
            const NumberReach &r = t.reach[f];
            const auto textOf = [&](double d) {
                QVariant v(d);
                v.convert(t.columns[f].type);
                return a.textOfValue(v, column);
            };
            if (r.anyPositive)
                needed = qMax(needed, fm.ofText(textOf(r.largest)));
            if (r.anyNegative)
                needed = qMax(needed, fm.ofText(textOf(r.mostNegative)));
            if (r.anyEmpty)
                needed = qMax(needed, fm.ofText(a.textOfValue(QVariant(), column)));
            needed = needed == 0 ? 0 : needed + cellMargin;
            return qMax(needed, totalsWidth(a, column));
        }
        int pos = -1, neg = -1, empty = -1;
        double maxPos = 0, minNeg = 0;
        bool numeric = true;
        for (int r = 0; r < n && numeric; ++r) {
            const QVariant v = a.value(r, column);
            if (isEmptyValue(v)) {
                empty = empty < 0 ? r : empty;
                continue;
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            numeric = ok && std::isfinite(d) && (fixedDecimals || isWholeNumberType(v.typeId()));
            if (d >= 0 && (pos < 0 || d > maxPos)) {
                pos = r;
                maxPos = d;
            } else if (d < 0 && (neg < 0 || d < minNeg)) {
                neg = r;
                minNeg = d;
            }
        }
        if (numeric) {
            for (int r : {pos, neg, empty})
                if (r >= 0)
                    needed = qMax(needed, fm.ofText(a.text(r, column)));
            needed = needed == 0 ? 0 : needed + cellMargin;
            return qMax(needed, totalsWidth(a, column));
        }
    }
    // Any other number: every text. Summing cached advances per character is much cheaper
    // than shaping each text; the widest one is measured exactly at the end.
    // A column's texts repeat (names, dates given as text): each value is formatted and
    // measured once.
    std::vector<int> advance(65536, -1);
    QHash<QString, int> byValue;
    int best = 0;
    QString widest;
    for (int r = 0; r < n; ++r) {
        const QVariant v = a.value(r, column);
        const QString *raw = v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
        if (raw)
            if (const auto known = byValue.constFind(*raw); known != byValue.cend()) {
                if (*known > best) {
                    best = *known;
                    widest = a.text(r, column);
                }
                continue;
            }
        const QString text = a.text(r, column);
        int w = 0;
        for (const QChar ch : text) {
            int &known = advance[ch.unicode()];
            if (known < 0)
                known = fm.ofChar(ch);
            w += known;
        }
        if (raw)
            byValue.insert(*raw, w);
        if (w > best) {
            best = w;
            widest = text;
        }
    }
    if (!widest.isEmpty())
        best = qMax(best, fm.ofText(widest));
    needed = best == 0 ? 0 : best + cellMargin;
    return qMax(needed, totalsWidth(a, column));
}

// A code is cut nowhere: its column takes its widest text. Codes are short and alike, so
// only the texts of the greatest length are measured.
int GridTextMeasure::codeTextWidth(const GridArrangement &a, int column) const
{
    const int n = a.table().rowCount();
    int longest = 0;
    for (int r = 0; r < n; ++r)
        longest = qMax(longest, int(a.text(r, column).size()));
    // An emphasised column may show its texts bold.
    const GridTextWidth &fm = a.columns().at(column).style == GridStyle::Emphasis ? emphasis : cell;
    int needed = 0, measured = 0;
    for (int r = 0; r < n && measured < 256; ++r) {
        const QString t = a.text(r, column);
        if (t.size() + 2 >= longest) {
            needed = qMax(needed, fm.ofText(t));
            ++measured;
        }
    }
    return needed + cellMargin;
}

int GridTextMeasure::neededWidth(const GridArrangement &a, int column) const
{
    int width = captions.at(size_t(column));
    if (a.kind(column) == GridKind::Number)
        width = qMax(width, cellTextWidth(a, column));
    if (a.role(column) == GridRole::Code)
        width = qMax(width, codeTextWidth(a, column));
    return width;
}

int GridTextMeasure::wholeTextWidth(const GridArrangement &a, int column) const
{
    return qMax(cellTextWidth(a, column), captions.at(size_t(column)));
}

int GridFit::designedWidth(const GridArrangement &a, int column)
{
    const int declared = a.columns().at(column).width;
    if (declared > 0)
        return declared;
    const GridRole role = a.role(column);
    return role == GridRole::Number || role == GridRole::Code ? 0 : GridDefaultColumnWidth;
}

bool GridFit::mayShowCut(const GridArrangement &a, int column)
{
    return a.role(column) == GridRole::FreeText || a.kind(column) == GridKind::Date;
}

std::vector<int> GridFit::neededWidths(const GridArrangement &a, const GridTextMeasure &m)
{
    std::vector<int> needed(size_t(a.columnCount()), 0);
    for (int c = 0; c < a.columnCount(); ++c)
        needed[size_t(c)] = m.neededWidth(a, c);
    return needed;
}

void GridFit::measure(const GridArrangement &a, const GridTextMeasure &m)
{
    needed_ = neededWidths(a, m);
    wholeText_.assign(size_t(a.columnCount()), -1);
    fitFromNeeded(a);
}

void GridFit::take(const GridArrangement &a, std::vector<int> needed, std::vector<int> whole)
{
    needed_ = std::move(needed);
    wholeText_ = std::move(whole);
    fitFromNeeded(a);
}

void GridFit::fitFromNeeded(const GridArrangement &a)
{
    const int n = a.columnCount();
    fitted_.assign(n, 0);
    for (int c = 0; c < n; ++c)
        fitted_[c] = qMax(designedWidth(a, c), needed_[c]);
}

std::vector<int> GridFit::widths(const GridArrangement &a, const QHash<int, int> &user) const
{
    std::vector<int> out(fitted_);
    for (int c = 0; c < int(out.size()); ++c) {
        const auto given = user.constFind(c);
        if (given == user.cend())
            continue;
        // A width the user set stays, except that a number or a code is never cut by it.
        const GridRole role = a.role(c);
        out[c] = role == GridRole::Number || role == GridRole::Code ? qMax(*given, needed_[c]) : *given;
    }
    return out;
}

void GridFit::share(const GridArrangement &a, const QHash<int, int> &user, const Room &room, std::vector<int> &widths,
                    const std::function<int(int)> &wholeTextOf) const
{
    int used = room.indicator;
    for (int c = 0; c < int(widths.size()); ++c)
        if (!room.hidden[c])
            used += widths[c];
    const int excess = used - room.width;
    if (excess < 0)
        giveRoomToCutTexts(a, user, room, widths, -excess, wholeTextOf);
    else
        giveRoomToFigures(a, user, room, needed_, widths, excess);
}

// When the columns are wider than the grid, free text gives up room, the widest first, down
// to its minimum; only then does the horizontal scrollbar take over.
void GridFit::giveRoomToFigures(const GridArrangement &a, const QHash<int, int> &user, const Room &room,
                                const std::vector<int> &needed, std::vector<int> &widths, int excess)
{
    const int n = int(widths.size());
    struct Free {
        int column, least;
    };
    QList<Free> free;  // each with its least width, found once: the loop below may go round often
    for (int c = 0; c < n; ++c)
        if (!room.hidden[c] && a.role(c) == GridRole::FreeText && !user.contains(c))
            free.append({c, qMax(GridFreeTextMinimum, room.captions[c])});
    while (excess > 0) {
        int widest = -1, least = 0, width = 0, next = 0;
        for (const Free &f : std::as_const(free)) {
            const int w = widths[f.column];
            if (w <= f.least)
                continue;
            if (w > width) {
                next = qMax(next, width);
                widest = f.column;
                least = f.least;
                width = w;
            } else {
                next = qMax(next, w);
            }
        }
        if (widest < 0)
            break;
        // Down to the next widest (or its minimum), so that the widest give up room together.
        const int target = std::max({least, next, width - excess});
        const int cut = qMax(1, width - target);
        widths[widest] = width - cut;
        excess -= cut;
    }
    // Free text at its least: the other columns come down from their designed widths to
    // what their texts need (numbers, codes and captions stay whole).
    for (int c = 0; c < n && excess > 0; ++c) {
        if (room.hidden[c] || a.role(c) == GridRole::FreeText || user.contains(c) || c >= int(needed.size()))
            continue;
        const int spare = widths[c] - needed[c];
        if (spare <= 0)
            continue;
        const int cut = qMin(spare, excess);
        widths[c] -= cut;
        excess -= cut;
    }
}

// Room to spare goes to the texts shown cut, each up to its widest text; where the
// room is short of that, the least cut are made whole first and the rest share alike.
void GridFit::giveRoomToCutTexts(const GridArrangement &a, const QHash<int, int> &user, const Room &room,
                                 std::vector<int> &widths, int spare, const std::function<int(int)> &wholeTextOf) const
{
    struct Cut {
        int column, short_;
    };
    QList<Cut> cut;
    for (int c = 0; c < int(widths.size()); ++c) {
        if (room.hidden[c] || !mayShowCut(a, c) || user.contains(c) || c >= int(wholeText_.size()))
            continue;
        int &whole = wholeText_[c];
        if (whole < 0)
            whole = wholeTextOf(c);
        if (const int missing = whole - widths[c]; missing > 0)
            cut.append({c, missing});
    }
    std::sort(cut.begin(), cut.end(), [](const Cut &x, const Cut &y) { return x.short_ < y.short_; });
    for (qsizetype i = 0; i < cut.size() && spare > 0; ++i) {
        const int share = spare / int(cut.size() - i);
        const int give = qMin(cut[i].short_, share);
        if (give <= 0)
            continue;
        widths[cut[i].column] += give;
        spare -= give;
    }
}

}  // namespace zel
