// The scalar sea level: the start-up choice by option, the CO2-scaled sea
// level, and the Antarctic chronology with its boundaries, the ocean area and
// grounded ice of the stored state, the continuation case and the stops.
// Console lines are gfortran's output of the same prints
// (tests/fortran/driver_forcing_lines.f90).
#include "driver/sealevel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/gridfile.hpp"
#include "support/reference.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::file_prompt;
using testsupport::FreshWorkdir;
using testsupport::pad;
using testsupport::run_child;
using testsupport::with_console;
using testsupport::write_file;

constexpr double kCellArea = 2.5e9;  // 50 km cells

// Lines first..last of gfortran's part "sealevel" of
// tests/data/driver_forcing_lines/out.
std::string ref(int first, int last = 0) {
    return testsupport::reference_part("driver_forcing_lines/out", "sealevel", first, last > 0 ? last : first);
}
const std::string kInitZero = ref(1);
const std::string kNivmercFirst = ref(2, 4);
const std::string kNivmercLine = ref(5);

// Four entries 1 ka apart, oldest first, ending at 0 ka.
const std::string kChronology = "ANT chronology for tests\n4\n-3.0 10.0\n-2.0 8.0\n-1.0 4.0\n0.0 0.0\n";
const std::string kChronologyIntro = ref(9, 14);
const std::string kWarn = ref(17);

class ScalarSeaLevel : public FreshWorkdir {
protected:
    void SetUp() override {
        FreshWorkdir::SetUp();
        fresh();
    }

    // A 5 x 5 domain of 50 km cells with no ice on a bed 100 m above sea
    // level everywhere (halo included); the CO2 history of a run from -150.
    void fresh() {
        st_ = ice::make_model_state();
        auto& g = st_->modgridm;
        g.nxi(1) = 5;
        g.nyi(1) = 5;
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 5; ++i) g.dareaki(i, j, 1) = kCellArea;
        st_->modicestore.hps.fill(-100.0);
        st_->modcorevar.t0 = -150.0;
        st_->modicetrad.dtco2 = 100.0;
        st_->modicetrad.co2his(1) = 280.0;
        st_->modicetrad.co2his(2) = 275.0;
        st_->modicetrad.co2his(3) = 270.25;  // nint(1.5) + 1
    }
    std::string choose(int itype, int ico2prop, const std::string& script) {
        st_->modflags.itypesealev = itype;
        return with_console(script, [&] { ice::sealevchoice(*st_, ico2prop); });
    }
    // The next run-script line, to see how many the choice consumed.
    std::string next_line() {
        fio::FString<20> s;
        fio::read_list(fio::kStdin, {s});
        return std::string(s.trimmed());
    }

    std::unique_ptr<ice::ModelState> st_;
};

TEST_F(ScalarSeaLevel, OptionsBelowFourSkipOneLineAndKeepTheValue) {
    for (int opt : {0, 1, 3, -1}) {
        SCOPED_TRACE(opt);
        fresh();
        EXPECT_EQ(choose(opt, 1, "skipped line\nNEXT\n"), kInitZero);
        EXPECT_EQ(next_line(), "NEXT");
        // A continuation keeps its restart value.
        fresh();
        st_->modcorevar.newrun(1) = 0;
        st_->modcorevar.sealevsc = -35.5;
        choose(opt, 1, "skipped line\n");
        EXPECT_EQ(st_->modcorevar.sealevsc, -35.5);
    }
}

TEST_F(ScalarSeaLevel, OptionTwoScalesWithCo2) {
    // No ice: (270.25 - 280) x 16/87, also replacing a restart value.
    st_->modcorevar.newrun(1) = 0;
    st_->modcorevar.sealevsc = 12.0;
    st_->modflags.ifhead = 0;  // the first-call lines print whatever the echo switch
    EXPECT_EQ(choose(2, 1, "skipped line\nNEXT\n"),
              kNivmercFirst + kNivmercLine + ref(6));
    EXPECT_EQ(next_line(), "NEXT");
    EXPECT_DOUBLE_EQ(st_->modcorevar.sealevsc, -9.75 * 16.0 / 87.0);

    // Later calls print only their own line.
    const std::string again = with_console("", [&] { ice::nivmerc(*st_, -150.0, 280.0); });
    EXPECT_EQ(again, "timeka, sealevSc, sea3(pCO2) contribution for ANT:     -0.15    0.0    0.0\n");
    EXPECT_EQ(st_->modcorevar.sealevsc, 0.0);
}

