#pragma once
#include "data/DbConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace zel {

// A single-row "INSERT ... VALUES (:a, :b, ...) [ON DUPLICATE KEY UPDATE ...]" written for
// many rows: the values tuple repeated, each copy's parameters suffixed "_<n>", and the rows
// cut into statements that fit the server's packet limit. The rows stored are those one
// statement per row would store, in the same order.
class MultiRowInsert {
public:
    // Throws Error when the text has no values tuple.
    explicit MultiRowInsert(const QString &singleRow);

    int columns() const { return int(names_.size()); }
    // The tuple's parameter names, lower-cased, in their order.
    const QStringList &names() const { return names_; }

    // The statement for `rows` rows.
    QString text(int rows) const;
    // The parameters of copy `index` from one row's values in the tuple's order, or by name.
    void bind(Params &params, int index, const QList<QVariant> &values) const;
    void bind(Params &params, int index, const Params &row) const;

    // The statements' rows [first, end) for rows of the given sizes (see valueBytes): each
    // statement's text with its values written in fits the budget (it travels as one packet),
    // and never more placeholders than a prepared statement takes. A row too big for the
    // budget goes alone, as it would one by one.
    QList<std::pair<int, int>> chunks(const QList<qint64> &rowBytes, qint64 budget) const;

    // Bytes one row's values take in the statement's text, from above.
    static qint64 valueBytes(const QList<QVariant> &values);
    static qint64 valueBytes(const Params &row);
    // What a statement may use of a server's max_allowed_packet (0: unknown).
    static qint64 packetBudget(qint64 maxAllowedPacket);
    // The budget for statements of rows of these sizes on `conn`: from packetLimit, or when 0
    // from the session's limit, which is asked only when the rows would not go as one small
    // statement.
    qint64 budgetOn(DbConnection &conn, const QList<qint64> &rowBytes, qint64 packetLimit = 0) const;

private:
    qint64 textBytes(int rows) const;

    QString head_, tail_;
    QStringList pieces_, names_;
    QString trailer_;  // after the tuple's last name, up to its closing parenthesis
};

}  // namespace zel
