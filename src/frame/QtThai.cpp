#include "frame/QtThai.h"

#include "frame/DateStyle.h"

#include <QCalendar>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>
#include <QTranslator>

namespace zel {

bool installThaiTexts()
{
    // One translator for the program's run; installing twice would only add a copy.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral(":/i18n/qt_th.qm"))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

namespace {

// The year box of the calendar's header, in the Buddhist era.
class EraYearSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override { return QString::number(value + BuddhistOffset); }
    int valueFromText(const QString &text) const override { return text.toInt() - BuddhistOffset; }
    QValidator::State validate(QString &input, int &) const override
    {
        bool ok = false;
        const int year = input.toInt(&ok) - BuddhistOffset;
        if (input.isEmpty() || (ok && year < minimum()))
            return QValidator::Intermediate;
        return ok && year <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
    }
};

// Qt's calendar widget knows no Buddhist calendar: its header's year is written anew in
// that era whenever Qt writes it, and its own Gregorian year box is replaced by one that
// takes the Buddhist year.
class BuddhistYears : public QObject {
public:
    BuddhistYears(QCalendarWidget *calendar, QToolButton *yearButton)
        : QObject(calendar), calendar_(calendar), button_(yearButton), spin_(new EraYearSpin(yearButton->parentWidget()))
    {
        setObjectName(QStringLiteral("BuddhistYears"));
        spin_->setObjectName(QStringLiteral("EraYearEdit"));
        spin_->setFrame(false);
        spin_->hide();
        QObject::disconnect(button_, SIGNAL(clicked(bool)), calendar_, SLOT(_q_yearClicked()));
        connect(button_, &QToolButton::clicked, this, &BuddhistYears::editYear);
        connect(spin_, &QSpinBox::editingFinished, this, &BuddhistYears::yearEdited);
        connect(calendar_, &QCalendarWidget::currentPageChanged, this, &BuddhistYears::relabel);
        calendar_->installEventFilter(this);
        button_->installEventFilter(this);
        relabel();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt writes the Gregorian year as it handles these, after this filter: write it
        // again once it has.
        if (event->type() == QEvent::Show || event->type() == QEvent::LocaleChange
            || (watched == button_ && event->type() == QEvent::Paint && button_->text() != yearText()))
            QMetaObject::invokeMethod(this, &BuddhistYears::relabel, Qt::QueuedConnection);
        return false;
    }

private:
    QString yearText() const { return QString::number(calendar_->yearShown() + BuddhistOffset); }
    void relabel()
    {
        if (button_->text() != yearText())
            button_->setText(yearText());
    }
    void editYear()
    {
        spin_->setRange(calendar_->minimumDate().year(), calendar_->maximumDate().year());
        spin_->setValue(calendar_->yearShown());
        spin_->setGeometry(button_->x(), button_->y(), spin_->sizeHint().width(), button_->height());
        button_->hide();
        spin_->show();
        spin_->raise();
        spin_->selectAll();
        spin_->setFocus(Qt::MouseFocusReason);
    }
    void yearEdited()
    {
        // Enter and the focus leaving both end an edit: once is enough.
        if (spin_->isHidden())
            return;
        spin_->hide();
        button_->show();
        calendar_->setCurrentPage(spin_->value(), calendar_->monthShown());
        relabel();
    }

    QCalendarWidget *calendar_;
    QToolButton *button_;
    EraYearSpin *spin_;
};

}  // namespace

void useThaiCalendar(QCalendarWidget *calendar)
{
    // A Thai locale gives the names; Qt's calendar system stays Gregorian, and the year
    // shows in the era of the program's dates.
    calendar->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
    calendar->setCalendar(QCalendar(QCalendar::System::Gregorian));
    if (dateStyle().era != DateEra::Buddhist || calendar->findChild<QObject *>(QStringLiteral("BuddhistYears")))
        return;
    if (auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton")))
        new BuddhistYears(calendar, yearButton);
}

void useThaiCalendar(QDateEdit *box)
{
    if (QCalendarWidget *c = box->calendarWidget())
        useThaiCalendar(c);
}

}  // namespace zel
