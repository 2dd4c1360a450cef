#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace zel {

struct ResultColumn {
    QString name;
    QMetaType type;
};

// The rows of one query, fetched whole.
class ResultTable {
public:
    QList<ResultColumn> columns;
    QList<QList<QVariant>> rows;

    int rowCount() const { return int(rows.size()); }
    int columnCount() const { return int(columns.size()); }
    // Field names compare without regard to case, as in the databases; -1 when absent.
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int row, const QString &name) const
    {
        const int c = columnIndex(name);
        return c < 0 ? QVariant() : rows.at(row).at(c);
    }
    QString text(int row, const QString &name) const { return value(row, name).toString(); }
    bool isEmpty() const { return rows.isEmpty(); }
};

} // namespace zel
