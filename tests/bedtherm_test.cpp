// The bed thermal model: permafrost-top temperature, bed grid, bed-type map,
// initial bed temperatures and the bed rows of the column matrix.
#include "thermo/bedtherm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/thermo_setup.hpp"

namespace {

using testsupport::kSecondsPerYear;
using testsupport::run_child;
using testsupport::run_with_script;
using testsupport::state_on_grid;
using testsupport::write_file;

// Records I1 to I4 with one bed type for the whole domain.
std::string bed_script(const std::string& tkbs) { return tkbs + "\nbedtype.map\nI3 line\nI4 line\n"; }

TEST(BedTTOP, BranchesFitsAndSwitchPoints) {
    struct Case {
        double t;
        int type;
        double want;
        double tol;
    };
    const std::vector<Case> cases = {
        // rock (any type but 1)
        {-10.0, 0, -6.54814, 1e-12},
        {0.0, 0, 3.51751, 0.0},
        {7.375, 0, 7.375094, 1e-6},
        {7.4, 0, 7.4, 0.0},
        {-20.0, 0, -20.0, 0.0},
        {-17.14, 0, (0.72829 + 0.0278275 * 17.14) * -17.14 + 3.51751, 1e-12},
        {-10.0, 2, -6.54814, 1e-12},
        {-10.0, -1, -6.54814, 1e-12},
        // sediment
        {-10.0, 1, -7.49807, 1e-12},
        {0.0, 1, 1.2, 0.0},
        {4.118, 1, 3.115993, 1e-6},
        {5.0, 1, 4.0, 0.0},
        {-20.0, 1, -20.0, 0.0},
        {-17.0, 1, (0.583269 + 0.0286538 * 17.0) * -17.0 + 1.2, 1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "T=" << c.t << " type=" << c.type);
        EXPECT_NEAR(ice::TTOP(c.t, c.type), c.want, c.tol);
    }
    // At each switch the fit meets its outer branch within 0.004 degrees.
    EXPECT_NEAR(ice::TTOP(4.118, 1), 4.118 - 1.0, 0.004);
    EXPECT_NEAR(ice::TTOP(-17.0, 1), -17.0, 0.004);
    EXPECT_NEAR(ice::TTOP(7.375, 0), 7.375, 0.004);
    EXPECT_NEAR(ice::TTOP(-17.14, 0), -17.14, 0.004);
}

class BedSetup : public testsupport::ThermoInitTest {};

TEST_F(BedSetup, GridTableAndConductivity) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 0;
    const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("3.0"));
    EXPECT_EQ(c.next, testsupport::kSentinel);
    const auto& bt = st->modbedtherm;

    // Spacings, depths below the ice base and control volumes of the bed grid.
    const double dz[17] = {5.106707,  11.793430, 16.244644, 20.915674, 25.852681,  31.111520,
                           36.759777, 42.879228, 49.568825, 56.948299, 65.162523,  74.386795,
                           84.833225, 96.758466, 110.473069, 126.352800, 144.852335};
    const double depth[17] = {5.106707,   16.900138,  33.144782,  54.060455,  79.913136,  111.024656,
                              147.784433, 190.663661, 240.232487, 297.180786, 362.343309, 436.730104,
                              521.563329, 618.321796, 728.794865, 855.147665, 1000.000000};
    const double dsz[17] = {11.003423, 14.019037, 18.580159, 23.384177, 28.482100,  33.935648,
                            39.819502, 46.224027, 53.258562, 61.055411, 69.774659,  79.610010,
                            90.795846, 103.615768, 118.412935, 135.602568, 144.852335};
    double sum = 0.0, vol = 0.0;
    for (int m = 1; m <= 17; ++m) {
        SCOPED_TRACE(m);
        sum += bt.dz(m);
        vol += bt.dsz(m);
        EXPECT_NEAR(bt.dz(m), dz[m - 1], 1e-6);
        EXPECT_NEAR(sum, depth[m - 1], 1e-6);
        EXPECT_NEAR(bt.dsz(m), dsz[m - 1], 1e-6);
    }
    EXPECT_NEAR(sum, 1000.0, 1e-9);
    // The control volumes tile the column from the ice base down to half a
    // spacing below the deepest level.
    EXPECT_NEAR(vol, 1000.0 + bt.dz(17) / 2.0, 1e-9);
    EXPECT_EQ(bt.dzbf, bt.dz(1));
    EXPECT_EQ(bt.tkbs, 3.0);
    EXPECT_EQ(bt.tkb, 94670778.0);
}

