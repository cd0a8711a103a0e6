// Regional statistics kernels on small fixtures, against sums worked out
// independently in the test.
#include "output/regionstats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/script_grid.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::run_child;
using testsupport::with_console;

constexpr double kRatio = 1.1296703296703297;

// A state whose grid is set from `script` and selected, quiet.
std::unique_ptr<ice::ModelState> grid(const std::string& script) {
    auto st = ice::make_model_state();
    testsupport::script_grid(*st, script);
    return st;
}

void cell(ice::ModelState& st, int i, int j, double h, double hp, double hd) {
    st.modicefields.h(i, j) = h;
    st.modicefields.hp(i, j) = hp;
    st.modicefields.hd(i, j) = hd;
    st.modtopo.hpo(i, j, 1) = hp;
}

class RegionStats : public testsupport::FreshModel {};

// 6 x 5 cells of 50 km: a grounded dome with a tie for the highest surface,
// the thickest cell on a bed below sea level, a floating cell that calves and
// melts at its base, a thin cell with a bogus surface and an uncounted sliver.
TEST_F(RegionStats, DiagnoSumsOnASmallFixture) {
    auto st = grid("0 30 0 25\n5 5\n");
    auto& s = *st;
    s.modcorevar.delt = 100.0;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) s.modmbpass.saccu(i, j) = 0.3;
    cell(s, 2, 2, 1000.0, -500.0, 1500.0);
    cell(s, 4, 3, 800.0, -700.0, 1500.0);  // same surface, later in scan order
    s.modtopo.hpo(4, 3, 1) = -750.0;       // bed lowered by 50 m
    cell(s, 5, 4, 200.0, 300.0, 22.0);     // floats
    cell(s, 1, 5, 0.05, 0.0, 5000.0);      // counted, too thin for the highest surface
    cell(s, 6, 1, 0.005, 50.0, 0.0);       // not counted; floats
    cell(s, 3, 3, 2000.0, 100.0, 1400.0);  // thickest, grounded below sea level
    s.modmbpass.smelt(5, 4) = 5.0;         // more than the 2 m/yr that the ice holds
    s.modmbpass.smelt(2, 2) = 0.5;
    s.modgb.gb(2, 2) = -0.01;
    s.modgb.gb(5, 4) = -0.01;
    s.modgb.gb(3, 3) = 0.02;
    s.modmbshare.iagd(5, 4) = 1;
    s.modmbshare.agd(5, 4) = -3.0;
    s.modmbshare.iagd(6, 1) = 1;  // not counted
    s.modmbshare.agd(6, 1) = -7.0;

    ice::DiagnoItems d;
    ice::diagno(s, d, 1);
    const double da = 2.5e9;
    EXPECT_DOUBLE_EQ(d(1), 5 * da);
    EXPECT_DOUBLE_EQ(d(2), (1000.0 + 800.0 + 200.0 + 0.05 + 0.005 + 2000.0) * da);
    EXPECT_DOUBLE_EQ(d(3), 0.3);
    EXPECT_DOUBLE_EQ(d(4), 2.5 / 5);
    EXPECT_DOUBLE_EQ(d(5), 3.0 * da);
    EXPECT_DOUBLE_EQ(d(6), 0.02 * da);
    EXPECT_DOUBLE_EQ(d(7), 2 * da);
    EXPECT_EQ(d(8), 1500.0);
    EXPECT_EQ(d(9), 7.5);    // cell (2, 2), the first of the tie
    EXPECT_EQ(d(10), 17.5);
    EXPECT_EQ(d(11), 2000.0);
    EXPECT_EQ(d(12), 50.0);
    EXPECT_DOUBLE_EQ(d(13), (200.0 + 0.005) * da);
    EXPECT_DOUBLE_EQ(d(14), kRatio * 100.0 * da);
}

