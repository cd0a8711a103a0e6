// The ice cold start: the edge coefficients of compdedge worked out by hand
// for every kind of cell pair, the shallow-ice velocities of a uniform slab
// against the closed form of the flow law, the downhill flow of a dome and its
// scaling with the enhancement, the rate factor, the thickness and the slope,
// the equilibrated temperatures of a small dome against the steady conduction
// profile of each column, the conditions of the later equilibrations, and the
// retry of the first long step of a cold-started run.
#include "dynamics/coldstart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dynamics/calctop.hpp"
#include "dynamics/shallowice.hpp"
#include "dynamics/storeicedyn.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/thermo_setup.hpp"
#include "thermo/thermequil.hpp"

namespace {

using testsupport::steady_conduction;
using testsupport::ThermoDomain;

constexpr double kDx = 20000.0;

// A domain set up the way the domain step reaches the cold start: the grid
// with its face metrics, the bed thermal model, a constant rate-factor table
// (value A), surface temperature Ts, the cold-start switch of domain 1 set
// for a new run, and after set_geometry the surface and flotation step and
// the column integrals of bint.
class ColdStart : public ::testing::Test {
protected:
    explicit ColdStart(int n = 5) : dom(n, n, kDx) {}
    ThermoDomain dom;
    ice::ModelState& st = dom.state();
    std::unique_ptr<ice::FaceMap<double>> col = std::make_unique<ice::FaceMap<double>>();
    std::string out;

    void SetUp() override {
        auto& g = st.modgridm;
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) g.dxu(i, j) = g.dyu(i, j) = g.dxv(i, j) = g.dyv(i, j) = kDx;
        st.modicedyn.iversioncompdm = 2;
        st.modicelegacy.mtype = 2;
        st.modicelegacy.ntice = 8;
        st.modflags.ifcoldstartice(1) = 1;
        st.modcorevar.newrun(1) = 1;
        set_rate_factor(1.0);
        for (int j = 1; j <= g.nj; ++j)
            for (int i = 1; i <= g.ni; ++i) st.modtsurf.tsurf(i, j) = -30.0;
        // Initial columns: ice from -30 at the surface to -15 at the base, bed at -15.
        for (int j = 0; j <= g.nj + 1; ++j)
            for (int i = 0; i <= g.ni + 1; ++i)
                for (int k = 1; k <= 82; ++k) st.modicetherm.tit(i, j, k) = k <= 65 ? -30.0 + 15.0 * (k - 1) / 64.0 : -15.0;
    }
    void TearDown() override { fio::reset(); }

    // The rate factor A (Pa^-3 yr^-1) at every temperature. The table with
    // the per-radian prefactor is not a number: the kernels do not read it.
    void set_rate_factor(double A) {
        auto& rh = st.modicerheology;
        rh.dta = 0.01;
        for (int n = 0; n <= ice::nAexpmx; ++n) {
            rh.arrhen(n) = A;
            rh.aexp(n) = std::nan("");
        }
    }
    // The rate factor of ice at -80 + 0.01 n degrees C (0 C above entry
    // 8000), from the two branches of its Arrhenius law.
    void set_arrhenius_table() {
        set_rate_factor(0.0);
        for (int n = 1; n <= ice::nAexpmx; ++n) {
            const double T = 193.15 + 0.01 * std::min(n, 8000);
            st.modicerheology.arrhen(n) =
                T < 263.15 ? 8.9836e-06 * std::exp(-7216.742843396681 / T) : 743377.0 * std::exp(-13832.090449843638 / T);
        }
    }
    // Thickness H(i, j) and bed depth hp(i, j) over the halo grid, then the
    // steps c and d of the first sub-step up to the cold start.
    template <typename FH, typename FP>
    void set_geometry(FH H, FP hp) {
        auto& g = st.modgridm;
        for (int j = 0; j <= g.nj + 1; ++j)
            for (int i = 0; i <= g.ni + 1; ++i) {
                st.modicefields.h(i, j) = H(i, j);
                st.modicefields.hp(i, j) = hp(i, j);
            }
        auto& w = st.domwork;
        ice::calctop(st, st.modicefields.h, w.Hn1, w.hdn);
        ice::bint(st, *col, w.BZV, st.modicefields.h, w.hdn, 1);
        ice::bint(st, *col, w.BZU, st.modicefields.h, w.hdn, 0);
    }
    bool run_cold_start() {
        fio::capture_output(fio::kStdout, &out);
        const bool ran = ice::icecoldstart(st, 1);
        fio::capture_output(fio::kStdout, nullptr);
        return ran;
    }
};

