// Test dumps: headers per channel, row and cell order, the layouts (expected
// lines are gfortran's for the same formats and values) and the limits.
#include "output/testdumps.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::read_file;

// Counts newline characters, so a last line without one is not counted.
int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The base SetUp runs first because the grid calls need its st_. The field values are picked for
// the layouts: a plain number, a large negative, a zero, a small fraction, and 99999.5, which
// rounds up to 0.1000E+06.
class TestDumps : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        testsupport::set_current_grid(*st_, 2, 2);
        // Extents used by outflltest, kept different from the 2 x 2 grid so that a dump over the
        // wrong range shows: it must write cells (1,1), (2,1) and (3,1).
        st_->modgridm.nlli = 3;
        st_->modgridm.nllj = 1;
        a_ = std::make_unique<ice::CellMap<double>>();
        b_ = std::make_unique<ice::CellMap<double>>();
        (*a_)(1, 1) = 1.5;
        (*a_)(2, 1) = -1234567.0;
        (*a_)(1, 2) = 0.0;
        (*a_)(2, 2) = 0.012345;
        (*a_)(3, 1) = 99999.5;
        (*b_)(1, 1) = 7.0;
    }
    std::unique_ptr<ice::CellMap<double>> a_, b_;
};

TEST_F(TestDumps, OneFieldHeadersOncePerTestChannel) {
    auto& st = *st_;
    const std::string out = capture_stdout([&] {
        for (int n = 0; n < 3; ++n) ice::outftest(st, *a_, "field a", 241);
        for (int n = 0; n < 2; ++n) ice::outftest(st, *a_, "field a", 40);
        ice::outflltest(st, *a_, "ll", 241);  // a flag set of its own
    });
    // The console line comes with every call, also when the file header is left out.
    EXPECT_EQ(out, std::string(" outFtest iu:         241\n outFtest iu:         241\n"
                   " outFtest iu:         241\n outFtest iu:          40\n outFtest iu:          40\n"
                   " outFLLtest iu:         241\n"));
    fio::reset();
    // Cells (1,2), (2,2), (1,1), (2,1) in that order. 0.012345 and -1234567 fall outside the
    // fixed-point range of the layout and take an exponent.
    const std::string rows = "  0.000    \n 0.1235E-01\n  1.500    \n-0.1235E+07\n";  // row 2 first
    EXPECT_EQ(read_file("fort.241"),
              "field a\n   2    2\n" + rows + rows + rows + "ll\n   3    1\n  1.500    \n-0.1235E+07\n 0.1000E+06\n");
    // Channel 40 repeats its header at each call, unlike 241.
    EXPECT_EQ(read_file("fort.40"), "field a\n   2    2\n" + rows + "field a\n   2    2\n" + rows);
}

TEST_F(TestDumps, RowOf160ValuesGives160Lines) {
    testsupport::set_current_grid(*st_, 160, 1);
    capture_stdout([&] { ice::outftest(*st_, *a_, "wide", 245); });
    fio::reset();
    // Two header lines, title and extents, then one line per value.
    EXPECT_EQ(lines(read_file("fort.245")), 2 + 160);
}

TEST_F(TestDumps, ThreeAndFourFieldLayouts) {
    auto& st = *st_;
    for (int n = 0; n < 2; ++n) {
        ice::outf3test(st, *a_, *a_, *b_, "f3", 30);
        ice::outg3test(st, *a_, *a_, *b_, "g3", 31);
        ice::outf4test(st, *a_, *a_, *b_, *a_, "f4", 32);
        ice::outg4test(st, *a_, *a_, *b_, *a_, "g4", 33);
    }
    fio::reset();
    const std::string f3 = read_file("fort.30");
    // The header takes 13 characters, so a search from 20 finds the end of the first data line.
    EXPECT_EQ(f3.substr(0, f3.find('\n', 20) + 1), "f3\n   2    2\n      1.500      1.500      7.000\n");
    EXPECT_EQ(lines(f3), 2 + 2 * 4);  // header on the first call only; rows 1 to nj
    // The second cell, (2,1): -1234567.000 needs 12 characters and its field has 10, hence the
    // asterisks. The g3 layout below shows the same value with an exponent.
    EXPECT_EQ(f3.substr(f3.find("\n", 40) + 1, 34), " ********** **********      0.000\n");
    const std::string g3 = read_file("fort.31");
    EXPECT_EQ(lines(g3), 2 + 2 * 4);
    EXPECT_EQ(g3.substr(13, 74), "   1.500       1.500       7.000    \n -0.1235E+07 -0.1235E+07   0.000    \n");
    const std::string f4 = read_file("fort.32");
    EXPECT_EQ(lines(f4), 2 * (2 + 4));  // header at every call
    // Both four-field dumps must agree byte for byte apart from the title. Two equal calls make
    // two equal halves, so the second title starts at half the size.
    EXPECT_EQ(f4, read_file("fort.33").replace(0, 2, "f4").replace(f4.size() / 2, 2, "f4"));
}

