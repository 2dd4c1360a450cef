#pragma once
#include "data/ResultTable.h"
#include "frame/grid/GridColumn.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QList>
#include <memory>
#include <vector>

namespace zel {

// The rows of a grid as the user sees them: narrowed by the find text, grouped by
// some columns, sorted by one; with the display text of every cell and the footer
// totals over the rows shown. Columns are the declared ones, by their index.
class GridArrangement {
public:
    struct GroupLevel {
        int column;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    // Consecutive rows of one value at one level; nested groups or, at the last level, rows.
    struct Group {
        int parent = -1;  // -1 at the top
        int level = 0;
        int rowInParent = 0;      // its row among its parent's children
        int first = 0, last = 0;  // its rows: rows()[first .. last)
        QList<int> children;      // nested groups; empty at the last level
        int sampleRow = 0;        // a source row of the group, for its value
        int count() const { return last - first; }
    };

    // What the user and the window set, without the rows: enough to arrange another table
    // the same way on another thread.
    struct Settings {
        GridColumns declared;
        GridTotals totals;
        QList<GroupLevel> grouping;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        QString findText;
        int tableColumns = 0;  // of the table arranged so far
    };

    GridArrangement();
    // The table arranged as these settings say: what setTable() would make of it.
    GridArrangement(const Settings &settings, const ResultTable &table);
    ~GridArrangement();
    GridArrangement(GridArrangement &&) noexcept;
    GridArrangement &operator=(GridArrangement &&) noexcept;
    Settings settings() const;

    void setColumns(const GridColumns &columns);
    void setTotals(const GridTotals &totals);
    void setTable(const ResultTable &table);
    const ResultTable &table() const { return table_; }
    const GridColumns &columns() const { return columns_; }
    const GridTotals &totals() const { return totals_; }
    int columnCount() const { return int(columns_.size()); }
    // The declared column showing a field, or -1.
    int columnOfField(const QString &field) const;

    GridKind kind(int column) const { return kinds_.at(column); }
    // The column's role with Auto resolved from its kind.
    GridRole role(int column) const;
    QVariant value(int sourceRow, int column) const;
    QString text(int sourceRow, int column) const;
    // The text a value would show in the column.
    QString textOfValue(const QVariant &value, int column) const;
    // The result column a declared column shows, -1 when absent.
    int fieldOf(int column) const { return fields_.at(column); }

    // Each setter arranges the rows anew.
    void setGrouping(const QList<GroupLevel> &levels);
    const QList<GroupLevel> &grouping() const { return grouping_; }
    void setSort(int column, Qt::SortOrder order);  // column -1: the query's order
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setFindText(const QString &text);
    const QString &findText() const { return findText_; }
    // Builds, for up to budgetNs, the display texts the find text is matched against, so
    // that the first keystroke finds them made; true once nothing is left to build.
    bool prepareFind(qint64 budgetNs);

    // Source rows shown, in view order (groups' rows are consecutive).
    const QList<int> &rows() const { return rows_; }
    const std::vector<Group> &groups() const { return groups_; }
    const QList<int> &topGroups() const { return topGroups_; }
    bool isGrouped() const { return !grouping_.isEmpty(); }
    QString groupValueText(int group) const;
    QString groupCaption(int group) const;  // "caption: value"
    QString groupText(int group) const;     // "caption: value (n)"

    // Footer: the total of each declared total over the rows shown.
    double total(int index) const { return totalValues_.at(index); }
    QString totalText(int index) const;
    int totalColumn(int index) const { return totalColumns_.at(index); }
    QString totalName(int index) const;  // its display text, else its column's caption

private:
    struct Keys;
    void bindFields();
    void arrange();
    void filter(bool narrowing);
    const Keys &keys(int column) const;
    int compare(int column, int a, int b) const;
    void buildGroups(int level, int first, int last, int parent, QList<int> &out);
    const std::vector<QString> &texts(int column) const;
    QString shownText(int column, const QVariant &value) const;  // its display text
    bool continueTexts(int column, qint64 budgetNs) const;
    bool isRawText(int column) const;
    bool mayShow(int column, const QString &needle) const;
    QList<QVariant> numberProbes(int field) const;
    static bool caseless(const QString &text);

    GridColumns declared_;
    GridColumns columns_;  // declared, or every field when none are
    QLocale locale_ = QLocale::system();
    GridTotals totals_;
    ResultTable table_;
    QList<int> fields_;  // result column of each declared column, -1 when absent
    QList<GridKind> kinds_;
    QList<int> totalFields_, totalColumns_;
    QList<double> totalValues_;

    QList<GroupLevel> grouping_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString findText_;

    QList<int> matched_;  // source rows matching the find text, in source order
    QList<int> rows_;
    std::vector<Group> groups_;
    QList<int> topGroups_;

    // Built on first need and kept until the rows change.
    mutable std::vector<std::unique_ptr<std::vector<QString>>> textCache_;
    mutable std::vector<std::unique_ptr<Keys>> keyCache_;
    // Columns' texts while prepareFind() builds them a slice at a time.
    mutable std::vector<std::unique_ptr<std::vector<QString>>> pending_;
    // Per column: every character (case-folded) its display texts can hold, for columns
    // of numbers (from their range) and dates, whose texts come from a few patterns; empty
    // when unknown.
    mutable std::vector<std::unique_ptr<QString>> alphabets_;
    // Per column of dates: the text of each day (or moment, where the time shows) met so far.
    mutable std::vector<QHash<double, QString>> dateTexts_;
};

}  // namespace zel