TEST_F(RegionStats, DiagnoOnAnIceFreeDomain) {
    auto st = grid("0 30 0 25\n5 5\n");
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 7; ++i) st->modtopo.hpo(i, j, 1) = 200.0;  // deep water everywhere
    st->modmbpass.saccu(3, 3) = 0.7;
    ice::DiagnoItems d;
    d.fill(-1.0);
    ice::diagno(*st, d, 1);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14}) EXPECT_EQ(d(n), 0.0) << n;
    EXPECT_EQ(d(9), -2.5);  // the centre of halo cell (0, 0)
    EXPECT_EQ(d(10), 27.5);
    EXPECT_EQ(d(12), -200.0);  // the bed lies where the input puts it
}

// A region domain on a grid over North America and Scandinavia, 1 degree by
// 0.5 degree: column i centred at i - 130.5, row j at 88.25 - 0.5 j.
class RegionDomain : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        st_ = grid("-130 30 40 88\n1 0.5\n");
        st_->modcorevar.delt = 1.0;
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) st_->modicefields.hd(i, j) = 500.0;  // high land
    }
};

TEST_F(RegionDomain, IceFreeDomainOfTheRegion) {
    ice::MskdiagnoItems m;
    m.fill(-1.0);
    const std::string out = capture_stdout([&] { ice::mskdiagno(*st_, m, 1, 3, 1); });
    EXPECT_EQ(out, "");  // the north box lies above 100 m: nothing taken, no warning
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16, 17, 18, 19, 20}) EXPECT_EQ(m(n), 0.0) << n;
    EXPECT_EQ(m(12), 0.0);
    EXPECT_EQ(m(21), 90.0);
    EXPECT_EQ(m(22), 90.0);
    EXPECT_EQ(st_->modstats.volrune16(1), 0.0);
}

TEST_F(RegionDomain, BoxesLimitsShelfAndWarnings) {
    auto& s = *st_;
    const auto& g = s.modgridm;
    // Ice of at most 500 m in the box of code 3: no highest surface.
    cell(s, 40, 30, 500.0, -100.0, 600.0);
    cell(s, 41, 30, 300.0, -100.0, 400.0);
    // The southernmost ice of the band 100 W .. 70 W and of the column 69.7 W.
    const int ib = ice::ilx(s, -80.0), jb = ice::jly(s, 45.0);
    cell(s, ib, jb, 20.0, -100.0, 120.0);
    const int iq = ice::ilx(s, -69.7), jq = ice::jly(s, 50.0);
    cell(s, iq, jq, 11.0, -100.0, 111.0);
    cell(s, iq, jq + 2, 10.0, -100.0, 110.0);  // 10 m is not enough
    // Shelf cells: ice-free, present-day depth between 1 and 401 m.
    const int is = ice::ilx(s, 10.0), js = ice::jly(s, 65.0);
    s.modtopo.hpospd(is, js, 1) = 200.0;
    s.modtopo.hpospd(is + 1, js, 1) = 401.0;  // too deep
    s.modtopo.hpospd(is + 2, js, 1) = 1.0;    // too shallow
    // A floating cell: floating area and volume.
    cell(s, 100, 50, 100.0, 200.0, 11.0);
    // Low cells of the north box with precipitation, one of them implausible.
    const int in = ice::ilx(s, -100.0), jn = ice::jly(s, 70.0);
    s.modicefields.hd(in, jn) = 50.0;
    s.modicefields.hd(in + 1, jn) = 100.0;
    s.moddiagno.precyrt(in, jn) = 0.5;
    s.moddiagno.precyrt(in + 1, jn) = 20.0;
    s.moddiagno.tsumsea(in, jn) = 4.0;
    s.moddiagno.tsumsea(in + 1, jn) = 8.0;

    ice::MskdiagnoItems m;
    const std::string out = capture_stdout([&] { ice::mskdiagno(s, m, 1, 3, 1); });
    const double da = g.darea(40, 30);
    EXPECT_EQ(m(8), -999.0);  // no cell above 500 m while the thickest holds 500 m
    EXPECT_EQ(m(11), 500.0);
    EXPECT_DOUBLE_EQ(m(13), 100.0 * da);
    EXPECT_DOUBLE_EQ(m(15), da);
    EXPECT_DOUBLE_EQ(m(16), (0.5 + 20.0) / 2);
    EXPECT_DOUBLE_EQ(m(18), 6.0);
    EXPECT_DOUBLE_EQ(m(20), da);
    double x = 0, y = 0;
    ice::ij2xy(s, ib, jb, x, y);
    EXPECT_EQ(m(21), y);
    ice::ij2xy(s, iq, jq, x, y);
    EXPECT_EQ(m(22), y);
    EXPECT_DOUBLE_EQ(s.modstats.volrune16(1), m(2) * 1e-16);
    EXPECT_EQ(out.find(" mskdiagno WARN: precN,area:   10.250000000000000 "), 0u) << out;
    EXPECT_NE(out.find("\n MSKdiagno WARN precyrt:   20.000000000000000 "), std::string::npos) << out;
    EXPECT_NE(out.find("\n darea,H "), std::string::npos);
    EXPECT_NE(out.find("\n hd,hp   100.00000000000000        0.0000000000000000     \n"), std::string::npos) << out;
}

