// The shallow-ice kernels against values worked out by hand on planar
// surfaces: compdm's sliding and margin terms and its version check, the
// face velocities of compuv, the column integrals of bint (Simpson exact for
// the cubed depth, the cumulative trapezoid against the closed form, the
// column of the higher surface), the edge diffusivities of both flow laws,
// the Courant diagnostic and the conservation summary.
#include "dynamics/shallowice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/fixtures.hpp"

namespace {

using testsupport::FreshModel;
using testsupport::run_child;
using testsupport::set_current_grid;

constexpr int kN = 6;
constexpr double kDx = 20000.0;

class ShallowIce : public FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        set_current_grid(*st_, kN, kN);
        auto& g = st_->modgridm;
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                g.dxu(i, j) = g.dyu(i, j) = g.dxv(i, j) = g.dyv(i, j) = kDx;
                if (i >= 1 && j >= 1) g.dxg(i, j) = g.dyg(i, j) = kDx;
            }
        H_ = std::make_unique<ice::HaloMap<double>>();
        s_ = std::make_unique<ice::HaloMap<double>>();
        hp_ = std::make_unique<ice::HaloMap<double>>();
    }
    // Surface rising eastward by slope per metre.
    void plane_x(double slope) {
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) (*s_)(i, j) = 1000.0 + slope * kDx * i;
    }
    std::unique_ptr<ice::HaloMap<double>> H_, s_, hp_;
};

TEST_F(ShallowIce, CompdmSlidingAndMarginTerms) {
    auto& st = *st_;
    st.modicedyn.iversioncompdm = 2;
    st.modiceonly.dsba = 0.5;
    plane_x(0.002);  // centred over two cells: m = 0.25 x (2 x 0.002)^2
    const double m = 0.002 * 0.002;
    const double dss = 0.25;  // F = 1000 at the melting point
    struct Case {
        const char* what;
        double H, T65, hp, till, want;
    };
    const double Ftemp = dss * m * 1000.0 * 1000.0;
    const Case cases[] = {
        {"temperate base on land", 1000.0, -0.87, -500.0, 0.0, Ftemp},
        {"half-way up the ramp", 1000.0, -0.97, -500.0, 0.0, Ftemp * 0.5},
        {"till raises it", 1000.0, -0.87, -500.0, 3000.0, 3000.0},
        {"frozen base on land", 1000.0, -10.0, -500.0, 3.0, 0.0},
        {"frozen near flotation", 1000.0, -10.0, 900.0, 0.0, 0.5},  // e = 16.7: the full margin term
        {"too thin", 30.0, -0.0, -500.0, 0.0, 0.0},
    };
    int j = 1;
    for (const auto& c : cases) {
        (*H_)(3, j) = c.H;
        st.modicetherm.tit(3, j, 65) = c.T65;
        (*hp_)(3, j) = c.hp;
        st.modbeddrag.dbedgl(3, j) = c.till;
        ++j;
    }
    ice::HaloMap<double> slid, dm;
    ice::CellMap<double> m2;
    ice::compdm(st, *H_, *s_, *hp_, st.modcorevar.sealev, slid, dm, m2, dss, 1);
    j = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(slid(3, j), c.want, 1e-12);
        EXPECT_DOUBLE_EQ(m2(3, j), m);
        EXPECT_NEAR(dm(3, j), std::pow(c.H, 5) * m, 1e-9 * std::pow(c.H, 5) * m);
        ++j;
    }
    EXPECT_EQ(slid(3, 0), slid(3, 1));
    EXPECT_EQ(dm(0, 2), dm(1, 2));
    EXPECT_EQ(dm(kN + 1, kN + 1), dm(kN, kN));
}

