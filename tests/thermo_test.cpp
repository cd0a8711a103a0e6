// The temperature step of a domain, called the way the domain step calls it:
// check values, the sub-step and nested-step counts, the vertical velocity
// against continuity, the thin-column profiles, the steady conduction profile
// of a motionless column, the melt of a temperate column against the energy
// balance, the limits, the store and restore of the temperatures, and the
// console lines (gfortran's own bytes, tests/fortran/thermo_lines.f90, stored
// in tests/data/thermo_lines).
#include "thermo/thermo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/reference.hpp"
#include "support/thermo_setup.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/thermokernel.hpp"

namespace {

using testsupport::ThermoDomain;

class Thermo : public ::testing::Test {
protected:
    ThermoDomain dom;
    ice::ModelState& st = dom.state();
    ice::TempField& T = st.modicetherm.tit;
    void TearDown() override { fio::reset(); }

    // A column of ice H over a bed at depth hp, surface temperature Ts, ice
    // levels linear from Ts to Tbase, bed along the geothermal gradient.
    void column(int i, int j, double H, double Ts, double Tbase, double hp = 0.0) {
        dom.set_ice(i, j, H, hp);
        st.modtsurf.tsurf(i, j) = Ts;
        for (int k = 1; k <= 65; ++k) T(i, j, k) = Ts + (Tbase - Ts) * (k - 1) / 64.0;
        double depth = 0.0;
        for (int m = 1; m <= 17; ++m) {
            depth += st.modbedtherm.dz(m);
            T(i, j, 65 + m) = Tbase + depth * st.modbedtherm.ghf(i, j, 1) / st.modbedtherm.tkb;
        }
    }
    std::string step_output(double dt, int iprint = 0, int icompw = 1) {
        std::string out;
        fio::capture_output(fio::kStdout, &out);
        dom.step(dt, iprint, icompw);
        fio::capture_output(fio::kStdout, nullptr);
        return out;
    }
};

TEST_F(Thermo, WrongCheckValueStops) {
    for (int icheck : {0, 9, 13}) {
        SCOPED_TRACE(icheck);
        const auto r = testsupport::run_child([&] { dom.step(1.0, 0, 1, icheck); });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ERROR:::i11chck error in thermo(), call list bad\n");
    }
}

TEST_F(Thermo, CheckValue10OnlyRecordsTheThickness) {
    dom.set_ice_everywhere(800.0);
    for (int k = 1; k <= 82; ++k) T(2, 3, k) = -10.0 - k;
    st.modtsurf.tsurf(2, 3) = 5.0;
    st.modgb.gb(2, 3) = -0.3;
    st.modicew.wadv(2, 3, 66) = 7.0;
    auto before = ice::make_model_state();
    *before = st;
    dom.step(1.0, 1, 1, 10);
    EXPECT_EQ(st.saved.thermo.ISTART(1), 0);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(st.saved.thermo.HOLD(i, j, 1), 800.0);
    EXPECT_EQ(st.saved.thermo.HOLD(0, 0, 1), 0.0);
    // Everything else as it was.
    st.saved.thermo.ISTART(1) = 1;
    st.saved.thermo.HOLD.fill(0.0);
    EXPECT_EQ(std::memcmp(&st.modicetherm, &before->modicetherm, sizeof st.modicetherm), 0);
    EXPECT_EQ(std::memcmp(&st.modgb, &before->modgb, sizeof st.modgb), 0);
    EXPECT_EQ(std::memcmp(&st.modicew, &before->modicew, sizeof st.modicew), 0);
    EXPECT_EQ(std::memcmp(&st.modtsurf, &before->modtsurf, sizeof st.modtsurf), 0);
    const auto& sv = st.saved.thermo;
    EXPECT_EQ(std::memcmp(&sv.TSURFO, &before->saved.thermo.TSURFO, sizeof sv.TSURFO), 0);
    EXPECT_EQ(std::memcmp(&sv.TBDS, &before->saved.thermo.TBDS, sizeof sv.TBDS), 0);
    EXPECT_EQ(st.saved.solvmtrx.IWARN, before->saved.solvmtrx.IWARN);
}

TEST_F(Thermo, OnlyCheckValue11RecordsTheThicknessAtTheEnd) {
    dom.set_ice_everywhere(800.0);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) column(i, j, 800.0, -20.0, -10.0);
    st.saved.thermo.ISTART(1) = 0;
    st.saved.thermo.HOLD.fill(700.0);
    dom.step(1.0, 0, 1, 12);
    EXPECT_EQ(st.saved.thermo.HOLD(3, 3, 1), 700.0);
    dom.step(1.0, 0, 1, 11);
    EXPECT_EQ(st.saved.thermo.HOLD(3, 3, 1), 800.0);
}

