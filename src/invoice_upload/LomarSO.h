#pragma once
#include "data/CutTexts.h"
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/Rows.h"

#include <QHash>

#include <functional>

namespace zel {

// The invoices of one Lomar account as the ERP holds them, and their upload into the
// customer's exchange database "vozuzudiru", replacing what the account had there.
class LomarSO {
public:
    enum class Result {
        Empty,
        Done
    };
    struct Outcome {
        Result result = Result::Empty;
        int invoices = 0;
        int lines = 0;
        int exchangeStatements = 0;  // deletions and inserts
        int erpStatements = 0;
        QList<CutText> cuts;  // texts a server without strict mode stored cut, in the order written
        // For the user: which texts were cut and to how many characters; empty when none.
        QString warningText() const;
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

    // What an upload wrote for an account, as the mirror's check statement sums it: where the
    // tables give their rows no ids, the same over the stored rows tells whether a commit
    // whose answer was lost went through.
    struct MirrorSum {
        qint64 invoices = 0, lines = 0;
        quint64 invoiceSum = 0, lineSum = 0;
        void addInvoice(const QList<QVariant> &values);
        void addLine(const QList<QVariant> &values);
        bool operator==(const MirrorSum &) const = default;
    };
    // The sums of the account's rows in the exchange database (exchange's current one).
    static MirrorSum storedMirror(DbConnection &exchange, const QString &arcode);

    // What an upload wrote, as its writing tells it. After a commit whose answer was lost it
    // tells whether the commit went through by the id the server gave the upload's first
    // invoice row: no other row has it, and it shows only once committed. Values are not
    // compared (another program may have changed them since, the server may have stored a
    // text otherwise than it was sent); only tables that give no ids fall back to the sums.
    class Written {
    public:
        // Before each row's insert: its values as bound (boundValues).
        void addInvoice(const QList<QVariant> &values);
        void addLine(const QList<QVariant> &values);
        // After each insert statement, on its session, before anything else is sent there.
        void inserted(DbConnection &exchange, bool invoices);
        // Whether the upload's rows are stored, read on exchange (in the exchange database).
        bool stored(DbConnection &exchange, const QString &arcode) const;
        // The texts the server stored cut, asked inside the upload's transaction: only when
        // it warned of a text column.
        QList<CutText> cuts(DbConnection &exchange, const QString &arcode) const;

    private:
        struct SentTexts {
            bool line = false;
            QString docno, itemcode;
            int roworder = 0;
            int position = 0;   // a line's place in its invoice, from 1
            int chars[2] = {};  // an invoice's description; a line's item code and name
        };
        MirrorSum sum_;
        quint64 firstInvoiceId_ = 0;
        bool textWarned_ = false;
        QList<SentTexts> sent_;
        QHash<QString, int> linesOf_;  // lines added so far, by invoice
    };

    // The values of an exchange row in its insert's column order, as they are bound.
    static QList<QVariant> boundValues(const UploadedInvoice &r);
    static QList<QVariant> boundValues(const UploadedInvoiceLine &r);

    // Writes the rows inside the upload's transaction, once the account's old rows are gone,
    // into exchange's current database: adds each row to `written` before its insert and tells
    // it of each insert statement after it ran (the commit check and the cut texts come from
    // it), counts its statements in `out`, reports each invoice written.
    using RowWrite = std::function<void(DbConnection &exchange, qint64 maxPacket, Outcome &out, Written &written,
                                        const Progress &progress)>;
    // How the rows reach the exchange tables: reads from the ERP what the writing needs
    // before anything changes on the exchange side, and returns the writing.
    using Writer = std::function<RowWrite(DbConnection &erp, const QString &arcode, const ResultTable &invoices,
                                          Outcome &out)>;
    // The program's way: one ERP statement for the lines of every listed invoice, then
    // multi-row inserts chunked to the packet limit (maxPacket; 0: the server's).
    static Writer batched();

    // Replaces the account's rows in vozuzudiru with the listed invoices (QryInvoice's rows
    // for arcode) and their lines. exchange's database is switched for the time of the
    // upload and switched back whatever happens. Deletions and inserts run in one
    // transaction: on any failure nothing of the upload stays and the error reaches the caller.
    // A commit whose answer was lost is settled by reading back the upload's rows (Written):
    // there is a success; a server that cannot be reached again is CommitUnknownError
    // (data/TransactionGuard.h). Texts a server without strict mode cut are in the outcome.
    // A table that cannot take part in a transaction stops the upload before anything changes.
    Outcome Upload(DbConnection &exchange, DbConnection &erp, const QString &arcode, const ResultTable &invoices,
                   const Writer &writer = batched(), const Progress &progress = {}) const;

private:
    static void writeBatched(DbConnection &exchange, const ResultTable &invoices,
                             QList<QList<UploadedInvoiceLine>> &lines, qint64 maxPacket, Outcome &out,
                             Written &written, const Progress &progress);
};

}  // namespace zel
