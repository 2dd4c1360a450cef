#pragma once
#include "frame/GridColumn.h"

#include <QLocale>
#include <QMetaType>
#include <QVariant>

namespace zel {

// Thousands separators and exactly two decimals in the locale's separators, half away
// from zero at the value's 15 significant digits (2.675 gives 2.68, as a user reads it),
// a negative value with a leading hyphen-minus.
QString formatAmount(double value, const QLocale &locale = QLocale::system());

// The text formatAmount() (Amount) or formatCell() (Currency) gives a number, written into
// out, which has room for AmountTextRoom units, without a QString: its length, or -1 where
// that text is made otherwise (then ask those).
constexpr qsizetype AmountTextRoom = 128;
qsizetype amountText(double value, GridFormat format, const QLocale &locale, char16_t *out);

// The text a grid cell shows for a value of a column.
QString formatCell(const QVariant &value, GridFormat format, const QString &emptyText = {},
                   const QLocale &locale = QLocale::system());

// The kind a column has when it says Auto: from the field's type.
GridKind kindOfType(const QMetaType &type);
GridKind resolvedKind(const GridColumn &column, const QMetaType &fieldType);

bool isEmptyValue(const QVariant &value);

} // namespace zel
