/*
 * Sets uploaded orders against the sale orders that answer them and turns one such comparison into
 * rows for a grid. compareAnswers() first gathers the sale-order rows and the uploaded lines by
 * document number, then walks the headers, looks up each answer and hands both line lists to
 * pairLines(). Each resulting AnswerLine carries its finding as a word in `what`; differs() reads
 * that word back, so the order's verdict and the grid's differs column rest on the same text.
 * answerTable() needs only a finished AnswerCheck, and nothing is kept between calls.
 */
#include "purchase_orders/AnswerCompare.h"

#include "purchase_orders/Decimals.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

namespace zel {

namespace {

// A line of either side in one form, so the same comparisons serve both. `item` is trimmed but
// keeps its case for display; only `key` is folded.
struct Side {
    int roworder = 0;
    QString item, name;
    QString key;  // the item as lines pair by it
    double qty = 0, price = 0, amount = 0;
};

struct SaleOrder {
    QDate due;
    double net = 0;
    QList<Side> lines;
};

// " AB-1 " and "ab-1" both give "ab-1". Lines without a code share the empty key and so can pair
// with one another.
QString itemKey(const QString &code) { return code.trimmed().toCaseFolded(); }

// Where a line's fields stand in a table, found once for all its rows.
struct LineFields {
    // A negative index marks a column the table lacks; sideOf() then reads an empty value.
    int roworder, item, name, qty, price, amount;
    explicit LineFields(const ResultTable &t)
        : roworder(t.columnIndex(QStringLiteral("roworder"))), item(t.columnIndex(QStringLiteral("itemcode"))),
          name(t.columnIndex(QStringLiteral("itemname"))), qty(t.columnIndex(QStringLiteral("qty"))),
          price(t.columnIndex(QStringLiteral("price"))), amount(t.columnIndex(QStringLiteral("amount")))
    {
    }
};

Side sideOf(const ResultTable &t, const LineFields &f, int row)
{
    const auto at = [&](int column) { return column < 0 ? QVariant() : t.value(row, column); };
    // The values are given by position and must follow the order of Side's members; {} leaves
    // `key` empty until the item is known. A null or absent number becomes 0, an absent text stays
    // empty.
    Side s{at(f.roworder).toInt(), at(f.item).toString().trimmed(), at(f.name).toString(), {}, at(f.qty).toDouble(), at(f.price).toDouble(), at(f.amount).toDouble()};
    s.key = itemKey(s.item);
    return s;
}

// Both values are rounded before they are compared, so there is no tolerance around a value: at
// four decimals 1.00001 and 1.00004 are both 10000 units and equal, while 1.00004 and 1.00006 give
// 10000 and 10001 and differ.
bool sameQty(const Side &a, const Side &b) { return decimals::same(a.qty, b.qty, decimals::quantity); }
bool samePrice(const Side &a, const Side &b) { return decimals::same(a.price, b.price, decimals::price); }
bool sameAmount(const Side &a, const Side &b) { return decimals::same(a.amount, b.amount, decimals::amount); }
bool alike(const Side &a, const Side &b) { return sameQty(a, b) && samePrice(a, b) && sameAmount(a, b); }

// Ordered 10 at 5 = 50 against answered 8 at 5 = 40 names the quantity alone, though the amounts
// differ too; 10 at 5 = 50 against 10 at 5 = 45 names the amount.
QString whatDiffers(const Side &o, const Side &a)
{
    QStringList parts;
    if (!sameQty(o, a))
        parts << answer_words::quantity;
    if (!samePrice(o, a))
        parts << answer_words::price;
    // An amount follows from the two above; said only when it alone differs (a discount).
    if (parts.isEmpty() && !sameAmount(o, a))
        parts << answer_words::amount;
    return parts.isEmpty() ? answer_words::same : parts.join(QStringLiteral(", "));
}

// At least one pointer must be set, since without `o` the names are read from `a`. With both, the
// ordered side's code and name are shown, and a different item name alone is no difference.
AnswerLine pairOf(const Side *o, const Side *a)
{
    AnswerLine l;
    const Side &named = o ? *o : *a;
    l.itemcode = named.item;
    l.itemname = named.name;
    if (o) {
        l.ordered = true;
        l.orderedQty = o->qty;
        l.orderedPrice = o->price;
        l.orderedAmount = o->amount;
    }
    if (a) {
        l.answered = true;
        l.answeredQty = a->qty;
        l.answeredPrice = a->price;
        l.answeredAmount = a->amount;
    }
    l.what = o && a ? whatDiffers(*o, *a) : o ? answer_words::missing
                                              : answer_words::added;
    return l;
}

bool byRow(const Side &a, const Side &b) { return a.roworder < b.roworder; }

// The lines of one order and its answer, paired as compareAnswers() says; ordered lines in
// their order, then what Kerrow added in its.
QList<AnswerLine> pairLines(QList<Side> ordered, QList<Side> answered)
{
    // Sorting comes before pairing because `partner` and `taken` hold positions in the sorted
    // lists. The sort is stable, so lines with equal row numbers keep the order they came in. Both
    // lists are the function's own copies.
    std::stable_sort(ordered.begin(), ordered.end(), byRow);
    std::stable_sort(answered.begin(), answered.end(), byRow);
    // partner[i] is the position of the answered line paired with ordered line i, -1 while there
    // is none; taken[j] keeps an answered line from being used twice.
    QList<int> partner(ordered.size(), -1);
    QList<bool> taken(answered.size(), false);
    // One pass: each ordered line still alone takes the first free answered line with its key that
    // `fits` accepts. Pairs from an earlier pass are left as they are.
    const auto pairWhere = [&](auto &&fits) {
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            if (partner[i] >= 0)
                continue;
            for (qsizetype j = 0; j < answered.size(); ++j)
                if (!taken[j] && ordered[i].key == answered[j].key && fits(ordered[i], answered[j])) {
                    partner[i] = int(j);
                    taken[j] = true;
                    break;
                }
        }
    };
    // The exact pass must run first. With one item at one price, ordered 5 and 3 against answered
    // 3 and 4, it pairs 3 with 3 and leaves 5 against 4: one difference. Pairing by order alone
    // would set 5 against 3 and 3 against 4.
    pairWhere(alike);
    pairWhere([](const Side &, const Side &) { return true; });
    QList<AnswerLine> out;
    out.reserve(ordered.size() + answered.size());
    for (qsizetype i = 0; i < ordered.size(); ++i)
        out << pairOf(&ordered[i], partner[i] < 0 ? nullptr : &answered[partner[i]]);
    for (qsizetype j = 0; j < answered.size(); ++j)
        if (!taken[j])
            out << pairOf(nullptr, &answered[j]);
    return out;
}

// Shortest form writes just the digits needed to read the same double back, so a difference in the
// fourth decimal stays visible; 1234.5 gives "1,234.5" whatever the system's locale.
QString full(double v) { return QLocale(QLocale::English).toString(v, 'f', QLocale::FloatingPointShortest); }

QString sideText(const QString &who, bool there, double qty, double price, double amount)
{
    if (!there)
        return who + QStringLiteral(": ไม่มีรายการนี้");
    return QStringLiteral("%1: จำนวน %2, ราคา %3, มูลค่า %4").arg(who, full(qty), full(price), full(amount));
}

}  // namespace

