// Grid index helpers: positions to cells and back on grids built by the grid
// set-up from run-script records.
#include "state/gengrid.hpp"

#include <gtest/gtest.h>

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
        st->modflags.ifhead = 0;
        with_console(script, [&] { ice::seticegrid(*st); });
        fio::reset();
        ice::cdim(*st, 1);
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

}  // namespace
