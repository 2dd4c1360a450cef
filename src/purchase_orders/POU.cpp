#include "purchase_orders/POU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/PONotices.h"

#include <QAction>
#include <QTreeView>
#include <memory>

namespace zel {

TPOForm *POForm = nullptr;

GridColumns TPOForm::columns()
{
    return {
        {.field = QStringLiteral("kr_saleorder"), .caption = QStringLiteral("Kerrow (SO)"), .kind = GridKind::Text,
         .style = GridStyle::Emphasis, .role = GridRole::Code},
        codeColumn({QStringLiteral("sorefno"), QStringLiteral("PO Ref"), 81}),
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 78}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 69, GridFormat::Date},
        codeColumn({QStringLiteral("ordertoarcode"), QStringLiteral("รหัสลูกหนี้"), 63}),
        {QStringLiteral("mydescription"), QStringLiteral("คำอธิบาย"), 224},
        {QStringLiteral("totalamount"), QStringLiteral("ยอดรวม"), 98, GridFormat::Amount},
    };
}

GridColumns TPOForm::lineColumns()
{
    return {
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 95}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 0, GridFormat::Date},
        codeColumn({QStringLiteral("itemcode"), QStringLiteral("รหัสสินค้า"), 85}),
        {QStringLiteral("itemname"), QStringLiteral("ชื่อสินค้า"), 150},
        {QStringLiteral("qty"), QStringLiteral("จำนวน"), 50},
        {QStringLiteral("price"), QStringLiteral("ราคา")},
        {QStringLiteral("discountamount"), QStringLiteral("ส่วนลด")},
        {QStringLiteral("amount"), QStringLiteral("มูลค่ารวม"), 0, GridFormat::Amount},
    };
}

