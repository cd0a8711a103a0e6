// Run-record writers outside the schedule; expected lines are gfortran's for
// the same layouts and values.
#include "output/runrecords.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/script_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::read_file;

// Each test starts on a 6 x 5 grid of cells 5 wide, x from 0 to 30 and y from 0 to 25. Row 1 is at
// the top, so cell (i, j) has its centre at x = 5(i - 0.5), y = 25 - 5(j - 0.5).
class RunRecords : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        testsupport::script_grid(*st_, "0 30 0 25\n5 5\n");
    }
};

// With no ice the maximum stays at -5000 and its position at index (0, 0), half a cell outside the
// grid: x = -2.5, y = 27.5. In the file, -5000.00 needs eight characters and the field has seven,
// hence the asterisks.
TEST_F(RunRecords, IcediffWithoutIce) {
    std::string out;
    out = capture_stdout([&] { ice::icediff(*st_, 30, 1); });
    EXPECT_EQ(out,
              " hdmax,x,y:   -5000.0000000000000       -2.5000000000000000        27.500000000000000     \n"
              " Mstdev, mx/mn diff:    0.0000000000000000        0.0000000000000000        0.0000000000000000     \n"
              " stdevH:   0.0000000000000000     \n");
    // The file is compared only after this reset; the Rdot test can do without it because that
    // routine closes its own channel.
    fio::reset();
    EXPECT_EQ(read_file("fort.30"),
              "#hdmax,x,y *******   -2.50   27.50\n#Mstdev, mx/mn diff:     0.000     0.000     0.000\n"
              "#stdevH:     0.000\n");
}

// Two cells count: one with ice now (200 m above its present-day surface,
// 100 m thicker than at the start), one whose ice of the start has gone.
TEST_F(RunRecords, IcediffSums) {
    auto& st = *st_;
    st.modicefields.h(2, 2) = 1000.0;
    st.modicefields.hd(2, 2) = 1500.0;
    // The surface difference here is 1500 - 1300 = 200 and the thickness change 1000 - 900 = 100.
    // The maximum is reported at x = 5 x 1.5 = 7.5, y = 25 - 7.5 = 17.5.
    st.modtopo.hpospd(2, 2, 1) = -1300.0;
    st.modicestore.hs0(2, 2, 1) = 900.0;
    st.modicestore.hs0(3, 3, 1) = 30.0;
    st.modicefields.hd(3, 3) = -0.5;
    st.modicestore.hs0(4, 4, 1) = -5.0;  // negative start thickness counts as none
    // Too thin to count as ice now. Were this cell counted, the divisor would be 3 and the first
    // RMS about 115.47.
    st.modicefields.h(4, 4) = 0.05;
    // A nonzero start value shows that the call clears the sum.
    st.saved.icediff.UVTOTI = 3.0;
    capture_stdout([&] { ice::icediff(st, 30, 1); });
    EXPECT_EQ(st.saved.icediff.UVTOTI, 0.0);
    fio::reset();
    // RMS of d = sqrt((200^2 + 0.5^2) / 2) = 141.4218, of the change sqrt((100^2 + 30^2) / 2) = 73.824.
    EXPECT_EQ(read_file("fort.30"),
              "#hdmax,x,y 1500.00    7.50   17.50\n#Mstdev, mx/mn diff:   141.422   200.000    -0.500\n"
              "#stdevH:    73.824\n");
}

// The ticf0 values are scaled by 0.001 in place, so a second call scales them again, while tsicf0
// prints unscaled. The tie 1.25 rounds to the even 1.2, and -0.002 keeps its sign as -0.00.
TEST_F(RunRecords, OutdiagnoScalesWhatItPrints) {
    auto& d = st_->moddiagno;
    const double t0[6] = {1234.5, -2.0, 0.0, 99999.0, 0.004, 1.0};
    for (int k = 1; k <= 6; ++k) d.ticf0(k) = t0[k - 1];
    d.tsicf0(1) = 1.25;
    d.tsicf0(2) = -3.0;
    ice::outdiagno(*st_, 31, 1);
    EXPECT_EQ(d.ticf0(1), 1234.5 * 0.001);
    ice::outdiagno(*st_, 31, 1);
    EXPECT_EQ(d.ticf0(1), 1234.5 * 0.001 * 0.001);
    fio::reset();
    const std::string zeros6 = "    0.00    0.00    0.00    0.00    0.00    0.00\n";
    const std::string first = "#tglac    1.23   -0.00    0.00  100.00    0.00    0.00\n#tdglc" + zeros6 +
                              "#Tglac   1.2  -3.0   0.0   0.0   0.0   0.0\n#Tdglc   0.0   0.0   0.0   0.0   0.0   0.0\n";
    const std::string file = read_file("fort.31");
    EXPECT_EQ(file.substr(0, first.size()), first);
    EXPECT_EQ(file.substr(first.size(), 15), "#tglac    0.00 ");  // 1.2345e-3 the second time
}

TEST_F(RunRecords, OutrdotWritesAndClosesItsChannel) {
    auto a1 = std::make_unique<ice::RdotSites>(), a2 = std::make_unique<ice::RdotSites>(),
         a3 = std::make_unique<ice::RdotSites>();
    (*a1)(1, 1) = 0.5;
    (*a2)(1, 1) = -12.5;
    (*a3)(1, 1) = 3.25;
    ice::DomArr<std::int32_t> n;
    // Two rows are printed although only site 1 is filled, so row 2 shows zeros. The columns come
    // out as a1, a3, a2.
    n(1) = 2;
    const std::string out = capture_stdout([&] { ice::outrdot(*st_, *a1, *a2, *a3, n); });
    EXPECT_EQ(out, "           2  Rdot sites to be output\n");
    EXPECT_EQ(read_file("fort.171"),  // closed, so complete on disk
              " ORV Rdot site output for ki=           1\n           2\n  1  0.50  3.25  -12.50\n  2  0.00  0.00    0.00\n");
}

TEST_F(RunRecords, CalcvolrunSumsTheStoredIceAboveOneCentimetre) {
    auto& st = *st_;
    st.modicestore.hs(1, 1, 1) = 1000.0;
    st.modicestore.hs(6, 5, 1) = 0.01;  // not above the limit
    st.modicestore.hs(7, 5, 1) = 500.0; // outside the active grid
    ice::calcvolrun(st);
    // One cell counts: 2.5e9 x 1000 x 1e-16 = 2.5e-4. The comparison is exact, so the order of the
    // multiplications matters.
    EXPECT_EQ(st.modstats.volrune16(1), 1e-16 * (2.5e9 * 1000.0));
    EXPECT_EQ(st.modstats.volrune16(2), -2.0);
}

TEST_F(RunRecords, InitoutTitleLines) {
    const std::string out = capture_stdout([&] { ice::initout("run title", 2); });
    EXPECT_EQ(out, "# run title\n");
    fio::reset();
    // The argument 2 gives two consecutive channels from each of 106, 121 and 128; 108 would be
    // the third of its group.
    for (const char* f : {"fort.106", "fort.121", "fort.128", "fort.107", "fort.122", "fort.129"})
        EXPECT_EQ(read_file(f), "# run title\n") << f;
    EXPECT_FALSE(std::filesystem::exists("fort.108"));
}

}  // namespace
