// Surface elevation and flotation of grounded, floating, ice-free and
// at-flotation columns, to the bit of the defining expressions, over the
// active cells and their halo ring.
#include "dynamics/calctop.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/dyn_grid.hpp"

namespace {

using testsupport::dyn_state;

constexpr double kW = 1.1296703296703297;

class Calctop : public ::testing::Test {
protected:
    std::unique_ptr<ice::ModelState> st = dyn_state(5, 6);
    std::unique_ptr<ice::HaloMap<double>> x = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::HaloMap<double>> y = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::HaloMap<double>> hdn = std::make_unique<ice::HaloMap<double>>();
    ice::HaloMap<double>& hp = st->modicefields.hp;
    void run() { ice::calctop(*st, *x, *y, *hdn); }
};

TEST_F(Calctop, GroundedAndFloatingColumnsToTheBit) {
    // Thicknesses 1..700 m over a bed 400 m below sea level with a sea level
    // of 3 m: the thin ones float, the thick ones are grounded.
    int differs = 0;
    for (int n = 0; n < 7 * 8 - 1; ++n) {
        const int i = n % 7, j = n / 7;
        const double Y = 1.0 + 12.7 * n;
        (*x)(i, j) = Y;
        hp(i, j) = 400.0;
        st->modcorevar.sealev(i, j, 1) = 3.0;
        if (Y / kW != Y * 0.8852140077821011) ++differs;
    }
    ASSERT_GT(differs, 0);  // the fixture tells the quotient from the product
    run();
    for (int n = 0; n < 7 * 8 - 1; ++n) {
        const int i = n % 7, j = n / 7;
        const double Y = (*x)(i, j);
        const bool grounded = (400.0 + 3.0) * kW <= Y;
        const double base = grounded ? 400.0 : Y / kW - 3.0;
        EXPECT_EQ((*y)(i, j), Y);
        EXPECT_EQ(st->modicefields.hd(i, j), Y - 400.0);
        EXPECT_EQ(st->moddiagno.iffloat(i, j), grounded ? 0 : 1);
        EXPECT_EQ(st->saved.calctop.HBASE(i, j), base);
        EXPECT_EQ((*hdn)(i, j), Y - base);
        EXPECT_EQ(st->saved.calctop.HBLEND(i, j), (99.0 * (Y - base) + (Y - 400.0)) * 0.01);
    }
}

TEST_F(Calctop, EdgeCases) {
    // Exactly at flotation: grounded.
    hp(1, 1) = 100.0;
    (*x)(1, 1) = 100.0 * kW;
    // Open water over a bed below sea level (s = 2 m).
    hp(2, 1) = 50.0;
    st->modcorevar.sealev(2, 1, 1) = 2.0;
    // Ice-free land 30 m high.
    hp(3, 1) = -30.0;
    // 910 m of floating ice over a 2000 m deep bed.
    hp(4, 1) = 2000.0;
    (*x)(4, 1) = 910.0;
    run();
    EXPECT_EQ(st->moddiagno.iffloat(1, 1), 0);
    EXPECT_EQ((*hdn)(1, 1), 100.0 * kW - 100.0);

    EXPECT_EQ(st->moddiagno.iffloat(2, 1), 1);
    EXPECT_EQ(st->saved.calctop.HBASE(2, 1), -2.0);
    EXPECT_EQ((*hdn)(2, 1), 2.0);

    EXPECT_EQ(st->moddiagno.iffloat(3, 1), 0);
    EXPECT_EQ(st->modicefields.hd(3, 1), 30.0);
    EXPECT_EQ((*hdn)(3, 1), 30.0);

    EXPECT_EQ(st->moddiagno.iffloat(4, 1), 1);
    EXPECT_NEAR(st->saved.calctop.HBASE(4, 1), 805.54, 0.005);
    EXPECT_NEAR((*hdn)(4, 1), 104.46, 0.005);
    EXPECT_EQ(st->modicefields.hd(4, 1), 910.0 - 2000.0);
}

TEST_F(Calctop, WritesTheHaloRingOnlyAndCopiesBack) {
    x->fill(250.0);
    y->fill(-1.0);
    run();
    EXPECT_EQ((*y)(0, 0), 250.0);
    EXPECT_EQ((*y)(6, 7), 250.0);  // nip, njp
    EXPECT_EQ((*y)(7, 1), -1.0);
    EXPECT_EQ((*y)(1, 8), -1.0);
    // The other direction, from the hybrid step's thickness into the working one.
    (*y)(2, 2) = 10.0;
    ice::calctop(*st, *y, st->modicefields.h, *hdn);
    EXPECT_EQ(st->modicefields.h(2, 2), 10.0);
    EXPECT_EQ(st->modicefields.hd(2, 2), 10.0);
}

}  // namespace
