// The branches of the region domain and of the main program's fixed
// switches, reached by passing the region index (the domain's own) or other
// switch values: the output schedule's fixed snapshot times and regional
// series, the end-of-run summary's start-state comparison, ice-core site
// lines (against gfortran's, tests/fortran/regiondiag_records.f90, stored in
// tests/data/regiondiag/unit101.txt) and uplift-rate or glaciation-time
// lines, and the main program's uplift-rate file and extra dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "output/icedynout.hpp"
#include "output/runsummary.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "state/readers.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/output_fixture.hpp"
#include "support/region_domain.hpp"
#include "support/runscript.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::ChannelCapture;
using testsupport::lines_of;
using testsupport::read_file;

const std::string kRegionData = std::string(TEST_DATA_DIR) + "/regiondiag";

constexpr int kRegion = 1;  // the domain's own index: domain 1 is the region domain
constexpr int kNi = 160, kNj = 96;

// The region domain of the regional records' reference program: 160 x 96
// cells of 1 x 0.5 degrees over North America to Scandinavia (east edge
// 30 degrees E) with one grounded cell (40, 30) of 1200 m at 1300 m.
class RegionBranch : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        auto& st = *st_;
        testsupport::region_reference_domain(st);
        st.modcorevar.tf = 0.0;
        st.modioflags.ijouttran = 1;
        st.modicelegacy.nrec = 1000;
        st.modicelegacy.nrec2 = 1000;
        testsupport::region_ice_cell(st, 40, 30, 1200.0, 1300.0);
        st.modgb.gb(40, 30) = -0.5;
        const int nio[4] = {40, 41, 41, 40}, njo[4] = {30, 31, 30, 30};
        for (int n = 1; n <= 4; ++n) {
            st.modstation.nio(1, n) = nio[n - 1];
            st.modstation.njo(1, n) = njo[n - 1];
        }
    }
    // Every channel the schedule writes for the region domain, and standard output.
    ChannelCapture capture() { return ChannelCapture({21, 91, 92, 103, 106, 121, 123, 124, 127, 249, fio::kStdout}); }
    void schedule(double t) { ice::icedynout(*st_, ctx_, t, 0.0, 1, kRegion); }
    ice::IcedynoutContext ctx_;
};

// ---------------------------------------------------------------------------
// Output schedule.

struct RegionCadence {
    double t;
    bool snapshot, fixed_time, series;
};

void PrintTo(const RegionCadence& c, std::ostream* os) { *os << c.t; }

class RegionSchedule : public RegionBranch, public ::testing::WithParamInterface<RegionCadence> {};

// Map snapshots only at the three fixed times (never on the 1000-year
// cadence), fixed-time snapshots also at year 0, and the series with the
// Iceland box on the ice-sheet series' cadence.
TEST_P(RegionSchedule, WritersReached) {
    const auto& c = GetParam();
    auto cap = capture();
    schedule(c.t);
    const std::size_t cells = kNi * kNj;
    EXPECT_EQ(lines_of(cap[127]).size(), c.snapshot ? cells : 0u);
    EXPECT_EQ(lines_of(cap[121]).size(), c.fixed_time ? cells : 0u);
    EXPECT_EQ(lines_of(cap[123]).size(), c.series ? 1u : 0u);
    EXPECT_EQ(lines_of(cap[103]).size(), c.series ? 1u : 0u);
    EXPECT_EQ(lines_of(cap[124]).size(), c.series ? 1u : 0u);
    EXPECT_EQ(lines_of(cap[21]).size(), c.series ? 2u + 5u : 0u);  // its header lines, the time line, 4 stations
}

INSTANTIATE_TEST_SUITE_P(RoundedTimes, RegionSchedule,
                         ::testing::Values(RegionCadence{-85000.0, true, false, true},
                                           RegionCadence{-65000.4, true, false, true},
                                           RegionCadence{-19000.0, true, false, true},
                                           RegionCadence{-80000.0, false, false, true},  // on the nrec cadence
                                           RegionCadence{-60000.0, false, true, true},
                                           RegionCadence{-20000.0, false, true, true},
                                           RegionCadence{0.0, false, true, true},
                                           RegionCadence{-19500.0, false, false, false}));