TEST_F(BedSetup, ConsoleAndChannelLinesAsGfortranWritesThem) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("3.0"));
    EXPECT_EQ(c.out, testsupport::kBedConsole + testsupport::kBedTable + testsupport::kBedDtLine);
    EXPECT_EQ(c.ch2, testsupport::reference_line("thermo_init_lines/unit2.txt", 2));
    EXPECT_EQ(c.ch165, testsupport::reference("thermo_init_lines/unit165.txt"));
    EXPECT_EQ(c.next, testsupport::kSentinel);
}

TEST_F(BedSetup, QuietSetupWritesNothingButReadsItsRecords) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifhead = 0;
    st->modflags.ifsetthermbedtype = 1;
    const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("3.0"));
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.ch2, "");
    EXPECT_EQ(c.ch165, "");
    EXPECT_EQ(c.next, testsupport::kSentinel);
    EXPECT_EQ(st->modbedtherm.tkbs, 3.0);
    EXPECT_NEAR(st->modbedtherm.dz(17), 144.852335, 1e-6);
}

// Initial bed temperatures: the top temperature of each column, then a linear
// geothermal gradient. 0.05 W m-2 under a conductivity of 2.5 W m-1 K-1 is
// 0.02 K/m, so the deepest level is 20 degrees warmer than the top.
TEST_F(BedSetup, InitialBedTemperatures) {
    struct Cell {
        const char* what;
        double hp, h, t65;
        double tt;
    };
    const std::vector<Cell> cells = {
        {"open sea", 100.0, 0.0, -10.0, -1.8},
        {"2.6 m of water is not sea", 2.6, 0.0, -10.0, -6.54814},
        {"2.7 m of water is sea", 2.7, 0.0, -10.0, -1.8},
        {"very cold base", 0.0, 0.0, -60.0, -50.0},
        {"grounded ice on a deep bed", 100.0, 200.0, 0.0, 3.51751},
        {"warm fit", -300.0, 0.0, -4.0, (0.72829 + 0.0278275 * 4.0) * -4.0 + 3.51751},
    };
    auto st = state_on_grid(6, 5);
    st->modflags.ifsetthermbedtype = 0;  // rock
    auto& tit = st->modicetherm.tit;
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 7; ++i) tit(i, j, k) = 99.0;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            const auto& c = cells[static_cast<std::size_t>(i - 1)];
            st->modicefields.hp(i, j) = c.hp;
            st->modicefields.h(i, j) = c.h;
            tit(i, j, 65) = c.t65;
            st->modbedtherm.ghf(i, j, 1) = 1577846.3;
        }
    const auto r = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("2.5"));
    EXPECT_EQ(r.next, testsupport::kSentinel);

    const auto& bt = st->modbedtherm;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            const auto& c = cells[static_cast<std::size_t>(i - 1)];
            SCOPED_TRACE(testing::Message() << c.what << " at " << i << "," << j);
            EXPECT_EQ(tit(i, j, 65), c.t65);
            EXPECT_NEAR(tit(i, j, 66) - bt.dz(1) * 0.02, c.tt, 1e-9);
            EXPECT_NEAR(tit(i, j, 82), c.tt + 20.0, 1e-8);
            for (int k = 67; k <= 82; ++k) EXPECT_NEAR(tit(i, j, k) - tit(i, j, k - 1), bt.dz(k - 65) * 0.02, 1e-9);
        }
    // The halo ring of the bed levels is not touched.
    for (int k = 66; k <= 82; ++k)
        for (int j = 0; j <= 6; ++j) {
            EXPECT_EQ(tit(0, j, k), 99.0);
            EXPECT_EQ(tit(7, j, k), 99.0);
        }
    for (int i = 0; i <= 7; ++i) EXPECT_EQ(tit(i, 0, 70), 99.0);
}

// The initial profile is the steady state of the bed matrix: zero residual
// in every row from the top bed level down, and at the deepest row the
// conduction flux equals the geothermal heat flux that the column solve adds
// there. Row 66 sees the top temperature through tmtrx1.
TEST_F(BedSetup, InitialProfileIsTheSteadyStateOfTheBedMatrix) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    st->modtmtrx.tmtrx3(82) = 12345.0;
    const double ghf = 1.9e6;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) st->modbedtherm.ghf(i, j, 1) = ghf;
    st->modicetherm.tit(3, 2, 65) = -12.0;
    run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("2.1"));

    const auto& mx = st->modtmtrx;
    const auto& tit = st->modicetherm.tit;
    const double tkb = 2.1 * kSecondsPerYear;
    EXPECT_EQ(st->modbedtherm.tkb, tkb);
    const double top = ice::TTOP(-12.0, 1);
    auto t = [&](int k) { return k == 65 ? top : tit(3, 2, k); };
    for (int k = 66; k <= 81; ++k) {
        SCOPED_TRACE(k);
        const double res = mx.tmtrx1(k) * t(k - 1) + mx.tmtr13(k) * t(k) + mx.tmtrx3(k) * t(k + 1);
        EXPECT_NEAR(res, 0.0, 1e-3);
        EXPECT_EQ(mx.tmtrx1(k), -tkb / st->modbedtherm.dz(k - 65));
    }
    EXPECT_NEAR(mx.tmtrx1(82) * t(81) + mx.tmtr13(82) * t(82), ghf, 1e-3);
    EXPECT_EQ(mx.tmtr13(82), tkb / st->modbedtherm.dz(17));
    EXPECT_EQ(mx.tmtrx3(82), 12345.0);  // not part of the bed rows
    EXPECT_EQ(mx.tmtrx1(65), 0.0);      // the ice rows are the temperature step's
}

