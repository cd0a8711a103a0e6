#include "solver/ssor.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace ice::solver {

void matvec(const PrimaryMatrix& a, const double* x, double* y) {
    const int n = a.n;
    const std::size_t nd = static_cast<std::size_t>(a.ndim);
    // Entry by entry over all rows, so that the inner loop runs along the
    // storage; each row still sums its entries in the order 1..maxnz.
    const double* d = a.coef;
    for (int k = 1; k <= n; ++k) y[k] = d[k - 1] * x[k];
    for (int m = 1; m < a.maxnz; ++m) {
        const double* c = a.coef + static_cast<std::size_t>(m) * nd;
        const std::int32_t* j = a.jcoef + static_cast<std::size_t>(m) * nd;
        for (int k = 1; k <= n; ++k) y[k] += c[k - 1] * x[j[k - 1]];
    }
}

namespace {

// True when no entry of v(lo..hi) is infinite or NaN (all exponent bits set).
bool all_finite(const double* v, int lo, int hi) {
    std::uint64_t bad = 0;
    for (int k = lo; k <= hi; ++k) {
        std::uint64_t b;
        std::memcpy(&b, v + k, sizeof b);
        bad |= ~b & 0x7ff0000000000000ull ? 0 : 1;
    }
    return bad == 0;
}

}  // namespace

int Ssor::build(const PrimaryMatrix& a, double omega, double* work, std::int32_t* iwork) {
    a_ = &a;
    off_ = a.maxnz - 1;
    const int n = a.n;
    const std::size_t np = static_cast<std::size_t>(n) + 1;
    const std::size_t nd = static_cast<std::size_t>(a.ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
    inv_ = work;
    mid_ = work + np;
    inv_[0] = 0.0;
    mid_[0] = 0.0;
    for (int k = 1; k <= n; ++k) {
        const double d = a.coef[k - 1];
        if (d == 0.0) return kBadDiagonal;
        inv_[k] = omega / d;
        mid_[k] = (2.0 - omega) * (d / omega);
    }
    lcoef_ = ucoef_ = pcoef_ = nullptr;
    lcol_ = ucol_ = pcol_ = nullptr;
    lslots_ = uslots_ = lag_ = 0;
    if (iwork == nullptr) return kConverged;
    // Doubles after the diagonal factors: the row-by-row copy of all
    // off-diagonal entries, then the lower and the upper slots (each at most
    // off a row). Integers: their columns in the same order.
    const std::size_t cap = off * static_cast<std::size_t>(n);
    double* pc = work + 2 * np;
    std::int32_t* pj = iwork;
    int nl = 0, nu = 0, lag = 0;
    for (int k = 1; k <= n; ++k) {
        int l = 0, u = 0;
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            const std::size_t r = static_cast<std::size_t>(k - 1) * off + (m - 1);
            pc[r] = c;
            pj[r] = col;
            if (col > 0) lag = std::max(lag, k - col);
            if (c != 0.0) {
                if (col < k)
                    ++l;
                else
                    ++u;
            }
        }
        nl = std::max(nl, l);
        nu = std::max(nu, u);
    }
    const std::size_t sl = static_cast<std::size_t>(nl), su = static_cast<std::size_t>(nu);
    double* lc = pc + cap;
    double* uc = lc + sl * static_cast<std::size_t>(n);
    std::int32_t* lj = pj + cap;
    std::int32_t* uj = lj + sl * static_cast<std::size_t>(n);
    for (int k = 1; k <= n; ++k) {
        const std::size_t row = static_cast<std::size_t>(k - 1);
        std::size_t l = 0, u = 0;
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = row + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            if (c == 0.0) continue;
            if (col < k) {
                lc[row * sl + l] = c;
                lj[row * sl + l++] = col;
            } else {
                uc[row * su + u] = c;
                uj[row * su + u++] = col;
            }
        }
        for (; l < sl; ++l) {
            lc[row * sl + l] = 0.0;
            lj[row * sl + l] = 0;
        }
        for (; u < su; ++u) {
            uc[row * su + u] = 0.0;
            uj[row * su + u] = 0;
        }
    }
    lslots_ = nl;
    uslots_ = nu;
    lag_ = lag;
    lcoef_ = lc;
    ucoef_ = uc;
    pcoef_ = pc;
    lcol_ = lj;
    ucol_ = uj;
    pcol_ = pj;
    return kConverged;
}

