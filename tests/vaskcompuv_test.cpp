// The three-dimensional velocities and the strain heating on the VASK
// levels against the closed forms of a uniform flow factor: the shear
// profile u(zeta) = ub + 2 h |tau_b| a (tau^2 (1 - zeta^4)/4 + s (1 - zeta^2)/2),
// the heating 2 a tau^4 times the layer mean of zeta^4, plug flow under
// floating ice, the faces that stay 0, and the check value.
#include "dynamics/vaskcompuv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "dynamics/workfields.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"

namespace {

using ice::ModelState;

constexpr double kA = 1e-16;  // Pa-3 yr-1

class Vaskcompuv : public ::testing::Test {
protected:
    std::unique_ptr<ModelState> st_ = ice::make_model_state();
    ModelState& st = *st_;
    ice::DomainWork& w = st.domwork;
    ice::HaloMap<double>& H = st.modicefields.h;

    void SetUp() override {
        auto& g = st.modgridm;
        g.kices = 1;
        g.ni = g.nj = 6;
        g.nip = g.njp = 7;
        ice::setvaskkzgrid(st);
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 6; ++i) {
                H(i, j) = 1000.0;
                for (int k = 1; k <= 12; ++k) st.modvaskvartherm.arh(i, j, k) = kA;
            }
    }
    void run() {
        ice::vaskcompuv(st, w.heatvask, w.uvask, w.vvask, H, w.hdn, st.modmbshare.agd, st.modgb.gb, w.ub, w.vb,
                        0.5, 0, 111);
    }
    double zeta(int k) const { return st.modvaskgrid.zeta(k); }
};

TEST_F(Vaskcompuv, ShearProfileOfAGroundedFace) {
    auto& d = st.modvaskvardyn;
    d.dbu(3, 3) = -1e5;
    w.ub(3, 3) = 10.0;
    run();
    EXPECT_NEAR(w.uvask(3, 3, 0), 60.0, 1e-9);
    EXPECT_NEAR(w.uvask(3, 3, 12), 10.775, 5e-4);
    EXPECT_EQ(w.uvask(3, 3, 13), 10.0);
    for (int k = 0; k <= 13; ++k) {
        const double z = zeta(k);
        EXPECT_NEAR(w.uvask(3, 3, k), 10.0 + 2.0 * 1000.0 * 1e5 * kA * 1e10 * (1.0 - z * z * z * z) / 4.0, 1e-9) << k;
    }
}

// With membrane stress and cross-face drag: tau^2 takes the mean of the four
// neighbouring v drags, the membrane term the zeta-weighted integral.
TEST_F(Vaskcompuv, MembraneStressAndCrossDragOnBothFaceFamilies) {
    auto& d = st.modvaskvardyn;
    d.dbu(3, 3) = 4e4;
    d.dbv(3, 3) = d.dbv(4, 3) = d.dbv(3, 2) = d.dbv(4, 2) = 3e4;
    d.siu(3, 3) = 2e9;
    w.ub(3, 3) = -5.0;
    d.dbv(2, 4) = -2e4;
    d.dbu(2, 4) = d.dbu(1, 4) = d.dbu(1, 5) = d.dbu(2, 5) = 1e4;
    d.siv(2, 4) = 1e9;
    w.vb(2, 4) = 3.0;
    run();
    for (int k = 0; k <= 13; ++k) {
        const double z = zeta(k);
        const double s1a = kA * (1.0 - z * z * z * z) / 4.0, s1b = kA * (1.0 - z * z) / 2.0;
        const double wu = -5.0 - 2.0 * 1000.0 * 4e4 * (s1a * (16e8 + 9e8) + s1b * 2e9);
        const double wv = 3.0 - 2.0 * 1000.0 * -2e4 * (s1a * (4e8 + 1e8) + s1b * 1e9);
        EXPECT_NEAR(w.uvask(3, 3, k), wu, 1e-9 * (1.0 + std::fabs(wu))) << k;
        EXPECT_NEAR(w.vvask(2, 4, k), wv, 1e-9 * (1.0 + std::fabs(wv))) << k;
    }
}

TEST_F(Vaskcompuv, HeatingIsTheLayerMeanOfZeta4) {
    auto& d = st.modvaskvardyn;
    d.dbu(3, 3) = d.dbu(2, 3) = -1e5;  // tau_c = 1e5 Pa at cell (3, 3)
    run();
    EXPECT_NEAR(w.heatvask(3, 3, 12), 19690.42, 0.005);
    EXPECT_NEAR(w.heatvask(3, 3, 1), 0.025, 1e-6);
    const auto& zh = st.modvaskgrid.zetah;
    for (int k = 1; k <= 12; ++k) {
        const double mean = (std::pow(zh(k), 5) - std::pow(zh(k - 1), 5)) / 5.0 / st.modvaskgrid.dzeta(k);
        EXPECT_NEAR(w.heatvask(3, 3, k), 2.0 * kA * 1e20 * mean, 1e-9 * 2.0 * kA * 1e20) << k;
    }
    EXPECT_EQ(w.heatvask(3, 3, 0), 0.0);
    EXPECT_EQ(w.heatvask(3, 3, 13), 0.0);
    // An ocean cell with ice gets none; nor does an ice-free cell.
    st.modvaskvarhydrol.hw(3, 3) = 10.0;
    H(4, 4) = 0.0;
    d.dbu(4, 4) = d.dbu(3, 4) = -1e5;
    run();
    for (int k = 0; k <= 13; ++k) {
        EXPECT_EQ(w.heatvask(3, 3, k), 0.0);
        EXPECT_EQ(w.heatvask(4, 4, k), 0.0);
    }
}

