// The ice time-step control in whole coupled runs of an ice-free domain: a
// flow-speed limit that halves the step to one whose temperature-step ratio
// does not divide the long step, the start-up check of the time-step table
// against the run script's ratio, and continuations from restart files whose
// step-control record was edited in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/restart_golden.hpp"
#include "support/runscript.hpp"
#include "support/timestep_setup.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::read_file;
using testsupport::Script;
using testsupport::timestep_golden;
using testsupport::TmpDir;
using testsupport::write_file;

const std::string kClosing = " ********** ORV successful end of RUN EXIT **************\n";

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Inputs of a coupled run on a 10 x 10 grid whose every cell is open ocean
// held ice-free by the mass balance (a one-digit till mask of 0s), with the
// time-step change file `tsteps`.
void write_inputs(const std::string& tsteps) {
    write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 0.3 2.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    write_file("tsteps.txt", tsteps);
    std::string mask = "ice-free mask\n--\n--\n10 10\n--\n--\n";
    for (int j = 0; j < 10; ++j) mask += "0000000000\n";
    write_file("till.dat", mask + "888\n");
}

// The coupled run script of that domain: temperature-step ratio `ratio`,
// ice time step and long step `d1`, times and start mode `d8`.
Script icefree_script(const std::string& ratio, const std::string& d1, const std::string& d8) {
    Script s;
    s.a4 = ratio;
    s.a5 = "1";
    s.a2 = "0 0 0 2 1";
    s.g1 = "'till.dat'";
    s.d1 = d1;
    s.d8 = d8;
    s.tail = {"2.0", "skipped I2", "skipped I3", "skipped I4", "skipped I5"};
    return s;
}

std::string run_in_process(const Script& s, std::unique_ptr<ice::ModelState>& st) {
    fio::reset();
    st = ice::make_model_state();
    std::string out = testsupport::with_console(s.text(), [&] { ice::harlin(*st); });
    fio::reset();
    return out;
}

// The second value of each line of the time-step change log.
std::vector<double> logged_steps() {
    std::istringstream in(read_file("fort.71"));
    std::vector<double> steps;
    long t = 0;
    double dt = 0.0;
    while (in >> t >> dt) steps.push_back(dt);
    return steps;
}

