// The main program: the records of the run script it consumes, the time
// bookkeeping, the restart schedule, its own console and header lines
// against gfortran's (tests/fortran/harlin_lines.f90, outputs in
// tests/data/harlin/), the restart and bed-temperature files of whole runs
// read back bit for bit, and every stop with its message and exit status.
#include "driver/harlin.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "state/restart.hpp"
#include "thermo/bedtfile.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/runscript.hpp"
#include "support/gridfile.hpp"
#include "support/subprocess.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_child;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::Script;
using testsupport::TmpDir;
using testsupport::with_console;
using testsupport::write_file;

const std::string kData = std::string(TEST_DATA_DIR) + "/harlin/";
const std::string kOutData = std::string(TEST_DATA_DIR) + "/output/";
const std::string kClosing = " ********** ORV successful end of RUN EXIT **************\n";

// A line after the last record that no record of the script could take.
const std::string kSentinel = "'sentinel: never read' / , x\n";

// The bed depth of halo cell (i, j) in the topography fixture; exact in
// binary, so the file's text gives the same value bit for bit.
double bed_of(int i, int j) { return 1000.0 - 37.5 * i + 12.25 * j; }

// Input files every run takes from the working directory; the topography
// file covers the 10 x 10 grid with its halo ring (12 x 12 points).
void write_inputs() {
    write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 0.3 2.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    write_file("tsteps.txt", "-100 1.0\n0 0.0\n");
    std::string co2 = "synthetic CO2 history\n2000 100.0\n";
    for (int k = 0; k < 2000; ++k) co2 += std::to_string(280 - k % 40) + ".0\n";
    write_file("co2.kvo", co2);
    testsupport::GridHeader gh;
    gh.code = "3 0 0.0";
    gh.niin = 12;
    gh.njin = 12;
    gh.spacing = "5.0 5.0";
    char buf[32];
    write_file("topo.dat", testsupport::grid_header(gh) + testsupport::grid_rows(0, 11, 0, 11, [&](int i, int j) {
                               std::snprintf(buf, sizeof buf, "%.2f", bed_of(i, j));
                               return std::string(buf);
                           }) + "111\n");
}

RunResult run_model(const std::string& stdin_text, const std::string& dir) {
    return run_program(ICESHEET_BIN, {}, stdin_text, dir);
}