TEST_F(ScalarSeaLevel, Co2ScaledLevelCountsAllIceOfTheActiveArea) {
    auto& hs = st_->modicestore.hs;
    hs(2, 2, 1) = 1000.0;
    hs(3, 3, 1) = 500.0;
    st_->modicestore.hps(3, 3, 1) = 2000.0;  // floating: counted too
    hs(0, 0, 1) = 9000.0;                    // halo and beyond ni: not counted
    hs(6, 3, 1) = 9000.0;
    with_console("", [&] { ice::nivmerc(*st_, -150.0, 270.25); });
    // S - 1500 m x 2.5e9 m2 x 0.91 / 3.61059e14 x 1.38
    EXPECT_DOUBLE_EQ(st_->modcorevar.sealevsc, -1.8061463304640917);
    EXPECT_NEAR(st_->modcorevar.sealevsc, -9.75 * 16.0 / 87.0 - 3.75e12 * 0.91 / 3.61059e14 * 1.38, 1e-12);
}

TEST_F(ScalarSeaLevel, OptionTwoWithoutCo2HistoryStops) {
    const auto r = run_child(
        [&] {
            st_->modflags.itypesealev = 2;
            ice::sealevchoice(*st_, 0);
        },
        "skipped line\n");
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, ref(20));
}

TEST_F(ScalarSeaLevel, ChronologyOnNewRunWithoutIceOrOcean) {
    write_file("ant.dat", kChronology);
    st_->modcorevar.t0 = -3000.0;
    const std::string out = choose(4, 0, "ant.dat\nNEXT\n");
    EXPECT_EQ(out, kChronologyIntro + ref(15, 16));
    EXPECT_EQ(next_line(), "NEXT");
    EXPECT_EQ(st_->modcorevar.sealevsc, -12.0);
    EXPECT_EQ(st_->saved.compsealeva.areaoceang0, 0.0);
}

