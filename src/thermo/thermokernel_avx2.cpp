// The AVX2 build of the temperature step's kernels: four lanes in one
// register.
// This file alone is compiled for AVX2 (without fused multiply-add, so
// every product and sum is rounded on its own as in the portable build);
// the temperature step calls it only on processors that have AVX2. It
// defines nothing but internal functions and its entry point, so no
// AVX2 instruction reaches code that the other files share.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "thermo/thermokernel.hpp"

namespace ice {

namespace {

constexpr int L = kAvx2Lanes;

using V = double __attribute__((vector_size(32)));
using VM = std::int64_t __attribute__((vector_size(32)));

inline V vld(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void vst(double* p, V v) { std::memcpy(p, &v, sizeof v); }
inline V vsplat(double x) { return V{x, x, x, x}; }
inline V vsel(VM m, V a, V b) { return m ? a : b; }
inline V vabs(V x) {
    VM b;
    std::memcpy(&b, &x, sizeof b);
    b &= ~VM{INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN};
    std::memcpy(&x, &b, sizeof x);
    return x;
}
inline double vlane(V v, int q) { return v[q]; }
inline void vset(V& v, int q, double x) { v[q] = x; }

#include "thermo/thermokernel_impl.hpp"

}  // namespace

void thick_group_avx2(ThickGroupJob& job) { run_group(job); }

void vertical_velocity_row_avx2(const WRowJob& job) { w_row(job); }

}  // namespace ice
