// The domain initialisation on a 5 x 5 grid for every start mode: the bed
// from a position-coded topography file (value 100 j + i at cell (i, j)) or
// flat, the stored state by the mode (the restart file is gfortran's
// reference dump, tests/data/restart_golden_5x5.bin), the derived fields and
// counters, the run-script record it consumes and its console lines.
#include "state/initice.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "support/restart_golden.hpp"
#include "support/tmpdir.hpp"

namespace {

using namespace testsupport;

constexpr int kN = kGoldenN;
constexpr double kIceToMantle = 0.27575757575757576;
constexpr double kPrefill = 5.5;  // what every derived field holds before the call

const std::string kRestartLines = " restart time from restart file: tymRestartFile=   -12345.500000000000       ki=  "
                                  "          1\n restart file sealevSc is  -0.33333333333333331     \n"
                                  " Tc restart about to read in Tcs and Gbs\n";
// gfortran's lines (tests/data/restart_lines/out).
const std::string kResetLine = testsupport::reference_line("restart_lines/out", 11);

// The topography file of the 5 x 5 grid: 7 x 7 values with the halo ring.
std::string topo_file() {
    GridHeader h;
    h.niin = kN + 2;
    h.njin = kN + 2;
    return grid_header(h) + grid_rows(0, kN + 1, 0, kN + 1, code_of) + "111\n";
}

// An hp0 correction file of order 0 whose bed is 1 everywhere.
std::string corr_file() {
    GridHeader h;
    h.code = "6 0 0.0";
    return "0\n" + grid_header(h) + grid_rows(1, kN, 1, kN, [](int, int) { return std::string("0 1"); });
}

double topo(int i, int j) { return 100.0 * j + i; }
bool in_section(int i, int j) { return i <= kN + 1 && j <= kN + 1; }

class Initice : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        set_current_grid(*st_, kN, kN);
        auto& g = st_->modgridm;
        g.dphid = 0.5;
        g.dthed = 0.5;
        st_->modflags.ifhead = 0;
        st_->modcorevar.t0 = kGoldenTime;
        st_->modtopo.itop(1) = 1;
        st_->modionames.topofn(1).assign("topo.txt");
        write_file("topo.txt", topo_file());
        write_file("corr.txt", corr_file());
        for (auto* f : {&st_->modtopo.hpo, &st_->modtopo.hpospd, &st_->modtopo.hpiso, &st_->modicestore.hs,
                        &st_->modicestore.hps, &st_->modicestore.hs0, &st_->modicestore.hlls,
                        &st_->modicestore.hplls})
            f->fill(kPrefill);
        st_->modflags.ifcoldstartice(1) = 5;
        auto& leg = st_->modicelegacy;
        leg.noconv(1) = 3;
        leg.iyconv(1) = 4;
        leg.ntiter(1) = 5;
        leg.cflm(1) = 6.0;
        leg.ddimm(1) = 7.0;
        leg.times.fill(8.0);
    }

    // Runs initice with `script` on standard input, checks that it consumed
    // exactly one record, and returns the console.
    std::string run(std::int32_t newrun, std::int32_t ihpt0, const std::string& script = "skipped line\n") {
        st_->modcorevar.newrun(1) = newrun;
        ice::DomArr<std::int32_t> flags;
        flags(1) = ihpt0;
        return with_console_exact(script, [&] { ice::initice(*st_, flags, 1); });
    }

    // Checks a halo-grid field of domain 1: `want` on the section, the
    // prefill beyond it.
    void expect_section(const ice::HaloMapK<double>& f, const std::function<double(int, int)>& want,
                        const char* name) {
        long wrong = 0;
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i)
                if (f(i, j, 1) != (in_section(i, j) ? want(i, j) : kPrefill)) ++wrong;
        EXPECT_EQ(wrong, 0) << name;
    }

    // The derived fields and the counters, given what the stored thickness
    // was before any reset (`h_eq`) and what thickness and bed are at the end.
    void expect_derived(const std::function<double(int, int)>& h_eq, const std::function<double(int, int)>& hs,
                        const std::function<double(int, int)>& hps) {
        const auto& t = st_->modtopo;
        const auto& s = st_->modicestore;
        expect_section(s.hs, hs, "hs");
        expect_section(s.hps, hps, "hps");
        expect_section(t.hpiso, [&](int i, int j) { return t.hpo(i, j, 1) - kIceToMantle * h_eq(i, j); }, "hpiso");
        expect_section(s.hlls, hs, "hlls");
        expect_section(s.hplls, hps, "hplls");
        const auto& leg = st_->modicelegacy;
        EXPECT_EQ(leg.noconv(1), 0);
        EXPECT_EQ(leg.iyconv(1), 0);
        EXPECT_EQ(leg.ntiter(1), 0);
        EXPECT_EQ(leg.cflm(1), -1e20);
        EXPECT_EQ(leg.ddimm(1), -1e20);
        for (int k = 1; k <= ice::NTIMESMX; ++k) ASSERT_EQ(leg.times(k, 1), 0.0);
    }
};

