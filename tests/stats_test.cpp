// Field statistics over small hand-built domains: means, extremes and the
// cell of the largest speed worked out by hand. Every fixture value is a
// small multiple of 1/2 so that the running sums are exact and each mean has
// exactly one rounding, in its final division.
#include "state/stats.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "state/modelstate.hpp"

namespace {

// Domain of 3 x 2 cells. Thickness and area of each cell (i, j):
//   (1,1) 150 m, 2 m2   (2,1) 100 m, 5 m2    (3,1) 70.5 m, 7 m2
//   (1,2) 101 m, 1 m2   (2,2)   0 m, 3 m2    (3,2) 2000 m, 1 m2
// Counted for temperatures and speeds (> 100 m): (1,1), (1,2), (3,2),
// area 4 m2; for vertical velocities (> 70 m) also (2,1) and (3,1), area
// 16 m2. The halo ring and the cells beyond ni and nj are thick too and must
// never count.
class FieldStats : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = ice::make_model_state();
        auto& g = st_->modgridm;
        g.ni = 3;
        g.nj = 2;
        g.nip = 4;
        g.njp = 3;
        auto& h = st_->modicefields.h;
        h.fill(5000.0);
        const double thick[2][3] = {{150.0, 100.0, 70.5}, {101.0, 0.0, 2000.0}};
        const double area[2][3] = {{2.0, 5.0, 7.0}, {1.0, 3.0, 1.0}};
        g.darea.fill(1000.0);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) {
                h(i, j) = thick[j - 1][i - 1];
                g.darea(i, j) = area[j - 1][i - 1];
            }
    }

    std::unique_ptr<ice::ModelState> st_;
};

TEST_F(FieldStats, TemperatureMeansAndBasalExtremes) {
    auto& tit = st_->modicetherm.tit;
    tit.fill(55.0);  // every cell that does not count, and the deeper bed levels
    // Counted cells in visiting order with rising basal temperatures, so that
    // the smallest is the first one met.
    struct Col {
        int i, j;
        double ice, base, bed;
    };
    for (const Col c : {Col{1, 1, -10.0, -5.0, -1.0}, Col{1, 2, -20.0, -2.0, -3.0}, Col{3, 2, -30.0, -1.5, 0.0}}) {
        for (int k = 1; k <= 64; ++k) tit(c.i, c.j, k) = c.ice;
        tit(c.i, c.j, 65) = c.base;
        tit(c.i, c.j, 66) = c.bed;
    }
    double tavg = 0, tmax = 0, tmin = 0, tbavg = 0, tbedavg = 0;
    ice::tstats(*st_, tavg, tmax, tmin, tbavg, tbedavg, st_->modicefields.h);
    // 2(64(-10) - 5) + (64(-20) - 2) + (64(-30) - 1.5) over 65 x 4.
    EXPECT_EQ(tavg, -4493.5 / 260.0);
    EXPECT_EQ(tbavg, -13.5 / 4.0);
    EXPECT_EQ(tbedavg, -5.0 / 4.0);
    EXPECT_EQ(tmax, -1.5);
    EXPECT_EQ(tmin, -5.0);
}

TEST_F(FieldStats, SpeedsMeanExtremesAndTheirCell) {
    auto& u = st_->modiceuv.u;
    u.fill(-1.0e6);  // not counted anywhere
    // |u| = base + k on level k, rising through the visiting order; signs mixed.
    struct Col {
        int i, j;
        double base, sign;
    };
    for (const Col c : {Col{1, 1, 0.0, -1.0}, Col{1, 2, 100.0, 1.0}, Col{3, 2, 200.0, -1.0}})
        for (int k = 1; k <= 65; ++k) u(c.i, c.j, k) = c.sign * (c.base + k);
    double vavg = 0, vmax = 0, vmin = 0;
    std::int32_t imax = 0, jmax = 0;
    ice::vstats(*st_, vavg, vmax, vmin, u, imax, jmax, st_->modicefields.h);
    // (2 x 2145 + 8645 + 15145) / (65 x 4)
    EXPECT_EQ(vavg, 108.0);
    EXPECT_EQ(vmax, 265.0);
    EXPECT_EQ(vmin, 1.0);
    EXPECT_EQ(imax, 3);
    EXPECT_EQ(jmax, 2);
}

