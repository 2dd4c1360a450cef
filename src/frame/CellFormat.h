#pragma once
#include "frame/grid/GridColumn.h"

#include <QLocale>
#include <QMetaType>
#include <QVariant>

namespace zel {

// The digits every cell's amounts, counts and dates are written in: the user's setting, not
// the locale's own digits (Qt takes a Thai Windows' native digits for numbers whatever the
// setting says, and its dates have none). zero is the set's digit zero.
struct DisplayDigits {
    QChar zero = u'0';
    // Windows' digit substitution (LOCALE_IDIGITSUBSTITUTION, the registry's NumShape:
    // 0 by context, 1 never, 2 national) and its native digits (LOCALE_SNATIVEDIGITS,
    // sNativeDigits, "0123456789" by default). A cell has no text before its digits to take
    // a context from: only "national" gives the native ones.
    static DisplayDigits ofSetting(int substitution, const QString &nativeDigits);
    // The user's: Windows' setting there, European digits elsewhere.
    static DisplayDigits ofSystem();
};
// The user's digits, read once; tests may set others.
const DisplayDigits &displayDigits();
void setDisplayDigits(const DisplayDigits &digits);
// text with every decimal digit (European, Thai or any other script's) written in the set of zero.
QString inDigits(QString text, QChar zero);

// Thousands separators and exactly two decimals in the locale's separators, half away
// from zero at the value's 15 significant digits (2.675 gives 2.68, as a user reads it),
// a negative value with a leading hyphen-minus; in the display digits.
QString formatAmount(double value, const QLocale &locale = QLocale::system());

// The text formatAmount() (Amount) or formatCell() (Currency) gives a number, written into
// out, which has room for AmountTextRoom units, without a QString: its length, or -1 where
// that text is made otherwise (then ask those).
constexpr qsizetype AmountTextRoom = 128;
qsizetype amountText(double value, GridFormat format, const QLocale &locale, char16_t *out);

// The text a grid cell shows for a value of a column: numbers and dates in the display
// digits, text as it is.
QString formatCell(const QVariant &value, GridFormat format, const QString &emptyText = {},
                   const QLocale &locale = QLocale::system());

// The kind a column has when it says Auto: from the field's type.
GridKind kindOfType(const QMetaType &type);
GridKind resolvedKind(const GridColumn &column, const QMetaType &fieldType);

bool isEmptyValue(const QVariant &value);

}  // namespace zel
