#include "frame/CellFormat.h"

#include "frame/DateStyle.h"

#include <QDateTime>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>

namespace zel {

namespace {

// A copy of the locale with its number options changed allocates: a grid asks for it once a
// cell, so the last one made is kept.
const QLocale &grouped(const QLocale &locale)
{
    thread_local QLocale source = QLocale::c();
    thread_local QLocale made = QLocale::c();
    thread_local bool any = false;
    if (!any || source != locale) {
        source = locale;
        made = locale;
        made.setNumberOptions(made.numberOptions() & ~QLocale::OmitGroupSeparator);
        any = true;
    }
    return made;
}

// c in the digits of zero when it is a decimal digit of any script, else c itself.
char16_t inDigit(char16_t c, char16_t zero)
{
    if (c < 0x80 && (c < u'0' || c > u'9'))
        return c;
    const QChar q(c);
    if (q.category() != QChar::Number_DecimalDigit)
        return c;
    const int v = q.digitValue();
    return v >= 0 && v <= 9 ? char16_t(zero + v) : c;
}

bool hasOtherDigits(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return inDigit(c.unicode(), u'0') != c.unicode(); });
}

// The symbols of an amount, and whether the locale groups every three digits as the plain
// writer below does (a locale that groups otherwise, or writes digits beyond one code unit,
// goes through QLocale).
struct AmountSymbols {
    QChar zero, group;
    QString point;
    bool plain = false;
    // The currency's text around the amount, positive and negative; plainCurrency when the
    // locale's currency shows two decimals in this way.
    QString before, after, negBefore, negAfter;
    bool plainCurrency = false;
    bool europeanDigits = false;  // no digit but '0' to '9' is written
};

QString plainAmount(qint64 cents, const AmountSymbols &s);

const AmountSymbols &amountSymbols(const QLocale &locale)
{
    thread_local QLocale source = QLocale::c();
    thread_local AmountSymbols made;
    thread_local bool any = false;
    if (!any || source != locale) {
        source = locale;
        any = true;
        const QString zero = locale.zeroDigit(), group = locale.groupSeparator();
        made = {};
        if (zero.size() == 1 && group.size() == 1) {
            made = {zero.at(0), group.at(0), locale.decimalPoint(), true};
            const QLocale &l = grouped(locale);
            for (qint64 probe : {qint64(1), qint64(12), qint64(1234), qint64(12345), qint64(1234567890123)})
                if (plainAmount(probe * 100, made) != l.toString(probe) + made.point + zero + zero)
                    made.plain = false;
            const QString amount = plainAmount(123456789, made);
            const QString positive = l.toCurrencyString(1234567.89), negative = l.toCurrencyString(-1234567.89);
            const qsizetype at = positive.indexOf(amount), negAt = negative.indexOf(amount);
            if (made.plain && at >= 0 && negAt >= 0 && positive.indexOf(amount, at + 1) < 0) {
                made.before = positive.left(at);
                made.after = positive.mid(at + amount.size());
                made.negBefore = negative.left(negAt);
                made.negAfter = negative.mid(negAt + amount.size());
                made.plainCurrency = l.toCurrencyString(0.5) == made.before + plainAmount(50, made) + made.after;
            }
            made.europeanDigits = made.zero == u'0' && !hasOtherDigits(made.point) && !hasOtherDigits(QString(made.group))
                                  && !hasOtherDigits(made.before + made.after + made.negBefore + made.negAfter);
        }
    }
    return made;
}

