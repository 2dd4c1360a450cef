/*
 * Paints and drives the inner parts of a grid: cells and group rows, the draggable column header,
 * the panel of grouping chips and the footer of totals. Header section 0 is the row indicator, so
 * data column n sits at section n + 1. A header section dragged upwards is announced by a signal,
 * while chips and panel pass the user's changes to GridHost by column number and read the
 * arrangement back from it. The panel draws its chips anew in rebuild(), which waits while a chip
 * is being dragged. The footer keeps no geometry of its own but takes it from the view's header
 * whenever it paints or looks up a position.
 */
#include "frame/grid/DataGridWidgets.h"

#include "base/Guard.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace zel {

// ---- cells

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height must stay the same for all rows because the view is set to uniform row heights
    // and does not measure them one by one.
    return {QStyledItemDelegate::sizeHint(option, index).width(), GridRowHeight};
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Column 0 gets no content here, only its lines; GridTreeView::paintIndicator() fills that
    // cell after the row is drawn.
    if (index.column() > 0)
        QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    // Only the right and bottom edges are drawn, so neighbouring cells share one line instead of
    // doubling it.
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// ---- view

GridTreeView::GridTreeView(GridModel *model, QWidget *parent) : QTreeView(parent), model_(model)
{
    // Lets the tree compute row positions from a single height, which keeps large results fast; it
    // holds only as long as GridDelegate returns a fixed height.
    setUniformRowHeights(true);
    // Without the tree's own arrows and indentation the first column stays aligned for the
    // indicator; drawRow() paints the arrow and indents groups by level.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    // Several rows with Shift and Ctrl, for copying.
    setSelectionMode(ExtendedSelection);
    setAllColumnsShowFocus(true);
    setHorizontalScrollMode(ScrollPerPixel);
    setItemDelegate(new GridDelegate(this));
}

int GridTreeView::cellTextMargin() const
{
    // QStyledItemDelegate keeps this much free either side of a text; one more for the line.
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
}

// Copy is turned into a signal, since the text to copy spans the selected rows and is put together
// outside the view. Other keys keep the tree's behaviour.
void GridTreeView::keyPressEvent(QKeyEvent *event)
{
    // The item view's own copy takes only the current cell.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Walks the sections in visual order, since the user can move columns, and takes the first shown
// one other than the indicator. The position is in viewport coordinates and so turns negative when
// that column is scrolled off to the left. With no data column shown it is 0.
int GridTreeView::dataLeft() const
{
    const QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical > 0 && !h->isSectionHidden(logical))
            return h->sectionViewportPosition(logical);
    }
    return 0;
}

// Shared by drawRow() and mousePressEvent(), so the painted arrow and the clickable area cannot
// drift apart. With data starting at x = 16, a level 0 arrow begins at 16 + 0 + 2 = 18 and a level
// 1 arrow at 16 + 18 + 2 = 36. The area is 16 wide and as high as the row, larger than the
// triangle itself.
QRect GridTreeView::groupArrowRect(const QModelIndex &groupIndex) const
{
    const QRect cell = visualRect(groupIndex);
    const int level = groupIndex.data(GridModel::LevelRole).toInt();
    return {dataLeft() + level * GridGroupIndent + 2, cell.top(), 16, cell.height()};
}