// Row k of the forward sweep over all its entries, those of the upper
// triangle and the empty ones as 0.
double Ssor::forward_row(int k, const double* in, const double* out) const {
    const std::size_t nd = static_cast<std::size_t>(a_->ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
    double s = in[k];
    for (std::size_t m = 1; m <= off; ++m) {
        const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
        const std::int32_t col = a_->jcoef[e];
        const double lo = (col != 0 && col < k) ? a_->coef[e] : 0.0;
        s -= lo * out[col];
    }
    return s;
}

// Row k of the backward sweep over all its entries, s starting from
// ((2 - w) D/w) y.
double Ssor::backward_row(int k, const double* out) const {
    const std::size_t nd = static_cast<std::size_t>(a_->ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
    double s = mid_[k] * out[k];
    for (std::size_t m = 1; m <= off; ++m) {
        const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
        const std::int32_t col = a_->jcoef[e];
        const double hi = col > k ? a_->coef[e] : 0.0;
        s -= hi * out[col];
    }
    return s;
}

void Ssor::apply_full(const double* in, double* out) const {
    const int n = a_->n;
    // Forward sweep (D/w + L) y = in. The entries of the upper triangle are 0
    // in the lower part, so reading a later row's value (the input when the
    // sweep runs in place, a finite earlier value otherwise) adds nothing.
    for (int k = 1; k <= n; ++k) out[k] = forward_row(k, in, out) * inv_[k];
    // Backward sweep (D/w + U) out = ((2 - w) D/w) y.
    for (int k = n; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
}

namespace {

// s less the terms of one row's slots, in slot order. S is the slot count
// when known at compile time (written out), else the loop takes `slots`.
template <int S>
[[gnu::always_inline]] inline double less_slots(double s, const double* c, const std::int32_t* j, const double* v, int slots) {
    if constexpr (S > 0) {
        [&]<std::size_t... E>(std::index_sequence<E...>) { ((s -= c[E] * v[j[E]]), ...); }(
            std::make_index_sequence<static_cast<std::size_t>(S)>{});
    } else {
        for (int e = 0; e < slots; ++e) s -= c[e] * v[j[e]];
    }
    return s;
}

// Row k of y := A x from the row-by-row copy: the diagonal term, then the
// off entries of the row in entry order, as matvec sums them. O is the
// entry count a row when known at compile time (the row then one straight
// run of loads, products and sums), else the loop takes `off`.
template <int O>
[[gnu::always_inline]] inline double product_row(int k, const double* d, const double* c, const std::int32_t* j, int off, const double* x) {
    const std::size_t o = static_cast<std::size_t>(O > 0 ? O : off);
    c += static_cast<std::size_t>(k - 1) * o;
    j += static_cast<std::size_t>(k - 1) * o;
    double s = d[k - 1] * x[k];
    if constexpr (O > 0) {
        [&]<std::size_t... M>(std::index_sequence<M...>) { ((s += c[M] * x[j[M]]), ...); }(
            std::make_index_sequence<static_cast<std::size_t>(O)>{});
    } else {
        for (std::size_t m = 0; m < o; ++m) s += c[m] * x[j[m]];
    }
    return s;
}

}  // namespace

// The forward sweep from the lower slots. Checked: returns the first row
// whose result is not finite (n + 1 when none is), where the sweep stops;
// unchecked, it runs to the end and returns n + 1.
template <int S, bool Checked>
int Ssor::forward_compact(const double* in, double* out) const {
    const int n = a_->n;
    const std::size_t sl = static_cast<std::size_t>(lslots_);
    const double* c = lcoef_;
    const std::int32_t* j = lcol_;
    const int slots = lslots_;
    const double* inv = inv_;
    for (int k = 1; k <= n; ++k, c += sl, j += sl) {
        double s = less_slots<S>(in[k], c, j, out, slots);
        if (s == 0.0) s = forward_row(k, in, out);
        out[k] = s * inv[k];
        if constexpr (Checked) {
            if (!std::isfinite(out[k])) return k;
        }
    }
    return n + 1;
}

// The backward sweep from the upper slots. Checked: returns the first row
// (from the end) whose result is not finite (0 when none is); unchecked,
// it runs to the end and returns 0. With a product y
// (O entries a row, as in product_row), each row of y := A out is worked
// out as soon as the rows it reads are final: row k + lag_ after row k, so
// that the product runs in the time the sweep waits for its own results.
template <int S, int O, bool WithProduct, bool Checked>
int Ssor::backward_compact(double* out, double* y) const {
    const int n = a_->n;
    const std::size_t su = static_cast<std::size_t>(uslots_);
    const double* c = ucoef_ + static_cast<std::size_t>(n - 1) * su;
    const std::int32_t* j = ucol_ + static_cast<std::size_t>(n - 1) * su;
    const int lag = lag_, off = off_, slots = uslots_;
    const double* d = a_->coef;
    const double* pc = pcoef_;
    const std::int32_t* pj = pcol_;
    const double* inv = inv_;
    const double* mid = mid_;
    for (int k = n; k >= 1; --k, c -= su, j -= su) {
        double s = less_slots<S>(mid[k] * out[k], c, j, out, slots);
        if (s == 0.0) s = backward_row(k, out);
        out[k] = s * inv[k];
        if constexpr (Checked) {
            if (!std::isfinite(out[k])) return k;
        }
        if constexpr (WithProduct) {
            if (k + lag <= n) y[k + lag] = product_row<O>(k + lag, d, pc, pj, off, out);
        }
    }
    return 0;
}

// The forward sweep, then the backward sweep with the product of its result
// when y is given; returns the row below which the product is still to be
// worked out (0 when it is done).
template <bool WithProduct, bool Checked>
int Ssor::sweeps(const double* in, double* out, double* y) const {
    const int n = a_->n;
    // The model's systems have 4 slots a row in each triangle and 8
    // off-diagonal entries a row.
    int k = lslots_ == 4 ? forward_compact<4, Checked>(in, out) : forward_compact<0, Checked>(in, out);
    if (k <= n) {
        for (++k; k <= n; ++k) out[k] = forward_row(k, in, out) * inv_[k];
        for (k = n; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
        return n + 1;
    }
    if (uslots_ == 4 && off_ == 8)
        k = backward_compact<4, 8, WithProduct, Checked>(out, y);
    else
        k = backward_compact<0, 0, WithProduct, Checked>(out, y);
    const int done_from = std::min(n + 1, k + lag_ + 1);  // rows of y worked out: done_from..n
    for (--k; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
    return done_from;
}

void Ssor::apply(const double* in, double* out) const {
    const int n = a_->n;
    // The compact sweeps leave out terms 0 * v; that is exact while every
    // value they would have read is finite (see the class comment): their
    // own results, which they check as they go, and the values they read
    // beyond them, the earlier values of out (or in's, in place).
    if (lcoef_ == nullptr || !all_finite(out, 1, n)) {
        apply_full(in, out);
        return;
    }
    sweeps<false, true>(in, out, nullptr);
}

void Ssor::apply_product(const double* in, double* out, double* y) const {
    if (lcoef_ == nullptr) {
        apply_full(in, out);
        product(out, y);
        return;
    }
    // Unchecked sweeps: up to the first row whose result is not finite they
    // give the bits of the full sweeps, and that row's result too (the terms
    // they leave out have read only finite values until then, and a term
    // 0 * v with v finite changes no sum that is not zero).
    const int rest = sweeps<true, false>(in, out, y);
    if (off_ == 8)
        for (int k = rest - 1; k >= 1; --k) y[k] = product_row<8>(k, a_->coef, pcoef_, pcol_, off_, out);
    else
        for (int k = rest - 1; k >= 1; --k) y[k] = product_row<0>(k, a_->coef, pcoef_, pcol_, off_, out);
}

void Ssor::product(const double* x, double* y) const {
    const PrimaryMatrix& a = *a_;
    if (pcoef_ == nullptr) {
        matvec(a, x, y);
        return;
    }
    // Every entry is taken, so the bits are those of matvec whatever x
    // holds: no zero sum to work out again, no scan for values that are not
    // finite.
    if (off_ == 8)
        for (int k = 1; k <= a.n; ++k) y[k] = product_row<8>(k, a.coef, pcoef_, pcol_, off_, x);
    else
        for (int k = 1; k <= a.n; ++k) y[k] = product_row<0>(k, a.coef, pcoef_, pcol_, off_, x);
}

}  // namespace ice::solver
