/*
 * Builds the frame that document views share and fills its boxes and remark from the first row of
 * a header table. The constructor creates the layouts and the tab control, and the add functions
 * place widgets into them, so derived views can call those only once it has run. showValue() and
 * showRemark() may be called again for each document shown. The work runner and its busy window
 * are made last, and closing the dialog abandons the runner's work.
 */
#include "purchase_orders/DetailWidgets.h"

#include "data/DBM.h"
#include "frame/CellFormat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace zel {

GridColumns detailLineColumns()
{
    return {
        codeColumn({QStringLiteral("itemcode"), QStringLiteral("รหัสสินค้า"), 85}),
        {QStringLiteral("itemname"), QStringLiteral("ชื่อสินค้า"), 315},
        {QStringLiteral("qty"), QStringLiteral("จำนวน"), 50},
        {QStringLiteral("price"), QStringLiteral("ราคา")},
        {QStringLiteral("discountamount"), QStringLiteral("ส่วนลด")},
        {QStringLiteral("amount"), QStringLiteral("มูลค่ารวม"), 0, GridFormat::Amount},
    };
}

DetailDialog::DetailDialog(const QString &title, int width, int height, QWidget *parent) : QDialog(parent)
{
    setFont(windowFont());
    setWindowTitle(title);
    setFixedSize(width, height);

    auto *outer = new QVBoxLayout(this);
    dxLayoutGroup1 = new QGroupBox(QStringLiteral("รายละเอียด"), this);
    dxLayoutGroup1->setObjectName(QStringLiteral("dxLayoutGroup1"));
    boxes_ = new QGridLayout(dxLayoutGroup1);
    outer->addWidget(dxLayoutGroup1);

    auto *remarkLabel = new QLabel(QStringLiteral("หมายเหตุ"), this);
    cxDBMemo1 = new QPlainTextEdit(this);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setAccessibleName(remarkLabel->text());
    cxDBMemo1->setFixedHeight(60);
    remarkLabel->setBuddy(cxDBMemo1);
    outer->addWidget(remarkLabel);
    outer->addWidget(cxDBMemo1);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The selector goes by object name, so the background is lost if the name set above changes,
    // and the pages and grids inside are not matched.
    cxPageControl1->setStyleSheet(QStringLiteral("QTabWidget#cxPageControl1 { background-color: rgb(86, 119, 176); }"));
    // addTabGrid() adds its page to cxPageControl1, which must exist by now. It also hides the
    // footer, so the lines grid turns it on again below.
    cxGrid1 = addTabGrid("cxTabSheet1", "cxGrid1", QStringLiteral("รายละเอียด"), detailLineColumns());
    cxTabSheet1 = cxGrid1->parentWidget();
    cxGrid1->setFooterVisible(true);
    // The stretch of 1 gives the tabs the height left over in the fixed-size window; the other
    // rows have none.
    outer->addWidget(cxPageControl1, 1);

    bottom_ = new QHBoxLayout;
    bottom_->addStretch(1);
    bottom_->addStretch(1);
    outer->addLayout(bottom_);
    auto *workRow = new QHBoxLayout;
    workRow->addStretch(1);
    outer->addLayout(workRow);
    // The runner must exist before the busy window, which is attached to it. DBModule has to be
    // set up before any such dialog is built.
    work_ = new WorkRunner(DBModule->workSource(), this);
    busy_ = BusyWindow::addTo(*work_, this, workRow);
}

DataGrid *DetailDialog::addTabGrid(const char *tabName, const char *gridName, const QString &caption,
                                   const GridColumns &columns)
{
    // Made without a parent: addTab() below hands the page to the tab control, and the grid goes
    // with it as the page's child.
    auto *sheet = new QWidget;
    sheet->setObjectName(QLatin1String(tabName));
    auto *tab = new QVBoxLayout(sheet);
    tab->setContentsMargins(3, 3, 3, 3);
    auto *grid = new DataGrid(sheet);
    grid->setObjectName(QLatin1String(gridName));
    grid->setAccessibleName(caption);
    grid->view()->setAccessibleName(caption);
    grid->setColumns(columns);
    grid->setRowIndicatorVisible(false);
    grid->setFooterVisible(false);
    grid->setGroupPanelVisible(false);
    tab->addWidget(grid);
    cxPageControl1->addTab(sheet, caption);
    return grid;
}

QLineEdit *DetailDialog::addBox(const char *name, const QString &caption, int column, int row)
{
    auto *label = new QLabel(caption, dxLayoutGroup1);
    auto *box = new QLineEdit(dxLayoutGroup1);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setAccessibleName(caption);
    label->setBuddy(box);
    // A column here is a label and box pair, two columns of the layout: column 1 takes layout
    // columns 2 and 3.
    boxes_->addWidget(label, row, column * 2);
    boxes_->addWidget(box, row, column * 2 + 1);
    return box;
}

QPushButton *DetailDialog::addGroupButton(const char *name, const QString &text, int column)
{
    auto *b = new QPushButton(text, dxLayoutGroup1);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(text);
    // Buttons in a QDialog are auto-default, so Enter in one of the boxes could press this one.
    b->setAutoDefault(false);
    // Takes the label's cell in row 0 of the pair, so that place must not also be given to
    // addBox().
    boxes_->addWidget(b, 0, column * 2);
    return b;
}

void DetailDialog::closeEvent(QCloseEvent *event)
{
    work_->abandon();
    QDialog::closeEvent(event);
}

QPushButton *DetailDialog::addBottomButton(const char *name, const QString &text)
{
    QPushButton *b = pushButton(name, text, this);
    // Inserts before the closing stretch, which keeps the buttons centred in the order they were
    // added: with two stretches the first goes to index 1, the next to index 2.
    bottom_->insertWidget(bottom_->count() - 1, b);
    return b;
}

void DetailDialog::showValue(QLineEdit *box, const ResultTable &header, const QString &field, Shown as)
{
    // Clears the box, so that a value of the document shown before does not stay.
    if (header.isEmpty()) {
        box->clear();
        return;
    }
    const QVariant v = header.value(0, field);
    switch (as) {
    case Shown::Text: box->setText(v.toString()); break;
    case Shown::Date: box->setText(formatCell(v, GridFormat::Date)); break;
    // A null amount leaves the box blank, while 0 is written out as an amount.
    case Shown::Amount: box->setText(v.isNull() ? QString() : formatAmount(v.toDouble())); break;
    }
    // setText() leaves the cursor at the end, which would show the tail of a long text; this
    // brings its start into view.
    box->setCursorPosition(0);
}

void DetailDialog::showRemark(const ResultTable &header)
{
    cxDBMemo1->setPlainText(header.isEmpty() ? QString() : header.text(0, QStringLiteral("mydescription")));
}

void DetailDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape, so a key that keepOnEscape() claims must not reach it.
    if (!keepOnEscape(event))
        QDialog::keyPressEvent(event);
}

}  // namespace zel