class ColdStartEdges : public ColdStart {
protected:
    ColdStartEdges() : ColdStart(14) {}
};

TEST_F(ColdStartEdges, EdgeCoefficientsOfEveryKindOfCellPair) {
    // Cell 1 at (1, j), cell 2 at (2, j): the x face (1, j) of row j. Values
    // by hand: mean diffusivity of 4 and 1 is 1.25 + 2/2.5 = 2.05; mean flux
    // coefficient of sliding 2 and 3 is H 6/2.5.
    constexpr double F = ice::kFloatFlux;
    struct Cell {
        double h, z, p;
        int floats;
    };
    struct Case {
        const char* what;
        Cell c1, c2;
        double d, c;
    };
    const double q = 0.390101117615753;  // grounded share: (500 - w 300)/(300 + 100 w), w = 1028/910
    const Case cases[] = {
        {"both grounded", {1000, 1500, -500, 0}, {800, 1300, -500, 0}, 2.05, 900 * 6 / 2.5},
        {"thin cell 1 on a cliff", {10, 600, -590, 0}, {800, 500, 300, 0}, 0.0, 0.0},
        {"thin cell 2 on a cliff", {800, 500, 300, 0}, {19, 600, -581, 0}, 0.0, 0.0},
        {"thin cell below its neighbour", {10, 100, -90, 0}, {800, 500, -500, 0}, 2.05, 405 * 6 / 2.5},
        {"both 5 m or less", {3, 103, -100, 0}, {5, 105, -100, 0}, 2.05, 4 * 6 / 2.5},
        {"thin beside grounded", {3, 103, -100, 0}, {800, 120, -680, 0}, 1.0, 3 * 800},
        {"thin beside floating", {3, 103, -100, 0}, {800, 92, 800, 1}, 2.05, 3 * F * 800},
        {"floating beside thin", {800, 92, 800, 1}, {3, 103, -100, 0}, 2.05, 2 * F * 800},
        {"grounded beside thin", {800, 120, -680, 0}, {3, 103, -100, 0}, 4.0, 2 * 800},
        {"both floating", {800, 92, 800, 1}, {600, 69, 900, 1}, 2.05, F * 700 * 6 / 2.5},
        {"grounded then floating", {500, 200, 300, 0}, {200, 23, 400, 1}, 2.05, 2 * 500 * q + 3 * F * 200 * (1 - q)},
        {"floating then grounded", {200, 23, 400, 1}, {500, 200, 300, 0}, 2.05, 3 * 500 * q + 2 * F * 200 * (1 - q)},
        {"grounded flag below flotation", {100, 50, 300, 0}, {200, 23, 400, 1}, 2.05, 3 * F * 200},
    };
    int j = 1;
    auto& w = st.domwork;
    for (const auto& c : cases) {
        const Cell* cells[] = {&c.c1, &c.c2};
        for (int n = 0; n < 2; ++n) {
            st.modicefields.h(1 + n, j) = cells[n]->h;
            w.hdn(1 + n, j) = cells[n]->z;
            st.modicefields.hp(1 + n, j) = cells[n]->p;
            st.moddiagno.iffloat(1 + n, j) = cells[n]->floats;
            w.colddm(1 + n, j) = n == 0 ? 4.0 : 1.0;
            w.coldslid(1 + n, j) = n == 0 ? 2.0 : 3.0;
        }
        ++j;
    }
    ice::compdedge(st, 0);
    j = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(st.modicedyn.d4(1, j), c.d, 1e-12);
        EXPECT_NEAR(w.coldfluxu(1, j), c.c, 1e-9 * std::fabs(c.c) + 1e-12);
        ++j;
    }
    // The y faces pair a cell with the one south of it.
    w.colddm(3, 1) = 4.0;
    w.colddm(3, 2) = 1.0;
    w.coldslid(3, 1) = 2.0;
    w.coldslid(3, 2) = 3.0;
    for (int jj : {1, 2}) {
        st.modicefields.h(3, jj) = 1000.0;
        w.hdn(3, jj) = 1000.0;
        st.moddiagno.iffloat(3, jj) = 0;
    }
    ice::compdedge(st, 0);
    EXPECT_NEAR(st.modicedyn.d3(3, 1), 2.05, 1e-12);
    EXPECT_NEAR(w.coldfluxv(3, 1), 1000 * 6 / 2.5, 1e-9);
}

