// The run constants: records of the run script, the time bookkeeping, the
// time-step change file, the stations, and every stop. Expected console
// bytes are gfortran's own for the same prints (tests/fortran/iconst_lines.f90,
// outputs in tests/data/iconst/).
#include "state/runconst.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/gridfile.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshModelInWorkdir;
using testsupport::read_file;
using testsupport::li;
using testsupport::run_child;
using testsupport::with_console;
using testsupport::write_file;

const std::string kData = std::string(TEST_DATA_DIR) + "/iconst/";

// The run-constant records, one field per record; the defaults are those of
// tests/data/iconst/script.txt.
struct Script {
    // Ice step delt first, then the long step dlong, both in years; the defaults give 100 ice
    // steps per long step.
    std::string d1 = "1.0 100.0";
    std::string mtype = "2";
    std::string itop = "1";
    std::string topofn = "'topo file.dat'";
    std::string precfn = "prec.dat";
    std::string bcx = "0";
    std::string bcy = "2";
    // Start time t0, end time tf and the start mode newrun. The run of 1000 years holds ten
    // default long steps; a test that changes dlong or the times must keep this a whole multiple
    // unless it wants the factor stop.
    std::string d8 = "-1000.0 0.0 1";
    std::string nrec = "50";
    std::string nrec2 = "100";
    std::string tol = "0.001";
    std::string alpha = "0.5";
    // West, east, south and north edge in degrees. With the spacing below, 405 / 5 gives the 81 x
    // 81 grid on which the preset stations apply.
    std::string bounds = "0.0 405.0 0.0 405.0";
    std::string spacing = "5.0 5.0";
    std::string tstepfn = "tsteps.txt";
    std::string mbv = "0";

    // Joins the fields in the order of the list, one record per line. iconst takes the records by
    // position, so the list order is the script format and a new field must be added at its place
    // here too. The list holds pointers, which spares copying the strings.
    std::string text() const {
        std::string s;
        for (const auto* r : {&d1, &mtype, &itop, &topofn, &precfn, &bcx, &bcy, &d8, &nrec, &nrec2, &tol, &alpha,
                              &bounds, &spacing, &tstepfn, &mbv})
            s += *r + "\n";
        return s;
    }
};

// A whole iconst on a fresh state with the echo switch off, for a child process.
void iconst_quiet() {
    // The state is built inside the child because a stop ends the whole process. The change file
    // is not passed in: the child opens tsteps.txt by its relative name, so the test must have put
    // it in the working directory beforehand.
    auto st = ice::make_model_state();
    st->modflags.ifhead = 0;
    ice::DomArr<std::int32_t> bx, by;
    ice::iconst(*st, bx, by);
}

// Fixture for the in-process runs. One state and one pair of boundary arrays serve a whole test,
// so cases run in a loop see what the previous case left behind, and they call fio::reset() before
// each new run.
class Iconst : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        // A minimal valid change file: one change to a step of 1 at time -5, then a pair with step
        // 0 that ends the table. The base SetUp comes first so that the relative name resolves in
        // the directory it prepares.
        write_file("tsteps.txt", "-5 1\n0 0.0\n");
    }

    // Runs iconst in process with the run script and console in memory.
    std::string run(const std::string& run_script, std::int32_t ifhead = 0) {
        // The echo switch must be set before the call, since iconst consults it while it reads.
        // The return value is what the run printed, and the results stay in st_, ibcx_ and ibcy_
        // for the test to check.
        st_->modflags.ifhead = ifhead;
        return with_console(run_script, [&] { ice::iconst(*st_, ibcx_, ibcy_); });
    }

    ice::DomArr<std::int32_t> ibcx_, ibcy_;
};

