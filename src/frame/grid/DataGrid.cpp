/*
 * Shows a result table as a tree of rows with sorting, grouping, a find box, footer totals and a
 * column layout the user can change. Rows, columns, grouping, sort and find text live in
 * arrangement_, which the model, footer and group panel read. Changes to these go through
 * rearrange(), which lets the model wrap the change and then rebuilds group keys, hidden columns,
 * open groups, current row and footer. Header section 0 is the row indicator, so arrangement
 * column c is section c + 1 throughout. A load prepared elsewhere comes in through loader() and
 * setLoad(), and generation_ tells whether the settings have changed since.
 */
#include "frame/grid/DataGrid.h"

#include "base/Guard.h"
#include "frame/grid/DataGridWidgets.h"
#include "frame/grid/GridModel.h"
#include "frame/grid/GridSelectionText.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QResizeEvent>
#include <QShortcut>
#include <QStyle>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

namespace zel {

namespace {
// Esc in the find box clears it before it reaches the window.
class FindEscape : public QObject {
public:
    using QObject::QObject;
    // Casts the watched object to QLineEdit unchecked, so the filter may be installed on a line
    // edit and nothing else. With the box already empty the key is passed on, so a second Esc
    // reaches the window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            auto *edit = static_cast<QLineEdit *>(watched);
            if (!edit->text().isEmpty()) {
                edit->clear();
                return true;
            }
        }
        return false;
    }
};
}

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), layout_([this] { return currentLayout(); }, [this] { return layoutKey(); })
{
    // The model is built on the arrangement_ member itself, so results are moved into that same
    // object in take() and the model need not be replaced.
    model_ = new GridModel(arrangement_, this);
    model_->setBaseFont(font());
    view_ = new GridTreeView(model_, this);
    view_->setObjectName(QStringLiteral("GridView"));
    header_ = new GridHeader(view_);
    view_->setHeader(header_);
    // setModel gives the view a new selection model, so the connection to selectionModel() further
    // down has to come after this call.
    view_->setModel(model_);
    // After setHeader, which turns clicking and the sort indicator off.
    header_->setSectionsMovable(true);
    header_->setFirstSectionMovable(false);  // the indicator stays first
    header_->setSectionsClickable(true);
    header_->setSortIndicatorShown(true);
    // sortIndicatorChanged is connected further down, so setting the starting state here arranges
    // nothing.
    header_->setSortIndicator(-1, Qt::AscendingOrder);
    header_->setStretchLastSection(false);
    header_->setHighlightSections(false);
    header_->setDefaultSectionSize(GridDefaultColumnWidth);

    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("FindPanel"));
    auto *findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(2, 2, 2, 2);
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("FindEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("ค้นหาในตาราง..."));
    findEdit_->setAccessibleName(QStringLiteral("ค้นหาในตาราง"));
    findEdit_->setClearButtonEnabled(true);
    // The filter is a child of the edit it watches and is deleted with it.
    findEdit_->installEventFilter(new FindEscape(findEdit_));
    findLayout->addWidget(findEdit_);

    groupPanel_ = new GroupPanel(this, this);
    groupPanel_->hide();
    footer_ = new GridFooter(this, this, view_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(findBar_);
    layout->addWidget(groupPanel_);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    // Each change of the text arranges the rows again at once. setFindText() writes to the edit
    // and so takes the same path.
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([&] { rearrange([&] { arrangement_.setFindText(text); }); });
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    // The shortcut answers while the focus is in this grid or one of its children, so several
    // grids in a window can each have their own.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        findBar_->show();
        findEdit_->setFocus();
        findEdit_->selectAll();
    });

    connect(header_, &QHeaderView::sortIndicatorChanged, this, &DataGrid::onSortIndicatorChanged);
    // Sections are one ahead of columns: section 3 is column 2. The indicator, section 0, becomes
    // -1, which dragColumn() turns down.
    connect(header_, &GridHeader::sectionDraggedOut, this, [this](int logical) {
        guarded([&] { dragColumn(logical - 1, header_); });
    });
    // The footer is the context object of these connections, so they end when it is deleted. It
    // has to be repainted whenever the header's sections change place or size.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(header_, signal, footer_, [this] { footer_->update(); });
    // A width the user gives a column stays through new searches.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Widths set by code pass through here as well; sizing_ marks those from setSectionWidth()
        // and applyHiddenColumns(). Size 0 is what the header reports for a section being hidden,
        // and storing it would lose the user's width.
        if (header_->isUserAction() && !sizing_ && !layout_.isRestoring() && size > 0 && logical > 0
            && logical <= arrangement_.columnCount()) {
            layout_.setUserWidth(logical - 1, size);
            layout_.changed();
        }
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { layout_.changed(); });
    view_->viewport()->installEventFilter(this);
    connect(header_, &QHeaderView::geometriesChanged, footer_, [this] { footer_->update(); });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, footer_, [this] { footer_->update(); });

    // A click reports the row's number in the result table, whatever the sorting. Rows without a
    // source row, such as group rows, and clicks on the indicator column report nothing.
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = model_->sourceRowOf(index);
        if (row >= 0 && index.column() > 0)
            emit cellDoubleClicked(row);
    });
    connect(view_, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const int row = model_->sourceRowOf(index);
        if (row >= 0 && index.column() > 0)
            emit cellClicked(row);
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit currentRowChanged(currentSourceRow()); });
    // Open groups are remembered by key and not by number, because group numbers change with every
    // rearrangement. The bounds test covers a signal that comes while keys_ does not match the
    // model.
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const int g = model_->groupOf(index);
        if (g >= 0 && g < int(keys_.size()))
            expandedKeys_.insert(keys_[g]);
    });
    // Only the closed group's own key goes. Keys of open groups inside it stay, so they are still
    // open when it is opened again.
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        const int g = model_->groupOf(index);
        if (g >= 0 && g < int(keys_.size()))
            expandedKeys_.remove(keys_[g]);
    });

    copyAction_ = new QAction(QStringLiteral("คัดลอก"), this);
    copyAction_->setObjectName(QStringLiteral("GridCopy"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetShortcut);  // the view's own key handling copies
    connect(copyAction_, &QAction::triggered, this, [this] { guarded([&] { copySelection(); }); });
    connect(view_, &GridTreeView::copyRequested, this, [this] { guarded([&] { copySelection(); }); });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        guarded([&] {
            // exec() returns when the menu closes, and the pointer then deletes it. Without that
            // each menu would stay alive as a child of the grid.
            std::unique_ptr<QMenu> menu(createContextMenu(this));
            menu->exec(view_->viewport()->mapToGlobal(at));
        });
    });

    applyColumnGeometry();
    updateFooter();
}

