#pragma once
#include "frame/grid/DataGrid.h"
#include "frame/DateBox.h"
#include "frame/BusyWindow.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace zel {

class DbConnection;
class DbQuery;

// The document window the working windows derive from: a header band with the title
// group (date range, search button, extra inputs), a page control with the list tab
// and the details tab, a tool pane on the right, the exit button at the bottom.
// A window configures it in its constructor and overrides the hooks below.
class TDocumentFrame : public QDialog {
    Q_OBJECT
public:
    // What a tool item does. The pane has six places, in this order: print or add, edit or
    // resend, delete, browse, Export Excel, Export Excel (.xlsx); a window places one item in
    // each place it uses.
    enum class ToolItem {
        Print,
        Add,
        Edit,
        Resend,
        Delete,
        Browse,
        ExportExcel,
        ExportXlsx
    };
    Q_ENUM(ToolItem)

    // source: where the window's work runs.
    explicit TDocumentFrame(const WorkSource &source, QWidget *parent = nullptr);
    ~TDocumentFrame() override;

    // ---- configuration
    void setClientSize(int width, int height);
    void setTitleCaption(const QString &caption);  // caption of the title group
    void setTitleGroupVisible(bool visible);       // a window with a header of its own
    void setDateRangeVisible(bool visible);
    // A labelled input in the title group, after the date range and before BtnSearch.
    void addHeaderInput(const QString &label, QWidget *input);
    // BtnSearch's text and size; its accessible name follows the text.
    void setSearchButton(const QString &text, int width, int height);
    // A button in the title group after BtnSearch.
    void addHeaderButton(QAbstractButton *button);
    // Anything else in the header band, after the title group.
    void addHeaderWidget(QWidget *widget, int stretch = 0);
    // A row of widgets inside Project above the page control, and widgets below it.
    void addProjectRow(const QList<QWidget *> &widgets);
    void addBelowPages(QWidget *widget);
    void setDetailsTabVisible(bool visible);  // false: the list tab only
    DataGrid *addDetailGrid(const QString &objectName = QStringLiteral("cxGrid2"));
    // Shows a tool item in its place, with its own caption ("เพิ่ม" for Add in the place of "พิมพ์").
    void placeToolItem(ToolItem item);
    void setToolPaneVisible(bool visible);
    // A button in the bottom band before cxButton1; the band's buttons centred or right-aligned.
    void addBottomButton(QPushButton *button);
    void setBottomAlignment(Qt::Alignment alignment);

    // ---- controls and grids
    DataGrid *listGrid() const { return listGrid_; }
    QList<DataGrid *> detailGrids() const { return detailGrids_; }
    QDate dateFrom() const;
    QDate dateTo() const;
    // Sets "d1"/"d2" of a query from Dtp1 and Dtp2.
    void applyDateRange(DbQuery &query) const;
    // The button of the item's place.
    QToolButton *toolItem(ToolItem item) const;
    QWidget *detailsPage() const { return cxTabSheet2; }
    bool isDetailsTabShowing() const;
    void showDetailsTab();

    // Beside the label line: which database the rows shown came from. Empty hides it.
    void setSourceLine(const QString &text);
    // "ข้อมูลจาก Velbrook: Server … DB … · เข้ารหัส TLS 1.3"; an exposed plain link stands out.
    void setSourceLine(const QString &name, const RowSource &source);
    // What the source line calls the rows of a connection ("Velbrook" for the main ERP).
    static QString sourceName(ConnectionId on);
    QString sourceLine() const;
    // Empties the list, the details and the source line: after a failed search no rows of
    // another range stay on screen.
    void clearResults();

    // Tab follows what the eye sees: the title group left to right, the page control, the
    // find box, the grid, the tool pane, the bottom band (hidden ones are passed over).
    QList<QWidget *> tabOrder() const;

    // The window's work on the workers: what it does, its cancel, whether it is busy.
    WorkRunner &work() const { return *work_; }
    // The window shown busy while it works, and its label line.
    BusyWindow &busy() const { return *busy_; }

    // Writes the list grid of the first tab to a workbook the user chooses: the save dialog
    // offers .xls, then .xlsx, and shows the given type first; the type chosen there decides.
    // Errors are left to the caller: the tool item's handler shows them in the default error box.
    enum class Workbook {
        Xls,
        Xlsx
    };
    void exportExcel(Workbook shownFirst = Workbook::Xls);

signals:
    void toolItemClicked(zel::TDocumentFrame::ToolItem item);

protected:
    // Runs when the window is shown, after both dates took today's date.
    virtual void FormShow() {}
    // BtnSearch.
    virtual void search() {}
    // The details tab was shown (by a double-click in the list or by its tab).
    virtual void loadDetails() {}
    // A double-click on a data cell of the list: by default the details tab comes to the front.
    virtual void listGridDoubleClick(int sourceRow);
    virtual void listGridClick(int sourceRow) { Q_UNUSED(sourceRow) }
    // A tool item other than the two Export Excel items.
    virtual void toolItemClick(ToolItem item) { Q_UNUSED(item) }

