// The grounding-line flux: Schoof's closed form computed independently
// here, the weights of the face and of the next face downstream, the
// flotation thickness, the buttressing factor of a freely spreading shelf,
// the three ocean cells a grounding line needs, both flow directions and
// both face families, and the front-normal routine.
#include "dynamics/schoofgl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/dyn_grid.hpp"

namespace {

using ice::ModelState;

constexpr double kRhoG = 8927.1;
constexpr double kRatio = 910.0 / 1028.0;

void run(ModelState& st) {
    auto& c = st.saved.icedyn;
    auto& d = st.modvaskvardyn;
    auto& hy = st.modvaskvarhydrol;
    auto& w = st.domwork;
    ice::schoofgl(st, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.THETAU, c.THETAV, w.Hn1, w.hdn, w.hb,
                  d.fedge, hy.maskwater, st.modvaskvartherm.arhap, c.S2A0, c.S2B0, d.siu, d.siv, c.LHSU, c.LHSV,
                  hy.crhu, hy.crhv, c.DFU, c.DFV, c.HU, c.HV, d.masku, d.maskv, d.muind, d.mvind, hy.fracgu,
                  hy.fracgv, c.UAGRID, c.VAGRID, w.ud, w.vd, st.modcorevar.sealev, 1, 40000.0);
}

// Schoof's flux with n = 3, m = 1/powb, independently of the routine.
double schoof_q(double A, double Cb, double theta, double h, int powb) {
    const double n = 3.0, m = 1.0 / powb;
    return std::pow(A * std::pow(kRhoG, n + 1) * std::pow(1.0 - kRatio, n) / (std::pow(4.0, n) * Cb), 1.0 / (m + 1)) *
           std::pow(theta, n / (m + 1)) * std::pow(h, (m + n + 3) / (m + 1));
}

// One line of cells along x (row 5) or y (column 5): grounded ice in cells
// 1..ng, floating ice beyond, on a 12 x 12 grid. The floating cells spread
// at strain rate exx (eyy = 0) and have fill fraction fe.
struct Line {
    ModelState& st;
    bool along_x;
    int ng;
    int& at(ice::FaceMap<int>& f, int k) { return along_x ? f(k, 5) : f(5, k); }
    double& at(ice::FaceMap<double>& f, int k) { return along_x ? f(k, 5) : f(5, k); }
    double& at(ice::HaloMap<double>& f, int k) { return along_x ? f(k, 5) : f(5, k); }
    double& at(ice::CellMap<double>& f, int k) { return along_x ? f(k, 5) : f(5, k); }
    int& at(ice::CellMap<int>& f, int k) { return along_x ? f(k, 5) : f(5, k); }

