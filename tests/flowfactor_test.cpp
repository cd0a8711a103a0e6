// The vertical integral tables against the exact integrals of a piecewise
// constant flow factor, their column values alone, and the layer flow factor: reset, table index
// (melting point, halves, clamping, NaN), hot columns, enhancements, cells
// without ice, and the first-call lines (gfortran's own bytes,
// tests/fortran/dynamics_kernel_lines.f90).
#include "dynamics/flowfactor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "fio/fio.hpp"
#include "support/console.hpp"
#include "support/dyn_grid.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::dyn_state;
using testsupport::kernel_lines;

struct Tables {
    ice::CellVask s1a, s2a, s1b, s2b;
    ice::CellLay s3a, s3b;
};

class SatableDyn : public ::testing::Test {
protected:
    void TearDown() override { fio::reset(); }
    std::unique_ptr<ice::ModelState> st = dyn_state(6, 5);
    std::unique_ptr<Tables> t = std::make_unique<Tables>();
    std::unique_ptr<ice::CellLay> arh = std::make_unique<ice::CellLay>();
    void run() { ice::satable_dyn(*st, t->s1a, t->s2a, t->s3a, t->s1b, t->s2b, t->s3b, *arh); }
};

// Exact integral of a(zeta) zeta^p from z to 1, a constant in each layer.
double exact_s1(const ice::ModVaskgrid& g, const ice::CellLay& a, int i, int j, double z, int p) {
    double sum = 0.0;
    for (int k = 1; k <= 12; ++k) {
        const double lo = std::max(z, g.zetah(k - 1)), hi = g.zetah(k);
        if (hi <= lo) continue;
        sum += a(i, j, k) * (std::pow(hi, p + 1) - std::pow(lo, p + 1)) / (p + 1);
    }
    return sum;
}

// Exact integral over the column of the first integral: the integral of
// a(zeta) zeta^p (zeta - 0) over the column, by parts.
double exact_s2_column(const ice::ModVaskgrid& g, const ice::CellLay& a, int i, int j, int p) {
    double sum = 0.0;
    for (int k = 1; k <= 12; ++k) {
        const double lo = g.zetah(k - 1), hi = g.zetah(k);
        sum += a(i, j, k) * (std::pow(hi, p + 2) - std::pow(lo, p + 2)) / (p + 2);
    }
    return sum;
}

TEST_F(SatableDyn, UniformColumnValues) {
    arh->fill(1.0);
    run();
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            EXPECT_NEAR(t->s1a(i, j, 0), 0.25, 5e-9);
            EXPECT_NEAR(t->s1b(i, j, 0), 0.5, 5e-9);
            EXPECT_NEAR(t->s2a(i, j, 0), 0.19999997, 5e-9);
            EXPECT_NEAR(t->s2b(i, j, 0), 0.33333332, 5e-9);
            EXPECT_EQ(t->s1a(i, j, 13), 0.0);
            EXPECT_EQ(t->s2a(i, j, 13), 0.0);
            EXPECT_EQ(t->s1b(i, j, 13), 0.0);
            EXPECT_EQ(t->s2b(i, j, 13), 0.0);
            EXPECT_NEAR(t->s3a(i, j, 1), 1.25e-6, 5e-13);
            EXPECT_NEAR(t->s3a(i, j, 12), 0.984521, 5e-7);
            EXPECT_NEAR(t->s3b(i, j, 12), 0.99222, 5e-7);
        }
    // Only the active cells are written.
    EXPECT_EQ(t->s1a(7, 1, 0), 0.0);
    EXPECT_EQ(t->s1a(1, 6, 0), 0.0);
}

