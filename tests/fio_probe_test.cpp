// The fio-probe tool: its argument handling and how it prints what it read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using testsupport::run_program;

TEST(FioProbe, BadArgumentsPrintUsageAndExit2) {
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

TEST(FioProbe, ReadPrintsEachItemAndKeepsInitialValuesAfterASlash) {
    const auto r = run_program(FIO_PROBE_BIN, {"read", "i", "i=7", "r=1.5", "a5=xy", "a3=toolong"}, "-4 /\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-4\n7\n1.5\n|xy   |\n|too|\n");
}

}  // namespace
