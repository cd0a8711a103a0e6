#include "solver/ssor.hpp"

#include <cstddef>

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

std::size_t Ssor::workspace_size(int n, int maxnz) {
    const std::size_t np = static_cast<std::size_t>(n) + 1;
    const std::size_t off = static_cast<std::size_t>(maxnz > 1 ? maxnz - 1 : 0);
    return 2 * np + 2 * off * static_cast<std::size_t>(n);
}

int Ssor::build(const PrimaryMatrix& a, double omega, double* work) {
    a_ = &a;
    off_ = a.maxnz - 1;
    const int n = a.n;
    const std::size_t np = static_cast<std::size_t>(n) + 1;
    const std::size_t nd = static_cast<std::size_t>(a.ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
    inv_ = work;
    mid_ = work + np;
    low_ = work + 2 * np;
    up_ = low_ + off * static_cast<std::size_t>(n);
    inv_[0] = 0.0;
    mid_[0] = 0.0;
    for (int k = 1; k <= n; ++k) {
        const double d = a.coef[k - 1];
        if (d == 0.0) return kBadDiagonal;
        inv_[k] = omega / d;
        mid_[k] = (2.0 - omega) * (d / omega);
        double* lo = low_ + static_cast<std::size_t>(k - 1) * off;
        double* hi = up_ + static_cast<std::size_t>(k - 1) * off;
        for (std::size_t m = 1; m <= off; ++m) {
            const std::size_t e = static_cast<std::size_t>(k - 1) + m * nd;
            const std::int32_t col = a.jcoef[e];
            const double c = a.coef[e];
            lo[m - 1] = (col != 0 && col < k) ? c : 0.0;
            hi[m - 1] = col > k ? c : 0.0;
        }
    }
    return kConverged;
}

void Ssor::apply(const double* in, double* out) const {
    const int n = a_->n;
    const std::size_t nd = static_cast<std::size_t>(a_->ndim);
    const std::size_t off = static_cast<std::size_t>(off_);
    const std::int32_t* jc = a_->jcoef;
    // Forward sweep (D/w + L) y = in. The entries of the upper triangle are 0
    // in the lower copy, so reading a later row's value (the input when the
    // sweep runs in place, a finite earlier value otherwise) adds nothing.
    for (int k = 1; k <= n; ++k) {
        const double* lo = low_ + static_cast<std::size_t>(k - 1) * off;
        double s = in[k];
        for (std::size_t m = 1; m <= off; ++m) s -= lo[m - 1] * out[jc[static_cast<std::size_t>(k - 1) + m * nd]];
        out[k] = s * inv_[k];
    }
    // Backward sweep (D/w + U) out = ((2 - w) D/w) y.
    for (int k = n; k >= 1; --k) {
        const double* hi = up_ + static_cast<std::size_t>(k - 1) * off;
        double s = mid_[k] * out[k];
        for (std::size_t m = 1; m <= off; ++m) s -= hi[m - 1] * out[jc[static_cast<std::size_t>(k - 1) + m * nd]];
        out[k] = s * inv_[k];
    }
}

}  // namespace ice::solver
