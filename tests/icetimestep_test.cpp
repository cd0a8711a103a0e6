// The ice time-step control driven by tables of cases, without the hybrid
// step: the step choice of a long step (table step, step factor and its
// doubling, scheduled changes, the flow-speed limit and its floor, a table
// index from another run), the temperature-step ratio, and the decision
// after a failed sub-step (retry sequence, accepted failures, counters,
// stops). Console and log lines are gfortran's (tests/fortran/timestep_lines.f90).
#include "dynamics/icetimestep.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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
    struct Case {
        std::int32_t nthermr;
        double delt, dlong;
        std::int32_t ratio, isthermi;
    };
    const Case cases[] = {
        {0, 1.0, 10.0, 1000, 0},   // off
        {-2, 1.0, 10.0, 1000, 0},  // off
        {4, 0.5, 10.0, 4, 1},      // 2 yr as asked
        {2, 0.5, 10.0, 2, 1},      // exactly 1 yr
        {8, 0.5, 8.0, 8, 1},       // exactly 4 yr
        {1, 0.25, 10.0, 4, 1},     // raised to 1 yr
        {1, 0.3, 9.0, 3, 1},       // raised to about 1 yr: NINT(3.33)
        {10, 1.0, 12.0, 4, 1},     // cut to 4 yr
        {2, 10.0, 20.0, 1, 1},     // a 10 yr step: NINT(0.4) = 0 raised to 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nthermr) + " x " + std::to_string(c.delt));
        st_->modcorevar.dlong = c.dlong;
        ice::newdelt(*st_, c.delt, -20000.0, 1, 0);
        st_->modflags.isthermi = 7;
        EXPECT_EQ(ice::setthermotimestep(*st_, c.nthermr), c.ratio);
        EXPECT_EQ(st_->modflags.isthermi, c.isthermi);
    }
    st_->modcorevar.dlong = 10.0;
    ice::newdelt(*st_, 1.0, -20000.0, 1, 0);  // 10 sub-steps, ratio cut to 4
    const auto r = run_child([&] { ice::setthermotimestep(*st_, 10); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, timestep_golden("ratio_stop.out"));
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
