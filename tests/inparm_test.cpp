// The parameter file: the run-script records around it, the choice of the
// parameter set, the derived parameters, the effective-pressure cap and the
// echo. The echo's expected bytes are gfortran's own for the same writes
// (tests/fortran/readparms_echo.f90, outputs in tests/data/readparms/).
#include "state/inparm.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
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

const std::string kData = std::string(TEST_DATA_DIR) + "/readparms/";

// Run-script records C1..C4 for a parameter file parms.txt and line n.
std::string script(const std::string& c2, int n) {
    return "skipped line\n" + c2 + "\nparms.txt\n" + std::to_string(n) + "\n";
}

// One parameter-file line with the given p1, p9 and p18; the other values fixed.
std::string parmline(const std::string& p1, const std::string& p9, const std::string& p18) {
    return p1 + " 0.55 0.65 0.8 0.7 0.3 2.5 0.5 " + p9 + " 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 " + p18 + "\n";
}

// readparms on a fresh state with the echo switch off, for a child process.
void readparms_quiet() {
    auto st = ice::make_model_state();
    st->modflags.ifhead = 0;
    ice::readparms(*st, fio::FString<80>("notes"), 0);
}

class Readparms : public FreshModelInWorkdir {
protected:
    // Runs readparms in process with the run script and console in memory.
    std::string run(const std::string& run_script, std::int32_t ifhead = 1) {
        st_->modflags.ifhead = ifhead;
        return with_console(run_script, [&] { ice::readparms(*st_, fio::FString<80>("parms echo test"), 1); });
    }
};

TEST_F(Readparms, EchoOnConsoleAndChannel101AsGfortranWritesIt) {
    std::filesystem::copy_file(kData + "parms.txt", "parms.txt");
    const std::string out = run(read_file(kData + "echo.script"));
    EXPECT_EQ(out, read_file(kData + "echo.out"));
    // Values too wide for F7.5 (10.0, 25.0) are asterisks; p9 is shown as 0.1 x POWb.
    EXPECT_EQ(read_file("fort.101"), read_file(kData + "echo.101"));
}

TEST_F(Readparms, DerivedParametersWorkedOutByHand) {
    // Line 2 is chosen; line 3 would not even read as numbers.
    write_file("parms.txt", parmline("9", "0.9", "9") + parmline("10.0", "0.25", "0.5") + "not numbers\n");
    run(script("3.0 0.25", 2));
    const auto& pm = st_->modinparm;
    EXPECT_EQ(pm.fnflow, 3.0);
    EXPECT_EQ(pm.fcalvin2, 0.25);
    EXPECT_EQ(pm.rmu, 10.0);
    EXPECT_EQ(pm.fslid, 0.55);
    EXPECT_DOUBLE_EQ(pm.rlapserate, -0.0065);
    EXPECT_DOUBLE_EQ(pm.rpddmelt, 0.008);
    EXPECT_DOUBLE_EQ(pm.hpre, 0.07);
    EXPECT_EQ(pm.precref, 0.3);
    EXPECT_EQ(pm.rtnorth, -25.0);
    EXPECT_DOUBLE_EQ(pm.rtgrad, 0.005);
    EXPECT_EQ(st_->modbeddrag.powb, 3);  // NINT(2.5) = 3
    EXPECT_EQ(pm.rcfrict, 1.0);
    EXPECT_EQ(pm.subensztrampf, 0.5);
    EXPECT_EQ(pm.subenswtbmn, 0.2);
    EXPECT_EQ(pm.subenscrhnosb, 25.0);
    EXPECT_EQ(pm.subensdykm, 0.9);
    EXPECT_DOUBLE_EQ(pm.subensexp, 3.0);
    EXPECT_DOUBLE_EQ(pm.hwbcrit, 0.001);        // 0.01 x 10^(2 x -0.5)
    EXPECT_DOUBLE_EQ(pm.rbeddrainrate, 0.001);  // 0.001 x 10^0
    EXPECT_EQ(pm.rnefffact, 40000.0);           // 20000 x 10^0.5 capped to 400000 / rmu
    EXPECT_EQ(pm.fcalvin, 0.0);
}

