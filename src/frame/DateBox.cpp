#include "frame/DateBox.h"

#include "frame/DateStyle.h"
#include "frame/QtThai.h"
#include "frame/BusyWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <memory>

namespace zel {

DateBox::DateBox(const QString &objectName, const QString &label, QWidget *parent) : QDateEdit(parent)
{
    setObjectName(objectName);
    setAccessibleName(label);
    setCalendarPopup(true);
    // The section parser of QDateTimeEdit steps the parts; what is shown and read is ours.
    setDisplayFormat(dateStyle().format);
    setFixedWidth(121);
    // A date typed in one go is taken at Enter or on leaving the box, not digit by digit.
    setKeyboardTracking(false);
    useThaiCalendar(this);
    connect(this, &QDateEdit::dateChanged, this, [this] { setNotice(QString()); });
    // A click into the text selects all of it, focus or not, so that a date typed next
    // replaces it; a click into text already all selected places the cursor.
    lineEdit()->installEventFilter(this);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QLineEdit *edit = lineEdit();
        const bool allSelected = !edit->text().isEmpty() && edit->selectedText() == edit->text();
        if (!allSelected || !hasFocus()) {
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
            edit->selectAll();
            return true;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

QString DateBox::textFromDateTime(const QDateTime &dateTime) const { return dateStyle().text(dateTime.date()); }

QDateTime DateBox::dateTimeFromText(const QString &text) const
{
    if (text == textFromDateTime(dateTime()))
        return dateTime();
    const QDate day = dateStyle().read(text);
    return day.isValid() ? day.startOfDay() : dateTime();
}

QValidator::State DateBox::validate(QString &input, int &) const
{
    if (input == textFromDateTime(dateTime()))
        return QValidator::Acceptable;
    const QDate day = dateStyle().read(input);
    if (day.isValid() && day >= minimumDate() && day <= maximumDate())
        return QValidator::Acceptable;
    // Anything short may still become a date; what is taken is decided at the end.
    return input.size() <= 40 ? QValidator::Intermediate : QValidator::Invalid;
}

// No guessing at a date that does not exist: the one before stays.
void DateBox::fixup(QString &) const {}

void DateBox::takeTyped()
{
    const QString typed = lineEdit()->text();
    const QString shown = textFromDateTime(dateTime());
    if (typed == shown) {
        // The date shown typed again is a date taken: the refusal is over.
        if (lineEdit()->isModified())
            setNotice(QString());
        return;
    }
    QString copy = typed;
    int pos = 0;
    if (validate(copy, pos) == QValidator::Acceptable) {
        setDate(dateStyle().read(typed));
        setNotice(QString());
        return;
    }
    lineEdit()->setText(shown);
    setNotice(typed.trimmed().isEmpty()
                  ? QStringLiteral("ไม่ได้พิมพ์วันที่: ไม่ได้เปลี่ยนวันที่ ยังเป็น %1").arg(shown)
                  : QStringLiteral("ไม่มีวันที่ \"%1\": ไม่ได้เปลี่ยนวันที่ ยังเป็น %2").arg(typed.trimmed(), shown));
}

void DateBox::setNotice(const QString &text)
{
    if (notice_ == text)
        return;
    notice_ = text;
    setToolTip(text);
    if (!text.isEmpty() && isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), text, this);
    emit noticeChanged(text);
}

void DateBox::stepBy(int steps)
{
    // A half-typed date is settled first, then stepped.
    takeTyped();
    QDateEdit::stepBy(steps);
}

// Past QDateTimeEdit on purpose: Tab leaves the box instead of stepping through its parts.
bool DateBox::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }  // NOLINT(bugprone-parent-virtual-call)

void DateBox::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    lineEdit()->selectAll();
    // A click places the cursor after the focus came: select once it has.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            lineEdit()->selectAll();
    });
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    takeTyped();
    QDateEdit::focusOutEvent(event);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeTyped();
        break;  // the box selects its part and passes Enter on
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        break;
    default:
        // Digits, separators, editing keys: plain typing, not QDateTimeEdit's walk from part
        // to part, which would take "/" as "next part" and refuse a Buddhist year.
        if (!(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            QAbstractSpinBox::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void showNotices(const QList<DateBox *> &boxes, BusyWindow &work)
{
    for (DateBox *box : boxes) {
        // What this box put on the label line, taken off again once a date is taken; a
        // message the work wrote since stays.
        auto shown = std::make_shared<QString>();
        QObject::connect(box, &DateBox::noticeChanged, &work, [&work, shown](const QString &text) {
            if (!text.isEmpty())
                work.setStatus(text);
            else if (!shown->isEmpty() && work.status() == *shown)
                work.setStatus(QString());
            *shown = text;
        });
    }
}

}  // namespace zel