TEST_F(SatableDyn, TablesAreTheIntegralsOfTheLayerFactors) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(1e-17, 5e-16);
    for (int k = 1; k <= 12; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) (*arh)(i, j, k) = u(rng);
    run();
    const auto& g = st->modvaskgrid;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            for (int k = 0; k <= 13; ++k) {
                SCOPED_TRACE(k);
                const double ea = exact_s1(g, *arh, i, j, g.zeta(k), 3);
                const double eb = exact_s1(g, *arh, i, j, g.zeta(k), 1);
                EXPECT_NEAR(t->s1a(i, j, k), ea, 1e-13 * exact_s1(g, *arh, i, j, 0.0, 3));
                EXPECT_NEAR(t->s1b(i, j, k), eb, 1e-13 * exact_s1(g, *arh, i, j, 0.0, 1));
            }
            // Level 0 of the second tables is the column integral of the
            // first, to the approximation of the half-layer sums.
            EXPECT_NEAR(t->s2a(i, j, 0), exact_s2_column(g, *arh, i, j, 3), 1e-6 * t->s2a(i, j, 0));
            EXPECT_NEAR(t->s2b(i, j, 0), exact_s2_column(g, *arh, i, j, 1), 1e-6 * t->s2b(i, j, 0));
            // And they decrease from the surface to 0 at the base.
            for (int k = 1; k <= 13; ++k) EXPECT_LT(t->s2a(i, j, k), t->s2a(i, j, k - 1));
            for (int k = 1; k <= 12; ++k) {
                const double dz = g.dzeta(k);
                const double a4 = (std::pow(g.zetah(k), 5) - std::pow(g.zetah(k - 1), 5)) / 5.0 / dz;
                const double a2 = (std::pow(g.zetah(k), 3) - std::pow(g.zetah(k - 1), 3)) / 3.0 / dz;
                EXPECT_NEAR(t->s3a(i, j, k), (*arh)(i, j, k) * a4, 1e-14 * (*arh)(i, j, k));
                EXPECT_NEAR(t->s3b(i, j, k), (*arh)(i, j, k) * a2, 1e-14 * (*arh)(i, j, k));
            }
        }
}

TEST_F(SatableDyn, ColumnValuesAloneAreLevelZeroOfTheTables) {
    // Rows of an odd number of cells: the cells are summed two by two and
    // the last one alone.
    constexpr int ni = 7, nj = 5;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(1e-17, 5e-16);
    for (int k = 1; k <= 12; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) (*arh)(i, j, k) = u(rng);
    auto tables = dyn_state(ni, nj);
    ice::satable_dyn(*tables, t->s1a, t->s2a, t->s3a, t->s1b, t->s2b, t->s3b, *arh);
    // A fresh state: the first call sets up the layer integrals itself.
    auto fresh = dyn_state(ni, nj);
    auto c = std::make_unique<std::array<ice::CellMap<double>, 4>>();
    for (auto& m : *c) m.fill(-7.0);
    auto& [s1a0, s1b0, s2a0, s2b0] = *c;
    ice::satable_dyn_columns(*fresh, s1a0, s1b0, s2a0, s2b0, *arh);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            EXPECT_EQ(s1a0(i, j), t->s1a(i, j, 0)) << i << "," << j;
            EXPECT_EQ(s1b0(i, j), t->s1b(i, j, 0)) << i << "," << j;
            EXPECT_EQ(s2a0(i, j), t->s2a(i, j, 0)) << i << "," << j;
            EXPECT_EQ(s2b0(i, j), t->s2b(i, j, 0)) << i << "," << j;
        }
    // Only the active cells are written.
    EXPECT_EQ(s1a0(ni + 1, 1), -7.0);
    EXPECT_EQ(s2b0(1, nj + 1), -7.0);
}

TEST_F(SatableDyn, ChangeBelowALevelShowsOnlyInTheIntegralsAbove) {
    arh->fill(1e-16);
    for (int k = 9; k <= 12; ++k) (*arh)(2, 2, k) = 3e-16;  // cell (2,2) softer below level 8
    run();
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(t->s3a(2, 2, k), t->s3a(1, 1, k));
        EXPECT_EQ(t->s3b(2, 2, k), t->s3b(1, 1, k));
    }
    for (int k = 0; k <= 8; ++k) {
        EXPECT_GT(t->s1a(2, 2, k), t->s1a(1, 1, k));
        EXPECT_GT(t->s1b(2, 2, k), t->s1b(1, 1, k));
        EXPECT_GT(t->s2a(2, 2, k), t->s2a(1, 1, k));
        EXPECT_GT(t->s2b(2, 2, k), t->s2b(1, 1, k));
    }
}

// A rate-factor table with a distinct value in every entry below the melting
// point (entries 8001..10000 repeat entry 8000, as the thermodynamics fills it).
void fill_rate_table(ice::ModelState& st) {
    auto& rh = st.modicerheology;
    rh.dta = 0.01;
    for (int n = 0; n <= 10000; ++n) rh.arrhen(n) = 1e-18 * std::exp(std::min(n, 8000) / 1000.0);
}

class Setarh : public ::testing::Test {
protected:
    void SetUp() override {
        fill_rate_table(*st);
        st->modinparm.fnflow = 5.0;
        st->modicetherm.tmax = 0.0;
    }
    void TearDown() override { fio::reset(); }
    std::unique_ptr<ice::ModelState> st = dyn_state(6, 5);
    std::unique_ptr<ice::HaloMap<double>> h = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::HaloVask> tv = std::make_unique<ice::HaloVask>();
    std::string run() {
        return capture_stdout([&] { ice::setarh(*st, *h, *tv); });
    }
    double A(int n) const { return st->modicerheology.arrhen(n); }
    double layer_factor(int k) const { return k <= 6 ? 0.5 : (k == 12 ? 1.5 : 1.0); }
    const ice::ModVaskvartherm& vt() const { return st->modvaskvartherm; }
};

