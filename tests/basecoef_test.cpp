// Sliding coefficients and grounded fractions: the fraction against the zero
// of the linearly interpolated flotation condition, the hard/till blend (to
// the bit as hard (till/hard)^s, and its limit where a coefficient is 0),
// the basal temperature ramp, thin and outer faces, the once-per-run set-up
// with its lines (gfortran's own bytes, tests/fortran/dynamics_kernel_lines.f90)
// and the check value.
#include "dynamics/basecoef.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fio/fio.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/dyn_grid.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::dyn_state;
using testsupport::kernel_lines;
using testsupport::run_child;

constexpr double kR = 0.8852140077821011;
constexpr int kNi = 6, kNj = 5;

struct Fields {
    ice::HaloMap<double> h, hb;
    ice::HaloVask t;
    ice::FaceMap<double> fu, fv, hgu, hgv;
};

class Basecoef : public ::testing::Test {
protected:
    void SetUp() override {
        auto& p = st->modinparm;
        st->modbeddrag.powb = 2;
        p.fslid = 0.7;
        p.rmu = 0.5;
        p.subenswtbmn = 0.25;
        p.subensztrampf = 1.0;  // ramp width 0.4 C on the 20 km grid
        p.subensexp = 2.0;
        st->modflags.ifhead = 0;
        // Grounded ice of 1000 m on a temperate bed everywhere.
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                f->h(i, j) = 1000.0;
                f->hb(i, j) = 100.0;
                f->t(i, j, 13) = 0.0;
            }
    }
    void TearDown() override { fio::reset(); }
    std::unique_ptr<ice::ModelState> st = dyn_state(kNi, kNj);
    std::unique_ptr<Fields> f = std::make_unique<Fields>();
    ice::ModVaskvarhydrol& hy() { return st->modvaskvarhydrol; }
    std::string run(double delt = 1.0, int icheck = 111) {
        return capture_stdout(
            [&] { ice::basecoef(*st, f->h, f->hb, f->t, f->t, st->modcorevar.sealev, delt, icheck); });
    }
    double hard() const { return st->saved.basespcoef.ZCRHSLID; }
    double till() const { return st->saved.basespcoef.ZCRHSED; }
    double cmin() const { return ice::crhmin(st->modbeddrag.powb); }
    // Floating cell (i,j): the water column below ice of thickness H over a
    // bed 800 m below sea level.
    void floating(int i, int j, double H) {
        f->h(i, j) = H;
        f->hb(i, j) = -800.0;
        hy().hw(i, j) = 800.0 - kR * H;
    }
};

TEST_F(Basecoef, FirstCallLinesAndCoefficients) {
    st->modflags.ifhead = 1;
    EXPECT_EQ(run(), kernel_lines("basecoef_head1"));
    EXPECT_EQ(run(), "");
    EXPECT_EQ(hard(), 200.0 * 0.7 / 1e10);
    EXPECT_EQ(till(), 3000.0 * 0.5 / 9e8);
    EXPECT_EQ(st->saved.basecoef.KIS, 1);

    st = dyn_state(kNi, kNj);
    st->modflags.ifhead = 0;
    st->modbeddrag.powb = 3;
    st->modinparm.fslid = 0.0;
    st->modinparm.rmu = 2.0;
    st->modinparm.subensztrampf = 1.0;
    EXPECT_EQ(run(), kernel_lines("basecoef_head0"));
}