// The console lines that start with one of the prefixes, in order.
std::string lines_with(const std::string& text, std::initializer_list<std::string> prefixes) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        for (const auto& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                out += line + "\n";
                break;
            }
    return out;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The payloads of a file of sequential unformatted records (4-byte
// little-endian markers before and after each). Empty on a framing fault.
std::vector<std::string> records_of(const std::string& file) {
    const std::string b = read_file(file);
    std::vector<std::string> recs;
    std::size_t at = 0;
    while (at + 4 <= b.size()) {
        std::int32_t n = 0, m = 0;
        std::memcpy(&n, b.data() + at, 4);
        if (n < 0 || at + 8 + static_cast<std::size_t>(n) > b.size()) return {};
        std::memcpy(&m, b.data() + at + 4 + n, 4);
        if (m != n) return {};
        recs.push_back(b.substr(at + 4, static_cast<std::size_t>(n)));
        at += 8 + static_cast<std::size_t>(n);
    }
    if (at != b.size()) return {};
    return recs;
}

template <typename T>
T value_at(const std::string& rec, std::size_t k) {
    T v{};
    std::memcpy(&v, rec.data() + k * sizeof(T), sizeof(T));
    return v;
}

// A stop of the model's own: exit status 154 and the report line.
void expect_stop(const RunResult& r, const std::string& report) {
    EXPECT_EQ(r.status, 154) << r.out << r.err;
    EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
}

// The record sizes of a restart file with the stored velocities and
// temperatures, and of a bed-temperature file, for a grid of ni x nj cells.
void expect_restart_layout(const std::vector<std::string>& rst, std::size_t ni, std::size_t nj) {
    const std::size_t halo = (ni + 2) * (nj + 2), face = (ni + 1) * (nj + 1);
    const std::vector<std::size_t> sizes = {8,        8,        8 * halo, 8 * halo, 8,        16,       8,
                                            520 * face, 520 * face, 8 * face, 8 * face, 8 * face, 8 * face, 8 * face,
                                            8 * face, 8,        4,        656 * halo, 8 * ni * nj, 12};
    ASSERT_EQ(rst.size(), sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) EXPECT_EQ(rst[k].size(), sizes[k]) << "record " << k + 1;
    EXPECT_EQ(value_at<std::int32_t>(rst[1], 0), static_cast<std::int32_t>(ni));
    EXPECT_EQ(value_at<std::int32_t>(rst[1], 1), static_cast<std::int32_t>(nj));
}

void expect_bedt_layout(const std::vector<std::string>& bt, std::size_t ni, std::size_t nj) {
    ASSERT_EQ(bt.size(), 4u);
    EXPECT_EQ(bt[0].size(), 20u);
    EXPECT_EQ(bt[1].size(), 56u);
    EXPECT_EQ(bt[2].size(), 136 * (ni + 2) * (nj + 2));
    EXPECT_EQ(bt[3].size(), 4u);
    EXPECT_EQ(value_at<std::int32_t>(bt[0], 0), 17);
    EXPECT_EQ(value_at<std::int32_t>(bt[1], 0), static_cast<std::int32_t>(ni + 2));
    EXPECT_EQ(value_at<std::int32_t>(bt[1], 1), static_cast<std::int32_t>(nj + 2));
    EXPECT_EQ(value_at<std::int32_t>(bt[3], 0), 5);
}

class HarlinRun : public ::testing::Test {
protected:
    void SetUp() override { write_inputs(); }
    RunResult run(const Script& s, const std::string& extra = "") { return run_model(s.text() + extra, dir_.path()); }
    TmpDir dir_;
};

// ---------------------------------------------------------------------------
// Records of the run script.

TEST_F(HarlinRun, UncoupledScriptOf41RecordsRunsToTheEndAndReadsNoFurther) {
    Script s;
    ASSERT_EQ(s.records().size(), 41u);
    const auto r = run(s, kSentinel);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_GE(r.out.size(), kClosing.size());
    EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
    EXPECT_EQ(r.err, "");
    // Nothing is read after H2: the script alone, with no line after it, runs too.
    const auto r1 = run(s);
    EXPECT_EQ(r1.status, 0) << r1.out << r1.err;

    // Each record is needed: without the last one the run meets the end of
    // its input at H2.
    s.h2.clear();
    std::string cut = s.text();
    cut.pop_back();
    cut.pop_back();  // the empty H2 line and its newline
    const auto r2 = run_model(cut, dir_.path());
    EXPECT_EQ(r2.status, 2) << r2.out;
    EXPECT_NE(r2.err.find("icesheet: "), std::string::npos) << r2.err;
    EXPECT_EQ(r2.out.find("tym, "), std::string::npos);
}

TEST_F(HarlinRun, ScriptWrittenForTheCoupledModelRunUncoupledLeavesItsLastFiveRecordsUnread) {
    Script s;
    s.tail = {"2.0", "skipped I2", "skipped I3", "skipped I4", "skipped I5"};
    const auto r = run(s, kSentinel);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
}

TEST_F(HarlinRun, CoupledScriptOf46RecordsCallsTheDomainStepOfEveryLongStepAndReadsNoFurther) {
    Script s;
    s.a4 = "2";
    s.a5 = "1";
    // Open ocean everywhere (one-digit mask of 0s): the domain stays ice-free.
    s.a2 = "0 0 0 2 0";
    s.g1 = "'mask.dat'";
    s.d8 = "-300.0 0.0 1";
    std::string mask = "mask\n--\n--\n10 10\n--\n--\n";
    for (int j = 0; j < 10; ++j) mask += "0000000000\n";
    write_file("mask.dat", mask + "888\n");
    s.tail = {"2.0", "skipped I2", "skipped I3", "skipped I4", "skipped I5"};
    ASSERT_EQ(s.records().size() + s.tail.size(), 46u);
    const auto r = run(s, kSentinel);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
    // Three long steps of 100 ice steps; the timing lines frame the domain
    // steps of the first and the last interval.
    EXPECT_EQ(count_of(r.out, " ish0==1 no ice, skipping icedyn at tnew: "), 300u);
    EXPECT_EQ(count_of(r.out, " preicedyn "), 1u);
    EXPECT_EQ(count_of(r.out, " posticedyn "), 2u);
    EXPECT_EQ(records_of((dir_.path() / "fort.31").string()).size(), 20u);
}

TEST_F(HarlinRun, SummaryAfterTheBedTemperatureFileAsGfortranWritesIt) {
    // The uncoupled run keeps its ice-free start: zero volumes, mean
    // iteration count 0.00, station values 0 and the series record of an
    // ice-free grid, stamped with the end of the last long step.
    Script s;
    s.a1 = "1 0 1 0";
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string lines = read_file(kOutData + "summary_run.out") + kClosing;
    ASSERT_GE(r.out.size(), lines.size());
    EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines);
    // The bed-temperature file is still written.
    EXPECT_EQ(records_of((dir_.path() / "fort.206").string()).size(), 4u);
    EXPECT_EQ(read_file((dir_.path() / "fort.2").string()), read_file(kOutData + "summary_run.2"));
    EXPECT_EQ(read_file((dir_.path() / "fort.101").string()), read_file(kOutData + "summary_run.101"));
}

