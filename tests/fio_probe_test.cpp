// The fio-probe tool: its argument handling and how it prints what it read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using testsupport::run_program;

TEST(FioProbe, BadArgumentsPrintUsageAndExit2) {
    // Each inner list is one command line. The value cases cover text that is not a number, an
    // integer beyond 32 bits (99999999999) and trailing characters after a valid number (1.5z).
    const std::vector<std::vector<std::string>> cases = {
        {}, {"nothing"}, {"format"}, {"format", "(I3)", "i:abc"}, {"format", "(I3)", "i:99999999999"},
        {"list", "x5"}, {"list", "r:1.5z"}, {"read", "q"}, {"read", "a0"}, {"read", "i=x"}};
    for (const auto& args : cases) {
        const auto r = run_program(FIO_PROBE_BIN, args, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: fio-probe"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Expected lines: gfortran's for the same write statements.
TEST(FioProbe, FormatAndListWriteOneRecordAsGfortranDoes) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // F4.2 has no room for -0.50, so the optional leading zero goes. With 2(F6.1) the third value
    // starts a new record; 1.25 is an exact binary tie and gives 1.2, and -0 keeps its sign.
    const std::vector<Case> cases = {
        {{"format", "F4.2,1X,I3,A", "r:-0.5", "i:7", "a:ab"}, "-.50   7ab\n"},
        {{"format", "(2(F6.1))", "r:1.25", "r:-0", "r:3"}, "   1.2  -0.0\n   3.0\n"},
        {{"list", "a:a", "i:1", "r:1.5", "r:nan"}, " a           1   1.5000000000000000                            NaN\n"},
    };
    for (const auto& c : cases) {
        const auto r = run_program(FIO_PROBE_BIN, c.args, "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(FioProbe, ReadErrorsEndTheProbeAsTheyEndTheModel) {
    const auto r = run_program(FIO_PROBE_BIN, {"read", "i"}, "x\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Bad arguments also exit with 2, so only this text tells a read error from a usage error.
    EXPECT_EQ(r.err, "icesheet: standard input (channel 5), record 1: bad integer value 'x' for item 1 (an integer)\n");
}

TEST(FioProbe, ReadPrintsEachItemAndKeepsInitialValuesAfterASlash) {
    // The slash ends the list after -4, so later items print their initial values: xy is padded to
    // five characters, toolong cut to three.
    const auto r = run_program(FIO_PROBE_BIN, {"read", "i", "i=7", "r=1.5", "a5=xy", "a3=toolong"}, "-4 /\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-4\n7\n1.5\n|xy   |\n|too|\n");
}

}  // namespace