TEST_F(ScalarSeaLevel, ChronologyEntryNearestTheTime) {
    write_file("ant.dat", kChronology);
    struct Case {
        double t;
        double sealev;
    };
    // Entry 1 up to just under half a spacing before the first time; the
    // last entry after the last time.
    const std::vector<Case> cases = {
        {-3000.0, -12.0}, {-3499.0, -12.0}, {-2600.0, -12.0}, {-2500.0, -9.6}, {-1400.0, -4.8}, {-500.0, 0.0}, {500.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        fresh();
        st_->modflags.ifhead = 0;
        double sl = 99.0;
        with_console("ant.dat\n", [&] { ice::compsealeva(*st_, c.t, sl); });
        EXPECT_DOUBLE_EQ(sl, c.sealev);
    }
}

TEST_F(ScalarSeaLevel, TimeAfterChronologyWarnsOnce) {
    write_file("ant.dat", kChronology);
    st_->modflags.ifhead = 0;
    double sl = 99.0;
    const std::string first = with_console("ant.dat\n", [&] { ice::compsealeva(*st_, 500.0, sl); });
    const std::string line = ref(18);
    EXPECT_NE(first.find(kWarn + line), std::string::npos);
    EXPECT_EQ(with_console("", [&] { ice::compsealeva(*st_, 500.0, sl); }), line);
    // A spacing so fine that the entry number is far beyond any integer is
    // still just after the chronology.
    fresh();
    st_->modflags.ifhead = 0;
    write_file("fine.dat", "fine\n2\n0.0 1.0\n1e-300 2.0\n");
    with_console("fine.dat\n", [&] { ice::compsealeva(*st_, 1000.0, sl); });
    EXPECT_EQ(sl, -1.2 * 2.0);
}

TEST_F(ScalarSeaLevel, OceanCellsAndGroundedIceOfTheStoredState) {
    write_file("ant.dat", kChronology);
    auto& hs = st_->modicestore.hs;
    auto& hps = st_->modicestore.hps;
    hps(1, 1, 1) = 200.0;  // open ocean
    hs(2, 2, 1) = 1000.0;  // grounded ice on land
    hs(3, 3, 1) = 100.0;   // floating: below 200 m x 1028/910 -> ocean, not ice
    hps(3, 3, 1) = 200.0;
    hs(0, 2, 1) = 5000.0;  // the halo does not count
    hps(6, 6, 1) = 500.0;
    st_->modflags.ifhead = 0;
    double sl = 99.0;
    const std::string out = with_console("ant.dat\n", [&] { ice::compsealeva(*st_, -1400.0, sl); });
    // -1.2 x 4 - 2.5e12 m3 x 910 / ((3.61059e14 + 2 x 2.5e9) x 1000)
    EXPECT_NEAR(sl, -4.8 - 2.5e12 * 0.91 / (3.61059e14 + 5e9), 1e-12);
    EXPECT_NE(out.find(ref(19)), std::string::npos);
}

TEST_F(ScalarSeaLevel, StartOceanAreaFromPresentDayBed) {
    // A present-day bed below sea level with no initial ice is ocean at the start.
    write_file("ant.dat", kChronology);
    st_->modtopo.hpo0pd(2, 4, 1) = 10.0;
    st_->modtopo.hpo0pd(7, 4, 1) = 10.0;  // outside the active area
    st_->modflags.ifhead = 0;
    double sl = 0.0;
    with_console("ant.dat\n", [&] { ice::compsealeva(*st_, -3000.0, sl); });
    EXPECT_EQ(st_->saved.compsealeva.areaoceang0, kCellArea);
}

TEST_F(ScalarSeaLevel, ContinuationKeepsRestartValue) {
    write_file("ant.dat", kChronology);
    st_->modcorevar.newrun(1) = 0;
    st_->modcorevar.sealevsc = -42.25;
    st_->modcorevar.t0 = -9000.0;  // before the chronology: not checked
    const std::string out = choose(4, 0, "ant.dat\n");
    EXPECT_EQ(out, kChronologyIntro + " init sealevel set to   -42.250000000000000     \n");
    EXPECT_EQ(st_->modcorevar.sealevsc, -42.25);

    // A continuation that resets to the inputs computes it afresh.
    fresh();
    st_->modcorevar.newrun(1) = -1;
    st_->modcorevar.sealevsc = -42.25;
    st_->modcorevar.t0 = -3000.0;
    st_->modflags.ifhead = 0;
    choose(4, 0, "ant.dat\n");
    EXPECT_EQ(st_->modcorevar.sealevsc, -12.0);
}

TEST_F(ScalarSeaLevel, FullChronologyAccepted) {
    std::string f = "full\n5000\n";
    for (int k = 0; k < 5000; ++k) f += std::to_string(k - 4999) + ".0 1.0\n";
    write_file("ant.dat", f);
    st_->modflags.ifhead = 0;
    st_->modcorevar.t0 = -4999000.0;
    choose(4, 0, "ant.dat\n");
    EXPECT_EQ(st_->saved.compsealeva.ntime, 5000);
    EXPECT_EQ(st_->modcorevar.sealevsc, -1.2);
}

TEST_F(ScalarSeaLevel, ChronologyStops) {
    struct Case {
        const char* what;
        std::string file;
        double t0;
        std::string line;
    };
    const std::string dim = " ERROR:::ANTsealev input dimension/range problem in compsealevA\n";
    // The lines after the count are not entries: a reader that stored any
    // would end with the file layer's report instead.
    const std::vector<Case> cases = {
        {"one entry", "c\n1\nnot an entry\n", -3000.0, dim},
        {"5001 entries", "c\n5001\nnot an entry\n", -3000.0, dim},
        {"half a spacing before the first time", kChronology, -3500.0,
         " ERROR:::ANT sealev itime is <1, ie before input data set in compsealevA\n"},
        {"spacing 0", "c\n3\n-2.0 1.0\n-2.0 1.0\n0.0 1.0\n", -1000.0,
         " ERROR:::AnT -1*sealevel chronology time spacing is not positive in compsealevA, file ant.dat\n"},
        {"spacing negative", "c\n2\n0.0 1.0\n-1.0 1.0\n", -1000.0,
         " ERROR:::AnT -1*sealevel chronology time spacing is not positive in compsealevA, file ant.dat\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("ant.dat", c.file);
        st_->modflags.ifhead = 0;
        st_->modflags.itypesealev = 4;
        st_->modcorevar.t0 = c.t0;
        const auto r = run_child([&] { ice::sealevchoice(*st_, 0); }, "ant.dat\n");
        EXPECT_EQ(r.status, 154);
        ASSERT_GE(r.out.size(), c.line.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
