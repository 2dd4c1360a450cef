#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/Rows.h"

#include <functional>

namespace zel {

// The invoices of one Lomar account as the ERP holds them, and their upload into the
// customer's exchange database "vozuzudiru", replacing what the account had there.
class LomarSO {
public:
    enum class Result { Empty, Done };
    struct Outcome {
        Result result = Result::Empty;
        int invoices = 0;
        int lines = 0;
        int exchangeStatements = 0;  // deletions and inserts
        int erpStatements = 0;
    };

    // Called with the number of invoices written so far, once for each invoice in turn.
    using Progress = std::function<void(int done)>;

    static const QString ExchangeDatabase;  // "vozuzudiru"

    // The invoice list of the account.
    ResultTable QryInvoice(DbConnection &erp, const QString &arcode) const;
    // The lines of one invoice.
    ResultTable QryInvoiceSub(DbConnection &erp, const QString &docno) const;

    // The exchange rows of one ERP invoice or line, exactly as they are written.
    static UploadedInvoice invoiceRow(const ResultTable &t, int row);
    static UploadedInvoiceLine lineRow(const ResultTable &t, int row);

    // What an upload wrote for an account, as the mirror's check statement sums it: after a
    // commit whose answer was lost, the same over the stored rows tells whether it committed.
    struct MirrorSum {
        qint64 invoices = 0, lines = 0;
        quint64 invoiceSum = 0, lineSum = 0;
        void addInvoice(const QList<QVariant> &values);
        void addLine(const QList<QVariant> &values);
        bool operator==(const MirrorSum &) const = default;
    };
    // The sums of the account's rows in the exchange database (exchange's current one).
    static MirrorSum storedMirror(DbConnection &exchange, const QString &arcode);

    // The values of an exchange row in its insert's column order, as they are bound.
    static QList<QVariant> boundValues(const UploadedInvoice &r);
    static QList<QVariant> boundValues(const UploadedInvoiceLine &r);

    // Writes the rows inside the upload's transaction, once the account's old rows are gone,
    // into exchange's current database: adds each row to `written` (the commit check compares
    // it with what is stored), counts its statements in `out`, reports each invoice written.
    using RowWrite = std::function<void(DbConnection &exchange, qint64 maxPacket, Outcome &out, MirrorSum &written,
                                        const Progress &progress)>;
    // How the rows reach the exchange tables: reads from the ERP what the writing needs
    // before anything changes on the exchange side, and returns the writing.
    using Writer = std::function<RowWrite(DbConnection &erp, const QString &arcode, const ResultTable &invoices,
                                          Outcome &out)>;
    // The program's way: one ERP statement for the lines of every listed invoice, then
    // multi-row inserts chunked to the server's packet limit (maxPacket).
    static Writer batched();

    // Replaces the account's rows in vozuzudiru with the listed invoices (QryInvoice's rows
    // for arcode) and their lines. exchange's database is switched for the time of the
    // upload and switched back whatever happens. Deletions and inserts run in one
    // transaction: on any failure nothing of the upload stays and the error reaches the caller.
    // A commit whose answer was lost is settled by the account's mirror: as written is a
    // success; a server that cannot be reached again is CommitUnknownError (data/Transaction.h).
    // A table that cannot take part in a transaction stops the upload before anything changes.
    Outcome Upload(DbConnection &exchange, DbConnection &erp, const QString &arcode, const ResultTable &invoices,
                   const Writer &writer = batched(), const Progress &progress = {}) const;

private:
    static void writeBatched(DbConnection &exchange, const ResultTable &invoices,
                             QList<QList<UploadedInvoiceLine>> &lines, qint64 maxPacket, Outcome &out,
                             MirrorSum &written, const Progress &progress);
};

} // namespace zel
