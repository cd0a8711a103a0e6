// The time-step change and the bed relaxation: the step and the sub-steps
// of a long step, the stop for a step that does not fill it, the report and
// the time-step change log (gfortran's lines, tests/fortran/timestep_lines.f90),
// the relaxation coefficients against their closed forms, and the relaxed
// bed against hand-worked loads and the equilibrium it relaxes toward.
#include "dynamics/newdelt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/timestep_setup.hpp"

namespace {

using testsupport::run_child;
using testsupport::timestep_golden;
using TimeStepChange = testsupport::TimestepModel;

// |a - b| in units in the last place of b.
double ulps(double a, double b) {
    return std::abs(a - b) / (std::nextafter(std::abs(b), INFINITY) - std::abs(b));
}

TEST_F(TimeStepChange, StepThatMissesTheLongStepStops) {
    const auto r = run_child([&] { ice::newdelt(*st_, 0.3, -20000.0, 1, 0); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, timestep_golden("newdelt_stop.out"));
}

TEST_F(TimeStepChange, ReportAndLogLines) {
    ice::newdelt(*st_, 0.5, -20000.0, 1, 1);
    EXPECT_EQ(st_->modicelegacy.ntice, 20);
    ice::newdelt(*st_, 0.25, -19950.0, 1, 1);  // INT(-199.6) truncates toward zero
    EXPECT_EQ(st_->modcorevar.delt, 0.25);
    EXPECT_EQ(st_->modicelegacy.ntice, 40);
    EXPECT_EQ(st_->modicelegacy.nclim, 600);
    EXPECT_EQ(out_, timestep_golden("newdelt_log.out"));
    EXPECT_EQ(log_, timestep_golden("newdelt_log.71"));

    // Unreported: the same step and coefficients, nothing written.
    out_.clear();
    log_.clear();
    ice::newdelt(*st_, 0.125, -19900.0, 1, 0);
    EXPECT_EQ(st_->modicelegacy.ntice, 80);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(log_, "");
}

TEST_F(TimeStepChange, RunOfOneLongStep) {
    st_->modcorevar.t0 = -7.0;
    st_->modcorevar.tf = 0.0;  // 7 yr, shorter than the long step of 10
    ice::newdelt(*st_, 0.5, -7.0, 1, 0);
    EXPECT_EQ(st_->modicelegacy.nclim, 1);
    EXPECT_EQ(st_->modicelegacy.ntice, 14);
}

TEST_F(TimeStepChange, CoefficientsAgainstClosedForms) {
    auto& lg = st_->modicelegacy;
    ice::newdelt(*st_, 1.0, -20000.0, 1, 0);  // tau 3000 yr
    EXPECT_LE(ulps(lg.rk1, 5999.0 / 6001.0), 1.0);
    EXPECT_LE(ulps(lg.rk4, 2.0 / 6001.0), 1.0);
    EXPECT_LE(ulps(lg.rk2, 0.27575757575757576 / 6001.0), 1.0);
    EXPECT_EQ(lg.rk2, lg.rk3);
    // rk1 + rk4 = 1: a bed at its target with no load change stays put.
    EXPECT_NEAR(lg.rk1 + lg.rk4, 1.0, 1e-15);

    double r1, r2, r3, r4;
    ice::DomArr<std::int32_t> itop;
    itop(1) = 2;
    ice::setbed(r1, r2, r3, r4, 3000.0, 1.0, itop, 1, 1);  // forced 100 yr
    EXPECT_LE(ulps(r1, 199.0 / 201.0), 1.0);
    EXPECT_LE(ulps(r4, 2.0 / 201.0), 1.0);
    itop(1) = -1;
    ice::setbed(r1, r2, r3, r4, 3000.0, 1.0, itop, 0, 1);
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(r2, 0.0);
    EXPECT_EQ(r3, 0.0);
    EXPECT_EQ(r4, 1.0);
}

class BedRelaxation : public testsupport::TimestepModel {
protected:
    void SetUp() override {
        TimestepModel::SetUp();
        Hn1_ = std::make_unique<ice::HaloMap<double>>();
        hb_ = std::make_unique<ice::HaloMap<double>>();
        hb_->fill(7.0);
    }
    void relax() { ice::relaxbed(*st_, 1, *Hn1_, *hb_); }
    std::unique_ptr<ice::HaloMap<double>> Hn1_, hb_;
};

TEST_F(BedRelaxation, LoadsTowardTheInputBed) {
    auto& st = *st_;
    ice::newdelt(st, 1.0, -20000.0, 1, 0);
    const auto& lg = st.modicelegacy;
    const double K = (lg.rk2 + lg.rk3) / 2.0;
    const double w = 1028.0 / 910.0;
    struct Case {
        const char* what;
        double hpo, p, h, H1, load;  // load worked out by hand
    };
    const Case cases[] = {
        // 1000 m grounded on an input bed 100 m below sea level:
        // L = 2000 - 2 x 112.967 = 1774.07.
        {"grounded", 100.0, 100.0, 1000.0, 1000.0, 2000.0 - 2.0 * w * 100.0},
        // Floating ice on its input bed loads nothing beyond the water.
        {"floating", 100.0, 100.0, 50.0, 50.0, 0.0},
        // Open water over a bed that sank 10 m: the extra water column.
        {"open water", 100.0, 110.0, 0.0, 0.0, 2.0 * w * 10.0},
        // Land 500 m above sea level: the whole ice load.
        {"land", -500.0, -500.0, 300.0, 320.0, 620.0},
        // Input bed within 1 m of the water line: the larger of the load and
        // twice the flotation thickness.
        {"coast", 0.5, 0.5, 0.0, 0.0, 2.0 * w * 0.5},
    };
    int i = 1;
    for (const auto& c : cases) {
        st.modtopo.hpo(i, 3, 1) = c.hpo;
        st.modicefields.hp(i, 3) = c.p;
        st.modicefields.h(i, 3) = c.h;
        (*Hn1_)(i, 3) = c.H1;
        ++i;
    }
    st.modtopo.itop(1) = 3;
    relax();
    i = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double want = lg.rk1 * c.p + lg.rk4 * c.hpo + K * c.load;
        EXPECT_NEAR(st.modicefields.hp(i, 3), want, 1e-9);
        EXPECT_EQ((*hb_)(i, 3), -st.modicefields.hp(i, 3));
        ++i;
    }
    // The grounded column sinks by a time step's share (1 yr of 3000, over
    // the Crank-Nicolson denominator 6001/6000) of the isostatic depression
    // 0.2757... x L / 2 (the load counts both thicknesses).
    EXPECT_NEAR(st.modicefields.hp(1, 3) - 100.0,
                0.27575757575757576 * (1774.0695 / 2.0) * (1.0 / 3000.0) / (6001.0 / 6000.0), 1e-6);
}

TEST_F(BedRelaxation, EquilibriumUnderFullLoadStaysAndRangeAndHalo) {
    auto& st = *st_;
    st.modtopo.itop(1) = 0;
    ice::newdelt(st, 1.0, -20000.0, 1, 0);
    const int nip = st.modgridm.nip, njp = st.modgridm.njp;
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            const double H = 100.0 * ((i + j) % 7);
            st.modicefields.h(i, j) = H;
            (*Hn1_)(i, j) = H;
            st.modtopo.hpiso(i, j, 1) = -200.0 + i;
            st.modicefields.hp(i, j) = -200.0 + i + 0.27575757575757576 * H;  // in equilibrium
        }
    st.modicefields.hp(nip + 1, 2) = 55.0;  // outside the relaxed range
    st.modtopo.hpiso(4, 4, 1) = 0.0;
    st.modicefields.h(4, 4) = 0.0;
    (*Hn1_)(4, 4) = 0.0;
    st.modicefields.hp(4, 4) = 0.0;  // an exact 0 stays 0
    relax();
    for (int j = 0; j <= njp; ++j)
        for (int i = 0; i <= nip; ++i) {
            const double H = i == 4 && j == 4 ? 0.0 : 100.0 * ((i + j) % 7);
            const double want = (i == 4 && j == 4 ? 0.0 : -200.0 + i) + 0.27575757575757576 * H;
            ASSERT_NEAR(st.modicefields.hp(i, j), want, 1e-10) << i << " " << j;
        }
    EXPECT_EQ(st.modicefields.hp(nip + 1, 2), 55.0);
    EXPECT_EQ(st.modicefields.hp(4, 4), 0.0);
    // The bed elevation follows over the whole halo grid.
    EXPECT_EQ((*hb_)(nip + 1, 2), -55.0);
    EXPECT_EQ((*hb_)(161, 161), -st.modicefields.hp(161, 161));
}

TEST_F(BedRelaxation, NegativeTopographyOptionSetsTheTarget) {
    auto& st = *st_;
    st.modtopo.itop(1) = -1;
    ice::newdelt(st, 1.0, -20000.0, 1, 0);
    st.modtopo.hpiso(2, 2, 1) = 321.0;
    st.modicefields.hp(2, 2) = 17.0;
    st.modicefields.h(2, 2) = 900.0;
    (*Hn1_)(2, 2) = 950.0;
    relax();
    EXPECT_EQ(st.modicefields.hp(2, 2), 321.0);
}

TEST_F(BedRelaxation, RelaxationTimeNotAbove0StopsInsteadOfRelaxingAway) {
    // 0 gives no finite coefficients, -3000 relaxes the bed away from its
    // equilibrium.
    for (const double tau : {0.0, -3000.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(tau);
        st_->modicelegacy.tau = tau;
        ice::newdelt(*st_, 1.0, -20000.0, 1, 0);
        const auto r = run_child([&] { relax(); });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out,
                  " ERROR:::local bed relaxation (run-script record B4): the relaxation time tau must be > 0\n");
    }
}

}  // namespace