TEST_F(ColdStart, SlabVelocitiesFollowTheFlowLaw) {
    // A uniform slab of thickness H on a bed that falls with slope alpha
    // towards east or south, at -5.005 degrees C below the melting point at
    // every level (all levels read the table entry of -5.01 C), no sliding
    // (the sliding constants are 0). The shallow-ice law gives
    //   u(zeta) = 2 E A (rho g alpha)^3 H^4 int_zeta^1 z^3 dz,
    // at the surface 2 E A (rho g alpha)^3 H^4/4, the same on every face.
    // bint's trapezoid over the 64 level intervals integrates z^3 to
    // (1 - zeta^4)/4 + (1 - zeta^2)/16384 exactly (the surface value 4097/4096
    // of the integral). The limit of 2000 m/yr cuts the upper levels of a
    // steep slab.
    set_arrhenius_table();
    const double A = 743377.0 * std::exp(-13832.090449843638 / 268.14);  // -5.01 C, Pa^-3 yr^-1
    const double rhog = 8927.1;
    struct Case {
        const char* what;
        int idir;  // 0 x faces, 1 y faces
        double alpha, H, E;
    };
    const Case cases[] = {{"east", 0, 1e-3, 2000.0, 5.0},
                          {"south, no enhancement", 1, 2e-3, 1500.0, 1.0},
                          {"steep, limited", 0, 1e-2, 3000.0, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        st.modinparm.fnflow = c.E;
        const double a = c.alpha, H = c.H;
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 6; ++i)
                for (int k = 1; k <= 65; ++k) st.modicetherm.tit(i, j, k) = -5.005 - 0.00087 * H * (k - 1) / 64.0;
        set_geometry([&](int, int) { return H; },
                     [&](int i, int j) { return -3000.0 + a * kDx * (c.idir == 0 ? i : j); });
        ASSERT_TRUE(run_cold_start());
        const auto& w = st.domwork;
        const auto& vel = c.idir == 0 ? w.uold : w.vold;
        const auto& other = c.idir == 0 ? w.vold : w.uold;
        const double us = 2.0 * c.E * A * std::pow(rhog * a, 3) * std::pow(H, 4) / 4.0;  // n = 3
        if (us < 2000.0) {
            EXPECT_NEAR(vel(3, 3, 1) / us, 4097.0 / 4096.0, 1e-12);
        }
        const int ni = st.modgridm.ni, nj = st.modgridm.nj;
        for (int k = 1; k <= 65; ++k) {
            const double z = (k - 1) / 64.0;
            const double law = std::min(4.0 * us * ((1.0 - z * z * z * z) / 4.0 + (1.0 - z * z) / 16384.0), 2000.0);
            EXPECT_NEAR(vel(3, 3, k), law, 1e-12 * law) << "level " << k;
            for (int j = 1; j <= nj; ++j)
                for (int i = 0; i <= ni; ++i) {
                    const int fi = c.idir == 0 ? i : j, fj = c.idir == 0 ? j : i;  // faces across the flow
                    EXPECT_NEAR(vel(fi, fj, k), vel(3, 3, k), 1e-12 * law);
                }
            EXPECT_EQ(other(3, 3, k), 0.0);
        }
        EXPECT_EQ(vel(3, 3, 65), 0.0);  // no sliding
        // The velocities on the 65 levels start at 0; the till map is cleared.
        EXPECT_EQ(st.modiceuv.u(3, 3, 1), 0.0);
        EXPECT_EQ(st.modiceuv.v(3, 3, 1), 0.0);
    }
}

class ColdStartDome : public ColdStart {
protected:
    ColdStartDome() : ColdStart(7) {}
};