const auto zero = [](int, int) { return 0.0; };

TEST_F(Initice, FlatBedNewRunSkipsTheCorrectionLine) {
    st_->modtopo.itop(1) = 0;
    for (const int ifhead : {1, 0}) {
        SCOPED_TRACE(ifhead);
        st_->modflags.ifhead = ifhead;
        // The line would name the correction file; none is asked for.
        const std::string out = run(1, 1, "corr.txt\n");
        EXPECT_EQ(out, ifhead == 1 ? testsupport::reference_line("restart_lines/out", 10) : "");
        for (const auto* f : {&st_->modtopo.hpo, &st_->modtopo.hpospd, &st_->modicestore.hs0})
            for (const double v : f->flat()) ASSERT_EQ(v, 0.0);
        expect_derived(zero, zero, zero);
        EXPECT_EQ(st_->modflags.ifcoldstartice(1), 5);
    }
    EXPECT_FALSE(std::filesystem::exists("fort.31"));
}

TEST_F(Initice, NewRunStartsWithNoIceOnTheInputBed) {
    // Without and with the hp0 correction (order 0, bed 1: interior - 1).
    for (const int ihpt0 : {0, 1}) {
        SCOPED_TRACE(ihpt0);
        run(1, ihpt0, ihpt0 == 1 ? "corr.txt\n" : "corr.txt is not read\n");
        const auto bed = [&](int i, int j) {
            const bool interior = i >= 1 && i <= kN && j >= 1 && j <= kN;
            return ihpt0 == 1 && interior ? topo(i, j) - 1.0 : topo(i, j);
        };
        expect_section(st_->modtopo.hpo, bed, "hpo");
        expect_derived(zero, zero, bed);
        EXPECT_EQ(st_->modflags.ifcoldstartice(1), 0);
    }
    EXPECT_FALSE(std::filesystem::exists("fort.31"));
}

TEST_F(Initice, ContinuationTakesTheStoredStateFromTheRestartFile) {
    for (const int newrun : {0, -5}) {
        SCOPED_TRACE(newrun);
        fio::reset();
        write_file("fort.31", golden_restart_bytes());
        EXPECT_EQ(run(newrun, 0), kRestartLines);
        expect_derived(golden_hs, golden_hs, golden_hps);
        expect_golden_thermal_and_control(*st_);
        EXPECT_EQ(st_->modcorevar.t0, kGoldenTime);
    }
}

TEST_F(Initice, ModeMinusOneResetsThicknessAndBedAfterTheEquilibriumBed) {
    write_file("fort.31", golden_restart_bytes());
    // The reset line shows whatever the echo switch holds.
    EXPECT_EQ(run(-1, 0), kRestartLines + kResetLine);
    expect_derived(golden_hs, zero, topo);
    expect_golden_thermal_and_control(*st_);
}

TEST_F(Initice, KeepModeTouchesNoStoredField) {
    const auto two = [](int, int) { return 2.0; };
    const auto three = [](int, int) { return 3.0; };
    for (const int newrun : {2, 7}) {
        SCOPED_TRACE(newrun);
        for (int j = 0; j <= kN + 1; ++j)
            for (int i = 0; i <= kN + 1; ++i) {
                st_->modicestore.hs(i, j, 1) = 2.0;
                st_->modicestore.hps(i, j, 1) = 3.0;
            }
        st_->modcorevar.sealevsc = 4.0;
        st_->modnewdelt.stpfact(1) = 0.5;
        st_->modnewdelt.ktcur(1) = 6;
        EXPECT_EQ(run(newrun, 0), "");
        expect_derived(two, two, three);
        EXPECT_EQ(st_->modcorevar.sealevsc, 4.0);
        EXPECT_EQ(st_->modnewdelt.stpfact(1), 0.5);
        EXPECT_EQ(st_->modnewdelt.ktcur(1), 6);
    }
    EXPECT_FALSE(std::filesystem::exists("fort.31"));
}

TEST_F(Initice, ContinuationStops) {
    struct Case {
        const char* what;
        int ni;
        bool file;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"restart file of another grid", 6, true, 154,
         " restart time from restart file: tymRestartFile=   -12345.500000000000       ki=            1\n"
         " nirst,ni,njrst,nj: " + li(5) + li(6) + li(5) + li(5) + "\n ERROR:::restart file has ni,nj mismatch\n"},
        {"no restart file", 5, false, 2, ""},
    };
    st_->modtopo.itop(1) = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("fort.31");
        if (c.file) write_file("fort.31", golden_restart_bytes());
        auto& g = st_->modgridm;
        g.ni = c.ni;
        g.nip = c.ni + 1;
        const auto r = run_child(
            [&] {
                st_->modcorevar.newrun(1) = 0;
                ice::DomArr<std::int32_t> flags;
                ice::initice(*st_, flags, 1);
            },
            "skipped line\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (!c.file) {
            EXPECT_NE(r.err.find("fort.31"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
