/*
 * Supplies fonts, buttons, Escape handling, link marking and a one-line label to windows and
 * dialogs. The helpers stand alone, apart from windowFont, which goes through tahoma. LineLabel
 * keeps its full text and shortens it only while painting, so its tool tip can still show the
 * whole.
 */
#include "frame/WidgetKit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

namespace zel {

QFont tahoma(int size, FontUnit unit)
{
    // Looked up once, on the first call, which needs the application object to exist.
    static const bool installed = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
    QFont f(installed ? QStringLiteral("Tahoma") : QApplication::font().family());
    if (unit == FontUnit::Pixels)
        f.setPixelSize(size);
    else
        f.setPointSize(size);
    return f;
}

QFont windowFont() { return tahoma(8); }

QPushButton *pushButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setMinimumSize(75, 25);
    return b;
}

bool keepOnEscape(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    // Accepting stops the event from passing on to the parent widget.
    event->accept();
    return true;
}

// QLabel's own minimum grows with the text and would keep a layout from shrinking the label.
QSize LineLabel::minimumSizeHint() const
{
    // As high as its one line, as narrow as a few characters.
    return {fontMetrics().averageCharWidth() * 6, QLabel::minimumSizeHint().height()};
}

bool LineLabel::isElided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

void LineLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool LineLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // The whole text goes before a tool tip of the label's own; with neither to show, a tip
        // still open is hidden.
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), this);
        return true;
    }
    return QLabel::event(event);
}

void markExposedLink(QLabel *label, bool exposed)
{
    // The label's own style is kept aside the first time, to come back to.
    static const char *const own = "zelOwnStyle";
    // An empty style sheet is stored as a valid value too, so the red style added below is not
    // saved as the label's own.
    if (!label->property(own).isValid())
        label->setProperty(own, label->styleSheet());
    QString style = label->property(own).toString().trimmed();
    if (exposed) {
        // Closes the last declaration: "color: blue" becomes "color: blue; color: #a00000; ...",
        // where the later colour wins.
        if (!style.isEmpty() && !style.endsWith(u';'))
            style += u';';
        style += QStringLiteral(" color: #a00000; font-weight: bold;");
    }
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
}

}  // namespace zel
