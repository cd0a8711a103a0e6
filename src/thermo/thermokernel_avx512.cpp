// The AVX-512 build of the temperature step's kernels: eight lanes in one
// register.
// This file alone is compiled for AVX-512 (foundation, vector length and
// doubleword/quadword extensions; no fused multiply-add, so every product
// and sum is rounded on its own as in the other builds); the temperature
// step calls it only on processors that have these. It defines nothing but
// internal functions and its entry points, so no AVX-512 instruction
// reaches code that the other files share.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "thermo/thermokernel.hpp"

namespace ice {

namespace {

constexpr int L = kAvx512Lanes;

using V = double __attribute__((vector_size(64)));
using VM = std::int64_t __attribute__((vector_size(64)));

inline V vld(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void vst(double* p, V v) { std::memcpy(p, &v, sizeof v); }
inline V vsplat(double x) { return V{x, x, x, x, x, x, x, x}; }
inline V vsel(VM m, V a, V b) { return m ? a : b; }
inline V vabs(V x) {
    VM b;
    std::memcpy(&b, &x, sizeof b);
    b &= ~VM{INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN};
    std::memcpy(&x, &b, sizeof x);
    return x;
}
inline double vlane(V v, int q) { return v[q]; }
inline void vset(V& v, int q, double x) { v[q] = x; }

#include "thermo/thermokernel_impl.hpp"

}  // namespace

void thick_group_avx512(ThickGroupJob& job) { run_group(job); }

void vertical_velocity_row_avx512(const WRowJob& job) { w_row(job); }

}  // namespace ice
