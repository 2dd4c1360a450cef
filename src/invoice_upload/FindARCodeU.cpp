/*
 * Shows a modal-style dialog that searches the ERP's accounts and puts the chosen code into
 * DBModule->ARCode. Showing it starts the query on a worker through work_, and the answer fills
 * the grid. The select button, Enter and a double click all end in BtnSelectClick(), which stores
 * the code and accepts. DBModule must exist before the dialog is made, as the constructor takes
 * its work source.
 */
#include "invoice_upload/FindARCodeU.h"

#include "base/Guard.h"
#include "data/DBM.h"
#include "frame/grid/DataGrid.h"
#include "frame/WidgetKit.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace zel {

TFindARCodeForm *FindARCodeForm = nullptr;

TFindARCodeForm::TFindARCodeForm(QWidget *parent) : QDialog(parent), instance_(FindARCodeForm, this)
{
    setObjectName(QStringLiteral("FindARCodeForm"));
    setWindowTitle(QStringLiteral("ค้นหาลูกหนี้"));
    setFont(windowFont());
    setFixedSize(397, 422);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(QStringLiteral("ลูกหนี้"));
    // The widths add up to 94 + 275 = 369; the dialog's 397 less 4 of margins leaves 24 for
    // whatever else the grid draws.
    cxGrid1->setColumns({
        codeColumn({QStringLiteral("Code"), QStringLiteral("รหัส"), 94}),
        {QStringLiteral("Name1"), QStringLiteral("ชื่อ"), 275},
    });
    cxGrid1->setFindPanelVisible(true);
    cxGrid1->setRowIndicatorVisible(false);  // both columns fit the dialog's width
    cxGrid1->setGroupPanelVisible(false);
    cxGrid1->setFooterVisible(false);
    layout->addWidget(cxGrid1, 1);

    auto *footer = new QGroupBox(this);
    footer->setObjectName(QStringLiteral("FooterGroup"));
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(4, 4, 4, 4);
    BtnSelect = pushButton("BtnSelect", QStringLiteral("เลือก"), footer);
    BtnClose = pushButton("BtnClose", QStringLiteral("ยกเลิก"), footer);
    for (QPushButton *b : {BtnSelect, BtnClose})
        b->setFixedSize(75, 25);
    BtnSelect->setDefault(true);  // Enter in the find box picks the row in focus
    buttons->addStretch(1);
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnClose);
    buttons->addStretch(1);
    layout->addWidget(footer);
    auto *workRow = new QHBoxLayout;
    workRow->addStretch(1);
    layout->addLayout(workRow);
    work_ = new WorkRunner(DBModule->workSource(), this);
    BusyWindow::addTo(*work_, this, workRow);

    // The handlers run inside guarded() because Qt does not support exceptions leaving a slot.
    connect(BtnSelect, &QPushButton::clicked, this, [this] { guarded([this] { BtnSelectClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { guarded([this] { BtnCloseClick(); }); });
    // The row passed along is ignored: BtnSelectClick() reads the grid's current row.
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, [this](int) { guarded([this] { BtnSelectClick(); }); });
    setTabOrder(cxGrid1->findEdit(), cxGrid1->view());
    setTabOrder(cxGrid1->view(), BtnSelect);
    setTabOrder(BtnSelect, BtnClose);
}

void TFindARCodeForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window; they must not move the dialog or search again.
    if (event->spontaneous())
        return;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    guarded([this] { FormShow(); });
}

void TFindARCodeForm::FormShow()
{
    // Emptied first, so that no account of an earlier search can be picked while the new one runs.
    cxGrid1->clear();
    // The worker gets its own copy of lookup and does not touch the form. The second function
    // works on widgets, which Qt allows on the window thread only.
    work_->start<ResultTable>(
        QStringLiteral("กำลังค้นหา"), ConnectionId::Dovel,
        [lookup = lookup](WorkConnections &c) { return lookup.QryARCode(c[ConnectionId::Dovel]); },
        [this](ResultTable &accounts) {
            cxGrid1->setResult(accounts);
            cxGrid1->view()->setFocus();
        });
}

void TFindARCodeForm::keyPressEvent(QKeyEvent *event)
{
    // "ยกเลิก" and the title bar close it.
    if (!keepOnEscape(event))
        QDialog::keyPressEvent(event);
}

void TFindARCodeForm::closeEvent(QCloseEvent *event)
{
    // A search may still be running at this point; it is given up before the dialog closes.
    work_->abandon();
    QDialog::closeEvent(event);
}

void TFindARCodeForm::BtnSelectClick()
{
    // A row outside the list gives an empty code, and the dialog is accepted with that too, so
    // callers have to expect it.
    DBModule->ARCode = FindARCode::codeAt(cxGrid1->result(), cxGrid1->currentSourceRow());
    accept();
}

void TFindARCodeForm::BtnCloseClick() { reject(); }

}  // namespace zel
