// The flag records and the extra run settings of the run script: every
// prompt and echo against gfortran's own output for the same prints
// (tests/fortran/setflags_lines.f90, outputs in tests/data/setflags/), the
// values kept, and the records consumed.
#include "driver/setflags.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "fio/fstring.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/runscript.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshFileLayer;
using testsupport::read_file;
using testsupport::with_console;

const std::string kData = std::string(TEST_DATA_DIR) + "/setflags/";

// What the reference printed after its last record: the kept integers, the
// kept reals as bit patterns and the notes line.
struct Kept {
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::string notes;
};

void split_reference(const std::string& ref, std::string& console, Kept& kept) {
    const std::string mark = "=== kept\n";
    const auto at = ref.find(mark);
    ASSERT_NE(at, std::string::npos);
    console = ref.substr(0, at);
    std::istringstream rest(ref.substr(at + mark.size()));
    std::string line;
    std::getline(rest, line);
    std::istringstream ints(line);
    for (std::int32_t v; ints >> v;) kept.ints.push_back(v);
    std::getline(rest, line);
    std::istringstream reals(line);
    for (std::string h; reals >> h;) kept.reals.push_back(std::bit_cast<double>(std::stoull(h, nullptr, 16)));
    std::getline(rest, kept.notes);
}

class Setflags : public FreshFileLayer, public ::testing::WithParamInterface<std::string> {};

TEST_P(Setflags, PrintsAsGfortranAndKeepsTheAnswers) {
    const std::string name = GetParam();
    std::string expected;
    Kept kept;
    split_reference(read_file(kData + name + ".out"), expected, kept);
    ASSERT_EQ(kept.ints.size(), 18u);
    ASSERT_EQ(kept.reals.size(), 8u);

    auto st = ice::make_model_state();
    fio::FString<40> after;
    const std::string out = with_console(read_file(kData + name + ".script"), [&] {
        ice::setflags(*st);
        ice::runsettings(*st);
        // The line after record B6 is still unread.
        fio::read_fmt(fio::kStdin, "(A)", {after});
    });
    EXPECT_EQ(out, expected);
    EXPECT_EQ(after.trimmed(), "SENTINEL-not-read");

    const auto& fl = st->modflags;
    const auto& h = st->saved.harlin;
    const std::vector<std::int32_t> got{fl.itrestartout,      fl.ifhead,      fl.ifendout,      fl.iintbed,
                                        fl.itypesealev,       fl.ifgenhfill0, h.ihpt0(1),       h.ifTillDef,
                                        fl.ifsetthermbedtype, fl.ifsumincept, fl.ifsummis3,     h.stepratio,
                                        h.icoupleice,         fl.iflocalgia,  h.ico2prop,       st->modmbshare.icalv,
                                        h.ihaveorbit,         h.itstar};
    EXPECT_EQ(got, kept.ints);
    const std::vector<double> gotr{h.dradSea, h.ohfact, h.drad, st->modclimforce.rlapse, st->modicelegacy.tau,
                                   h.hf80k,   h.hf30k,  h.hf14k};
    for (std::size_t k = 0; k < gotr.size(); ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(gotr[k]), std::bit_cast<std::uint64_t>(kept.reals[k])) << "real " << k;
    EXPECT_EQ(std::string(h.NOTES.view()), kept.notes);

    // Switches fixed whatever the script says.
    EXPECT_EQ(st->modioflags.ijouttran, 1);
    EXPECT_EQ(st->modioflags.ivf2out, 0);
    EXPECT_EQ(st->modioflags.itym2dout, 0);
    EXPECT_EQ(fl.iobs, 25);
}

// a: every option with a second line or a special answer (I1 record "12",
// ihaveorbit 10, ico2prop 3, F4.1 of -1.25); b: quiet itypesealev -1,
// itstar 12 overflowing I1, ihaveorbit -1; c..g: the other answers of each
// echo table; quiet_*: ifHEAD 0 with the local bed relaxation, ifHEAD 2.
INSTANTIATE_TEST_SUITE_P(SetflagsScripts, Setflags,
                         ::testing::Values("echo_a", "echo_b", "echo_c", "echo_d", "echo_e", "echo_f", "echo_g",
                                           "quiet_gia2", "quiet_other"));

TEST(SetflagsDefaults, RecordsLeftOutOfA2KeepTheirDefaults) {
    fio::reset();
    auto st = ice::make_model_state();
    st->modflags.itrestartout = 7;
    st->modflags.ifsetthermbedtype = 5;
    st->modflags.iintbed = 3;
    st->modflags.itypesealev = 3;
    st->saved.harlin.ifTillDef = 2;
    // A slash ends A1 and A2 early: the unread values keep the defaults that
    // setflags sets before reading.
    const std::string script = "/\n/\n0 0\n0\n0\n0\n0\n0\n0\n0\n";
    with_console(script, [&] { ice::setflags(*st); });
    EXPECT_EQ(st->modflags.itrestartout, 1);
    EXPECT_EQ(st->modflags.ifhead, 1);
    EXPECT_EQ(st->modflags.ifsetthermbedtype, -1);
    EXPECT_EQ(st->modflags.iintbed, 0);
    EXPECT_EQ(st->modflags.itypesealev, 0);
    EXPECT_EQ(st->saved.harlin.ifTillDef, 0);
    fio::reset();
}

// With the local bed relaxation on (igia 2) record B4 must be a time above
// 0: the run stops right after the "tau relaxing bed" line. With it off the
// value is only kept.
TEST(SetflagsRelaxationTime, RefusedWhenNotAbove0AndTheRelaxationIsOn) {
    struct Case {
        const char* igia;
        const char* tau;
        const char* echo;  // F8.0 of the value; empty: accepted
    };
    const std::vector<Case> cases = {
        {"2", "0", "      0."},          {"2", "-3000", "  -3000."},     {"2", "NaN", "     NaN"},
        {"2", "-Infinity", "    -Inf"}, {"0", "-3000", ""},            {"1", "0", ""},
        {"2", "1e-3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.igia) + " / " + c.tau);
        testsupport::Script s;
        s.a6 = c.igia;
        s.b4 = c.tau;
        const auto r = testsupport::run_child(
            [] {
                auto st = ice::make_model_state();
                ice::setflags(*st);
                ice::runsettings(*st);
            },
            s.text());
        if (*c.echo) {
            EXPECT_EQ(r.status, 154);
            const std::string tail = std::string("tau relaxing bed: ") + c.echo +
                                     "\n ERROR:::local bed relaxation (run-script record B4): the relaxation time "
                                     "tau must be > 0\n";
            ASSERT_GE(r.out.size(), tail.size()) << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        } else {
            EXPECT_EQ(r.status, testsupport::kBodyReturned) << r.out;
        }
    }
}

}  // namespace
