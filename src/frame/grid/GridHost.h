#pragma once
// What a grid's inner widgets (header, grouping panel, footer) ask of the grid they are part
// of, so that they know it only by this.
#include <QByteArray>
#include <QString>
#include <Qt>

class QWidget;

namespace zel {

class GridArrangement;

class GridHost {
public:
    virtual const GridArrangement &arrangement() const = 0;
    virtual QString rowCountText() const = 0;
    virtual int columnFromMimeData(const QByteArray &mime) const = 0;  // -1 when not one of the grid's
    virtual Qt::DropAction dragColumn(int column, QWidget *source) = 0;
    virtual void groupByColumn(int column, int level) = 0;
    virtual void ungroupColumn(int column) = 0;
    virtual void toggleGroupOrder(int column) = 0;

protected:
    ~GridHost() = default;
};

// The type of a grid column's drag data, for the grouping panel.
inline QString gridColumnMimeType() { return QStringLiteral("application/x-zel-grid-column"); }

}  // namespace zel