TEST_F(Setarh, Enhancements) {
    EXPECT_EQ(ice::fenh_shelf(1.0), 1.0);
    EXPECT_EQ(ice::fenh_stream(1.0), 1.0);
    EXPECT_NEAR(ice::fenh_shelf(5.0), 0.610432, 1e-15);
    EXPECT_NEAR(ice::fenh_stream(5.0), 0.805216, 1e-15);
}

TEST_F(Setarh, FirstCallLinesOnce) {
    for (double fnflow : {1.0, 5.0}) {
        SCOPED_TRACE(fnflow);
        st = dyn_state(6, 5);
        fill_rate_table(*st);
        st->modinparm.fnflow = fnflow;
        st->modflags.ifhead = 0;  // printed whatever the echo switch
        EXPECT_EQ(run(), kernel_lines(fnflow == 1.0 ? "setarh_fnflow1" : "setarh_fnflow5"));
        EXPECT_EQ(run(), "");
    }
}

TEST_F(Setarh, ResetGivesTheMeltingPointFactorAndClearsTheSwitch) {
    st->modvaskvartherm.arh.fill(-1.0);
    run();  // no ice anywhere: only the reset acts
    EXPECT_EQ(vt().ifarhreset, 0);
    const double a0 = A(10000);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            for (int k = 1; k <= 12; ++k) EXPECT_EQ(vt().arh(i, j, k), a0);
            EXPECT_EQ(vt().arhap(i, j), std::cbrt(a0 * ice::fenh_shelf(5.0)));
        }
    EXPECT_EQ(vt().arh(7, 1, 1), -1.0);  // outside the active grid
}

TEST_F(Setarh, TemperateColumnUsesTheMeltingPointEntryInEveryLayer) {
    const double H = 2345.0;
    const auto& z = st->modvaskgrid.zeta;
    for (int cell : {0, 1}) {
        const int i = 2 + cell;
        (*h)(i, 3) = H;
        for (int k = 0; k <= 13; ++k) (*tv)(i, 3, k) = -(0.00087 * H * z(k));
    }
    st->modvaskvarhydrol.maskwater(3, 3) = 1;  // the second column floats on the ocean
    run();
    const double a0 = A(8000);
    for (int cell : {0, 1}) {
        SCOPED_TRACE(cell);
        const int i = 2 + cell;
        const double f = cell == 1 ? ice::fenh_shelf(5.0) : ice::fenh_stream(5.0);
        for (int k = 1; k <= 12; ++k) EXPECT_EQ(vt().arh(i, 3, k), 5.0 * a0 * layer_factor(k)) << k;
        EXPECT_NEAR(vt().arhap(i, 3), std::cbrt(f * a0), 1e-14 * std::cbrt(f * a0));
    }
}

TEST_F(Setarh, TableIndexRoundsHalvesUpAndIsClamped) {
    auto& rh = st->modicerheology;
    rh.dta = 0.25;
    (*h)(1, 1) = 1e-300;  // ice, with no pressure-melting shift
    // Layer k sits half-way between entries 4k and 4k+1.
    for (int k = 1; k <= 12; ++k) (*tv)(1, 1, k) = -80.0 + (4 * k + 0.5) * 0.25;
    // Column (2,1): far too cold, far too warm, NaN.
    (*h)(2, 1) = 100.0;
    for (int k = 1; k <= 12; ++k) (*tv)(2, 1, k) = -500.0;
    (*tv)(2, 1, 5) = 3000.0;
    (*tv)(2, 1, 6) = std::numeric_limits<double>::quiet_NaN();
    (*tv)(2, 1, 7) = std::numeric_limits<double>::infinity();
    // Columns (3,1) and (4,1), both inside the table, side by side: half-way
    // between entries 4k+2 and 4k+3, and a sixteenth short of it.
    for (int i : {3, 4}) (*h)(i, 1) = 1e-300;
    for (int k = 1; k <= 12; ++k) {
        (*tv)(3, 1, k) = -80.0 + (4 * k + 2.5) * 0.25;
        (*tv)(4, 1, k) = -80.0 + (4 * k + 2.4375) * 0.25;
    }
    run();
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(vt().arh(1, 1, k), 5.0 * A(4 * k + 1) * layer_factor(k)) << k;
    for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(vt().arh(3, 1, k), 5.0 * A(4 * k + 3) * layer_factor(k)) << k;
        EXPECT_EQ(vt().arh(4, 1, k), 5.0 * A(4 * k + 2) * layer_factor(k)) << k;
    }
    EXPECT_EQ(vt().arh(2, 1, 1), 5.0 * A(0) * 0.5);
    EXPECT_EQ(vt().arh(2, 1, 5), 5.0 * A(10000) * 0.5);
    EXPECT_EQ(vt().arh(2, 1, 6), 5.0 * A(8000) * 0.5);
    EXPECT_EQ(vt().arh(2, 1, 7), 5.0 * A(10000));
    EXPECT_TRUE(std::isfinite(vt().arhap(2, 1)));

    EXPECT_EQ(ice::arrhen_index(7999.5), 8000);
    EXPECT_EQ(ice::arrhen_index(7999.4999999), 7999);
    EXPECT_EQ(ice::arrhen_index(-3.0), 0);
    EXPECT_EQ(ice::arrhen_index(1e300), 10000);
    EXPECT_EQ(ice::arrhen_index(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ice::arrhen_index(std::numeric_limits<double>::quiet_NaN()), 8000);
}

