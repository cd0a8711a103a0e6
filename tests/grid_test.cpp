// Grid geometry, domain selection and the VASK vertical grid. The expected
// console lines are gfortran's list-directed output for the same print
// statements; the bit patterns of the vertical grid are gfortran's for the
// same running sums.
#include "state/grid.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshModelInWorkdir;
using testsupport::run_child;
using testsupport::with_console;

// Checks the horizontal grid set-up, the vertical layer grid and the copying of one domain's
// tables into the working arrays. Each test feeds run-script text to seticegrid, or calls
// setvaskkzgrid or cdim directly, then reads the result from the shared model state st_.
// Floating-point results are compared exactly, some through bits(), which turns a 64-bit pattern
// into its double, so a reordering of the arithmetic can fail a test. cdim needs the tables that
// seticegrid fills, so its copy test runs the grid set-up first. Calls that must stop go through
// run_child, which hands back exit status and console text.
double bits(std::uint64_t b) { return std::bit_cast<double>(b); }

class GridGeometry : public FreshModelInWorkdir {
protected:

    // Runs seticegrid on the run-script records `script`; returns the console.
    std::string set(const std::string& script) {
        // The script holds two records in reading order: west, east, south and north bounds, then
        // the x and y spacings in degrees.
        return with_console(script, [&] { ice::seticegrid(*st_); });
    }
};

TEST_F(GridGeometry, SquareGridOf81CellsWithEchoLines) {
    const std::string out = set("0. 405. 0. 405.\n5. 5.\n");
    EXPECT_EQ(out,
              " what is xlmi,xlma,ylmi,ylatm for ice sheet            1\n"
              " what is dphid,dthed in degrees? \n"
              " dphid,dthed:   5.0000000000000000        5.0000000000000000     \n"
              " IgridType(ki)==0 and defined SQgrid: dx= 10.0 km *dphid\n"
              " dx,dy:   50000.000000000000        50000.000000000000     \n"
              " for ki=           1 ORV icedyn grid ni, nj:          81          81\n"
              " for ki=           1 ni_LL, nj_LL:          81          81\n");

    const auto& g = st_->modgridm;
    // 405 degrees at a spacing of 5 give 405 / 5 = 81 cells each way.
    EXPECT_EQ(g.nxi(1), 81);
    EXPECT_EQ(g.nyi(1), 81);
    EXPECT_EQ(g.nxill(1), 81);
    EXPECT_EQ(g.nyjll(1), 81);
    EXPECT_EQ(g.dphi, 5.0 * 0.017453292519943295);
    EXPECT_EQ(g.dthe, 5.0 * 0.017453292519943295);
    // Lies half a spacing outside the west bound: 0 - 5/2 = -2.5. The northern value below is 405
    // + 5/2 = 407.5 in the same way.
    EXPECT_EQ(g.xcglonllmi(1), -2.5);
    EXPECT_EQ(g.ycglatllma(1), 407.5);
    EXPECT_EQ(g.xlonllma(1), 405.0);
    EXPECT_EQ(g.ylatllmi(1), 0.0);
    EXPECT_EQ(st_->modvaskgrid.dd0, 50000.0);
    // gmin is the square of 0.01 / dx: 0.01 / 50000 = 2e-7, squared about 4e-14. The last digits
    // depend on dividing first and squaring afterwards.
    EXPECT_EQ(st_->modvaskgrid.gmin, 3.9999999999999994e-14);
    EXPECT_EQ(st_->modvaskgrid.gmin, bits(0x3D26849B86A12B9AULL));

    // Per-domain tables over the active range, 0 beyond it.
    for (int j = 0; j <= 81; ++j) {
        for (int i = 0; i <= 81; ++i) {
            // These six tables also have a row and a column 0, while the cell tables checked below
            // start at 1.
            for (const auto* t : {&g.dxuki, &g.dyuki, &g.dxvki, &g.dyvki, &g.dxcki, &g.dycki})
                ASSERT_EQ((*t)(i, j, 1), 50000.0) << i << "," << j;
            if (i >= 1 && j >= 1) {
                for (const auto* t : {&g.dxgki, &g.dygki, &g.dysgki}) ASSERT_EQ((*t)(i, j, 1), 50000.0);
                ASSERT_EQ(g.dareaki(i, j, 1), 2.5e9);
            }
        }
        // Index 82 is the first one past the 81 active cells, so a fill that runs one step too far
        // shows here.
        EXPECT_EQ(g.dxuki(82, j, 1), 0.0);
        EXPECT_EQ(g.dycki(j, 82, 1), 0.0);
        if (j >= 1) {
            EXPECT_EQ(g.dareaki(82, j, 1), 0.0);
        }
    }
    // Unlike the tables above, s2 is set over its whole length up to 160, not just over the active
    // cells.
    for (int i = 0; i <= 160; ++i) EXPECT_EQ(g.s2(i, 1), 1.0);
}

