#pragma once
#include "data/ResultTable.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridColumn.h"
#include "frame/grid/GridExport.h"
#include "frame/grid/GridFit.h"
#include "frame/grid/GridHost.h"
#include "frame/grid/GridLayoutBinding.h"
#include "frame/grid/GridLoad.h"

#include <QSet>
#include <QWidget>
#include <functional>

class QAction;
class QHeaderView;
class QLineEdit;
class QMenu;
class QModelIndex;
class QTreeView;

namespace zel {

class GridModel;
class GridTreeView;
class GridHeader;
class GroupPanel;
class GridFooter;

// A read-only grid over a query's rows, configured by a table of columns: captions,
// widths and display formats; row indicator, footer totals, a panel to group rows by
// dragging a header into it, a find panel, sorting by a header click, movable columns.
// Rows are shown as the tree view asks for them, so large results stay smooth.
class DataGrid : public QWidget, private GridHost {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setColumns(const GridColumns &columns);  // also ends grouping and sorting
    const GridColumns &columns() const;
    void setTotals(const GridTotals &totals);

    void setRowIndicatorVisible(bool visible);
    bool isRowIndicatorVisible() const { return indicator_; }
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return footerVisible_; }
    void setGroupPanelVisible(bool visible);
    bool isGroupPanelVisible() const { return groupPanelVisible_; }
    void setFindPanelVisible(bool visible);
    bool isFindPanelVisible() const { return findPanelVisible_; }

    // Shows a query's rows; the first row becomes current. Grouping, sorting and the
    // find text stay as the user set them. Exact decimals are kept as doubles.
    void setResult(const ResultTable &table);
    void clear();
    // For a search that fills this grid: taken when it starts, its prepare() run on the worker
    // with the fetched rows, and its load handed to setLoad() on the window thread, which then
    // reads no row (the rows, their arrangement and the columns' widths were made on the worker).
    GridLoader loader() const;
    void setLoad(GridLoad &load);
    const ResultTable &result() const { return arrangement_.table(); }
    int rowCount() const;          // data rows shown (after the find text)
    int currentSourceRow() const;  // -1 on a group row or when there is none
    QVariant currentValue(const QString &field) const;

    // What the user does with the mouse, also callable. Fields name declared columns.
    void groupBy(const QString &field, int level = -1);  // level -1: innermost
    void ungroup(const QString &field);
    void clearGrouping();
    QStringList groupedFields() const;
    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();
    void setFindText(const QString &text);
    QString findText() const;
    void expandAll();
    void collapseAll();

    // By declared column number.
    void groupByColumn(int column, int level = -1) override;
    void ungroupColumn(int column) override;
    void toggleGroupOrder(int column) override;

    const GridArrangement &arrangement() const override { return arrangement_; }
    GridModel *model() const { return model_; }
    QTreeView *view() const;
    QHeaderView *header() const;
    QLineEdit *findEdit() const { return findEdit_; }
    QWidget *groupPanel() const;
    QWidget *footer() const;
    QString footerText(const QString &underField) const;  // empty where no total stands
    // What the total under a column is called: the hint of its footer cell and its name
    // in the footer's description. Empty where no total stands.
    QString footerDisplayText(const QString &underField) const;

    // The selected rows (a selected group row stands for its rows) as tab-separated text:
    // a header line of the visible columns' captions in view order, then one line per row
    // in view order; numbers unformatted with a point, dates as yyyy-MM-dd, so a paste into
    // a spreadsheet gives numbers and dates.
    QString selectionText() const;
    void copySelection() const;  // Ctrl+C and the context menu's "คัดลอก"
    // A window's own entries in the grid's context menu, after "คัดลอก".
    void addContextMenuAction(QAction *action);
    QMenu *createContextMenu(QWidget *parent);  // the caller owns it

    // The layout the user gives the grid (widths set by hand, order, hidden columns, grouping,
    // sort) stays through new searches and, for a grid named inside a named window, between
    // runs (GridLayoutStore): loaded when the grid first shows, saved as it changes.
    // "คืนค่าเริ่มต้น" in the context menu brings back the designed layout.
    void setColumnShown(int column, bool shown);  // by declared column number
    bool isColumnShown(int column) const;
    GridLayout currentLayout() const;
    void applyLayout(const GridLayout &layout);
    void resetLayout();
    QString layoutKey() const;  // "window/grid", empty when either has no name

    // What the row indicator's footer cell shows: the number of data rows shown.
    QString rowCountText() const override;
    // The width a column needs after the last load: its declared width at least, never
    // narrower than its caption, a number column as wide as its widest formatted value.
    int fittedWidth(int column) const;

    // The columns as shown: visual order, hidden and grouped ones left out, current widths.
    QList<ExportColumn> exportColumns() const;

    // Drag data of a column, for the grouping panel.
    static QString columnMimeType();
    QByteArray columnMimeData(int column) const;
    int columnFromMimeData(const QByteArray &mime) const override;  // -1 when not one of ours
    Qt::DropAction dragColumn(int column, QWidget *source) override;

signals:
    void cellClicked(int sourceRow);
    void cellDoubleClicked(int sourceRow);
    void currentRowChanged(int sourceRow);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rearrange(const std::function<void()> &change, bool toFirstRow = false);
    void applyColumnGeometry();
    // Widths after a load (measure) or with the last load's measures when the room changes.
    void fitColumnWidths(bool measure = true);
    GridMeasure measure() const;
    void take(GridLoad &load);
    void setSectionWidth(int section, int width);  // a width the grid sets, not the user
    void updateIndicatorWidth();
    void applyHiddenColumns();
    void restoreExpanded();
    void restoreCurrent(int sourceRow);
    int firstVisibleSection() const;
    QString groupKey(int group) const;
    void updateFooter();
    void onSortIndicatorChanged(int section, Qt::SortOrder order);
    void setLevels(const QList<GridArrangement::GroupLevel> &levels);

    GridArrangement arrangement_;
    GridModel *model_ = nullptr;
    GridTreeView *view_ = nullptr;
    GridHeader *header_ = nullptr;
    GroupPanel *groupPanel_ = nullptr;
    GridFooter *footer_ = nullptr;
    QWidget *findBar_ = nullptr;
    QLineEdit *findEdit_ = nullptr;
    bool indicator_ = true;
    bool footerVisible_ = true;
    bool groupPanelVisible_ = false;
    bool findPanelVisible_ = true;
    int sectionCount_ = -1;
    QSet<QString> expandedKeys_;
    QList<QAction *> contextActions_;
    QAction *copyAction_ = nullptr;
    std::vector<QString> keys_;  // of the current groups
    GridLayoutBinding layout_;
    bool sizing_ = false;      // the grid itself is setting a width
    bool fitPending_ = false;  // loaded before the grid had its size
    GridFit fit_;
    quint64 generation_ = 0;  // counts the changes of what a load is arranged and measured by
};

}  // namespace zel
