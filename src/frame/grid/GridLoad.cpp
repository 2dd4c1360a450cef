#include "frame/grid/GridLoad.h"

#include "frame/CellFormat.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

namespace zel {

int GridMeasure::totalsWidth(const GridArrangement &a, int column) const
{
    // The footer writes its totals 3 pixels from the left and 4 from the right.
    int needed = 0;
    for (int t = 0; t < a.totals().size(); ++t)
        if (a.totalColumn(t) == column)
            needed = qMax(needed, QFontMetrics(footerFont).horizontalAdvance(a.totalText(t)) + 7);
    return needed;
}

// A cut amount is a wrong amount: after each load a number column takes the width of its
// widest text (cells and footer total), and no caption is clipped. Text columns keep their
// declared widths and elide. Measured from the formatted texts, never from the view's rows.
int GridMeasure::cellTextWidth(const GridArrangement &a, int column) const
{
    const QFontMetrics fm(a.columns().at(column).style == GridStyle::Emphasis ? [&] {
        QFont f = cellFont;
        f.setBold(true);
        return f;
    }()
                                                                              : cellFont);
    std::array<int, 128> ascii{};
    for (int ch = '0'; ch <= '9'; ++ch)
        ascii[ch] = fm.horizontalAdvance(QChar(ch));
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
                needed = qMax(needed, fm.horizontalAdvance(textOf(r.largest)));
            if (r.anyNegative)
                needed = qMax(needed, fm.horizontalAdvance(textOf(r.mostNegative)));
            if (r.anyEmpty)
                needed = qMax(needed, fm.horizontalAdvance(a.textOfValue(QVariant(), column)));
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
                    needed = qMax(needed, fm.horizontalAdvance(a.text(r, column)));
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
                known = fm.horizontalAdvance(ch);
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
        best = qMax(best, fm.horizontalAdvance(widest));
    needed = best == 0 ? 0 : best + cellMargin;
    return qMax(needed, totalsWidth(a, column));
}

// A code is cut nowhere: its column takes its widest text. Codes are short and alike, so
// only the texts of the greatest length are measured.
int GridMeasure::codeTextWidth(const GridArrangement &a, int column) const
{
    const int n = a.table().rowCount();
    int longest = 0;
    for (int r = 0; r < n; ++r)
        longest = qMax(longest, int(a.text(r, column).size()));
    // An emphasised column may show its texts bold.
    QFont font = cellFont;
    if (a.columns().at(column).style == GridStyle::Emphasis)
        font.setBold(true);
    const QFontMetrics fm(font);
    int needed = 0, measured = 0;
    for (int r = 0; r < n && measured < 256; ++r) {
        const QString t = a.text(r, column);
        if (t.size() + 2 >= longest) {
            needed = qMax(needed, fm.horizontalAdvance(t));
            ++measured;
        }
    }
    return needed + cellMargin;
}

int GridMeasure::neededWidth(const GridArrangement &a, int column) const
{
    int width = captions.at(size_t(column));
    if (a.kind(column) == GridKind::Number)
        width = qMax(width, cellTextWidth(a, column));
    if (a.role(column) == GridRole::Code)
        width = qMax(width, codeTextWidth(a, column));
    return width;
}

int GridMeasure::wholeTextWidth(const GridArrangement &a, int column) const
{
    return qMax(cellTextWidth(a, column), captions.at(size_t(column)));
}

bool GridMeasure::mayShowCut(const GridArrangement &a, int column)
{
    return a.role(column) == GridRole::FreeText || a.kind(column) == GridKind::Date;
}

GridLoad GridLoader::prepare(const ResultTable &table) const
{
    GridLoad load{GridArrangement(settings, decimalsAsDoubles(table)), {}, {}, generation};
    const GridArrangement &a = load.arrangement;
    // Captions stand for the declared columns only; a grid that shows every field measures
    // when it takes the rows.
    if (!measures || size_t(a.columnCount()) != measure.captions.size())
        return load;
    const int n = a.columnCount();
    load.needed.assign(size_t(n), 0);
    load.whole.assign(size_t(n), -1);
    for (int c = 0; c < n; ++c) {
        load.needed[size_t(c)] = measure.neededWidth(a, c);
        if (GridMeasure::mayShowCut(a, c))
            load.whole[size_t(c)] = measure.wholeTextWidth(a, c);
    }
    return load;
}

}  // namespace zel
