// The sparse solver: SSOR-preconditioned BiCGSTAB and restarted GMRES on
// systems in primary storage, checked against a dense LU solve and against
// the residual worked out here; the iteration counts, and the refusals of
// singular, non-finite and malformed systems.
#include "solver/krylov.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/linalg.hpp"

namespace {

using ice::solver::Accelerator;
using ice::solver::Result;
using ice::solver::Settings;
using testsupport::Entry;
using testsupport::Primary;

// Convection-diffusion on an m x m grid with zero boundary values, central
// differences, cell Peclet numbers 2 gx and 2 gy (below 2: an M-matrix that
// is far from symmetric). The off-diagonal entries of a row are stored in a
// shuffled order after `skip` empty entries.
Primary convection_diffusion(int m, double gx, double gy, int skip, unsigned seed) {
    std::vector<Entry> es;
    std::mt19937 rng(seed);
    auto id = [m](int i, int j) { return i + (j - 1) * m; };
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= m; ++i) {
            std::vector<Entry> row;
            const int k = id(i, j);
            row.push_back({k, k, 4.0});
            if (i < m) row.push_back({k, id(i + 1, j), -1.0 + gx});
            if (i > 1) row.push_back({k, id(i - 1, j), -1.0 - gx});
            if (j < m) row.push_back({k, id(i, j + 1), -1.0 + gy});
            if (j > 1) row.push_back({k, id(i, j - 1), -1.0 - gy});
            std::shuffle(row.begin() + 1, row.end(), rng);
            es.insert(es.end(), row.begin(), row.end());
        }
    return Primary::from_entries(m * m, 9, es, skip);
}