    // Runs a search of the window; when it fails the results are cleared and the error
    // goes to the default error box. BtnSearch runs search() this way; a window's other
    // search buttons call it themselves.
    void runSearchStep(const std::function<void()> &step);

    // A search on the worker of `on`: show(result) takes its rows on the window thread, and
    // the source line names where they came from and how their link was protected. When
    // it fails the results are cleared and its text goes to the error box; when it is
    // cancelled they are cleared and the label line says so.
    template <class R>
    void runSearch(ConnectionId on, std::function<R(WorkConnections &)> fetch, std::function<void(R &)> show)
    {
        startSourcedSearch<R>(
            *work_, on, std::move(fetch),
            [this, on, show = std::move(show)](R &rows, const RowSource &source) {
                setSourceLine(sourceName(on), source);
                show(rows);
            },
            [this] { clearResults(); });
    }
    // A search whose rows fill `grid`: arranged and measured for it on the worker, so that
    // taking them reads no row on the window thread. No rows (std::nullopt): nothing shown.
    void runGridSearch(ConnectionId on, DataGrid *grid, std::function<std::optional<ResultTable>(WorkConnections &)> fetch)
    {
        runSearch<std::optional<GridLoad>>(
            on,
            [fetch = std::move(fetch), load = grid->loader()](WorkConnections &c) -> std::optional<GridLoad> {
                if (std::optional<ResultTable> rows = fetch(c))
                    return load.prepare(*rows);
                return std::nullopt;
            },
            [grid](std::optional<GridLoad> &load) {
                if (load)
                    grid->setLoad(*load);
            });
    }
    // Any other work of the window (details, uploads, deletes, notices).
    template <class R>
    void runWork(const QString &doing, ConnectionId on, std::function<R(WorkConnections &)> job,
                 std::function<void(R &)> done, WorkRunner::Ended ended = {})
    {
        work_->start<R>(doing, on, std::move(job), std::move(done), std::move(ended));
    }
    // The title bar's close box during work cancels it first.
    void closeEvent(QCloseEvent *event) override;

    void showEvent(QShowEvent *event) override;
    // Escape closes nothing (only "ออก" and the title bar do); Enter in an input of the
    // header band runs its first search button, on a button that button.
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    QWidget *dxLayoutControl1 = nullptr;
    QWidget *Header = nullptr;
    QGroupBox *titleGroup = nullptr;
    DateBox *Dtp1 = nullptr;
    DateBox *Dtp2 = nullptr;
    QPushButton *BtnSearch = nullptr;
    QWidget *Project = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *cxTabSheet1 = nullptr;
    QWidget *cxTabSheet2 = nullptr;
    QWidget *dxNavBar2 = nullptr;
    QToolButton *dxNavBar2Group1 = nullptr;
    QPushButton *cxButton1 = nullptr;

private:
    void buildToolPane();
    QAbstractButton *firstSearchButton() const;
    QHBoxLayout *titleLayout_ = nullptr;
    QHBoxLayout *headerLayout_ = nullptr;
    QVBoxLayout *projectLayout_ = nullptr;
    QHBoxLayout *labelLine_ = nullptr;  // the first row above the page control
    QLabel *sourceLine_ = nullptr;
    bool labelLineHasRow_ = false;
    WorkRunner *work_ = nullptr;
    BusyWindow *busy_ = nullptr;
    QVBoxLayout *detailsLayout_ = nullptr;
    QHBoxLayout *bottomLayout_ = nullptr;
    QWidget *toolItemsBox_ = nullptr;
    QList<QWidget *> dateParts_;
    DataGrid *listGrid_ = nullptr;
    QList<DataGrid *> detailGrids_;
    QList<QToolButton *> toolPlaces_;  // dxNavBar2Item1 … 5
    QList<ToolItem> placedItems_;      // what each place does
    int projectRows_ = 0;
};

// Asks where to save a file ("บันทึกเป็น", Qt's own dialog, so its texts come in Thai), run
// through the seam. filters and their suffixes pair up, in the dialog's order; selected is
// the type shown first. The file is empty when the user cancels; type is the filter chosen.
struct SaveChoice {
    QString file;
    int type = -1;
};
SaveChoice askSaveFile(QWidget *parent, const QString &objectName, const QStringList &filters,
                       const QStringList &suffixes, int selected = 0);
// The same for a file of one type: the chosen name, empty when the user cancels.
QString askSaveFileName(QWidget *parent, const QString &objectName, const QString &filter, const QString &suffix);

}  // namespace zel