// Called after the row's own painting, so its fill covers whatever the row left in that cell. It
// uses the column's viewport position and therefore scrolls with the columns.
void GridTreeView::paintIndicator(QPainter *painter, const QRect &row, const QModelIndex &index) const
{
    if (isColumnHidden(0))
        return;
    const QRect cell(columnViewportPosition(0), row.top(), columnWidth(0), row.height());
    painter->save();
    painter->fillRect(cell, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    const QModelIndex current = currentIndex();
    // Both sides are brought to column 0 because the current index may be in any cell of the row.
    if (current.isValid() && current.siblingAtColumn(0) == index.siblingAtColumn(0)) {
        const QPointF c = QRectF(cell).center();
        const QPointF tip[3] = {{c.x() - 3, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 3, c.y() + 4}};
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(tip, 3);
    }
    painter->restore();
}

// Data rows go through the tree and its delegate. Group rows bypass both and are painted here as
// one band across the columns, so the delegate has no effect on them.
void GridTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!model_->isGroup(index)) {
        QTreeView::drawRow(painter, option, index);
        paintIndicator(painter, option.rect, index);
        return;
    }
    QRect row = option.rect;
    // The band starts at the first data column and leaves the indicator cell to paintIndicator().
    row.setLeft(dataLeft());
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->fillRect(row, selected ? palette().highlight() : palette().window());
    painter->setPen(palette().color(QPalette::Midlight));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    // The open state as a triangle: right when closed, down when open.
    const QRect arrow = groupArrowRect(index);
    const QPointF c = QRectF(arrow).center();
    const bool open = isExpanded(index);
    const QPointF closedTip[3] = {{c.x() - 2, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 2, c.y() + 4}};
    const QPointF openTip[3] = {{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 2}};
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawPolygon(open ? openTip : closedTip, 3);
    painter->setRenderHint(QPainter::Antialiasing, false);

    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text begins 4 pixels past the arrow's last pixel: an arrow from 18 to 33 puts it at 37.
    // Another 4 pixels stay free on the right, and the elision below uses this reduced width.
    const QRect textRect = row.adjusted(arrow.right() + 4 - row.left(), 0, -4, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(text, Qt::ElideRight, textRect.width()));
    // The tree's own focus drawing is skipped for group rows, so the frame is drawn here, for the
    // current row only.
    if (hasFocus() && currentIndex().siblingAtColumn(0) == index.siblingAtColumn(0)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = row.adjusted(0, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
    paintIndicator(painter, option.rect, index);
}

// Only a left press on the arrow toggles a group. A press elsewhere on the group row goes to the
// tree and selects it like any other row.
void GridTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && model_->isGroup(index)
        && groupArrowRect(index).contains(event->position().toPoint())) {
        guarded([&] {
            // The tree's handler is not called on this path, so the group has to be made current
            // explicitly.
            setCurrentIndex(index);
            // The tree keeps its open state on the first column.
            const QModelIndex group = index.siblingAtColumn(0);
            setExpanded(group, !isExpanded(group));
        });
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// The tree's handler is skipped for group rows; otherwise its own expanding on double click could
// toggle the group a second time. This also means that no doubleClicked signal comes from a group
// row. On the arrow the first press has already toggled the group, so a double click there leaves
// it as it was.
void GridTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Anywhere on a group row opens or closes it (the tree would only on its first column).
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && model_->isGroup(index)) {
        guarded([&] {
            const QModelIndex group = index.siblingAtColumn(0);
            setExpanded(group, !isExpanded(group));
        });
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void GridTreeView::updateRow(const QModelIndex &index)
{
    // There is no previous index when the first row becomes current, and no new one when the
    // current row is lost.
    if (!index.isValid())
        return;
    const QRect r = visualRect(index);
    // Repaints the full viewport width, because the marker sits in the indicator column and not in
    // the cell that became current.
    viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
}

void GridTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class goes first; then the old row is repainted to lose its marker and the new one
    // to gain it.
    QTreeView::currentChanged(current, previous);
    updateRow(previous);
    updateRow(current);
}

// ---- header

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    // Forgets any earlier candidate, so pressed_ is above 0 only while a press that may become a
    // drag-out is held.
    pressed_ = -1;
    // The split cursor shows that the mouse is on a resize handle; such a press must resize the
    // section and not drag it out.
    if (dragOut_ && event->button() == Qt::LeftButton && cursor().shape() != Qt::SplitHCursor) {
        const int logical = logicalIndexAt(event->position().toPoint());
        // Leaves out the indicator at 0 and the -1 for a press beside the sections.
        if (logical > 0) {
            pressed_ = logical;
            pressPos_ = event->position();
        }
    }
    // Raises the flag for just the duration of the base call, so slots run by a resize or move
    // signal inside it see isUserAction() as true. Its destructor puts back the former value,
    // which keeps nested handlers right.
    const UserAction by(userAction_);
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Up out of the header, towards the grouping panel above it.
    constexpr int margin = 6;
    // The pointer must be more than 6 pixels above the header: y = -6 still moves the section, y =
    // -7 drags it out. The margin keeps an unsteady sideways move from becoming a drag-out.
    if (pressed_ > 0 && (event->buttons() & Qt::LeftButton) && event->position().y() < -margin) {
        const int section = pressed_;
        // Must come before the signal: a handler that runs a drag loop would swallow the real
        // release and leave the header holding the press. It also resets pressed_, hence the copy
        // in section.
        cancelPress();
        emit sectionDraggedOut(section);
        return;
    }
    const UserAction by(userAction_);
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = -1;
    const UserAction by(userAction_);
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    const UserAction by(userAction_);
    QHeaderView::mouseDoubleClickEvent(event);
}