TEST_F(Thermo, SubStepCountFollowsTheLevel2Flow) {
    auto& u = st.modiceuv.u;
    auto& v = st.modiceuv.v;
    struct Case {
        const char* what;
        double uspeed, vspeed, dt;
        int ntsub;
    };
    const std::vector<Case> cases = {
        {"no flow, 4 years", 0.0, 0.0, 4.0, 1},
        {"no flow, 9999 years", 0.0, 0.0, 9999.0, 1},
        {"no flow, 20000 years: the y limit of 10000 years", 0.0, 0.0, 20000.0, 2},
        {"30000 m/yr in x on 50 km cells, 4 years", 30000.0, 0.0, 4.0, 3},
        {"30000 m/yr in y on 50 km cells, 4 years", 0.0, -30000.0, 4.0, 3},
        {"far too fast: at most 100", 1e8, 0.0, 4.0, 100},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        u.fill(0.0);
        v.fill(0.0);
        u(2, 3, 2) = cs.uspeed;
        v(2, 3, 2) = cs.vspeed;
        u(4, 4, 3) = 1e9;  // other levels do not count
        EXPECT_EQ(ice::tempsubsteps(st, u, v, *dom.uold, *dom.vold, cs.dt), cs.ntsub);
    }
}

TEST(ThermoNested, StepCountFollowsDiffusionAndAdvectionTimes) {
    struct Case {
        double H, T65, w, dts;
        int ntn;
    };
    for (const Case cs : {Case{100.0, -10.0, 0.5, 2.0, 3}, Case{60.0, -2.0, 0.0, 4.0, 16},
                          Case{3000.0, -20.0, 0.0, 4.0, 1}, Case{100.0, -10.0, -0.5, 2.0, 3},
                          Case{200.0, -5.0, 100.0, 100.0, 101}}) {
        SCOPED_TRACE(testing::Message() << cs.H << " m, " << cs.T65 << " C, w " << cs.w);
        EXPECT_EQ(ice::nestedsteps(cs.H, cs.T65, cs.w, cs.dts), cs.ntn);
    }
}

TEST_F(Thermo, NestedStepsAbove100AreCutAndReportedTwicePerCall) {
    // Row 2: a 90 m column first (cut, not reported), then three 200 m ones.
    const double Hs[] = {90.0, 200.0, 200.0, 200.0};
    for (int q = 0; q < 4; ++q) {
        column(2 + q, 2, Hs[q], -30.0, -5.0);
        T(2 + q, 2, 3) = -10.0;
        for (int k = 1; k <= 66; ++k) st.modicew.wadv(2 + q, 2, k) = 100.0;
    }
    const std::string expected = testsupport::reference_lines("thermo_lines/out", 1, 2);
    EXPECT_EQ(step_output(100.0, 0, 0), expected);
    // The count starts again with every call.
    for (int q = 1; q < 4; ++q) {
        T(2 + q, 2, 3) = -10.0;
        T(2 + q, 2, 65) = -5.0;
    }
    for (int k = 1; k <= 66; ++k)
        for (int q = 0; q < 4; ++q) st.modicew.wadv(2 + q, 2, k) = 100.0;
    EXPECT_EQ(step_output(100.0, 0, 0), expected);
}

TEST_F(Thermo, VerticalVelocityFollowsContinuity) {
    // Uniform ice thickening by 0.5 m/yr, melting 0.02 m/yr at its base,
    // with a flow that stretches by 0.5 m/yr per cell in x and shortens by
    // 0.3 m/yr per cell in y, the same at every depth: relative to the scaled
    // levels the ice at interface k moves by the basal melt, minus the share
    // of thickening and of stretching of the ice below the interface.
    const double H = 1000.0, dx = 50000.0, alpha = 0.5, beta = -0.3, dt = 10.0;
    dom.set_ice_everywhere(H - 5.0);
    dom.step(dt, 0, 1, 10);  // the old thickness
    dom.set_ice_everywhere(H);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) column(i, j, H, -20.0, -10.0);
    for (int k = 1; k <= 65; ++k)
        for (int j = 0; j <= 5; ++j)
            for (int i = 0; i <= 5; ++i) {
                st.modiceuv.u(i, j, k) = alpha * i;
                st.modiceuv.v(i, j, k) = beta * j;
            }
    *dom.uold = st.modiceuv.u;
    *dom.vold = st.modiceuv.v;
    st.modgb.gb.fill(-0.02);
    dom.step(dt);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(st.modicew.wadv(i, j, 66), -0.02);
            for (int k = 2; k <= 65; ++k) {
                const double below = (65.5 - k) / 64.0;
                const double expect = -0.02 - below * (5.0 / dt + H * (alpha + beta) / dx);
                EXPECT_NEAR(st.modicew.wadv(i, j, k), expect, 1e-14) << i << "," << j << " level " << k;
            }
            EXPECT_EQ(st.modicew.wadv(i, j, 1), 0.0);
        }
}