DataGrid::~DataGrid()
{
    // Comes before the deletions because currentLayout(), which layout_ holds as a callback, reads
    // header_, and the header goes with the view.
    layout_.flush();
    // The children read the arrangement, a member that goes before QWidget deletes them.
    // The view's viewport reports to this grid no more while the view goes.
    view_->viewport()->removeEventFilter(this);
    delete view_;
    delete footer_;
    delete groupPanel_;
    // Goes last, after the view that was showing it.
    delete model_;
}

QTreeView *DataGrid::view() const { return view_; }
QHeaderView *DataGrid::header() const { return header_; }
QWidget *DataGrid::groupPanel() const { return groupPanel_; }
QWidget *DataGrid::footer() const { return footer_; }
const GridColumns &DataGrid::columns() const { return arrangement_.columns(); }

// Watches the viewport and not the grid, since the viewport also changes width when the vertical
// scroll bar comes or goes. The event is never consumed here.
bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The columns share out the room the grid has once it has it, and again when it changes.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        guarded([&] {
            const auto *resize = static_cast<QResizeEvent *>(event);
            // A change of height alone leaves the widths as they are. The texts have not changed,
            // so the fit runs on the measures it already has.
            if (fitPending_ || resize->size().width() != resize->oldSize().width())
                fitColumnWidths(false);
        });
    return QWidget::eventFilter(watched, event);
}

void DataGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        model_->setBaseFont(font());
        // A load under way was measured with the old font. The new number makes setLoad() drop its
        // widths and measure again.
        ++generation_;
    }
    QWidget::changeEvent(event);
}

// ---- configuration