TEST_F(ColdStartDome, ColumnsSettleOnTheSteadyConductionProfile) {
    // A dome of 1200 m over a bed 200 m above sea level, with a rate factor
    // some 2e-4 of that of ice at -30 C: the shallow-ice flow runs outward
    // from the summit at 0.01 mm/yr, far too slowly to carry heat (at 1 mm/yr
    // the columns would already settle up to 0.08 degrees warmer), so each
    // thick column settles on the steady profile that conducts the
    // geothermal flux to its surface at -30.
    set_rate_factor(2.2e-22);
    const int c = 4;
    auto dome = [&](int i, int j) {
        const double r2 = (double(i - c) * (i - c) + double(j - c) * (j - c)) * kDx * kDx;
        return 1200.0 * std::sqrt(std::max(0.0, 1.0 - r2 / (70000.0 * 70000.0)));
    };
    set_geometry(dome, [](int, int) { return -200.0; });
    ASSERT_TRUE(run_cold_start());
    EXPECT_EQ(out.find("thermequil"), std::string::npos) << out;
    const auto& w = st.domwork;
    // Outward flow, the same on both sides of the summit.
    EXPECT_GT(w.uold(c, c, 1), 1e-6);
    EXPECT_LT(w.uold(c, c, 1), 1e-4);
    EXPECT_NEAR(w.uold(c - 1, c, 1), -w.uold(c, c, 1), 1e-12 * w.uold(c, c, 1));
    EXPECT_NEAR(w.vold(c, c, 1), w.uold(c, c, 1), 1e-12 * w.uold(c, c, 1));

    const auto& T = st.modicetherm.tit;
    int checked = 0;
    for (int j = 1; j <= st.modgridm.nj; ++j)
        for (int i = 1; i <= st.modgridm.ni; ++i) {
            const double H = st.modicefields.h(i, j);
            if (H < 500.0) continue;
            ++checked;
            const double G = st.modbedtherm.ghf(i, j, 1);
            for (int k = 1; k <= 65; ++k)
                EXPECT_NEAR(T(i, j, k), steady_conduction(-30.0, G, (k - 1) * H / 64.0),  0.005)
                    << "column " << i << "," << j << " level " << k;
            double depth = 0.0;
            for (int m = 1; m <= 17; ++m) {
                depth += st.modbedtherm.dz(m);
                EXPECT_NEAR(T(i, j, 65 + m), T(i, j, 65) + depth * G / st.modbedtherm.tkb, 0.005) << "bed level " << m;
            }
            EXPECT_EQ(st.modgb.gb(i, j), 0.0);
            EXPECT_EQ(st.saved.thermo.HOLD(i, j, 1), H);  // the geometry was held
        }
    EXPECT_EQ(checked, 37);  // the cells within 3.18 cells of the summit
}

