#include "solver/ssor.hpp"
#include "solver/ssor_sweeps.hpp"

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
    lcoef_ = ucoef_ = pcoef_ = nullptr;
    lcol_ = ucol_ = pcol_ = nullptr;
    lslots_ = uslots_ = lag_ = 0;
    // One pass over the storage checks it, works out the diagonal factors
    // and, with index work space, makes the row-by-row copy (doubles after
    // the diagonal factors, integers from the start) and counts the nonzero
    // couplings of each triangle. The checks: the diagonal of row k in
    // entry 1 with column k, finite and not 0; the other entries finite,
    // with a column in 1..n other than k, or empty (coefficient 0).
    double* pc = work + 2 * np;
    std::int32_t* pj = iwork;
    bool bad_storage = false, bad_diagonal = false, not_finite = false;
    int nl = 0, nu = 0, lag = 0;
    for (int k = 1; k <= n; ++k) {
        const double d = a.coef[k - 1];
        bad_storage |= a.jcoef[k - 1] != k;
        bad_diagonal |= !std::isfinite(d) || d == 0.0;
        inv_[k] = omega / d;
        mid_[k] = (2.0 - omega) * (d / omega);
        int l = 0, u = 0;
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            bad_storage |= col < 0 || col > n || col == k || (col == 0 && c != 0.0);
            not_finite |= !std::isfinite(c);
            if (iwork == nullptr) continue;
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
    if (bad_storage) return kBadArgument;
    if (bad_diagonal) return kBadDiagonal;
    if (not_finite) return kNonFiniteInput;
    if (iwork == nullptr) return kConverged;
    // The lower and the upper slots (each at most off a row) after the copy,
    // filled from it.
    const std::size_t cap = off * static_cast<std::size_t>(n);
    const std::size_t sl = static_cast<std::size_t>(nl), su = static_cast<std::size_t>(nu);
    double* lc = pc + cap;
    double* uc = lc + sl * static_cast<std::size_t>(n);
    std::int32_t* lj = pj + cap;
    std::int32_t* uj = lj + sl * static_cast<std::size_t>(n);
    for (int k = 1; k <= n; ++k) {
        const std::size_t row = static_cast<std::size_t>(k - 1);
        std::size_t l = 0, u = 0;
        for (std::size_t m = 0; m < off; ++m) {
            const std::int32_t col = pj[row * off + m];
            const double c = pc[row * off + m];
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
// triangle and the empty ones as 0, s starting from the row's input.
double Ssor::forward_row(int k, double s, const double* out) const {
    const std::size_t nd = static_cast<std::size_t>(a_->ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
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
    for (int k = 1; k <= n; ++k) out[k] = forward_row(k, in[k], out) * inv_[k];
    // Backward sweep (D/w + U) out = ((2 - w) D/w) y.
    for (int k = n; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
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
    Given g{in};
    sweeps<false, true>(g, out, nullptr);
}

void Ssor::apply_product(const double* in, double* out, double* y) const {
    Given g{in};
    apply_product_rows(g, out, y);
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
        for (int k = 1; k <= a.n; ++k) y[k] = detail::product_row<8>(k, a.coef, pcoef_, pcol_, off_, x);
    else
        for (int k = 1; k <= a.n; ++k) y[k] = detail::product_row<0>(k, a.coef, pcoef_, pcol_, off_, x);
}

}  // namespace ice::solver