void DataGrid::setColumns(const GridColumns &columns)
{
    {
        // Unblocked, clearing the indicator would call onSortIndicatorChanged() and arrange the
        // old columns once more for nothing.
        const QSignalBlocker block(header_);
        header_->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // Group keys and the user's widths and hidden columns go by column number, which means
    // something else with the new columns. They must be gone before rearrange() applies them.
    expandedKeys_.clear();
    layout_.clearUser();
    rearrange([&] { arrangement_.setColumns(columns); }, true);
    // Makes applyColumnGeometry() run even when the new columns are as many as the old ones.
    sectionCount_ = -1;
    applyColumnGeometry();
    fitColumnWidths();
}

void DataGrid::setTotals(const GridTotals &totals)
{
    // Totals change neither the rows nor their order, so rearrange() is not needed, but loads
    // started with the old totals must still be recognised as outdated.
    ++generation_;
    arrangement_.setTotals(totals);
    updateFooter();
    fitColumnWidths();
}

// Sets up the sections when their number has changed. With the same number it leaves early, so a
// new search with the same columns keeps the widths as they stand.
void DataGrid::applyColumnGeometry()
{
    const int count = model_->columnCount();
    if (count == sectionCount_)
        return;
    sectionCount_ = count;
    header_->setSectionResizeMode(QHeaderView::Interactive);
    if (count > 0) {
        header_->setSectionResizeMode(0, QHeaderView::Fixed);
        setSectionWidth(0, GridIndicatorWidth);
    }
    const auto &cols = arrangement_.columns();
    for (int c = 0; c < cols.size(); ++c)
        setSectionWidth(c + 1, cols[c].width > 0 ? cols[c].width : GridDefaultColumnWidth);
    applyHiddenColumns();
    updateIndicatorWidth();
}

// Collects the fonts, margin and caption widths that text measuring needs, read from live widgets,
// into a value that loader() can hand on.
GridMeasure DataGrid::measure() const
{
    GridMeasure m{view_->font(), footer_->font(), view_->cellTextMargin(), {}};
    m.captions.reserve(size_t(arrangement_.columnCount()));
    for (int c = 0; c < arrangement_.columnCount(); ++c)
        m.captions.push_back(header_->captionWidth(c + 1));
    return m;
}

// The larger of the designed width and the width the texts need. A width given by the user is not
// considered, and the measuring is done anew on each call.
int DataGrid::fittedWidth(int column) const
{
    return qMax(GridFit::designedWidth(arrangement_, column), measure().widths().neededWidth(arrangement_, column));
}

// The header reports the resize before resizeSection() returns, so sizing_ is set around it to
// keep the width from being stored as the user's. The earlier value is put back, not false, so
// that calls may nest.
void DataGrid::setSectionWidth(int section, int width)
{
    const bool was = sizing_;
    sizing_ = true;
    header_->resizeSection(section, width);
    sizing_ = was;
}

// Works in two steps: each column first gets its own width from fit_, then, once the view is
// visible, share() adjusts the widths to the room. With measure false the last text measures are
// used again, unless none exist for this number of columns.
void DataGrid::fitColumnWidths(bool measure)
{
    const int n = arrangement_.columnCount();
    // The captions' and the fonts' widths, taken once in a fit and only when wanted.
    std::optional<GridMeasure> measured;
    std::optional<GridTextMeasure> texts;
    const auto measures = [&]() -> const GridMeasure & {
        // The parameter hides the method of the same name, hence the explicit this.
        if (!measured)
            measured = this->measure();
        return *measured;
    };
    const auto textWidths = [&]() -> const GridTextMeasure & {
        if (!texts)
            texts = measures().widths();
        return *texts;
    };
    if (measure || !fit_.isMeasured(n))
        fit_.measure(arrangement_, textWidths());
    std::vector<int> widths = fit_.widths(arrangement_, layout_.userWidths());
    for (int c = 0; c < n; ++c)
        setSectionWidth(c + 1, widths[c]);
    // Not laid out yet: done when the grid gets its size.
    fitPending_ = !view_->isVisible();
    if (fitPending_)
        return;
    // The scroll bar may not be up yet although the rows will need it. Its width is taken off
    // beforehand: with a viewport of 800 and a bar of 17, the columns share 783 and need no second
    // fit when it appears.
    int room = view_->viewport()->width();
    if (!view_->verticalScrollBar()->isVisible() && rowCount() * GridRowHeight > view_->viewport()->height())
        room -= view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    if (room <= 0)
        return;
    // The indicator takes its room from the columns unless it is hidden, when it counts as 0.
    GridFit::Room r{room, header_->count() > 0 && !header_->isSectionHidden(0) ? header_->sectionSize(0) : 0, {}, {}};
    r.hidden.resize(size_t(n));
    for (int c = 0; c < n; ++c)
        r.hidden[c] = header_->isSectionHidden(c + 1);
    r.captions = measures().captions;
    // The widths were already applied above, so after sharing only the columns that differ from
    // this copy are resized.
    const std::vector<int> before = widths;
    fit_.share(arrangement_, layout_.userWidths(), r, widths,
               [&](int column) { return textWidths().wholeTextWidth(arrangement_, column); });
    for (int c = 0; c < n; ++c)
        if (widths[c] != before[c])
            setSectionWidth(c + 1, widths[c]);
}

void DataGrid::updateIndicatorWidth()
{
    if (model_->columnCount() == 0)
        return;
    // Wide enough for the row count in its footer cell.
    int width = GridIndicatorWidth;
    // Example: if the text "125000" is 42 wide, 46 is wanted, and it is used if that is more than
    // GridIndicatorWidth. Without the footer the count is not shown and the standard width is
    // enough.
    if (footerVisible_)
        width = qMax(width, QFontMetrics(footer_->font()).horizontalAdvance(rowCountText()) + 4);
    if (header_->sectionSize(0) != width)
        setSectionWidth(0, width);
}

QString DataGrid::rowCountText() const { return QString::number(rowCount()); }

void DataGrid::applyHiddenColumns()
{
    if (model_->columnCount() == 0)
        return;
    // Hiding and showing again resize the sections; the user did neither.
    const bool was = sizing_;
    sizing_ = true;
    view_->setColumnHidden(0, !indicator_);
    // A grouped column is hidden without being entered in the user's hidden set, so it comes back
    // by itself when it is ungrouped, unless the user has hidden it too.
    QSet<int> grouped;
    for (const auto &l : arrangement_.grouping())
        grouped.insert(l.column);
    for (int c = 0; c < arrangement_.columnCount(); ++c)
        view_->setColumnHidden(c + 1, grouped.contains(c) || layout_.userHidden().contains(c));
    sizing_ = was;
}

void DataGrid::setRowIndicatorVisible(bool visible)
{
    indicator_ = visible;
    applyHiddenColumns();
}

void DataGrid::setFooterVisible(bool visible)
{
    footerVisible_ = visible;
    footer_->setVisible(visible);
    updateIndicatorWidth();
}

void DataGrid::setGroupPanelVisible(bool visible)
{
    groupPanelVisible_ = visible;
    groupPanel_->setVisible(visible);
    // Columns are dropped on the group panel, so dragging out of the header is enabled only
    // together with it.
    header_->setDragOutEnabled(visible);
}

void DataGrid::setFindPanelVisible(bool visible)
{
    findPanelVisible_ = visible;
    findBar_->setVisible(visible);
}

// ---- rows

void DataGrid::setResult(const ResultTable &table)
{
    // Arranges the rows here under the current settings. The two empty lists make take() measure
    // the texts itself.
    GridLoad load{GridArrangement(arrangement_.settings(), decimalsAsDoubles(table)), {}, {}, generation_};
    take(load);
}

void DataGrid::clear() { setResult(ResultTable{}); }

// Gathers what is needed to arrange and measure a result ahead of time, stamped with the present
// generation_ for setLoad() to compare.
GridLoader DataGrid::loader() const
{
    const bool declared = !arrangement_.columns().isEmpty() && arrangement_.settings().declared.size() == arrangement_.columnCount();
    return {arrangement_.settings(), measure(), declared, generation_};
}

// Example: a load made at generation 7 is taken as it is while generation_ is 7, but one sort in
// between makes it 8. Taking a result raises the number too, so a second load from the same loader
// is arranged again here.
void DataGrid::setLoad(GridLoad &load)
{
    // Settings changed since the search started: the rows are arranged anew here (their
    // decimals are doubles already, so setResult shares the rows as they are).
    if (load.generation != generation_)
        setResult(load.arrangement.table());
    else
        take(load);
}

namespace {
// The rows a grid let go of, with their texts and sort keys, are freed off the window thread:
// that alone takes tens of milliseconds for a few hundred thousand rows.
void discardLater(GridArrangement &&old)
{
    // Below 10,000 rows nothing is moved out, and the caller's object frees them at the end of its
    // scope.
    if (old.table().rowCount() < 10000)
        return;
    // The task owns this object and deletes it. The caller must have finished with the old rows,
    // as they are moved away here.
    auto *rows = new GridArrangement(std::move(old));
    QThreadPool::globalInstance()->start([rows] { delete rows; });
}
}  // namespace

// Puts the load in place of the current rows and leaves it moved from. The swap runs inside
// rearrange(), so the model knows of it, and the current row goes to the first one because old row
// numbers mean nothing in a new table.
void DataGrid::take(GridLoad &load)
{
    GridArrangement old;
    const auto swap = [&] {
        old = std::move(arrangement_);
        arrangement_ = std::move(load.arrangement);
    };
    rearrange(swap, true);
    applyColumnGeometry();
    // Widths that came with the load count only if both lists have one entry for each column;
    // otherwise the texts are measured here.
    if (load.needed.size() == size_t(arrangement_.columnCount()) && load.whole.size() == load.needed.size()) {
        fit_.take(arrangement_, std::move(load.needed), std::move(load.whole));
        fitColumnWidths(false);
    } else {
        fitColumnWidths();
    }
    discardLater(std::move(old));
}

// Counts data rows as arranged; group rows are not among them.
int DataGrid::rowCount() const { return int(arrangement_.rows().size()); }

// A row number of the result table, or a negative one when nothing or a group row is current.
int DataGrid::currentSourceRow() const { return model_->sourceRowOf(view_->currentIndex()); }

QVariant DataGrid::currentValue(const QString &field) const
{
    const int row = currentSourceRow();
    return row < 0 ? QVariant() : arrangement_.table().value(row, field);
}

// Names a group by its path: column number, 0x1e, value text, 0x1f, after the parent's key.
// "North" in column 2 under "2023" in column 0 gives 0, 2023, 2, North with the separators
// between, and they keep column 1 with "23" apart from column 12 with "3". A parent must come
// before its children in groups(), since its key is read from keys_.
QString DataGrid::groupKey(int group) const
{
    const auto &g = arrangement_.groups().at(group);
    const QString own = QString::number(arrangement_.grouping().at(g.level).column) + QChar(0x1e)
                        + arrangement_.groupValueText(group) + QChar(0x1f);
    return g.parent < 0 ? own : keys_.at(g.parent) + own;
}

// Carries out a change of the arrangement and brings everything that depends on it up to date. The
// current row is remembered by its source row, or for a group by its key, because positions and
// group numbers do not last. toFirstRow drops both and is meant for new rows or columns.
void DataGrid::rearrange(const std::function<void()> &change, bool toFirstRow)
{
    const int keep = toFirstRow ? -1 : currentSourceRow();
    const int keepGroup = toFirstRow ? -1 : model_->groupOf(view_->currentIndex());
    // Has to be read before the change, while keys_ still fits the old groups.
    const QString keepGroupKey = keepGroup >= 0 && keepGroup < int(keys_.size()) ? keys_[keepGroup] : QString();
    ++generation_;
    model_->rearrange(change);
    keys_.clear();
    keys_.reserve(arrangement_.groups().size());
    // Built in ascending order, as groupKey() looks up the parent's finished key.
    for (int g = 0; g < int(arrangement_.groups().size()); ++g)
        keys_.push_back(groupKey(g));
    // The order of the next steps matters: restoring the current cell needs to know which column
    // is visible and which groups are open.
    applyHiddenColumns();
    restoreExpanded();
    if (!keepGroupKey.isEmpty()) {
        const auto it = std::find(keys_.begin(), keys_.end(), keepGroupKey);
        if (it != keys_.end())
            view_->setCurrentIndex(model_->indexOfGroup(int(it - keys_.begin()), firstVisibleSection()));
        else
            restoreCurrent(-1);
    } else {
        restoreCurrent(keep);
    }
    updateFooter();
    groupPanel_->rebuild();
}

void DataGrid::restoreExpanded()
{
    if (expandedKeys_.isEmpty())
        return;
    // expand() comes back through the expanded signal, which inserts into expandedKeys_, so the
    // loop asks a copy. Keys that match no group now stay in the set, and such a group is open
    // again if it returns.
    const QSet<QString> wanted = expandedKeys_;
    for (int g = 0; g < int(keys_.size()); ++g)
        if (wanted.contains(keys_[g]))
            view_->expand(model_->indexOfGroup(g));
}

// Looks in the order on screen, not the logical one. With every data column hidden it falls back
// to section 0.
int DataGrid::firstVisibleSection() const
{
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (logical > 0 && !header_->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

void DataGrid::restoreCurrent(int sourceRow)
{
    const int column = firstVisibleSection();
    QModelIndex target;
    if (sourceRow >= 0) {
        // indexOf gives -1 for a row that is no longer listed. Whenever no valid index comes of
        // it, the first top-level row becomes current.
        const int position = int(arrangement_.rows().indexOf(sourceRow));
        // The loop climbs to the top and does not stop at the first closed group, so the outermost
        // closed one wins: with a closed group inside another closed group, the outer one is
        // current.
        target = model_->indexOfPosition(position, column);
        // Inside a closed group the group itself stays current.
        for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
            if (!view_->isExpanded(p))
                target = p.siblingAtColumn(column);
    }
    if (!target.isValid())
        target = model_->index(0, column);
    if (target.isValid())
        view_->setCurrentIndex(target);
}

// ---- arrangement by the user

void DataGrid::setLevels(const QList<GridArrangement::GroupLevel> &levels)
{
    rearrange([&] { arrangement_.setGrouping(levels); });
    layout_.changed();
}

// Adds a level, or moves an existing one with its direction kept. The level is counted after the
// column has been taken out: moving A to 2 in A, B, C leaves B, C and gives B, C, A. A level below
// 0 or past the end appends.
void DataGrid::groupByColumn(int column, int level)
{
    if (column < 0 || column >= arrangement_.columnCount())
        return;
    auto levels = arrangement_.grouping();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (qsizetype i = 0; i < levels.size(); ++i)
        if (levels[i].column == column) {
            order = levels[i].order;
            levels.removeAt(i);
            break;
        }
    if (level < 0 || level > levels.size())
        level = int(levels.size());
    levels.insert(level, {column, order});
    // Grouping by the sorted column takes its direction; the sort goes.
    if (arrangement_.sortColumn() == column) {
        levels[level].order = arrangement_.sortOrder();
        // Unblocked, this would arrange the rows for the dropped sort, and setLevels() would then
        // arrange them again for the grouping.
        const QSignalBlocker block(header_);
        header_->setSortIndicator(-1, Qt::AscendingOrder);
        arrangement_.setSort(-1, Qt::AscendingOrder);
    }
    setLevels(levels);
}

void DataGrid::ungroupColumn(int column)
{
    // A column that is not grouped, or -1 for an unknown field, leaves the levels as they are.
    auto levels = arrangement_.grouping();
    levels.removeIf([column](const GridArrangement::GroupLevel &l) { return l.column == column; });
    setLevels(levels);
}

void DataGrid::toggleGroupOrder(int column)
{
    auto levels = arrangement_.grouping();
    for (auto &l : levels)
        if (l.column == column)
            l.order = l.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    setLevels(levels);
}

void DataGrid::groupBy(const QString &field, int level) { groupByColumn(arrangement_.columnOfField(field), level); }
void DataGrid::ungroup(const QString &field) { ungroupColumn(arrangement_.columnOfField(field)); }
void DataGrid::clearGrouping() { setLevels({}); }

QStringList DataGrid::groupedFields() const
{
    QStringList out;
    for (const auto &l : arrangement_.grouping())
        out << arrangement_.columns().at(l.column).field;
    return out;
}

// Sets the header's indicator and lets its signal do the sorting in onSortIndicatorChanged(), so
// the arrow and the arrangement agree. Unknown fields are ignored.
void DataGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    const int column = arrangement_.columnOfField(field);
    if (column >= 0)
        header_->setSortIndicator(column + 1, order);
}

void DataGrid::clearSort() { header_->setSortIndicator(-1, Qt::AscendingOrder); }

void DataGrid::onSortIndicatorChanged(int section, Qt::SortOrder order)
{
    guarded([&] {
        if (section == 0) {
            // The indicator column does not sort: put back what was.
            const QSignalBlocker block(header_);
            // Blocked, because putting the indicator back would otherwise enter this method again.
            header_->setSortIndicator(arrangement_.sortColumn() < 0 ? -1 : arrangement_.sortColumn() + 1,
                                      arrangement_.sortOrder());
            return;
        }
        // Section 3 sorts by column 2; a negative section means no sort.
        rearrange([&] { arrangement_.setSort(section < 0 ? -1 : section - 1, order); });
        layout_.changed();
    });
}

void DataGrid::setFindText(const QString &text) { findEdit_->setText(text); }
QString DataGrid::findText() const { return findEdit_->text(); }

void DataGrid::expandAll() { view_->expandAll(); }
void DataGrid::collapseAll() { view_->collapseAll(); }

// ---- footer and export

void DataGrid::updateFooter()
{
    // The parts become the accessible description, such as the row count followed by "; Sum: 500".
    // Totals without a column in the grid are left out.
    QStringList parts;
    const auto &a = arrangement_;
    for (int t = 0; t < a.totals().size(); ++t)
        if (a.totalColumn(t) >= 0)
            parts << a.totalName(t) + QStringLiteral(": ") + a.totalText(t);
    parts.prepend(QStringLiteral("จำนวนแถว: ") + rowCountText());
    footer_->setAccessibleDescription(parts.join(QStringLiteral("; ")));
    // The indicator column holds the row count, so its width follows a change in the number of
    // digits.
    updateIndicatorWidth();
    footer_->update();
}

QString DataGrid::footerText(const QString &underField) const
{
    // An unknown field gives -1, and so may a total without a column; the test for column >= 0
    // keeps the two from matching. If a column has several totals the first one is returned.
    const int column = arrangement_.columnOfField(underField);
    for (int t = 0; t < arrangement_.totals().size(); ++t)
        if (column >= 0 && arrangement_.totalColumn(t) == column)
            return arrangement_.totalText(t);
    return {};
}

// Returns the total's name, where footerText() returns its value.
QString DataGrid::footerDisplayText(const QString &underField) const
{
    const int column = arrangement_.columnOfField(underField);
    for (int t = 0; t < arrangement_.totals().size(); ++t)
        if (column >= 0 && arrangement_.totalColumn(t) == column)
            return arrangement_.totalName(t);
    return {};
}

// Follows the order on screen with the present widths, leaving out the indicator and the hidden
// columns, grouped ones included. Copying uses the same list.
QList<ExportColumn> DataGrid::exportColumns() const
{
    QList<ExportColumn> out;
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (logical > 0 && !header_->isSectionHidden(logical))
            out.append({logical - 1, header_->sectionSize(logical)});
    }
    return out;
}

QString DataGrid::selectionText() const
{
    GridSelectionText text(arrangement_);
    const QItemSelection selection = view_->selectionModel()->selection();
    // Whole rows are collected: the selected columns of a range play no part. Each range lies
    // under one parent, so its row numbers count within that group.
    for (const QItemSelectionRange &range : selection) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const QModelIndex index = model_->index(r, 0, range.parent());
            if (const int group = model_->groupOf(index); group >= 0)
                text.addGroup(group);
            else if (const int p = model_->positionOf(index); p >= 0)
                text.addPosition(p);
        }
    }
    return text.text(exportColumns());
}