TEST_F(Basecoef, GroundedFractionIsTheZeroOfTheFlotationCondition) {
    run();
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            EXPECT_EQ(hy().fracgu(i, j), 1.0);
            EXPECT_EQ(hy().fracgv(i, j), 1.0);
        }
    // Row 2: grounded (1,2) and (2,2), floating from (3,2) on. Column 5:
    // floating in rows 4 and 5. Cell (2,3) only just grounded.
    for (int i = 3; i <= kNi; ++i) floating(i, 2, 300.0);
    floating(5, 4, 200.0);
    floating(5, 5, 250.0);
    f->h(2, 3) = 1000.0;
    f->hb(2, 3) = -kR * 1000.0 + 0.05;
    floating(3, 3, 300.0);
    run();
    // Height above flotation of the grounded cell over the sum of it and the
    // floating cell's water column.
    auto zero = [&](int ig, int jg, int il, int jl) {
        const double above = kR * f->h(ig, jg) + f->hb(ig, jg);
        return above / (above + hy().hw(il, jl));
    };
    EXPECT_NEAR(hy().fracgu(2, 2), zero(2, 2, 3, 2), 1e-14);
    EXPECT_GT(hy().fracgu(2, 2), 0.5);
    EXPECT_EQ(hy().fracgu(3, 2), 0.0);  // both floating
    EXPECT_EQ(hy().fracgu(1, 2), 1.0);  // both grounded
    EXPECT_NEAR(hy().fracgv(5, 3), zero(5, 3, 5, 4), 1e-14);  // floating cell second
    EXPECT_NEAR(hy().fracgv(3, 1), zero(3, 1, 3, 2), 1e-14);
    EXPECT_NEAR(hy().fracgv(3, 3), zero(3, 4, 3, 3), 1e-14);  // floating cell first
    EXPECT_EQ(hy().fracgv(5, 4), 0.0);
    // Barely above flotation: a fraction near 0.
    EXPECT_GT(hy().fracgu(2, 3), 0.0);
    EXPECT_LT(hy().fracgu(2, 3), 2e-4);
    // Outer column and row keep 1.
    EXPECT_EQ(hy().fracgu(kNi, 2), 1.0);
    EXPECT_EQ(hy().fracgv(5, kNj), 1.0);

    // The 0.1 m floor of the denominator: a thin water column and a grounded
    // cell a few centimetres above flotation.
    f->hb(1, 1) = -kR * 1000.0 + 0.06;
    f->h(2, 1) = 1000.0;
    f->hb(2, 1) = -kR * 1000.0 - 0.02;
    hy().hw(2, 1) = 0.02;
    f->hb(3, 1) = -kR * 1000.0 + 0.3;
    // A land-locked cell below flotation (no water column) beside a floating
    // cell: its height above flotation is negative, the fraction clips at 0.
    f->h(1, 4) = 100.0;
    f->hb(1, 4) = -800.0;
    floating(2, 4, 300.0);
    run();
    EXPECT_NEAR(hy().fracgu(1, 1), 0.6, 1e-6);
    EXPECT_NEAR(hy().fracgu(2, 1), 0.3 / 0.32, 1e-6);  // floating cell first
    EXPECT_EQ(hy().fracgu(1, 4), 0.0);
}

TEST_F(Basecoef, HardBedTillAndMixedFaces) {
    auto& sed = st->modbeddrag.cbeddragstore;
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) sed(i, j, 1) = j <= 2 ? 1.0 : 0.0;  // till in rows 1, 2
    sed(3, 4, 1) = sed(4, 4, 1) = 0.5;
    run();
    const auto& c = hy().crhu;
    auto part_form = [&](double s) { return hard() * std::pow(till() / hard(), s); };
    EXPECT_EQ(c(1, 1), till());
    EXPECT_EQ(hy().crhv(1, 1), till());
    EXPECT_NEAR(c(1, 3), hard(), 1e-9 * hard());
    EXPECT_NEAR(hy().crhv(1, 2), hard(), 1e-9 * hard());  // till over hard bed: the hard value
    EXPECT_NEAR(c(3, 4), part_form(0.5), 1e-14 * part_form(0.5));
    EXPECT_NEAR(c(3, 4), std::sqrt(hard() * till()), 1e-14 * till());
    EXPECT_EQ(st->modvaskvardyn.fsed(3, 4), 0.5);
    // Outer column, outer row: crhmin.
    EXPECT_EQ(c(kNi, 1), cmin());
    EXPECT_EQ(hy().crhv(1, kNj), cmin());
    EXPECT_EQ(c(0, 1), cmin());
}

