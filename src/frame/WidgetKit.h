#pragma once
// What every window and dialog builds with: its font, its buttons and the Escape rule.
// A window's search on the workers is startSearch (frame/WorkRunner.h).
#include <QFont>
#include <QLabel>
#include <QString>

class QKeyEvent;
class QPushButton;
class QWidget;

namespace zel {

enum class FontUnit {
    Points,
    Pixels
};
// Tahoma at the given size where the system has it, the application's font family otherwise.
QFont tahoma(int size, FontUnit unit = FontUnit::Points);
// The windows' and dialogs' own font: Tahoma 8 pt.
QFont windowFont();

// A button that Enter does not press unasked, named and with its caption as accessible name.
QPushButton *pushButton(const char *name, const QString &text, QWidget *parent);

// Escape never closes a window or dialog and never throws its state away: only its own
// buttons and the title bar's close box do. True (the key taken) for Escape; a window's
// keyPressEvent returns then.
bool keepOnEscape(QKeyEvent *event);

// A label that names a link: a plain link to an exposed host stands out in bold dark red (its
// text says why, so colour is never the only sign); otherwise the label's own style.
void markExposedLink(QLabel *label, bool exposed);
// A label of one line that never widens its window: a text longer than its room is shown
// elided, and pointing at it shows the whole text.
class LineLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

}  // namespace zel
