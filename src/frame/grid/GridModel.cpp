/*
 * Presents a GridArrangement to Qt's views as a tree and answers their questions about cells,
 * captions and fonts. An index carries the number of its parent group, and node() turns it back
 * into a group number or a row position, on which data(), flags() and the lookup methods build.
 * The arrangement is shared by reference, so it has to be changed through rearrange(): indexes
 * made before a change would point at other groups or rows. Each such change also restarts the
 * timed preparation of the find texts.
 */
#include "frame/grid/GridModel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace zel {

namespace {
constexpr qint64 FindSliceNs = 8'000'000;  // short enough not to be felt between keystrokes
// After new rows the view lays them out and paints first; the slices wait until it has.
constexpr int FindPrepDelayMs = 100;
}

GridModel::GridModel(GridArrangement &arrangement, QObject *parent) : QAbstractItemModel(parent), a_(arrangement)
{
    // A zero interval fires whenever the event loop has nothing else waiting, so the slices give
    // way to input and painting; the timer stops itself once prepareFind() reports that it is
    // done.
    findPrep_.setInterval(0);
    connect(&findPrep_, &QTimer::timeout, this, [this] {
        if (a_.prepareFind(FindSliceNs))
            findPrep_.stop();
    });
    findDelay_.setSingleShot(true);
    findDelay_.setInterval(FindPrepDelayMs);
    connect(&findDelay_, &QTimer::timeout, this, [this] { findPrep_.start(); });
}

void GridModel::prepareFindLater()
{
    // Slices still running from an earlier change are halted first. Starting the single-shot timer
    // again restarts its wait, so several changes in quick succession lead to one preparation
    // after the last of them.
    findPrep_.stop();
    findDelay_.start();
}

// internalId: 0 for a child of the root, g + 1 for a child of group g.
GridModel::Node GridModel::node(const QModelIndex &index) const
{
    // The index must be valid and belong to the present arrangement, for the id is used as a group
    // number without a check of its own.
    const quintptr p = index.internalId();
    if (p == 0)
        return a_.isGrouped() ? Node{true, a_.topGroups().at(index.row())} : Node{false, index.row()};
    const auto &parent = a_.groups().at(p - 1);
    if (!parent.children.isEmpty())
        return {true, parent.children.at(index.row())};
    // Rows of an innermost group lie side by side in rows(): with first = 40, child row 2 is
    // position 42.
    return {false, parent.first + index.row()};
}

bool GridModel::isGroup(const QModelIndex &index) const { return index.isValid() && node(index).group; }

int GridModel::groupOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const Node n = node(index);
    return n.group ? n.id : -1;
}

int GridModel::positionOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const Node n = node(index);
    return n.group ? -1 : n.id;
}

int GridModel::sourceRowOf(const QModelIndex &index) const
{
    // Two steps: the index gives the place in view order, and rows() maps that place to the row of
    // the result.
    const int p = positionOf(index);
    return p < 0 ? -1 : a_.rows().at(p);
}

QModelIndex GridModel::indexOfGroup(int group, int column) const
{
    if (group < 0 || group >= int(a_.groups().size()))
        return {};
    const auto &g = a_.groups()[group];
    // The id is the parent's number plus one. For a top group the parent has to be -1, so that the
    // unsigned sum wraps round to 0, the id of the root's children.
    return createIndex(g.rowInParent, column, quintptr(g.parent) + 1);
}

QModelIndex GridModel::indexOfPosition(int position, int column) const
{
    if (position < 0 || position >= a_.rows().size())
        return {};
    if (!a_.isGrouped())
        return createIndex(position, column, quintptr(0));
    // The leaf group holding the row: descend from the top.
    const QList<int> *level = &a_.topGroups();
    // Each pass goes down one level, to the group whose half-open range holds the position. With
    // groups 0..5 and 5..9, position 7 falls in the second, and if that has no subgroups the row
    // within it is 7 - 5 = 2.
    while (true) {
        int found = -1;
        for (int g : *level) {
            const auto &grp = a_.groups()[g];
            if (position >= grp.first && position < grp.last) {
                found = g;
                break;
            }
        }
        if (found < 0)
            return {};
        const auto &grp = a_.groups()[found];
        if (grp.children.isEmpty())
            return createIndex(position - grp.first, column, quintptr(found) + 1);
        level = &grp.children;
    }
}

QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    // A data row has a row count of 0, so a valid parent that passes this test is a group, and
    // groupOf() below cannot give -1.
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(groupOf(parent)) + 1);
}

QModelIndex GridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is given in column 0, the one column under which rowCount() reports children.
    return indexOfGroup(int(child.internalId() - 1));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(a_.isGrouped() ? a_.topGroups().size() : a_.rows().size());
    // By Qt's convention children hang on the first column alone; without this a view would find
    // the same subtree under every cell.
    if (parent.column() != 0)
        return 0;
    const Node n = node(parent);
    if (!n.group)
        return 0;
    const auto &g = a_.groups()[n.id];
    return g.children.isEmpty() ? g.count() : int(g.children.size());
}

// One more than the declared columns, for the row indicator; the same for every parent.
int GridModel::columnCount(const QModelIndex &) const { return a_.columnCount() + 1; }

bool GridModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node n = node(index);
    // From here on -1 means the row indicator, and columns() must not be asked for it.
    const int column = index.column() - 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (n.group)
            return a_.groupText(n.id);
        // The indicator shows no text but tells assistive tools the row's number in view order,
        // counted from 1: position 0 reads as "1".
        if (column < 0)
            return role == Qt::AccessibleTextRole ? QVariant(QString::number(n.id + 1)) : QVariant();
        return a_.text(a_.rows().at(n.id), column);
    case Qt::ToolTipRole:
        // A column's hint field takes precedence over the cell's own text.
        if (!n.group && column >= 0 && !a_.columns().at(column).hintField.isEmpty())
            return a_.table().value(a_.rows().at(n.id), a_.columns().at(column).hintField).toString();
        // Free text gives up room first and may show cut: its whole text on pointing.
        if (!n.group && column >= 0 && a_.role(column) == GridRole::FreeText)
            return a_.text(a_.rows().at(n.id), column);
        return {};
    case Qt::TextAlignmentRole:
        if (!n.group && column >= 0 && a_.kind(column) == GridKind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // The group test comes first because a group's id is no place in rows() and must not be
        // looked up there.
        if (n.group || (column >= 0 && emphasised(a_.rows().at(n.id), column))) {
            return boldFont();
        }
        return {};
    case Qt::ForegroundRole:
        if (!n.group && column >= 0 && emphasised(a_.rows().at(n.id), column))
            return QColor(Qt::red);
        return {};
    case Qt::BackgroundRole:
        if (!n.group && column >= 0 && emphasised(a_.rows().at(n.id), column))
            return QGuiApplication::palette().button();
        return {};
    case SourceRowRole:
        return n.group ? -1 : a_.rows().at(n.id);
    case GroupRole:
        return n.group ? n.id : -1;
    case LevelRole:
        // A data row lies below all group levels: with two grouping fields its level is 2.
        return n.group ? a_.groups()[n.id].level : int(a_.grouping().size());
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const int column = section - 1;
    switch (role) {
    case Qt::DisplayRole:
        return column < 0 ? QString() : a_.columns().at(column).caption;
    case Qt::AccessibleTextRole:
        return column < 0 ? QStringLiteral("แถว") : a_.columns().at(column).caption;
    case Qt::InitialSortOrderRole:
        return int(Qt::AscendingOrder);
    case Qt::FontRole:
        // A caption belongs to no row, so the style alone decides here and the row's flag is not
        // asked.
        if (column >= 0 && a_.columns().at(column).style == GridStyle::Emphasis) {
            return boldFont();
        }
        return {};
    default:
        return {};
    }
}

bool GridModel::emphasised(int sourceRow, int column) const
{
    const GridColumn &c = a_.columns().at(column);
    if (c.style != GridStyle::Emphasis)
        return false;
    // Without a flag field the whole column is emphasised; with one, only the rows whose field is
    // true.
    return c.emphasisWhen.isEmpty() || a_.table().value(sourceRow, c.emphasisWhen).toBool();
}

QFont GridModel::boldFont() const
{
    // Made afresh from font_ on each request, so a new base font needs no further update here.
    QFont f = font_;
    f.setBold(true);
    return f;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells the view that it need not ask a data row for children.
    if (!node(index).group)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

}  // namespace zel
