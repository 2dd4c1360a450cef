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

// Exchange ----------------------------------------------------------------------------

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

}  // namespace zel
