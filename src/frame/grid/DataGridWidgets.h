#pragma once
// The inner widgets of a DataGrid, which they reach through GridHost.
#include "frame/grid/GridHost.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

class QHBoxLayout;
class QLabel;

namespace zel {

class GridModel;

constexpr int GridRowHeight = 20;
constexpr int GridIndicatorWidth = 16;
constexpr int GridGroupIndent = 18;

// Cells of one fixed height, with grid lines; the indicator column is drawn by the view.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The tree view: group rows drawn across the row with their own expand arrow,
// the current row marked in the indicator column.
class GridTreeView : public QTreeView {
    Q_OBJECT
public:
    GridTreeView(GridModel *model, QWidget *parent);
    QRect groupArrowRect(const QModelIndex &groupIndex) const;  // viewport coordinates
    // Room a cell's text takes beside the text itself: the style's margins and the grid line.
    int cellTextMargin() const;

signals:
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int dataLeft() const;
    void paintIndicator(QPainter *painter, const QRect &row, const QModelIndex &index) const;
    void updateRow(const QModelIndex &index);
    GridModel *model_;
};

// A header whose sections, dragged up out of it, go to the grouping panel above.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent);
    void setDragOutEnabled(bool on) { dragOut_ = on; }
    // The width a section needs to show its caption whole, sort indicator included.
    int captionWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }
    // True while the header handles the user's mouse: a section resized or moved then is the
    // user's doing, not the grid's or Qt's own.
    bool isUserAction() const { return userAction_; }

signals:
    void sectionDraggedOut(int logicalIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct UserAction {
        explicit UserAction(bool &flag) : flag_(flag), was_(flag) { flag_ = true; }
        ~UserAction() { flag_ = was_; }
        UserAction(const UserAction &) = delete;
        UserAction &operator=(const UserAction &) = delete;
        bool &flag_;
        bool was_;
    };
    bool userAction_ = false;
    void cancelPress();
    bool dragOut_ = false;
    int pressed_ = -1;
    QPointF pressPos_;
};

// One grouping level in the panel: a click turns its order, a drag moves it among the
// levels, a drag out of the panel ends it.
class GroupChip : public QToolButton {
    Q_OBJECT
public:
    GroupChip(GridHost *grid, int column, QWidget *parent);
    int column() const { return column_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    GridHost *grid_;
    int column_;
    QPoint pressPos_;
};

class GroupPanel : public QFrame {
    Q_OBJECT
public:
    GroupPanel(GridHost *grid, QWidget *parent);
    void rebuild();
    QList<GroupChip *> chips() const { return chips_; }
    // While a chip is being dragged the panel keeps its chips and rebuilds afterwards.
    void setDragging(bool on);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int columnOf(const QMimeData *mime) const;
    GridHost *grid_;
    QHBoxLayout *layout_;
    QLabel *hint_;
    QList<GroupChip *> chips_;
    QList<QWidget *> parts_;
    bool dragging_ = false;
    bool pending_ = false;
};

// The footer row: totals under their columns, following the header's sections.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(GridHost *grid, QWidget *parent, QTreeView *view);
    // Left of the footer's cells under the header's sections, in the footer's coordinates.
    int sectionsLeft() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The total whose cell holds pos, -1 for none.
    int totalAt(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;  // a total's cell hints what the total is
    void paintEvent(QPaintEvent *event) override;

private:
    QRect totalCell(int index) const;  // empty when its column is hidden
    GridHost *grid_;
    QTreeView *view_;
};

}  // namespace zel