TEST_F(Iconst, EchoedRunAsGfortranPrintsItAndTheFieldsItSets) {
    // SetUp has already written a file of this name, so without overwrite_existing the copy would
    // throw.
    std::filesystem::copy_file(kData + "tsteps.txt", "tsteps.txt", std::filesystem::copy_options::overwrite_existing);
    const std::string out = run(read_file(kData + "script.txt"), 1);
    EXPECT_EQ(out, read_file(kData + "echo1.out"));

    const auto& cv = st_->modcorevar;
    const auto& lg = st_->modicelegacy;
    const auto& nd = st_->modnewdelt;
    EXPECT_EQ(cv.delt, 1.0);
    EXPECT_EQ(cv.dlong, 100.0);
    EXPECT_EQ(cv.t0, -1000.0);
    EXPECT_EQ(cv.tf, 0.0);
    EXPECT_EQ(cv.newrun(1), 1);
    // The script holds 0 here; iconst raises it to 1.
    EXPECT_EQ(cv.mbv, 1);
    EXPECT_EQ(lg.mtype, 2);
    EXPECT_EQ(st_->modtopo.itop(1), 1);
    EXPECT_EQ(st_->modionames.topofn(1).trimmed(), "topo file.dat");
    EXPECT_EQ(st_->modionames.precfn(1).trimmed(), "prec.dat");
    EXPECT_EQ(ibcx_(1), 0);
    EXPECT_EQ(ibcy_(1), 2);
    EXPECT_EQ(lg.nrec, 50);
    EXPECT_EQ(lg.nrec2, 100);
    EXPECT_EQ(lg.tol, 0.001);
    EXPECT_EQ(lg.alpha, 0.5);
    // ntice is the long step over the ice step, 100 / 1, and nclim below is the run length over
    // the long step, 1000 / 100.
    EXPECT_EQ(lg.ntice, 100);
    EXPECT_EQ(lg.nclim, 10);
    EXPECT_EQ(lg.iti(1), 0);
    EXPECT_EQ(nd.istmx, 2);
    EXPECT_EQ(nd.stpfmin, 0.004);
    EXPECT_EQ(nd.stpfact(1), 1.0);
    EXPECT_EQ(nd.istp(1), 0);
    EXPECT_EQ(nd.ktcur(1), 0);
    // The count leaves out entry 0, which holds the run-script step; the changes read from the
    // file start at entry 1.
    EXPECT_EQ(nd.ntchng(1), 1);
    EXPECT_EQ(nd.itchng(1, 1), -5);
    EXPECT_EQ(nd.tstepnw(0, 1), 1.0);
    EXPECT_EQ(nd.tstepnw(1, 1), 1.0);
    // The preset stations of the 81 x 81 grid of 50 km cells.
    const int cols[] = {75, 79, 57, 41};
    // Each column holds the preset x at its centre: column k spans 5(k-1) to 5k degrees, so x =
    // 372.5 lies in the middle of column 75 (370 to 375) and 202.5 in the middle of column 41.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(st_->modstation.nio(1, n), cols[n - 1]) << n;
        EXPECT_EQ(st_->modstation.njo(1, n), 41) << n;
    }
    // The domain stays selected.
    EXPECT_EQ(st_->modgridm.kices, 1);
    EXPECT_EQ(st_->modgridm.ni, 81);
    EXPECT_EQ(st_->modgridm.nj, 81);
}

TEST_F(Iconst, QuietRunPrintsOnlyTheStepLengthsTheBannerAndTheGridLines) {
    std::filesystem::copy_file(kData + "tsteps.txt", "tsteps.txt", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(run(read_file(kData + "script.txt"), 0), read_file(kData + "echo0.out"));
}

// Mode 0 and mode -1 are restarts, with a wording of their own for -1; the modes 1, 2 and -2 share
// the cold-start text. The number itself must be stored unchanged, sign included.
TEST_F(Iconst, RunBannerNamesTheStartMode) {
    const std::string tail = "           1 script input run t0=  -1000.0000000000000      to   0.0000000000000000"
                             "      yr, 2kCE=0\n";
    struct Case {
        const char* newrun;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"0", " ORV restart for ice sheet" + tail},
        {"-1", " ORV restart with PD H/hb for ice sheet" + tail},
        {"1", " ORV cold start for ice sheet" + tail},
        {"2", " ORV cold start for ice sheet" + tail},
        {"-2", " ORV cold start for ice sheet" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newrun);
        fio::reset();
        Script s;
        s.d8 = std::string("-1000 0 ") + c.newrun;
        const std::string out = run(s.text());
        // The newline in front pins the banner to the start of a line, and the tail pins the times
        // printed after it.
        EXPECT_NE(out.find("\n" + c.line), std::string::npos) << out;
        EXPECT_EQ(st_->modcorevar.newrun(1), std::stoi(c.newrun));
    }
}

