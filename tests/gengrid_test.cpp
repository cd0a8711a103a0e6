// Grid index helpers: positions to cells and back on grids built by the grid
// set-up from run-script records.
#include "state/gengrid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/script_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshWorkdir;
using testsupport::run_child;
using testsupport::with_console;

class GridIndex : public FreshWorkdir {
protected:

    // A fresh state whose grid is set from `script` and selected.
    std::unique_ptr<ice::ModelState> grid(const std::string& script) {
        auto st = ice::make_model_state();
        testsupport::script_grid(*st, script);
        return st;
    }
};

constexpr const char* k405 = "0 405 0 405\n5 5\n";

TEST_F(GridIndex, PositionsToCells) {
    const auto st = grid(k405);
    struct Case {
        double x, y;
        int i, j;
    };
    const std::vector<Case> cases = {
        {372.5, 202.5, 75, 41}, {2.5, 402.5, 1, 1},  {5.0, 400.0, 2, 2},    // a cell corner goes south-east
        {-4.9, 402.5, 0, 1},    {407.4, 202.5, 82, 41}, {2.5, 409.9, 1, 0},  // the halo ring
        {2.5, -2.5, 1, 82},     {407.4, -4.9, 82, 82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::int32_t i = -99, j = -99;
        ice::xy2ij(*st, c.x, c.y, i, j);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
    }
}

TEST_F(GridIndex, CellsToCentres) {
    const auto st = grid(k405);
    double x = 0, y = 0;
    ice::ij2xy(*st, 1, 1, x, y);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 402.5);
    ice::ij2xy(*st, 0, 0, x, y);
    EXPECT_EQ(x, -2.5);
    EXPECT_EQ(y, 407.5);
    ice::ij2xy(*st, 200, -3, x, y);  // no range check
    EXPECT_EQ(x, 997.5);
    EXPECT_EQ(y, 422.5);

    // The grid hangs from the west and north edges.
    const auto short_east = grid("0 402 3 405\n5 5\n");
    EXPECT_EQ(short_east->modgridm.ni, 80);
    EXPECT_EQ(short_east->modgridm.nj, 80);
    ice::ij2xy(*short_east, 2, 80, x, y);
    EXPECT_EQ(x, 7.5);
    EXPECT_EQ(y, 7.5);
    ice::ij2xy(*short_east, 80, 1, x, y);
    EXPECT_EQ(x, 397.5);
}

// ij2xy and xy2ij are inverse over the whole halo range, whatever the
// spacings and origins.
TEST_F(GridIndex, RoundTripOverEveryHaloCell) {
    for (const char* script : {"0 405 0 405\n5 5\n", "-31.7 16.3 1234.5 1282.5\n0.3 0.3\n",
                               "7.25 279.25 -500 -364\n1.7 0.85\n", "0 0.16 0 0.005\n0.001 0.001\n",
                               "-1e4 -9600 2e5 200400\n2.5 2.5\n"}) {
        SCOPED_TRACE(script);
        const auto st = grid(script);
        const auto& g = st->modgridm;
        for (int j = 0; j <= g.njp; ++j)
            for (int i = 0; i <= g.nip; ++i) {
                double x = 0, y = 0;
                std::int32_t ii = -1, jj = -1;
                ice::ij2xy(*st, i, j, x, y);
                ice::xy2ij(*st, x, y, ii, jj);
                ASSERT_EQ(ii, i) << "j=" << j;
                ASSERT_EQ(jj, j) << "i=" << i;
            }
    }
}

TEST_F(GridIndex, PositionsOutsideTheHaloStop) {
    const auto st = grid(k405);
    struct Case {
        double x, y;
        const char* out;
    };
    const std::vector<Case> cases = {
        {-5.0, 402.5, " ERROR:::ix is <0 in xy2ij          -1\n"},  // halves away from zero
        {412.5, 202.5, " ERROR:::ix is >nip in xy2ij          83\n"},
        {2.5, 410.0, " ERROR:::jy is <0 in xy2ij          -1\n"},
        {2.5, -7.5, " ERROR:::jy is >njp in xy2ij          83\n"},
        {-5.0, -7.5, " ERROR:::ix is <0 in xy2ij          -1\n"},  // the column is checked first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const auto r = run_child([&] {
            std::int32_t i = 0, j = 0;
            ice::xy2ij(*st, c.x, c.y, i, j);
        });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.out);
    }
}