std::vector<double> random_vector(std::size_t n, unsigned seed, double lo = -1.0, double hi = 1.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

struct Run {
    Result r;
    std::vector<double> x;
};

Run run(const Primary& a, const std::vector<double>& b, std::vector<double> x0, const Settings& s,
        double fill_work = 0.0) {
    std::vector<double> work(ice::solver::workspace_size(a.n, a.maxnz, s), fill_work);
    Run out{{}, std::move(x0)};
    out.r = ice::solver::solve(a.view(), b, out.x, s, work);
    return out;
}

Settings bicgstab(double zeta, int itmax = 160, double omega = 1.55) {
    return {Accelerator::bicgstab, itmax, zeta, 0, omega};
}
Settings gmres(double zeta, int ns1, int itmax = 160, double omega = 1.45) {
    return {Accelerator::gmres, itmax, zeta, ns1, omega};
}

TEST(SparseSolver, BothAcceleratorsReachTheToleranceOnAConvectionDiffusionSystem) {
    const Primary a = convection_diffusion(20, 0.6, -0.4, 2, 7u);
    const auto b = random_vector(static_cast<std::size_t>(a.n), 3u);
    const auto exact = testsupport::dense_solve(a.dense(), b);
    struct Case {
        const char* name;
        Settings s;
    };
    const std::vector<Case> cases = {
        {"BiCGSTAB", bicgstab(1e-10)},
        {"GMRES(5)", gmres(1e-10, 5)},
        {"GMRES(10)", gmres(1e-10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(a, b, std::vector<double>(b.size(), 0.0), c.s);
        ASSERT_EQ(out.r.status, ice::solver::kConverged);
        EXPECT_GT(out.r.iterations, 0);
        // The stopping value is the true relative residual of the solution returned.
        const double res = testsupport::relative_residual(a, b, out.x);
        EXPECT_LE(res, 1e-10);
        EXPECT_NEAR(out.r.stop_value, res, 1e-12);
        EXPECT_LT(testsupport::relative_difference(out.x, exact), 1e-8);
    }
}

// The count is the true one: the same solve limited to one iteration fewer
// stops at the limit, not converged, and GMRES counts its directions over
// its restarts.
TEST(SparseSolver, IterationCountsAreTrueCountsOverRestarts) {
    const Primary a = convection_diffusion(24, 0.7, 0.5, 0, 11u);
    const auto b = random_vector(static_cast<std::size_t>(a.n), 5u);
    const std::vector<double> x0(b.size(), 0.0);
    for (const Settings& s : {bicgstab(1e-9), gmres(1e-9, 5), gmres(1e-9, 3)}) {
        SCOPED_TRACE(s.accelerator == Accelerator::gmres ? "GMRES(" + std::to_string(s.ns1) + ")" : "BiCGSTAB");
        const auto full = run(a, b, x0, s);
        ASSERT_EQ(full.r.status, ice::solver::kConverged);
        if (s.accelerator == Accelerator::gmres) {
            EXPECT_GT(full.r.iterations, 2 * s.ns1);
        }
        Settings shorter = s;
        shorter.itmax = full.r.iterations - 1;
        const auto cut = run(a, b, x0, shorter);
        EXPECT_EQ(cut.r.status, ice::solver::kNotConverged);
        EXPECT_EQ(cut.r.iterations, shorter.itmax);
        EXPECT_GT(cut.r.stop_value, 1e-9);
        EXPECT_NEAR(cut.r.stop_value, testsupport::relative_residual(a, b, cut.x), 1e-12);
    }
}

TEST(SparseSolver, StartsFromTheGivenGuessAndIgnoresWhatTheWorkSpaceHeld) {
    const Primary a = convection_diffusion(12, 0.3, 0.2, 1, 2u);
    const auto b = random_vector(static_cast<std::size_t>(a.n), 9u);
    const auto exact = testsupport::dense_solve(a.dense(), b);
    for (const Settings& s : {bicgstab(1e-8), gmres(1e-8, 5)}) {
        // Already solved: no iteration.
        const auto solved = run(a, b, exact, s);
        EXPECT_EQ(solved.r.status, ice::solver::kConverged);
        EXPECT_EQ(solved.r.iterations, 0);
        EXPECT_EQ(solved.x, exact);
        // A work space left full of NaN by an earlier failed solve.
        const auto fresh = run(a, b, std::vector<double>(b.size(), 0.0), s);
        const auto stale = run(a, b, std::vector<double>(b.size(), 0.0), s, std::nan(""));
        EXPECT_EQ(stale.r.status, ice::solver::kConverged);
        EXPECT_EQ(stale.r.iterations, fresh.r.iterations);
        EXPECT_EQ(stale.x, fresh.x);
        // A zero right-hand side has the zero solution.
        const auto zero = run(a, std::vector<double>(b.size(), 0.0), exact, s);
        EXPECT_EQ(zero.r.status, ice::solver::kConverged);
        EXPECT_EQ(zero.r.iterations, 0);
        EXPECT_EQ(zero.x, std::vector<double>(b.size(), 0.0));
    }
}

TEST(SparseSolver, RefusesMalformedNonFiniteAndSingularSystems) {
    const Primary base = convection_diffusion(6, 0.3, 0.3, 0, 1u);
    const auto b0 = random_vector(static_cast<std::size_t>(base.n), 4u);
    struct Case {
        const char* name;
        void (*edit)(Primary&, std::vector<double>&, std::vector<double>&, Settings&);
        int status;
    };
    const std::vector<Case> cases = {
        {"zero diagonal", [](Primary& a, auto&, auto&, Settings&) { a.c(7, 1) = 0.0; }, ice::solver::kBadDiagonal},
        {"NaN diagonal", [](Primary& a, auto&, auto&, Settings&) { a.c(3, 1) = std::nan(""); },
         ice::solver::kBadDiagonal},
        {"NaN off-diagonal", [](Primary& a, auto&, auto&, Settings&) { a.c(5, 2) = std::nan(""); },
         ice::solver::kNonFiniteInput},
        {"infinite right-hand side",
         [](Primary&, auto& b, auto&, Settings&) { b[4] = std::numeric_limits<double>::infinity(); },
         ice::solver::kNonFiniteInput},
        {"NaN initial guess", [](Primary&, auto&, auto& x, Settings&) { x[0] = std::nan(""); },
         ice::solver::kNonFiniteInput},
        {"diagonal not in entry 1", [](Primary& a, auto&, auto&, Settings&) { a.j(2, 1) = 3; },
         ice::solver::kBadArgument},
        {"column beyond n", [](Primary& a, auto&, auto&, Settings&) { a.j(2, 2) = a.n + 1; },
         ice::solver::kBadArgument},
        {"coefficient without a column", [](Primary& a, auto&, auto&, Settings&) { a.c(2, 9) = 1.0; },
         ice::solver::kBadArgument},
        {"relaxation 2", [](Primary&, auto&, auto&, Settings& s) { s.omega = 2.0; }, ice::solver::kBadArgument},
        {"GMRES keeping no direction",
         [](Primary&, auto&, auto&, Settings& s) {
             s.accelerator = Accelerator::gmres;
             s.ns1 = 0;
         },
         ice::solver::kBadArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Primary a = base;
        auto b = b0;
        std::vector<double> x(b.size(), 0.0);
        Settings s = bicgstab(1e-8);
        c.edit(a, b, x, s);
        std::vector<double> work(ice::solver::workspace_size(a.n, a.maxnz, gmres(1e-8, 5)) + 100, 0.0);
        const Result r = ice::solver::solve(a.view(), b, x, s, work);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.iterations, 0);
    }

    // A work space one real too small.
    {
        std::vector<double> x(b0.size(), 0.0);
        const Settings s = gmres(1e-8, 10);
        std::vector<double> work(ice::solver::workspace_size(base.n, base.maxnz, s) - 1);
        EXPECT_EQ(ice::solver::solve(base.view(), b0, x, s, work).status, ice::solver::kWorkTooSmall);
    }

    // Singular: row 2 repeats row 1 with another right-hand side, so no x
    // solves the system; neither accelerator reports a solution.
    {
        std::vector<Entry> es = {{1, 1, 2.0}, {1, 2, -1.0}, {2, 1, 2.0}, {2, 2, -1.0}, {3, 3, 3.0}, {3, 1, 1.0}};
        const Primary a = Primary::from_entries(3, 9, es);
        const std::vector<double> b = {1.0, 2.0, 1.0};
        for (const Settings& s : {bicgstab(1e-8), gmres(1e-8, 2)}) {
            const auto out = run(a, b, std::vector<double>(3, 0.0), s);
            EXPECT_NE(out.r.status, ice::solver::kConverged);
            if (out.r.status == ice::solver::kNotConverged) {
                EXPECT_GT(out.r.stop_value, 1e-8);
            }
        }
    }
}

}  // namespace