// The digits of an amount in hundredths, thousands grouped by threes, written backwards to
// end (room for 32 units): where they start. The last two are the decimals.
char16_t *amountDigits(qint64 cents, const AmountSymbols &s, char16_t *end)
{
    char16_t *p = end;
    const char16_t zero = s.zero.unicode();
    qint64 whole = cents / 100;
    const int fraction = int(cents % 100);
    *--p = char16_t(zero + fraction % 10);
    *--p = char16_t(zero + fraction / 10);
    int digits = 0;
    do {
        if (digits && digits % 3 == 0)
            *--p = s.group.unicode();
        *--p = char16_t(zero + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole);
    return p;
}

// Thousands grouped by threes, two decimals, no sign.
QString plainAmount(qint64 cents, const AmountSymbols &s)
{
    char16_t buf[32];
    char16_t *end = buf + std::size(buf), *p = amountDigits(cents, s, end);
    QString text;
    text.reserve(int(end - p) + s.point.size());
    text.append(reinterpret_cast<const QChar *>(p), end - p - 2);
    text.append(s.point);
    text.append(reinterpret_cast<const QChar *>(end - 2), 2);
    return text;
}

// |value| in hundredths, rounded half away from zero at 15 significant digits.
// False when the value is too large for that.
bool toCents(double absValue, qint64 &cents)
{
    if (!(absValue < 1e13))
        return false;
    // Away from a half cent, rounding the value itself gives the same: the 15 digits move it
    // by far less than the margin. Only near a half (2.675 is 2.67499999…) are its digits read.
    const double scaled = absValue * 100;
    const double whole = std::floor(scaled);
    if (std::fabs(scaled - whole - 0.5) > 1e-9 * (scaled + 1)) {
        cents = qint64(whole) + (scaled - whole > 0.5 ? 1 : 0);
        return true;
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific, 14);
    qint64 digits = 0;
    const char *p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + (*p - '0');
    // to_chars writes no terminator: read the exponent within the written text.
    int exponent = 0;
    if (p < r.ptr) {
        const char *e = p + 1;
        if (e < r.ptr && *e == '+')
            ++e;
        std::from_chars(e, r.ptr, exponent);
    }
    const int shift = exponent + 2 - 14;  // cents = digits * 10^shift
    if (shift >= 0) {
        cents = digits;
        for (int i = 0; i < shift; ++i)
            cents *= 10;
        return true;
    }
    if (-shift > 18) {
        cents = 0;
        return true;
    }
    qint64 divisor = 1;
    for (int i = 0; i < -shift; ++i)
        divisor *= 10;
    cents = digits / divisor;
    if ((digits % divisor) * 2 >= divisor)
        ++cents;
    return true;
}

char16_t *put(char16_t *o, const QString &s) { return std::copy(s.utf16(), s.utf16() + s.size(), o); }

}  // namespace

qsizetype amountText(double value, GridFormat format, const QLocale &locale, char16_t *out)
{
    if ((format != GridFormat::Amount && format != GridFormat::Currency) || !std::isfinite(value))
        return -1;
    qint64 cents = 0;
    if (!toCents(std::fabs(value), cents))
        return -1;
    const AmountSymbols &s = amountSymbols(locale);
    const bool currency = format == GridFormat::Currency;
    if (!(currency ? s.plainCurrency : s.plain))
        return -1;
    // A value that rounds to zero shows no sign.
    const bool negative = value < 0 && cents != 0;
    if ((currency ? std::max(s.before.size() + s.after.size(), s.negBefore.size() + s.negAfter.size()) : 1)
            + s.point.size() + 32
        > AmountTextRoom)
        return -1;
    char16_t digits[32];
    char16_t *end = digits + std::size(digits), *p = amountDigits(cents, s, end);
    char16_t *o = out;
    if (currency)
        o = put(o, negative ? s.negBefore : s.before);
    else if (negative)
        *o++ = u'-';
    o = std::copy(p, end - 2, o);
    o = put(o, s.point);
    o = std::copy(end - 2, end, o);
    if (currency)
        o = put(o, negative ? s.negAfter : s.after);
    // In the display digits, as every other text of a cell (the find panel matches this one),
    // whatever digits the locale has.
    if (const char16_t zero = displayDigits().zero.unicode(); zero != u'0' || !s.europeanDigits)
        for (char16_t *c = out; c != o; ++c)
            *c = inDigit(*c, zero);
    return o - out;
}

namespace {

// In the user's date style, whatever locale the numbers use.
QString dateText(const QDate &date, const QLocale &) { return dateStyle().text(date); }

QDateTime toDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    return value.toDateTime();
}

QString asStored(const QVariant &value, const QLocale &locale)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return dateText(value.toDate(), locale);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dateText(dt.date(), locale) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale l = locale;
        l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
        return l.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}

}  // namespace

namespace {
DisplayDigits &chosenDigits()
{
    static DisplayDigits digits = DisplayDigits::ofSystem();
    return digits;
}
}  // namespace

DisplayDigits DisplayDigits::ofSetting(int substitution, const QString &nativeDigits)
{
    DisplayDigits d;
    if (substitution == 2 && nativeDigits.size() == 10 && nativeDigits.at(0).digitValue() == 0) {
        bool series = true;
        for (int i = 1; i < 10; ++i)
            series = series && nativeDigits.at(i).unicode() == nativeDigits.at(0).unicode() + i;
        if (series)
            d.zero = nativeDigits.at(0);
    }
    return d;
}

DisplayDigits DisplayDigits::ofSystem()
{
#ifdef Q_OS_WIN
    DWORD substitution = 1;
    wchar_t native[11] = {};
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IDIGITSUBSTITUTION | LOCALE_RETURN_NUMBER,
                    reinterpret_cast<LPWSTR>(&substitution), sizeof substitution / sizeof(wchar_t));
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SNATIVEDIGITS, native, int(std::size(native)));
    return ofSetting(int(substitution), n == 11 ? QString::fromWCharArray(native, 10) : QString());
