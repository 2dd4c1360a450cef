#pragma once
#include "base/Errors.h"

#include <QString>
#include <QStringView>

namespace zel {

// A decimal number added and multiplied without rounding, as the database does with its
// DECIMAL columns: its digits as one whole number and how many of them are decimals. A result
// beyond 38 digits is refused rather than rounded.
class ExactDecimal {
public:
    ExactDecimal() = default;
    // The database's decimal text ("-1234.5600", "7"); anything else is refused.
    static ExactDecimal parse(QStringView text);

    ExactDecimal operator+(const ExactDecimal &o) const;
    ExactDecimal operator*(const ExactDecimal &o) const;
    ExactDecimal &operator+=(const ExactDecimal &o) { return *this = *this + o; }
    // With all its decimals, as the database writes it ("12.5000").
    QString toString() const;
    // The nearest double, as a driver makes it of the database's text.
    double toDouble() const;
    bool operator==(const ExactDecimal &o) const;

private:
    ExactDecimal(__int128 units, int scale) : units_(units), scale_(scale) {}
    ExactDecimal scaledTo(int scale) const;

    __int128 units_ = 0;  // the number times 10^scale_
    int scale_ = 0;
};

}  // namespace zel