void DataGrid::copySelection() const
{
    const QString text = selectionText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// The grid and its menus do not take ownership, so the action has to live as long as the grid can
// open a menu.
void DataGrid::addContextMenuAction(QAction *action) { contextActions_ << action; }

// The caller gets the menu to delete. copyAction_ is shared by all menus, so its enabled state is
// set anew each time.
QMenu *DataGrid::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridContextMenu"));
    copyAction_->setEnabled(view_->selectionModel()->hasSelection());
    menu->addAction(copyAction_);
    for (QAction *a : std::as_const(contextActions_))
        menu->addAction(a);
    menu->addSeparator();
    QMenu *shown = menu->addMenu(QStringLiteral("คอลัมน์ที่แสดง"));
    shown->setObjectName(QStringLiteral("GridColumnsMenu"));
    for (int c = 0; c < arrangement_.columnCount(); ++c) {
        QAction *a = shown->addAction(arrangement_.columns().at(c).caption);
        a->setCheckable(true);
        // Checked before toggled is connected, so that building the menu does not change the
        // layout.
        a->setChecked(isColumnShown(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) { guarded([&] { setColumnShown(c, on); }); });
    }
    QAction *reset = menu->addAction(QStringLiteral("คืนค่าเริ่มต้น"));
    reset->setObjectName(QStringLiteral("GridResetLayout"));
    connect(reset, &QAction::triggered, this, [this] { guarded([&] { resetLayout(); }); });
    return menu;
}

