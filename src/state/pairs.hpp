// Two doubles side by side in one SSE2 register (part of every x86-64
// processor), each lane worked with exactly the operations of one double:
// two independent quotients, products or sums in one instruction, with the
// bits of each. Loads and stores are unaligned.
#pragma once

#include <cstring>

namespace ice {

using D2 = double __attribute__((vector_size(16)));

inline D2 ld2(const double* p) {
    D2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void st2(double* p, D2 v) { std::memcpy(p, &v, sizeof v); }
inline D2 splat2(double x) { return D2{x, x}; }

}  // namespace ice
