// Conversions of reals to integers. NINT rounds halves away from zero, INT
// truncates toward zero; a NaN, or a value whose result does not fit a
// 32-bit integer, stops the run through the error reporter instead of
// producing an arbitrary integer.
#pragma once

#include <cmath>
#include <cstdint>

namespace ice {

[[noreturn]] void nint_refused(double x);
[[noreturn]] void int_trunc_refused(double x);

inline std::int32_t nint(double x) {
    // The comparisons are false for NaN.
    if (!(x > -2147483648.5 && x < 2147483647.5)) nint_refused(x);
    // Truncate, then step away from zero when the fraction is at least one
    // half. In this range x - INT(x) is exact, so the tie test is exact, and
    // the step never leaves the 32-bit range; this keeps the conversion
    // inline (std::round is a library call on the baseline instruction set).
    // The step is added without a branch: the fraction of table indices and
    // the like is unpredictable.
    const std::int32_t n = static_cast<std::int32_t>(x);
    const double frac = x - static_cast<double>(n);
    return n + static_cast<std::int32_t>(frac >= 0.5) - static_cast<std::int32_t>(frac <= -0.5);
}

inline std::int32_t int_trunc(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) int_trunc_refused(x);
    return static_cast<std::int32_t>(x);
}

}  // namespace ice
