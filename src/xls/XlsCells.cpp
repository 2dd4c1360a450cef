/*
 * Turns cell values and display formats into the forms that BIFF8 records hold. The value
 * functions look at the type stored in the QVariant and convert from there, parsing text where a
 * number or a date may arrive as a string. The number, date and RK conversions return false when a
 * value does not fit, so that the caller can choose another form. No call depends on an earlier
 * one.
 */
#include "xls/XlsCells.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace zel::biff {

// Bool and char are left out, so numberOf refuses them.
bool isNumericType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isEmptyCell(const QVariant &v)
{
    // Zero and false are not empty, nor is text made of spaces.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isEmpty();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

bool numberOf(const QVariant &v, double &d)
{
    bool ok = true;
    switch (v.typeId()) {
    case QMetaType::Double:
        d = *static_cast<const double *>(v.constData());
        break;
    case QMetaType::Int:
        d = *static_cast<const int *>(v.constData());
        break;
    case QMetaType::QString:
        d = static_cast<const QString *>(v.constData())->toDouble(&ok);
        break;
    default:
        if (!isNumericType(v.typeId()))
            return false;
        d = v.toDouble();
    }
    // d may be overwritten even when this is false: the text "abc" leaves 0 in it. NaN and
    // infinity are refused.
    return ok && std::isfinite(d);
}

bool serialOf(const QVariant &v, double &serial)
{
    QDate date;
    QTime time;
    switch (v.typeId()) {
    case QMetaType::QDate:
        date = v.toDate();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
        break;
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // Text is tried with a time first, then as a bare date; if nothing parses, date stays
        // invalid and the check below returns false.
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (dt.isValid()) {
            date = dt.date();
            time = dt.time();
        } else {
            date = QDate::fromString(s, Qt::ISODate);
        }
        break;
    }
    default:
        return false;
    }
    static const QDate first(1900, 1, 1);
    static const QDate epoch(1899, 12, 30);
    static const QDate leapBug(1900, 3, 1);
    if (!date.isValid() || date < first)
        return false;  // no serial before 1900; written as text
    // 1 March 1900 gives 61 and keeps it; 28 February gives 60 and becomes 59, and 1 January
    // becomes 1.
    qint64 days = epoch.daysTo(date);
    if (date < leapBug)
        --days;  // Excel counts a 29 February 1900 that never was
    serial = double(days);
    // Noon adds 43200000 / 86400000 = 0.5.
    if (time.isValid())
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

bool rkOf(double v, quint32 &rk)
{
    constexpr double Lim = 536870912.0;  // 2^29
    // Two of the 32 bits are flags, which leaves a signed 30-bit integer; the range test also
    // keeps the cast defined. 5 becomes 5 * 4 + 2 = 22.
    if (v >= -Lim && v < Lim && v == std::floor(v)) {
        rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    // Dividing back must give exactly v: 12.34 is stored as 1234, but 1.234 rounds to 123, and
    // 1.23 is not the same number.
    const double h = std::round(v * 100.0);
    if (h >= -Lim && h < Lim && h / 100.0 == v) {
        rk = (quint32(qint32(h)) << 2) | 3;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The low 34 bits must be zero, as they are dropped; the two flag bits are then 0, which marks
    // a plain double.
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

QString truncated(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // n counts UTF-16 units; the result is one shorter when the cut would fall inside a pair.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

// The grid's display formats may be Delphi style (",0.00;-,0.00": a comma anywhere asks
// for thousands separators); Excel wants the separator between digit placeholders.
QString excelNumberFormat(const QString &f)
{
    if (f.trimmed().isEmpty())
        return QStringLiteral("General");
    // Nothing before the comma may be a digit placeholder, so "#,##0.00" does not match and stays
    // as it is.
    static const QRegularExpression leadingComma(QStringLiteral("^([^0#.,\"]*),([0#][0#.]*)(.*)$"));
    QStringList sections = f.split(QLatin1Char(';'));
    for (QString &s : sections) {
        const auto m = leadingComma.match(s);
        if (m.hasMatch())
            s = m.captured(1) + QStringLiteral("#,##") + m.captured(2) + m.captured(3);
    }
    return sections.join(QLatin1Char(';'));
}

}  // namespace zel::biff
