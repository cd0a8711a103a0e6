// The hybrid step on a small marine domain: the first-call set-up and its
// line (gfortran's own bytes), the failure switches for candidate steps
// around 0.025 yr, the sub-grid bed relief, the VASK temperatures refreshed
// only when flagged, the basal and depth-averaged velocities in levels 65
// and 2, and the result check's code 2 on a runaway thickness.
#include "dynamics/hybridicestep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/dyn_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using ice::ModelState;

constexpr int kNi = 14, kNj = 9;

std::string core_lines(const std::string& name) {
    return testsupport::read_file(std::string(TEST_DATA_DIR) + "/core/" + name + ".out");
}

class Hybridicestep : public ::testing::Test {
protected:
    std::unique_ptr<ModelState> st_ = testsupport::dyn_state(kNi, kNj);
    ModelState& st = *st_;
    ice::DomainWork& w = st.domwork;
    std::string out;

    void SetUp() override {
        fio::reset();
        auto& s = st;
        s.modflags.ifhead = 0;
        s.modbeddrag.powb = 3;
        s.modinparm.rmu = 1.0;
        s.modinparm.fslid = 0.7;
        s.modinparm.subensztrampf = 1.0;
        s.modinparm.subenswtbmn = 0.5;
        s.modinparm.subensexp = 10.0;
        s.modinparm.fnflow = 5.0;
        s.modcorevar.delt = 0.1;
        s.modcorevar.newrun(1) = 0;
        s.modnewdelt.stpfmin = 0.004;
        auto& r = s.modicerheology;
        r.dta = 0.01;
        for (int k = 0; k <= ice::nAexpmx; ++k) r.arrhen(k) = 2.4e-17 * std::exp(0.12 * std::min(-80.0 + 0.01 * k, 0.0));
        for (int j = 0; j <= kNj + 1; ++j)
            for (int i = 0; i <= kNi + 1; ++i) {
                w.hb(i, j) = 500.0 - 120.0 * i;
                w.Hn1(i, j) = (i >= 2 && i <= kNi - 1 && j >= 2 && j <= kNj - 1) ? (i <= 6 ? 1200.0 : 350.0) : 0.0;
                s.modbeddrag.cbeddragstore(i, j, 1) = 0.5;
            }
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                s.modbeddrag.hbstd(i, j, 1) = 40.0 + i;
                for (int k = 1; k <= ice::NCZ; ++k) s.modicetherm.tit(i, j, k) = -20.0 + 15.0 * (k - 1) / 64.0;
            }
        w.tstmp = 0.1;
        w.tnew = 1000.1;
        w.ifnewtvask = 1;
    }
    void TearDown() override { fio::reset(); }

    int step() {
        int ierr = -1;
        out.clear();
        fio::capture_output(fio::kStdout, &out);
        ice::hybridicestep(st, w, ierr, 1);
        fio::capture_output(fio::kStdout, nullptr);
        return ierr;
    }
};

TEST_F(Hybridicestep, FirstCallSetsUpOnceAndAdvancesTheDomain) {
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(out.substr(0, core_lines("dd0").size()), core_lines("dd0"));
    EXPECT_EQ(st.saved.hybridicestep.ISTARTHYB, 0);
    EXPECT_EQ(st.saved.hybridicestep.ISTARTKIHYB(1), 0);
    EXPECT_EQ(w.ifnewtvask, 0);
    EXPECT_EQ(st.modvaskvardyn.hbsd(3, 4), 43.0);
    EXPECT_EQ(st.modvaskvardyn.idies, 1);
    EXPECT_EQ(st.modvaskvardyn.idiea, 0);
    EXPECT_EQ(st.modvaskvardyn.idiec, 0);
    // Temperatures on the VASK levels from the 65 levels: surface -20, base -5.
    EXPECT_NEAR(w.tvask(3, 4, 0), -20.0, 1e-12);
    EXPECT_NEAR(w.tvask(3, 4, 13), -5.0, 1e-12);
    // The shelf moves seaward; levels 65 and 2 hold the parts of the step.
    EXPECT_GT(st.modiceuv.uat(9, 5), 0.0);
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i) {
            EXPECT_EQ(st.modiceuv.u(i, j, 65), w.ub(i, j));
            EXPECT_EQ(st.modiceuv.v(i, j, 65), w.vb(i, j));
            EXPECT_EQ(st.modiceuv.u(i, j, 2), st.modiceuv.uat(i, j));
            EXPECT_EQ(st.modiceuv.v(i, j, 2), st.modiceuv.vat(i, j));
        }
    // The second call prints no set-up line.
    w.tnew += 0.1;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(out.find("dd0"), std::string::npos);
}

TEST_F(Hybridicestep, FailureSwitchFollowsTheCandidateStep) {
    for (auto [tstmp, let] : {std::pair{0.025, 1}, {0.0249, 0}, {0.5, 1}}) {
        w.tstmp = tstmp;
        step();
        EXPECT_EQ(st.modvaskvardyn.iletfail, let) << tstmp;
    }
}

TEST_F(Hybridicestep, TemperaturesAreRefreshedOnlyWhenFlagged) {
    step();
    for (int k = 1; k <= ice::NCZ; ++k) st.modicetherm.tit(3, 4, k) = -30.0;
    w.tnew += 0.1;
    step();
    EXPECT_NEAR(w.tvask(3, 4, 0), -20.0, 1e-12);
    w.ifnewtvask = 1;
    w.tnew += 0.1;
    step();
    EXPECT_NEAR(w.tvask(3, 4, 0), -30.0, 1e-12);
    EXPECT_EQ(w.ifnewtvask, 0);
}

TEST_F(Hybridicestep, RunawayThicknessFailsWithCode2AndStillSetsTheLevels) {
    step();
    w.Hn1(4, 5) = 7000.0;  // too thick, or a rise of far more than 300 m
    w.tnew += 0.1;
    EXPECT_EQ(step(), 2);
    EXPECT_NE(out.find(": exit at time = "), std::string::npos);
    EXPECT_EQ(st.modiceuv.u(9, 5, 2), st.modiceuv.uat(9, 5));
}

}  // namespace