TEST_F(BedSetup, OneBedTypeForTheWholeDomainSkipsTheMapRecord) {
    for (const int itype : {1, 0, 3}) {
        SCOPED_TRACE(itype);
        auto st = state_on_grid(5, 6);
        st->modflags.ifsetthermbedtype = itype;
        // The map record names a file that does not exist: it must not be opened.
        const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("3.0"));
        EXPECT_EQ(c.next, testsupport::kSentinel);
        EXPECT_EQ(c.out.find("enter name of"), std::string::npos);
        for (int j = 1; j <= 160; j += 53)
            for (int i = 1; i <= 160; i += 53) EXPECT_EQ(st->modbedtherm.ibedt(i, j, 1), itype);
        EXPECT_EQ(st->modbedtherm.ibedt(160, 160, 1), itype);
        // A bare new column takes the permafrost-top temperature of its base.
        EXPECT_DOUBLE_EQ(st->modicetherm.tit(2, 2, 66), ice::TTOP(0.0, itype));
    }
}

TEST_F(BedSetup, BedTypeMapFromItsFile) {
    const int ni = 5, nj = 6;
    // Rows from the southernmost (j = nj) to the northernmost, one value per line.
    std::string map = "bed types of the test grid\n 0 0 1.0\n 5 6 0.0 5.0 0.0 6.0 1.0 1.0\nskipped line\n";
    map += "time:          0.0\n";
    for (int j = nj; j >= 1; --j)
        for (int i = 1; i <= ni; ++i) map += std::to_string((i + j) % 2) + "  ignored\n";
    map += "1888\n";
    write_file("bedtype.map", map);

    auto st = state_on_grid(ni, nj);
    st->modflags.ifsetthermbedtype = -1;
    st->modflags.ifhead = 0;
    const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 1); }, bed_script("3.0"));
    EXPECT_EQ(c.next, testsupport::kSentinel);
    EXPECT_EQ(c.out.rfind(" enter name of thermo Bed type map for TTOP, 1 where sediment, else 0\n", 0), 0u) << c.out;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            const int type = (i + j) % 2;
            EXPECT_EQ(st->modbedtherm.ibedt(i, j, 1), type);
            EXPECT_DOUBLE_EQ(st->modicetherm.tit(i, j, 66), ice::TTOP(0.0, type));
        }
    EXPECT_EQ(st->modbedtherm.ibedt(ni + 1, 1, 1), 0);  // outside the grid: not read
}

TEST_F(BedSetup, RestartKeepsBedTemperaturesButReadsRecordsAndBuildsMatrix) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    for (int k = 66; k <= 82; ++k) st->modicetherm.tit(2, 3, k) = -3.0 + k;
    const auto c = run_with_script([&] { ice::bedtinit(*st, 1, 0); }, bed_script("3.0"));
    EXPECT_EQ(c.next, testsupport::kSentinel);
    for (int k = 66; k <= 82; ++k) EXPECT_EQ(st->modicetherm.tit(2, 3, k), -3.0 + k);
    EXPECT_EQ(st->modicetherm.tit(1, 1, 66), 0.0);
    EXPECT_EQ(st->modtmtrx.tmtr13(82), 94670778.0 / st->modbedtherm.dz(17));
    EXPECT_EQ(st->modbedtherm.ibedt(4, 4, 1), 1);
}

// Every bed coefficient and the geothermal gradient divide by the conductivity.
TEST_F(BedSetup, ConductivityThatIsNotPositiveStopsTheRun) {
    for (const char* tkbs : {"0.0", "-2.5", "NaN", "Infinity"}) {
        SCOPED_TRACE(tkbs);
        const auto r = run_child(
            [] {
                auto st = state_on_grid(5, 5);
                st->modflags.ifsetthermbedtype = 1;
                ice::bedtinit(*st, 1, 1);
            },
            bed_script(tkbs));
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out,
                  " initializing T_rock for ki =             1  using 3meg rhoc\n"
                  " ERROR:::bedtinit: bed thermal conductivity must be a positive number (W/m/K)\n");
    }
}

}  // namespace
