// The idealised climate: the reference temperature of time, the lapse rate,
// accumulation and melt with their thresholds, the cells fixed by the till
// input, the outer ring, the first-call report, and the mass-balance
// cadence. The report lines are gfortran's list-directed output of the same
// prints (tests/fortran/driver_forcing_lines.f90).
#include "driver/climsmb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/reference.hpp"

namespace {

using testsupport::FreshModel;
using testsupport::with_console;

constexpr int kNi = 6, kNj = 5;

class SurfaceClimate : public FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        auto& g = st_->modgridm;
        g.ni = kNi;
        g.nj = kNj;
        auto& p = st_->modinparm;
        p.rtnorth = 2.0;
        p.rlapserate = -0.005;
        p.precref = 0.5;
        p.hpre = 0.1;
        p.rpddmelt = 0.002;
        st_->saved.accumr.ISTART = 0;  // the report has its own test
        // Till map 0 and mask 0: no fixed cells.
    }
    void run(double t) {
        with_console("", [&] { ice::accumr(*st_, 1, t, {}, 1.0); });
    }
};

TEST_F(SurfaceClimate, TemperatureAndBalanceAtGlacialMaximumAndPresent) {
    st_->modicefields.h(3, 3) = 1000.0;
    // t = 0: Tn = rtnorth + 5 = 7.
    run(0.0);
    const auto& ts = st_->modtsurf.tsurf;
    const auto& mb = st_->modmbpass;
    EXPECT_DOUBLE_EQ(ts(2, 2), 7.0);
    EXPECT_DOUBLE_EQ(ts(3, 3), 2.0);
    EXPECT_EQ(mb.saccu(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(mb.smelt(2, 2), 0.002 * 100.0 * 17.0);
    EXPECT_DOUBLE_EQ(mb.agdm(2, 2), -3.4);

    // t = -120000: |3t/200000 + 2| = 0.2, Tn = 2 + 5 (0.2 - 1) = -2.
    run(-120000.0);
    EXPECT_NEAR(ts(2, 2), -2.0, 1e-12);
    EXPECT_NEAR(ts(3, 3), -7.0, 1e-12);
    EXPECT_NEAR(mb.saccu(3, 3), 0.5 * std::exp(-0.7), 1e-12);
    EXPECT_NEAR(mb.smelt(3, 3), 0.002 * 100.0 * 3.0, 1e-12);
    EXPECT_NEAR(mb.agdm(3, 3), 0.5 * std::exp(-0.7) - 0.6, 1e-12);
    EXPECT_NEAR(mb.saccu(2, 2), 0.5 * std::exp(-0.2), 1e-12);

    // The V shape: the minimum rtnorth - 5 at -133 333 years, rtnorth at
    // -200 000 years.
    run(-400000.0 / 3.0);
    EXPECT_NEAR(ts(2, 2), -3.0, 1e-12);
    run(-200000.0);
    EXPECT_NEAR(ts(2, 2), 2.0, 1e-12);
}

TEST_F(SurfaceClimate, AccumulationAndMeltThresholds) {
    // Tn = 0 at t = 0; the lapse rate of 0.01 K/m sets T by the thickness.
    st_->modinparm.rtnorth = -5.0;
    st_->modinparm.rlapserate = -0.01;
    auto& h = st_->modicefields.h;
    h(2, 2) = 0.0;      // T = 0
    h(3, 2) = 1e-10;    // T just below 0
    h(4, 2) = 1000.0;   // T = -10
    h(5, 2) = 900.0;    // T = -9
    run(0.0);
    const auto& mb = st_->modmbpass;
    EXPECT_EQ(mb.saccu(2, 2), 0.0);
    EXPECT_NEAR(mb.saccu(3, 2), 0.5, 1e-12);
    EXPECT_GT(mb.saccu(3, 2), 0.0);
    EXPECT_EQ(mb.smelt(4, 2), 0.0);
    EXPECT_NEAR(mb.smelt(5, 2), 100.0 * 0.002, 1e-12);
    EXPECT_NEAR(mb.smelt(2, 2), 1000.0 * 0.002, 1e-12);
}

TEST_F(SurfaceClimate, TillMapFixesItsValueTwoCells) {
    auto& bd = st_->modbeddrag;
    bd.dbedgl(3, 3) = 2.0;
    bd.dbedgl(4, 3) = 1.9999;
    bd.dbedgl(1, 3) = 2.0;  // also on the ring
    bd.ibedmsk(7, 3) = 1;   // a code outside the active area does not count
    run(0.0);
    const auto& ts = st_->modtsurf.tsurf;
    const auto& mb = st_->modmbpass;
    EXPECT_EQ(ts(3, 3), 0.1);
    EXPECT_EQ(mb.agdm(3, 3), -100.0);
    // Accumulation and melt keep their formula values.
    EXPECT_DOUBLE_EQ(mb.smelt(3, 3), 3.4);
    EXPECT_DOUBLE_EQ(ts(4, 3), 7.0);
    EXPECT_DOUBLE_EQ(mb.agdm(4, 3), -3.4);
    EXPECT_EQ(ts(1, 3), 0.1);
    EXPECT_EQ(mb.agdm(1, 3), -200.0);
}

TEST_F(SurfaceClimate, DigitMaskFixesItsCodeZeroCells) {
    auto& bd = st_->modbeddrag;
    bd.ibedmsk(2, 2) = 1;
    bd.ibedmsk(3, 3) = 3;
    bd.dbedgl(4, 4) = 2.0;  // the till map no longer counts
    bd.dbedgl(2, 2) = 2.0;
    run(0.0);
    const auto& ts = st_->modtsurf.tsurf;
    const auto& mb = st_->modmbpass;
    EXPECT_DOUBLE_EQ(ts(2, 2), 7.0);
    EXPECT_DOUBLE_EQ(ts(3, 3), 7.0);
    EXPECT_DOUBLE_EQ(mb.agdm(3, 3), -3.4);
    for (int j = 2; j < kNj; ++j)
        for (int i = 2; i < kNi; ++i) {
            if ((i == 2 && j == 2) || (i == 3 && j == 3)) continue;
            EXPECT_EQ(ts(i, j), 0.1) << i << "," << j;
            EXPECT_EQ(mb.agdm(i, j), -100.0) << i << "," << j;
        }
}

TEST_F(SurfaceClimate, OuterRingOverTheWholeCellGrid) {
    auto& mb = st_->modmbpass;
    mb.agdm.fill(42.0);
    st_->modtsurf.tsurf.fill(42.0);
    run(0.0);
    for (int k = 1; k <= ice::mNA; ++k) {
        EXPECT_EQ(mb.agdm(1, k), -200.0) << k;
        EXPECT_EQ(mb.agdm(kNi, k), -200.0) << k;
        EXPECT_EQ(mb.agdm(k, 1), -200.0) << k;
        EXPECT_EQ(mb.agdm(k, kNj), -200.0) << k;
    }
    // The ring keeps its temperature; cells beyond it keep their contents.
    EXPECT_DOUBLE_EQ(st_->modtsurf.tsurf(1, 1), 7.0);
    EXPECT_EQ(st_->modtsurf.tsurf(kNi + 1, 3), 42.0);
    EXPECT_EQ(mb.agdm(kNi + 1, 3), 42.0);
    EXPECT_EQ(mb.agdm(3, kNj + 1), 42.0);
    EXPECT_EQ(mb.agdm(kNi + 1, kNj + 1), 42.0);
    EXPECT_DOUBLE_EQ(mb.agdm(2, 2), -3.4);
}

TEST_F(SurfaceClimate, FirstCallReport) {
    auto& g = st_->modgridm;
    g.dphi = 0.5 * 0.017453292519943295;
    g.dthe = 0.25 * 0.017453292519943295;
    g.dyg.fill(1.0);
    g.dyg(3, 2) = 5000.0;  // (ni/2, nj/2)
    st_->modinparm.subensdykm = 20.0;
    st_->modflags.ifhead = 0;
    st_->saved.accumr.ISTART = 1;
    // gfortran's lines (part "climsmb" of tests/data/driver_forcing_lines/out).
    const std::string report = testsupport::reference_part("driver_forcing_lines/out", "climsmb", 1, 2);
    EXPECT_EQ(with_console("", [&] { ice::accumr(*st_, 1, 0.0, {}, 1.0); }), report);
    EXPECT_EQ(with_console("", [&] { ice::accumr(*st_, 1, 0.0, {}, 1.0); }), "");
}

TEST(MassBalanceCadence, IntervalInSubSteps) {
    struct Case {
        int mbv;
        double delt;
        int nmb;
    };
    const std::vector<Case> cases = {
        {1, 1.0, 1},    {4, 0.5, 4},     // 2 years
        {1, 0.25, 4},                    // raised to a year: nint(4)
        {3, 0.3, 3},                     // 0.9 + 0.001 < 1: nint(3.33) = 3
        {1, 0.4, 3},                     // nint(2.5) = 3, halves away from zero
        {20, 1.0, 20},  {21, 1.0, 20},   // 21 years cut to 20
        {30, 1.0, 20},  {3, 10.0, 2},    // 30 years: INT(2.1) = 2
        {1, 21.0, 1},   {1, 22.0, 1},
        {1, 25.0, 1},   {2, 100.0, 1},   // no whole sub-step in 20 years: every sub-step
    };
    for (const auto& c : cases) EXPECT_EQ(ice::nmbsteps(c.mbv, c.delt), c.nmb) << c.mbv << " x " << c.delt;
}

TEST(MassBalanceCadence, SubStepsThatComputeTheBalance) {
    auto due = [](int nmb, int ntice) {
        std::vector<int> v;
        for (int n = 1; n <= ntice; ++n)
            if (ice::accumrdue(n, nmb)) v.push_back(n);
        return v;
    };
    EXPECT_EQ(due(1, 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(due(4, 12), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(due(3, 10), (std::vector<int>{1, 4, 7, 10}));
    EXPECT_EQ(due(ice::nmbsteps(1, 25.0), 3), (std::vector<int>{1, 2, 3}));
}

}  // namespace