TEST_F(Thermo, VerticalVelocityOfThinColumnsAndItsLimit) {
    dom.set_ice_everywhere(1000.0);
    column(2, 2, 30.0, -20.0, -10.0);  // thin
    st.modicew.wadv(2, 2, 66) = 7.0;
    st.modicew.wadv(2, 2, 30) = 7.0;
    st.modgb.gb(4, 4) = 250.0;  // an absurd basal value: every level beyond the limit
    st.modgb.gb(4, 3) = -250.0;
    st.modgb.gb(100, 100) = 5.0;  // outside the domain
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i)
            if (i != 2 || j != 2) column(i, j, 1000.0, -20.0, -10.0);
    dom.step(1.0);
    EXPECT_EQ(st.modicew.wadv(2, 2, 66), 7.0);
    EXPECT_EQ(st.modicew.wadv(2, 2, 30), 0.0);
    for (int k = 2; k <= 66; ++k) {
        EXPECT_EQ(st.modicew.wadv(4, 4, k), 100.0);
        EXPECT_EQ(st.modicew.wadv(4, 3, k), -100.0);
    }
    EXPECT_EQ(st.modgb.gb(100, 100), 0.0);  // freezing-on is never returned
}

TEST_F(Thermo, ThinColumnProfiles) {
    // A 9 x 9 domain in 3 x 3 blocks, one case at the centre of each; the
    // rest of the domain is bare ground at sea level.
    ThermoDomain d9(9, 9);
    ice::ModelState& s = d9.state();
    auto& T9 = s.modicetherm.tit;
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) s.modtsurf.tsurf(i, j) = -20.0;
    auto thin = [&](int i, int j, double H, double hp, double Ts) {
        d9.set_ice(i, j, H, hp);
        s.modtsurf.tsurf(i, j) = Ts;
    };
    auto thick = [&](int i, int j, double Tbase, double Ts = -20.0) {
        d9.set_ice(i, j, 1000.0);
        s.modtsurf.tsurf(i, j) = Ts;
        for (int k = 1; k <= 65; ++k) T9(i, j, k) = -20.0 + (Tbase + 20.0) * (k - 1) / 64.0;
    };
    thin(2, 2, 0.05, 100.0, 3.0);   // floating, very thin, shallow water
    thin(5, 2, 0.05, 600.0, 3.0);   // floating, very thin, deep water
    thin(8, 2, 0.1, 100.0, -10.0);  // floating, 0.1 m: linear profile
    thin(2, 5, 0.5, 0.0, -10.0);    // grounded, below 1 m
    thin(5, 5, 20.0, 0.0, -30.0);   // grounded, one higher thick neighbour
    thick(4, 4, -5.0, -85.0);
    thin(8, 5, 20.0, 0.0, -30.0);  // grounded, a higher thick neighbour with a base above 0
    thick(7, 4, 0.5, 3.0);
    thin(2, 8, 1.0, 0.0, -30.0);  // grounded, exactly 1 m
    thick(1, 7, -5.0);
    thin(5, 8, 20.0, 0.0, -30.0);  // two equally high thick neighbours
    thick(4, 7, -7.0);
    thick(6, 9, -3.0);
    thin(8, 8, 50.0, 0.0, -12.0);  // exactly 50 m is thin
    d9.step(1.0);

    auto level = [&](int i, int j, int k) { return T9(i, j, k); };
    for (int k = 1; k <= 64; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(level(2, 2, k), 0.0);
        EXPECT_EQ(level(5, 2, k), 0.0);
        EXPECT_DOUBLE_EQ(level(8, 2, k), ((k - 1) * -1.0 + (65 - k) * -10.0) / 64.0);
        EXPECT_EQ(level(2, 5, k), -10.0);
        EXPECT_DOUBLE_EQ(level(5, 5, k), ((k - 1) * -5.0 + (65 - k) * -30.0) / 64.0);
        EXPECT_DOUBLE_EQ(level(8, 5, k), ((k - 1) * 0.0 + (65 - k) * -30.0) / 64.0);
        EXPECT_DOUBLE_EQ(level(2, 8, k), ((k - 1) * -5.0 + (65 - k) * -30.0) / 64.0);
        EXPECT_DOUBLE_EQ(level(5, 8, k), ((k - 1) * -7.0 + (65 - k) * -30.0) / 64.0);
        EXPECT_EQ(level(8, 8, k), -12.0);
    }
    EXPECT_EQ(level(2, 2, 65), 1.0);  // 3 x 400/500 = 2.4, limited to 1 at the end of the sub-step
    EXPECT_EQ(level(5, 2, 65), 0.0);
    EXPECT_EQ(level(8, 2, 65), 0.0);
    EXPECT_NEAR(level(2, 5, 65), ice::TTOP(-10.0, 0), 0.0);
    EXPECT_NEAR(level(2, 5, 65), -6.54814, 1e-12);
    EXPECT_EQ(level(5, 5, 33), -17.5);
    EXPECT_EQ(level(5, 5, 65), -5.0);
    EXPECT_EQ(level(8, 5, 65), 0.0);
    EXPECT_EQ(level(2, 8, 65), -5.0);
    EXPECT_EQ(level(5, 8, 65), -7.0);
    EXPECT_EQ(level(8, 8, 65), -12.0);
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i)
            if (s.modicefields.h(i, j) <= 50.0) {
                EXPECT_EQ(s.modgb.gb(i, j), 0.0);
            }
    // Surface temperatures: thin columns keep theirs, thick ones are limited.
    EXPECT_EQ(s.modtsurf.tsurf(2, 2), 3.0);
    EXPECT_EQ(s.modtsurf.tsurf(4, 4), -79.0);
    EXPECT_EQ(s.modtsurf.tsurf(7, 4), 0.0);
    EXPECT_EQ(T9(4, 4, 1), -79.0);
}