TEST(TimestepRun, FlowSpeedLimitHalvesToAStepWhoseRatioDoesNotDivideAndTheRunGoesOn) {
    // Cells of 2.5 km and the start value 1000 m/yr of the largest speeds:
    // a limit of 0.85 x 2500/1000 = 2.125 yr halves the table step of 20 yr
    // four times to 1.25 yr. The run script's ratio 5 becomes NINT(4/1.25) =
    // 3, which does not divide the 80 sub-steps: temperature steps of 2 ice
    // steps instead. The ice-free domain reports no speed, so the limit does
    // not halve again; the factor is doubled in the third long step (istmx =
    // 2), to 2.5 yr, whose ratio 2 divides its 40 sub-steps.
    TmpDir dir;
    write_inputs("-100 1.0\n0 0.0\n");
    Script s = icefree_script("5", "20.0 100.0", "-1300.0 -1000.0 1");
    s.d13 = "0.0 2.5 0.0 2.5";
    s.d14 = "0.25 0.25";
    std::unique_ptr<ice::ModelState> st;
    const std::string out = run_in_process(s, st);
    ASSERT_NE(out.find(kClosing), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_EQ(out.find("ERROR:::"), std::string::npos);
    EXPECT_EQ(count_of(out, " CFL tstmp,dtCFL "), 1u);
    // Once at the start of each long step with 1.25 yr.
    EXPECT_EQ(count_of(out, timestep_golden("ratio_fallback_80.out")), 2u);
    EXPECT_EQ(count_of(out, "setThermoTimeStep"), 2u);
    EXPECT_EQ(count_of(out, " ish0==1 no ice, skipping icedyn at tnew: "), 80u + 80u + 40u);
    EXPECT_EQ(logged_steps(), (std::vector<double>{1.25, 2.5}));
    EXPECT_EQ(st->modcorevar.delt, 2.5);
    EXPECT_EQ(st->modnewdelt.stpfact(1), 0.125);
    EXPECT_EQ(st->modflags.isthermi, 1);
}

TEST(TimestepRun, TableEntryWhoseRatioDoesNotDivideStopsTheRunAtStartUp) {
    // The change file's entry of 1.25 yr (at -10 ka, never reached by the
    // run) with the ratio 5: 80 sub-steps and the ratio 3.
    TmpDir dir;
    write_inputs("-100 1.25\n0 0.0\n");
    const Script s = icefree_script("5", "1.0 100.0", "-1100.0 -1000.0 1");
    const auto r = testsupport::run_child([] {
        auto st = ice::make_model_state();
        ice::harlin(*st);
    }, s.text());
    EXPECT_EQ(r.status, 154) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    const std::string stop = timestep_golden("ratio_stop_80.out");
    ASSERT_GE(r.out.size(), stop.size());
    EXPECT_EQ(r.out.substr(r.out.size() - stop.size()), stop);
    // No model year was run.
    EXPECT_EQ(r.out.find("tym,"), std::string::npos);
    EXPECT_EQ(r.out.find("delt of ice model changed to"), std::string::npos);

    // With the ice model uncoupled the table is never used: the run ends.
    Script uncoupled = s;
    uncoupled.a5 = "0";
    uncoupled.tail.clear();
    std::unique_ptr<ice::ModelState> st;
    const std::string out = run_in_process(uncoupled, st);
    EXPECT_NE(out.find(kClosing), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

TEST(TimestepRun, ContinuationFromARestartFileWithABadStepControlRecordGoesOn) {
    // A new run of one long step of 10 yr writes the restart file; its
    // record 6 (step factor, count of quiet long steps, table entry) is then
    // edited and the run continued for one long step.
    TmpDir dir;
    write_inputs("-100 1.0\n0 0.0\n");
    std::unique_ptr<ice::ModelState> st;
    const std::string first = run_in_process(icefree_script("2", "1.0 10.0", "-1020.0 -1010.0 1"), st);
    ASSERT_NE(first.find(kClosing), std::string::npos) << first;
    const std::string dump = read_file("fort.31");
    const std::size_t rec6 = testsupport::record_payloads(dump).at(5);

    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* golden;  // the warning lines, nullptr for none
        double stpfact;
        std::int32_t istp;
        // after the long step
        double stpfact_after;
        std::int32_t istp_after;
    };
    // A reset gives factor 1 and count 1, and the long step counts 2.
    const Case cases[] = {
        {"tstep_stpfact_nan.out", nan, 1, 1.0, 2},
        {"tstep_stpfact_inf.out", inf, 1, 1.0, 2},
        {"tstep_stpfact_huge.out", 1e300, 1, 1.0, 2},
        {"tstep_stpfact_zero.out", 0.0, 1, 1.0, 2},
        {"tstep_stpfact_neg.out", -0.5, 1, 1.0, 2},
        {"tstep_istp_neg.out", 0.25, -5, 1.0, 2},
        // A count at the largest integer: no overflow; doubled, or kept.
        {nullptr, 0.5, kMax, 1.0, 0},
        {nullptr, 1.0, kMax, 1.0, kMax},
        // A lowered factor of a sound record stays lowered.
        {nullptr, 0.25, 3, 0.25, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stpfact) + " " + std::to_string(c.istp));
        std::string edited = dump;
        std::memcpy(edited.data() + rec6, &c.stpfact, 8);
        testsupport::put_int(edited, rec6 + 8, c.istp);
        write_file("fort.31", edited);
        const std::string out = run_in_process(icefree_script("2", "1.0 10.0", "-1010.0 -1000.0 0"), st);
        ASSERT_NE(out.find(kClosing), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
        EXPECT_EQ(out.find("ERROR:::"), std::string::npos);
        if (c.golden != nullptr) {
            // The warning, the reset and then the first call's limit banner.
            EXPECT_EQ(count_of(out, timestep_golden(c.golden)), 1u) << out.substr(0, 3000);
        }
        EXPECT_EQ(count_of(out, " warning: "), c.golden != nullptr ? 1u : 0u);
        const auto& nd = st->modnewdelt;
        EXPECT_EQ(nd.stpfact(1), c.stpfact_after);
        EXPECT_EQ(nd.istp(1), c.istp_after);
        EXPECT_EQ(nd.ktcur(1), 0);
        EXPECT_EQ(st->modcorevar.delt, 1.0 * c.stpfact_after);
        // The dump at the end of the long step holds the same.
        const std::string again = read_file("fort.31");
        double f = 0.0;
        std::int32_t n = 0;
        std::memcpy(&f, again.data() + rec6, 8);
        std::memcpy(&n, again.data() + rec6 + 8, 4);
        EXPECT_EQ(f, c.stpfact_after);
        EXPECT_EQ(n, c.istp_after);
    }
}

}  // namespace
