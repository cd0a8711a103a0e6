// A model state set up for the ice time-step control: a 10 x 10 grid of
// 20 km cells, a run from -30000 to 0 in long steps of 10 yr (600 of them),
// the run script's step of 1 yr as the only table entry and the start-up
// values of the control; standard output and the time-step change log of
// domain 1 (channel 71) captured. The golden lines are gfortran's own
// (tests/fortran/timestep_lines.f90).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

inline std::string timestep_golden(const std::string& name) {
    return read_file(std::string(TEST_DATA_DIR) + "/timestep/" + name);
}

class TimestepModel : public FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        configure();
    }
    // The set-up above on the same state: a fresh file layer and captures,
    // the time-step control and its saved values back at their start.
    void configure() {
        fio::reset();
        auto& st = *st_;
        auto& sv = st.saved.icedynorv;
        sv.UMX(1) = 1000.0;
        sv.VMX(1) = 1000.0;
        sv.ICNTTSTEPMIN = 0;
        sv.ICNTMINSTEPFAIL = 0;
        st.saved.seticetimestep.ISTARTCFL = 1;
        set_current_grid(st, 10, 10);
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                st.modgridm.dxu(i, j) = 20000.0;
                st.modgridm.dyv(i, j) = 20000.0;
            }
        st.modcorevar.t0 = -30000.0;
        st.modcorevar.tf = 0.0;
        st.modcorevar.dlong = 10.0;
        st.modcorevar.delt = 1.0;
        st.modicelegacy.nclim = 600;
        st.modicelegacy.tau = 3000.0;
        st.modtopo.itop(1) = 1;
        auto& nd = st.modnewdelt;
        nd.tstepnw(0, 1) = 1.0;
        nd.ntchng(1) = 0;
        nd.tstepnw(1, 1) = 0.0;
        nd.itchng(1, 1) = 0;
        nd.istmx = 20;  // INT(200/dlong + 0.1)
        nd.stpfmin = 0.004;
        nd.ktcur(1) = 0;
        nd.stpfact(1) = 1.0;
        nd.istp(1) = 0;
        out_.clear();
        log_.clear();
        fio::capture_output(fio::kStdout, &out_);
        fio::capture_output(71, &log_);
    }
    void TearDown() override {
        fio::capture_output(fio::kStdout, nullptr);
        fio::capture_output(71, nullptr);
        FreshModel::TearDown();
    }
    std::string out_, log_;
};

}  // namespace testsupport
