// The ice time-step control driven by tables of cases, without the hybrid
// step: the step choice of a long step (table step, step factor and its
// doubling, scheduled changes, the flow-speed limit and its floor, a table
// index, step factor or step count from another run), the temperature-step
// ratio with its start-up check of the table and its fallback after a
// halving, and the decision after a failed sub-step (retry sequence,
// accepted failures, counters, stops). Console and log lines are gfortran's
// (tests/fortran/timestep_lines.f90).
#include "dynamics/icetimestep.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dynamics/newdelt.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/timestep_setup.hpp"

namespace {

using ice::FailedStep;
using testsupport::run_child;
using testsupport::timestep_golden;
using IceTimeStep = testsupport::TimestepModel;

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(IceTimeStep, StepChoiceTable) {
    struct Case {
        const char* golden;  // console and log lines
        double table;        // tstepnw(0)
        double entry1;       // tstepnw(1), 0 for no entry
        std::int32_t itchng1;
        std::int32_t ktcur;
        double stpfact;
        std::int32_t istp;
        double dlong, umx, tstart;
        // expected
        double delt, tstmp, stpfact_after;
        std::int32_t ntice, istp_after, ktcur_after;
        double umx_after;
    };
    const std::vector<Case> cases = {
        // 20 km cells and 1000 m/yr: a limit of 17 yr halves a step of 20 yr once.
        {"tstep_cfl17", 20.0, 0, 0, 0, 1.0, 0, 20.0, 1000.0, -20000.0, 10.0, 10.0, 0.5, 2, 1, 0, 1000.0},
        // 16.8 yr lies below 0.99 x 17 yr and stands.
        {"tstep_cfl17_kept", 16.8, 0, 0, 0, 1.0, 0, 84.0, 1000.0, -20000.0, 16.8, 16.8, 1.0, 5, 1, 0, 1000.0},
        // 0.02 yr over a limit of 0.017 yr: the halved 0.01 yr is below the floor.
        {"tstep_cflfloor", 0.02, 0, 0, 0, 1.0, 0, 10.0, 1e6, -20000.0, 0.02, 0.02, 1.0, 500, 1, 0, 1e6},
        // 0.1 yr under a limit of 0.01 yr: 0.05, 0.025, 0.0125, then the floor.
        {"tstep_cflhalve", 0.1, 0, 0, 0, 1.0, 0, 10.0, 1.7e6, -20000.0, 0.1 * 0.125, 0.1 * 0.125, 0.125, 800, 1, 0,
         1.7e6},
        // A table entry for the rounded start time wins over the limit.
        {"tstep_scheduled", 1.0, 0.5, -200, 0, 0.25, 0, 10.0, 1.7e6, -20000.0, 0.5, 0.5, 1.0, 20, 1, 1, 1.7e6},
        {"tstep_scheduled_late", 1.0, 0.5, -200, 0, 1.0, 0, 10.0, 1.7e6, -19950.0, 0.5, 0.5, 1.0, 20, 1, 1, 1.7e6},
        // A table index beyond the table, and one below it: the last entry at factor 1.
        {"tstep_ktcur", 1.0, 0.5, -150, 3, 0.25, 7, 10.0, 1000.0, -20000.0, 0.5, 0.5, 1.0, 20, 2, 1, 1000.0},
        {"tstep_ktcur", 1.0, 0.5, -150, -1, 0.25, 7, 10.0, 1000.0, -20000.0, 0.5, 0.5, 1.0, 20, 2, 1, 1000.0},
        // A factor of 0.25 is doubled after more than istmx = 20 quiet long steps ...
        {"tstep_double", 1.0, 0, 0, 0, 0.25, 20, 10.0, 1000.0, -20000.0, 0.5, 0.5, 0.5, 20, 0, 0, 1000.0},
        // ... not after 20.
        {"tstep_cfl17_kept", 1.0, 0, 0, 0, 0.25, 19, 10.0, 1000.0, -20000.0, 0.25, 0.25, 0.25, 40, 20, 0, 1000.0},
        // The factor at its minimum cannot be lowered further.
        {"tstep_minfactor", 5.0, 0, 0, 0, 0.00390625, 0, 10.0, 1e8, -20000.0, 0.01953125, 0.01953125, 0.00390625,
         512, 1, 0, 1e8},
        // No ice thicker than 100 m (largest speed -100): the floor of 10 m/yr.
        {"tstep_cfl17_kept", 1.0, 0, 0, 0, 1.0, 0, 10.0, -100.0, -20000.0, 1.0, 1.0, 1.0, 10, 1, 0, 10.0},
        // A count of quiet steps at the largest integer stays there: the
        // factor is doubled, or the count is kept.
        {"tstep_double", 1.0, 0, 0, 0, 0.25, kIntMax, 10.0, 1000.0, -20000.0, 0.5, 0.5, 0.5, 20, 0, 0, 1000.0},
        {"tstep_cfl17_kept", 1.0, 0, 0, 0, 1.0, kIntMax, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, kIntMax, 0,
         1000.0},
        // A factor outside (0, 1] or a negative count from a restart file:
        // factor 1 and count 1, then counted as a quiet step.
        {"tstep_stpfact_nan", 1.0, 0, 0, 0, kNaN, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_stpfact_inf", 1.0, 0, 0, 0, kInf, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_stpfact_huge", 1.0, 0, 0, 0, 1e300, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_stpfact_zero", 1.0, 0, 0, 0, 0.0, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_stpfact_neg", 1.0, 0, 0, 0, -0.5, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_stpfact_above1", 1.0, 0, 0, 0, 1.5, 7, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_istp_neg", 1.0, 0, 0, 0, 0.25, -5, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        {"tstep_istp_min", 1.0, 0, 0, 0, 0.25, kIntMin, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 2, 0, 1000.0},
        // A factor of exactly 1 and a count of 0 are a fresh run's.
        {"tstep_cfl17_kept", 1.0, 0, 0, 0, 1.0, 0, 10.0, 1000.0, -20000.0, 1.0, 1.0, 1.0, 10, 1, 0, 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.golden) + " table " + std::to_string(c.table) + " ktcur " + std::to_string(c.ktcur));
        configure();
        auto& st = *st_;
        auto& nd = st.modnewdelt;
        nd.tstepnw(0, 1) = c.table;
        if (c.entry1 > 0.0) {
            nd.ntchng(1) = 1;
            nd.tstepnw(1, 1) = c.entry1;
            nd.itchng(1, 1) = c.itchng1;
        }
        nd.ktcur(1) = c.ktcur;
        nd.stpfact(1) = c.stpfact;
        nd.istp(1) = c.istp;
        st.modcorevar.dlong = c.dlong;
        st.saved.icedynorv.UMX(1) = c.umx;
        double tstmp = -1.0;
        ice::seticetimestep(st, 1, c.tstart, tstmp);
        EXPECT_EQ(st.modcorevar.delt, c.delt);
        EXPECT_EQ(tstmp, c.tstmp);
        EXPECT_EQ(nd.stpfact(1), c.stpfact_after);
        EXPECT_EQ(st.modicelegacy.ntice, c.ntice);
        EXPECT_EQ(nd.istp(1), c.istp_after);
        EXPECT_EQ(nd.ktcur(1), c.ktcur_after);
        EXPECT_EQ(st.saved.icedynorv.UMX(1), c.umx_after);
        EXPECT_EQ(st.saved.icedynorv.VMX(1), 1000.0);
        EXPECT_EQ(out_, timestep_golden(std::string(c.golden) + ".out"));
        EXPECT_EQ(log_, timestep_golden(std::string(c.golden) + ".71"));
    }
}

TEST_F(IceTimeStep, LimitBannerOnlyOnTheFirstCall) {
    double tstmp = 0.0;
    ice::seticetimestep(*st_, 1, -20000.0, tstmp);
    EXPECT_EQ(out_, timestep_golden("tstep_cfl17_kept.out"));
    out_.clear();
    ice::seticetimestep(*st_, 1, -19990.0, tstmp);
    EXPECT_EQ(out_, "");
}

TEST_F(IceTimeStep, StepBelowAThousandthStopsUnlessScheduled) {
    st_->modcorevar.dlong = 1.0;
    st_->modnewdelt.tstepnw(0, 1) = 0.0005;
    double tstmp = 0.0;
    const auto r = run_child([&] { ice::seticetimestep(*st_, 1, -20000.0, tstmp); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, timestep_golden("tstep_cfl17_kept.out") + " ERROR:::delt is too small in setIceTimeStep\n");

    st_->modnewdelt.ntchng(1) = 1;
    st_->modnewdelt.tstepnw(1, 1) = 0.0005;
    st_->modnewdelt.itchng(1, 1) = -200;
    ice::seticetimestep(*st_, 1, -20000.0, tstmp);
    EXPECT_EQ(st_->modcorevar.delt, 0.0005);
    EXPECT_EQ(st_->modicelegacy.ntice, 2000);
}

TEST(SubStepEnd, EvaluatedInTheModelsOrder) {
    // (-20000 + 0.1) + 0.1 rounds differently from -20000 + 2 x 0.1.
    EXPECT_EQ(ice::substepend(-20000.0, 0.1, 2), -19999.800000000003);
    EXPECT_NE(ice::substepend(-20000.0, 0.1, 2), -20000.0 + 2 * 0.1);
    EXPECT_EQ(ice::substepend(-20000.0, 0.1, 1), -20000.0 + 0.1);
}

TEST_F(IceTimeStep, TemperatureStepRatioTable) {
    // The step in force is set through newdelt; a factor of 0.98 or more
    // marks a table entry as it stands, a lower one a step that the control
    // halved or doubled.
    struct Case {
        std::int32_t nthermr;
        double delt, dlong, stpfact;
        std::int32_t ratio, isthermi;  // ratio 0: the run stops
        const char* golden;            // console lines, "" for none
    };
    const Case cases[] = {
        {0, 1.0, 10.0, 1.0, 1000, 0, ""},   // off
        {-2, 1.0, 10.0, 1.0, 1000, 0, ""},  // off
        {4, 0.5, 10.0, 1.0, 4, 1, ""},      // 2 yr as asked
        {2, 0.5, 10.0, 1.0, 2, 1, ""},      // exactly 1 yr
        {8, 0.5, 8.0, 1.0, 8, 1, ""},       // exactly 4 yr
        {1, 0.25, 10.0, 1.0, 4, 1, ""},     // raised to 1 yr
        {1, 0.3, 9.0, 1.0, 3, 1, ""},       // raised to about 1 yr: NINT(3.33)
        {10, 1.0, 12.0, 1.0, 4, 1, ""},     // cut to 4 yr
        {2, 10.0, 20.0, 1.0, 1, 1, ""},     // a 10 yr step: NINT(0.4) = 0 raised to 1
        {4, 0.5, 10.0, 0.5, 4, 1, ""},      // a halved step whose ratio divides: as for a table step
        // 1.25 yr and the ratio 5: NINT(3.2) = 3 does not divide 80 sub-steps.
        {5, 1.25, 100.0, 1.0, 0, 1, "ratio_stop_80.out"},     // a table entry: the run stops
        {5, 1.25, 100.0, 0.98, 0, 1, "ratio_stop_80.out"},    // a factor not applied
        {5, 1.25, 100.0, 0.0625, 2, 1, "ratio_fallback_80.out"},  // 20 yr halved four times
        {5, 1.25, 100.0, 0.25, 2, 1, "ratio_fallback_80.out"},    // 5 yr halved twice, or 0.125 doubled
        {5, 1.0, 97.0, 0.5, 1, 1, "ratio_fallback_97.out"},   // 97 sub-steps: only 1 divides
        {5, 1.5, 3.0, 0.5, 2, 1, "ratio_fallback_2.out"},     // ratio 3 above the 2 sub-steps
        {10, 1.0, 10.0, 1.0, 0, 1, "ratio_stop.out"},         // 10 sub-steps, ratio cut to 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nthermr) + " x " + std::to_string(c.delt) + " factor " +
                     std::to_string(c.stpfact));
        configure();
        st_->modcorevar.dlong = c.dlong;
        ice::newdelt(*st_, c.delt, -20000.0, 1, 0);
        st_->modnewdelt.stpfact(1) = c.stpfact;
        st_->modflags.isthermi = 7;
        const std::string want = *c.golden ? timestep_golden(c.golden) : "";
        if (c.ratio == 0) {
            const auto r = run_child([&] { ice::setthermotimestep(*st_, c.nthermr, 1); });
            EXPECT_EQ(r.status, 154);
            EXPECT_EQ(r.out, want);
            continue;
        }
        EXPECT_EQ(ice::setthermotimestep(*st_, c.nthermr, 1), c.ratio);
        EXPECT_EQ(st_->modflags.isthermi, c.isthermi);
        EXPECT_EQ(out_, want);
        EXPECT_EQ(log_, "");
        // Every attempt asks again and gets the same answer.
        if (c.isthermi == 1) {
            EXPECT_EQ(ice::setthermotimestep(*st_, c.nthermr, 1), c.ratio);
        }
    }
}

TEST_F(IceTimeStep, TwoFailureHalvingsOfA5YearStepReachARatioThatDoesNotDivide) {
    // 5 yr and the ratio 5 as the run script gives them: 20 sub-steps, one
    // each temperature step. Halved to 2.5 yr: 40 sub-steps, ratio 2. Halved
    // to 1.25 yr: 80 sub-steps and the ratio 3; the run goes on with 2.
    auto& st = *st_;
    st.modcorevar.dlong = 100.0;
    st.modnewdelt.tstepnw(0, 1) = 5.0;
    ice::newdelt(st, 5.0, -20000.0, 1, 0);
    EXPECT_EQ(ice::setthermotimestep(st, 5, 1), 1);
    double tstmp = 0.0;
    ASSERT_EQ(ice::icestepfailed(st, 1, -20000.0, -19995.0, 1, tstmp), FailedStep::Retry);
    EXPECT_EQ(ice::setthermotimestep(st, 5, 1), 2);
    ASSERT_EQ(ice::icestepfailed(st, 1, -20000.0, -19997.5, 1, tstmp), FailedStep::Retry);
    out_.clear();
    EXPECT_EQ(st.modicelegacy.ntice, 80);
    EXPECT_EQ(ice::setthermotimestep(st, 5, 1), 2);
    EXPECT_EQ(out_, timestep_golden("ratio_fallback_80.out"));
}

TEST_F(IceTimeStep, StartUpCheckOfTheTableStopsOnAnEntryWhoseRatioDoesNotDivide) {
    struct Case {
        const char* what;
        std::int32_t nthermr;
        double dlong;
        std::vector<double> table;  // entries 0..ntchng
        const char* golden;         // the stop, or nullptr when the table passes
    };
    const std::vector<Case> cases = {
        {"the bundled example", 5, 100.0, {1.0, 1.0}, nullptr},
        {"a 20 yr run-script step", 5, 100.0, {20.0, 1.0}, nullptr},
        {"a later entry of 1.25 yr", 5, 100.0, {1.0, 0.5, 1.25, 2.0}, "ratio_stop_80.out"},
        {"the run-script step 1.25 yr", 5, 100.0, {1.25}, "ratio_stop_80.out"},
        {"10 sub-steps, ratio cut to 4", 10, 10.0, {0.25, 1.0}, "ratio_stop.out"},
        {"no temperature steps", 0, 100.0, {1.25}, nullptr},
        {"negative ratio", -3, 100.0, {1.25}, nullptr},
        // newdelt refuses 0.3 yr when it comes into force, with its own message.
        {"an entry that does not fill the long step", 10, 10.0, {0.25, 0.3}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure();
        auto& st = *st_;
        auto& nd = st.modnewdelt;
        st.modcorevar.dlong = c.dlong;
        nd.ntchng(1) = static_cast<std::int32_t>(c.table.size()) - 1;
        for (std::size_t k = 0; k < c.table.size(); ++k) {
            nd.tstepnw(static_cast<std::int32_t>(k), 1) = c.table[k];
            if (k > 0) nd.itchng(static_cast<std::int32_t>(k), 1) = -290 + static_cast<std::int32_t>(k);
        }
        const double delt = st.modcorevar.delt;
        const std::int32_t ntice = st.modicelegacy.ntice;
        if (c.golden == nullptr) {
            ice::checkthermotable(st, c.nthermr);
        } else {
            const auto r = run_child([&] { ice::checkthermotable(st, c.nthermr); });
            EXPECT_EQ(r.status, 154);
            EXPECT_EQ(r.out, timestep_golden(c.golden));
        }
        // Nothing of the step in force changes and nothing is reported.
        EXPECT_EQ(st.modcorevar.delt, delt);
        EXPECT_EQ(st.modicelegacy.ntice, ntice);
        EXPECT_EQ(out_, "");
        EXPECT_EQ(log_, "");
    }
}

TEST_F(IceTimeStep, StartUpCheckAgreesWithTheRatioOfEachEntryInForce) {
    // For each step, the check of a table of that one entry passes exactly
    // when the ratio of the entry in force divides newdelt's sub-steps, and
    // its stop names the sub-steps and the ratio of the entry in force (the
    // line that a halved step prints instead). One long step covering the
    // whole run is among them.
    struct Run {
        double t0, tf, dlong;
        std::vector<double> steps;
    };
    const Run runs[] = {{-30000.0, 0.0, 100.0, {0.25, 0.3125, 1.25, 2.5, 5.0, 20.0}}, {-50.0, 0.0, 50.0, {1.25}}};
    int stops = 0, passes = 0;
    for (const auto& run : runs)
        for (const double dt : run.steps)
            for (const std::int32_t n : {3, 5, 7}) {
                SCOPED_TRACE(std::to_string(run.dlong) + " " + std::to_string(dt) + " " + std::to_string(n));
                configure();
                auto& st = *st_;
                st.modcorevar.t0 = run.t0;
                st.modcorevar.tf = run.tf;
                st.modcorevar.dlong = run.dlong;
                st.modnewdelt.tstepnw(0, 1) = dt;
                ice::newdelt(st, dt, run.t0, 1, 0);
                st.modnewdelt.stpfact(1) = 0.5;
                const std::int32_t used = ice::setthermotimestep(st, n, 1);
                if (out_.empty()) {
                    ++passes;
                    ice::checkthermotable(st, n);
                    continue;
                }
                ++stops;
                // "...; ntice, nthermr, used:" and the three values.
                std::int32_t ntice = 0, ratio = 0, used_line = 0;
                ASSERT_EQ(std::sscanf(out_.c_str() + out_.rfind(':') + 1, "%d %d %d", &ntice, &ratio, &used_line), 3);
                EXPECT_EQ(used_line, used);
                EXPECT_EQ(ntice, st.modicelegacy.ntice);
                char want[160];
                std::snprintf(want, sizeof want, " ERROR:::setThermoTimeStep: nthermr does not mod into ntice%12d%12d\n",
                              ntice, ratio);
                const auto check = run_child([&] { ice::checkthermotable(st, n); });
                EXPECT_EQ(check.status, 154);
                EXPECT_EQ(check.out, want);
            }
    EXPECT_GE(stops, 5);
    EXPECT_GE(passes, 10);
}

TEST_F(IceTimeStep, RetrySequenceDownToTheFloorThenAccepted) {
    auto& st = *st_;
    st.modnewdelt.istp(1) = 5;
    double tstmp = 0.0;
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(ice::icestepfailed(st, 1, -20000.0, -19999.0, 1, tstmp), FailedStep::Retry);
        EXPECT_EQ(st.modcorevar.delt, 1.0 / (1 << k));
        EXPECT_EQ(tstmp, 1.0 / (1 << k));
        EXPECT_EQ(st.modnewdelt.istp(1), 0);
    }
    EXPECT_EQ(st.modicelegacy.ntice, 640);
    EXPECT_EQ(st.modicelegacy.noconv(1), 0);
    // The halving to 0.0078125 yr is below the floor: accepted, step kept.
    EXPECT_EQ(ice::icestepfailed(st, 1, -20000.0, -19999.984375, 1, tstmp), FailedStep::Accept);
    EXPECT_EQ(tstmp, 0.0078125);
    EXPECT_EQ(st.modcorevar.delt, 0.015625);
    EXPECT_EQ(st.modnewdelt.stpfact(1), 0.015625);
    EXPECT_EQ(st.saved.icedynorv.ICNTTSTEPMIN, 1);
    EXPECT_EQ(st.saved.icedynorv.ICNTMINSTEPFAIL, 0);
    EXPECT_EQ(st.modicelegacy.noconv(1), 1);
    EXPECT_EQ(st.modicelegacy.iti(1), 1);
    EXPECT_EQ(st.modicelegacy.times(1, 1), -19999.984375);
    EXPECT_EQ(out_, timestep_golden("retry_sequence.out"));
    EXPECT_EQ(log_, timestep_golden("retry_sequence.71"));
}

TEST_F(IceTimeStep, NaNFailureThatCannotBeRetriedStops) {
    auto& nd = st_->modnewdelt;
    struct Case {
        const char* what;
        double table, stpfact;
    };
    // Where the halving falls below the floor, and at the minimum factor
    // (never accepted: NaN would reach the stored state and the restart file).
    const Case cases[] = {{"below the floor", 1.0, 0.015625}, {"minimum factor", 5.0, 0.00390625}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nd.tstepnw(0, 1) = c.table;
        nd.stpfact(1) = c.stpfact;
        double tstmp = 0.0;
        const auto r = run_child([&] { ice::icestepfailed(*st_, 1, -20000.0, -19999.0, 2, tstmp); });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ERROR:::minimum timestep failure with NaN, exiting run\n");
    }
    EXPECT_EQ(st_->saved.icedynorv.ICNTMINSTEPFAIL, 0);
}

TEST_F(IceTimeStep, FailuresAtTheMinimumFactorAcceptedUpToAHundred) {
    auto& st = *st_;
    st.modnewdelt.tstepnw(0, 1) = 5.0;
    st.modnewdelt.stpfact(1) = 0.00390625;
    ice::newdelt(st, 5.0 * 0.00390625, -20000.0, 1, 0);
    double tstmp = -1.0;
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(ice::icestepfailed(st, 1, -20000.0, -20000.0 + k * 0.01953125, 1, tstmp), FailedStep::Accept);
    EXPECT_EQ(tstmp, -1.0);
    EXPECT_EQ(st.modcorevar.delt, 0.01953125);
    EXPECT_EQ(st.saved.icedynorv.ICNTMINSTEPFAIL, 100);
    EXPECT_EQ(st.modicelegacy.noconv(1), 100);
    EXPECT_EQ(st.modicelegacy.iti(1), 99);  // the first 99 failure times are kept
    EXPECT_EQ(st.modicelegacy.times(99, 1), -20000.0 + 99 * 0.01953125);
    EXPECT_EQ(st.modicelegacy.times(100, 1), 0.0);
    EXPECT_EQ(out_, "");
    const auto r = run_child([&] { ice::icestepfailed(*st_, 1, -20000.0, -19990.0, 1, tstmp); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::>100 icedyn convergence failures at min timestep\n");
}

TEST_F(IceTimeStep, TstepminLineBelowAHundredAndEveryHundredth) {
    const struct {
        std::int32_t before;
        bool printed;
    } cases[] = {{0, true}, {98, true}, {99, true}, {100, false}, {198, false}, {199, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        st_->modnewdelt.stpfact(1) = 0.015625;
        st_->saved.icedynorv.ICNTTSTEPMIN = c.before;
        out_.clear();
        double tstmp = 0.0;
        EXPECT_EQ(ice::icestepfailed(*st_, 1, -20000.0, -19999.0, 1, tstmp), FailedStep::Accept);
        EXPECT_EQ(st_->saved.icedynorv.ICNTTSTEPMIN, c.before + 1);
        EXPECT_EQ(!out_.empty(), c.printed);
    }
}

}  // namespace
