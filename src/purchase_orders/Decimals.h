#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace zel::decimals {

// The exchange keeps amounts to two decimals (satang) and quantities and prices to four, as
// the ERP's money columns hold them; both sides store them as floating point.
inline constexpr int amount = 2;
inline constexpr int quantity = 4;
inline constexpr int price = 4;

// v in units of 10^-places, rounded half away from zero. A value a few bits short of a half
// (1.005 stored as 1.00499999999999989...) is taken as the half it was written as, so two
// sides that wrote the same decimal always agree.
inline std::int64_t scaled(double v, int places)
{
    const double y = v * std::pow(10.0, places);
    return std::llround(y + std::copysign(std::abs(y) * 16 * DBL_EPSILON, y));
}

inline bool same(double a, double b, int places) { return scaled(a, places) == scaled(b, places); }

}  // namespace zel::decimals