TEST_F(Vaskcompuv, FloatingFacesMoveAsAPlugAndEdgesStayZero) {
    auto& d = st.modvaskvardyn;
    auto& hw = st.modvaskvarhydrol.hw;
    hw(3, 3) = hw(4, 3) = 50.0;  // u face (3, 3) floats on both sides
    hw(5, 3) = 0.0;              // u face (4, 3) has one floating cell
    d.dbu(3, 3) = d.dbu(4, 3) = -1e5;
    d.siu(3, 3) = 1e10;
    w.ub(3, 3) = 250.0;
    w.ub(4, 3) = 250.0;
    w.ub(0, 3) = w.ub(6, 3) = 99.0;
    w.vb(3, 0) = w.vb(3, 6) = 99.0;
    H(6, 5) = 0.0;
    H(5, 5) = 800.0;
    d.dbu(5, 5) = -1e5;  // face between 800 m of ice and none: h = 400 m
    run();
    for (int k = 0; k <= 13; ++k) {
        EXPECT_EQ(w.uvask(3, 3, k), 250.0) << k;
        EXPECT_EQ(w.uvask(0, 3, k), 0.0);
        EXPECT_EQ(w.uvask(6, 3, k), 0.0);
        EXPECT_EQ(w.vvask(3, 0, k), 0.0);
        EXPECT_EQ(w.vvask(3, 6, k), 0.0);
    }
    EXPECT_GT(w.uvask(4, 3, 0), 250.0);
    const double z0 = 2.0 * 400.0 * 1e5 * kA * 1e10 / 4.0;
    EXPECT_NEAR(w.uvask(5, 5, 0), z0, 1e-9);
}

// Every value of the three fields is written on each call: fields full of
// leftovers (NaN) end bit for bit as zeroed ones do, with grounded, plug
// and ice-free faces and cells in the grid.
TEST_F(Vaskcompuv, LeftoversAreOverwrittenEverywhere) {
    auto& d = st.modvaskvardyn;
    auto& hw = st.modvaskvarhydrol.hw;
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i) {
            d.dbu(i, j) = -1e4 * (1 + i + 2 * j);
            d.dbv(i, j) = 5e3 * (2 + j - i);
            d.siu(i, j) = 1e9 * (i + 1);
            d.siv(i, j) = 2e9 * (j + 1);
            w.ub(i, j) = 3.0 * i + j;
            w.vb(i, j) = 2.0 * j - i;
        }
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) d.sih(i, j) = 1e8 * (i + j);
    hw(2, 4) = hw(3, 4) = 30.0;  // a floating pair: plug flow and no heating
    H(5, 2) = H(6, 2) = 0.0;     // ice-free cells and faces
    H(1, 6) = 0.0;
    const auto same = [](const ice::FaceVask& a, const ice::FaceVask& b) {
        return std::memcmp(a.data(), b.data(), sizeof(double) * a.flat().size()) == 0;
    };
    run();
    auto u = std::make_unique<ice::FaceVask>(w.uvask);
    auto v = std::make_unique<ice::FaceVask>(w.vvask);
    auto h = std::make_unique<ice::FaceVask>(w.heatvask);
    EXPECT_NE(w.uvask(1, 1, 0), 0.0);
    EXPECT_EQ(w.uvask(2, 4, 5), w.ub(2, 4));
    EXPECT_EQ(w.uvask(5, 2, 5), 0.0);
    EXPECT_EQ(w.heatvask(2, 4, 5), 0.0);
    EXPECT_NE(w.heatvask(4, 4, 5), 0.0);
    for (auto* f : {&w.uvask, &w.vvask, &w.heatvask}) f->fill(std::nan(""));
    run();
    EXPECT_TRUE(same(w.uvask, *u));
    EXPECT_TRUE(same(w.vvask, *v));
    EXPECT_TRUE(same(w.heatvask, *h));
}

TEST(VaskcompuvDeathTest, WrongCheckValueStops) {
    auto st = ice::make_model_state();
    auto& w = st->domwork;
    const auto r = testsupport::run_child([&] {
        ice::vaskcompuv(*st, w.heatvask, w.uvask, w.vvask, st->modicefields.h, w.hdn, st->modmbshare.agd,
                        st->modgb.gb, w.ub, w.vb, 0.5, 0, 112);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::interface error on vaskCompUV call, Icheck:         112\n");
}

}  // namespace