TEST_F(Readparms, LineNumberChoosesTheSet) {
    // p1 tells the lines apart; line 4 holds its set over two lines.
    const std::string file = parmline("1", "0.2", "0") + parmline("2", "0.2", "0") + parmline("3", "0.2", "0") +
                             "4 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.3\n 1.5 0.5 0.2 0.1 0.9 0.3 -0.5 0.0 0.25 rest\n";
    struct Case {
        int n;
        double rmu;
    };
    // The smallest 32-bit line number reads line 1 too, without overflowing
    // the line count (the checked build stops on an overflow).
    for (const Case c : {Case{1, 1.0}, Case{0, 1.0}, Case{-4, 1.0}, Case{3, 3.0}, Case{4, 4.0},
                         Case{std::numeric_limits<std::int32_t>::min(), 1.0}}) {
        SCOPED_TRACE(c.n);
        fio::reset();
        write_file("parms.txt", file);
        run(script("5.0 0.3", c.n), 0);
        EXPECT_EQ(st_->modinparm.rmu, c.rmu);
        EXPECT_EQ(st_->modbeddrag.powb, c.n == 4 ? 3 : 2);
        EXPECT_EQ(st_->modinparm.rcfrict, c.n == 4 ? 1.5 : 1.0);
    }
}

TEST_F(Readparms, SlashEndsTheSetAndLeavesTheRestZero) {
    write_file("parms.txt", "0.5 0.6 1 1 1 1 1 1 0.2 / 7 7 7 7 7 7 7 7 7\n");
    run(script("5.0 0.3", 1), 0);
    const auto& pm = st_->modinparm;
    EXPECT_EQ(st_->modbeddrag.powb, 2);
    EXPECT_EQ(pm.rcfrict, 0.0);  // p10 = 0 replaces the default 1.0
    EXPECT_EQ(pm.subensexp, 0.0);
    EXPECT_EQ(pm.hwbcrit, 0.01);
    EXPECT_EQ(pm.rbeddrainrate, 0.001);
    EXPECT_EQ(pm.rnefffact, 20000.0);
}

TEST_F(Readparms, EffectivePressureCap) {
    const std::string too_high = " rNeffFact is too high:";
    const std::string reduced =
        " WARNING: reducing rNeffFact to preserve rmu * rNeffFact/2e4 < 20, rNeffFact now:   40000.000000000000     \n";
    struct Case {
        const char* rmu;
        const char* p18;
        bool capped;
        double rnefffact;
    };
    const std::vector<Case> cases = {
        {"10.0", "0.5", true, 40000.0},   // 10 x 63245.55 / 2e4 = 31.6
        {"20.0", "0.0", false, 20000.0},  // exactly 20: not above the cap
        {"0.0", "3.0", false, 2.0e7},     // no cap without till sliding
        {"-5.0", "3.0", false, 2.0e7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rmu) + " " + c.p18);
        fio::reset();
        write_file("parms.txt", parmline(c.rmu, "0.2", c.p18));
        // The warning lines are printed whatever the echo switch.
        const std::string out = run(script("5.0 0.3", 1), 0);
        EXPECT_EQ(out.find(too_high) != std::string::npos, c.capped) << out;
        EXPECT_EQ(out.find(reduced) != std::string::npos, c.capped) << out;
        EXPECT_DOUBLE_EQ(st_->modinparm.rnefffact, c.rnefffact);
    }
}

TEST_F(Readparms, SlidingExponentRounding) {
    // NINT(10 x p9), halves away from zero; 0.05 gives 1, the smallest accepted.
    struct Case {
        const char* p9;
        std::int32_t powb;
    };
    for (const Case c : {Case{"0.25", 3}, Case{"0.3", 3}, Case{"0.14", 1}, Case{"0.05", 1}, Case{"1.55", 16}}) {
        SCOPED_TRACE(c.p9);
        fio::reset();
        write_file("parms.txt", parmline("1.0", c.p9, "0.0"));
        run(script("5.0 0.3", 1), 0);
        EXPECT_EQ(st_->modbeddrag.powb, c.powb);
    }
}