TEST_F(Thermo, MotionlessColumnReachesTheSteadyConductionProfile) {
    // No flow, no accumulation, no heating: the ice carries the geothermal
    // flux G to the surface. With K(T) = K0 exp(-b (T + 273.15)) the steady
    // profile is T(z) = -273.15 - ln(exp(-b (Ts + 273.15)) - b G (H - z)/K0)/b,
    // and the bed below carries G along the gradient G/kb.
    const double H = 1000.0, Ts = -30.0, K0 = 310141468.728, bk = 0.0057;
    column(3, 3, H, Ts, -10.0);
    const double G = st.modbedtherm.ghf(3, 3, 1), kb = st.modbedtherm.tkb;
    for (int n = 0; n < 300; ++n) dom.step(2000.0);
    for (int k = 1; k <= 65; ++k) {
        const double depth = (k - 1) * H / 64.0;
        const double exact = -273.15 - std::log(std::exp(-bk * (Ts + 273.15)) - bk * G * depth / K0) / bk;
        EXPECT_NEAR(T(3, 3, k), exact, 1e-3) << "level " << k;
    }
    double depth = 0.0;
    for (int m = 1; m <= 17; ++m) {
        depth += st.modbedtherm.dz(m);
        EXPECT_NEAR(T(3, 3, 65 + m), T(3, 3, 65) + depth * G / kb, 1e-3) << "bed level " << m;
    }
    EXPECT_EQ(st.modgb.gb(3, 3), 0.0);
}

TEST_F(Thermo, TemperateColumnMeltsAtTheEnergyBalanceRate) {
    // Every level at its melting point and heated far beyond what conduction
    // can take: all are held (the topmost held level is 2) and the melt is
    // the heat the column cannot store or conduct away, counted once.
    const double H = 1000.0, Ts = -5.0, dt = 10.0, dz = H / 64.0, Tpm = -0.00087 * H;
    column(3, 3, H, Ts, Tpm);
    for (int k = 2; k <= 65; ++k) T(3, 3, k) = (k - 1) * Tpm / 64.0;
    for (int k = 1; k <= 65; ++k) st.modicetherm.heati(3, 3, k) = 1e8;
    double Told[83], Tnew[83];
    testsupport::column_of(st, 3, 3, Told);
    EXPECT_EQ(step_output(dt), "");
    testsupport::column_of(st, 3, 3, Tnew);
    for (int k = 2; k <= 65; ++k) EXPECT_DOUBLE_EQ(Tnew[k], (k - 1) * Tpm / 64.0) << "level " << k;
    EXPECT_EQ(Tnew[1], Ts);
    const double sources = 1e8 * (63.0 * dz + dz / 2.0);
    const double S = testsupport::column_storage(st, Told, Tnew, H);
    const double q = testsupport::surface_inflow(Told, Tnew, Ts, H);
    const double balance = (S / dt - q - st.modbedtherm.ghf(3, 3, 1) - sources) / (910.0 * 335000.0);
    EXPECT_NEAR(st.modgb.gb(3, 3), balance, 1e-6 * std::fabs(balance));
}