TEST_F(ShallowIce, CompdmVersionCheck) {
    st_->modicedyn.iversioncompdm = 1;
    const auto r = run_child([&] {
        ice::HaloMap<double> slid, dm;
        ice::CellMap<double> m2;
        ice::compdm(*st_, *H_, *s_, *hp_, st_->modcorevar.sealev, slid, dm, m2, 1.0, 1);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::wrong pORVicedynSGhyps, its iVersionCompdm should be 2, but is           1\n");
}

TEST_F(ShallowIce, BintIntegralsOfTheCubedDepth) {
    auto& st = *st_;
    auto& rh = st.modicerheology;
    rh.dta = 0.01;
    // Rate factor 0 below -30 degrees C, A above it; the integrand is the
    // flow factor F = 2 E (rho g)^3 A times the cubed depth. The table with
    // the per-radian prefactor is not read.
    const double A = 3e-17, E = 2.0;
    const double F = 2.0 * E * 8927.1 * 8927.1 * 8927.1 * A;
    st.modinparm.fnflow = E;
    for (int n = 0; n <= 10000; ++n) {
        rh.arrhen(n) = n >= 5000 ? A : 0.0;
        rh.aexp(n) = std::nan("");
    }
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            (*H_)(i, j) = 1000.0;
            for (int k = 1; k <= 65; ++k) st.modicetherm.tit(i, j, k) = (i % 2 == 0) ? -10.0 : -60.0;
        }
    plane_x(0.001);
    (*s_)(2, 3) = 5000.0;  // the cold cell (3, 3) lies lower than its west neighbour
    (*H_)(5, 5) = (*H_)(6, 5) = 4.0;  // a thin face
    ice::FaceMap<double> col;
    auto bz = std::make_unique<ice::FaceMapIce<double>>();
    ice::bint(st, col, *bz, *H_, *s_, 0);
    // u face (1, 3): warm cell 2 higher; Simpson is exact for F zeta^3, and
    // the trapezoid over the 64 level intervals from zeta to the base gives
    // exactly F ((1 - zeta^4)/4 + (1 - zeta^2)/16384).
    EXPECT_NEAR(col(1, 3), F / 4.0 / 128.0, 1e-14 * F);
    for (int k = 1; k <= 65; ++k) {
        const double z = (k - 1) / 64.0;
        EXPECT_NEAR((*bz)(1, 3, k), F * ((1.0 - z * z * z * z) / 4.0 + (1.0 - z * z) / 16384.0), 1e-14 * F) << k;
    }
    EXPECT_EQ((*bz)(1, 3, 65), 0.0);
    // u face (2, 3): cell 2 (warm) higher than cell 3; u face (3, 3): cell 4 higher.
    EXPECT_NEAR(col(2, 3), F / 512.0, 1e-14 * F);
    EXPECT_NEAR(col(3, 3), F / 512.0, 1e-14 * F);
    // u face (2, 2): cell 3 (cold) higher than cell 2.
    EXPECT_EQ(col(2, 2), 0.0);
    // Thin face: the melting-point flow factor over 5.
    EXPECT_DOUBLE_EQ(col(5, 5), F / 5.0);
    EXPECT_EQ((*bz)(5, 5, 1), 0.0);
}

TEST_F(ShallowIce, CompuvFaceVelocities) {
    auto& st = *st_;
    plane_x(0.001);
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) (*H_)(i, j) = 500.0;
    (*H_)(4, 2) = (*H_)(5, 2) = 40.0;  // 80 m together: no flow
    ice::FaceMap<double> crh, d;
    crh.fill(2.0);
    d.fill(500.0);
    auto bz = std::make_unique<ice::FaceMapIce<double>>();
    auto vel = std::make_unique<ice::FaceMapIce<double>>();
    for (int k = 1; k <= 65; ++k) (*bz)(2, 2, k) = k;
    ice::compuv(st, *vel, crh, d, *H_, *s_, *bz, 1, 0);
    // g = -0.001; deformation 500 g over the face thickness 500 m: -0.001 per
    // unit integral.
    for (int k = 1; k <= 65; ++k) EXPECT_NEAR((*vel)(2, 2, k), k * -0.001 + 2.0 * -0.001, 1e-15);
    EXPECT_EQ((*vel)(4, 2, 30), 0.0);
    // v faces of a surface flat in y: no flow but the sliding term is 0 too.
    ice::compuv(st, *vel, crh, d, *H_, *s_, *bz, 1, 1);
    EXPECT_EQ((*vel)(2, 2, 1), 0.0);
}

