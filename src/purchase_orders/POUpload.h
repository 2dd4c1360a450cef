#pragma once
#include "data/CutTexts.h"
#include "data/DbConnection.h"
#include "data/Rows.h"

#include <QList>
#include <QString>
#include <functional>

namespace zel {

// Sends an order's lines, each bound as the line statement takes them (sql/Insert_line.sql),
// inside the upload's transaction, and returns how many statements it sent. After each
// statement it calls wrote(first), first being the index of the statement's first line, so
// the upload reads what the server adjusted while the statement's warnings are still there.
using LineWriter = std::function<int(DbConnection &kr, const QList<Params> &lines, const std::function<void(int first)> &wrote)>;

// Multi-row statements chunked to the packet limit (0: the server's max_allowed_packet).
LineWriter multiRowLines(qint64 packetLimit = 0);

struct POUploadOutcome {
    int statements = 0;  // line statements sent
    // Texts stored cut: the header's (a server without strict mode), then the lines' (the
    // line insert's IGNORE), in line order.
    QList<CutText> cuts;
    QStringList otherWarnings;  // any other value the server adjusted, with its line
    // For the user: which lines were cut and to how many characters; empty when none.
    QString warningText() const;
};

// Writes one purchase order, header and lines, in one transaction on kr, and commits.
// An existing header keeps roworder, docno, status and kr_saleorder; lines are
// updated in place by (docno, roworder); lines no longer in the ERP stay. Any error
// rolls everything of this order back and reaches the caller. A commit whose answer was
// lost is settled by reading the order back: its header as written by this upload and all of
// its lines there is a success, a server that cannot be reached again is CommitUnknownError
// (data/TransactionGuard.h).
POUploadOutcome uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &header, const QList<PurchaseOrderLine> &lines,
                                    const QString &user, const LineWriter &writeLines = multiRowLines());

}  // namespace zel
