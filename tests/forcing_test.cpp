// The forcing report: the heat-flux windows and scaling options, the
// greenhouse-gas forcing of each CO2 option (CO2 190 ppm, the CH4 term), the
// surge counter, the lookups after year 0 and without a history, and the
// CO2-option banner. Console lines are gfortran's output of the same prints
// (tests/fortran/driver_forcing_lines.f90).
#include "driver/forcing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/reference.hpp"

namespace {

using testsupport::FreshModel;
using testsupport::with_console;

// Lines first..last of gfortran's part "forcing" of
// tests/data/driver_forcing_lines/out.
std::string ref(int first, int last = 0) {
    return testsupport::reference_part("driver_forcing_lines/out", "forcing", first, last > 0 ? last : first);
}

// The three temperature lines at the time t (as list-directed output
// writes it); at -2000 years they are gfortran's lines 1..3.
std::string temmo_lines(const std::string& t) {
    return " temmo(5,9,4)   0.0000000000000000       " + t + "     \n" +
           " temmo(5,9,5)   0.0000000000000000       " + t + "     \n" +
           " temmo(31,31,10)   0.0000000000000000       " + t + "     \n";
}

class ForcingReport : public FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        auto& tr = st_->modicetrad;
        tr.dtco2 = 1000.0;
        tr.co2his(1) = 280.0;
        tr.co2his(2) = 250.0;
        tr.co2his(3) = 190.0;
        tr.dtch4 = 1000.0;
        tr.ch4his(1) = 700.0;
        tr.ch4his(2) = 650.0;
        tr.ch4his(3) = 600.0;
        st_->modcorevar.sealevsc = -60.5;
        st_->modcorevar.dlong = 100.0;
        set_.ico2prop = 2;
        set_.ihaveorbit = 1;
        set_.dradSea = 2.0;  // sea-level term -60.5 x 2 / 121 = -1
        set_.ohfact = 1.0;
        set_.drad = 0.5;
        set_.hf80k = 0.9;
        set_.hf30k = 0.8;
        set_.hf14k = 0.7;
    }
    std::string report(double tym) {
        return with_console("", [&] { ice::forcingreport(*st_, set_, tym); });
    }
    ice::ForcingSettings set_;
};

TEST_F(ForcingReport, Co2At190ppm) {
    EXPECT_EQ(report(-2000.0), ref(1, 4));
    EXPECT_EQ(temmo_lines("-2000.0000000000000"), ref(1, 3));
    // 6 ln(190/300), by hand -2.74055
    EXPECT_NEAR(st_->saved.forcing.DELRAD, -2.7405504, 1e-7);
    EXPECT_EQ(st_->saved.forcing.kco2, 3);
    EXPECT_EQ(st_->saved.forcing.co2, 190.0);

    // Quiet, or an orbital option outside 1..3: no forcing line.
    st_->modflags.ifhead = 0;
    EXPECT_EQ(report(-2000.0), ref(1, 3));
    st_->modflags.ifhead = 1;
    set_.ihaveorbit = 4;
    EXPECT_EQ(report(-2000.0), ref(1, 3));
}

TEST_F(ForcingReport, OptionThreeAddsMethaneTerm) {
    set_.ico2prop = 3;
    EXPECT_EQ(report(-2000.0), ref(5) + ref(1, 3) + ref(6));
    // x = 9 - log10(600) = 6.2218; ((0.158 x - 1.39) x - 1.65) x + 25.73 = -0.28957
    EXPECT_NEAR(st_->saved.forcing.DELRAD, 6.0 * std::log(190.0 / 300.0) - 0.2895740, 1e-7);
}

TEST_F(ForcingReport, OptionsWithoutCo2Forcing) {
    // Option 1 reads the history for the record but keeps its forcing at 0;
    // 4 uses the zero energy-balance field; 0 and others give 0.
    for (int opt : {0, 1, 4, 5, -2}) {
        SCOPED_TRACE(opt);
        set_.ico2prop = opt;
        st_->modflags.ifhead = 0;
        report(-2000.0);
        EXPECT_EQ(st_->saved.forcing.DELRAD, 0.0);
    }
}