TEST_F(ShallowIce, EdgeDiffusivitiesOfBothLaws) {
    auto& st = *st_;
    st.modicedyn.ds = 1e-10;
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            st.modicefields.h(i, j) = 1000.0;
            st.modicefields.hd(i, j) = 1000.0 + 0.002 * kDx * i;
        }
    st.modicefields.h(1, 4) = st.modicefields.h(1, 5) = 0.0;
    ice::compd4rm(st, 1);
    ice::compd3rm(st, 1);
    const double want = 1e-10 * std::pow(1000.0, 3.5) * std::pow(0.002, 1.5);
    EXPECT_NEAR(st.modicedyn.d4(2, 3), want, 1e-12 * want);
    EXPECT_NEAR(st.modicedyn.d3(2, 3), want, 1e-12 * want);  // the slope along the v face
    EXPECT_EQ(st.modicedyn.d3(1, 4), 0.0);                     // no ice at the face

    // The alternative law with the temperature steps off and on.
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            (*H_)(i, j) = 1000.0;
            (*hp_)(i, j) = -200.0;
            st.modicetherm.tit(i, j, 65) = -0.87;  // melting point
            st.modbeddrag.cbeddragstore(i, j, 1) = 0.5;
        }
    plane_x(0.002);
    ice::FaceMap<double> vel, rate, diff, slide;
    rate.fill(4.0);
    st.modflags.isthermi = 0;
    ice::compgim(st, *H_, *s_, *hp_, st.modcorevar.sealev, vel, rate, diff, slide, 2.0, 3.0, 1);
    const double shape = std::pow(0.002 * 0.002, 0.35) * std::pow(1000.0, 3.7);
    EXPECT_NEAR(diff(2, 3), shape * 2.0, 1e-12 * shape);
    EXPECT_EQ(slide(2, 3), 0.0);
    st.modflags.isthermi = 1;
    ice::compgjm(st, *H_, *s_, *hp_, st.modcorevar.sealev, vel, rate, diff, slide, 2.0, 3.0, 1);
    EXPECT_NEAR(diff(2, 3), shape * 4.0, 1e-12 * shape);
    const double hab = 1000.0 + 1.1296703296703297 * 200.0;
    EXPECT_NEAR(slide(2, 3), 3.0 * 0.5 * 0.002 * 0.002 * hab * hab, 1e-9);
}

TEST_F(ShallowIce, CourantAndConservationDiagnostics) {
    auto& st = *st_;
    auto& lg = st.modicelegacy;
    auto& g = st.modgridm;
    g.dthe = 0.002;
    g.dphi = 0.004;
    g.s(1) = 0.5;
    st.modcorevar.delt = 0.5;
    lg.cflm(1) = lg.ddimm(1) = -1e20;
    ice::couran(st, 1);  // d1 = d2 = 0
    EXPECT_EQ(lg.cfl, 0.0);
    EXPECT_EQ(lg.cflm(1), 0.0);
    EXPECT_EQ(lg.ddimm(1), 0.0);
    st.modicedyn.d2(3, 4) = 2e-6;
    st.modicedyn.d1(0, 4) = 1.0;  // outside the faces it reads
    ice::couran(st, 1);
    EXPECT_NEAR(lg.cfl, (1.0 / (0.002 * 0.002) + 1.0 / (0.002 * 0.002)) * 0.5 * 2e-6, 1e-15);
    EXPECT_NEAR(lg.ddim, 328280635001.17444 * 2e-6, 1e-6);
    EXPECT_EQ(lg.cflm(1), lg.cfl);

    struct Case {
        double suml, sumr, per;
    };
    const Case cases[] = {{0.0, 0.0, 0.0}, {3.0, 4.0, 100.0 / 5.0}, {2.0, 2.0, 0.0}};
    double totl = 0.0, totr = 0.0;
    for (const auto& c : cases) {
        lg.suml = c.suml;
        lg.sumr = c.sumr;
        ice::conser(st, 0.0, 1);
        totl += c.suml;
        totr += c.sumr;
        EXPECT_NEAR(lg.per, c.per, 1e-13);
        EXPECT_EQ(lg.sumd1, c.suml - c.sumr);
    }
    EXPECT_NEAR(lg.perma(1), 20.0, 1e-13);
    EXPECT_EQ(lg.sumtl(1), totl);
    EXPECT_EQ(lg.sumtr(1), totr);
}

}  // namespace