TEST_F(HarlinRun, SummarySwitchOtherThanOneWritesNoSummary) {
    Script s;
    s.a1 = "1 0 2 0";
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("HARLIN1 DONE."), std::string::npos);
    EXPECT_EQ(r.out.find("avg. convergence"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "fort.2"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "fort.101"));
}

// ---------------------------------------------------------------------------
// Console and header lines, byte for byte.

struct LinesCase {
    std::string golden;
    std::string d1, d8;
};

class HarlinLines : public HarlinRun, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(HarlinLines, TimeLinesAndRunHeaderAsGfortranWritesThem) {
    const auto& c = GetParam();
    Script s;
    s.a1 = "1 1 0 0";
    s.d1 = c.d1;
    s.d8 = c.d8;
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines_with(r.out, {"    RLAPSE= ", " tym,imodth", "tym, "}), read_file(kData + c.golden + ".out"));
    // Channel 2: the header, then the CO2-option banner of the forcing report.
    EXPECT_EQ(read_file((dir_.path() / "fort.2").string()),
              read_file(kData + c.golden + ".2") + " ***NO CO2 FORCING***\n");
}

// -119990 prints the remainder -10; a run through year 0 prints the
// remainder with the sign of the time.
INSTANTIATE_TEST_SUITE_P(HarlinRuns, HarlinLines,
                         ::testing::Values(LinesCase{"lines_a", "1.0 100.0", "-1000.0 0.0 1"},
                                           LinesCase{"lines_b", "0.5 10.0", "-119990.0 -119890.0 1"},
                                           LinesCase{"lines_c", "1.0 10.0", "-30.0 30.0 1"}));

TEST_F(HarlinRun, ForcingReportRunsOncePerPassOnlyWhenTheOrbitalAnswerIsAtLeast0) {
    for (const auto& [orbit, reports] : {std::pair{"0", 11u}, {"4", 11u}, {"-1", 0u}}) {
        Script s;
        s.a10 = orbit;
        const auto r = run(s);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, " temmo(5,9,4)"), reports) << orbit;
        EXPECT_EQ(count_of(r.out, "tym, "), 11u);
    }
}

// ---------------------------------------------------------------------------
// Time bookkeeping.

struct BookCase {
    double t0, dlong;
    std::int32_t nclim_in;
    double tf;
    std::int32_t iout, nclim, nsub;
};

TEST(HarlinTimebook, IntervalsOfEveryRunThatPassesTheRunConstants) {
    const std::vector<BookCase> cases = {
        {-120000.0, 100.0, 1200, 0.0, 100, 1200, 1},
        {-125000.0, 100.0, 1250, 0.0, 100, 1250, 1},
        {-1000.0, 1.0, 1000, 0.0, 1, 1000, 1},
        {-119990.0, 10.0, 10, -119890.0, 10, 10, 1},
        {0.0, 50.0, 1, 50.0, 50, 1, 1},             // one long step covering the run
        {0.0, 50.0004, 1, 50.0004, 50, 1, 1},       // within 0.001 year of a whole number
        {-10.0, 10.0, 1, 0.0, 10, 1, 1},
    };
    for (const auto& c : cases) {
        auto st = ice::make_model_state();
        st->modcorevar.t0 = c.t0;
        st->modcorevar.tf = 12345.0;  // recomputed
        st->modcorevar.dlong = c.dlong;
        st->modicelegacy.nclim = c.nclim_in;
        ice::timebook(*st);
        EXPECT_EQ(st->modcorevar.tf, c.tf) << c.t0 << " " << c.dlong;
        EXPECT_EQ(st->saved.harlin.iout, c.iout) << c.t0 << " " << c.dlong;
        EXPECT_EQ(st->modicelegacy.nclim, c.nclim) << c.t0 << " " << c.dlong;
        EXPECT_EQ(st->saved.harlin.nsub, c.nsub) << c.t0 << " " << c.dlong;
    }
}