TEST_F(ForcingReport, HeatFluxWindowsAtTheirBoundaries) {
    st_->modflags.ifhead = 0;
    struct Case {
        double tym;
        double hfaca;
    };
    // Each window holds its upper end.
    const std::vector<Case> cases = {
        {-130000.0, 1.0}, {-115000.0, 1.0}, {-114999.0, 0.9}, {-80000.0, 0.9}, {-79999.0, 0.8},
        {-30000.0, 0.8},  {-29999.0, 0.7},  {-14000.0, 0.7},  {-13999.0, 1.0}, {0.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tym);
        report(c.tym);
        EXPECT_EQ(st_->saved.forcing.hfaca, c.hfaca);
    }
}

TEST_F(ForcingReport, HeatFluxScaling) {
    st_->modflags.ifhead = 0;
    set_.ohfact = 1.5;
    report(-50000.0);
    EXPECT_EQ(st_->saved.forcing.hfaca, 1.5 * 0.8);
    set_.ohfact = -0.3;
    for (double tym : {-120000.0, -50000.0, 0.0}) {
        report(tym);
        EXPECT_EQ(st_->saved.forcing.hfaca, 0.3);
    }
    // 10.1 .. 20: the schedule keeps its factor, scaled, then replaced by
    // the CO2 rule ((190 - 280)/90)(1 - hf14k) + 1.
    set_.ohfact = 15.0;
    report(-2000.0);
    EXPECT_DOUBLE_EQ(st_->saved.forcing.hfaca, 1.0 - 0.3);
}

TEST_F(ForcingReport, SurgeCounter) {
    set_.ohfact = 25.0;
    set_.ico2prop = 0;
    set_.ihaveorbit = 4;
    st_->modflags.ifhead = 0;  // the banners print whatever the echo switch
    EXPECT_EQ(report(-120000.0),
              ref(8, 9) + temmo_lines("-120000.00000000000") + ref(11));
    EXPECT_EQ(temmo_lines("-120000.00000000000").substr(0, ref(10).size()), ref(10));
    EXPECT_EQ(st_->saved.forcing.hfaca, 1.0);
    EXPECT_EQ(report(-119900.0),
              temmo_lines("-119900.00000000000") +
                  ref(12));
    EXPECT_EQ(st_->saved.forcing.ifHein, 0);
}

TEST_F(ForcingReport, NoHistoryGivesZeroCo2AndRecord) {
    set_.ico2prop = 0;
    set_.ohfact = 15.0;
    set_.ihaveorbit = 2;
    const std::string out = report(-2000.0);
    EXPECT_NE(out.find(ref(13)), std::string::npos);
}

TEST_F(ForcingReport, AfterYearZeroReadsPresentDay) {
    // nint(-1.5) = -2: entry 1 is read, the record printed is -1.
    set_.ico2prop = 1;
    set_.ihaveorbit = 3;
    const std::string out = report(1500.0);
    EXPECT_NE(out.find(ref(14)), std::string::npos);
}

TEST_F(ForcingReport, FirstReportBannerOfOptionFour) {
    set_.ico2prop = 4;
    st_->modflags.ifhead = 0;
    const std::string banner = ref(15);
    EXPECT_EQ(report(-2000.0), banner + ref(1, 3));
    EXPECT_EQ(report(-2000.0), ref(1, 3));
}

TEST(Co2Banner, ConsoleThenChannelTwo) {
    struct Case {
        int opt;
        std::string line;
    };
    const std::vector<Case> cases = {{0, ref(16)},
                                     {1, ref(17)},
                                     {2, ref(18)},
                                     {3, ""},
                                     {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opt);
        fio::reset();
        std::string ch2;
        fio::capture_output(2, &ch2);
        const std::string out = with_console("", [&] { ice::co2banner(c.opt); });
        fio::capture_output(2, nullptr);
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(ch2, c.line);
    }
    fio::reset();
}

}  // namespace
