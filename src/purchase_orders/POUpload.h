#pragma once
#include "data/Rows.h"

#include <QList>
#include <QString>
#include <functional>

namespace zel {

class DbConnection;

// How the lines reach zel_purchaseordersub: multi-row statements, chunked to the
// server's packet limit (what the program uses), or one statement per line (the
// reference the tests and the benchmark compare it with). Both leave the same rows.
enum class LineWrite { MultiRow, PerLine };

struct UploadOptions {
    LineWrite lines = LineWrite::MultiRow;
    qint64 packetLimit = 0;              // 0: ask the server (max_allowed_packet)
    std::function<void()> afterHeader;   // runs between the header and the lines (tests)
};

// A line text the exchange table had no room for: the line insert's IGNORE stored it cut.
struct CutText {
    int line = 0;        // position in the order, from 1
    QString itemcode;    // as sent
    QString column;      // zel_purchaseordersub's column
    int sent = 0;        // characters sent
    int stored = 0;      // characters kept
};

struct POUploadOutcome {
    int statements = 0;          // line statements sent
    QList<CutText> cuts;         // in line order
    QStringList otherWarnings;   // any other value the server adjusted, with its line
    // For the user: which lines were cut and to how many characters; empty when none.
    QString warningText() const;
};

// Writes one purchase order, header and lines, in one transaction on kr, and commits.
// An existing header keeps roworder, docno, status and kr_saleorder; lines are
// updated in place by (docno, roworder); lines no longer in the ERP stay. Any error
// rolls everything of this order back and reaches the caller. A commit whose answer was
// lost is settled by reading the order back: stored as written is a success, a server that
// cannot be reached again is CommitUnknownError (data/Transaction.h).
POUploadOutcome uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &header, const QList<PurchaseOrderLine> &lines,
                                    const QString &user, const UploadOptions &options = {});

} // namespace zel
