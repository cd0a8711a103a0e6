// The greenhouse-gas histories: which files each CO2 option reads, how many
// entries reach back to the start time, the CH4 column, and every stop with
// its report line. Console lines are gfortran's list-directed output of the
// same prints (tests/fortran/driver_forcing_lines.f90).
#include "driver/ghg.hpp"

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

using testsupport::FreshModelInWorkdir;
using testsupport::pad;
using testsupport::run_child;
using testsupport::with_console;
using testsupport::write_file;

// Lines of gfortran's part "ghg" of tests/data/driver_forcing_lines/out.
std::string ref(int n) { return testsupport::reference_part("driver_forcing_lines/out", "ghg", n, n); }
const std::string kCo2Line = ref(1);
const std::string kCh4Line = ref(3);

// Five entries at 100-year spacing; the lines after the third are not
// numbers, so a reader that goes past the entries a run needs fails.
const std::string kCo2File = "CO2 test history\n5 100.0\n280.5 later items ignored\n279.0\n270.25\nnot a number\n";
// Four entries at 200-year spacing: a first column that is not kept, then CH4.
const std::string kCh4File = "CH4 test history\n4 200\n-1.0 700.0\n-2.0 650.5\nnot a number\n";

// A history of n entries of value v at the given spacing.
std::string history(const std::string& title, int n, const std::string& dt, int lines, double v, bool ch4 = false) {
    std::string s = title + "\n" + std::to_string(n) + " " + dt + "\n";
    for (int k = 0; k < lines; ++k) s += (ch4 ? "0.0 " : "") + std::to_string(v) + "\n";
    return s;
}

class GreenhouseHistories : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        st_->modcorevar.t0 = -150.0;
    }
    std::string read(int ico2prop) {
        return with_console("", [&] { ice::readghg(*st_, ico2prop); });
    }
};

TEST_F(GreenhouseHistories, OptionBelowOneReadsNothing) {
    // No file exists: an option that opened one would end the run.
    for (int opt : {0, -3}) {
        EXPECT_EQ(read(opt), "");
        EXPECT_EQ(st_->modicetrad.dtco2, 0.0);
        EXPECT_EQ(st_->modicetrad.co2his(1), 0.0);
    }
}

TEST_F(GreenhouseHistories, Co2OnlyForOptionsOtherThanThree) {
    // -t0/dt = 1.5 rounds to 2: three entries, the one nearest t0 last.
    write_file("co2.kvo", kCo2File);
    for (int opt : {1, 2, 4}) {
        SCOPED_TRACE(opt);
        st_ = ice::make_model_state();
        st_->modcorevar.t0 = -150.0;
        EXPECT_EQ(read(opt), kCo2Line);  // pCH4.dat does not exist
        const auto& tr = st_->modicetrad;
        EXPECT_EQ(tr.dtco2, 100.0);
        EXPECT_EQ(tr.co2his(1), 280.5);
        EXPECT_EQ(tr.co2his(2), 279.0);
        EXPECT_EQ(tr.co2his(3), 270.25);
        EXPECT_EQ(tr.co2his(4), 0.0);
        EXPECT_EQ(tr.dtch4, 0.0);
    }
}

TEST_F(GreenhouseHistories, OptionThreeAddsCh4SecondColumn) {
    write_file("co2.kvo", kCo2File);
    write_file("pCH4.dat", kCh4File);
    // -t0/200 = 0.75 rounds to 1: two CH4 entries.
    EXPECT_EQ(read(3), ref(1) + ref(2) + ref(3));
    const auto& tr = st_->modicetrad;
    EXPECT_EQ(tr.dtch4, 200.0);
    EXPECT_EQ(tr.ch4his(1), 700.0);
    EXPECT_EQ(tr.ch4his(2), 650.5);
    EXPECT_EQ(tr.ch4his(3), 0.0);
    EXPECT_EQ(tr.co2his(3), 270.25);

    // Quiet: the file lines stay, the note goes.
    st_ = ice::make_model_state();
    st_->modcorevar.t0 = -150.0;
    st_->modflags.ifhead = 0;
    EXPECT_EQ(read(3), kCo2Line + kCh4Line);
}

