#include "solver/ssor.hpp"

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
    lstart_ = lcol_ = ustart_ = ucol_ = pcol_ = nullptr;
    if (iwork == nullptr) return kConverged;
    // Doubles after the diagonal factors: the lower then the upper
    // coefficients (no more than off n together), then the row-by-row copy
    // of all off-diagonal entries. Integers: the two sets of row starts, the
    // lower then upper columns, then the columns of the copy.
    const std::size_t cap = off * static_cast<std::size_t>(n);
    double* lc = work + 2 * np;
    double* pc = lc + cap;
    std::int32_t* ls = iwork;
    std::int32_t* us = ls + np;
    std::int32_t* lj = us + np;
    std::int32_t* pj = lj + cap;
    std::int32_t nl = 0;
    ls[0] = 0;
    for (int k = 1; k <= n; ++k) {
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            const std::size_t r = static_cast<std::size_t>(k - 1) * off + (m - 1);
            pc[r] = c;
            pj[r] = col;
            if (c != 0.0 && col < k) {
                lc[nl] = c;
                lj[nl++] = col;
            }
        }
        ls[k] = nl;
    }
    double* uc = lc + nl;
    std::int32_t* uj = lj + nl;
    std::int32_t nu = 0;
    us[0] = 0;
    for (int k = 1; k <= n; ++k) {
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            if (c != 0.0 && col > k) {
                uc[nu] = c;
                uj[nu++] = col;
            }
        }
        us[k] = nu;
    }
    lcoef_ = lc;
    ucoef_ = uc;
    pcoef_ = pc;
    lstart_ = ls;
    lcol_ = lj;
    ustart_ = us;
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

void Ssor::apply(const double* in, double* out) const {
    const int n = a_->n;
    // The compact sweeps leave out terms 0 * v; that is exact while every
    // value they would have read is finite (see the class comment).
    if (lcoef_ == nullptr || !all_finite(in, 1, n) || !all_finite(out, 0, n)) {
        apply_full(in, out);
        return;
    }
    int k = 1;
    for (; k <= n; ++k) {
        double s = in[k];
        for (std::int32_t e = lstart_[k - 1]; e < lstart_[k]; ++e) s -= lcoef_[e] * out[lcol_[e]];
        if (s == 0.0) s = forward_row(k, in, out);
        out[k] = s * inv_[k];
        if (!std::isfinite(out[k])) break;
    }
    if (k <= n) {
        for (++k; k <= n; ++k) out[k] = forward_row(k, in, out) * inv_[k];
        for (k = n; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
        return;
    }
    for (k = n; k >= 1; --k) {
        double s = mid_[k] * out[k];
        for (std::int32_t e = ustart_[k - 1]; e < ustart_[k]; ++e) s -= ucoef_[e] * out[ucol_[e]];
        if (s == 0.0) s = backward_row(k, out);
        out[k] = s * inv_[k];
        if (!std::isfinite(out[k])) break;
    }
    if (k >= 1)
        for (--k; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
}

namespace {

// Rows 1..n of y := A x from the row-by-row copy: the diagonal term, then
// the off entries of the row in entry order, as matvec sums them.
void product_rows(const double* d, const double* c, const std::int32_t* j, int off, int n, const double* x,
                  double* y) {
    const std::size_t o = static_cast<std::size_t>(off);
    for (int k = 1; k <= n; ++k, c += o, j += o) {
        double s = d[k - 1] * x[k];
        for (std::size_t m = 0; m < o; ++m) s += c[m] * x[j[m]];
        y[k] = s;
    }
}

// The same with Off entries a row known at compile time, written out so
// that a row is one straight run of loads, products and sums.
template <std::size_t... M>
void product_rows_fixed(std::index_sequence<M...>, const double* d, const double* c, const std::int32_t* j, int n,
                        const double* x, double* y) {
    constexpr std::size_t o = sizeof...(M);
    for (int k = 1; k <= n; ++k, c += o, j += o) {
        double s = d[k - 1] * x[k];
        ((s += c[M] * x[j[M]]), ...);
        y[k] = s;
    }
}

}  // namespace

void Ssor::product(const double* x, double* y) const {
    const PrimaryMatrix& a = *a_;
    if (pcoef_ == nullptr) {
        matvec(a, x, y);
        return;
    }
    // Every entry is taken, so the bits are those of matvec whatever x
    // holds: no zero sum to work out again, no scan for values that are not
    // finite. The model's rows have 8 off-diagonal entries.
    if (off_ == 8)
        product_rows_fixed(std::make_index_sequence<8>{}, a.coef, pcoef_, pcol_, a.n, x, y);
    else
        product_rows(a.coef, pcoef_, pcol_, off_, a.n, x, y);
}

}  // namespace ice::solver
