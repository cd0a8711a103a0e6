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
    return static_cast<std::int32_t>(std::round(x));
}

inline std::int32_t int_trunc(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) int_trunc_refused(x);
    return static_cast<std::int32_t>(x);
}

}  // namespace ice
