/*
 * Builds the common window for documents: a header band with a date range and search button, a
 * list page and a details page, a tool pane, and a bottom band with the exit button. Searches,
 * page changes, grid clicks and tool clicks pass through guarded(); a failed search also empties
 * the grids. The details load when their page becomes current, so opening that page is also what
 * starts the loading. Keyboard order is read from the layouts at each key press, so widgets added
 * later take their place by position. The constructor builds the bands that the configuration
 * methods insert into, and showEvent() sets both dates before FormShow() runs.
 */
#include "frame/DocumentFrame.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DbConnection.h"
#include "frame/DateBox.h"
#include "data/DateRange.h"
#include "frame/grid/GridExport.h"
#include "frame/grid/GridLayoutStore.h"
#include "frame/QtThai.h"
#include "frame/XlsExportSink.h"
#include "frame/XlsxExportSink.h"
#include "frame/WidgetKit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zel {

namespace {

const QString PaneColour = QStringLiteral("rgb(86, 119, 176)");

// No input while an export writes; put back afterwards whatever happens.
class InputBlock {
public:
    // The earlier state is remembered instead of assuming enabled, so a widget that was already
    // disabled stays disabled when the block ends.
    explicit InputBlock(QWidget *w) : w_(w), was_(w->isEnabled()) { w_->setEnabled(false); }
    ~InputBlock() { w_->setEnabled(was_); }
    // A copy would put the state back a second time, and too early if it died before the original.
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

private:
    QWidget *w_;
    bool was_;
};

using ToolItem = TDocumentFrame::ToolItem;
// One entry per item, not per button: items with the same place share one button. Print and Add
// both have place 0, so a window shows one or the other there.
struct ToolItemDefinition {
    ToolItem item;
    int place;  // from 0, top down
    const char *text;
    QStyle::StandardPixmap icon;
};
// Places must start at 0 and rise without gaps in table order. buildToolPane() appends a button
// when it meets a new place, and the place is then used as the index of that button.
const ToolItemDefinition ToolItems[] = {
    {ToolItem::Print, 0, "พิมพ์", QStyle::SP_FileIcon},
    {ToolItem::Add, 0, "เพิ่ม", QStyle::SP_FileIcon},
    {ToolItem::Edit, 1, "แก้ไข", QStyle::SP_FileDialogDetailedView},
    {ToolItem::Resend, 1, "ส่งใหม่", QStyle::SP_FileDialogDetailedView},
    {ToolItem::Delete, 2, "ลบ", QStyle::SP_TrashIcon},
    {ToolItem::Browse, 3, "เรียกดู", QStyle::SP_FileDialogContentsView},
    {ToolItem::ExportExcel, 4, "Export Excel", QStyle::SP_DialogSaveButton},
    {ToolItem::ExportXlsx, 5, "Export Excel (.xlsx)", QStyle::SP_DialogSaveButton},
};

const ToolItemDefinition &toolItemDefinition(ToolItem item)
{
    for (const ToolItemDefinition &d : ToolItems)
        if (d.item == item)
            return d;
    return ToolItems[0];  // every item is in the table
}

}  // namespace