// Different spacings in x and y, echo off: only the two grid lines print,
// and every table takes its own direction's size.
TEST_F(GridGeometry, QuietRunWithUnequalSpacings) {
    // With ifhead at 0 the prompts, the echoed spacings and the cell-count lines disappear; the
    // two grid lines print regardless.
    st_->modflags.ifhead = 0;
    EXPECT_EQ(set("-30,270,100,115\n3,0.3\n"),
              " IgridType(ki)==0 and defined SQgrid: dx= 10.0 km *dphid\n"
              " dx,dy:   30000.000000000004        3000.0000000000000     \n");
    const auto& g = st_->modgridm;
    // dx is one unit in the last place above 30000, the rounding left by the degree-to-metre
    // product, while dy is exactly 3000. The plain literal 30000.0 would therefore fail for dx.
    const double dx = bits(0x40DD4C0000000001ULL), dy = bits(0x40A7700000000000ULL);
    EXPECT_EQ(g.nxi(1), 100);
    EXPECT_EQ(g.nyi(1), 50);
    // Half of each direction's own spacing is used: -30 - 3/2 = -31.5 in x and 115 + 0.3/2 =
    // 115.15 in y.
    EXPECT_EQ(g.xcglonllmi(1), -31.5);
    EXPECT_EQ(g.ycglatllma(1), 115.15);
    EXPECT_EQ(g.dxuki(100, 50, 1), dx);
    EXPECT_EQ(g.dxvki(0, 0, 1), dx);
    EXPECT_EQ(g.dyuki(100, 50, 1), dy);
    EXPECT_EQ(g.dycki(7, 3, 1), dy);
    EXPECT_EQ(g.dysgki(100, 50, 1), dy);
    EXPECT_EQ(g.dareaki(1, 1, 1), bits(0x4195752A00000001ULL));
    // With unequal spacings this shows that dd0, and gmin through it, follow the x size and not
    // the y size.
    EXPECT_EQ(st_->modvaskgrid.dd0, dx);
    const double q = 0.01 / dx;
    EXPECT_EQ(st_->modvaskgrid.gmin, q * q);
}

// Widths that round to a count inside 5..160 pass (halves away from zero).
TEST_F(GridGeometry, CellCountsRoundHalvesAway) {
    struct Case {
        const char* script;
        int nx, ny;
    };
    // The halves tell the rounding rules apart: 80.5 and 4.5 must give 81 and 5, where rounding to
    // even would give 80 and 4, and 4 is below the minimum count.
    const std::vector<Case> cases = {
        {"0 402.5 0 405\n5 5\n", 81, 81},   // 80.5 spacings
        {"0 802 0 22.5\n5 5\n", 160, 5},    // 160.4 and 4.5
        {"0 402 0 405\n5 5\n", 80, 81},     // 80.4: the columns end short of the east edge
        {"0 0.1 0 0.16\n0.001 0.001\n", 100, 160},  // the smallest spacing passes
    };
    st_->modflags.ifhead = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        set(c.script);
        EXPECT_EQ(st_->modgridm.nxi(1), c.nx);
        EXPECT_EQ(st_->modgridm.nyi(1), c.ny);
    }
}