TEST_F(GreenhouseHistories, StartAtOrAfterYearZeroReadsOnlyPresentDay) {
    // t0 = 0 gives one entry; t0 after year 0 gives a count of 1 or less,
    // which passes the range check against a count of 1 unclamped.
    for (double t0 : {0.0, 449.0, 1.0e12}) {
        SCOPED_TRACE(t0);
        st_ = ice::make_model_state();
        st_->modcorevar.t0 = t0;
        write_file("co2.kvo", "CO2 test history\n1 100.0\n300.0\nnot a number\n");
        EXPECT_EQ(read(1), kCo2Line);
        EXPECT_EQ(st_->modicetrad.co2his(1), 300.0);
        EXPECT_EQ(st_->modicetrad.co2his(2), 0.0);
    }
}

TEST_F(GreenhouseHistories, PresentDayLimitsPass) {
    for (double v : {260.0, 400.0}) {
        write_file("co2.kvo", history("CO2 test history", 3, "100.0", 3, v));
        st_ = ice::make_model_state();
        st_->modcorevar.t0 = -150.0;
        EXPECT_EQ(read(1), kCo2Line);
        EXPECT_EQ(st_->modicetrad.co2his(1), v);
    }
}

TEST_F(GreenhouseHistories, FullCapacityAccepted) {
    // 7991 spacings before year 0: 7992 entries, the capacity.
    st_->modcorevar.t0 = -7991.0 * 100.0;
    write_file("co2.kvo", history("CO2 test history", 7992, "100.0", 7992, 280.0));
    EXPECT_EQ(read(1), kCo2Line);
    EXPECT_EQ(st_->modicetrad.co2his(7992), 280.0);
}

struct StopCase {
    const char* what;
    double t0;
    std::string co2;
    std::string ch4;
    std::string line;
};

TEST_F(GreenhouseHistories, StopsWithTheirReports) {
    // A coarse CO2 history that any of these start times reaches.
    const std::string ok_co2 = history("CO2 test history", 3, "1.0e6", 3, 280.0);
    const std::vector<StopCase> cases = {
        // The count holds only 5 although more lines follow.
        {"co2 count below kdim", -500.0, history("CO2 test history", 5, "100.0", 8, 280.0), "",
         ref(4)},
        {"co2 capacity, before any entry is read", -7992.0 * 100.0, history("CO2 test history", 8000, "100.0", 3, 280.0), "",
         ref(5)},
        {"co2 present day rounds to 260", -150.0, history("CO2 test history", 5, "100.0", 3, 259.6), "",
         ref(6)},
        {"co2 present day above 400", -150.0, history("CO2 test history", 5, "100.0", 3, 400.5), "",
         ref(7)},
        {"co2 spacing 0", -150.0, history("CO2 test history", 5, "0.0", 3, 280.0), "",
         " ERROR:::co2.kvo time spacing dtco2 is not positive\n"},
        {"co2 spacing negative", -150.0, history("CO2 test history", 5, "-100.0", 3, 280.0), "",
         " ERROR:::co2.kvo time spacing dtco2 is not positive\n"},
        {"co2 count beyond the integer range", -150.0, history("CO2 test history", 5, "1e-300", 3, 280.0), "",
         " ERROR:::t0 is beyond co2.kvo range, entry count overflows\n"},
        {"ch4 count below kdim", -500.0, ok_co2, history("CH4 test history", 2, "200.0", 5, 700.0, true),
         " ERROR:::t0 is beyond pCH4.dat range:           4\n"},
        {"ch4 capacity", -3001.0 * 200.0, ok_co2, history("CH4 test history", 4000, "200.0", 5, 700.0, true),
         ref(9)},
        {"ch4 present day below 400", -150.0, ok_co2, history("CH4 test history", 4, "200.0", 4, 399.0, true),
         ref(10)},
        {"ch4 spacing 0", -150.0, ok_co2, history("CH4 test history", 4, "0", 4, 700.0, true),
         " ERROR:::pCH4.dat time spacing dtch4 is not positive\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("co2.kvo", c.co2);
        write_file("pCH4.dat", c.ch4);
        st_->modcorevar.t0 = c.t0;
        st_->modflags.ifhead = 0;
        const auto r = run_child([&] { ice::readghg(*st_, 3); });
        EXPECT_EQ(r.status, 154);
        // The report is the last console line.
        ASSERT_GE(r.out.size(), c.line.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(GreenhouseHistories, ShortFileEndsWithFileLayerReport) {
    write_file("co2.kvo", "CO2 test history\n8 100.0\n280.0\n");
    st_->modcorevar.t0 = -500.0;
    const auto r = run_child([&] { ice::readghg(*st_, 1); });
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("co2.kvo"), std::string::npos);
}

}  // namespace