TEST_F(Readparms, QuietRunPrintsOnlyTheNoteThePromptAndTheWarnings) {
    std::filesystem::copy_file(kData + "parms.txt", "parms.txt");
    const std::string out = run(read_file(kData + "echo.script"), 0);
    // Lines 3 to 7 of the echoed run: the NOTE line, the file prompt and its
    // echo, the two warning lines.
    const std::string full = read_file(kData + "echo.out");
    std::size_t a = 0;
    for (int k = 0; k < 2; ++k) a = full.find('\n', a) + 1;
    std::size_t b = a;
    for (int k = 0; k < 5; ++k) b = full.find('\n', b) + 1;
    EXPECT_EQ(out, full.substr(a, b - a));
    EXPECT_FALSE(std::filesystem::exists("fort.101"));
    EXPECT_EQ(st_->modinparm.fnflow, 3.0);
}

TEST_F(Readparms, StopsOnBadParameters) {
    struct Case {
        const char* what;
        std::string c2;
        std::string p9;
        std::string line;  // the ERROR::: line on standard output
        std::string p1 = "1.0";
        std::string p18 = "0.0";
    };
    const std::string nf = " ERROR:::readparms: parameter not finite in parameter file parms.txt, line and parameter number:";
    const std::string fn = " ERROR:::readparms: flow enhancement factor fnflow must be > 0\n";
    const std::string pw = " ERROR:::readparms: sliding-law exponent POWb = NINT(10*p9) must be >= 1, POWb:";
    const std::vector<Case> cases = {
        {"fnflow 0", "0.0 0.3", "0.3", fn},
        {"fnflow negative", "-2.0 0.3", "0.3", fn},
        {"fnflow not a number", "NaN 0.3", "0.3", fn},
        {"POWb 0", "5.0 0.3", "0.04", pw + "           0\n"},
        {"POWb negative", "5.0 0.3", "-0.25", pw + "          -3\n"},
        {"fnflow infinite", "Inf 0.3", "0.3", fn},
        {"fcalvin2 not a number", "5.0 NaN", "0.3", " ERROR:::readparms: calving factor fcalvin2 of the run script is not finite\n"},
        {"p1 too large for a real", "5.0 0.3", "0.3", nf + li(1) + li(1) + "\n", "1e400"},
        {"p9 not a number", "5.0 0.3", "NaN", nf + li(1) + li(9) + "\n"},
        {"p18 infinite", "5.0 0.3", "0.3", nf + li(1) + li(18) + "\n", "1.0", "-Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("parms.txt", parmline(c.p1, c.p9, c.p18));
        const auto r = run_child(
            readparms_quiet,
            script(c.c2, 1));
        EXPECT_EQ(r.status, 154);
        ASSERT_GE(r.out.size(), c.line.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line) << r.out;
    }
}

TEST_F(Readparms, UnreadableParameterFileEndsTheRunInTheFileLayer) {
    struct Case {
        const char* what;
        std::string file;
        int n;
    };
    const std::vector<Case> cases = {
        {"line beyond the end", parmline("1.0", "0.3", "0.0"), 3},
        {"not a number", "1.0 0.55 abc 1 1 1 1 1 0.3 1 1 1 1 1 1 1 1 1\n", 1},
        {"set cut short by the end of the file", "1.0 0.55 0.65\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("parms.txt", c.file);
        const auto r = run_child(
            readparms_quiet,
            script("5.0 0.3", c.n));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("parms.txt"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("ERROR:::"), std::string::npos);
    }
    // A missing parameter file.
    std::filesystem::remove("parms.txt");
    const auto r = run_child(
        readparms_quiet,
        script("5.0 0.3", 1));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("parms.txt"), std::string::npos) << r.err;
}

}  // namespace
