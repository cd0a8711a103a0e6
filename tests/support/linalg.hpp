// Small linear-algebra references for the solver tests: a system in primary
// storage built from its entries, its product with a vector, and a dense LU
// solve with partial pivoting.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "solver/krylov.hpp"

namespace testsupport {

struct Entry {
    int row;  // 1-based
    int col;  // 1-based
    double val;
};

// Primary storage of n rows and maxnz entries a row (row index fastest).
struct Primary {
    int n = 0;
    int maxnz = 0;
    std::vector<double> coef;
    std::vector<std::int32_t> jcoef;

    Primary(int rows, int nz) : n(rows), maxnz(nz), coef(static_cast<std::size_t>(rows) * nz, 0.0),
                                jcoef(static_cast<std::size_t>(rows) * nz, 0) {}
    double& c(int k, int m) { return coef[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(m - 1) * n]; }
    std::int32_t& j(int k, int m) { return jcoef[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(m - 1) * n]; }
    ice::solver::PrimaryMatrix view() const { return {n, n, maxnz, coef.data(), jcoef.data()}; }

    // Stores the entries: the diagonal in entry 1, the others in the order
    // given, after `skip` empty entries of each row.
    static Primary from_entries(int rows, int nz, const std::vector<Entry>& es, int skip = 0) {
        Primary p(rows, nz);
        std::vector<int> next(static_cast<std::size_t>(rows) + 1, 2 + skip);
        for (int k = 1; k <= rows; ++k) p.j(k, 1) = k;
        for (const auto& e : es) {
            if (e.row == e.col) {
                p.c(e.row, 1) += e.val;
                continue;
            }
            int& m = next[static_cast<std::size_t>(e.row)];
            if (m > nz) throw std::runtime_error("row too long for the storage");
            p.c(e.row, m) = e.val;
            p.j(e.row, m) = e.col;
            ++m;
        }
        return p;
    }

    std::vector<double> times(const std::vector<double>& x) const {
        std::vector<double> y(static_cast<std::size_t>(n), 0.0);
        for (int m = 1; m <= maxnz; ++m)
            for (int k = 1; k <= n; ++k) {
                const std::size_t e = static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(m - 1) * n;
                if (jcoef[e] != 0) y[static_cast<std::size_t>(k - 1)] += coef[e] * x[static_cast<std::size_t>(jcoef[e] - 1)];
            }
        return y;
    }

    std::vector<double> dense() const {
        std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
        for (int m = 1; m <= maxnz; ++m)
            for (int k = 1; k <= n; ++k) {
                const std::size_t e = static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(m - 1) * n;
                if (jcoef[e] != 0) a[static_cast<std::size_t>(k - 1) * n + static_cast<std::size_t>(jcoef[e] - 1)] += coef[e];
            }
        return a;
    }
};

inline double norm2(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x) s += v * v;
    return std::sqrt(s);
}

// ||b - A x|| / ||b||.
inline double relative_residual(const Primary& a, const std::vector<double>& b, const std::vector<double>& x) {
    auto ax = a.times(x);
    for (std::size_t k = 0; k < ax.size(); ++k) ax[k] = b[k] - ax[k];
    return norm2(ax) / norm2(b);
}

// max |x - y| / max |y|.
inline double relative_difference(const std::vector<double>& x, const std::vector<double>& y) {
    double d = 0.0, s = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        d = std::fmax(d, std::fabs(x[k] - y[k]));
        s = std::fmax(s, std::fabs(y[k]));
    }
    return d / s;
}

// Solves the dense row-major n x n system a x = b by LU with partial pivoting.
inline std::vector<double> dense_solve(std::vector<double> a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[piv * n + c])) piv = r;
        if (piv != c) {
            for (std::size_t q = 0; q < n; ++q) std::swap(a[c * n + q], a[piv * n + q]);
            std::swap(b[c], b[piv]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            if (f == 0.0) continue;
            for (std::size_t q = c; q < n; ++q) a[r * n + q] -= f * a[c * n + q];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (std::size_t r = n; r-- > 0;) {
        double s = b[r];
        for (std::size_t q = r + 1; q < n; ++q) s -= a[r * n + q] * x[q];
        x[r] = s / a[r * n + r];
    }
    return x;
}

}  // namespace testsupport