TEST(HarlinTimebook, StopsWhenTheRunIsNoWholeNumberOfIntervals) {
    struct Stop {
        double dlong;
        std::string message;
    };
    for (const auto& c : {Stop{50.1, "ERROR:::nclim factor problem in main\n"},
                          Stop{0.4, "ERROR:::output interval iout of the run is below 1 year in main, iout:"}}) {
        TmpDir dir;
        const auto r = run_child([&] {
            auto st = ice::make_model_state();
            st->modcorevar.t0 = 0.0;
            st->modcorevar.dlong = c.dlong;
            st->modicelegacy.nclim = 1;
            ice::timebook(*st);
        });
        EXPECT_EQ(r.status, 154) << c.dlong;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST_F(HarlinRun, SingleLongStepRunMakesTwoPasses) {
    Script s;
    s.d1 = "0.5 50.0";
    s.d8 = "0.0 50.0 1";
    s.a10 = "0";
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines_with(r.out, {"tym, "}), "tym,        0.\ntym,       50.\n");
    EXPECT_EQ(count_of(r.out, " temmo(5,9,4)"), 2u);
    EXPECT_EQ(value_at<double>(records_of((dir_.path() / "fort.31").string()).at(0), 0), 50.0);
}

TEST_F(HarlinRun, LongStepThatIsNoWholeNumberOfYearsStopsTheRun) {
    // The run constants turn 50 years at steps of 0.3 into 167 steps of 50.1
    // years; the interval check refuses it.
    Script s;
    s.d1 = "0.3 50.0";
    s.d8 = "0.0 50.0 1";
    const auto r = run(s);
    expect_stop(r, " ERROR:::nclim factor problem in main\n");
    EXPECT_EQ(r.out.find("tym, "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Restart schedule.

// The end times of the long steps of a run at which the schedule dumps.
std::vector<double> dump_times(std::int32_t answer, double t0, double tf, double dlong) {
    std::vector<double> out;
    const auto n = static_cast<std::int64_t>(std::llround((tf - t0) / dlong));
    for (std::int64_t k = 0; k < n; ++k) {
        const double tnew = (static_cast<double>(k) * dlong + t0) + dlong;
        if (ice::restartdue(answer, tnew, tf)) out.push_back(tnew);
    }
    return out;
}

TEST(HarlinRestartSchedule, DumpsOfEveryAnswer) {
    using V = std::vector<double>;
    EXPECT_EQ(dump_times(1, -1000.0, 0.0, 100.0).size(), 10u);
    EXPECT_EQ(dump_times(4, -10.0, 0.0, 1.0), (V{-1.0, 0.0}));
    EXPECT_EQ(dump_times(4, -10.0, 0.0, 2.0), (V{0.0}));
    EXPECT_EQ(dump_times(4, -1000.0, 0.0, 100.0), (V{0.0}));
    EXPECT_EQ(dump_times(0, -10.0, 5.0, 1.0), (V{-1.0, 0.0, 1.0}));
    EXPECT_EQ(dump_times(0, -1000.0, 0.0, 100.0), (V{0.0}));
    EXPECT_EQ(dump_times(0, -1000.0, -100.0, 100.0), V{});
    EXPECT_EQ(dump_times(-1200, -121000.0, -119000.0, 100.0), (V{-120000.0}));
    EXPECT_EQ(dump_times(-1200, -120010.0, -119990.0, 1.0), (V{-120001.0, -120000.0, -119999.0}));
    for (const std::int32_t never : {2, 3, 5, 6, 1000})
        EXPECT_EQ(dump_times(never, -1000.0, 0.0, 100.0), V{}) << never;
    // 100 times the answer does not fit a 32-bit integer.
    EXPECT_TRUE(ice::restartdue(-30000000, -3.0e9, 0.0));
    EXPECT_FALSE(ice::restartdue(-30000000, 1294967296.0, 0.0));
    EXPECT_TRUE(ice::restartdue(-2147483647 - 1, -214748364800.0, 0.0));
}

TEST_F(HarlinRun, RestartFileHoldsTheLatestDumpOfTheSchedule) {
    struct Case {
        std::string a1, d8;
        double dumped;  // NaN: no dump
    };
    const double none = std::nan("");
    for (const auto& c : {Case{"1 0 0 0", "-1200.0 0.0 1", 0.0}, Case{"-10 0 0 0", "-1200.0 0.0 1", -1000.0},
                          Case{"4 0 0 0", "-1200.0 -300.0 1", -300.0}, Case{"0 0 0 0", "-1200.0 -300.0 1", none},
                          Case{"2 0 0 0", "-1200.0 0.0 1", none}}) {
        std::filesystem::remove(dir_.path() / "fort.31");
        Script s;
        s.a1 = c.a1;
        s.d8 = c.d8;
        const auto r = run(s);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto recs = records_of((dir_.path() / "fort.31").string());
        if (std::isnan(c.dumped)) {
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "fort.31")) << c.a1;
        } else {
            ASSERT_EQ(recs.size(), 20u) << c.a1;
            EXPECT_EQ(value_at<double>(recs[0], 0), c.dumped) << c.a1;
        }
    }
}

// ---------------------------------------------------------------------------
// Files of a run, read back.

TEST_F(HarlinRun, UncoupledRunOnATopographyFileWritesRestartAndBedTemperatureFiles) {
    Script s;
    s.d3 = "1";
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::size_t ni = 10, nj = 10;
    const auto rst = records_of((dir_.path() / "fort.31").string());
    ASSERT_EQ(rst.size(), 20u);
    expect_restart_layout(rst, ni, nj);
    EXPECT_EQ(value_at<double>(rst[0], 0), 0.0);
    // A new run: no ice on the input bed, the bed as the topography file holds it.
    for (std::size_t j = 0; j < nj + 2; ++j)
        for (std::size_t i = 0; i < ni + 2; ++i) {
            const std::size_t k = j * (ni + 2) + i;
            ASSERT_EQ(value_at<double>(rst[2], k), 0.0);
            ASSERT_EQ(value_at<double>(rst[3], k), bed_of(static_cast<int>(i), static_cast<int>(j))) << i << " " << j;
        }
    EXPECT_EQ(value_at<double>(rst[5], 0), 1.0);  // step factor of a fresh run
    EXPECT_EQ(value_at<std::int32_t>(rst[6], 0), 65);
    EXPECT_EQ(value_at<std::int32_t>(rst[6], 1), 7);
    EXPECT_EQ(value_at<std::int32_t>(rst[15], 0), 1);
    EXPECT_EQ(value_at<std::int32_t>(rst[15], 1), 2);
    EXPECT_EQ(value_at<std::int32_t>(rst[16], 0), 82);
    EXPECT_EQ(value_at<std::int32_t>(rst[19], 2), 1);

    expect_bedt_layout(records_of((dir_.path() / "fort.206").string()), ni, nj);
}

// A value for every stored field, different at every index.
double pattern(int f, int i, int j, int k) { return f * 1.0e6 + k * 1.0e3 + j * 20.0 + i + 0.125; }

TEST_F(HarlinRun, ContinuationRunReadsTheRestartFileAndWritesItBackBitForBit) {
    // A restart dump of a 10 x 10 domain at year 0 with a value in every field.
    {
        fio::reset();
        auto st = ice::make_model_state();
        auto& g = st->modgridm;
        g.ni = g.nj = 10;
        g.nip = g.njp = 11;
        auto& s = st->modicestore;
        auto& uv = st->modiceuv;
        for (int j = 0; j <= 11; ++j)
            for (int i = 0; i <= 11; ++i) {
                s.hs(i, j, 1) = pattern(1, i, j, 0);
                s.hps(i, j, 1) = pattern(2, i, j, 0);
                for (int k = 1; k <= ice::NCFZ; ++k) st->modicetherm.tcs(i, j, k, 1) = pattern(3, i, j, k) - 3.0e6;
            }
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i) {
                for (int k = 1; k <= ice::NCZ; ++k) {
                    s.uolds(i, j, k, 1) = pattern(4, i, j, k);
                    s.volds(i, j, k, 1) = -pattern(5, i, j, k);
                }
                int f = 6;
                for (auto* a : {&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk}) (*a)(i, j, 1) = pattern(f++, i, j, 0);
            }
        for (int j = 1; j <= 10; ++j)
            for (int i = 1; i <= 10; ++i) st->modgb.gbs(i, j, 1) = -pattern(12, i, j, 0) * 1e-9;
        st->modcorevar.sealevsc = -42.75;
        st->modnewdelt.stpfact(1) = 0.25;
        st->modnewdelt.istp(1) = 3;
        st->modnewdelt.ktcur(1) = 1;
        ice::restunf(*st, 0.0, s.hs, s.hps, s.uolds, s.volds, 31, 1);
        fio::reset();
    }
    const std::string dumped = read_file((dir_.path() / "fort.31").string());
    ASSERT_EQ(records_of((dir_.path() / "fort.31").string()).size(), 20u);

    Script s;
    s.d8 = "-1000.0 0.0 0";
    const auto r = run(s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" restart file sealevSc is "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-42.750000000000000"), std::string::npos) << r.out;
    EXPECT_EQ(read_file((dir_.path() / "fort.31").string()), dumped);

    // The bed-temperature file of the run holds the bed levels read from
    // the restart file; a new run's reader takes them back unchanged.
    fio::reset();
    auto st = ice::make_model_state();
    st->modgridm.ni = st->modgridm.nj = 10;
    st->modgridm.nip = st->modgridm.njp = 11;
    st->modflags.ifhead = 0;
    with_console("fort.206\n", [&] { ice::intbed0(*st, 1); });
    fio::reset();
    for (int k = 66; k <= ice::NCFZ; ++k)
        for (int j = 0; j <= 11; ++j)
            for (int i = 0; i <= 11; ++i) {
                const double want = pattern(3, i, j, k) - 3.0e6;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(st->modicetherm.tcs(i, j, k, 1)), std::bit_cast<std::uint64_t>(want))
                    << i << " " << j << " " << k;
                ASSERT_EQ(st->modicetherm.tit(i, j, k), want);
            }
}

// ---------------------------------------------------------------------------
// The example of examples/: its inputs made by make_inputs.py and its run
// script run.in (a coupled run of 5000 years on 150 x 100 cells), here run
// uncoupled and without the summary so that it stays fast in the checked
// build.

const std::string kExamples = std::string(TEST_DATA_DIR) + "/../../examples/";

// The CO2 value of history entry k (1 = present day) of a co2.kvo file.
double co2_entry(const std::string& file, int k) {
    std::istringstream in(read_file(file));
    std::string line;
    for (int n = 0; n < k + 2; ++n) std::getline(in, line);
    return std::stod(line);
}

// The example's script with the ice model uncoupled (record A5 0) and no
// summary (A1's ifENDOUT 0); the five records of the domain step stay unread.
std::string example_uncoupled(const std::string& script) {
    std::string s = script;
    const auto a1 = s.find("4 1 1 0 ");
    const auto a5 = s.find("\n1                   A5");
    if (a1 == std::string::npos || a5 == std::string::npos) return "";
    s.replace(a1, 8, "4 1 0 0 ");
    s[a5 + 1] = '0';
    return s;
}

TEST(HarlinExample, ExampleWritesRestartAndBedTemperatureFilesThatReadBackBitForBit) {
    TmpDir dir;
    const std::string where = dir.path().string();
    const auto made = run_program("/usr/bin/env", {"python3", kExamples + "make_inputs.py", where}, "", where);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::string script = example_uncoupled(read_file(kExamples + "run.in"));
    ASSERT_NE(script, "");
    const auto r = run_model(script, where);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.out.size(), kClosing.size());
    EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
    // One pass per century from -120 ka to -115 ka, each with its forcing report.
    EXPECT_EQ(count_of(r.out, "\ntym, "), 51u);
    EXPECT_EQ(count_of(r.out, " delrad,#,co2,hfaca "), 51u);
    EXPECT_NE(r.out.find("\ntym,  -120000.\n"), std::string::npos);
    EXPECT_NE(r.out.find("\ntym,  -115000.\n T_rock written"), std::string::npos);

    // The restart file: the one dump at the end of the run (itRestartOut 4).
    const std::size_t ni = 150, nj = 100, halo = (ni + 2) * (nj + 2);
    const std::string rst_file = (dir.path() / "fort.31").string();
    const auto rst = records_of(rst_file);
    ASSERT_EQ(rst.size(), 20u);
    expect_restart_layout(rst, ni, nj);
    EXPECT_EQ(value_at<double>(rst[0], 0), -115000.0);
    // No ice: the CO2-scaled sea level of the CO2 entry at -120 ka.
    const double pco2 = co2_entry((dir.path() / "co2.kvo").string(), 1201);
    EXPECT_EQ(value_at<double>(rst[4], 0), (pco2 - 280.0) * 16.0 / 87.0);
    EXPECT_EQ(value_at<std::int32_t>(rst[19], 2), 1);

    // The bed-temperature file holds the bed levels of the stored
    // temperatures that the restart file holds.
    const std::string bt_file = (dir.path() / "fort.206").string();
    const auto bt = records_of(bt_file);
    expect_bedt_layout(bt, ni, nj);
    ASSERT_EQ(bt[2].size(), 136 * halo);
    EXPECT_EQ(value_at<double>(bt[1], 2), 300.0);  // east edge, after the two counts
    EXPECT_EQ(rst[17].substr(65 * 8 * halo), bt[2]);

    // A continuation of the run from its restart file writes both files
    // again unchanged.
    const std::string rst_bytes = read_file(rst_file), bt_bytes = read_file(bt_file);
    std::string again = script;
    const auto d8 = again.find("-120000.0 -115000.0 1 ");
    ASSERT_NE(d8, std::string::npos);
    again.replace(d8, 22, "-120000.0 -115000.0 0 ");
    const auto r2 = run_model(again, where);
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_NE(r2.out.find(" ORV restart for ice sheet"), std::string::npos);
    EXPECT_EQ(read_file(rst_file), rst_bytes);
    EXPECT_EQ(read_file(bt_file), bt_bytes);

    // A new run's reader takes the bed temperatures back bit for bit.
    fio::reset();
    auto st = ice::make_model_state();
    auto& g = st->modgridm;
    g.nxi(1) = 150;
    g.nyi(1) = 100;
    ice::cdim(*st, 1);
    st->modflags.ifhead = 0;
    st->modicetherm.tcs.fill(-99.0);
    st->modicetherm.tit.fill(-99.0);
    with_console("fort.206\n", [&] { ice::intbed0(*st, 1); });
    fio::reset();
    std::size_t n = 0;
    for (int k = 66; k <= ice::NCFZ; ++k)
        for (int j = 0; j <= 101; ++j)
            for (int i = 0; i <= 151; ++i, ++n) {
                const auto want = value_at<std::uint64_t>(bt[2], n);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(st->modicetherm.tcs(i, j, k, 1)), want) << i << " " << j << " " << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(st->modicetherm.tit(i, j, k)), want) << i << " " << j << " " << k;
            }
}

