// The portable build of the temperature step's kernels: four lanes as two pairs of
// SSE2 doubles.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "thermo/thermokernel.hpp"

namespace ice {

namespace {

// Wraps pairs of two-lane vectors in a small set of arithmetic, comparison, load, store and select
// helpers, then includes the kernel header inside the same unnamed namespace. The header's code
// therefore compiles against these definitions, which must come before it and stay private to this
// translation unit. The exported functions only forward their job.
constexpr int L = kPortableLanes;

using P2 = double __attribute__((vector_size(16)));
using M2 = std::int64_t __attribute__((vector_size(16)));

struct V {
    P2 lo, hi;
};
// Comparison result: a true lane has all 64 bits set and a false lane none, so & and ~ act as
// logical operators.
struct VM {
    M2 lo, hi;
};

inline V operator+(V a, V b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline V operator-(V a, V b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline V operator*(V a, V b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline V operator/(V a, V b) { return {a.lo / b.lo, a.hi / b.hi}; }
inline V operator-(V a) { return {-a.lo, -a.hi}; }
inline VM operator<(V a, V b) { return {a.lo < b.lo, a.hi < b.hi}; }
inline VM operator>(V a, V b) { return {a.lo > b.lo, a.hi > b.hi}; }
inline VM operator>=(V a, V b) { return {a.lo >= b.lo, a.hi >= b.hi}; }
inline VM operator==(V a, V b) { return {a.lo == b.lo, a.hi == b.hi}; }
inline VM operator!=(V a, V b) { return {a.lo != b.lo, a.hi != b.hi}; }
inline VM operator&(VM a, VM b) { return {a.lo & b.lo, a.hi & b.hi}; }
inline VM operator~(VM a) { return {~a.lo, ~a.hi}; }

// memcpy lets p have any alignment; p[0] to p[3] must be readable.
inline V vld(const double* p) {
    V v;
    std::memcpy(&v.lo, p, sizeof v.lo);
    std::memcpy(&v.hi, p + 2, sizeof v.hi);
    return v;
}
inline void vst(double* p, V v) {
    std::memcpy(p, &v.lo, sizeof v.lo);
    std::memcpy(p + 2, &v.hi, sizeof v.hi);
}
inline V vsplat(double x) { return {P2{x, x}, P2{x, x}}; }
// Picks per lane, but both a and b are already computed in full, including lanes that are then
// discarded.
inline V vsel(VM m, V a, V b) { return {m.lo ? a.lo : b.lo, m.hi ? a.hi : b.hi}; }
inline V vabs(V x) {
    // Clears only the sign bit, so -0.0 becomes 0.0 and a NaN stays NaN.
    const M2 keep = ~M2{INT64_MIN, INT64_MIN};
    M2 lo, hi;
    std::memcpy(&lo, &x.lo, sizeof lo);
    std::memcpy(&hi, &x.hi, sizeof hi);
    lo &= keep;
    hi &= keep;
    std::memcpy(&x.lo, &lo, sizeof lo);
    std::memcpy(&x.hi, &hi, sizeof hi);
    return x;
}
// q must be 0 to 3; lane 3, for example, is hi[1].
inline double vlane(V v, int q) { return q < 2 ? v.lo[q] : v.hi[q - 2]; }
inline void vset(V& v, int q, double x) {
    if (q < 2)
        v.lo[q] = x;
    else
        v.hi[q - 2] = x;
}

#include "thermo/thermokernel_impl.hpp"

}  // namespace

void thick_group_portable(ThickGroupJob& job) { run_group(job); }

void vertical_velocity_row_portable(const WRowJob& job) { w_row(job); }

bool thick_group_avx2_available() { return __builtin_cpu_supports("avx2"); }

bool thick_group_avx512_available() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

}  // namespace ice