TEST_F(Basecoef, FaceBlendIsHardTimesTheRatioToTheSedimentPower) {
    // Sediment fractions of the 6 x 5 cells: faces between two till cells
    // (s = 1), between hard-bed cells or a hard and a till cell (s = 1e-10),
    // and mixed ones.
    const double frac[kNj][kNi] = {{1, 1, 1, 0, 0, 0.5},
                                   {1, 0.3, 0.8, 0, 0.05, 0.5},
                                   {0.9, 0.7, 0.999, 1, 0.25, 0.6},
                                   {0.5, 0.5, 0.1, 1, 0.4, 1},
                                   {0, 0.02, 1, 1, 0.75, 0.33}};
    auto& sed = st->modbeddrag.cbeddragstore;
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) sed(i, j, 1) = frac[j - 1][i - 1];
    struct Set {
        int powb;
        double fslid, rmu;
    };
    const Set sets[] = {{2, 0.7, 0.5}, {3, 1.3, 0.9}, {1, 0.25, 2.0}, {4, 2.0, 0.01},
                        {2, 0.0, 0.5},   // no hard-bed sliding: the blend's limit
                        {2, 0.0, 0.0},   // no sliding at all
                        {2, 0.7, 0.0}};  // no till sliding: 0 from the ratio itself
    int rewritten_differs = 0;
    for (const auto& c : sets) {
        SCOPED_TRACE(testing::Message() << "powb " << c.powb << " fslid " << c.fslid << " rmu " << c.rmu);
        st->saved.basespcoef.ISTART = 1;
        st->saved.basecoef.KIS = 0;
        st->modbeddrag.powb = c.powb;
        st->modinparm.fslid = c.fslid;
        st->modinparm.rmu = c.rmu;
        run();
        const double hd = hard(), tl = till();
        // The blend as hard (till/hard)^s, and by hand where the hard-bed
        // coefficient is 0: 0, or the till value between two till cells.
        auto want = [&](double f1, double f2) {
            const double s = std::sqrt(f1 * f2 + 1e-20);
            if (hd == 0.0) return s == 1.0 ? tl : 0.0;
            return hd * std::pow(tl / hd, s);
        };
        auto check = [&](double got, double f1, double f2) {
            const double w = want(f1, f2);
            EXPECT_EQ(got, w) << "fractions " << f1 << ", " << f2;
            const double s = std::sqrt(f1 * f2 + 1e-20);
            if (std::pow(hd, 1.0 - s) * std::pow(tl, s) != w) ++rewritten_differs;
        };
        const auto& bc = st->saved.basecoef;
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi - 1; ++i) check(bc.CRHUS(i, j), sed(i, j, 1), sed(i + 1, j, 1));
        for (int j = 1; j <= kNj - 1; ++j)
            for (int i = 1; i <= kNi; ++i) check(bc.CRHVS(i, j), sed(i, j, 1), sed(i, j + 1, 1));
        if (hd > 0.0 && tl > 0.0) {
            // The end points: the till value between till cells, the hard
            // value (to the shift of the 1e-10) where either cell is hard.
            EXPECT_NEAR(bc.CRHUS(1, 1), tl, 1e-15 * tl);
            EXPECT_NEAR(bc.CRHUS(4, 1), hd, 1e-8 * hd);
            EXPECT_NEAR(bc.CRHUS(3, 1), hd, 1e-8 * hd);
            EXPECT_NEAR(bc.CRHUS(1, 4), std::sqrt(hd * tl), 1e-14 * std::sqrt(hd * tl));
        }
    }
    // The table tells the two ways of writing the blend apart.
    EXPECT_GT(rewritten_differs, 20);
}

TEST_F(Basecoef, ZeroSlidingFactorsGiveNoNaN) {
    for (const auto& [fslid, rmu] : {std::pair{0.0, 0.5}, std::pair{0.7, 0.0}, std::pair{0.0, 0.0}}) {
        SCOPED_TRACE(fslid);
        st->saved.basespcoef.ISTART = 1;
        st->saved.basecoef.KIS = 0;
        st->modinparm.fslid = fslid;
        st->modinparm.rmu = rmu;
        auto& sed = st->modbeddrag.cbeddragstore;
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) sed(i, j, 1) = i <= 3 ? 1.0 : (i == 4 ? 0.3 : 0.0);
        floating(kNi, 3, 300.0);
        floating(kNi - 1, 3, 300.0);
        run();
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                EXPECT_TRUE(std::isfinite(hy().crhu(i, j)));
                EXPECT_TRUE(std::isfinite(hy().crhv(i, j)));
                EXPECT_GE(hy().crhu(i, j), 0.0);
            }
        EXPECT_EQ(hy().crhu(1, 1), rmu == 0.0 ? cmin() : till());  // till, grounded
        EXPECT_EQ(hy().crhu(kNi - 1, 3), fslid == 0.0 ? 0.0 : hard() * std::pow(till() / hard(), 1e-10));
    }
}

TEST_F(Basecoef, TemperatureRamp) {
    // Hard bed, fully grounded faces along row 1; the basal temperatures are
    // set so that the face temperature relative to melting is Tb.
    const double zt = 0.4;
    struct Case {
        double t1, t2;  // cell temperatures relative to melting (before the cap)
        double tb;      // face temperature
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0},              // at the melting point: the full blend
        {-0.2, -0.2, -0.2},           // half-way down the ramp
        {-0.4, 0.0, -0.25},           // the colder cell weighs more: 0.25 (-0.4) + 0.75 (-0.2)
        {-0.4, -0.4, -0.4},           // zTramp below melting: crhmin
        {-3.0, -5.0, -4.25},          // far below
        {2.0, 0.6, 0.0},              // above melting: capped, never above 0
    };
    int i = 1;
    for (const auto& c : cases) {
        f->t(i, 1, 13) = -0.87 + c.t1;
        f->t(i + 1, 1, 13) = -0.87 + c.t2;
        i += 2;  // faces 1, 3, 5 (i = 5, 6 is the last pair)
        if (i > kNi) break;
    }
    // The remaining cases on row 3.
    f->t(1, 3, 13) = -0.87 - 0.4;
    f->t(2, 3, 13) = -0.87 - 0.4;
    f->t(3, 3, 13) = -0.87 - 3.0;
    f->t(4, 3, 13) = -0.87 - 5.0;
    f->t(5, 3, 13) = -0.87 + 2.0;
    f->t(6, 3, 13) = -0.87 + 0.6;
    run();
    auto expected = [&](double tb) {
        const double r = std::min(1.0, std::max(0.0, (tb + zt) / zt));
        return std::max(hard() * std::pow(till() / hard(), 1e-10) * r * r, cmin());
    };
    const int face[6][2] = {{1, 1}, {3, 1}, {5, 1}, {1, 3}, {3, 3}, {5, 3}};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const double got = hy().crhu(face[n][0], face[n][1]);
        EXPECT_NEAR(got, expected(cases[n].tb), 1e-12 * hard());
    }
    EXPECT_EQ(hy().crhu(1, 3), cmin());
    EXPECT_EQ(hy().crhu(3, 3), cmin());
    // At the melting point the blend itself, to the bit.
    EXPECT_EQ(hy().crhu(1, 1), st->saved.basecoef.CRHUS(1, 1));
}