// Every refused grid stops with its lines and exit status 154.
TEST_F(GridGeometry, RefusedGridsStop) {
    // Closes each refusal for a count outside 5..160, after the lines that report bounds, limits
    // and counts. The other refusals print a single line.
    const std::string count_stop =
        " ERROR:::pORVinit/seticegrid, mNA or mNB not large enough, reset in modcore, ki:           1\n";
    // The comparison is signed, so a spacing of -5 is refused here as well as 0.0009.
    const std::string too_small = " ERROR:::seticegrid: dphid or dthed too small\n";
    struct Case {
        const char* script;
        std::string out;
    };
    // The cases separate the stages of the check. 405 to 0 gives -405 / 5 = -81, which still fits
    // an integer and so reaches the count report. 1e12 / 0.001 = 1e15 does not fit a 32-bit
    // integer and stops earlier. For -1e308 to 1e308 both bounds are finite, but their difference
    // overflows a double.
    const std::vector<Case> cases = {
        {"0 22 0 405\n5 5\n",  // 4.4 spacings
         " xlonmi(ki),xlonma(ki)   0.0000000000000000        22.000000000000000     \n"
         " ylatmi(ki),ylatma(ki)    0.0000000000000000        405.00000000000000     \n"
         " active grid dimensions too small\n"
         " mNA, mNB:          160         160\n"
         " nxi            4  nyi           81  ki:            1\n" +
             count_stop},
        {"0 405 0 802.5\n5 5\n",  // 160.5 spacings
         " xlonmi(ki),xlonma(ki)   0.0000000000000000        405.00000000000000     \n"
         " ylatmi(ki),ylatma(ki)    0.0000000000000000        802.50000000000000     \n"
         " active grid dimensions too small\n"
         " mNA, mNB:          160         160\n"
         " nxi           81  nyi          161  ki:            1\n" +
             count_stop},
        {"405 0 0 405\n5 5\n",  // east edge west of the west edge
         " xlonmi(ki),xlonma(ki)   405.00000000000000        0.0000000000000000     \n"
         " ylatmi(ki),ylatma(ki)    0.0000000000000000        405.00000000000000     \n"
         " active grid dimensions too small\n"
         " mNA, mNB:          160         160\n"
         " nxi          -81  nyi           81  ki:            1\n" +
             count_stop},
        {"0 405 0 405\n0.0009 5\n", too_small},
        {"0 405 0 405\n5 0.0009\n", too_small},
        {"0 405 0 405\n-5 5\n", too_small},
        {"0 405 0 405\nNaN 5\n", " ERROR:::seticegrid: dphid or dthed not finite\n"},
        {"0 405 0 405\n5 Infinity\n", " ERROR:::seticegrid: dphid or dthed not finite\n"},
        {"0 Infinity 0 405\n5 5\n", " ERROR:::seticegrid: grid bounds not finite, ki:           1\n"},
        {"0 405 NaN 405\n5 5\n", " ERROR:::seticegrid: grid bounds not finite, ki:           1\n"},
        {"0 1e12 0 405\n0.001 5\n",
         " ERROR:::seticegrid: grid bounds give a cell count out of range, ki:           1\n"},
        {"-1e308 1e308 0 405\n5 5\n",
         " ERROR:::seticegrid: grid bounds give a cell count out of range, ki:           1\n"},
        {"0 405 0 1e300\n5 1e-3\n",
         " ERROR:::seticegrid: grid bounds give a cell count out of range, ki:           1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = run_child(
            [this] {
                // Silences the echo lines, so that the expected text can begin with the refusal
                // itself.
                st_->modflags.ifhead = 0;
                ice::seticegrid(*st_);
            },
            c.script);
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(GridGeometry, VaskVerticalGridBitForBit) {
    // gfortran's running sums of the layer table.
    const std::uint64_t zetah[13] = {
        0x0000000000000000, 0x3FA999999999999A, 0x3FC3333333333334, 0x3FD0000000000000, 0x3FD999999999999A,
        0x3FE3333333333334, 0x3FE8000000000001, 0x3FEB333333333334, 0x3FECDED288CE703C, 0x3FEE26809D495184,
        0x3FEF1C432CA57A7A, 0x3FEFC01A36E2EB1E, 0x3FF0000000000001};
    // Inner entries are layer midpoints, for example (0.05 + 0.15) / 2 = 0.1 for layer 2. Entries
    // 0 and 13 are the end points, exactly 0 and 1.
    const std::uint64_t zeta[14] = {
        0x0000000000000000, 0x3F9999999999999A, 0x3FB999999999999A, 0x3FC999999999999A, 0x3FD4CCCCCCCCCCCD,
        0x3FE0000000000000, 0x3FE599999999999A, 0x3FE999999999999A, 0x3FEC0902DE00D1B8, 0x3FED82A9930BE0E0,
        0x3FEEA161E4F765FF, 0x3FEF6E2EB1C432CC, 0x3FEFE00D1B717590, 0x3FF0000000000000};
    // Layer thicknesses, which zetah adds up from 0: 0.05, 0.15, 0.25 and so on. In decimal they
    // sum to 1.
    const double dzeta[12] = {0.05, 0.1, 0.1, 0.15, 0.2, 0.15, 0.1, 0.0522, 0.04, 0.03, 0.02, 0.0078};

    const auto check = [&](const ice::ModVaskgrid& v) {
        for (int k = 1; k <= 12; ++k) EXPECT_EQ(v.dzeta(k), dzeta[k - 1]) << k;
        for (int k = 0; k <= 12; ++k) EXPECT_EQ(std::bit_cast<std::uint64_t>(v.zetah(k)), zetah[k]) << k;
        for (int k = 0; k <= 13; ++k) EXPECT_EQ(std::bit_cast<std::uint64_t>(v.zeta(k)), zeta[k]) << k;
        // The running sum ends one unit in the last place above 1 and is kept that way, whereas
        // zeta(13) is exactly 1. Normalising the sum would break the match.
        EXPECT_EQ(v.zetah(12), 1.0000000000000002);
    };
    ice::setvaskkzgrid(*st_);
    check(st_->modvaskgrid);
    // A second call must start its sums again from 0 instead of adding to those already stored.
    ice::setvaskkzgrid(*st_);
    check(st_->modvaskgrid);

    // The grid set-up sets it on its first call only.
    auto fresh = ice::make_model_state();
    // A separate state is needed because st_ already holds the vertical grid, so checking it could
    // not show that seticegrid sets one.
    fresh->modflags.ifhead = 0;
    // The two records appear twice because each seticegrid call reads its own pair.
    with_console("0 405 0 405\n5 5\n0 405 0 405\n5 5\n", [&] {
        ice::seticegrid(*fresh);
        check(fresh->modvaskgrid);
        // 7.0 is a marker that the layer table cannot produce; if the second call recomputed the
        // grid, it would be overwritten with 1.
        fresh->modvaskgrid.zeta(13) = 7.0;
        ice::seticegrid(*fresh);
    });
    EXPECT_EQ(fresh->modvaskgrid.zeta(13), 7.0);
}

TEST_F(GridGeometry, CdimCopiesTheActiveRangeOnly) {
    st_->modflags.ifhead = 0;
    set("0 300 0 405\n5 5\n");  // 60 x 81 cells
    auto& g = st_->modgridm;
    // Clears the counts so that the values checked below can come only from cdim.
    g.ni = g.nj = g.nip = g.njp = g.kices = 0;
    // -1 cannot be a size or an area, so an entry that still holds it was not written by the copy.
    g.dxu.fill(-1.0);
    g.darea.fill(-1.0);
    g.sinp.fill(-1.0);
    ice::cdim(*st_, 1);
    EXPECT_EQ(g.kices, 1);
    EXPECT_EQ(g.ni, 60);
    EXPECT_EQ(g.nj, 81);
    // nip and njp are one more than the cell counts: 60 + 1 and 81 + 1.
    EXPECT_EQ(g.nip, 61);
    EXPECT_EQ(g.njp, 82);
    // sinp is filled to 160 even though only 60 columns are active, so the -1 put in above must be
    // gone everywhere.
    for (int i = 0; i <= 160; ++i) EXPECT_EQ(g.sinp(i), 1.0);
    for (int j = 0; j <= 81; ++j)
        for (int i = 0; i <= 60; ++i) {
            for (const auto* t : {&g.dxu, &g.dyu, &g.dxv, &g.dyv, &g.dxc, &g.dyc}) ASSERT_EQ((*t)(i, j), 50000.0);
            if (i >= 1 && j >= 1) {
                for (const auto* t : {&g.dxg, &g.dyg, &g.dysg}) ASSERT_EQ((*t)(i, j), 50000.0);
                ASSERT_EQ(g.darea(i, j), 2.5e9);
            }
        }
    // The first column and row past the 60 x 81 cells keep the marker. darea is probed from index
    // 1, since its active part has no row or column 0.
    EXPECT_EQ(g.dxu(61, 0), -1.0);
    EXPECT_EQ(g.dxu(0, 82), -1.0);
    EXPECT_EQ(g.darea(61, 1), -1.0);
    EXPECT_EQ(g.darea(1, 82), -1.0);
}

TEST_F(GridGeometry, CdimRefusesADomainOutside1ToNice) {
    struct Case {
        int ki;
        const char* out;
    };
    // 2 is the first domain number above the limit and 0 the first below it; -3 shows that the
    // lower check covers negative numbers too.
    for (const Case c : {Case{2, " ERROR:::ki>NICE in subrout. cdim\n"}, Case{0, " ERROR:::ki<1 in subrout. cdim\n"},
                         Case{-3, " ERROR:::ki<1 in subrout. cdim\n"}}) {
        SCOPED_TRACE(c.ki);
        const auto r = run_child([&] { ice::cdim(*st_, c.ki); });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
