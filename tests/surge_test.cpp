// Surge diagnostics: the gate flux worked out by hand, the threshold phase,
// the surge-event detector as a table of flux sequences, the running
// statistics against a two-pass computation, the run-statistics block at the
// run end, small grids, and the gate fluxes outside the running paths.
#include "output/surge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"

namespace {

using ice::DiagnolissqSaved;

constexpr double kTimeinit = -180000.0;

// A model state on a square grid of 10 km cells (1e8 m2), with the channels
// of the surge diagnostics and standard output collected in strings.
class Surge : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        grid(160, 160, 1e4);
        st_->modcorevar.delt = 1.0;
        fio::capture_output(fio::kStdout, &out_);
        fio::capture_output(249, &series_);
        fio::capture_output(101, &results_);
    }
    void TearDown() override {
        fio::capture_output(fio::kStdout, nullptr);
        fio::capture_output(249, nullptr);
        fio::capture_output(101, nullptr);
        FreshModel::TearDown();
    }

    void grid(int ni, int nj, double dx) {
        testsupport::set_current_grid(*st_, ni, nj);
        st_->modgridm.dxg.fill(dx);
        st_->modgridm.dyg.fill(dx);
        st_->modgridm.darea.fill(dx * dx);
    }

    // Ice h (m) with speed u (m/yr, every level) and basal temperature tb
    // over columns i0..i1 and rows j0..j1.
    void ice(int i0, int i1, int j0, int j1, double h, double u, double tb = -10.0) {
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                st_->modicefields.h(i, j) = h;
                st_->modicetherm.tit(i, j, 65) = tb;
                for (int k = 1; k <= 65; ++k) st_->modiceuv.u(i, j, k) = u;
            }
    }
    // The whole box: west part (97..120) and east part (121..144), rows 73..88.
    void box(double hw, double he, double u, double tb = -10.0) {
        ice(97, 120, 73, 88, hw, u, tb);
        ice(121, 144, 73, 88, he, u, tb);
    }

    void thr(double t) {
        ice::diagnolissqthr(*st_, t, kTimeinit, st_->modicefields.h, st_->modiceuv.u, hothr_);
    }
    void call(double t, int flag) {
        ice::diagnolissq(*st_, t, tf_, kTimeinit, st_->modicefields.h, st_->modiceuv.u, flag, hothr_);
    }
    DiagnolissqSaved& sv() { return st_->saved.diagnolissq; }

    double hothr_ = 20.0;
    double tf_ = 0.0;
    std::string out_, series_, results_;
};

// u = 200 m/yr at all 65 levels and h = 1000 m on rows 73..88 of column 120,
// 10 km cells: 1e-9 x 10000 x 16 x 200 x 1000 = 32 km3/yr.
TEST_F(Surge, GateFluxWorkedByHand) {
    ice(120, 120, 73, 88, 1000.0, 200.0);
    ice(120, 120, 72, 72, 5000.0, 900.0);  // outside the gate rows
    ice(119, 119, 73, 88, 5000.0, 900.0);  // outside the gate column
    thr(-200000.0);
    EXPECT_DOUBLE_EQ(st_->saved.diagnolissqthr.RMICFLUX, 32.0);

    // Westward flow counts with its magnitude.
    ice(120, 120, 73, 88, 1000.0, -200.0);
    thr(-199999.0);
    EXPECT_DOUBLE_EQ(st_->saved.diagnolissqthr.RMICFLUX, 32.0);
    EXPECT_EQ(st_->saved.diagnolissqthr.NTSTEP, 2);
}

// NSUC = int(20 / delt), fixed at the first call, at least 1.
TEST_F(Surge, EventCallCountFromTheTimeStep) {
    struct Case {
        double delt;
        int nsuc;
    };
    for (const Case c : {Case{1.0, 20}, Case{0.5, 40}, Case{2.5, 8}, Case{25.0, 1}, Case{3.0, 6}}) {
        sv() = DiagnolissqSaved{};
        st_->modcorevar.delt = c.delt;
        call(-1000.0, 0);
        EXPECT_EQ(sv().NSUC, c.nsuc) << "delt " << c.delt;
        st_->modcorevar.delt = 0.1;  // a later change of the step leaves it
        call(-999.0, 0);
        EXPECT_EQ(sv().NSUC, c.nsuc) << "delt " << c.delt;
    }
}

}  // namespace
