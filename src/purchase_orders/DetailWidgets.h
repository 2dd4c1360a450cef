#pragma once
// What the two detail views share: read-only boxes in labelled columns, the remark memo,
// the lines tab, Escape ignored.
#include "frame/grid/DataGrid.h"
#include "frame/WidgetKit.h"
#include "frame/BusyWindow.h"

#include <QDialog>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QPushButton;

namespace zel {

class DetailDialog : public QDialog {
    Q_OBJECT
public:
    DetailDialog(const QString &title, int width, int height, QWidget *parent);

protected:
    QLineEdit *addBox(const char *name, const QString &caption, int column, int row);
    QPushButton *addGroupButton(const char *name, const QString &text, int column);
    QPushButton *addBottomButton(const char *name, const QString &text);
    // A further tab of the page control holding one read-only grid.
    DataGrid *addTabGrid(const char *tabName, const char *gridName, const QString &caption, const GridColumns &columns);
    // Fills a box from the first header row: text, a date, or an amount "#,##0.00".
    enum class Shown {
        Text,
        Date,
        Amount
    };
    static void showValue(QLineEdit *box, const ResultTable &header, const QString &field, Shown as);
    void showRemark(const ResultTable &header);
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    WorkRunner *work_ = nullptr;  // loads another document while the view stays live
    BusyWindow *busy_ = nullptr;

public:
    QGroupBox *dxLayoutGroup1 = nullptr;  // "รายละเอียด"
    QPlainTextEdit *cxDBMemo1 = nullptr;  // "หมายเหตุ"
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *cxTabSheet1 = nullptr;
    DataGrid *cxGrid1 = nullptr;  // the lines

private:
    QGridLayout *boxes_ = nullptr;
    QHBoxLayout *bottom_ = nullptr;
};

GridColumns detailLineColumns();

}  // namespace zel
