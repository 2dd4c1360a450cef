#pragma once
#include <QString>
#include <QVariant>

// How a cell's value becomes what a BIFF8 record holds: numbers, date serials, RK values
// and cell text. No records are written here.
namespace zel::biff {

constexpr qsizetype MaxCellText = 32767;  // Excel's hard limit for the text of one cell

bool isNumericType(int type);
bool isEmptyCell(const QVariant &v);

// The text a value shows when it is written as a string cell.
QString textOf(const QVariant &v);
// A number from a numeric value or from numeric text (MySQL hands DECIMAL over as text).
bool numberOf(const QVariant &v, double &d);
// Days since 1899-12-30 plus the time of day as a fraction (the 1900 date system); false
// for what is no date or lies before 1900.
bool serialOf(const QVariant &v, double &serial);
// RK: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
bool rkOf(double v, quint32 &rk);

// Cut to n characters without splitting a surrogate pair.
QString truncated(const QString &s, qsizetype n);
inline QString cellText(const QString &s) { return truncated(s, MaxCellText); }

// The formats of date cells, date only or with the time.
inline QString dateFormat(bool withTime)
{
    return withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd");
}

// A grid's display format as Excel wants it (",0.00;-,0.00" becomes "#,##0.00;-#,##0.00").
QString excelNumberFormat(const QString &f);

}  // namespace zel::biff