// The region's series in place of the ice-sheet series: header and record
// as gfortran writes them for this domain, on channels 123 and 103.
TEST_F(RegionBranch, RegionalSeriesInPlaceOfTheIceSheetSeries) {
    st_->modflags.ifhead = 1;
    auto cap = capture();
    schedule(-20000.0);
    EXPECT_EQ(cap[123], read_file(kRegionData + "/unit123.txt"));
    EXPECT_EQ(cap[103], read_file(kRegionData + "/unit103.txt"));
    EXPECT_EQ(st_->saved.outtv.INEW(1), 1);  // the ice-sheet series was not reached
}

// The Iceland box only for a domain whose east edge lies east of 12 degrees W.
TEST_F(RegionBranch, IcelandBoxNeedsAnEastEdgeBeyond12W) {
    for (double east : {-12.0, -11.9}) {
        SCOPED_TRACE(east);
        st_->modgridm.xlonma(1) = east;
        auto cap = capture();
        schedule(-19000.0);
        EXPECT_EQ(lines_of(cap[123]).size(), 1u);
        EXPECT_EQ(lines_of(cap[103]).size(), east > -12.0 ? 1u : 0u);
    }
}

TEST_F(RegionBranch, ConsoleLinesInTheOrderOfTheSchedule) {
    st_->modflags.ifhead = 1;
    auto cap = capture();
    schedule(-19000.0);
    schedule(0.0);
    const std::string& out = cap[fio::kStdout];
    const auto surge = out.find("diagnoLISsq");
    const auto snap = out.find(" outHFs5 unit         127 written at tnew:  -19000.0");
    const auto gate = out.find(" icesheet #");
    const auto fixed = out.find(" outHF3 idat1?1 unit         121 written at tnew:   0.0");
    ASSERT_NE(surge, std::string::npos) << out;
    ASSERT_NE(snap, std::string::npos) << out;
    ASSERT_NE(gate, std::string::npos) << out;
    ASSERT_NE(fixed, std::string::npos) << out;
    EXPECT_LT(surge, snap);
    EXPECT_LT(snap, gate);
    EXPECT_LT(gate, fixed);
    EXPECT_EQ(out.find("NO streamflux"), std::string::npos);
}

// ---------------------------------------------------------------------------
// End-of-run summary.

class RegionSummary : public RegionBranch {
protected:
    void SetUp() override {
        RegionBranch::SetUp();
        auto& st = *st_;
        st.saved.harlin.tnew = -20000.0;
        // Linear start fields, which bilinear interpolation gives back exactly.
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                st.modicestore.hlls(i, j, 1) = 1000.0 + 10.0 * i + 5.0 * j;
                st.modicestore.hplls(i, j, 1) = -200.0 + 2.0 * i - 3.0 * j;
                st.modicetherm.tcs(i, j, 65, 1) = -20.0 + 0.1 * i - 0.2 * j;
            }
        for (int k = 1; k <= 6; ++k) {
            st.moddiagno.ticf0(k) = 1000.0 * k;
            st.moddiagno.ticf1(k) = -500.0 * k;
        }
    }
    std::vector<std::string> results(int ifrdotcalc) {
        ChannelCapture cap({fio::kStdout, 2, 101});
        ice::outrunsummary(*st_, ifrdotcalc, kRegion);
        return lines_of(cap[101]);
    }
};

