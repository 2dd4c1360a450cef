#include "frame/CellFormat.h"

#include "frame/DateStyle.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace zel {

namespace {

QLocale grouped(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l;
}

// |value| in hundredths, rounded half away from zero at 15 significant digits.
// False when the value is too large for that.
bool toCents(double absValue, qint64 &cents)
{
    if (!(absValue < 1e13))
        return false;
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

} // namespace

QString formatAmount(double value, const QLocale &locale)
{
    const QLocale l = grouped(locale);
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

bool isEmptyValue(const QVariant &value) { return !value.isValid() || value.isNull(); }

QString formatCell(const QVariant &value, GridFormat format, const QString &emptyText, const QLocale &locale)
{
    if (isEmptyValue(value))
        return emptyText;
    bool ok = false;
    switch (format) {
    case GridFormat::AsStored:
        return asStored(value, locale);
    case GridFormat::Amount: {
        const double v = value.toDouble(&ok);
        return ok ? formatAmount(v, locale) : value.toString();
    }
    case GridFormat::Currency: {
        const double v = value.toDouble(&ok);
        return ok ? grouped(locale).toCurrencyString(v) : value.toString();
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

} // namespace zel