TEST_F(ColdStartDome, DomeFlowsDownhillAndScalesAsTheFlowLaw) {
    // A paraboloid dome of 560 to 1200 m (thickness times lam) on a bed at
    // sea level, one rate factor throughout, no sliding. Every face flows
    // down the surface; the velocities go with E A and, the dome thickened
    // by lam (slope and thickness both lam times), with H^4 slope^3 = lam^7.
    const int c = 4;
    struct Run {
        double E, A, lam;
    };
    auto velocities = [&](const Run& r) {
        st.modinparm.fnflow = r.E;
        set_rate_factor(r.A);
        auto dome = [&](int i, int j) {
            const double r2 = double(i - c) * (i - c) + double(j - c) * (j - c);
            return r.lam * (400.0 + 800.0 * (1.0 - r2 / 40.0));
        };
        set_geometry(dome, [](int, int) { return 0.0; });
        EXPECT_TRUE(run_cold_start());
        return std::make_pair(std::make_unique<ice::FaceMapIce<double>>(st.domwork.uold),
                              std::make_unique<ice::FaceMapIce<double>>(st.domwork.vold));
    };
    const auto velocities1 = velocities({5.0, 1e-18, 1.0});
    const auto& u = *velocities1.first;
    const auto& v = *velocities1.second;
    const auto& s = st.domwork.hdn;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    int moving = 0;
    // Every face flows from the higher to the lower cell, fastest at the
    // surface, not at all at the base.
    auto downhill = [&](double vel, double s1, double s2, const ice::FaceMapIce<double>& f, int i, int j) {
        if (s1 == s2) {
            EXPECT_EQ(vel, 0.0) << i << "," << j;
            return;
        }
        ++moving;
        EXPECT_GT(vel * (s1 - s2), 0.0) << i << "," << j;
        EXPECT_EQ(f(i, j, 65), 0.0);
        for (int k = 2; k <= 65; ++k) EXPECT_LT(std::fabs(f(i, j, k)), std::fabs(f(i, j, k - 1)));
    };
    for (int j = 1; j <= nj; ++j)
        for (int i = 0; i <= ni; ++i) downhill(u(i, j, 1), s(i, j), s(i + 1, j), u, i, j);
    for (int j = 0; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) downhill(v(i, j, 1), s(i, j), s(i, j + 1), v, i, j);
    EXPECT_EQ(moving, 2 * 8 * 7);  // no two neighbours have the same surface
    EXPECT_NEAR(v(c, c - 1, 1), -u(c, c, 1), 1e-12 * u(c, c, 1));

    struct Scaled {
        const char* what;
        Run run;
        double factor;
    };
    const Scaled cases[] = {{"twice the enhancement", {10.0, 1e-18, 1.0}, 2.0},
                            {"twice the rate factor", {5.0, 2e-18, 1.0}, 2.0},
                            {"twice as thick and steep", {5.0, 1e-18, 2.0}, 128.0}};
    for (const auto& sc : cases) {
        SCOPED_TRACE(sc.what);
        const auto scaled = velocities(sc.run);
        const auto& u2 = *scaled.first;
        const auto& v2 = *scaled.second;
        for (int k = 1; k <= 65; ++k)
            for (int j = 0; j <= nj; ++j)
                for (int i = 0; i <= ni; ++i) {
                    EXPECT_NEAR(u2(i, j, k), sc.factor * u(i, j, k), 1e-13 * std::fabs(sc.factor * u(i, j, k)));
                    EXPECT_NEAR(v2(i, j, k), sc.factor * v(i, j, k), 1e-13 * std::fabs(sc.factor * v(i, j, k)));
                }
    }
}

TEST_F(ColdStart, RunsOnlyForANewRunWithTheSwitchSet) {
    set_geometry([](int, int) { return 1000.0; }, [](int i, int) { return -3000.0 + 20.0 * i; });
    st.modflags.ifcoldstartice(1) = 0;
    st.domwork.uold(3, 3, 1) = 7.0;
    EXPECT_FALSE(run_cold_start());
    st.modflags.ifcoldstartice(1) = 1;
    st.modcorevar.newrun(1) = 0;
    EXPECT_FALSE(run_cold_start());
    EXPECT_EQ(st.domwork.uold(3, 3, 1), 7.0);
}

class ColdStartLater : public ColdStart {
protected:
    // True when the call changed the temperatures (no ice: the bed settles).
    template <typename F>
    bool equilibrates(F call) {
        const auto before = st.modicetherm.tit(2, 2, 75);
        fio::capture_output(fio::kStdout, &out);
        call();
        fio::capture_output(fio::kStdout, nullptr);
        const bool changed = st.modicetherm.tit(2, 2, 75) != before;
        st.modicetherm.tit(2, 2, 75) = before;
        return changed;
    }
};

TEST_F(ColdStartLater, EquilibrateThreeQuartersThroughAndAtTheEndOfTheFirstLongStep) {
    set_geometry([](int, int) { return 0.0; }, [](int, int) { return -100.0; });
    auto& sv = st.saved.icedynorv;
    // ntice 8: the sub-step of INT(3 x 8/4) = 6.
    EXPECT_TRUE(equilibrates([&] { ice::coldstart_substep(st, 6, 1); }));
    EXPECT_FALSE(equilibrates([&] { ice::coldstart_substep(st, 5, 1); }));
    EXPECT_TRUE(equilibrates([&] { ice::coldstart_end(st, 1); }));
    sv.ISTART = 2;  // a retried first call still equilibrates
    EXPECT_TRUE(equilibrates([&] { ice::coldstart_end(st, 1); }));
    sv.ISTART = 0;
    EXPECT_FALSE(equilibrates([&] { ice::coldstart_substep(st, 6, 1); }));
    EXPECT_FALSE(equilibrates([&] { ice::coldstart_end(st, 1); }));
    sv.ISTART = 1;
    st.modcorevar.newrun(1) = 2;  // only a plain new run
    EXPECT_FALSE(equilibrates([&] { ice::coldstart_end(st, 1); }));
    st.modcorevar.newrun(1) = 1;
    st.modflags.ifcoldstartice(1) = 0;
    EXPECT_FALSE(equilibrates([&] { ice::coldstart_end(st, 1); }));
    EXPECT_EQ(out, "");
}