// ---------------------------------------------------------------------------
// Kept values of a whole run, in process.

TEST(HarlinInProcess, KeepsTheSeaLevelOfTheIntervalAtMinus21000AndTheLastStepEnd) {
    TmpDir dir;
    write_inputs();
    Script s;
    s.a2 = "2 0 0 0 0";  // CO2-scaled sea level
    s.a8 = "2";
    s.d8 = "-21500.0 -20500.0 1";
    fio::reset();
    auto st = ice::make_model_state();
    const std::string out = with_console(s.text(), [&] { ice::harlin(*st); });
    fio::reset();
    const auto& h = st->saved.harlin;
    ASSERT_NE(out.find(kClosing), std::string::npos) << out;
    // No ice: the sea level is (pCO2 - 280) 16/87 for the CO2 entry at
    // -21500 (entry 216 of the fixture: 280 - 215 mod 40 = 265 ppm).
    const double sealev = (265.0 - 280.0) * 16.0 / 87.0;
    EXPECT_EQ(st->modcorevar.sealevsc, sealev);
    EXPECT_TRUE(h.sealevsaved);
    EXPECT_EQ(h.sealevsave, sealev);
    EXPECT_EQ(h.tnew, -20500.0);
    EXPECT_EQ(h.tym, -20500.0);
    EXPECT_EQ(h.iout, 100);
    EXPECT_EQ(h.nsub, 1);
    EXPECT_EQ(st->modicelegacy.nclim, 10);
    EXPECT_EQ(st->modcorevar.tf, -20500.0);
    // The fixed fields of start-up.
    EXPECT_EQ(st->saved.forcing.hfaca, 1.0);
    EXPECT_EQ(st->modlake.hfillb(3, 4, 1), 0.0);
    EXPECT_EQ(st->modmbshare.precip(3, 4, 1), 0.0);

    // A run that has no interval at -21000 saves none.
    auto st2 = ice::make_model_state();
    Script s2;
    with_console(s2.text(), [&] { ice::harlin(*st2); });
    fio::reset();
    EXPECT_FALSE(st2->saved.harlin.sealevsaved);
}

