#include "editing/base/MoneyRounding.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace {

// 10^n, exact for n up to 22 (every factor is an integer the double holds).
double powerOfTen(int n) {
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

double RoundHalfEven(double value, int digits) {
    if (!std::isfinite(value))
        return value;
    const double scale = powerOfTen(std::abs(digits));
    const double scaled = digits >= 0 ? value / scale : value * scale;
    // nearbyint rounds halves to even only in the round-to-nearest mode.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(scaled);
    std::fesetround(mode);
    return digits >= 0 ? rounded * scale : rounded / scale;
}