TPOForm::TPOForm(QWidget *parent) : TDocumentFrame(parent)
{
    POForm = this;
    setObjectName(QStringLiteral("POForm"));
    setWindowTitle(QString());
    setClientSize(974, 644);
    setTitleCaption(QStringLiteral("ระบบยืนยัน PO"));
    placeToolItem(ToolItem::Print, QStringLiteral("เพิ่ม"));
    placeToolItem(ToolItem::Delete);
    placeToolItem(ToolItem::Browse);

    DataGrid *grid = listGrid();
    grid->setColumns(columns());
    grid->setTotals({{QStringLiteral("netamount"), QStringLiteral("totalamount"), QStringLiteral("มูลค่ารวม")}});
    grid->setRowIndicatorVisible(true);
    grid->setFooterVisible(true);
    grid->setGroupPanelVisible(false);

    cxGrid2 = addDetailGrid(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(lineColumns());
    cxGrid2->setRowIndicatorVisible(false);
    cxGrid2->setFooterVisible(false);
    cxGrid2->setGroupPanelVisible(false);

    SendLine1 = new QAction(QStringLiteral("ส่ง Line"), this);
    SendLine1->setObjectName(QStringLiteral("SendLine1"));
    SendSlack1 = new QAction(QStringLiteral("ส่ง Slack"), this);
    SendSlack1->setObjectName(QStringLiteral("SendSlack1"));
    // Beside the grid's own "คัดลอก".
    grid->addContextMenuAction(SendLine1);
    grid->addContextMenuAction(SendSlack1);
    connect(SendLine1, &QAction::triggered, this, [this] { guarded([this] { SendLine1Click(); }); });
    connect(SendSlack1, &QAction::triggered, this, [this] { guarded([this] { SendSlack1Click(); }); });
}

TPOForm::~TPOForm()
{
    if (POForm == this)
        POForm = nullptr;
}

void TPOForm::FormShow() { Load_data(); }

void TPOForm::search() { Load_data(); }

void TPOForm::Load_data()
{
    // Rows of an earlier range must not stand under the dates now typed: a failed search
    // empties the list and its lines.
    runSearch<ResultTable>(
        ConnectionId::KR,
        [list = list, from = dateFrom(), to = dateTo()](WorkConnections &c) {
            return list.Load_data(c[ConnectionId::KR], from, to);
        },
        [this](ResultTable &rows) { listGrid()->setResult(rows); });
}

QString TPOForm::currentDocNo() const
{
    const QVariant v = listGrid()->currentValue(QStringLiteral("docno"));
    return v.toString();
}

void TPOForm::loadDetails()
{
    const QString docno = listGrid()->currentSourceRow() < 0 ? QString() : currentDocNo();
    runWork<ResultTable>(
        QStringLiteral("กำลังโหลดรายการสินค้า"), ConnectionId::KR,
        [list = list, docno](WorkConnections &c) { return list.QryInvoiceSub(c[ConnectionId::KR], docno); },
        [this](ResultTable &lines) { cxGrid2->setResult(lines); },
        emptyingOnFailure({cxGrid2}));
}

void TPOForm::listGridDoubleClick(int) { viewClick(); }

void TPOForm::toolItemClick(ToolItem item)
{
    switch (item) {
    case ToolItem::Print: addClick(); break;
    case ToolItem::Delete: deleteClick(); break;
    case ToolItem::Browse: viewClick(); break;
    default: break;
    }
}

void TPOForm::addClick()
{
    // No busy pointer over the finder while the user works in it; its own steps show one.
    std::unique_ptr<TFinTPOOrderForm> finder(new TFinTPOOrderForm(this));
    if (seam().runModal(finder.get()) == TFinTPOOrderForm::Yes)
        Load_data();
}

void TPOForm::deleteClick()
{
    const int row = listGrid()->currentSourceRow();
    if (row < 0)
        return;
    if (!seam().confirmBox(QStringLiteral("ยืนยันการลบ")))
        return;
    const ResultTable &shown = listGrid()->result();
    const QVariant id = shown.value(row, QStringLiteral("id"));
    const QString docno = shown.text(row, QStringLiteral("docno"));
    // Header and lines together, with or without lines: the user asked and confirmed.
    runWork<bool>(
        QStringLiteral("กำลังลบ"), ConnectionId::KR,
        [list = list, id, docno](WorkConnections &c) {
            list.deleteOrder(c[ConnectionId::KR], id, docno);
            return true;
        },
        [this, row](bool &) {
            // The row leaves the list at once; the list is not read again.
            ResultTable rest = listGrid()->result();
            rest.rows.removeAt(row);
            listGrid()->setResult(rest);
        });
}

void TPOForm::viewClick()
{
    if (listGrid()->currentSourceRow() < 0)
        return;
    runWork<DocumentDetail::Rows>(
        QStringLiteral("กำลังโหลดเอกสาร"), ConnectionId::KR,
        [detail = DocumentDetail(DocumentDetail::Kind::PurchaseOrder), docno = currentDocNo()](WorkConnections &c) {
            return detail.load(c[ConnectionId::KR], docno);
        },
        [this](DocumentDetail::Rows &rows) {
            std::unique_ptr<TPODetailForm> detail(new TPODetailForm(this));
            detail->showData(rows);
            seam().runModal(detail.get());
        });
}

void TPOForm::SendLine1Click()
{
    if (listGrid()->currentSourceRow() < 0)
        return;
    sendNotice(po_notice::resendLineText(currentDocNo()), true);
}

void TPOForm::SendSlack1Click()
{
    if (listGrid()->currentSourceRow() < 0)
        return;
    sendNotice(po_notice::resendSlackText(currentDocNo()), false);
}

void TPOForm::sendNotice(const QString &text, bool line)
{
    using Sent = ChatNotifier::Sent;
    runWork<Sent>(
        QStringLiteral("กำลังแจ้ง Kerrow"), line ? ConnectionId::Zel : ConnectionId::KR,
        [settings = DBModule->chat().settings(), text, line](WorkConnections &c) {
            ChatNotifier chat(settings);
            return line ? chat.lineSend(c[ConnectionId::Zel], text) : chat.slackSend(c[ConnectionId::KR], text);
        },
        // Sent: the label line says so; no row: the box names the missing one; a failed
        // send's error goes to the box by default.
        [this, line](Sent &sent) {
            if (sent == Sent::Yes)
                work().setStatus(po_notice::sentText(line));
            else
                seam().errorBox(po_notice::noRowText(line));
        });
}

} // namespace zel
