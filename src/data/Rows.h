#pragma once
// Rows the program reads from the ERP and exchange databases and writes to the exchange
// databases. Members are named after the columns, lower-cased; an ERP null text is an
// empty QString and a null number is 0.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zel {

// An ERP DECIMAL as exact decimal text ("12345678901234.5678"), bound as it is: such an
// amount never passes through double on its way to an exchange table.
using DecimalText = QString;

// ERP ---------------------------------------------------------------------------------

// BCPurchaseOrder, as the purchase-order finder reads it.
struct PurchaseOrder {
    int roworder = 0;
    QString docno;
    QDateTime docdate;
    QString ordertoarcode;
    QString mydescription;
    int postatus = 0;
    DecimalText totalamount = QStringLiteral("0");
    DecimalText discountamount = QStringLiteral("0");
    DecimalText netamount = QStringLiteral("0");
    QString sorefno;
};

// BCPurchaseOrderSub.
struct PurchaseOrderLine {
    int roworder = 0;
    QString docno;
    QDateTime docdate;
    QString mydescription;
    QString itemcode;
    QString itemname;
    DecimalText qty = QStringLiteral("0");
    DecimalText price = QStringLiteral("0");
    DecimalText discountamount = QStringLiteral("0");
    DecimalText amount = QStringLiteral("0");
    QString sorefno;
    QString apcode;
};

// BCAR, as the customer lookup keeps it.
struct ArCustomer {
    int roworder = 0;
    QString code;
    QString name1;
};

// BCARINVOICE, as the invoice upload reads it.
struct ArInvoice {
    QString docno;
    QDateTime docdate;
    QString arcode;
    QString description;  // MyDescription
    double totalamount = 0;
    int roworder = 0;
};

// BCARINVOICESUB.
struct ArInvoiceLine {
    QString docno;
    QDateTime docdate;
    QString itemcode;
    QString itemname;
    double qty = 0;
    double price = 0;
    double discount = 0;  // DiscountAmount
    double amount = 0;
    QString arcode;
    int roworder = 0;
};

// One row of the deposit balance list (BCARDeposit with its uses summed).
struct DepositRow {
    QString docno;
    QString arcode;
    QString arname;
    double beforevat = 0;
    double sumusage = 0;
    double balance = 0;
};

// BCARDepositUse, the uses of one deposit.
struct DepositUseRow {
    QDateTime docdate;
    double netamount = 0;
};

// One row of the goods-received-not-invoiced list: one received item of one receipt.
struct GoodsReceiptRow {
    QString docno;
    QString name1;    // supplier name
    QString docdate;  // "yyyy-mm-dd"
    QString itemcode;
    QString name1_1;  // item name
    QString apcode;
    double grsum = 0;
    double irsum = 0;
    double balance = 0;
};

// BCAPINVOICESUB, the lines of one goods receipt.
struct GoodsReceiptLine {
    QString itemcode;
    QString itemname;
    double qty = 0;
    double price = 0;
    double discountamount = 0;
    double amount = 0;
    double netamount = 0;
    double homeamount = 0;
    double balanceamount = 0;
    QString unitcode;
    QString porefno;
    QString irrefno;
};

// BCIRSUB, the supplier-invoice lines recorded against one goods receipt.
struct InvoiceReceiptLine {
    QString docno;
    QString itemcode;
    QDateTime docdate;
    double qty = 0;
    double price = 0;
    QString discountword;
    double discountamount = 0;
    double amount = 0;
    double netamount = 0;
    double homeamount = 0;
    double balanceamount = 0;
    QString unitcode;
};

// One row of the stock balance report: an item with its quantity on hand.
struct StockBalanceRow {
    QString code;
    QString name1;
    QString groupcode;
    QString groupname;
    int activestatus = 0;
    double averagecost = 0;
    QString defstkunitcode;
    QString unit;
    double balanceqty = 0;
    double netamount = 0;
};

// Exchange ----------------------------------------------------------------------------

// kr_report.zel_purchaseorder.
struct ExchangePurchaseOrder {
    int id = 0;
    int roworder = 0;
    QString docno;
    QDate docdate;
    QString ordertoarcode;
    QString mydescription;
    int postatus = 0;
    double totalamount = 0;
    double discountamount = 0;
    double netamount = 0;
    QString sorefno;
    int status = 0;
    QString kr_saleorder;
    QString zel_user;
    QDateTime zel_update;
};

// kr_report.zel_purchaseordersub.
struct ExchangePurchaseOrderLine {
    int id = 0;
    QString docno;
    QDate docdate;
    QString mydescription;
    QString itemcode;
    QString itemname;
    double qty = 0;
    double price = 0;
    double discountamount = 0;
    double amount = 0;
    QString sorefno;
    QString apcode;
    int roworder = 0;
};

// kr_report.kr_saleorder, Kerrow's answer to a purchase order.
struct SaleOrder {
    int id = 0;
    QString docno;
    QDate docdate;
    QString arcode;
    QDate duedate;
    QString salecode;
    QString mydescription;
    int sostatus = 0;
    double sumofitemamount = 0;
    double afterdiscount = 0;
    double beforetaxamount = 0;
    double taxamount = 0;
    double totalamount = 0;
    double netamount = 0;
};

// kr_report.kr_saleordersub.
struct SaleOrderLine {
    int id = 0;
    int roworder = 0;
    QString docno;
    QDate docdate;
    QString arcode;
    QString mydescription;
    QString itemcode;
    QString itemname;
    double qty = 0;
    double price = 0;
    double discountamount = 0;
    double amount = 0;
    double netamount = 0;
    int unitcode = 0;
    int sostatus = 0;
};

// vozuzudiru.ap_invoioce_detail, an uploaded invoice, as the upload writes it: texts as the
// ERP holds them (null as empty), the date alone, an ERP null date or amount as NULL.
struct UploadedInvoice {
    QString docno;
    QDate docdate;
    QString arcode;
    QString description;
    std::optional<DecimalText> totalamount;
    int roworder = 0;
};

// vozuzudiru.ap_invoioce_detailsub, an uploaded invoice line.
struct UploadedInvoiceLine {
    QString docno;
    QDate docdate;
    QString arcode;
    QString itemcode;
    QString itemname;
    std::optional<DecimalText> qty;
    std::optional<DecimalText> price;
    std::optional<DecimalText> discount;
    std::optional<DecimalText> amount;
    int roworder = 0;
};

} // namespace zel