// Equal largest speeds: the first met wins, rows before columns before levels.
TEST_F(FieldStats, TiedLargestSpeedKeepsTheFirstCell) {
    auto& h = st_->modicefields.h;
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) h(i, j) = 500.0;
    struct Tie {
        int i1, j1, k1, i2, j2, k2, i, j;
    };
    for (const Tie t : {Tie{3, 1, 40, 1, 2, 1, 3, 1}, Tie{2, 1, 65, 3, 1, 1, 2, 1}, Tie{2, 2, 1, 3, 2, 65, 2, 2},
                        Tie{1, 2, 60, 1, 2, 2, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << t.i1 << t.j1 << t.k1 << " vs " << t.i2 << t.j2 << t.k2);
        auto& v = st_->modiceuv.v;
        v.fill(0.5);
        v(t.i1, t.j1, t.k1) = -7.0;
        v(t.i2, t.j2, t.k2) = 7.0;
        double vavg = 0, vmax = 0, vmin = 0;
        std::int32_t imax = 0, jmax = 0;
        ice::vstats(*st_, vavg, vmax, vmin, v, imax, jmax, h);
        EXPECT_EQ(vmax, 7.0);
        EXPECT_EQ(vmin, 0.5);
        EXPECT_EQ(imax, t.i);
        EXPECT_EQ(jmax, t.j);
    }
}

TEST_F(FieldStats, VerticalVelocityCountsAbove70Metres) {
    auto& w = st_->modicew.wadv;
    w.fill(1.0e6);  // level 66 and the cells that do not count
    const double per_cell[2][3] = {{1.0, -2.0, 3.0}, {-4.0, 99.0, 0.5}};
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 65; ++k) w(i, j, k) = per_cell[j - 1][i - 1];
    double wavg = 0, wmax = 0, wmin = 0;
    ice::wstats(*st_, wavg, wmax, wmin, w, st_->modicefields.h);
    // 65 (2 x 1 - 5 x 2 + 7 x 3 - 4 + 0.5) / (65 x 16)
    EXPECT_EQ(wavg, 0.59375);
    EXPECT_EQ(wmax, 3.0);
    EXPECT_EQ(wmin, -4.0);
}

// No counted cell: zero means and the start values. Exactly 100 m, or
// 70.5 m, counts for the vertical velocity only.
TEST_F(FieldStats, NoIceCoveredCell) {
    auto& h = st_->modicefields.h;
    st_->modicetherm.tit.fill(-3.0);
    st_->modiceuv.u.fill(4.0);
    st_->modicew.wadv.fill(2.0);
    for (const double thick : {70.0, 100.0, 70.5}) {
        SCOPED_TRACE(thick);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) h(i, j) = 70.0;
        h(2, 2) = thick;

        double a = 9, b = 9, c = 9, d = 9, e = 9;
        ice::tstats(*st_, a, b, c, d, e, h);
        EXPECT_EQ(a, 0.0);
        EXPECT_EQ(b, -100.0);
        EXPECT_EQ(c, 100.0);
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(e, 0.0);

        std::int32_t imax = 9, jmax = 9;
        ice::vstats(*st_, a, b, c, st_->modiceuv.u, imax, jmax, h);
        EXPECT_EQ(a, 0.0);
        EXPECT_EQ(b, -100.0);
        EXPECT_EQ(c, 1e15);
        EXPECT_EQ(imax, 1);
        EXPECT_EQ(jmax, 1);

        ice::wstats(*st_, a, b, c, st_->modicew.wadv, h);
        const bool counts = thick > 70.0;
        EXPECT_EQ(a, counts ? 2.0 : 0.0);
        EXPECT_EQ(b, counts ? 2.0 : -100.0);
        EXPECT_EQ(c, counts ? 2.0 : 1e15);
    }
}

// Cells that count but whose area sum is not above the floor (1e-15 m2 for
// speeds, 0.001 m2 for vertical velocities) give zero means; their extremes
// still count.
TEST_F(FieldStats, AreaNotAboveTheFloorGivesZeroMeans) {
    auto& g = st_->modgridm;
    auto& h = st_->modicefields.h;
    st_->modiceuv.u.fill(3.0);
    st_->modicew.wadv.fill(2.0);
    double a = 9, b = 9, c = 9;
    std::int32_t imax = 0, jmax = 0;

    g.darea.fill(2.5e-16);  // speeds: 3 counted cells, 7.5e-16 m2
    ice::vstats(*st_, a, b, c, st_->modiceuv.u, imax, jmax, h);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 3.0);
    EXPECT_EQ(c, 3.0);
    g.darea(1, 1) = 1e-15;
    ice::vstats(*st_, a, b, c, st_->modiceuv.u, imax, jmax, h);
    EXPECT_NEAR(a, 3.0, 1e-12);

    g.darea.fill(2e-4);  // vertical velocities: 5 counted cells, exactly 0.001 m2
    ice::wstats(*st_, a, b, c, st_->modicew.wadv, h);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_EQ(c, 2.0);
    g.darea(1, 1) = 4e-4;
    ice::wstats(*st_, a, b, c, st_->modicew.wadv, h);
    EXPECT_NEAR(a, 2.0, 1e-12);
}

}  // namespace