    void build(double Hg, double Hf, double hbg, double hbf, double arh, double fe, double exx) {
        auto& w = st.domwork;
        auto& d = st.modvaskvardyn;
        auto& hy = st.modvaskvarhydrol;
        auto& c = st.saved.icedyn;
        for (int k = 1; k <= 12; ++k) {
            const bool grounded = k <= ng;
            at(w.Hn1, k) = grounded ? Hg : Hf;
            at(w.hb, k) = grounded ? hbg : hbf;
            at(w.hdn, k) = grounded ? hbg + Hg : (1.0 - kRatio) * Hf;
            at(hy.maskwater, k) = grounded ? 0 : 1;
            at(d.fedge, k) = grounded ? 1.0 : fe;
            at(st.modvaskvartherm.arhap, k) = arh;
            at(d.masku, k) = at(d.maskv, k) = 1;
            at(hy.crhu, k) = at(hy.crhv, k) = 1e-15;
        }
        // u(i) - u(i-1) = exx dx over the floating cells.
        for (int k = 0; k <= 12; ++k) {
            const double vel = k > ng ? (k - ng) * exx * 20000.0 : 0.0;
            if (along_x) c.UAGRID(k, 5) = vel;
            else c.VAGRID(5, k) = vel;
        }
    }
};

// q_s for several exponents, thicknesses, rate factors and drag factors,
// against the closed form; the prescribed velocities are q_s over the
// thickness of the cell on each side of the face; both face families.
TEST(Schoofgl, FluxIsSchoofsClosedForm) {
    struct Case {
        int powb;
        double hgl, arh, crh, fe;
    };
    auto st = testsupport::dyn_state(12, 12);
    for (bool along_x : {true, false}) {
        for (const Case& k : {Case{3, 500.0, 1.7e-5, 1e-15, 1.0}, Case{1, 800.0, 2.2e-5, 1e-5, 0.6},
                              Case{2, 300.0, 1.2e-5, 1e-10, 0.3}, Case{5, 650.0, 3.0e-5, 1e-25, 0.9}}) {
            SCOPED_TRACE(k.powb);
            SCOPED_TRACE(along_x);
            st->saved.icedyn.UAGRID.fill(0.0);
            st->saved.icedyn.VAGRID.fill(0.0);
            st->modbeddrag.powb = k.powb;
            Line line{*st, along_x, 5};
            // Bed at the grounded fraction 0.25 between the two beds.
            const double hbg = -400.0, hbf = -600.0, fg = 0.25;
            const double hgl = (0.0 - ((1 - fg) * hbg + fg * hbf)) / kRatio;
            line.build(1200.0, 300.0, hbg, hbf, k.arh, k.fe, 2e-4);
            line.at(st->modvaskvarhydrol.crhu, 5) = line.at(st->modvaskvarhydrol.crhv, 5) = k.crh;
            line.at(st->modvaskvarhydrol.fracgu, 5) = line.at(st->modvaskvarhydrol.fracgv, 5) = fg;
            run(*st);
            auto& c = st->saved.icedyn;
            const double theta = along_x ? c.THETAU(6, 5) : c.THETAV(5, 6);
            ASSERT_GT(theta, 0.0);
            ASSERT_LE(theta, 1.0);
            const double A = k.arh * k.arh * k.arh;
            const double q = schoof_q(A, std::pow(k.crh, -1.0 / k.powb), theta, hgl, k.powb);
            const double U = along_x ? c.USCHOOF(5, 5) : c.VSCHOOF(5, 5);
            const double Un = along_x ? c.USCHOOF(6, 5) : c.VSCHOOF(5, 6);
            ASSERT_LT(q / 300.0, 40000.0);
            EXPECT_NEAR(U * 1200.0, q, 1e-10 * q);
            EXPECT_NEAR(Un * 300.0, q, 1e-10 * q);
        }
    }
}

// The weight: 0.5 + (q_s - |q_g|)/1e5 clipped to 0..1 at the face, the rest
// at the next face downstream. The grounded flux is set through the shelf
// velocity of a face with an unknown (no deformational part), through its
// deformational velocity so that the strain rates of the shelf stay.
TEST(Schoofgl, WeightsFollowTheFluxDifference) {
    auto st = testsupport::dyn_state(12, 12);
    st->modbeddrag.powb = 3;
    Line line{*st, true, 5};
    line.build(1000.0, 300.0, -500.0, -700.0, 1.7e-5, 0.0, 2e-4);  // empty front: theta = 1
    st->modvaskvardyn.muind(5, 5) = 1;
    run(*st);
    const double qs = st->saved.icedyn.USCHOOF(5, 5) * 1000.0;
    struct Case {
        double diff, w_face, w_next;
    };
    for (const Case& k : {Case{6e4, 1.0, 0.0}, Case{-6e4, 0.0, 1.0}, Case{0.0, 0.5, 0.5}, Case{2e4, 0.7, 0.3}}) {
        SCOPED_TRACE(k.diff);
        st->domwork.ud(5, 5) = st->saved.icedyn.UAGRID(5, 5) - (qs - k.diff) / 1000.0;
        run(*st);
        ASSERT_EQ(st->saved.icedyn.USCHOOF(5, 5) * 1000.0, qs);
        EXPECT_NEAR(st->saved.icedyn.FSCHOOFU(5, 5), k.w_face, 1e-9);
        EXPECT_NEAR(st->saved.icedyn.FSCHOOFU(6, 5), k.w_next, 1e-9);
    }
}

// A bed at or above sea level where the grounded fraction puts the
// grounding line: hgl = 0, no flux, prescribed velocities 0 and the weight
// max(0, 0.5 - |q_g|/1e5).
TEST(Schoofgl, NoFlotationThicknessGivesNoFlux) {
    auto st = testsupport::dyn_state(12, 12);
    st->modbeddrag.powb = 3;
    Line line{*st, true, 5};
    line.build(1000.0, 300.0, 50.0, 10.0, 1.7e-5, 1.0, 2e-4);
    st->modvaskvardyn.muind(5, 5) = 1;
    st->saved.icedyn.UAGRID(5, 5) = 30.0;  // q_g = 3e4
    run(*st);
    auto& c = st->saved.icedyn;
    EXPECT_EQ(c.USCHOOF(5, 5), 0.0);
    EXPECT_EQ(c.USCHOOF(6, 5), 0.0);
    EXPECT_NEAR(c.FSCHOOFU(5, 5), 0.2, 1e-12);
    EXPECT_NEAR(c.FSCHOOFU(6, 5), 0.8, 1e-12);
}

// Buttressing: a freely spreading shelf (exx = A (rho g (1 - r) H / 4)^3)
// has theta = 1; so have an empty front cell (fedge = 0) and floating ice
// thinner than 0.01 m; grounded cells -1; a slow shelf is buttressed.
TEST(Schoofgl, ButtressingFactors) {
    const double arh = 1.7e-5, H = 400.0;
    const double A = arh * arh * arh;
    const double free_exx = A * std::pow(kRhoG * (1 - kRatio) * H / 4.0, 3);
    struct Case {
        double exx, fe, Hf, theta;
    };
    auto st = testsupport::dyn_state(12, 12);
    for (const Case& k : {Case{free_exx, 1.0, H, 1.0}, Case{0.125 * free_exx, 1.0, H, 0.5},
                          Case{0.125 * free_exx, 0.0, H, 1.0}, Case{0.125 * free_exx, 0.5, H, 0.75},
                          Case{0.125 * free_exx, 1.0, 0.005, 1.0}, Case{8.0 * free_exx, 1.0, H, 1.0}}) {
        SCOPED_TRACE(k.exx);
        Line line{*st, true, 5};
        line.build(1000.0, k.Hf, -500.0, -700.0, arh, k.fe, k.exx);
        run(*st);
        EXPECT_NEAR(st->saved.icedyn.THETAU(7, 5), k.theta, 1e-12);
        EXPECT_EQ(st->saved.icedyn.THETAU(3, 5), -1.0);
        EXPECT_EQ(st->saved.icedyn.THETAV(3, 5), -1.0);
    }
}

// A grounding line needs a grounded ice cell followed by three ocean cells
// (the third counted at the domain edge), a pressure surface strictly
// higher on the grounded side, and lies at least two cells from the edge;
// flow towards lower indices mirrors it.
TEST(Schoofgl, WhereAGroundingLineIsTreated) {
    struct Case {
        const char* name;
        int ni, ng;
        int block;   // a grounded cell placed here (0 none)
        bool lower;  // grounded surface not above the floating one
        bool mirror;
        bool treated;
    };
    auto st = testsupport::dyn_state(12, 12);
    for (const Case& k : {Case{"three ocean cells", 12, 5, 0, false, false, true},
                          Case{"two ocean cells", 12, 5, 8, false, false, false},
                          Case{"one ocean cell", 12, 5, 7, false, false, false},
                          Case{"edge counts as third", 7, 5, 0, false, false, true},
                          Case{"surface not higher", 12, 5, 0, true, false, false},
                          Case{"too near the edge", 12, 11, 0, false, false, false},
                          Case{"reverse flow", 12, 5, 0, false, true, true}}) {
        SCOPED_TRACE(k.name);
        st->modgridm.ni = k.ni;
        st->modbeddrag.powb = 3;
        Line line{*st, true, k.ng};
        line.build(1000.0, 300.0, -500.0, -700.0, 1.7e-5, 1.0, 2e-4);
        auto& w = st->domwork;
        if (k.block) {
            w.hb(k.block, 5) = 100.0;
            st->modvaskvarhydrol.maskwater(k.block, 5) = 0;
        }
        if (k.lower) w.hdn(k.ng, 5) = w.hdn(k.ng + 1, 5);
        if (k.mirror) {
            // Reverse the row: grounded cells ni-ng+1..ni, floating below.
            auto& hy = st->modvaskvarhydrol;
            for (int i = 1; i <= k.ni / 2; ++i) {
                const int m = k.ni + 1 - i;
                std::swap(w.Hn1(i, 5), w.Hn1(m, 5));
                std::swap(w.hb(i, 5), w.hb(m, 5));
                std::swap(w.hdn(i, 5), w.hdn(m, 5));
                std::swap(hy.maskwater(i, 5), hy.maskwater(m, 5));
                std::swap(st->modvaskvardyn.fedge(i, 5), st->modvaskvardyn.fedge(m, 5));
            }
        }
        run(*st);
        auto& c = st->saved.icedyn;
        const int face = k.mirror ? k.ni - k.ng : k.ng;
        const int next = k.mirror ? face - 1 : face + 1;
        if (k.treated) {
            EXPECT_GT(c.FSCHOOFU(face, 5) + c.FSCHOOFU(next, 5), 0.99);
            EXPECT_EQ(c.USCHOOF(face, 5) > 0, !k.mirror);
            EXPECT_NE(c.USCHOOF(face, 5), 0.0);
        } else {
            for (int i = 0; i <= k.ni; ++i) {
                EXPECT_EQ(c.FSCHOOFU(i, 5), 0.0) << i;
                EXPECT_EQ(c.USCHOOF(i, 5), 0.0) << i;
            }
        }
    }
}

TEST(Normcalc, PointsTowardsTheMaskedCells) {
    auto st = testsupport::dyn_state(12, 12);
    ice::CellMap<int> mask;
    for (int j = 1; j <= 12; ++j)
        for (int i = 7; i <= 12; ++i) mask(i, j) = 1;  // everything east of the u face 6
    double angle = 1.0;
    ice::normcalc(*st, 6, 6, mask, angle, 1);
    EXPECT_NEAR(angle, 0.0, 1e-12);
    ice::CellMap<int> south;
    for (int j = 7; j <= 12; ++j)
        for (int i = 1; i <= 12; ++i) south(i, j) = 1;  // the rows beyond the v face 6
    ice::normcalc(*st, 6, 6, south, angle, 0);
    EXPECT_NEAR(angle, std::atan2(1.0, 0.0), 1e-12);
}

TEST(NormcalcDeathTest, NoMaskedCellStops) {
    auto st = testsupport::dyn_state(12, 12);
    const auto r = testsupport::run_child([&] {
        ice::CellMap<int> none;
        double angle = 0.0;
        ice::normcalc(*st, 6, 7, none, angle, 1);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, "Error (normcalc): zava=0. iuc,juc=     6     7\n ERROR:::Error (normcalc): zava=0.\n");
}

}  // namespace
