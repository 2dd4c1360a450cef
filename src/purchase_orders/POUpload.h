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

// Writes one purchase order, header and lines, in one transaction on kr, and commits.
// An existing header keeps roworder, docno, status and kr_saleorder; lines are
// updated in place by (docno, roworder); lines no longer in the ERP stay. Any error
// rolls everything of this order back and reaches the caller.
// Gives the number of line statements sent.
int uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &header, const QList<PurchaseOrderLine> &lines,
                        const QString &user, const UploadOptions &options = {});

} // namespace zel
