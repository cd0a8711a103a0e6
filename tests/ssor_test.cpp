// The SSOR preconditioner's compact sweeps and product, which leave out the
// couplings whose coefficient is 0, against those over every entry: the same
// bits, zeros of either sign and values that are not finite included, and
// so the same solves.
#include "solver/ssor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/linalg.hpp"

namespace {

using testsupport::Entry;
using testsupport::Primary;

// A system on an m x m grid in which every third row is an imposed row:
// its couplings are kept with coefficient +0 or -0, as the grounding-line
// blend leaves them, and its right-hand side is a zero of either sign. With
// `nine` each row couples to its eight neighbours, four in each triangle
// as in the shelf-flow rows, else to the four of the five-point stencil.
Primary with_imposed_rows(int m, bool nine = false) {
    std::vector<Entry> es;
    auto id = [m](int i, int j) { return i + (j - 1) * m; };
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= m; ++i) {
            const int k = id(i, j);
            const bool imposed = k % 3 == 0;
            es.push_back({k, k, 4.0 + 0.1 * (k % 5) + (nine ? 3.0 : 0.0)});
            auto add = [&](int col, double c) { es.push_back({k, col, imposed ? (c < 0 ? -0.0 : 0.0) : c}); };
            if (i < m) add(id(i + 1, j), -1.3);
            if (i > 1) add(id(i - 1, j), -0.7);
            if (j < m) add(id(i, j + 1), 0.9);
            if (j > 1) add(id(i, j - 1), -1.1);
            if (!nine) continue;
            if (i < m && j > 1) add(id(i + 1, j - 1), 0.4);
            if (i > 1 && j < m) add(id(i - 1, j + 1), -0.6);
            if (i < m && j < m) add(id(i + 1, j + 1), -0.5);
            if (i > 1 && j > 1) add(id(i - 1, j - 1), 0.3);
        }
    return Primary::from_entries(m * m, 9, es, nine ? 0 : 1);
}

// Padded vectors (entry 0 at 0): random values, zeros of both signs in
// the imposed rows and at random places.
std::vector<double> input(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
        v[k] = d(rng);
        if (k % 3 == 0 || k % 7 == 0) v[k] = v[k] < 0 ? -0.0 : 0.0;
    }
    return v;
}

bool all_finite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct Pre {
    std::vector<double> work;
    std::vector<std::int32_t> iwork;
    ice::solver::Ssor m;
    Pre(const ice::solver::PrimaryMatrix& a, bool compact)
        : work(ice::solver::Ssor::workspace_size(a.n, a.maxnz), 0.0),
          iwork(ice::solver::index_workspace_size(a.n, a.maxnz), 0) {
        EXPECT_EQ(m.build(a, 1.55, work.data(), compact ? iwork.data() : nullptr), ice::solver::kConverged);
    }
};

// Both stencils: every row's slots filled (the nine-point interior rows,
// written out for four slots) or padded (the edge rows and the five-point
// system).
TEST(SsorPreconditioner, CompactSweepsGiveTheBitsOfTheFullSweeps) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int bad_row;  // row given a value that is not finite (0: none)
        double bad;
        bool in_place;
        bool stale_bad;  // the output holds a non-finite earlier value
    };
    const Case cases[] = {
        {"finite, separate output", 0, 0.0, false, false},
        {"finite, in place", 0, 0.0, true, false},
        {"infinite input", 40, inf, false, false},
        {"NaN input, in place", 77, std::nan(""), true, false},
        {"infinite earlier output", 0, 0.0, false, true},
    };
    for (const bool nine : {false, true}) {
        SCOPED_TRACE(nine ? "nine-point" : "five-point");
        const Primary a = with_imposed_rows(12, nine);
        const auto view = a.view();
        Pre full(view, false), compact(view, true);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (unsigned seed = 1; seed <= 4; ++seed) {
                auto in = input(a.n, seed);
                if (c.bad_row > 0) in[c.bad_row] = c.bad;
                std::vector<double> stale = input(a.n, seed + 10);
                if (c.stale_bad) stale[a.n / 2] = -inf;
                std::vector<double> o1 = c.in_place ? in : stale, o2 = o1, o3 = o1;
                full.m.apply(c.in_place ? o1.data() : in.data(), o1.data());
                compact.m.apply(c.in_place ? o2.data() : in.data(), o2.data());
                EXPECT_TRUE(same_bits(o1, o2));
                // The product with the same vector.
                std::vector<double> y1 = stale, y2 = stale;
                ice::solver::matvec(view, in.data(), y1.data());
                compact.m.product(in.data(), y2.data());
                EXPECT_TRUE(same_bits(y1, y2));
                // The solver's application over a finite earlier output,
                // with the product of its result: the bits of the two full
                // operations while the result is finite, else a result that
                // is not finite either.
                if (!c.in_place && !c.stale_bad) {
                    std::vector<double> p1 = stale, p3 = stale;
                    compact.m.apply_product(in.data(), o3.data(), p3.data());
                    ice::solver::matvec(view, o1.data(), p1.data());
                    if (all_finite(o1)) {
                        EXPECT_TRUE(same_bits(o1, o3));
                        EXPECT_TRUE(same_bits(p1, p3));
                    } else {
                        EXPECT_FALSE(all_finite(o3));
                    }
                }
            }
        }
    }
}