// The clamped index helpers of the lat-lon grid, which coincides with the
// domain grid here: column i, row j centred at (5i - 2.5, 407.5 - 5j).
TEST_F(GridIndex, ClampedIndicesOfTheLatLonGrid) {
    const auto st = grid(k405);
    EXPECT_EQ(st->modgridm.nlli, 81);
    EXPECT_EQ(st->modgridm.nllj, 81);
    struct Case {
        double x, y;
        int i, j;
    };
    for (const Case& c : std::vector<Case>{{372.5, 202.5, 75, 41},   // inside, as xy2ij
                                           {-4.9, 402.5, 1, 1},      // halo column 0 clamped to 1
                                           {407.4, 409.9, 81, 1},    // halo column 82 and row 0
                                           {-1e300, 1e300, 1, 1},    // far away: no overflow
                                           {1e300, -1e300, 81, 81},
                                           {5.0, 400.0, 2, 2}}) {    // a corner goes south-east
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::int32_t i = -99, j = -99;
        ice::xy2ijb(*st, c.x, c.y, i, j);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
    }

    struct Lon {
        double lon;
        int i;
    };
    for (const Lon& c : std::vector<Lon>{{372.5, 75},
                                         {732.5, 75},     // east of 407.5: taken 360 west
                                         {-300.0, 13},    // west of -2.5: taken 360 east, 60 -> 12.5 rounds up
                                         {407.5, 81},     // the eastern origin itself stays, clamped
                                         {-2.5, 1},       // the western origin stays, clamped
                                         {2000.0, 81},    // still east after the shift
                                         {-1000.0, 1}}) {
        SCOPED_TRACE(c.lon);
        EXPECT_EQ(ice::ilx(*st, c.lon), c.i);
    }
    for (const Lon& c : std::vector<Lon>{{402.5, 1}, {202.5, 41}, {200.0, 42}, {-100.0, 81}, {1000.0, 1}}) {
        SCOPED_TRACE(c.lon);
        EXPECT_EQ(ice::jly(*st, c.lon), c.i);
    }
}

// Bilinear interpolation reproduces f = a + b i + c j + d i j exactly, on the
// halo grid and on the lat-lon grid; points beyond the grid warn and take the
// value at the nearest point of the grid, never reading outside it (the
// checked build stops on any index outside its range).
TEST_F(GridIndex, InterpolationIsExactForBilinearFieldsAndClampedOutside) {
    const auto st = grid(k405);
    auto f = [](double i, double j) { return 1.0 + 2.0 * i + 3.0 * j + 0.5 * i * j; };
    ice::HaloMap<double> halo;
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) halo(i, j) = f(i, j);
    ice::CellMap<double> ll;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i) ll(i, j) = f(i, j);

    auto x_of = [](double pi) { return -2.5 + 5.0 * pi; };
    auto y_of = [](double pj) { return 407.5 - 5.0 * pj; };
    struct Case {
        double pi, pj;      // position in cell units
        double ci, cj;      // the point of the grid that is used
        bool warns_halo, warns_ll;
    };
    const std::vector<Case> cases = {
        {10.25, 20.5, 10.25, 20.5, false, false},
        {0.0, 0.0, 0.0, 0.0, false, true},        // halo corner; outside the lat-lon cells
        {82.0, 82.0, 82.0, 82.0, false, true},    // the last halo centres are usable
        {81.0, 1.0, 81.0, 1.0, false, false},     // the last lat-lon column
        {-19.5, 20.5, 0.0, 20.5, true, true},     // west of everything
        {200.0, 30.25, 82.0, 30.25, true, true},  // east
        {40.5, -7.0, 40.5, 0.0, true, true},      // north
        {40.5, 1e9, 40.5, 82.0, true, true},      // far south
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pi << "," << c.pj);
        double v = 0;
        std::string out = testsupport::capture_stdout(
            [&] { v = ice::finterp(*st, halo.flat(), x_of(c.pi), y_of(c.pj), 1); });
        EXPECT_EQ(v, f(c.ci, c.cj));
        EXPECT_EQ(out.rfind(" finterp error x,y,ix,jy,wx,wy: ", 0) == 0, c.warns_halo) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.warns_halo ? 1 : 0);

        out = testsupport::capture_stdout(
            [&] { v = ice::fllinterp(*st, ll.flat(), x_of(c.pi), y_of(c.pj), 1); });
        const double li = std::clamp(c.ci, 1.0, 81.0), lj = std::clamp(c.cj, 1.0, 81.0);
        EXPECT_EQ(v, f(li, lj));
        EXPECT_EQ(out.rfind(" fLLinterp error x,y,ix,jy,wx,wy: ", 0) == 0, c.warns_ll) << out;
    }

    // No position at all: a warning and no value, nothing read outside.
    double v = 0;
    const std::string out = testsupport::capture_stdout(
        [&] { v = ice::finterp(*st, halo.flat(), std::nan(""), 100.0, 1); });
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(out.rfind(" finterp error x,y,ix,jy,wx,wy: ", 0), 0u) << out;
}

// The warning line carries the position, the cell below it and the weights.
TEST_F(GridIndex, InterpolationWarningNamesPositionCellAndWeights) {
    const auto st = grid(k405);
    ice::HaloMap<double> halo;
    const std::string out = testsupport::capture_stdout(
        [&] { ice::finterp(*st, halo.flat(), -5.0, 402.5, 1); });
    // gfortran's list-directed line for the same values.
    EXPECT_EQ(out, " finterp error x,y,ix,jy,wx,wy:   -5.0000000000000000        402.50000000000000       "
                   "        -1           1  0.50000000000000000        0.0000000000000000     \n");
}

}  // namespace