const std::string kNanWarning = " Tit contains NaN(s), resetting\n";

TEST_F(Thermo, NotANumberInTheIceBecomesMinus80WithAWarning) {
    column(3, 3, 1000.0, -30.0, -10.0);
    T(3, 3, 30) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(step_output(10.0), kNanWarning);
    EXPECT_EQ(T(3, 3, 1), -30.0);
    for (int k = 2; k <= 65; ++k) EXPECT_EQ(T(3, 3, k), -80.0) << "level " << k;
    EXPECT_EQ(st.modgb.gb(3, 3), 0.0);
    // The next step, without NaN, says nothing.
    EXPECT_EQ(step_output(10.0), "");
}

// A column that turns to NaN within a step is reset to -80 at the end of
// each sub-step, before the next sub-step's window reads it: its thick
// neighbours, whose zero velocities multiply the window values (0 x NaN
// would be NaN), come out bit for bit as beside a sound column. The bed
// levels of the column keep their last finite values, and the warning comes
// once for the three sub-steps.
TEST_F(Thermo, NotANumberMadeInAColumnDoesNotReachItsNeighbours) {
    auto initial = [](int i, int j, int k) { return -30.0 + 0.5 * i + 0.3 * k - 0.1 * j; };
    auto run = [&](bool poison, std::string& out) {
        auto d = std::make_unique<ThermoDomain>(9, 9);
        ice::ModelState& s = d->state();
        d->set_ice_everywhere(1000.0);
        for (int j = 1; j <= 9; ++j)
            for (int i = 1; i <= 9; ++i) {
                s.modtsurf.tsurf(i, j) = -30.0 + 0.5 * i;
                for (int k = 1; k <= 82; ++k) s.modicetherm.tit(i, j, k) = initial(i, j, k);
            }
        // Fast level-2 flow far from (3,3): three sub-steps.
        s.modiceuv.u(8, 8, 2) = 30000.0;
        *d->uold = s.modiceuv.u;
        if (poison)
            for (int k = 1; k <= 65; ++k) s.modicetherm.heati(3, 3, k) = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(ice::tempsubsteps(s, s.modiceuv.u, s.modiceuv.v, *d->uold, *d->vold, 4.0), 3);
        fio::capture_output(fio::kStdout, &out);
        d->step(4.0);
        fio::capture_output(fio::kStdout, nullptr);
        return d;
    };
    std::string out0, out1;
    const auto sound = run(false, out0);
    const auto poisoned = run(true, out1);
    EXPECT_EQ(out0, "");
    EXPECT_EQ(out1, kNanWarning);
    const auto& T0 = sound->state().modicetherm.tit;
    const auto& T1 = poisoned->state().modicetherm.tit;
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) {
            if (i == 3 && j == 3) continue;
            for (int k = 1; k <= 82; ++k) ASSERT_EQ(T1(i, j, k), T0(i, j, k)) << i << "," << j << " level " << k;
            ASSERT_EQ(poisoned->state().modgb.gb(i, j), sound->state().modgb.gb(i, j)) << i << "," << j;
        }
    for (int k = 2; k <= 65; ++k) EXPECT_EQ(T1(3, 3, k), -80.0) << "level " << k;
    for (int k = 66; k <= 82; ++k) EXPECT_EQ(T1(3, 3, k), initial(3, 3, k)) << "level " << k;
    EXPECT_EQ(poisoned->state().modgb.gb(3, 3), 0.0);
}

