#pragma once
#include <QDateEdit>

namespace zel {

class BusyWindow;

// The one date box of every window and dialog: date only, in the user's date style, with
// a calendar of Thai names in the same era. On focus and on a click its whole text is
// selected (a second click places the cursor), so a date is typed over it in one go
// ("21/12/2569", "21122026", "21/12/69"); Up and Down step the part under the cursor; Tab
// leaves the box instead of walking its parts. A date that does not exist keeps the one
// before, and notice() says so until a date is taken.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    DateBox(const QString &objectName, const QString &label, QWidget *parent = nullptr);

    // Why the last typing changed nothing; empty once a date was taken.
    QString notice() const { return notice_; }

signals:
    void noticeChanged(const QString &text);

protected:
    QString textFromDateTime(const QDateTime &dateTime) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes what was typed, or keeps the date and says why.
    void takeTyped();
    void setNotice(const QString &text);
    QString notice_;
};

// A typed date that does not exist changed nothing: the window's label line says so,
// until its next work.
void showNotices(const QList<DateBox *> &boxes, BusyWindow &work);

}  // namespace zel