TEST_F(Basecoef, BasalMeltAndThinCells) {
    // Melting at 0.01 m/yr over one year warms a 1000 m cell by 0.2045 C.
    for (int i : {1, 2}) {
        f->t(i, 1, 13) = -0.87 - 0.3;
        st->modgb.gb(i, 1) = -0.01;
    }
    // Two thin dry cells take the mean of their surface temperatures.
    f->h(1, 2) = f->h(2, 2) = 10.0;
    f->t(1, 2, 0) = -0.1;
    f->t(2, 2, 0) = -0.3;
    // A thin cell beside a thick one: only the thick cell's temperature.
    f->h(3, 2) = 4.0;
    f->t(3, 2, 0) = -50.0;
    f->t(4, 2, 13) = -0.77;
    run(1.0);
    const double zt = 0.4;
    auto ramp = [&](double tb) {
        const double r = std::min(1.0, std::max(0.0, (tb + zt) / zt));
        return hard() * std::pow(till() / hard(), 1e-10) * r * r;
    };
    EXPECT_NEAR(hy().crhu(1, 1), ramp(-0.3 + 0.01 * 20448.2594182165 / 1000.0), 1e-12 * hard());
    EXPECT_NEAR(hy().crhu(1, 2), ramp(-0.2), 1e-12 * hard());
    EXPECT_NEAR(hy().crhu(3, 2), ramp(-0.77 + 0.00087 * 502.0), 1e-12 * hard());
    // The step length scales the melt warming.
    run(0.5);
    EXPECT_NEAR(hy().crhu(1, 1), ramp(-0.3 + 0.5 * 0.01 * 20448.2594182165 / 1000.0), 1e-12 * hard());
}

TEST_F(Basecoef, SetUpOncePerRun) {
    run();
    const double c = hy().crhu(2, 2);
    st->modbeddrag.cbeddragstore(2, 2, 1) = 1.0;
    st->modbeddrag.cbeddragstore(3, 2, 1) = 1.0;
    run();
    EXPECT_EQ(hy().crhu(2, 2), c);
    EXPECT_EQ(st->modvaskvardyn.fsed(2, 2), 0.0);
}

TEST_F(Basecoef, FracgGivesTheFractionsAndGroundingLineThickness) {
    for (int i = 4; i <= kNi; ++i) floating(i, 2, 300.0);
    floating(2, 5, 250.0);
    st->modcorevar.sealev.fill(0.0);
    run();
    ice::fracg(*st, f->fu, f->fv, f->hgu, f->hgv, f->h, f->hb, hy().hw, st->modcorevar.sealev);
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            EXPECT_EQ(f->fu(i, j), hy().fracgu(i, j));
            EXPECT_EQ(f->fv(i, j), hy().fracgv(i, j));
        }
    const double fu = hy().fracgu(3, 2);
    EXPECT_GT(fu, 0.0);
    EXPECT_LT(fu, 1.0);
    EXPECT_NEAR(f->hgu(3, 2), (0.0 - ((1.0 - fu) * 100.0 + fu * -800.0)) / kR, 1e-9);
    const double fv = hy().fracgv(2, 4);
    EXPECT_NEAR(f->hgv(2, 4), (0.0 - ((1.0 - fv) * 100.0 + fv * -800.0)) / kR, 1e-9);
    EXPECT_EQ(f->hgu(4, 2), 0.0);
    EXPECT_EQ(f->hgu(1, 1), 0.0);
}

TEST_F(Basecoef, WrongCheckValueStops) {
    const auto r = run_child([&] { ice::basecoef(*st, f->h, f->hb, f->t, f->t, st->modcorevar.sealev, 1.0, 11); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::interface error on basecoef call, Icheck:          11\n");
}

}  // namespace
