// A real raised to an integer power by repeated squaring, in the order of
// the compiler run-time's integer-power routine, so that powers such as
// 8927.1^n and 1.21^m come out bit for bit as the model defines them.
#pragma once

#include <cstdint>

namespace ice {

inline double ipow(double x, std::int32_t m) {
    unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
    double y = (n % 2u) != 0u ? x : 1.0;
    while ((n >>= 1u) != 0u) {
        x = x * x;
        if ((n % 2u) != 0u) y = y * x;
    }
    return m < 0 ? 1.0 / y : y;
}

}  // namespace ice