// ---------------------------------------------------------------------------
// Stops.

TEST_F(HarlinRun, CO2ScaledSeaLevelWithoutACO2HistoryStopsAfterConsumingH2) {
    Script s;
    s.a2 = "2 0 0 0 0";
    s.a8 = "0";
    const auto r = run(s);
    expect_stop(r, " ERROR:::ico2prop must be >0 for itypesealev==2, nivmerc\n");
    // Without H2 the run ends at the end of its input instead.
    std::string cut = s.text();
    cut.erase(cut.size() - s.h2.size() - 1);
    const auto r2 = run_model(cut, dir_.path());
    EXPECT_EQ(r2.status, 2) << r2.out;
    EXPECT_EQ(r2.out.find("ERROR:::"), std::string::npos);
}

TEST_F(HarlinRun, UnreadableOrMissingRecordsEndTheRunWithTheFileLayerReport) {
    Script bad;
    bad.a4 = "abc";
    Script shortened;
    std::string cut = shortened.text();
    cut.erase(cut.find(shortened.b3 + "\n"));
    for (const std::string& text : {bad.text(), cut}) {
        const auto r = run_model(text, dir_.path());
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("icesheet: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("successful end"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Bad input found before the work, and failures never reported as success.

TEST(HarlinRestartSchedule, PlannedDumpsAreThoseOfTheLoop) {
    struct Case {
        std::int32_t answer;
        double t0, tf, dlong;
    };
    const std::vector<Case> cases = {
        {1, -1000.0, 0.0, 100.0},      {4, -10.0, 0.0, 1.0},          {0, -10.0, 5.0, 1.0},
        {0, -1000.0, -100.0, 100.0},   {0, -1000.0, -97.0, 1.0},      {0, -1000.0, -98.0, 1.0},
        {-1200, -121000.0, -119000.0, 100.0}, {-1200, -119900.0, -119000.0, 100.0},
        {-10, -1000.0, 0.0, 100.0},    {2, -1000.0, 0.0, 100.0},      {7, -1000.0, 0.0, 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + " " + std::to_string(c.t0) + " " + std::to_string(c.tf));
        auto st = ice::make_model_state();
        st->modflags.itrestartout = c.answer;
        st->modcorevar.t0 = c.t0;
        st->modcorevar.dlong = c.dlong;
        st->modicelegacy.nclim = static_cast<std::int32_t>(std::llround((c.tf - c.t0) / c.dlong));
        ice::timebook(*st);
        EXPECT_EQ(ice::restartplanned(*st), !dump_times(c.answer, c.t0, c.tf, c.dlong).empty());
    }
}

TEST_F(HarlinRun, RestartOrBedTemperatureFileThatCannotBeWrittenStopsTheRunAtStartUp) {
    std::filesystem::create_directory(dir_.path() / "folder");
    struct Case {
        const char* fort31;
        const char* a1;
        const char* d8;
        std::string err;  // empty: the run ends normally
    };
    const std::vector<Case> cases = {
        {"nosuch/restart.bin", "1 0 0 0", "-1000.0 0.0 1",
         "icesheet: file 'nosuch/restart.bin' (channel 31): cannot be created or replaced: No such file or "
         "directory\n"},
        {"folder", "4 0 0 0", "-1000.0 0.0 1", "icesheet: file 'folder' (channel 31): cannot write: Is a directory\n"},
        {"folder", "0 0 0 0", "-1000.0 0.0 1", "icesheet: file 'folder' (channel 31): cannot write: Is a directory\n"},
        // Runs that never dump do not need the file.
        {"folder", "2 0 0 0", "-1000.0 0.0 1", ""},
        {"nosuch/restart.bin", "0 0 0 0", "-1000.0 -200.0 1", ""},
        // The bed-temperature file is written at the end of every run.
        {"bedt:folder", "2 0 0 0", "-1000.0 0.0 1",
         "icesheet: file 'folder' (channel 206): cannot write: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fort31) + " / " + c.a1);
        Script s;
        s.a1 = c.a1;
        s.d8 = c.d8;
        const std::string target = c.fort31;
        const std::string env = target.rfind("bedt:", 0) == 0 ? "FORT206=" + target.substr(5) : "FORT31=" + target;
        const auto r = run_program(ICESHEET_BIN, {}, s.text(), dir_.path(), {env});
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.substr(r.out.size() - kClosing.size()), kClosing);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out.find("tym,imodth"), std::string::npos);  // before the main loop
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "folder"));
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nosuch"));
    }
}