TEST_F(TestDumps, VelocityDumpsNearTheBed) {
    auto& st = *st_;
    // All eight inputs differ, so a swapped level or component shows up in the columns.
    st.modiceuv.u(1, 1, 65) = 1.0;
    st.modiceuv.u(1, 1, 64) = 2.0;
    st.modicew.wadv(1, 1, 65) = 3.0;
    st.modicew.wadv(1, 1, 64) = 5.0;
    st.modiceuv.v(1, 1, 65) = 6.0;
    st.modiceuv.v(1, 1, 64) = 7.0;
    st.modiceuv.v(1, 1, 63) = 8.0;
    ice::HaloMap<double> h;
    h(1, 1) = 4.0;
    ice::uvwout(st, h);
    fio::reset();
    const std::string ub = "flux ub,u(NTZ-1),wk(NTZ),H\n   2    2\n   1.000       2.000       3.000       4.000    \n";
    const std::string vb = "flux vb,v,wk(NTZ-1),v\n   2    2\n   6.000       7.000       5.000       8.000    \n";
    // Only the header and cell (1,1) are compared, which also fixes that row 1 comes first here.
    EXPECT_EQ(read_file("fort.242").substr(0, ub.size()), ub);
    EXPECT_EQ(read_file("fort.243").substr(0, vb.size()), vb);
}

TEST_F(TestDumps, ThreeDimensionalDump) {
    auto& st = *st_;
    auto u = std::make_unique<ice::FArray<double, ice::kFace, ice::kFace, ice::kLevIce>>();
    auto v = std::make_unique<ice::FArray<double, ice::kFace, ice::kFace, ice::kLevIce>>();
    st.modgridm.xlonmi(1) = -10.0;
    st.modgridm.xlonma(1) = 0.0;
    st.modgridm.ylatmi(1) = 40.0;
    st.modgridm.ylatma(1) = 50.0;
    st.modgridm.dphid = 5.0;
    st.modgridm.dthed = 5.0;
    (*u)(1, 2, 1) = -1e7;
    (*v)(1, 2, 1) = -1234.5;
    st.modicetherm.tit(1, 2, 1) = -1234.56;  // unclamped: too wide for its field
    st.modicetherm.tit(1, 2, 2) = -12.34;
    ice::out3dtuvdump(st, 2500.0, *u, *v, 60, 1);
    ice::out3dtuvdump(st, 2600.0, *u, *v, 60, 1);
    fio::reset();
    const std::string d = read_file("fort.60");
    // Four header lines once, then two calls of 4 cells by 65 levels: 524 lines.
    EXPECT_EQ(lines(d), 4 + 2 * 4 * 65);
    // The search from 120 lands in the fourth header line, which keeps the time of the first call,
    // 2500.
    EXPECT_EQ(d.substr(0, d.find("\n", 120) + 1),
              " 6  3   0.0E+00\n   2    2   -10.000     0.000    40.000    50.000 5.000 5.000\n"
              "#U, V, T, dt=50 years\n  time(years)=         2500.0\n");
    // Row 2 (south) first, level 1 first; -v of a zero velocity is a
    // negative zero, which the layout writes with its sign.
    const std::string first = " -999999.    1234.******\n       0.      -0. -12.3\n       0.      -0.   0.0\n";
    // The levels of one cell run before the next cell. In the first line u = -1e7 is held at
    // -999999, v = -1234.5 changes sign and prints as 1234, and -1234.56 overflows its six
    // characters.
    EXPECT_EQ(d.substr(d.find("2500.0\n") + 7, first.size()), first);
}

TEST_F(TestDumps, EchoSwitchZeroWritesNoHeaderOfTheThreeDimensionalDump) {
    auto& st = *st_;
    st.modflags.ifhead = 0;
    auto u = std::make_unique<ice::FArray<double, ice::kFace, ice::kFace, ice::kLevIce>>();
    ice::out3dtuvdump(st, 0.0, *u, *u, 60, 1);
    // The flag is 1 after this call even though no header was written.
    EXPECT_EQ(st.saved.out3dtuvdump.INEW(1), 1);
    fio::reset();
    EXPECT_EQ(lines(read_file("fort.60")), 4 * 65);
}

}  // namespace
