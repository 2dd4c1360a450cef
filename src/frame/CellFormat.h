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

// The text a grid cell shows for a value of a column.
QString formatCell(const QVariant &value, GridFormat format, const QString &emptyText = {},
                   const QLocale &locale = QLocale::system());

// The kind a column has when it says Auto: from the field's type.
GridKind kindOfType(const QMetaType &type);
GridKind resolvedKind(const GridColumn &column, const QMetaType &fieldType);

bool isEmptyValue(const QVariant &value);

} // namespace zel