// The widgets and layouts exist once this constructor ends, so a derived window can call the
// configuration methods from its own. The signals are connected last, after everything their
// handlers touch has been built.
TDocumentFrame::TDocumentFrame(const WorkSource &source, QWidget *parent)
    : QDialog(parent), work_(new WorkRunner(source, this))
{
    setFont(windowFont());
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    dxLayoutControl1 = new QWidget(this);
    dxLayoutControl1->setObjectName(QStringLiteral("dxLayoutControl1"));
    outer->addWidget(dxLayoutControl1);
    auto *bands = new QVBoxLayout(dxLayoutControl1);
    bands->setContentsMargins(6, 6, 6, 6);
    bands->setSpacing(6);

    // Header band with the title group.
    Header = new QWidget(dxLayoutControl1);
    Header->setObjectName(QStringLiteral("Header"));
    headerLayout_ = new QHBoxLayout(Header);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    titleGroup = new QGroupBox(Header);
    titleGroup->setObjectName(QStringLiteral("TitleGroup"));
    titleLayout_ = new QHBoxLayout(titleGroup);
    // The box is passed as a reference to the member pointer, so the one lambda fills both Dtp1
    // and Dtp2. Label and box go into dateParts_ together, which lets setDateRangeVisible() hide
    // them as a pair.
    auto addDate = [this](DateBox *&box, const QString &name, const QString &text) {
        auto *label = new QLabel(text, titleGroup);
        box = new DateBox(name, text, titleGroup);
        label->setBuddy(box);
        titleLayout_->addWidget(label);
        titleLayout_->addWidget(box);
        dateParts_ << label << box;
    };
    addDate(Dtp1, QStringLiteral("Dtp1"), QStringLiteral("วันที่เอกสาร"));
    addDate(Dtp2, QStringLiteral("Dtp2"), QStringLiteral("ถึงวันที่"));
    BtnSearch = new QPushButton(QStringLiteral("ค้นหา"), titleGroup);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setAccessibleName(BtnSearch->text());
    BtnSearch->setFixedSize(75, 25);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would click one
    // of them. Here keyPressEvent() alone decides what Enter does.
    BtnSearch->setAutoDefault(false);
    titleLayout_->addWidget(BtnSearch);
    // This stretch has to stay the last item of the title layout: addHeaderButton() inserts at
    // count() - 1, just ahead of it.
    titleLayout_->addStretch(1);
    headerLayout_->addWidget(titleGroup, 1);
    bands->addWidget(Header);

    // Body: Project filling, the tool pane on the right.
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    Project = new QWidget(dxLayoutControl1);
    Project->setObjectName(QStringLiteral("Project"));
    projectLayout_ = new QVBoxLayout(Project);
    projectLayout_->setContentsMargins(0, 0, 0, 0);
    // The label line: a window's labels, then where the rows shown came from.
    labelLine_ = new QHBoxLayout;
    sourceLine_ = new QLabel(Project);
    sourceLine_->setObjectName(QStringLiteral("SourceLine"));
    sourceLine_->setStyleSheet(QStringLiteral("background: transparent; color: #0b3d91;"));
    sourceLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceLine_->hide();
    labelLine_->addWidget(sourceLine_);
    labelLine_->addStretch(1);
    projectLayout_->addLayout(labelLine_);
    // The label line must exist before this call, and busy_ before the next one, which sends the
    // date boxes' refusals to it.
    busy_ = BusyWindow::addTo(*work_, this, labelLine_);
    showNotices({Dtp1, Dtp2}, *busy_);
    // The index in projectLayout_ where the next extra row goes. The label line holds index 0 and
    // the pages come after, so the first extra row goes in at 1 and pushes the pages to 2.
    projectRows_ = 1;
    cxPageControl1 = new QTabWidget(Project);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setAccessibleName(QStringLiteral("แท็บเอกสาร"));
    cxPageControl1->setAttribute(Qt::WA_StyledBackground, true);
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet1->setAccessibleName(QStringLiteral("รายการเอกสาร"));
    auto *listLayout = new QVBoxLayout(cxTabSheet1);
    listLayout->setContentsMargins(3, 3, 3, 3);
    listGrid_ = new DataGrid(cxTabSheet1);
    listGrid_->setObjectName(QStringLiteral("cxGrid1"));
    listGrid_->setAccessibleName(QStringLiteral("รายการเอกสาร"));
    listGrid_->view()->setAccessibleName(listGrid_->accessibleName());
    listLayout->addWidget(listGrid_);
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxTabSheet2->setAccessibleName(QStringLiteral("รายละเอียด"));
    detailsLayout_ = new QVBoxLayout(cxTabSheet2);
    detailsLayout_->setContentsMargins(3, 3, 3, 3);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("รายการเอกสาร"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("รายละเอียด"));
    cxPageControl1->setCurrentIndex(0);
    projectLayout_->addWidget(cxPageControl1, 1);
    body->addWidget(Project, 1);
    // Creates dxNavBar2, so it has to run before the pane is added to the body.
    buildToolPane();
    body->addWidget(dxNavBar2);
    bands->addLayout(body, 1);

    // Bottom band with the exit button.
    auto *bottom = new QWidget(dxLayoutControl1);
    bottom->setObjectName(QStringLiteral("BottomBand"));
    bottomLayout_ = new QHBoxLayout(bottom);
    bottomLayout_->setContentsMargins(0, 0, 0, 0);
    cxButton1 = new QPushButton(QStringLiteral("ออก"), bottom);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAccessibleName(cxButton1->text());
    cxButton1->setFixedSize(105, 45);
    cxButton1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    cxButton1->setIconSize(QSize(32, 32));
    cxButton1->setAutoDefault(false);
    QFont bold = font();
    bold.setBold(true);
    cxButton1->setFont(bold);
    bottomLayout_->addStretch(1);
    bottomLayout_->addWidget(cxButton1);
    bottomLayout_->addStretch(1);
    bands->addWidget(bottom);

    // The rules select by object name, so renaming one of these widgets loses its colour. The two
    // pages get the window colour back because the page control around them is painted in
    // PaneColour.
    setStyleSheet(QStringLiteral("#cxPageControl1, #dxNavBar2 { background-color: %1; }"
                                 "#cxTabSheet1, #cxTabSheet2 { background-color: palette(window); }")
                      .arg(PaneColour));
    cxTabSheet1->setAttribute(Qt::WA_StyledBackground, true);
    cxTabSheet2->setAttribute(Qt::WA_StyledBackground, true);

    // Search goes through runSearchStep() and not plain guarded(), so that a failure also clears
    // the results.
    connect(BtnSearch, &QPushButton::clicked, this, [this] { runSearchStep([this] { search(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { guarded([&] { reject(); }); });
    // Runs whenever the details page becomes current, by a click on its tab or through
    // showDetailsTab(). Asking for the page while it is already current emits nothing and so loads
    // nothing.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (cxPageControl1->widget(index) == cxTabSheet2)
            guarded([&] { loadDetails(); });
    });
    connect(listGrid_, &DataGrid::cellDoubleClicked, this, [this](int row) { guarded([&] { listGridDoubleClick(row); }); });
    connect(listGrid_, &DataGrid::cellClicked, this, [this](int row) { guarded([&] { listGridClick(row); }); });
}

TDocumentFrame::~TDocumentFrame() = default;

// Makes one hidden button for each place. toolPlaces_ and placedItems_ run in parallel with the
// place as index: the first holds the button, the second the item it stands for now.
void TDocumentFrame::buildToolPane()
{
    dxNavBar2 = new QWidget(dxLayoutControl1);
    dxNavBar2->setObjectName(QStringLiteral("dxNavBar2"));
    dxNavBar2->setAccessibleName(QStringLiteral("เครื่องมือ"));
    dxNavBar2->setAttribute(Qt::WA_StyledBackground, true);
    dxNavBar2->setFixedWidth(150);
    auto *pane = new QVBoxLayout(dxNavBar2);
    pane->setContentsMargins(2, 2, 2, 2);
    pane->setSpacing(1);
    dxNavBar2Group1 = new QToolButton(dxNavBar2);
    dxNavBar2Group1->setObjectName(QStringLiteral("dxNavBar2Group1"));
    dxNavBar2Group1->setText(QStringLiteral("เครื่องมือ"));
    dxNavBar2Group1->setAccessibleName(dxNavBar2Group1->text());
    dxNavBar2Group1->setCheckable(true);
    dxNavBar2Group1->setChecked(true);
    dxNavBar2Group1->setArrowType(Qt::DownArrow);
    dxNavBar2Group1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dxNavBar2Group1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = font();
    bold.setBold(true);
    dxNavBar2Group1->setFont(bold);
    pane->addWidget(dxNavBar2Group1);

    toolItemsBox_ = new QWidget(dxNavBar2);
    toolItemsBox_->setObjectName(QStringLiteral("dxNavBar2Group1Items"));
    toolItemsBox_->setAutoFillBackground(true);
    auto *items = new QVBoxLayout(toolItemsBox_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    // The size of toolPlaces_ is the number of places built so far. Print finds size 0 and makes
    // button 0; Add, also place 0, then finds size 1 and is passed over; Edit at place 1 makes the
    // next button.
    for (const ToolItemDefinition &d : ToolItems) {
        if (d.place < toolPlaces_.size())
            continue;  // the place's first item names it until a window places another
        auto *b = new QToolButton(toolItemsBox_);
        b->setObjectName(QStringLiteral("dxNavBar2Item%1").arg(d.place + 1));
        b->setText(QString::fromUtf8(d.text));
        b->setAccessibleName(b->text());
        b->setIcon(style()->standardIcon(d.icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->hide();  // only the items a window places are shown
        items->addWidget(b);
        toolPlaces_.append(b);
        placedItems_.append(d.item);
        // The place is captured, not the item, because placeToolItem() may give the button another
        // item later. The click looks up the item of that moment.
        const int place = d.place;
        connect(b, &QToolButton::clicked, this, [this, place] {
            const ToolItem item = placedItems_.at(place);
            guarded([&] {
                // The two exports are handled here and return, so they reach neither
                // toolItemClick() nor the signal.
                if (item == ToolItem::ExportExcel || item == ToolItem::ExportXlsx) {
                    exportExcel(item == ToolItem::ExportXlsx ? Workbook::Xlsx : Workbook::Xls);
                    return;
                }
                // The window's own handler runs before the signal; if it throws, the signal is not
                // sent.
                toolItemClick(item);
                emit toolItemClicked(item);
            });
        });
    }
    pane->addWidget(toolItemsBox_);
    pane->addStretch(1);
    connect(dxNavBar2Group1, &QToolButton::toggled, this, [this](bool open) {
        toolItemsBox_->setVisible(open);
        dxNavBar2Group1->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}

// ---- configuration

void TDocumentFrame::setClientSize(int width, int height) { resize(width, height); }

void TDocumentFrame::setTitleCaption(const QString &caption)
{
    titleGroup->setTitle(caption);
    titleGroup->setAccessibleName(caption);
}

// Hiding the group takes BtnSearch out of the running for Enter and Tab, since both test
// visibility. Enter in the header then clicks the first visible button elsewhere in the band.
void TDocumentFrame::setTitleGroupVisible(bool visible) { titleGroup->setVisible(visible); }

// Hides only the widgets: dateFrom() and dateTo() still return the boxes' dates, which showEvent()
// sets to today.
void TDocumentFrame::setDateRangeVisible(bool visible)
{
    for (QWidget *w : std::as_const(dateParts_))
        w->setVisible(visible);
}

// Inserts ahead of BtnSearch, so inputs stand in the order they were added. With only the date
// range there, BtnSearch is at index 4: the label goes to 4, the input to 5 and BtnSearch moves to
// 6. An accessible name the input already has is kept.
void TDocumentFrame::addHeaderInput(const QString &label, QWidget *input)
{
    auto *l = new QLabel(label, titleGroup);
    l->setBuddy(input);
    input->setParent(titleGroup);
    if (input->accessibleName().isEmpty())
        input->setAccessibleName(label);
    const int at = titleLayout_->indexOf(BtnSearch);
    titleLayout_->insertWidget(at, l);
    titleLayout_->insertWidget(at + 1, input);
}

void TDocumentFrame::setSearchButton(const QString &text, int width, int height)
{
    BtnSearch->setText(text);
    BtnSearch->setAccessibleName(text);
    BtnSearch->setFixedSize(width, height);
}

void TDocumentFrame::addHeaderButton(QAbstractButton *button)
{
    button->setParent(titleGroup);
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->text());
    // Only QPushButton has the auto-default setting, hence the cast; other kinds of button pass
    // through unchanged.
    if (auto *push = qobject_cast<QPushButton *>(button))
        push->setAutoDefault(false);
    // After BtnSearch and the buttons added before, ahead of the closing stretch.
    titleLayout_->insertWidget(titleLayout_->count() - 1, button);
}

// The title group has stretch 1, so a stretch of 1 here shares the spare width equally and 0
// leaves it to the group.
void TDocumentFrame::addHeaderWidget(QWidget *widget, int stretch)
{
    widget->setParent(Header);
    headerLayout_->addWidget(widget, stretch);
}

void TDocumentFrame::addProjectRow(const QList<QWidget *> &widgets)
{
    // The first row shares its line with the source line.
    if (!labelLineHasRow_) {
        labelLineHasRow_ = true;
        // The row goes in from the front and what the line already held moves right. Two widgets
        // take indexes 0 and 1, and the 24-pixel gap goes in at 2.
        int at = 0;
        for (QWidget *w : widgets) {
            w->setParent(Project);
            labelLine_->insertWidget(at++, w);
        }
        labelLine_->insertSpacing(at, 24);
        return;
    }
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    // Rows keep the order of the calls and stay above the pages. Inserting the layout also makes
    // Project the parent of the row's widgets, so they need no setParent() here.
    projectLayout_->insertLayout(projectRows_++, row);
}

// Appended at the end, below the pages. Rows added later still go above the pages, because
// addProjectRow() inserts by its own index.
void TDocumentFrame::addBelowPages(QWidget *widget)
{
    widget->setParent(Project);
    projectLayout_->addWidget(widget);
}

// While the tab is hidden showDetailsTab() does nothing, so a double click in the list stays on
// the list page.
void TDocumentFrame::setDetailsTabVisible(bool visible)
{
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet2), visible);
}

// Being in detailGrids_ is what lets clearResults() empty the grid and Tab reach it; Tab visits
// these grids in the order they were added. The inner view gets the name too, because it is the
// part that takes the focus.
DataGrid *TDocumentFrame::addDetailGrid(const QString &objectName)
{
    auto *grid = new DataGrid(cxTabSheet2);
    grid->setObjectName(objectName);
    grid->setAccessibleName(QStringLiteral("รายละเอียด"));
    grid->view()->setAccessibleName(grid->accessibleName());
    detailsLayout_->addWidget(grid);
    detailGrids_ << grid;
    return grid;
}

// Gives the place's button this item's text, icon and meaning, and shows it. Of two items that
// share a place the last one placed wins: Add and then Print leaves Print at place 0.
void TDocumentFrame::placeToolItem(ToolItem item)
{
    const ToolItemDefinition &d = toolItemDefinition(item);
    QToolButton *b = toolPlaces_.at(d.place);
    placedItems_[d.place] = item;
    b->setText(QString::fromUtf8(d.text));
    b->setAccessibleName(b->text());
    b->setIcon(style()->standardIcon(d.icon));
    b->show();
    // Saving is Ctrl+S on a Windows desk; a disabled button (work under way) takes no key.
    if (item == ToolItem::ExportExcel || item == ToolItem::ExportXlsx) {
        const QKeySequence key = item == ToolItem::ExportExcel ? QKeySequence(Qt::CTRL | Qt::Key_S)
                                                               : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        // Has to come after setText(), which replaces a button's shortcut with the mnemonic of the
        // new text.
        b->setShortcut(key);
        b->setToolTip(QStringLiteral("%1 (%2)").arg(b->text(), key.toString(QKeySequence::NativeText)));
    }
    // Every grid's export offers both workbook types.
    if (item == ToolItem::ExportExcel)
        placeToolItem(ToolItem::ExportXlsx);
}

// Returns the button of the item's place, whichever item it stands for now: Print and Add give the
// same button.
QToolButton *TDocumentFrame::toolItem(ToolItem item) const { return toolPlaces_.at(toolItemDefinition(item).place); }

void TDocumentFrame::setToolPaneVisible(bool visible) { dxNavBar2->setVisible(visible); }

// Inserted just before the exit button, so added buttons stand to its left in the order of the
// calls and the outer stretches stay first and last.
void TDocumentFrame::addBottomButton(QPushButton *button)
{
    button->setParent(cxButton1->parentWidget());
    button->setAutoDefault(false);
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->text());
    bottomLayout_->insertWidget(bottomLayout_->indexOf(cxButton1), button);
}

void TDocumentFrame::setBottomAlignment(Qt::Alignment alignment)
{
    // The stretches either side of the buttons decide.
    const bool right = alignment & Qt::AlignRight;
    // Item 0 and the last item are the two stretches. Factors 1 and 0 push the buttons to the
    // right edge; 1 and 1 centre them, which is what an alignment without AlignRight gives.
    bottomLayout_->setStretch(0, 1);
    bottomLayout_->setStretch(bottomLayout_->count() - 1, right ? 0 : 1);
}

// ---- behaviour

QDate TDocumentFrame::dateFrom() const { return Dtp1->date(); }
QDate TDocumentFrame::dateTo() const { return Dtp2->date(); }

// The zel:: is needed: inside the class the plain name finds this member and hides the free
// function.
void TDocumentFrame::applyDateRange(DbQuery &query) const { zel::applyDateRange(query, dateFrom(), dateTo()); }

bool TDocumentFrame::isDetailsTabShowing() const { return cxPageControl1->currentWidget() == cxTabSheet2; }

void TDocumentFrame::showDetailsTab()
{
    if (cxPageControl1->isTabVisible(cxPageControl1->indexOf(cxTabSheet2)))
        cxPageControl1->setCurrentWidget(cxTabSheet2);
}

void TDocumentFrame::listGridDoubleClick(int) { showDetailsTab(); }

void TDocumentFrame::setSourceLine(const QString &text)
{
    sourceLine_->setText(text);
    // Read as it shows: a name of its own would hide the database from a screen reader.
    sourceLine_->setAccessibleName(text);
    sourceLine_->setVisible(!text.isEmpty());
    // Takes off a mark left by an earlier source, since plain text says nothing about a link.
    markExposedLink(sourceLine_, false);
}

void TDocumentFrame::setSourceLine(const QString &name, const RowSource &source)
{
    // The three values go in with one arg() call, so a percent sign followed by a digit in a
    // server or database name is not taken for a placeholder.
    QString text = QStringLiteral("ข้อมูลจาก %1: Server %2 DB %3").arg(name, source.server, source.database);
    const QString link = source.linkText();
    if (!link.isEmpty())
        text += QStringLiteral(" · ") + link;
    setSourceLine(text);
    // Must follow setSourceLine(text), which resets the mark.
    markExposedLink(sourceLine_, source.exposed());
}

QString TDocumentFrame::sourceName(ConnectionId on)
{
    switch (on) {
    case ConnectionId::Zel: return QStringLiteral("Zel");
    case ConnectionId::Dovel: return QStringLiteral("Velbrook");
    case ConnectionId::Tarnbeck: return QStringLiteral("Tarnbeck");
    case ConnectionId::KR: return QStringLiteral("Kerrow");
    }
    // A value without a case above gets an empty name.
    return {};
}

QString TDocumentFrame::sourceLine() const { return sourceLine_->text(); }

// The source line goes with the rows: its empty text hides it, so it does not name a source for
// empty grids.
void TDocumentFrame::clearResults()
{
    listGrid_->clear();
    for (DataGrid *g : std::as_const(detailGrids_))
        g->clear();
    setSourceLine(QString());
}

void TDocumentFrame::closeEvent(QCloseEvent *event)
{
    work_->abandon();
    QDialog::closeEvent(event);
}

// The catch sits inside guarded(): the results are cleared first, then the same exception goes on
// to guarded(). Rows of an earlier search are thus not left standing under dates they do not
// belong to.
void TDocumentFrame::runSearchStep(const std::function<void()> &step)
{
    guarded([&] {
        try {
            step();
        } catch (...) {
            clearResults();
            throw;
        }
    });
}

// Goes by tabOrder(), so only buttons that take focus by Tab are considered, in their layout
// order. Null when the header has none that is visible and enabled.
QAbstractButton *TDocumentFrame::firstSearchButton() const
{
    // The header band's first button as seen: BtnSearch, or a window's own where it has
    // a header of its own instead of the title group.
    for (QWidget *w : tabOrder())
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            if (Header->isAncestorOf(b) && b->isVisibleTo(this) && b->isEnabled())
                return b;
    return nullptr;
}

void TDocumentFrame::keyPressEvent(QKeyEvent *event)
{
    if (keepOnEscape(event))
        return;
    // Enter in the header clicks the focused button, or the first search button when the focus is
    // in an input. A DateBox takes its typed text before it passes Enter on, so the search reads
    // the new date.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (focus && Header->isAncestorOf(focus)) {
            auto *own = qobject_cast<QAbstractButton *>(focus);
            if (QAbstractButton *b = own ? own : firstSearchButton())
                b->click();
        }
        // No default button elsewhere either.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
// The widgets of a layout in the order they stand, inner layouts included.
void widgetsOf(QLayout *layout, QList<QWidget *> &out)
{
    // Item order is the order on screen, also for widgets inserted between older ones. Spacers and
    // stretches have neither widget nor layout and drop out. A widget with a layout of its own is
    // listed as one; focusablesOf() looks inside it.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (QLayout *inner = item->layout())
            widgetsOf(inner, out);
    }
}

// A widget that takes focus by Tab, or else the ones inside it that do, in their order.
void focusablesOf(QWidget *w, QList<QWidget *> &out)
{
    // A widget that takes Tab stands for everything inside it, so a DateBox counts once and its
    // line edit is not listed. Hidden and disabled widgets are listed too; the callers sort them
    // out.
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    if (QLayout *l = w->layout()) {
        QList<QWidget *> inner;
        widgetsOf(l, inner);
        for (QWidget *c : std::as_const(inner))
            focusablesOf(c, out);
    }
}
}

// The order is header band, label line and extra rows, pages, what stands below them, tool pane,
// bottom band. It is built anew at each call, so it follows widgets added or placed since.
QList<QWidget *> TDocumentFrame::tabOrder() const
{
    QList<QWidget *> order, parts;
    widgetsOf(headerLayout_, parts);
    for (QWidget *w : std::as_const(parts)) {
        if (w != titleGroup) {
            focusablesOf(w, order);
            continue;
        }
        QList<QWidget *> titled;
        widgetsOf(titleLayout_, titled);
        for (QWidget *t : std::as_const(titled))
            focusablesOf(t, order);
    }
    parts.clear();
    widgetsOf(projectLayout_, parts);
    for (QWidget *w : std::as_const(parts)) {
        if (w != cxPageControl1) {
            focusablesOf(w, order);
            continue;
        }
        // The grids of both pages are listed, each with its find box before its view. Those on the
        // page not showing are passed over later by the visibility test.
        order << cxPageControl1->tabBar();
        for (DataGrid *g : QList<DataGrid *>{listGrid_} + detailGrids_)
            order << g->findEdit() << g->view();
    }
    focusablesOf(dxNavBar2, order);
    focusablesOf(cxButton1->parentWidget(), order);
    return order;
}

bool TDocumentFrame::focusNextPrevChild(bool next)
{
    // Qt's focus chain follows creation and focus proxies; walk the order as seen instead.
    const QList<QWidget *> order = tabOrder();
    int at = -1;
    // The focus may be on a part inside a listed widget, so the search climbs through the parents
    // until one is in the list, stopping at the dialog.
    for (QWidget *w = focusWidget(); w && w != this && at < 0; w = w->parentWidget())
        at = int(order.indexOf(w));
    // The focus is neither on a listed widget nor inside one: Qt's own chain takes over.
    if (at < 0)
        return QDialog::focusNextPrevChild(next);
    const int n = int(order.size());
    for (int step = 1; step <= n; ++step) {
        // Wraps round at both ends. The extra + n is needed because the remainder of a negative
        // number is negative in C++: with 10 widgets, going back from index 0 gives -1, then 9.
        // The last step, n, comes back to the starting widget.
        QWidget *w = order[((at + (next ? step : -step)) % n + n) % n];
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void TDocumentFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window. Going
    // on would reset the dates the user chose and run FormShow() again.
    if (event->spontaneous())
        return;
    const QDate today = QDate::currentDate();
    Dtp1->setDate(today);
    Dtp2->setDate(today);
    // Runs after the dates are set, so a window can read them here or put others in their place.
    guarded([&] { FormShow(); });
}

// filters and suffixes run in parallel, and selected is an index into both. A cancelled dialog
// gives an empty file, which callers must test before they write.
SaveChoice askSaveFile(QWidget *parent, const QString &objectName, const QStringList &filters,
                       const QStringList &suffixes, int selected)
{
    // Where this window saved last, else the user's Documents: never the program's folder.
    const QString window = parent ? parent->window()->objectName() : QString();
    // The window's object name is the key of the remembered folder. Without a parent or a name the
    // key is empty, and the folder chosen below is not stored.
    QString start = GridLayoutStore::saveFolder(window);
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Also covers a remembered folder that has since been deleted or sits on a drive no longer
    // there: the dialog then opens in the home folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    QFileDialog dialog(parent, QStringLiteral("บันทึกเป็น"), start);
    dialog.setObjectName(objectName);
#ifndef Q_OS_WIN
    // The system's own dialog on Windows (Thai on a Thai Windows); Qt's elsewhere, the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(selected));
    dialog.setDefaultSuffix(suffixes.value(selected));
    // A name typed without an extension takes the chosen type's, also for the question
    // whether to replace a file of that name.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        // A filter text not in the list gives index -1, for which value() returns an empty suffix
        // instead of failing.
        dialog.setDefaultSuffix(suffixes.value(int(filters.indexOf(filter))));
    });
    if (seam().runModal(&dialog) != QDialog::Accepted)
        return {};
    const QString file = dialog.selectedFiles().value(0);
    if (!window.isEmpty() && !file.isEmpty()) {
        try {
            GridLayoutStore::setSaveFolder(window, QFileInfo(file).absolutePath());
        } catch (const std::exception &) {
            // Not kept: the next dialog opens in Documents, the file is saved all the same.
        }
    }
    // The type is found again by its filter text, so the filters have to differ from one another;
    // a text not in the list gives -1.
    return {file, int(filters.indexOf(dialog.selectedNameFilter()))};
}