TEST_F(RegionSummary, StartStateComparisonSiteLinesRegionalSeriesAndGlaciationTimes) {
    const auto l = results(0);
    ASSERT_EQ(l.size(), 3u + 1u + 5u + 1u + 4u);
    EXPECT_EQ(l[0].rfind("#hdmax,x,y", 0), 0u);
    EXPECT_EQ(l[1].rfind("#Mstdev, mx/mn diff:", 0), 0u);
    EXPECT_EQ(l[2].rfind("#stdevH:", 0), 0u);
    EXPECT_EQ(l[3].rfind("#stn1 hd, H, Tb", 0), 0u);
    const auto sites = lines_of(read_file(kRegionData + "/unit101.txt"));
    ASSERT_EQ(sites.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(l[4 + n], sites[n]);
    // The region's series record (no header with the echo switch 0), not the ice-sheet one.
    EXPECT_EQ(l[9].rfind("  -20.00 ", 0), 0u) << l[9];
    EXPECT_EQ(std::count(l[9].begin(), l[9].end(), '.'), 18) << l[9];  // its 18 real values
    EXPECT_EQ(l[10], "#tglac    1.00    2.00    3.00    4.00    5.00    6.00");
    EXPECT_EQ(l[11], "#tdglc   -0.50   -1.00   -1.50   -2.00   -2.50   -3.00");
    EXPECT_EQ(l[12].rfind("#Tglac", 0), 0u);
    EXPECT_EQ(l[13].rfind("#Tdglc", 0), 0u);
}

TEST_F(RegionSummary, UpliftRateLinesInPlaceOfTheGlaciationTimes) {
    auto& frdot = st_->harlinfields.FRDOT;
    frdot(40, 30) = 2.5;     // stations 1 and 4
    frdot(100, 50) = -3.25;  // the smallest
    frdot(160, 96) = 2.5;    // equal to the largest, found later
    const auto l = results(1);
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[10], "Yk mm/yr:  -20.00");
    EXPECT_EQ(l[11], "#Rdotb    2.50    0.00    0.00    2.50");
    EXPECT_EQ(l[12], "#Rdot1    2.50  40  30");
    EXPECT_EQ(l[13], "#Rdot0   -3.25 100  50");
    EXPECT_EQ(st_->moddiagno.ticf0(1), 1000.0);  // the glaciation times were not scaled
}

// ---------------------------------------------------------------------------
// The main program's switches.

// A whole uncoupled run of the default script (10 x 10 cells, -1000 to 0
// years in ten intervals) with both switches on: the uplift-rate file reads
// back as the field, and the extra dumps hold five snapshots.
TEST(HarlinSwitches, UpliftRateFileAndExtraDumps) {
    testsupport::TmpDir dir;
    testsupport::write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 0.3 2.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    testsupport::write_file("tsteps.txt", "-100 1.0\n0 0.0\n");
    testsupport::Script s;
    fio::reset();
    auto st = ice::make_model_state();
    auto& frdot = st->harlinfields.FRDOT;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 10; ++i) frdot(i, j) = 0.25 * i - 1.5 * j;  // exact at two decimals
    const std::string out = testsupport::with_console(s.text(), [&] { ice::harlin(*st, {1, 1}); });
    fio::reset();
    ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out;

    ice::CellMap<double> back;
    back.fill(-1.0);
    fio::open_old(37, "fort.128", fio::Form::Formatted);
    double time = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ice::inf2(*st, back.flat(), 37, time, x1, x2, y1, y2, 1, 1, 7, 160, 160, 10, 10);
    fio::close(37);
    EXPECT_EQ(time, 0.0);
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(x2, 50.0);
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(back(i, j), frdot(i, j)) << i << "," << j;
    EXPECT_EQ(back(11, 1), -1.0);

    const auto dump = lines_of(read_file("fort.129"));
    ASSERT_EQ(dump.size(), 4u + 5u * (1u + 100u));
    EXPECT_EQ(dump[0], "ice thickness, bed depth, sea level");
    EXPECT_EQ(dump[1], " 6  3   0.0E+00");
    std::vector<std::string> times;
    for (const auto& line : dump)
        if (line.rfind("  time(years)=", 0) == 0) times.push_back(line);
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[0], "  time(years)=        -1000.0");
    EXPECT_EQ(times[1], "  time(years)=         -700.0");
    EXPECT_EQ(times[2], "  time(years)=         -500.0");
    EXPECT_EQ(times[3], "  time(years)=         -200.0");
    EXPECT_EQ(times[4], "  time(years)=            0.0");
}

// The defaults write neither file.
TEST(HarlinSwitches, DefaultsWriteNeitherFile) {
    testsupport::TmpDir dir;
    testsupport::write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 0.3 2.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    testsupport::write_file("tsteps.txt", "-100 1.0\n0 0.0\n");
    testsupport::Script s;
    fio::reset();
    auto st = ice::make_model_state();
    testsupport::with_console(s.text(), [&] { ice::harlin(*st); });
    fio::reset();
    EXPECT_FALSE(std::filesystem::exists("fort.128"));
    EXPECT_FALSE(std::filesystem::exists("fort.129"));
}

}  // namespace
