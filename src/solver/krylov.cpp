#include "solver/krylov.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "solver/ssor.hpp"
#include "solver/ssor_sweeps.hpp"

namespace ice::solver {

namespace {

using std::size_t;

bool finite(double v) { return std::isfinite(v); }

double dot(const double* x, const double* y, int n) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += x[k] * y[k];
    return s;
}

double norm(const double* x, int n) { return std::sqrt(dot(x, x, n)); }

// Work vectors of n + 1 reals, entry 0 kept at 0.
struct Vectors {
    double* base;
    size_t np;
    double* operator[](size_t i) const { return base + i * np; }
};

// The system, its right-hand side and iterate, and the two operators.
struct Problem {
    const PrimaryMatrix& a;
    const Ssor& m;
    std::span<const double> b;
    std::span<double> x;
    double bnorm;
};

// res := b - A x, worked out from the iterate, with `scratch` as a padded
// copy of x. Returns ||res|| / ||b||.
double true_residual(const Problem& p, double* res, double* scratch) {
    const int n = p.a.n;
    for (int k = 1; k <= n; ++k) scratch[k] = p.x[static_cast<size_t>(k - 1)];
    p.m.product(scratch, res);
    for (int k = 1; k <= n; ++k) res[k] = p.b[static_cast<size_t>(k - 1)] - res[k];
    return norm(res, n) / p.bnorm;
}

Result done(int status, int it, double value) { return Result{status, it, value}; }

// Inputs of the preconditioner that BiCGSTAB works out row by row as the
// forward sweep takes them (each row once, in order, before the sweep
// writes it), with the arithmetic of the passes over the vectors they
// replace.

// The first direction of a cycle: p := r.
struct FirstDirection {
    double* p;
    const double* r;
    double operator()(int k) const {
        p[k] = r[k];
        return p[k];
    }
    const double* values() const { return p; }
};

// p := r + beta (p - omega A M^-1 p).
struct NextDirection {
    double* p;
    const double* r;
    const double* av;
    double beta, om;
    double operator()(int k) const {
        p[k] = r[k] + beta * (p[k] - om * av[k]);
        return p[k];
    }
    const double* values() const { return p; }
};

// The half step: r := r - alpha A M^-1 p and x := x + alpha M^-1 p (ph,
// still the earlier output when row k is taken), with the square sum of
// the new r in row order. x holds rows 1..n at 0..n-1.
struct HalfStep {
    double* r;
    const double* av;
    const double* ph;
    double* x;
    double alpha;
    double ssq = 0.0;
    double operator()(int k) {
        r[k] -= alpha * av[k];
        x[k - 1] += alpha * ph[k];
        ssq += r[k] * r[k];
        return r[k];
    }
    const double* values() const { return r; }
};

// BiCGSTAB with the preconditioner on the right: A M^-1 y = b, x = M^-1 y.
// A breakdown of the recurrences (the shadow residual orthogonal to the
// residual or to A M^-1 p, or a zero step omega) restarts them from the
// current residual; a breakdown straight after a restart is a breakdown of
// the method. When the updated residual says the tolerance is met, the true
// residual decides; when it is not met after all, the true residual replaces
// the updated one and the iteration goes on.
//
// The preconditioner writes into ph, with the product A ph into av or t,
// and ph's earlier values are then always finite, as that application asks:
// ph holds the copy of the iterate that the last true residual made
// (finite, since that residual was: a non-finite entry of x gives a
// non-finite entry of A x) or the result of the last application, whose
// product is the next thing summed (sigma, or tt and ts): a non-finite
// entry would have made that sum non-finite and ended the solve.
Result bicgstab(const Problem& pr, const Settings& s, Vectors v) {
    const int n = pr.a.n;
    double* r = v[0];
    double* rh = v[1];
    double* p = v[2];
    double* av = v[3];
    double* ph = v[4];
    double* t = v[5];
    auto xk = [&](int k) -> double& { return pr.x[static_cast<size_t>(k - 1)]; };

    double res = true_residual(pr, r, ph);
    if (!finite(res)) return done(kNonFiniteIterate, 0, res);
    if (res <= s.zeta) return done(kConverged, 0, res);

    const double lim = s.zeta * pr.bnorm;
    double rho_prev = 1.0, alpha = 1.0, om = 1.0, rh_sq = 0.0;
    // rho of the next step, summed with the last update of r when r is
    // not replaced after it.
    double rho_next = 0.0;
    bool have_rho = false;
    bool fresh = true;
    int it = 0;
    while (it < s.itmax) {
        // (A fresh shadow residual, its square sum and rho in one pass: the
        // same sums, each in the order 1..n.)
        double rho = 0.0;
        if (fresh) {
            double sq = 0.0;
            for (int k = 1; k <= n; ++k) {
                rh[k] = r[k];
                sq += rh[k] * rh[k];
                rho += rh[k] * r[k];
            }
            rh_sq = sq;
        } else {
            rho = have_rho ? rho_next : dot(rh, r, n);
        }
        have_rho = false;
        if (!finite(rho)) return done(kNonFiniteIterate, it, rho);
        // The new direction p, worked out row by row as the preconditioner's
        // forward sweep takes it.
        if (fresh) {
            FirstDirection in{p, r};
            pr.m.apply_product_rows(in, ph, av);
        } else {
            if (std::fabs(rho) < DBL_EPSILON * DBL_EPSILON * rh_sq) {
                fresh = true;
                continue;
            }
            const double beta = (rho / rho_prev) * (alpha / om);
            NextDirection in{p, r, av, beta, om};
            pr.m.apply_product_rows(in, ph, av);
        }
        const double sigma = dot(rh, av, n);
        if (!finite(sigma)) return done(kNonFiniteIterate, it, sigma);
        if (sigma == 0.0) {
            if (fresh) return done(kBreakdown, it, res);
            fresh = true;
            continue;
        }
        alpha = rho / sigma;
        // The half step s = r - alpha A M^-1 p (kept in r) and its square
        // sum, worked out as the next application takes s; when s turns out
        // to meet the tolerance but the true residual does not, the true
        // residual replaces it and is preconditioned afresh.
        HalfStep half{r, av, ph, pr.x.data(), alpha};
        pr.m.apply_product_rows(half, ph, t);
        const double snorm = std::sqrt(half.ssq);
        if (!finite(snorm)) return done(kNonFiniteIterate, it + 1, snorm);
        if (snorm <= lim) {
            res = true_residual(pr, t, ph);
            if (!finite(res)) return done(kNonFiniteIterate, it + 1, res);
            if (res <= s.zeta) return done(kConverged, it + 1, res);
            for (int k = 1; k <= n; ++k) r[k] = t[k];
            pr.m.apply_product(r, ph, t);
        }
        double tt = 0.0, ts = 0.0;
        for (int k = 1; k <= n; ++k) {
            tt += t[k] * t[k];
            ts += t[k] * r[k];
        }
        if (!finite(tt) || !finite(ts)) return done(kNonFiniteIterate, it + 1, tt);
        if (tt == 0.0) return done(kBreakdown, it + 1, res);  // A M^-1 s = 0 with s not 0
        om = ts / tt;
        double rsq = 0.0, rhr = 0.0;
        for (int k = 1; k <= n; ++k) {
            xk(k) += om * ph[k];
            r[k] -= om * t[k];
            rsq += r[k] * r[k];
            rhr += rh[k] * r[k];
        }
        ++it;
        const double rnorm = std::sqrt(rsq);
        if (!finite(rnorm)) return done(kNonFiniteIterate, it, rnorm);
        if (rnorm <= lim) {
            res = true_residual(pr, t, ph);
            if (!finite(res)) return done(kNonFiniteIterate, it, res);
            if (res <= s.zeta) return done(kConverged, it, res);
            for (int k = 1; k <= n; ++k) r[k] = t[k];
        } else {
            rho_next = rhr;
            have_rho = true;
        }
        rho_prev = rho;
        fresh = om == 0.0;
    }
    res = true_residual(pr, t, ph);
    if (!finite(res)) return done(kNonFiniteIterate, it, res);
    return done(res <= s.zeta ? kConverged : kNotConverged, it, res);
}

// GMRES restarted after ns1 directions, the preconditioner on the right.
// The Arnoldi basis is orthogonalised by modified Gram-Schmidt and the
// least-squares problem reduced by Givens rotations as it grows, whose last
// entry estimates the residual. A cycle ends when the estimate meets the
// tolerance, when ns1 directions are used or at the iteration limit; the
// next cycle starts from the true residual of the updated iterate, which
// decides convergence. Iterations count directions over all cycles.
//
// The preconditioner writes each new direction into z, with its product
// into the next basis vector, and z's earlier values are then finite, as
// that application asks: the copy of the iterate made by the cycle's true
// residual (finite, since the residual was) or the direction before, whose
// product would otherwise have made the next Hessenberg column, and so the
// rotated entry rr, non-finite and ended the solve. The update of the
// iterate at the end of a cycle runs in place on z, which nothing has
// checked: that application checks it itself.
Result gmres(const Problem& pr, const Settings& s, Vectors v, double* small) {
    const int n = pr.a.n;
    const int m = s.ns1;
    const size_t ms = static_cast<size_t>(m);
    double* z = v[0];
    auto basis = [&](int i) { return v[static_cast<size_t>(i) + 1]; };
    double* h = small;             // Hessenberg matrix, (m + 1) x m, column j at j (m + 1)
    double* cs = h + (ms + 1) * ms;
    double* sn = cs + ms;
    double* g = sn + ms;           // m + 1
    double* y = g + ms + 1;        // m
    auto H = [&](int i, int j) -> double& { return h[static_cast<size_t>(i) + static_cast<size_t>(j) * (ms + 1)]; };
    auto xk = [&](int k) -> double& { return pr.x[static_cast<size_t>(k - 1)]; };

    const double lim = s.zeta * pr.bnorm;
    int it = 0;
    for (;;) {
        double* v0 = basis(0);
        const double res = true_residual(pr, v0, z);
        if (!finite(res)) return done(kNonFiniteIterate, it, res);
        if (res <= s.zeta) return done(kConverged, it, res);
        if (it >= s.itmax) return done(kNotConverged, it, res);
        const double beta = norm(v0, n);
        for (int k = 1; k <= n; ++k) v0[k] /= beta;
        g[0] = beta;
        int j = 0;
        while (j < m && it < s.itmax) {
            double* w = basis(j + 1);
            pr.m.apply_product(basis(j), z, w);
            // Modified Gram-Schmidt; each pass that takes out one direction
            // also sums the product with the next one (or the square sum
            // after the last), the same sums as separate passes.
            double next = dot(w, basis(0), n);
            for (int i = 0; i <= j; ++i) {
                const double* vi = basis(i);
                const double hij = next;
                H(i, j) = hij;
                const double* vn = i < j ? basis(i + 1) : w;
                double sum = 0.0;
                for (int k = 1; k <= n; ++k) {
                    w[k] -= hij * vi[k];
                    sum += w[k] * vn[k];
                }
                next = sum;
            }
            const double hn = std::sqrt(next);
            H(j + 1, j) = hn;
            for (int i = 0; i < j; ++i) {
                const double a = H(i, j), b = H(i + 1, j);
                H(i, j) = cs[i] * a + sn[i] * b;
                H(i + 1, j) = -sn[i] * a + cs[i] * b;
            }
            const double a = H(j, j), b = H(j + 1, j);
            const double rr = std::sqrt(a * a + b * b);
            if (!finite(rr) || !finite(g[j])) return done(kNonFiniteIterate, it, rr);
            if (rr == 0.0) return done(kBreakdown, it, res);  // A M^-1 v(j) in the span of the basis before it
            cs[j] = a / rr;
            sn[j] = b / rr;
            H(j, j) = rr;
            H(j + 1, j) = 0.0;
            g[j + 1] = -sn[j] * g[j];
            g[j] = cs[j] * g[j];
            ++it;
            ++j;
            if (hn == 0.0 || std::fabs(g[j]) <= lim) break;
            for (int k = 1; k <= n; ++k) w[k] /= hn;
        }
        // y := R^-1 g over the j directions of this cycle; x += M^-1 (V y).
        for (int i = j - 1; i >= 0; --i) {
            double sum = g[i];
            for (int l = i + 1; l < j; ++l) sum -= H(i, l) * y[l];
            y[i] = sum / H(i, i);
        }
        for (int k = 1; k <= n; ++k) z[k] = 0.0;
        for (int i = 0; i < j; ++i) {
            const double* vi = basis(i);
            const double yi = y[i];
            for (int k = 1; k <= n; ++k) z[k] += yi * vi[k];
        }
        pr.m.apply(z, z);
        for (int k = 1; k <= n; ++k) xk(k) += z[k];
    }
}

bool settings_usable(const Settings& s) {
    if (s.itmax < 0 || !(s.zeta > 0.0) || !finite(s.zeta)) return false;
    if (!(s.omega > 0.0 && s.omega < 2.0)) return false;
    return s.accelerator != Accelerator::gmres || s.ns1 >= 1;
}

}  // namespace