TEST_F(HarlinRun, ClosingLineOnlyWhenEveryFileWasWritten) {
    // The run header on channel 2 lands on a full disk: reported, no closing
    // line. Written to a file, it is whole on disk when the line is printed.
    Script s;
    s.a1 = "1 1 0 0";
    const auto full = run_program(ICESHEET_BIN, {}, s.text(), dir_.path(), {"FORT2=/dev/full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "icesheet: file '/dev/full' (channel 2): write failed: No space left on device\n");
    EXPECT_EQ(full.out.find("successful end"), std::string::npos);

    const auto good = run(s);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out.substr(good.out.size() - kClosing.size()), kClosing);
    EXPECT_NE(read_file((dir_.path() / "fort.2").string()).find("tol, relax. param:"), std::string::npos);
}

TEST_F(HarlinRun, ContinuationThatMakesBedTemperaturesNotFiniteKeepsTheGoodFiles) {
    // A coupled run leaves good restart and bed-temperature files; its
    // continuation with a geothermal heat flux of 1e300 W/m2 (finite, but
    // the bed temperatures it drives are not) stops at its dump with both
    // files as they were.
    Script s;
    s.a4 = "2";
    s.a5 = "1";
    s.d8 = "-1000.0 -900.0 1";
    s.tail = {"2.0", "skipped I2", "skipped I3", "skipped I4", "skipped I5"};
    const auto first = run(s);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string restart = read_file((dir_.path() / "fort.31").string());
    const std::string bedt = read_file((dir_.path() / "fort.206").string());
    ASSERT_EQ(records_of((dir_.path() / "fort.31").string()).size(), 20u);

    s.d8 = "-900.0 -800.0 0";
    s.e1 = "1e300";
    const auto r = run(s);
    expect_stop(r, " ERROR:::restart dump to file fort.31, record 18 (stored temperatures modicetherm.tcs): first value "
                   "not finite at level 66, cell i, j:");
    EXPECT_EQ(read_file((dir_.path() / "fort.31").string()), restart);
    EXPECT_EQ(read_file((dir_.path() / "fort.206").string()), bedt);
    EXPECT_EQ(r.out.find("successful end"), std::string::npos);
}

}  // namespace