TEST_F(ColdStartLater, EquilibrationRefusesAnUnknownMode) {
    for (int mode : {0, 2, 5}) {
        const auto r = testsupport::run_child([&] { ice::thermequil(st, st.modiceuv.u, st.modiceuv.v, mode); });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ERROR:::thermequil: mode must be 1, 3 or 4, but is" + std::string(11, ' ') +
                             std::to_string(mode) + "\n");
    }
}

TEST_F(ColdStartLater, EquilibrationStopsWhenTheColumnsAreAtRest) {
    set_geometry([](int, int) { return 1000.0; }, [](int, int) { return -100.0; });
    const auto r1 = ice::thermequil(st, st.modiceuv.u, st.modiceuv.v, 3);
    EXPECT_TRUE(r1.converged);
    EXPECT_EQ(r1.dt, ice::kEquilStepMax);
    EXPECT_LT(r1.change, ice::kEquilTol);
    EXPECT_GT(r1.steps, 2);
    EXPECT_LT(r1.steps, 100);
    // Already at rest: one step shows it.
    const auto r2 = ice::thermequil(st, st.modiceuv.u, st.modiceuv.v, 4);
    EXPECT_TRUE(r2.converged);
    EXPECT_EQ(r2.steps, 1);
    // Fast flow shortens the steps so the advection keeps within its sub-steps.
    for (int k = 1; k <= 65; ++k)
        for (int j = 0; j <= 5; ++j)
            for (int i = 0; i <= 5; ++i) st.modiceuv.u(i, j, k) = 2000.0;
    const auto r3 = ice::thermequil(st, st.modiceuv.u, st.modiceuv.v, 1);
    EXPECT_EQ(r3.dt, 625.0);  // 5000 halved until 100 sub-steps of 10 years suffice
}

// The retry of the first long step of a cold-started new run.
TEST_F(ColdStartLater, RetryOfTheFirstLongStepKeepsTheEquilibratedTemperatures) {
    set_geometry([](int, int) { return 800.0; }, [](int, int) { return -100.0; });
    auto& s = st.modicestore;
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i) {
            s.hs(i, j, 1) = 600.0;
            for (int k = 1; k <= 82; ++k) st.modicetherm.tcs(i, j, k, 1) = -40.0;
        }
    struct Case {
        const char* what;
        int flag, istart, newrun, sw;
        bool kept;
    };
    const Case cases[] = {
        {"retry of a cold-started first call", 1, 1, 1, 1, true},
        {"start of the call", 0, 1, 1, 1, false},
        {"retry of a later call", 1, 0, 1, 1, false},
        {"second retry of the first call", 1, 2, 1, 1, false},
        {"continuation run", 1, 1, 0, 1, false},
        {"switch off", 1, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        st.modicetherm.tit(2, 2, 10) = -12.0;
        st.saved.icedynorv.ISTART = c.istart;
        st.modcorevar.newrun(1) = c.newrun;
        st.modflags.ifcoldstartice(1) = c.sw;
        st.saved.thermo.HOLD(2, 2, 1) = 0.0;
        std::string console;
        fio::capture_output(fio::kStdout, &console);
        ice::unstoreorvicedyn(st, c.flag, 1);
        fio::capture_output(fio::kStdout, nullptr);
        EXPECT_EQ(st.modicetherm.tit(2, 2, 10), c.kept ? -12.0 : -40.0);
        EXPECT_EQ(st.saved.icedynorv.ISTART, c.kept ? 2 : c.istart);
        EXPECT_EQ(console, c.kept ? " istart=1 convergence failure reloop, retains completed thermo init\n" : "");
        // A retry still tells the temperature step the restored thickness.
        if (c.flag == 1) {
            EXPECT_EQ(st.saved.thermo.HOLD(2, 2, 1), 600.0);
        }
    }
}

}  // namespace
