#pragma once
#include "data/DbQuery.h"
#include "data/Rows.h"

#include <functional>

namespace zel {

// The invoices of one Lomar account as the ERP holds them, and their upload into the
// customer's exchange database "vozuzudiru", replacing what the account had there.
class LomarSO {
public:
    LomarSO();

    DbQuery QryInvoice;     // the invoice list; its parameter arcode is the account last listed
    DbQuery QryInvoiceSub;  // the lines of one invoice

    // How the upload reads and writes. Batched: one ERP statement for the lines of every
    // listed invoice and multi-row inserts chunked to the server's packet limit. PerRow: one
    // detail query per invoice and one statement per exchange row. Both leave the same rows.
    enum class Mode { Batched, PerRow };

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

    // Runs QryInvoice for the account.
    void search(DbConnection &erp, const QString &arcode);
    // Runs QryInvoiceSub for one invoice.
    void loadDetail(DbConnection &erp, const QString &docno);
    // The account the list was last run with (empty before any search).
    QString listedArCode() const;
    int invoiceCount() const { return QryInvoice.isActive() ? QryInvoice.result().rowCount() : 0; }

    // Replaces the account's rows in vozuzudiru with the listed invoices and their lines.
    // exec runs on the exchange connection; its database is switched for the time of the
    // upload and switched back whatever happens. Deletions and inserts run in one
    // transaction: on any failure nothing of the upload stays and the error reaches the caller.
    // A table that cannot take part in a transaction stops the upload before anything changes.
    Outcome Upload(DbQuery &exec, DbConnection &erp, Mode mode = Mode::Batched, const Progress &progress = {});

    // The exchange rows of one ERP invoice or line, exactly as they are written.
    static UploadedInvoice invoiceRow(const ResultTable &t, int row);
    static UploadedInvoiceLine lineRow(const ResultTable &t, int row);

private:
    void uploadPerRow(DbQuery &exec, DbConnection &erp, Outcome &out, const Progress &progress);
    void uploadBatched(DbQuery &exec, QList<QList<UploadedInvoiceLine>> &lines, qint64 maxPacket,
                       Outcome &out, const Progress &progress);
};

} // namespace zel