// ---- the layout the user gives the grid

void DataGrid::setColumnShown(int column, bool shown)
{
    if (column < 0 || column >= arrangement_.columnCount())
        return;
    // Records the user's wish, and applyHiddenColumns() combines it with the grouping: a grouped
    // column stays hidden even when it is shown here. The rows are not arranged again.
    layout_.setUserHidden(column, !shown);
    applyHiddenColumns();
    footer_->update();
    layout_.changed();
}

// Tells the user's choice alone, so it is true for a column hidden only by grouping.
bool DataGrid::isColumnShown(int column) const { return !layout_.userHidden().contains(column); }

// A grid "orders" in a window "MainWindow" gives "MainWindow/orders". If either name is missing
// the key is empty.
QString DataGrid::layoutKey() const
{
    const QString own = objectName(), in = window() ? window()->objectName() : QString();
    return own.isEmpty() || in.isEmpty() ? QString() : in + u'/' + own;
}

GridLayout DataGrid::currentLayout() const
{
    GridLayout l;
    const auto &cols = arrangement_.columns();
    // Columns are listed in screen order, which is how the layout records their places. Fields are
    // stored by name, so a layout can be matched to columns that have other numbers later.
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (logical <= 0 || logical > cols.size())
            continue;
        const int c = logical - 1;
        // Width 0 stands for a column the user has not sized; applyLayout() skips it.
        l.columns.append({cols.at(c).field, layout_.userWidths().value(c, 0), layout_.userHidden().contains(c)});
    }
    for (const auto &level : arrangement_.grouping())
        l.grouping.append({cols.at(level.column).field, level.order == Qt::DescendingOrder});
    if (arrangement_.sortColumn() >= 0)
        l.sort = GridLayout::Level{cols.at(arrangement_.sortColumn()).field, arrangement_.sortOrder() == Qt::DescendingOrder};
    return l;
}

