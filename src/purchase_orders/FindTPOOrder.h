#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/Rows.h"
#include "data/ChatSettings.h"
#include "purchase_orders/PONotices.h"
#include "purchase_orders/POUpload.h"

#include <QDate>
#include <optional>

namespace zel {

// The ERP side of the finder: Kerrow's uncancelled purchase orders in a date range and
// the lines of one, read through the main ERP connection; and the upload of one order
// into the supplier's exchange tables.
class FindTPOOrder {
public:
    // The headers of the range and the lines of an order carry their amounts exactly
    // (decimal text); a grid shows them as doubles.
    // The headers of the range.
    ResultTable orderHeaders(DbConnection &erp, const QDate &from, const QDate &to) const;
    // The lines of one order (empty docno: no rows).
    ResultTable orderLines(DbConnection &erp, const QString &docno) const;

    // Row `row` of orderHeaders' rows, nulls as empty text or 0.
    static PurchaseOrder header(const ResultTable &headers, int row);
    // orderLines' rows, in the order the query gave them.
    static QList<PurchaseOrderLine> lines(const ResultTable &lines);

    // Reads the order's lines from erp and uploads header and lines in one transaction
    // on kr. Errors reach the caller; nothing of the order is stored then.
    POUploadOutcome upload(DbConnection &erp, DbConnection &kr, const PurchaseOrder &header, const QString &user,
                           const LineWriter &writeLines = multiRowLines()) const;

    // The live ERP header of one order, as orderHeaders gives it; no rows when the order is
    // cancelled or gone.
    ResultTable liveOrder(DbConnection &erp, const QString &docno) const;

    struct Outcome {
        QString failure;   // the upload's error, no notice sent: nothing stored, or not known whether
        QString warnings;  // stored, with texts cut or values adjusted
        po_notice::Report notices;
        // The order's notice went this recently: none was sent now, the user is to be asked.
        std::optional<notice_log::Sent> announced;
    };
    // The upload, then both notices (their records for the log in notices.attempts(), written
    // afterwards by the window). A cancel before the commit
    // reaches the caller; any other failure of the upload comes back in `failure`.
    // With repeatMinutes, an order whose notice went within as many minutes is not announced
    // again here (`announced` says who and when).
    Outcome uploadAndNotify(DbConnection &erp, DbConnection &kr, DbConnection &zel, const PurchaseOrder &header,
                            const QString &user, const ChatSettings &chat, int repeatMinutes = 0) const;
    // Tells Kerrow of an uploaded order through LINE and Slack: the notice step of the upload,
    // also run alone when the user asks for it again.
    static po_notice::Report notify(DbConnection &zel, DbConnection &kr, const QString &docno, const ChatSettings &chat);
};

}  // namespace zel