// A line whose `what` was never filled counts as differing, since empty text is not the word for
// same.
bool AnswerLine::differs() const { return what != answer_words::same; }

AnswerChecks compareAnswers(const ResultTable &headers, const ResultTable &lines, const ResultTable &saleOrders)
{
    QHash<QString, SaleOrder> answers;
    const LineFields answeredFields(saleOrders), orderedFields(lines);
    for (int r = 0; r < saleOrders.rowCount(); ++r) {
        const QString so = saleOrders.text(r, QStringLiteral("docno"));
        // Asked before answers[so], which creates the entry; afterwards the answer would be true
        // for every row and the date and net amount would never be read. Later rows of the same
        // sale order only add lines.
        const bool first = !answers.contains(so);
        SaleOrder &s = answers[so];
        if (first) {
            s.due = saleOrders.value(r, QStringLiteral("duedate")).toDate();
            s.net = saleOrders.value(r, QStringLiteral("netamount")).toDouble();
        }
        // A sale order without lines still has its entry, so its order is compared and every
        // ordered line comes out as missing, not as NoSaleOrder.
        if (!saleOrders.value(r, QStringLiteral("roworder")).isNull())
            s.lines << sideOf(saleOrders, answeredFields, r);
    }
    QHash<QString, QList<Side>> sent;
    for (int r = 0; r < lines.rowCount(); ++r)
        sent[lines.text(r, QStringLiteral("docno"))] << sideOf(lines, orderedFields, r);

    AnswerChecks checks;
    for (int r = 0; r < headers.rowCount(); ++r) {
        const QString so = headers.text(r, QStringLiteral("kr_saleorder")).trimmed();
        if (so.isEmpty())
            continue;
        const QString docno = headers.text(r, QStringLiteral("docno"));
        AnswerCheck &c = checks[docno];
        c.saleOrder = so;
        c.orderedNet = headers.value(r, QStringLiteral("netamount")).toDouble();
        const auto found = answers.constFind(so);
        if (found == answers.cend()) {
            c.verdict = AnswerCheck::Verdict::NoSaleOrder;
            continue;
        }
        c.dueDate = found->due;
        c.answeredNet = found->net;
        c.netDiffers = !decimals::same(c.orderedNet, c.answeredNet, decimals::amount);
        // value() gives an empty list for an order with no uploaded lines; all answered lines then
        // count as added.
        c.lines = pairLines(sent.value(docno), found->lines);
        const bool lineDiffers = std::any_of(c.lines.cbegin(), c.lines.cend(), [](const AnswerLine &l) { return l.differs(); });
        c.verdict = c.netDiffers || lineDiffers ? AnswerCheck::Verdict::Differs : AnswerCheck::Verdict::Same;
    }
    return checks;
}