Result solve(const PrimaryMatrix& a, std::span<const double> rhs, std::span<double> x, const Settings& s,
             std::span<double> work, std::span<std::int32_t> iwork) {
    const int n = a.n;
    if (n < 1 || n > a.ndim || a.maxnz < 1 || a.coef == nullptr || a.jcoef == nullptr) return done(kBadArgument, 0, 0.0);
    if (rhs.size() < static_cast<size_t>(n) || x.size() < static_cast<size_t>(n) || !settings_usable(s))
        return done(kBadArgument, 0, 0.0);
    if (work.size() < workspace_size(n, a.maxnz, s)) return done(kWorkTooSmall, 0, 0.0);

    // The storage is checked by the preconditioner's build, in its pass
    // over it.
    Ssor m;
    std::int32_t* index = iwork.size() >= index_workspace_size(n, a.maxnz) ? iwork.data() : nullptr;
    if (const int status = m.build(a, s.omega, work.data(), index); status != kConverged) return done(status, 0, 0.0);
    double bsq = 0.0;
    for (int k = 0; k < n; ++k) {
        if (!finite(rhs[static_cast<size_t>(k)]) || !finite(x[static_cast<size_t>(k)])) return done(kNonFiniteInput, 0, 0.0);
        bsq += rhs[static_cast<size_t>(k)] * rhs[static_cast<size_t>(k)];
    }
    const double bnorm = std::sqrt(bsq);
    if (!finite(bnorm)) return done(kNonFiniteInput, 0, 0.0);
    if (bnorm == 0.0) {
        // The solution of a nonsingular system with a zero right-hand side.
        for (int k = 0; k < n; ++k) x[static_cast<size_t>(k)] = 0.0;
        return done(kConverged, 0, 0.0);
    }

    // Each vector is written before it is read, rows 1..n; entry 0 of every
    // vector is kept at +0, whatever an earlier solve left in the work space
    // (the sweeps and products read it for an empty entry, and the
    // preconditioner's padding slots).
    const size_t vectors = accelerator_vectors(s);
    const size_t np = static_cast<size_t>(n) + 1;
    Vectors v{work.data() + Ssor::workspace_size(n, a.maxnz), np};
    for (size_t i = 0; i < vectors; ++i) v[i][0] = 0.0;
    const Problem pr{a, m, rhs, x, bnorm};
    if (s.accelerator == Accelerator::gmres) return gmres(pr, s, v, v[accelerator_vectors(s)]);
    return bicgstab(pr, s, v);
}

}  // namespace ice::solver