// A thin column whose base temperature is not a number (here from its
// surface temperature) would solve its bed levels to NaN: they keep their
// last finite values, and go on from them once the base is sound again.
// A bed level that is NaN before the step (as from a restart file) has no
// finite value to go back to and becomes -80, like the ice.
TEST_F(Thermo, BedLevelsNeverStayNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    column(3, 3, 30.0, -10.0, -10.0);
    st.modtsurf.tsurf(3, 3) = nan;
    double before[83];
    testsupport::column_of(st, 3, 3, before);
    EXPECT_EQ(step_output(10.0), kNanWarning);
    for (int k = 66; k <= 82; ++k) EXPECT_EQ(T(3, 3, k), before[k]) << "level " << k;
    for (int k = 2; k <= 65; ++k) EXPECT_EQ(T(3, 3, k), -80.0) << "level " << k;
    st.modtsurf.tsurf(3, 3) = -15.0;
    EXPECT_EQ(step_output(10.0), "");
    for (int k = 66; k <= 82; ++k) {
        EXPECT_TRUE(std::isfinite(T(3, 3, k))) << "level " << k;
        EXPECT_NE(T(3, 3, k), before[k]) << "level " << k;  // the bed cooled from its base
    }

    column(2, 2, 1000.0, -30.0, -10.0);
    T(2, 2, 70) = nan;
    testsupport::column_of(st, 2, 2, before);
    EXPECT_EQ(step_output(10.0), kNanWarning);
    EXPECT_EQ(T(2, 2, 70), -80.0);
    for (int k = 66; k <= 82; ++k) {
        if (k != 70) {
            EXPECT_EQ(T(2, 2, k), before[k]) << "level " << k;
        }
    }
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i)
            for (int k = 1; k <= 82; ++k) ASSERT_FALSE(std::isnan(T(i, j, k))) << i << "," << j << "," << k;
}

// The melt is limited to 0 or below; one that is not a number becomes 0, so
// it can never reach the net balance.
TEST_F(Thermo, BasalMeltThatIsNotANumberBecomesZero) {
    column(3, 3, 1000.0, -30.0, -10.0);
    auto& gb = st.modgb.gb;
    gb.fill(std::numeric_limits<double>::quiet_NaN());
    gb(1, 1) = 0.5;
    gb(5, 5) = -0.25;  // an ice-free cell outside the columns solved keeps a melt
    gb(6, 6) = -0.25;
    step_output(10.0);
    for (const double g : gb.flat()) ASSERT_FALSE(std::isnan(g));
    EXPECT_EQ(gb(1, 1), 0.0);
    EXPECT_EQ(gb(6, 6), -0.25);
    EXPECT_EQ(gb(100, 100), 0.0);
}

TEST_F(Thermo, HaloRingOfTheIceLevels) {
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 6; ++i) T(i, j, k) = 55.0;  // marks what is not rewritten
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) st.modtsurf.tsurf(i, j) = -10.0 - i - 10.0 * j;
    dom.step(1.0);
    for (int k = 1; k <= 65; ++k) {
        for (int j = 1; j <= 5; ++j) {
            EXPECT_EQ(T(0, j, k), T(1, j, k));
            EXPECT_EQ(T(6, j, k), T(5, j, k));
        }
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(T(i, 0, k), T(i, 1, k));
            EXPECT_EQ(T(i, 6, k), T(i, 5, k));
        }
        EXPECT_EQ(T(0, 0, k), 55.0);
        EXPECT_EQ(T(6, 6, k), 55.0);
    }
    EXPECT_EQ(T(0, 3, 70), 55.0);  // the bed halo is not touched
    EXPECT_EQ(T(3, 0, 70), 55.0);
}

TEST_F(Thermo, StoreAndRestoreTheTemperatures) {
    auto& tcs = st.modicetherm.tcs;
    tcs.fill(-99.0);
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= 7; ++j)
            for (int i = 0; i <= 7; ++i) T(i, j, k) = 0.5 * i - 0.25 * j + 0.01 * k;
    ice::storet(st, 1);
    EXPECT_EQ(tcs(6, 6, 82, 1), T(6, 6, 82));
    EXPECT_EQ(tcs(7, 3, 10, 1), -99.0);  // beyond the halo ring
    EXPECT_EQ(tcs(3, 7, 10, 1), -99.0);
    const auto saved = std::make_unique<ice::TempField>(T);
    T.fill(1.0);
    ice::unstoret(st, 1);
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= 7; ++j)
            for (int i = 0; i <= 7; ++i) {
                if (i <= 6 && j <= 6)
                    EXPECT_EQ(T(i, j, k), (*saved)(i, j, k));
                else
                    EXPECT_EQ(T(i, j, k), 1.0);
            }
}

TEST_F(Thermo, StatisticsLinesWithoutIce) {
    EXPECT_EQ(step_output(1.0, 1), testsupport::reference_lines("thermo_lines/out", 4, 7));
}