ResultTable answerTable(const AnswerCheck &check)
{
    // Rows are filled by position, so the columns set up here and both kinds of row below must
    // keep the same order of eleven cells.
    ResultTable t;
    for (const char *name : {"itemcode", "itemname"})
        t.columns.append({QLatin1String(name), QMetaType(QMetaType::QString)});
    for (const char *name : {"ordered_qty", "answered_qty", "ordered_price", "answered_price", "ordered_amount",
                             "answered_amount"})
        t.columns.append({QLatin1String(name), QMetaType(QMetaType::Double)});
    for (const char *name : {"what", "hint"})
        t.columns.append({QLatin1String(name), QMetaType(QMetaType::QString)});
    t.columns.append({QStringLiteral("differs"), QMetaType(QMetaType::Int)});
    const QVariant none;  // no line on that side: an empty cell
    // Keeps a real 0 apart from a line that is not there, which shows as an empty cell.
    const auto cell = [&](bool there, double v) { return there ? QVariant(v) : none; };
    for (const AnswerLine &l : check.lines) {
        const QString hint = QStringLiteral("%1 %2\n").arg(l.itemcode, l.itemname)
                             + sideText(QStringLiteral("สั่ง"), l.ordered, l.orderedQty, l.orderedPrice, l.orderedAmount)
                             + u'\n'
                             + sideText(QStringLiteral("Kerrow"), l.answered, l.answeredQty, l.answeredPrice, l.answeredAmount);
        t.rows.append({l.itemcode, l.itemname, cell(l.ordered, l.orderedQty), cell(l.answered, l.answeredQty),
                       cell(l.ordered, l.orderedPrice), cell(l.answered, l.answeredPrice),
                       cell(l.ordered, l.orderedAmount), cell(l.answered, l.answeredAmount), l.what, hint,
                       int(l.differs())});
    }
    // Without a sale order there is no answered net amount to set beside the ordered one.
    // Otherwise the net amounts stand in the two amount columns, with quantity and price left
    // empty.
    if (check.verdict != AnswerCheck::Verdict::NoSaleOrder)
        t.rows.append({QStringLiteral("ยอดสุทธิ"), QString(), none, none, none, none, check.orderedNet, check.answeredNet,
                       check.netDiffers ? answer_words::net : answer_words::same,
                       QStringLiteral("สั่ง: ยอดสุทธิ %1\nKerrow: ยอดสุทธิ %2").arg(full(check.orderedNet), full(check.answeredNet)),
                       int(check.netDiffers)});
    return t;
}

}  // namespace zel
