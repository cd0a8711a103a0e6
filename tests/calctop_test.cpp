// Surface elevation and flotation of grounded, floating, ice-free and
// borderline columns against values worked out by hand, over the active
// cells and their halo ring.
#include "dynamics/calctop.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/dyn_grid.hpp"

namespace {

using testsupport::dyn_state;

class Calctop : public ::testing::Test {
protected:
    std::unique_ptr<ice::ModelState> st = dyn_state(5, 6);
    std::unique_ptr<ice::HaloMap<double>> x = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::HaloMap<double>> y = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::HaloMap<double>> hdn = std::make_unique<ice::HaloMap<double>>();
    ice::HaloMap<double>& hp = st->modicefields.hp;
    void run() { ice::calctop(*st, *x, *y, *hdn); }
};

// Columns worked out by hand, with w = 1028/910: a column of thickness Y
// over a bed p metres below a sea level s is grounded when (p + s) w <= Y;
// its base is then at depth p, else at Y/w - s = Y 910/1028 - s. The
// pressure surface hdn is Y less the base depth, hd is Y - p and the blend
// (99 hdn + hd)/100.
struct Column {
    const char* name;
    double Y, p, s;
    int iffloat;
    double base, hdn, hd, blend;
};

const Column kColumns[] = {
    // (400 + 0) w = 451.87 <= 1000: grounded; hdn = hd = 1000 - 400.
    {"grounded below sea level", 1000.0, 400.0, 0.0, 0, 400.0, 600.0, 600.0, 600.0},
    // (400 + 3) w = 455.26 <= 500: grounded; the base is the bed, not the
    // sea level: hdn = hd = 100.
    {"grounded, sea level 3 m", 500.0, 400.0, 3.0, 0, 400.0, 100.0, 100.0, 100.0},
    // Land 250 m high: (-250) w < 1200; hdn = hd = 1200 + 250.
    {"grounded on land", 1200.0, -250.0, 0.0, 0, -250.0, 1450.0, 1450.0, 1450.0},
    // 2000 w > 910: floating; base 910 910/1028 = 828100/1028 = 805.544747...,
    // hdn = 910 118/1028 = 107380/1028 = 104.455252...,
    // blend = (99 107380/1028 - 1090)/100 = 9251.070038910506/100.
    {"floating 910 m", 910.0, 2000.0, 0.0, 1, 805.5447470817121, 104.45525291828794, -1090.0, 92.51070038910506},
    // 403 w = 455.26 > 300: floating; base 300 910/1028 - 3 = 273000/1028 - 3
    // = 262.564202...; hdn = 3 + 35400/1028 = 37.435797...;
    // blend = (99 37.4357976653696498 - 100)/100 = 36.061439...
    {"floating, sea level 3 m", 300.0, 400.0, 3.0, 1, 262.56420233463035, 37.43579766536965, -100.0,
     36.06143968871595},
    // 910 w = 1028 exactly: grounded; hdn = hd = 118.
    {"at flotation", 1028.0, 910.0, 0.0, 0, 910.0, 118.0, 118.0, 118.0},
    // Just thicker: grounded, hdn = hd = 118.000001.
    {"just above flotation", 1028.000001, 910.0, 0.0, 0, 910.0, 118.000001, 118.000001, 118.000001},
    // Just thinner: floating; base 910 - 1e-6 910/1028 = 909.999999114786,
    // hdn = 118 - 1e-6 118/1028 = 117.999999885214, so the surface is
    // continuous across flotation; blend = 118 - 1e-6 (99 118/1028 + 1)/100
    // = 117.9999998763619.
    {"just below flotation", 1027.999999, 910.0, 0.0, 1, 909.999999114786, 117.99999988521401, 117.999999,
     117.99999987636187},
    // Open water over a bed 50 m deep, sea level 2 m: floating; base -2,
    // hdn = 2, hd = -50, blend = (198 - 50)/100.
    {"open water", 0.0, 50.0, 2.0, 1, -2.0, 2.0, -50.0, 1.48},
    // Ice-free land 30 m high: grounded, hdn = hd = 30.
    {"ice-free land", 0.0, -30.0, 0.0, 0, -30.0, 30.0, 30.0, 30.0},
};

TEST_F(Calctop, ColumnsWorkedOutByHand) {
    int n = 0;
    for (const Column& c : kColumns) {
        const int i = n % 7, j = n / 7;  // over the active cells and the halo ring
        ++n;
        (*x)(i, j) = c.Y;
        hp(i, j) = c.p;
        st->modcorevar.sealev(i, j, 1) = c.s;
    }
    run();
    n = 0;
    for (const Column& c : kColumns) {
        SCOPED_TRACE(c.name);
        const int i = n % 7, j = n / 7;
        ++n;
        EXPECT_EQ((*y)(i, j), c.Y);
        EXPECT_EQ(st->moddiagno.iffloat(i, j), c.iffloat);
        EXPECT_NEAR(st->saved.calctop.HBASE(i, j), c.base, 1e-9);
        EXPECT_NEAR((*hdn)(i, j), c.hdn, 1e-9);
        EXPECT_NEAR(st->modicefields.hd(i, j), c.hd, 1e-9);
        EXPECT_NEAR(st->saved.calctop.HBLEND(i, j), c.blend, 1e-9);
    }
    // The base of floating ice is the thickness divided by w: for 910 m the
    // quotient is the correctly rounded 828100/1028, where the product with
    // the rounded inverse, 910 x 0.8852140077821011, falls one unit short.
    EXPECT_EQ(st->saved.calctop.HBASE(3, 0), 805.5447470817121);
    EXPECT_NE(910.0 * 0.8852140077821011, 805.5447470817121);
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