TEST_F(Thermo, StatisticsLinesOfAUniformFlow) {
    dom.set_ice_everywhere(1000.0);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) column(i, j, 1000.0, -20.0, -10.0);
    for (int k = 1; k <= 65; ++k)
        for (int j = 0; j <= 5; ++j)
            for (int i = 0; i <= 5; ++i) st.modiceuv.u(i, j, k) = -250.0;
    *dom.uold = st.modiceuv.u;
    const std::string out = step_output(1.0, 1);
    const std::size_t eol = out.find('\n');
    ASSERT_NE(eol, std::string::npos);
    EXPECT_EQ(out.substr(0, 36), "Tavg,Tstatmx,Tstatmn,Tbavg,Tr2avg : ");
    EXPECT_EQ(eol, 36u + 5u * 7u - 1u);
    EXPECT_EQ(out.substr(eol + 1), testsupport::reference_lines("thermo_lines/out", 8, 10));
}

}  // namespace

// The thick columns of a row worked in groups side by side, with the
// portable kernel and, where the processor has them, the AVX2 and AVX-512
// kernels, give bit for bit what the column routines give one column at a
// time: on a 160 x 160 domain with thick, thin and floating columns in runs
// of every length (groups of each size, partial groups at row ends), a flow fast
// enough for three sub-steps and turning both ways across the faces, thin
// thick columns of many nested steps next to thick ones of a single step,
// warm bases held at their limit and melting, and cold levels whose
// warnings the call counter rations, over two temperature steps (the second
// with a changed thickness).
TEST(ThermoColumnPaths, GroupsGiveTheBitsOfEachColumnOnItsOwn) {
    auto make = [] {
        auto d = std::make_unique<ThermoDomain>(160, 160, 20000.0, 2.5, 0.055);
        ice::ModelState& s = d->state();
        auto& T = s.modicetherm.tit;
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                const double x = (i - 80.5) / 80.0, y = (j - 80.5) / 80.0;
                const double r2 = std::min(1.0, x * x + y * y);
                double H = 40.0 + 2960.0 * std::sqrt(1.0 - r2);
                if ((7 * i + 13 * j) % 17 == 0) H = 30.0;                   // thin columns among thick ones
                if ((5 * i + 3 * j) % 23 == 0) H = 60.0 + 25.0 * (i % 5);  // many nested steps
                double hp = 0.0;
                if (i > 140) {
                    hp = 700.0;  // a floating shelf (and thin floating ice at its edge)
                    // thin at its edge, but thick to the end of every seventh row
                    H = i > 155 && (j % 7 != 0 || i > 160) ? 0.05 * (j % 3) : 300.0 + 2.0 * j;
                }
                d->set_ice(i, j, H, hp);
                const double ts = j % 29 == 0 ? -85.0 : (j % 31 == 0 ? 3.0 : -35.0 + 25.0 * r2);
                const double tb = (i + j) % 3 == 0 ? -0.00087 * H + 0.3 : -12.0 + 8.0 * r2;
                if (i >= 1 && i <= 160 && j >= 1 && j <= 160) {
                    s.modtsurf.tsurf(i, j) = ts;
                    s.modvaskvardyn.heatb(i, j) = 1.5e5 * r2;
                    s.modvaskvardyn.heath(i, j) = 300.0 * x;
                }
                for (int k = 1; k <= 65; ++k) T(i, j, k) = ts + (tb - ts) * (k - 1) / 64.0;
                if ((i + 2 * j) % 5 == 0) T(i, j, 30) = -95.0;  // a cold level
                double depth = 0.0;
                for (int m = 1; m <= 17; ++m) {
                    depth += s.modbedtherm.dz(m);
                    T(i, j, 65 + m) = tb + depth * s.modbedtherm.ghf(1, 1, 1) / s.modbedtherm.tkb;
                }
            }
        for (int k = 1; k <= 65; ++k) {
            const double shape = 1.0 - std::pow((k - 1) / 64.0 - 1.0, 4.0);
            for (int j = 0; j <= 160; ++j)
                for (int i = 0; i <= 160; ++i) {
                    s.modiceuv.u(i, j, k) = 60.0 * std::sin(0.1 * i + 0.05 * j) * shape;
                    s.modiceuv.v(i, j, k) = 60.0 * std::cos(0.07 * i - 0.11 * j) * shape;
                    s.modicetherm.heati(i, j, k) = k > 50 ? 1.0e4 + 100.0 * (i % 7) : 0.0;
                }
        }
        s.modiceuv.u(80, 80, 2) = 15000.0;  // 20 km cells, 4 years: three sub-steps
        *d->uold = s.modiceuv.u;
        *d->vold = s.modiceuv.v;
        for (int k = 1; k <= 65; ++k)
            for (int j = 0; j <= 160; ++j)
                for (int i = 0; i <= 160; ++i) (*d->vold)(i, j, k) *= 0.5;
        return d;
    };
    struct Run {
        std::unique_ptr<ThermoDomain> d;
        std::string out;
    };
    auto run = [&](int path) {
        Run r{make(), ""};
        ice::ModelState& s = r.d->state();
        s.saved.thermo.COLUMNS = path;
        EXPECT_EQ(ice::tempsubsteps(s, s.modiceuv.u, s.modiceuv.v, *r.d->uold, *r.d->vold, 4.0), 3);
        fio::capture_output(fio::kStdout, &r.out);
        r.d->step(4.0);
        for (int j = 1; j <= 160; ++j)
            for (int i = 1; i <= 80; ++i) s.modicefields.h(i, j) *= 1.02;
        r.d->step(4.0);
        fio::capture_output(fio::kStdout, nullptr);
        return r;
    };
    auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    auto same = [&](const Run& a, const Run& b) {
        const ice::ModelState &s = a.d->state(), &t = b.d->state();
        auto flat = [&](auto field_a, auto field_b, const char* what) {
            ASSERT_EQ(field_a.size(), field_b.size());
            for (std::size_t n = 0; n < field_a.size(); ++n)
                ASSERT_EQ(bits(field_a[n]), bits(field_b[n])) << what << " at flat index " << n;
        };
        flat(s.modicetherm.tit.flat(), t.modicetherm.tit.flat(), "temperature");
        flat(s.modgb.gb.flat(), t.modgb.gb.flat(), "basal melt");
        flat(s.modtsurf.tsurf.flat(), t.modtsurf.tsurf.flat(), "surface temperature");
        flat(s.modicew.wadv.flat(), t.modicew.wadv.flat(), "vertical velocity");
        EXPECT_EQ(s.saved.solvmtrx.IWARN, t.saved.solvmtrx.IWARN);
        EXPECT_EQ(s.saved.thermo.ICNTTPMERROR, t.saved.thermo.ICNTTPMERROR);
        EXPECT_EQ(a.out, b.out);
    };

    const Run one = run(1);
    // The case holds what it is meant to: cold warnings, held and melting
    // bases, columns of many nested steps.
    EXPECT_NE(one.out.find("Tmn(solvmtrx)"), std::string::npos);
    const ice::ModelState& s1 = one.d->state();
    int melting = 0, many = 0;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i) {
            melting += s1.modgb.gb(i, j) < 0.0 ? 1 : 0;
            const double H = s1.modicefields.h(i, j);
            if (H > 50.0 && ice::nestedsteps(H, s1.modicetherm.tit(i, j, 65), s1.modicew.wadv(i, j, 2), 4.0 / 3.0) > 4)
                ++many;
        }
    EXPECT_GT(melting, 1000);
    EXPECT_GT(many, 100);
    // Runs of thick columns leave every remainder by four and by eight
    // lanes, also at the end of a row, and fill whole groups of eight.
    std::set<int> rest, restEnd;
    bool long8 = false;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1, run = 0; i <= 160; ++i) {
            run = s1.modicefields.h(i, j) > 50.0 ? run + 1 : 0;
            const bool ends = run > 0 && (i == 160 || s1.modicefields.h(i + 1, j) <= 50.0);
            if (!ends) continue;
            long8 = long8 || run >= 16;
            rest.insert(run % 8);
            if (i == 160) restEnd.insert(run % 8);
        }
    EXPECT_TRUE(long8);
    EXPECT_EQ(rest.size(), 8u);
    EXPECT_GE(restEnd.size(), 6u);

    const struct {
        int path;
        const char* name;
        bool runs;
    } paths[] = {
        {2, "portable kernel", true},
        {3, "AVX2 kernel", ice::thick_group_avx2_available()},
        {4, "AVX-512 kernel", ice::thick_group_avx512_available()},
    };
    std::string skipped;
    for (const auto& p : paths) {
        if (!p.runs) {
            skipped += std::string(" ") + p.name;
            continue;
        }
        SCOPED_TRACE(p.name);
        const Run r = run(p.path);
        EXPECT_EQ(r.d->state().saved.thermo.COLUMNS, p.path);  // the kernel asked for ran
        same(one, r);
    }
    if (!skipped.empty()) GTEST_SKIP() << "not on this processor, not run:" << skipped;
}