// Ends the header's own handling of the press without moving the section or counting a
// click: back to where it began, then a release beside every section.
void GridHeader::cancelPress()
{
    pressed_ = -1;
    QMouseEvent back(QEvent::MouseMove, pressPos_, mapToGlobal(pressPos_), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Calls the base handlers directly and without a UserAction, so what they undo here is not
    // reported as the user's doing.
    QHeaderView::mouseMoveEvent(&back);
    const QPointF away(-100000, pressPos_.y());
    QMouseEvent release(QEvent::MouseButtonRelease, away, mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QHeaderView::mouseReleaseEvent(&release);
}

// ---- grouping panel

GroupChip::GroupChip(GridHost *grid, int column, QWidget *parent) : QToolButton(parent), grid_(grid), column_(column)
{
    setObjectName(QStringLiteral("GroupChip"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
    const auto &a = grid->arrangement();
    Qt::SortOrder order = Qt::AscendingOrder;
    // Finds this column's sort direction among the grouping levels; ascending stands if the column
    // is not among them.
    for (const auto &l : a.grouping())
        if (l.column == column)
            order = l.order;
    const QString caption = a.columns().at(column).caption;
    setText(caption + (order == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼")));
    setAccessibleName(QStringLiteral("จัดกลุ่มตาม ") + caption);
    // Passes the column number and not the level, since a level's position can change while the
    // column stays the same.
    connect(this, &QToolButton::clicked, this, [this] { guarded([&] { grid_->toggleGroupOrder(column_); }); });
}

void GroupChip::mousePressEvent(QMouseEvent *event)
{
    pressPos_ = event->position().toPoint();
    QToolButton::mousePressEvent(event);
}

// A move shorter than the platform's drag distance is still part of a click. From that distance on
// the chip runs a whole drag inside this call, and the result decides whether its level stays.
void GroupChip::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // Releases the button without a click, so a drag does not also turn the sort order.
        setDown(false);
        auto *panel = qobject_cast<GroupPanel *>(parentWidget());
        guarded([&] {
            // A drop on the panel regroups while this drag is still running; holding the rebuild
            // keeps the chip and its neighbours in place until it ends.
            if (panel)
                panel->setDragging(true);
            const Qt::DropAction action = grid_->dragColumn(column_, this);
            if (panel)
                panel->setDragging(false);  // may rebuild the panel, this chip included
            // Dropped nowhere that takes it: the level ends.
            if (action == Qt::IgnoreAction)
                grid_->ungroupColumn(column_);
        });
        return;
    }
    QToolButton::mouseMoveEvent(event);
}

void GroupPanel::setDragging(bool on)
{
    dragging_ = on;
    // Only a rebuild asked for during the drag is made up for; a drag that changed nothing leaves
    // the chips as they are.
    if (!on && pending_)
        rebuild();
}

GroupPanel::GroupPanel(GridHost *grid, QWidget *parent) : QFrame(parent), grid_(grid)
{
    setObjectName(QStringLiteral("GroupByBox"));
    setAccessibleName(QStringLiteral("แผงจัดกลุ่ม"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setMinimumHeight(30);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(4, 3, 4, 3);
    layout_->setSpacing(2);
    hint_ = new QLabel(QStringLiteral("ลากหัวคอลัมน์มาวางที่นี่เพื่อจัดกลุ่มตามคอลัมน์นั้น"), this);
    hint_->setEnabled(false);
    layout_->addWidget(hint_);
    // The stretch stays last and pushes everything to the left; rebuild() inserts its widgets
    // before it and before the hint.
    layout_->addStretch(1);
}

// Throws away all chips, arrows and close buttons and makes them again from the host's current
// grouping, outermost level first. The hint shows only when there are no levels.
void GroupPanel::rebuild()
{
    if (dragging_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    // A chip may be inside its own drag: let it go when control returns to the loop.
    for (QWidget *w : std::as_const(parts_)) {
        // Deletion is deferred, so the old widgets are hidden and taken out of the layout now;
        // otherwise they would stand beside the new ones. The delay also covers a close button
        // whose own click led to this rebuild.
        w->hide();
        layout_->removeWidget(w);
        w->deleteLater();
    }
    parts_.clear();
    // Cleared together with parts_, so dropEvent() never measures chips that are waiting to be
    // deleted.
    chips_.clear();
    const auto &levels = grid_->arrangement().grouping();
    hint_->setVisible(levels.isEmpty());
    // The next free place in the layout. Two levels fill it as chip 0, close 1, arrow 2, chip 3,
    // close 4, with the hint and the stretch after them.
    int at = 0;
    for (const auto &l : levels) {
        if (at > 0) {
            auto *arrow = new QLabel(QStringLiteral("›"), this);
            layout_->insertWidget(at++, arrow);
            arrow->show();
            parts_ << arrow;
        }
        auto *chip = new GroupChip(grid_, l.column, this);
        layout_->insertWidget(at++, chip);
        chip->show();
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("GroupChipRemove"));
        close->setText(QStringLiteral("✕"));
        close->setAutoRaise(true);
        const QString caption = grid_->arrangement().columns().at(l.column).caption;
        close->setAccessibleName(QStringLiteral("ยกเลิกการจัดกลุ่มตาม ") + caption);
        close->setToolTip(close->accessibleName());
        const int column = l.column;
        // Captures the host and the column by value, as the level being looped over is gone by the
        // time of a click.
        connect(close, &QToolButton::clicked, this, [g = grid_, column] { guarded([&] { g->ungroupColumn(column); }); });
        layout_->insertWidget(at++, close);
        close->show();
        chips_ << chip;
        parts_ << chip << close;
    }
}

// Gives -1 for missing data or a foreign format without asking the host; for the right format the
// host decides whether the column is its own.
int GroupPanel::columnOf(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(gridColumnMimeType()))
        return -1;
    return grid_->columnFromMimeData(mime->data(gridColumnMimeType()));
}

void GroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (columnOf(event->mimeData()) >= 0) {
        // Move is set explicitly because the dragging chip reads the resulting action: anything
        // taken here must not come back as IgnoreAction, which ends the level.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void GroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test as on entry, repeated as the drag crosses the panel.
    if (columnOf(event->mimeData()) >= 0) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void GroupPanel::dropEvent(QDropEvent *event)
{
    const int column = columnOf(event->mimeData());
    if (column < 0)
        return;
    // The level is the number of other chips left of the drop.
    int level = 0;
    const int x = event->position().toPoint().x();
    // The dragged column's own chip is skipped since it leaves its place. With chips A, B, C and A
    // dropped between B and C, only B's centre lies to the left, so A gets level 1 and the order
    // becomes B, A, C. A column dragged from the header has no chip yet, so all chips count.
    for (GroupChip *chip : std::as_const(chips_))
        if (chip->column() != column && chip->geometry().center().x() < x)
            ++level;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    guarded([&] { grid_->groupByColumn(column, level); });
}

// ---- footer

GridFooter::GridFooter(GridHost *grid, QWidget *parent, QTreeView *view) : QWidget(parent), grid_(grid), view_(view)
{
    setObjectName(QStringLiteral("GridFooter"));
    setAccessibleName(QStringLiteral("แถวสรุป"));
    // The height stays at what sizeHint() gives, one row plus 2 pixels; only the width follows the
    // layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const { return {100, GridRowHeight + 2}; }

int GridFooter::sectionsLeft() const
{
    // The viewport is no ancestor of the footer: both are measured from the grid.
    return view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - mapTo(parentWidget(), QPoint(0, 0)).x();
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const QWidget *vp = view_->viewport();
    const int left = sectionsLeft();
    const QRect area(left, 0, vp->width(), height());
    // Section positions run past the viewport when the columns are scrolled; the clip keeps such
    // cells from being painted beyond the view's edges.
    p.setClipRect(area);
    const QHeaderView *h = view_->header();
    p.setPen(palette().color(QPalette::Mid));
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical))
            continue;
        // The last pixel of the section, so the line continues the one the delegate draws at the
        // right edge of the cells: a section at 16 with a width of 80 gets it at 95, plus the left
        // shift.
        const int x = left + h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1;
        p.drawLine(x, 1, x, height() - 2);
    }
    p.drawLine(area.left(), 0, area.right(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    // The row indicator's cell: how many rows are shown.
    if (!h->isSectionHidden(0)) {
        const QRect cell(left + h->sectionViewportPosition(0), 1, h->sectionSize(0), height() - 1);
        p.drawText(cell.adjusted(1, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, grid_->rowCountText());
    }
    const auto &a = grid_->arrangement();
    for (int t = 0; t < a.totals().size(); ++t) {
        const QRect cell = totalCell(t);
        // An empty rectangle means that the total has no shown column; its text is then left out.
        if (!cell.isEmpty())
            p.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, a.totalText(t));
    }
}

QRect GridFooter::totalCell(int index) const
{
    const QHeaderView *h = view_->header();
    // Turns the arrangement's column number into a header section. A column of -1 becomes section
    // 0, the indicator, and is refused below along with lower values.
    const int logical = grid_->arrangement().totalColumn(index) + 1;
    if (logical <= 0 || h->isSectionHidden(logical))
        return {};
    return {sectionsLeft() + h->sectionViewportPosition(logical), 1, h->sectionSize(logical), height() - 1};
}

// Looks totals up by the same rectangles that paintEvent() uses. If several totals share a column,
// the first one is returned.
int GridFooter::totalAt(const QPoint &pos) const
{
    // Only what shows beside the scrolled-away part counts, as painted.
    const QRect area(sectionsLeft(), 0, view_->viewport()->width(), height());
    if (!area.contains(pos))
        return -1;
    for (int t = 0; t < grid_->arrangement().totals().size(); ++t)
        if (totalCell(t).contains(pos))
            return t;
    return -1;
}

bool GridFooter::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int t = totalAt(help->pos());
        // Moving from a total to an empty part of the footer hides the hint, so it does not linger
        // over a cell it does not describe.
        if (t >= 0)
            QToolTip::showText(help->globalPos(), grid_->arrangement().totalName(t), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace zel
