#pragma once
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

namespace zel {

struct ResultRowsData;

// The rows of a fetched table, kept by column as compactly as their values allow: texts
// once each per column (a report repeats its names, codes and dates on many rows) with a
// 4-byte index per cell, numbers as plain numbers, anything else as it came. A cell reads
// back as the very value that went in, null type included. Copies share the rows until
// one of them changes.
class ResultRows {
public:
    // One row, read in place.
    class Row {
    public:
        Row(const ResultRows *rows, int row) : rows_(rows), row_(row) {}
        const QVariant at(int column) const { return rows_->cell(row_, column); }
        // Read only: a const value, so that an assignment to it fails to build instead of
        // changing a copy (setCell() changes a cell).
        const QVariant operator[](int column) const { return at(column); }
        QVariant value(int column) const { return column >= 0 && column < size() ? at(column) : QVariant(); }
        int size() const { return rows_->columnCount(); }
        bool isEmpty() const { return size() == 0; }
        QList<QVariant> toList() const;
        operator QList<QVariant>() const { return toList(); }

        class const_iterator {
        public:
            const_iterator(const Row *row, int column) : row_(row), column_(column) {}
            QVariant operator*() const { return row_->at(column_); }
            const_iterator &operator++()
            {
                ++column_;
                return *this;
            }
            bool operator!=(const const_iterator &o) const { return column_ != o.column_; }
            bool operator==(const const_iterator &o) const { return column_ == o.column_; }

        private:
            const Row *row_;
            int column_;
        };
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, size()}; }

    private:
        const ResultRows *rows_;
        int row_;
    };

    ResultRows();
    ResultRows(const ResultRows &);
    ResultRows(ResultRows &&) noexcept;
    ResultRows &operator=(const ResultRows &);
    ResultRows &operator=(ResultRows &&) noexcept;
    ~ResultRows();
    ResultRows &operator=(std::initializer_list<QList<QVariant>> rows);

    int size() const;
    int count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    int columnCount() const;

    QVariant cell(int row, int column) const;
    Row at(int row) const { return {this, row}; }
    const Row operator[](int row) const { return at(row); }
    Row first() const { return at(0); }
    Row last() const { return at(size() - 1); }
    // The row's values, or none for a row that is not there.
    QList<QVariant> value(int row) const;
    QList<QList<QVariant>> toList() const;

    // A row shorter than the others is filled with nulls; the first row sets the width.
    void append(const QList<QVariant> &row);
    void append(const QVariant *cells, int count);
    ResultRows &operator<<(const QList<QVariant> &row)
    {
        append(row);
        return *this;
    }
    // Another table's rows, of the same columns, after these.
    void appendRows(ResultRows &&other);
    ResultRows &operator+=(const ResultRows &other);
    void setCell(int row, int column, const QVariant &value);
    // Every value of one column through f, the column kept compact for what f gives.
    void transformColumn(int column, const std::function<QVariant(const QVariant &)> &f);
    // The same with each value's row: f(row, value), rows in order.
    void transformColumn(int column, const std::function<QVariant(int, const QVariant &)> &f);
    void removeAt(int row);
    void reserve(int rows);
    void clear();

    class const_iterator {
    public:
        const_iterator(const ResultRows *rows, int row) : rows_(rows), row_(row) {}
        Row operator*() const { return rows_->at(row_); }
        const_iterator &operator++()
        {
            ++row_;
            return *this;
        }
        bool operator!=(const const_iterator &o) const { return row_ != o.row_; }
        bool operator==(const const_iterator &o) const { return row_ == o.row_; }

    private:
        const ResultRows *rows_;
        int row_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Heap bytes held by the rows (for the benchmarks).
    qint64 bytes() const;

    // One column as it is kept, for reading every row without a value object per cell:
    // texts as an index into the column's distinct strings, numbers as numbers. Valid until
    // the rows change.
    struct ColumnView {
        enum Kind {
            Nulls,
            Text,
            Real,
            Whole,
            Any
        };
        static constexpr quint32 NullCell = 0xFFFFFFFFu;    // reads back as `null`
        static constexpr quint32 NullString = 0xFFFFFFFEu;  // reads back as a null QString
        Kind kind = Nulls;
        QVariant null;                            // what a null cell of the column reads back as
        const quint32 *text = nullptr;            // Text: per row, an index into strings
        const QList<QString> *strings = nullptr;  // Text
        const double *real = nullptr;             // Real
        const qint64 *whole = nullptr;            // Whole, of the metatype wholeType
        int wholeType = 0;
        const std::vector<bool> *nulls = nullptr;  // Real and Whole
        const QList<QVariant> *any = nullptr;      // Any: the values as they came

        bool isNull(int row) const { return nulls && (*nulls)[size_t(row)]; }
        QVariant cell(int row) const;  // the value, as ResultRows::cell() gives it
        // A Whole cell's number as QVariant::toDouble() gives it.
        double wholeAsDouble(int row) const
        {
            return wholeType == QMetaType::ULongLong ? double(quint64(whole[row])) : double(whole[row]);
        }
    };
    ColumnView columnView(int column) const;  // a column past the last reads as nulls

private:
    QSharedDataPointer<ResultRowsData> d;
};

}  // namespace zel