TEST_F(Setarh, HotColumnTakesTheMeltingPointFactor) {
    // Level 1 above 26 degrees: the whole column at the melting point; at
    // exactly 26 the layers are looked up one by one.
    for (int i : {1, 2}) {
        (*h)(i, 1) = 500.0;
        for (int k = 0; k <= 13; ++k) (*tv)(i, 1, k) = -30.0;
    }
    (*tv)(1, 1, 1) = std::nextafter(26.0, 100.0);
    (*tv)(2, 1, 1) = 26.0;
    st->modvaskvarhydrol.maskwater(1, 1) = 1;
    run();
    const double a0 = A(10000);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(vt().arh(1, 1, k), k <= 6 ? 5.0 * a0 * 0.5 : 5.0 * a0) << k;  // no factor 1.5 in layer 12
    EXPECT_EQ(vt().arhap(1, 1), std::cbrt(ice::fenh_shelf(5.0) * a0));
    EXPECT_EQ(vt().arh(2, 1, 1), 5.0 * A(10000) * 0.5);  // 26 C clamps to the table's end
    const int n2 = ice::arrhen_index((-30.0 + 0.00087 * 500.0 * st->modvaskgrid.zeta(2) + 80.0) / 0.01);
    EXPECT_EQ(vt().arh(2, 1, 2), 5.0 * A(n2) * 0.5);
}

TEST_F(Setarh, CellsWithoutIceKeepTheirFactors) {
    (*h)(1, 1) = 1000.0;
    for (int k = 0; k <= 13; ++k) (*tv)(1, 1, k) = -20.0;
    run();
    const double arh5 = vt().arh(1, 1, 5), ap = vt().arhap(1, 1);
    EXPECT_NE(arh5, A(10000));
    // The ice goes and the column warms: nothing changes until the next reset.
    (*h)(1, 1) = 0.0;
    for (int k = 0; k <= 13; ++k) (*tv)(1, 1, k) = -1.0;
    run();
    EXPECT_EQ(vt().arh(1, 1, 5), arh5);
    EXPECT_EQ(vt().arhap(1, 1), ap);
    st->modvaskvartherm.ifarhreset = 1;
    run();
    EXPECT_EQ(vt().arh(1, 1, 5), A(10000));
}

TEST_F(Setarh, FollowsAChangedTableOrFlowFactor) {
    (*h)(1, 1) = 1000.0;
    for (int k = 0; k <= 13; ++k) (*tv)(1, 1, k) = -20.0;
    auto sum_of_roots = [&](double f) {
        double s = 0.0;
        for (int k = 1; k <= 12; ++k) {
            const int n = ice::arrhen_index((-20.0 + 0.00087 * 1000.0 * st->modvaskgrid.zeta(k) + 80.0) / 0.01);
            s += st->modvaskgrid.dzeta(k) * std::cbrt(f * A(n));
        }
        return s;
    };
    run();
    EXPECT_EQ(vt().arhap(1, 1), sum_of_roots(ice::fenh_stream(5.0)));
    for (int n = 0; n <= 10000; ++n) st->modicerheology.arrhen(n) *= 3.0;
    run();
    EXPECT_EQ(vt().arhap(1, 1), sum_of_roots(ice::fenh_stream(5.0)));
    st->modinparm.fnflow = 2.0;
    run();
    EXPECT_EQ(vt().arhap(1, 1), sum_of_roots(ice::fenh_stream(2.0)));
}

}  // namespace