QString askSaveFileName(QWidget *parent, const QString &objectName, const QString &filter, const QString &suffix)
{
    return askSaveFile(parent, objectName, {filter}, {suffix}).file;
}

void TDocumentFrame::exportExcel(Workbook shownFirst)
{
    // The types in the dialog's order: the Excel 97-2003 workbook first.
    static const QStringList filters = {QStringLiteral("Excel 2003 file (*.xls)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    static const QStringList suffixes = {QStringLiteral("xls"), QStringLiteral("xlsx")};
    // The Workbook value serves as the index into both lists, so the order of the lists and the
    // values of the enum must change together.
    const SaveChoice chosen = askSaveFile(this, QStringLiteral("SaveDialog1"), filters, suffixes, int(shownFirst));
    if (chosen.file.isEmpty())
        return;
    // The type picked in the dialog chooses the writer, whatever extension was typed. A type other
    // than Xlsx, -1 included, writes the .xls workbook.
    const bool xlsx = chosen.type == int(Workbook::Xlsx);
    const QString path = exportFileName(chosen.file, suffixes.value(xlsx ? 1 : 0));
    BusyCursor busy;
    // Starts only once a file is chosen. It and the busy cursor end with the function, also when
    // the writer throws, and the exception then goes on to the guarded() of the tool click.
    InputBlock block(dxLayoutControl1);
    // Only the list grid is exported, whichever page is showing.
    const DataGrid &grid = *listGrid_;
    (xlsx ? exportXlsx : exportXls)(grid.arrangement(), grid.exportColumns(), grid.isFooterVisible(), path);
}

}  // namespace zel
