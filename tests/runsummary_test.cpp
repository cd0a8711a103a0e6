// The end-of-run summary on a filled state: every line on standard output,
// channel 2 and channel 101 against gfortran's (tests/fortran/
// summary_lines.f90, inputs and outputs tests/data/output/summary_b.*), and
// the mean iteration count it stores.
#include "output/runsummary.hpp"

#include <gtest/gtest.h>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"
#include "support/output_fixture.hpp"

namespace {

using testsupport::ChannelCapture;
using testsupport::golden_output;

class RunSummary : public testsupport::FreshModel {
protected:
    // The values of summary_b.in on the writers' position-coded domain.
    void SetUp() override {
        FreshModel::SetUp();
        auto& st = *st_;
        testsupport::fill_output_fixture(st);
        auto& h = st.saved.harlin;
        h.NOTES.assign("summary case b");
        h.hf80k = 1.0;
        h.hf30k = 0.85;
        h.hf14k = 0.5;
        h.tnew = testsupport::kOutTime;
        h.sealevsave = -120.25;
        h.sealevsaved = true;
        st.modionames.topofn(1).assign("topo/b.dat");
        st.modionames.precfn(1).assign("prec_b.dat");
        st.modcorevar.delt = 0.125;
        st.modcorevar.sealevsc = -3.5;
        st.modicelegacy.tol = 0.0005;
        st.modicelegacy.alpha = 1.25;
        st.modicelegacy.ntiter(1) = 37;
        st.modicelegacy.iyconv(1) = 9;
        st.modicelegacy.noconv(1) = 3;
        st.modclimforce.rlapse = 6.5;
    }
};

TEST_F(RunSummary, EveryLineAsGfortranWritesIt) {
    ChannelCapture cap({fio::kStdout, 2, 101});
    ice::outrunsummary(*st_);
    EXPECT_EQ(cap[fio::kStdout], golden_output("summary_b.out"));
    EXPECT_EQ(cap[2], golden_output("summary_b.2"));
    EXPECT_EQ(cap[101], golden_output("summary_b.101"));
    EXPECT_EQ(st_->saved.harlin.AVCONVK(1), 37.0 / 9.0);
    EXPECT_EQ(st_->saved.harlin.AVCONVK(2), 0.0);
}

TEST_F(RunSummary, NoConvergedStepGivesAMeanOfZero) {
    st_->modicelegacy.iyconv(1) = 0;
    ChannelCapture cap({fio::kStdout, 2, 101});
    ice::outrunsummary(*st_);
    EXPECT_EQ(st_->saved.harlin.AVCONVK(1), 0.0);
    EXPECT_NE(cap[2].find("avg. convergence #:    0.00   0.00\n"), std::string::npos);
}

}  // namespace