// Not the region domain: the run stops after the whole-grid items.
TEST_F(RegionDomain, OtherDomainsStop) {
    const auto r = run_child([&] {
        ice::MskdiagnoItems m;
        ice::mskdiagno(*st_, m, 1, 1);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::mskdiagno is only setup for kNA, kEA, and/or kGRonly and/or kANT, ki=           1\n");
}

// A grid that does not reach the box corners stops inside xy2ij.
TEST_F(RegionStats, RegionBoxOutsideTheGridStops) {
    auto st = grid("0 30 0 25\n5 5\n");
    const auto r = run_child([&] {
        ice::MskdiagnoItems m;
        ice::mskdiagno(*st, m, 1, 0, 1);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out.rfind(" ERROR:::ix is <0 in xy2ij", 0), 0u) << r.out;
}

// Gate 1 (column 75.5 W, rows 63.8 N .. 62.2 N: rows 49..52 of column 55)
// and gate 5 (column 86.5 W, rows 28..29: two points, no inner point).
TEST_F(RegionDomain, GateSpeedsTiesAndThinIce) {
    auto& s = *st_;
    ASSERT_EQ(ice::ilx(s, -75.5), 55);
    ASSERT_EQ(ice::jly(s, 63.8), 49);
    ASSERT_EQ(ice::jly(s, 62.2), 52);
    for (int j = 49; j <= 52; ++j) s.modicefields.h(55, j) = 31.0;
    s.modiceuv.u(55, 50, 1) = 300.0;
    s.modiceuv.v(55, 50, 1) = -400.0;  // 500 m/yr
    s.modiceuv.u(55, 52, 1) = 500.0;   // the same speed later along the section
    s.modiceuv.u(44, 29, 1) = 700.0;   // gate 5, thin ice everywhere
    ice::GateValues sp, pos;
    ice::uvnastreamcheck(s, sp, pos, 1);
    EXPECT_EQ(sp(1), 500.0);
    EXPECT_EQ(pos(1), (0.5 - 50) * 0.5 + 88.0);
    EXPECT_EQ(sp(5), 700.0);
    EXPECT_EQ(pos(5), (0.5 - 29) * 0.5 + 88.0);
    EXPECT_EQ(sp(2), 0.0);  // no ice at the other gates
    EXPECT_EQ(pos(2), (ice::ilx(s, -88.5) - 0.5) * 1.0 - 130.0);  // a still gate: its first point

    s.modicefields.h(55, 51) = 30.0;  // the thinnest inner ice at the limit
    ice::uvnastreamcheck(s, sp, pos, 1);
    EXPECT_EQ(sp(1), 0.0);
    EXPECT_EQ(pos(1), (0.5 - 50) * 0.5 + 88.0);
}

}  // namespace
