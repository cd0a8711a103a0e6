// The result check of the hybrid step: each test and its lines, the limits
// exactly at 6500 m and at a 300 m rise, the first check of an attempt, the
// NaN tests over faces 1..ni, 1..nj, and the summary table with gfortran's
// own bytes for the same values (tests/fortran/core_lines.f90).
#include "dynamics/vaskconvcheck.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/tmpdir.hpp"

namespace {

using ice::ModelState;

std::string core_lines(const std::string& name) {
    return testsupport::read_file(std::string(TEST_DATA_DIR) + "/core/" + name + ".out");
}

class Vaskconvcheck : public ::testing::Test {
protected:
    std::unique_ptr<ModelState> st_ = ice::make_model_state();
    ModelState& st = *st_;
    ice::DomainWork& w = st.domwork;

    void SetUp() override {
        fio::reset();
        auto& g = st.modgridm;
        g.ni = 6;
        g.nj = 5;
        st.modcorevar.delt = 0.5;
        st.modnewdelt.stpfmin = 0.004;
        // The fixture of core_lines.f90.
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) {
                w.Hn1(i, j) = 100.0 * i + 7.25 * j + 0.125;
                w.hdn(i, j) = w.Hn1(i, j) - 50.0 * j;
                st.modiceuv.uat(i, j) = 10.0 * (i - 3.5) + j * 0.3;
                st.modiceuv.vat(i, j) = -5.0 * i + 2.5 * j;
                for (int k = 0; k <= 13; ++k) w.tvask(i, j, k) = -30.0 + 1.5 * k + 0.1 * i - 0.2 * j;
            }
        st.modvaskvardyn.muind(3, 4) = 17;
        st.modvaskvardyn.mvind(160, 0) = 23;  // the whole face grid counts
        w.ifhmxold = 0;
    }
    void TearDown() override { fio::reset(); }

    std::string check(double t, int& ierr) {
        w.tnew = t;
        std::string out;
        fio::capture_output(fio::kStdout, &out);
        ice::vaskconvcheck(st, w, st.modiceuv.uat, st.modiceuv.vat, ierr, 1);
        fio::capture_output(fio::kStdout, nullptr);
        return out;
    }
};

TEST_F(Vaskconvcheck, PassedStepAtAWholeCenturyPrintsTheTable) {
    int ierr = 0;
    EXPECT_EQ(check(-21000.0, ierr), core_lines("table"));
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w.ifhmxold, 1);
    EXPECT_EQ(w.hmxold, 600.0 + 36.25 + 0.125);
    // Half a year later: no table.
    EXPECT_EQ(check(-21000.5, ierr), "");
    EXPECT_EQ(ierr, 0);
}

TEST_F(Vaskconvcheck, FailedSolveSkipsTheTestsAndPrintsOnlyAtSmallSteps) {
    int ierr = 1;
    w.hmxold = 5.0;
    EXPECT_EQ(check(300.0, ierr), "");  // step 0.5 yr
    st.modcorevar.delt = 0.01;
    EXPECT_EQ(check(300.0, ierr), core_lines("table_small_step"));
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(w.ifhmxold, 0);
    EXPECT_EQ(w.hmxold, 5.0);
}

TEST_F(Vaskconvcheck, EachFailedTestPrintsItsLinesAndFailsWithCode2) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double t;
        int i, j;
        double h;        // thickness put at (i, j)
        double hmxold;   // previous largest thickness (< 0: none)
        double u, v;     // NaN put into uat(3, 3) / vat(2, 2) when NaN
    };
    for (const Case& k : {Case{"nan_h", -21000.0, 2, 2, nan, -1.0, 0.0, 0.0},
                          Case{"too_thick", -20999.5, 4, 3, 6500.5, -1.0, 0.0, 0.0},
                          Case{"jump", -20999.5, 2, 5, 2000.25, 1700.0, 0.0, 0.0},
                          Case{"nan_u", 12.5, 1, 1, 100.0, -1.0, nan, 0.0},
                          Case{"nan_v", 12.5, 1, 1, 100.0, -1.0, 0.0, nan}}) {
        SCOPED_TRACE(k.name);
        SetUp();
        w.Hn1(k.i, k.j) = k.h;
        if (k.hmxold >= 0.0) {
            w.ifhmxold = 1;
            w.hmxold = k.hmxold;
        }
        if (std::isnan(k.u)) st.modiceuv.uat(3, 3) = k.u;
        if (std::isnan(k.v)) st.modiceuv.vat(2, 2) = k.v;
        int ierr = 0;
        EXPECT_EQ(check(k.t, ierr), core_lines(k.name));
        EXPECT_EQ(ierr, 2);
        EXPECT_EQ(w.ifhmxold, 1);
    }
}

TEST_F(Vaskconvcheck, LimitsThemselvesPass) {
    int ierr = 0;
    w.Hn1(4, 3) = 6500.0;
    EXPECT_EQ(check(10.5, ierr), "");
    EXPECT_EQ(ierr, 0);
    // A rise of exactly 300 m passes, one of more fails and is stored.
    w.hmxold = 6200.0;
    EXPECT_EQ(check(11.0, ierr), "");
    EXPECT_EQ(ierr, 0);
    w.Hn1(4, 3) = 6000.0;
    w.hmxold = 5699.0;
    check(11.5, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(w.hmxold, 6000.0);
    // A drop of any size passes.
    ierr = 0;
    w.Hn1(4, 3) = 10.0;
    EXPECT_EQ(check(12.0, ierr), "");
    EXPECT_EQ(ierr, 0);
}

TEST_F(Vaskconvcheck, FirstCheckOfAnAttemptNeverFailsTheRiseTest) {
    int ierr = 0;
    w.hmxold = 0.0;  // left from an earlier attempt, not valid
    w.Hn1(2, 2) = 6000.0;
    EXPECT_EQ(check(1.5, ierr), "");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w.hmxold, 6000.0);
}

TEST_F(Vaskconvcheck, NaNOutsideTheCheckedFacesIsNotSeen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    st.modiceuv.uat(0, 3) = nan;
    st.modiceuv.vat(3, 0) = nan;
    int ierr = 0;
    EXPECT_EQ(check(7.5, ierr), "");
    EXPECT_EQ(ierr, 0);
}

}  // namespace