// Checks what iconst derives from D1 and D8. The long step is rounded to whole years first; ntice
// is then NINT(dlong/delt) and nclim the number of long steps in the run. istmx comes from the
// unrounded long step as INT(200/dlong + 0.1). For "2.5 10" over 100 years this gives 10/2.5 = 4,
// 100/10 = 10 and INT(20.1) = 20.
TEST_F(Iconst, TimeBookkeeping) {
    struct Case {
        const char* d1;
        const char* d8;
        double dlong, tf;
        std::int32_t ntice, nclim, istmx;
    };
    const std::vector<Case> cases = {
        // The long step rounds to 1 year; istmx from 0.6: INT(333.43) = 333.
        {"1.0 0.6", "0 10 1", 1.0, 10.0, 1, 10, 333},
        {"1.0 100", "-125000 0 1", 100.0, 0.0, 100, 1250, 2},
        // 100.4 is accepted as 100; istmx INT(1.992 + 0.1) = 2.
        {"1.0 100.4", "-1000 0 1", 100.0, 0.0, 100, 10, 2},
        {"2.5 10", "-100 0 1", 10.0, 0.0, 4, 10, 20},
        // ntice from the rounded long step (NINT(10/0.3) = 33, not
        // NINT(10.4/0.3) = 35); istmx from the step as read: INT(19.33) = 19.
        {"0.3 10.4", "-1040 0 1", 10.0, 0.0, 33, 104, 19},
        // One long step covers the run: ntice = NINT(166.67) = 167 steps of
        // 0.3, so the long step and the end time become 50.1.
        {"0.3 50", "0 50 1", 50.1, 50.1, 167, 1, 4},
        // A long step equal to the run length is a single interval too.
        {"1.0 100", "-100 0 1", 100.0, 0.0, 100, 1, 2},
        // The long step rounds up beyond the run: 7 steps of 0.1.
        {"0.1 0.6", "0 0.7 1", 0.7, 0.7, 7, 1, 333},
        // Near the limits: a start time within the range of the model's
        // times, and ice steps that a 32-bit count still holds.
        {"1.0 100", "-2147400 0 1", 100.0, 0.0, 100, 21474, 2},
        {"5e-8 100", "-1000 0 1", 100.0, 0.0, 2000000000, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.d1) + " / " + c.d8);
        fio::reset();
        Script s;
        s.d1 = c.d1;
        s.d8 = c.d8;
        run(s.text());
        const auto& cv = st_->modcorevar;
        // The long step can be a product such as 7 x 0.1, which need not match the literal 0.7 in
        // the last bit, so this and the end time are compared within a few units in the last
        // place.
        EXPECT_DOUBLE_EQ(cv.dlong, c.dlong);
        EXPECT_DOUBLE_EQ(cv.tf, c.tf);
        EXPECT_EQ(st_->modicelegacy.ntice, c.ntice);
        EXPECT_EQ(st_->modicelegacy.nclim, c.nclim);
        EXPECT_EQ(st_->modnewdelt.istmx, c.istmx);
        // The run-script step stays the current step and entry 0 of the table.
        EXPECT_EQ(cv.delt, st_->modnewdelt.tstepnw(0, 1));
    }
}

