#pragma once
#include "frame/grid/GridArrangement.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QTimer>

namespace zel {

// The item model of a DataGrid over its arranged rows: group rows with their rows
// (or nested groups) as children. Column 0 is the row indicator; column c + 1 shows
// declared column c. Cell texts are made when the view asks for them.
class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        SourceRowRole = Qt::UserRole + 1,
        GroupRole,
        LevelRole
    };

    explicit GridModel(GridArrangement &arrangement, QObject *parent = nullptr);

    // Runs a change of the arrangement as a reset of the model.
    template <typename F>
    void rearrange(F &&change)
    {
        beginResetModel();
        change();
        endResetModel();
        prepareFindLater();
    }

    const GridArrangement &arrangement() const { return a_; }
    // The view's font, which bold cells and captions are made from.
    void setBaseFont(const QFont &font) { font_ = font; }
    bool isGroup(const QModelIndex &index) const;
    int groupOf(const QModelIndex &index) const;      // -1 for a data row
    int sourceRowOf(const QModelIndex &index) const;  // -1 for a group row
    int positionOf(const QModelIndex &index) const;   // index into rows(), -1 for a group row
    QModelIndex indexOfGroup(int group, int column = 0) const;
    QModelIndex indexOfPosition(int position, int column = 0) const;  // a data row by its place in rows()

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node {
        bool group;
        int id;  // group number, or place in rows()
    };
    Node node(const QModelIndex &index) const;
    // Emphasis on this cell: the column's style, and where it asks, the row's flag.
    bool emphasised(int sourceRow, int column) const;
    QFont boldFont() const;
    // The find panel's texts are built in idle time, a slice at a time, so the first
    // keystroke does not format every cell.
    void prepareFindLater();
    GridArrangement &a_;
    QFont font_;
    QTimer findPrep_;
    QTimer findDelay_;
};

}  // namespace zel