// The moves and resizes below come back through the header's signals, so the restoring state is on
// until the end, and nothing is taken as a new choice of the user.
void DataGrid::applyLayout(const GridLayout &layout)
{
    layout_.setRestoring(true);
    layout_.clearUser();
    // A column the layout names that the grid no longer has is passed over, and so is a column
    // named again; one the layout does not know keeps its designed place after those it orders.
    QSet<int> placed;
    int visual = 1;
    for (const GridLayout::Column &saved : layout.columns) {
        if (placed.size() == arrangement_.columnCount())
            break;
        const int c = arrangement_.columnOfField(saved.field);
        if (c < 0 || placed.contains(c))
            continue;
        placed.insert(c);
        // Places count from 1, after the indicator. With A, B, C on screen and a layout of C, A,
        // first C goes from 3 to 1, giving C, A, B, then A already stands at 2, and B is left
        // last.
        header_->moveSection(header_->visualIndex(c + 1), visual++);
        if (saved.width > 0)
            layout_.setUserWidth(c, saved.width);
        if (saved.hidden)
            layout_.setUserHidden(c, true);
    }
    QList<GridArrangement::GroupLevel> levels;
    for (const GridLayout::Level &g : layout.grouping)
        if (const int c = arrangement_.columnOfField(g.field); c >= 0)
            levels.append({c, g.descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    if (layout.sort)
        if (const int c = arrangement_.columnOfField(layout.sort->field); c >= 0) {
            sortColumn = c;
            sortOrder = layout.sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
    {
        // Blocked, so that sort and grouping take effect together in the one rearrange() below,
        // which also hides the columns marked above.
        const QSignalBlocker block(header_);
        header_->setSortIndicator(sortColumn < 0 ? -1 : sortColumn + 1, sortOrder);
    }
    rearrange([&] {
        arrangement_.setGrouping(levels);
        arrangement_.setSort(sortColumn, sortOrder);
    });
    // Comes after rearrange(), since sharing out the room depends on which columns are hidden.
    fitColumnWidths(false);
    layout_.setRestoring(false);
}

void DataGrid::resetLayout()
{
    layout_.setRestoring(true);
    // An empty layout moves no columns, so their order is put back here. Going upwards, the places
    // before each section are already right and later moves do not disturb them.
    for (int logical = 1; logical < header_->count(); ++logical)
        header_->moveSection(header_->visualIndex(logical), logical);
    layout_.setRestoring(false);
    applyLayout({});
    // Comes last, after the steps above have changed the layout.
    layout_.forget();
}

void DataGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's and the grid's names are set by the time it first shows.
    if (const auto saved = layout_.loadOnce())
        guarded([&] { applyLayout(*saved); });
}

// ---- dragging columns into the grouping panel

QString DataGrid::columnMimeType() { return gridColumnMimeType(); }

// The grid's address, a colon and the column number, such as "5000:2". The address ties the data
// to this one grid in this process.
QByteArray DataGrid::columnMimeData(int column) const
{
    return QByteArray::number(quintptr(this)) + ':' + QByteArray::number(column);
}

// Undoes columnMimeData(). Data from another grid, in another form or with a column out of range
// gives -1.
int DataGrid::columnFromMimeData(const QByteArray &mime) const
{
    const QList<QByteArray> parts = mime.split(':');
    if (parts.size() != 2 || parts[0].toULongLong() != quintptr(this))
        return -1;
    bool ok = false;
    const int column = parts[1].toInt(&ok);
    return ok && column >= 0 && column < arrangement_.columnCount() ? column : -1;
}

// Runs the drag to its end, since exec() returns only after the drop or the cancelling. Nothing is
// grouped here; the result is the drop action.
Qt::DropAction DataGrid::dragColumn(int column, QWidget *source)
{
    if (column < 0 || column >= arrangement_.columnCount() || !groupPanelVisible_)
        return Qt::IgnoreAction;
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    mime->setData(columnMimeType(), columnMimeData(column));
    // The drag takes over the mime data, and Qt deletes the drag object itself once it is done.
    drag->setMimeData(mime);
    const QString caption = arrangement_.columns().at(column).caption;
    const QFontMetrics fm(font());
    QPixmap picture(fm.horizontalAdvance(caption) + 12, GridRowHeight);
    picture.fill(palette().color(QPalette::Button));
    {
        // The painter has its own block so that it has finished with the pixmap before the drag
        // copies it.
        QPainter p(&picture);
        p.setPen(palette().color(QPalette::ButtonText));
        // drawRect() draws its right and bottom lines one pixel beyond the given size, so without
        // the -1 they would fall outside the picture.
        p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        p.drawText(picture.rect(), Qt::AlignCenter, caption);
    }
    drag->setPixmap(picture);
    return drag->exec(Qt::MoveAction);
}

}  // namespace zel