// Row 2 couples to row 1 with a stored coefficient +0 and has input -0: the
// full sweep works out -0 - (+0 * y1) with y1 < 0, which is +0; leaving the
// coupling out would keep -0. The compact sweep gives +0 too.
TEST(SsorPreconditioner, AZeroSumKeepsTheSignOfTheFullSweep) {
    const Primary a = Primary::from_entries(2, 9, {{1, 1, 2.0}, {1, 2, 0.5}, {2, 2, 1.0}, {2, 1, 0.0}});
    const auto view = a.view();
    Pre full(view, false), compact(view, true);
    const std::vector<double> in = {0.0, -1.0, -0.0};
    std::vector<double> o1(3, 0.0), o2(3, 0.0);
    full.m.apply(in.data(), o1.data());
    compact.m.apply(in.data(), o2.data());
    EXPECT_EQ(o1[2], 0.0);
    EXPECT_FALSE(std::signbit(o1[2]));
    EXPECT_TRUE(same_bits(o1, o2));
    // The product: 1 * -0 + (+0 * -1) is -0, and the empty entries' +0 * x(0)
    // make it +0.
    std::vector<double> y1(3, 0.0), y2(3, 0.0);
    ice::solver::matvec(view, in.data(), y1.data());
    compact.m.product(in.data(), y2.data());
    EXPECT_FALSE(std::signbit(y1[2]));
    EXPECT_TRUE(same_bits(y1, y2));
}

TEST(SsorPreconditioner, SolvesWithIndexWorkSpaceGiveTheSameIteratesBitForBit) {
    for (const bool nine : {false, true}) {
        SCOPED_TRACE(nine ? "nine-point" : "five-point");
        const Primary a = with_imposed_rows(15, nine);
        std::vector<double> b = input(a.n, 21u);
        b.erase(b.begin());
        for (const auto acc : {ice::solver::Accelerator::bicgstab, ice::solver::Accelerator::gmres}) {
            const ice::solver::Settings s{acc, 160, 1e-12, 5, 1.45};
            std::vector<double> work(ice::solver::workspace_size(a.n, a.maxnz, s));
            std::vector<std::int32_t> iwork(ice::solver::index_workspace_size(a.n, a.maxnz));
            std::vector<double> x1(b.size(), 0.5), x2 = x1;
            const auto r1 = ice::solver::solve(a.view(), b, x1, s, work);
            const auto r2 = ice::solver::solve(a.view(), b, x2, s, work, iwork);
            EXPECT_EQ(r1.status, ice::solver::kConverged);
            EXPECT_EQ(r1.status, r2.status);
            EXPECT_EQ(r1.iterations, r2.iterations);
            EXPECT_EQ(std::memcmp(&r1.stop_value, &r2.stop_value, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(x1.data(), x2.data(), x1.size() * sizeof(double)), 0);
            // Whatever the work spaces held before.
            std::fill(work.begin(), work.end(), std::nan(""));
            std::fill(iwork.begin(), iwork.end(), -7);
            std::vector<double> x3(b.size(), 0.5);
            const auto r3 = ice::solver::solve(a.view(), b, x3, s, work, iwork);
            EXPECT_EQ(r3.iterations, r1.iterations);
            EXPECT_EQ(std::memcmp(x1.data(), x3.data(), x1.size() * sizeof(double)), 0);
        }
    }
}

}  // namespace
