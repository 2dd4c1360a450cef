#include "support/ErpKit.h"

#include "frame/GridArrangement.h"
#include "support/TestDb.h"

namespace zel::test::erp {

const QStringList kMovementTables{"BCAPINVOICESUB", "BCARINVOICESUB", "BCCreditNoteSub", "BCStkIssueSub", "BCSTKAdjustSub"};

void clear(const QString &db, const QStringList &tables)
{
    for (const QString &t : tables)
        exec(QStringLiteral("DELETE FROM %1.%2").arg(db, t));
}

void clearAll(const QString &db)
{
    clear(db, {"BCAR", "BCAP", "BCItemGroup", "BCItemUnit", "BCItem", "BCSTKLocationPeriod", "BCPurchaseOrder",
               "BCPurchaseOrderSub", "BCARINVOICE", "BCARINVOICESUB", "BCCreditNoteSub", "BCARDeposit", "BCARDepositUse",
               "BCAPINVOICE", "BCAPINVOICESUB", "BCIRSUB", "BCStkIssueSub", "BCSTKAdjustSub"});
}

void insert(const QString &db, const QString &table, const Row &row)
{
    QStringList names, marks;
    Params p;
    for (qsizetype i = 0; i < row.size(); ++i) {
        names << row[i].first;
        const QString mark = QStringLiteral("v%1").arg(i);
        marks << u':' + mark;
        p.insert(mark, row[i].second);
    }
    exec(QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)").arg(db, table, names.join(u','), marks.join(u',')), p);
}

void item(const QString &db, const QString &code, const QVariant &averageCost, const QString &group, const QString &unit)
{
    insert(db, "BCItem", {{"Code", code}, {"Name1", QStringLiteral("สินค้า ") + code}, {"GroupCode", group},
                          {"ActiveStatus", 1}, {"AverageCost", averageCost}, {"DefStkUnitCode", unit}});
}

void opening(const QString &db, const QString &itemCode, const QVariant &qty, const QString &warehouse)
{
    insert(db, "BCSTKLocationPeriod", {{"ITEMCODE", itemCode}, {"WHCODE", warehouse}, {"QTY00", qty}});
}

void move(const QString &db, const Move &m)
{
    const QString table = QLatin1String(m.table);
    Row r{{"DocDate", QLatin1String(m.when)}, {"ItemCode", QLatin1String(m.code)}, {"IsCancel", m.cancel}};
    r.emplaceBack(table == u"BCCreditNoteSub" ? QStringLiteral("DiscQty") : QStringLiteral("Qty"), m.qty);
    if (table == u"BCSTKAdjustSub") {
        r.emplaceBack(QStringLiteral("DocNo"), QStringLiteral("ADJ"));
        r.emplaceBack(QStringLiteral("MyType"), m.myType);
    } else {
        r.emplaceBack(QStringLiteral("DocNo"), QStringLiteral("DOC"));
    }
    insert(db, table, r);
}

} // namespace zel::test::erp

namespace zel::test {

QList<QStringList> gridRows(const GridArrangement &a, const QStringList &fields)
{
    QList<int> columns;
    for (const QString &f : fields)
        columns << a.columnOfField(f);
    QList<QStringList> out;
    for (int r : a.rows()) {
        QStringList texts;
        for (int c : columns)
            texts << (c < 0 ? QStringLiteral("<no field>") : a.text(r, c));
        out << texts;
    }
    return out;
}

bool sameRows(const GridArrangement &a, const QStringList &fields, const QList<QStringList> &expected, QString *why)
{
    const QList<QStringList> got = gridRows(a, fields);
    for (qsizetype r = 0; r < qMax(got.size(), expected.size()); ++r) {
        if (r >= got.size() || r >= expected.size() || got[r] != expected[r]) {
            *why = QStringLiteral("row %1 of %2 shown, %3 expected: shown [%4], expected [%5]")
                       .arg(r)
                       .arg(got.size())
                       .arg(expected.size())
                       .arg(r < got.size() ? got[r].join(QStringLiteral(" | ")) : QString(),
                            r < expected.size() ? expected[r].join(QStringLiteral(" | ")) : QString());
            return false;
        }
    }
    return true;
}

} // namespace zel::test
