#pragma once
// Driving a DataGrid as a user does, and reading what it shows.
#include "data/DBM.h"
#include "frame/WorkRunner.h"
#include "frame/grid/DataGrid.h"
#include "frame/grid/GridModel.h"

#include <QAbstractSpinBox>
#include <QDeadlineTimer>
#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTreeView>
#include <atomic>
#include <memory>

namespace zel::test {

// The tree as the model holds it, expanded or not: group rows by their text, data rows
// by the text of one field, two blanks of indent per level.
inline void dumpRows(const DataGrid &grid, const QModelIndex &parent, int column, int depth, QStringList &out)
{
    const GridModel *m = grid.model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        const QString indent(depth * 2, u' ');
        if (m->isGroup(i)) {
            out << indent + i.data().toString();
            dumpRows(grid, i, column, depth + 1, out);
        } else {
            out << indent + m->index(r, column + 1, parent).data().toString();
        }
    }
}

inline QStringList dump(const DataGrid &grid, const QString &field)
{
    QStringList out;
    dumpRows(grid, {}, grid.arrangement().columnOfField(field), 0, out);
    return out;
}

// One field's texts of the data rows in the order they are shown.
inline QStringList shown(const DataGrid &grid, const QString &field)
{
    const int c = grid.arrangement().columnOfField(field);
    QStringList out;
    for (int r : grid.arrangement().rows())
        out << grid.arrangement().text(r, c);
    return out;
}

inline QPoint sectionCentre(const DataGrid &grid, const QString &field)
{
    const int logical = grid.arrangement().columnOfField(field) + 1;
    const QHeaderView *h = grid.header();
    return {h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2};
}

inline void clickHeader(DataGrid &grid, const QString &field)
{
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, sectionCentre(grid, field));
}

// Drags a header section onto the place of another one, as a user reorders columns.
inline void dragHeader(DataGrid &grid, const QString &field, const QString &ontoField)
{
    QWidget *vp = grid.header()->viewport();
    const QPoint from = sectionCentre(grid, field);
    const QHeaderView *h = grid.header();
    const int moving = grid.arrangement().columnOfField(field) + 1;
    const int onto = grid.arrangement().columnOfField(ontoField) + 1;
    // Past the middle of the target section, on the side the section comes from.
    const int x = h->visualIndex(onto) > h->visualIndex(moving)
                      ? h->sectionViewportPosition(onto) + h->sectionSize(onto) - 3
                      : h->sectionViewportPosition(onto) + 3;
    const QPoint to(x, from.y());
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, QPoint((from.x() + to.x()) / 2, from.y()));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

// Types text as a keyboard would, Thai included (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A double-click as the window system delivers it: press, release, double-click, release
// (QTest::mouseDClick alone sends only the double-click event to a widget).
inline void doubleClick(QWidget *w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// The widget a user would name for the focus: a spin box for its inner line edit.
inline QString focusName(QWidget *w)
{
    if (!w)
        return QStringLiteral("<none>");
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
        return spin->objectName();
    return w->objectName();
}

// Presses Tab (Shift+Tab when back) steps times from the focus: the names of the focused
// widgets, the first one included, in the order they were reached.
inline QStringList tabWalk(int steps, bool back = false)
{
    QStringList seen{focusName(QApplication::focusWidget())};
    for (int i = 0; i < steps; ++i) {
        if (back)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << focusName(QApplication::focusWidget());
    }
    return seen;
}

// Where the data row whose field shows the given text is drawn, or an empty rect.
inline QRect rowRect(const DataGrid &grid, const QString &field, const QString &value)
{
    const GridArrangement &a = grid.arrangement();
    const int c = a.columnOfField(field);
    for (int i = 0; i < a.rows().size(); ++i)
        if (a.text(a.rows()[i], c) == value)
            return grid.view()->visualRect(grid.view()->model()->index(i, c + 1));
    return {};
}

// A window as the user gets it: shown and exposed (null if it never is).
template <class Window>
std::unique_ptr<Window> openShown()
{
    auto w = std::make_unique<Window>();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return {};
    return w;
}

// Waits until the work of the window (and of the windows it opened) has ended and its
// outcome is on screen, as a user waits for the label line to clear. False on time-out.
inline bool settle(QWidget &w, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto busy = [&w] {
        for (const WorkRunner *work : w.findChildren<WorkRunner *>())
            if (work->isBusy())
                return true;
        return false;
    };
    // A result posted a moment ago is taken by the next turns of the event loop.
    QCoreApplication::processEvents();
    while (busy()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    QCoreApplication::processEvents();
    return true;
}

// Waits until the worker of `id` has run or dropped everything posted to it before: a late
// result of a cancelled or superseded request has arrived by then.
inline bool drain(Worker &worker, int timeoutMs = 60000)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.post(std::make_shared<WorkTicket>(), DBModule->connectionSettings(),
                [done](WorkConnections &) { *done = true; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!*done) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    QCoreApplication::processEvents();
    return true;
}
inline bool drain(ConnectionId id, int timeoutMs = 60000) { return drain(DBModule->workers[id], timeoutMs); }

// The window's work as the user sees it: its label line and its "ยกเลิก".
inline QPushButton *cancelButton(QWidget &w) { return w.findChild<QPushButton *>("BtnCancelWork"); }

// settle() over every window the application has open, and the side records they left
// (the notice log) written, with what the windows make of their outcome.
inline bool settled(int timeoutMs = 60000)
{
    for (int round = 0; round < 2; ++round) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!settle(*w, timeoutMs))
                return false;
        if (DBModule && !drain(DBModule->workers.records(), timeoutMs))
            return false;
    }
    return true;
}

// Types the date range into the frame's date boxes, clicks its search button and waits for
// the rows.
inline void searchRange(QWidget &w, QDate from, QDate to)
{
    w.findChild<QDateEdit *>("Dtp1")->setDate(from);
    w.findChild<QDateEdit *>("Dtp2")->setDate(to);
    QTest::mouseClick(w.findChild<QPushButton *>("BtnSearch"), Qt::LeftButton);
    settle(w);
}

}  // namespace zel::test
