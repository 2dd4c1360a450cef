/*
 * Keeps a decimal as a 128-bit whole number with a count of decimals, so sums and products are
 * whole-number arithmetic. Text enters through parse(), addition and comparison first bring both
 * operands to the larger scale, and toString() puts the point back. Trailing zeros survive as part
 * of the scale. An overflow, or more than MaxScale decimals from parsing or multiplying, throws
 * instead of rounding.
 */
#include "data/ExactDecimal.h"

#include <algorithm>
#include <limits>

namespace zel {

namespace {
constexpr int MaxScale = 30;

[[noreturn]] void tooLarge()
{
    throw Error(QStringLiteral("ผลรวมจำนวนมีหลักมากเกินกว่าที่คำนวณได้ (more than 38 digits)"));
}

__int128 times10(__int128 v, int times)
{
    for (int i = 0; i < times; ++i)
        if (__builtin_mul_overflow(v, 10, &v))
            tooLarge();
    return v;
}
}  // namespace

ExactDecimal ExactDecimal::parse(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    // Up to 18 digits in 64 bits, the wide arithmetic only past them (it is many times slower).
    quint64 low = 0;
    __int128 units = 0;
    int scale = 0, digits = 0;
    bool point = false, wide = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == u'.' && !point) {
            point = true;
            continue;
        }
        if (ch < u'0' || ch > u'9')
            throw Error(QStringLiteral("\"%1\" is not a decimal number").arg(text));
        const int digit = ch.unicode() - u'0';
        // Below 10^17 one more digit still leaves at most 18; a 19th significant digit moves the
        // number to units. Leading zeros do not count towards this.
        if (!wide && low < 100'000'000'000'000'000ULL) {
            low = low * 10 + quint64(digit);
        } else {
            if (!wide)
                units = __int128(low);
            wide = true;
            units = times10(units, 1);
            if (__builtin_add_overflow(units, digit, &units))
                tooLarge();
        }
        ++digits;
        if (point && ++scale > MaxScale)
            tooLarge();
    }
    if (!wide)
        units = __int128(low);
    // Catches empty text, a lone sign and a lone point, which all pass the loop.
    if (digits == 0)
        throw Error(QStringLiteral("\"%1\" is not a decimal number").arg(text));
    // "-1234.5600" gives units -12345600 and scale 4.
    return {negative ? -units : units, scale};
}

// Needs scale to be at least scale_, as the larger of two is; a smaller one would relabel the
// units without dividing them.
ExactDecimal ExactDecimal::scaledTo(int scale) const { return {times10(units_, scale - scale_), scale}; }

ExactDecimal ExactDecimal::operator+(const ExactDecimal &o) const
{
    // 1.5 + 0.25 becomes 150 + 25 = 175 at scale 2, which is 1.75.
    const int scale = std::max(scale_, o.scale_);
    __int128 sum = 0;
    if (__builtin_add_overflow(scaledTo(scale).units_, o.scaledTo(scale).units_, &sum))
        tooLarge();
    return {sum, scale};
}

ExactDecimal ExactDecimal::operator*(const ExactDecimal &o) const
{
    __int128 product = 0;
    // 1.50 * 2.5 is 150 * 25 = 3750 at scale 3, which is 3.750.
    if (__builtin_mul_overflow(units_, o.units_, &product) || scale_ + o.scale_ > MaxScale)
        tooLarge();
    return {product, scale_ + o.scale_};
}

bool ExactDecimal::operator==(const ExactDecimal &o) const
{
    // 1.5 equals 1.50. Aligning the two can overflow, so a comparison may throw.
    const int scale = std::max(scale_, o.scale_);
    return scaledTo(scale).units_ == o.scaledTo(scale).units_;
}

double ExactDecimal::toDouble() const
{
    // Below 2^53 the whole number is an exact double, and so is 10^scale up to 10^22: one
    // division of the two is rounded correctly, as reading the text is.
    constexpr __int128 exact = __int128(1) << 53;
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (units_ > -exact && units_ < exact && scale_ <= 22)
        return double(qint64(units_)) / powers[scale_];
    return toString().toDouble();
}

QString ExactDecimal::toString() const
{
    // Negated as unsigned, since the lowest 128-bit value has no positive counterpart.
    unsigned __int128 v = units_ < 0 ? -static_cast<unsigned __int128>(units_) : static_cast<unsigned __int128>(units_);
    QString digits;
    // Digits of 64 bits at a time: a wide division is many times slower.
    while (v > std::numeric_limits<quint64>::max()) {
        quint64 part = quint64(v % 1'000'000'000'000'000'000ULL);
        v /= 1'000'000'000'000'000'000ULL;
        // Writes all 18 digits, zeros included, because higher digits still follow on the left.
        for (int k = 0; k < 18; ++k, part /= 10)
            digits.prepend(QChar(u'0' + int(part % 10)));
    }
    quint64 rest = quint64(v);
    do {
        digits.prepend(QChar(u'0' + int(rest % 10)));
        rest /= 10;
    } while (rest != 0);
    // Units 5 at scale 2 become "005", so that the point gives "0.05".
    if (digits.size() <= scale_)
        digits.prepend(QString(scale_ - digits.size() + 1, u'0'));
    if (scale_ > 0)
        digits.insert(digits.size() - scale_, u'.');
    // No negative zero: the database writes none.
    if (units_ < 0)
        digits.prepend(u'-');
    return digits;
}

}  // namespace zel