TEST_F(Iconst, MassBalanceStepRatioIsAtLeastOne) {
    // Zero and a negative ratio both become 1, while 4 shows that a larger ratio is kept. The
    // vector is a temporary, but the range-for keeps it alive for the whole loop.
    for (const auto& [in, mbv] : std::vector<std::pair<std::string, std::int32_t>>{{"0", 1}, {"-3", 1}, {"4", 4}}) {
        SCOPED_TRACE(in);
        fio::reset();
        Script s;
        s.mbv = in;
        run(s.text());
        EXPECT_EQ(st_->modcorevar.mbv, mbv);
    }
}

TEST_F(Iconst, TimeStepChangeFile) {
    std::string hundred;
    // Pair k is time -1000 + k with step k + 0.5, so entry 1 is (-999, 1.5) and entry 100 is
    // (-900, 100.5). No step is small enough to end the table.
    for (int k = 1; k <= 100; ++k) hundred += std::to_string(-1000 + k) + " " + std::to_string(k) + ".5\n";
    struct Case {
        const char* what;
        std::string file;
        // Pairs before the end pair. The end pair is stored but not counted, so entries may hold
        // one more than ntchng: 0.0001 is still a valid step, 0.00009 ends the table as entry 3,
        // and ntchng is 2.
        std::int32_t ntchng;
        std::vector<std::pair<std::int32_t, double>> entries;  // entries 1, 2, ... as read
    };
    // The first two cases go from the shorter table to the longer one on the same state, so the
    // check for a zero entry after the end pair does not depend on old entries being cleared. The
    // text after 0.0001 on its line must be skipped, and the comma accepted as a separator.
    const std::vector<Case> cases = {
        {"a zero step first", "-5 0.0\n-4 2.0\n", 0, {{-5, 0.0}}},
        {"exactly 1e-4 counts", "-900 0.5\n-500, 0.0001 comment\n-200 0.00009\n-100 5\n", 2,
         {{-900, 0.5}, {-500, 0.0001}, {-200, 0.00009}}},
        {"100 pairs need no end pair", hundred + "not a pair\n", 100, {{-999, 1.5}, {-901, 99.5}, {-900, 100.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fio::reset();
        write_file("tsteps.txt", c.file);
        Script s;
        // A step other than the default 1.0 shows that entry 0 comes from the run script.
        s.d1 = "2.0 100";
        run(s.text());
        const auto& nd = st_->modnewdelt;
        EXPECT_EQ(nd.ntchng(1), c.ntchng);
        EXPECT_EQ(nd.tstepnw(0, 1), 2.0);
        // Here the list gives entries 1, 99 and 100 rather than consecutive ones, so the indexed
        // loop below would compare the wrong pairs. The line after the hundredth pair would fail
        // to read as numbers, which shows that reading stops at 100.
        if (c.ntchng == 100) {
            EXPECT_EQ(nd.itchng(1, 1), -999);
            EXPECT_EQ(nd.tstepnw(99, 1), 99.5);
            EXPECT_EQ(nd.itchng(100, 1), -900);
            EXPECT_EQ(nd.tstepnw(100, 1), 100.5);
        } else {
            for (std::size_t k = 0; k < c.entries.size(); ++k) {
                EXPECT_EQ(nd.itchng(static_cast<int>(k) + 1, 1), c.entries[k].first) << k;
                EXPECT_EQ(nd.tstepnw(static_cast<int>(k) + 1, 1), c.entries[k].second) << k;
            }
            // Nothing is read after the end pair.
            EXPECT_EQ(nd.tstepnw(static_cast<int>(c.entries.size()) + 1, 1), 0.0);
        }
    }
}

// These failures end in status 2 with the file name on standard error, unlike iconst's own stops,
// which give 154 and an ERROR::: line on standard output. The test keeps the two paths apart.
TEST_F(Iconst, TimeStepChangeFileErrorsEndTheRunInTheFileLayer) {
    struct Case {
        const char* what;
        std::string file;  // empty: no file
    };
    const std::vector<Case> cases = {
        {"end of file before the end pair", "-5 1\n-3 0.5\n"},
        {"a step that is not a number", "-5 fast\n"},
        {"no such file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file from SetUp or from the previous case must go first, or the case without a file
        // would find it. Removing a file that does not exist is no error here.
        std::filesystem::remove("tsteps.txt");
        if (!c.file.empty()) write_file("tsteps.txt", c.file);
        const auto r = run_child(
            iconst_quiet,
            Script().text());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("tsteps.txt"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("ERROR:::"), std::string::npos) << r.out;
    }
}

TEST_F(Iconst, TimeStepThatIsNotFiniteStops) {
    // A NaN would fail the end test and be counted as an entry.
    struct Case {
        const char* what;
        std::string file;
        // Position of the offending pair in the file, counted from 1.
        int entry;
    };
    // Minus infinity is below 1e-4 and would pass as an end pair, so its stop shows that
    // finiteness is tested before the end test. 1e400 must come out of the read as an infinity and
    // reach iconst, rather than fail as a bad number with status 2.
    const std::vector<Case> cases = {
        {"NaN", "-5 1.5\n-3 NaN\n-1 0\n", 2},
        {"too large for a real", "-5 1e400\n-1 0\n", 1},
        {"negative infinity", "-5 2\n-4 3\n-3 -inf\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("tsteps.txt", c.file);
        const auto r = run_child(iconst_quiet, Script().text());
        EXPECT_EQ(r.status, 154);
        const std::string line =
            " ERROR:::iconst: time step not finite in time step change file tsteps.txt, entry:" + li(c.entry) + "\n";
        // With output shorter than the expected line the unsigned subtraction below would wrap and
        // substr would throw, so the test must end here.
        ASSERT_GE(r.out.size(), line.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
    }
}

TEST_F(Iconst, FallbackStations) {
    Script s;
    s.bounds = "0.0 300.0 0.0 300.0";
    s.spacing = "10.0 10.0";
    // The station lines belong to the echo, hence the switch set to 1.
    const std::string out = run(s.text(), 1);
    // x = 0.92, 0.75, 0.69753, 0.5 x 300 and y = 150: row 16, since 15.5 rounds up.
    const char* lines[] = {
        "\nistn, xobs, yobs, nio, njo: 1  276.000  150.000  28  16\n",
        "\nistn, xobs, yobs, nio, njo: 2  225.000  150.000  23  16\n",
        "\nistn, xobs, yobs, nio, njo: 3  209.259  150.000  21  16\n",
        "\nistn, xobs, yobs, nio, njo: 4  150.000  150.000  16  16\n",
    };
    for (const char* l : lines) EXPECT_NE(out.find(std::string(" ki =           1") + l), std::string::npos) << l;
    // With cells 10 degrees wide, x = 276 falls in column 28 (270 to 280) and 209.259 in column
    // 21. x = 150 lies on the border of columns 15 and 16 and goes to 16.
    const int cols[] = {28, 23, 21, 16};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(st_->modstation.nio(1, n), cols[n - 1]);
        EXPECT_EQ(st_->modstation.njo(1, n), 16);
        EXPECT_EQ(st_->modstation.yobs(1, n), 150.0);
    }
}

// The preset needs both an east edge within 1 degree of 405 and cells within
// 1 m of 50 km; any other grid takes the fractions of its extent.
TEST_F(Iconst, StationPresetNeedsTheEastEdgeAndTheCellSize) {
    struct Case {
        const char* bounds;
        const char* spacing;
        bool preset;
    };
    // One degree counts as 10 km, so a spacing of 5.00005 is 0.5 m over 50 km and stays within the
    // tolerance. Each of the last three cases breaks just one of the two conditions.
    const std::vector<Case> cases = {
        {"0 405.9 0 405", "5 5", true},
        {"0 404.1 0 405", "5 5", true},
        {"0 405 0 405", "5.00005 5", true},
        {"0 410 0 405", "5 5", false},      // 82 cells of 50 km, east edge 5 degrees off
        {"0 405 0 405", "4.05 4.05", false},  // east edge 405, cells of 40.5 km
        {"0 405 0 405", "5.0002 5", false},   // cells 2 m too wide
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bounds) + " / " + c.spacing);
        fio::reset();
        Script s;
        s.bounds = c.bounds;
        s.spacing = c.spacing;
        run(s.text());
        const auto& so = st_->modstation;
        const double xlonma = st_->modgridm.xlonma(1), ylatma = st_->modgridm.ylatma(1);
        const double preset_x[] = {372.5, 392.5, 282.5, 202.5};
        // The fractions multiply the edge coordinate itself, not the width of the domain. With a
        // west edge at 0 the two agree; with edges 52 and 100 station 4 lands at 50, outside the
        // grid.
        const double frac[] = {0.92, 0.75, 0.69753, 0.5};
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(so.xobs(1, n), c.preset ? preset_x[n - 1] : frac[n - 1] * xlonma) << n;
            EXPECT_EQ(so.yobs(1, n), c.preset ? 202.5 : 0.5 * ylatma) << n;
        }
    }
}

// Each case runs in a child of its own, since a stop ends the process, and compares the end of
// standard output with the expected message.
TEST_F(Iconst, EveryStopReportsAndExits154) {
    struct Case {
        const char* what;
        Script s;
        std::string tail;  // the end of standard output
    };
    // Starts from the valid default script and changes what the case needs, so that the remaining
    // records cannot cause a different stop.
    auto with = [](auto edit) {
        Script s;
        edit(s);
        return s;
    };
    // The message ends with tf and dlong. A run of length 0 also lands here: the check for an end
    // before the start lets equal times through.
    const std::string short_run = " ERROR:::(ABS(tf-t0)<dlong), timef-time0 must be >/= dlong, tf, dlong:";
    const std::string bad_delt = " ERROR:::iconst: ice time step delt must be > 0 and finite\n";
    const std::string short_step = " ERROR:::dlong must be >/= 1 year\n";
    // 100 / 1e-9 = 1e11 and 3 / 1e-9 = 3e9 both exceed 2147483647, whereas the accepted 100 / 5e-8
    // in TimeBookkeeping gives 2e9.
    const std::string short_delt =
        " ERROR:::iconst: ice time step delt (run-script record D1) too short: a long step would hold more ice "
        "steps than a 32-bit count holds\n";
    // The range is checked before the order of the times: a start of 1e30 is also after the end
    // but must give this message. The run from 1e9 to 1000000200 is 200 years long and would
    // otherwise be valid.
    const std::string bad_times =
        " ERROR:::iconst: start and end times t0, tf (run-script record D8) must be finite and within "
        "-2147483 .. 2147483 years\n";
    // In the factor case ten long steps from -1050 reach -50, the last number printed, which
    // differs from the end time 0.
    const std::vector<Case> cases = {
        {"end before start", with([](Script& s) { s.d8 = "0 -1000 1"; }),
         " ERROR:::end time tf is < start time t0: t0,tf:           0       -1000\n"},
        {"run of length 0", with([](Script& s) { s.d8 = "0 0 1"; }), short_run + "           0         100\n"},
        {"run shorter than the long step", with([](Script& s) { s.d8 = "0 50 1"; }),
         short_run + "          50         100\n"},
        {"long step 100.5 rounds to 101", with([](Script& s) {
             s.d1 = "1 100.5";
             // 1010 is ten times 101, so the run length would suit the rounded long step and the
             // upper limit is what stops it.
             s.d8 = "-1010 0 1";
         }),
         " ERROR:::dlong must be </= 100 years\n"},
        {"long step 0.4 rounds to 0", with([](Script& s) { s.d1 = "0.1 0.4"; }), short_step},
        {"long step 0", with([](Script& s) { s.d1 = "1 0"; }), short_step},
        {"long step negative", with([](Script& s) { s.d1 = "1 -5"; }), short_step},
        {"ice time step 0", with([](Script& s) { s.d1 = "0 100"; }), bad_delt},
        {"ice time step negative", with([](Script& s) { s.d1 = "-1 100"; }), bad_delt},
        {"ice time step not a number", with([](Script& s) { s.d1 = "NaN 100"; }), bad_delt},
        {"long step not a number", with([](Script& s) { s.d1 = "1 NaN"; }), short_step},
        {"long step beyond the integer range", with([](Script& s) { s.d1 = "1 1e30"; }),
         " ERROR:::dlong must be </= 100 years\n"},
        {"ice step too short for the step count", with([](Script& s) { s.d1 = "1e-9 100"; }), short_delt},
        {"ice step too short for a long step of 3 years", with([](Script& s) { s.d1 = "1e-9 3"; }), short_delt},
        {"start time not a number", with([](Script& s) { s.d8 = "NaN 0 1"; }), bad_times},
        {"start time -1e30", with([](Script& s) { s.d8 = "-1e30 0 1"; }), bad_times},
        {"start time 1e30, after the end", with([](Script& s) { s.d8 = "1e30 0 1"; }), bad_times},
        {"start time 1e9", with([](Script& s) { s.d8 = "1e9 1000000200 1"; }), bad_times},
        {"start time just beyond the range", with([](Script& s) { s.d8 = "-2147484 0 1"; }), bad_times},
        {"end time not a number", with([](Script& s) { s.d8 = "-1000 NaN 1"; }), bad_times},
        {"end time infinite", with([](Script& s) { s.d8 = "-1000 Infinity 1"; }), bad_times},
        {"run not a multiple of the long step", with([](Script& s) { s.d8 = "-1050 0 1"; }),
         " factor ERROR: tf,t0,dlong,tfcalc:   0.0000000000000000       -1050.0000000000000        "
         "100.00000000000000       -50.000000000000000     \n"
         " ERROR:::dlong does not factor into tf-t0\n"},
        {"map-snapshot interval 0", with([](Script& s) { s.nrec = "0"; }),
         " ERROR:::iconst: map-snapshot interval nrec must not be 0\n"},
        {"time-series interval 0", with([](Script& s) { s.nrec2 = "0"; }),
         " ERROR:::iconst: time-series interval nrec2 must not be 0\n"},
        // x of station 4 = 50 lies west of the west edge 52: halo column 0.
        {"station column outside the active grid", with([](Script& s) {
             // The stations lie at x = 92, 75, 69.753 and 50. The first three are inside 52 to
             // 100, so the message ends with station 4.
             s.bounds = "52 100 0 100";
             s.spacing = "8 8";
         }),
         " ERROR:::nio breaks grid range error           0           4\n"},
        // y = 50 lies south of the south edge 52: halo row nj + 1 = 7.
        {"station row outside the active grid", with([](Script& s) {
             // All four stations share y = 50, so station 1 already stops the run.
             s.bounds = "0 100 52 100";
             s.spacing = "8 8";
         }),
         " ERROR:::njo breaks grid range error           7           1\n"},
        // y = -50 lies beyond the halo north of the domain.
        {"station outside the halo", with([](Script& s) { s.bounds = "0 100 -200 -100"; s.spacing = "8 8"; }),
         " ERROR:::jy is <0 in xy2ij          -6\n"},
        {"model type 0", with([](Script& s) { s.mtype = "0"; }), " ERROR:::wrong mtype=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("tsteps.txt", "-5 1\n0 0.0\n");
        const auto r = run_child(
            iconst_quiet,
            c.s.text());
        EXPECT_EQ(r.status, 154) << r.err;
        ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail) << r.out;
        // The first and the last match coincide, so the marker appears once and nothing ran on to
        // a second stop. The "factor ERROR:" line has a single colon and does not count.
        EXPECT_EQ(r.out.find("ERROR:::"), r.out.rfind("ERROR:::"));
    }
}

}  // namespace