#else
    return {};
#endif
}

const DisplayDigits &displayDigits() { return chosenDigits(); }
void setDisplayDigits(const DisplayDigits &digits) { chosenDigits() = digits; }

QString inDigits(QString text, QChar zero)
{
    for (QChar &c : text)
        c = QChar(inDigit(c.unicode(), zero.unicode()));
    return text;
}

namespace {
// A text QLocale made, in the display digits (amountText's buffer form writes those itself).
QString shownDigits(const QString &text) { return inDigits(text, displayDigits().zero); }

QString localeAmountText(double value, const QLocale &locale)
{
    const QLocale &l = grouped(locale);
    if (!std::isfinite(value))
        return l.toString(value);
    qint64 cents = 0;
    if (!toCents(std::fabs(value), cents))
        return (value < 0 ? QStringLiteral("-") : QString()) + l.toString(std::fabs(value), 'f', 2);
    const qint64 fraction = cents % 100;
    QString text = l.toString(cents / 100) + l.decimalPoint();
    if (fraction < 10)
        text += l.zeroDigit();
    text += l.toString(fraction);
    // A value that rounds to zero shows no sign.
    return value < 0 && cents != 0 ? u'-' + text : text;
}

// In the display digits.
QString amountText(double value, const QLocale &locale)
{
    char16_t shown[AmountTextRoom];
    if (const qsizetype n = amountText(value, GridFormat::Amount, locale, shown); n >= 0)
        return QString(reinterpret_cast<const QChar *>(shown), n);
    return shownDigits(localeAmountText(value, locale));
}

QString cellText(const QVariant &value, GridFormat format, const QString &emptyText, const QLocale &locale);
}  // namespace

QString formatAmount(double value, const QLocale &locale) { return amountText(value, locale); }

QString formatCell(const QVariant &value, GridFormat format, const QString &emptyText, const QLocale &locale)
{
    const QString text = cellText(value, format, emptyText, locale);
    if (isEmptyValue(value))
        return text;
    // Text stays as it is (codes and document numbers carry digits of their own).
    if (format == GridFormat::AsStored && (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray))
        return text;
    // Amounts are in the display digits already.
    if (format == GridFormat::Amount || format == GridFormat::Currency)
        return text;
    return shownDigits(text);
}

bool isEmptyValue(const QVariant &value) { return !value.isValid() || value.isNull(); }

namespace {
QString cellText(const QVariant &value, GridFormat format, const QString &emptyText, const QLocale &locale)
{
    if (isEmptyValue(value))
        return emptyText;
    bool ok = false;
    switch (format) {
    case GridFormat::AsStored:
        return asStored(value, locale);
    case GridFormat::Amount: {
        const double v = value.toDouble(&ok);
        return ok ? amountText(v, locale) : shownDigits(value.toString());
    }
    case GridFormat::Currency: {
        const double v = value.toDouble(&ok);
        if (!ok)
            return shownDigits(value.toString());
        char16_t shown[AmountTextRoom];
        if (const qsizetype n = amountText(v, GridFormat::Currency, locale, shown); n >= 0)
            return QString(reinterpret_cast<const QChar *>(shown), n);
        return shownDigits(grouped(locale).toCurrencyString(v));
    }
    case GridFormat::Integer: {
        const double v = value.toDouble(&ok);
        return ok ? QString::number(qint64(std::llround(v))) : value.toString();
    }
    case GridFormat::Date: {
        // A day stays a day: no trip through the local time zone for each cell.
        const QDate day = value.metaType().id() == QMetaType::QDate ? value.toDate() : toDateTime(value).date();
        return day.isValid() ? dateText(day, locale) : value.toString();
    }
    case GridFormat::DateTime: {
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            return value.toString();
        const QString day = dateText(dt.date(), locale);
        return dt.time() == QTime(0, 0) ? day : day + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    }
    return value.toString();
}
}  // namespace

GridKind kindOfType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return GridKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return GridKind::Date;
    default:
        return GridKind::Text;
    }
}

GridKind resolvedKind(const GridColumn &column, const QMetaType &fieldType)
{
    if (column.kind != GridKind::Auto)
        return column.kind;
    switch (column.format) {
    case GridFormat::Amount:
    case GridFormat::Currency:
    case GridFormat::Integer:
        return GridKind::Number;
    case GridFormat::Date:
    case GridFormat::DateTime:
        return GridKind::Date;
    case GridFormat::AsStored:
        break;
    }
    return kindOfType(fieldType);
}

}  // namespace zel
