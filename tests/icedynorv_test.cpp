// The domain step: the net balance and ice-free test of a sub-step and whole
// coupled runs of the model
// in process (an ice-free domain, a small continent that grows an ice sheet
// with a shelf, and the continuation of a run from its restart file).
#include "dynamics/icedynorv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <memory>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/continent.hpp"
#include "support/fixtures.hpp"
#include "support/gridfile.hpp"
#include "support/runscript.hpp"
#include "support/thermo_setup.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::continent_script;
using testsupport::coupled_script;
using testsupport::lines_starting;
using testsupport::mask_file;
using testsupport::read_file;
using testsupport::run_in_process;
using testsupport::Script;
using testsupport::TmpDir;
using testsupport::with_console;
using testsupport::write_common_inputs;
using testsupport::write_continent;
using testsupport::write_file;

// ---------------------------------------------------------------------------
// Net balance and ice-free test.

class IceFree : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        testsupport::set_current_grid(*st_, 6, 5);
        st_->modmbpass.agdm.fill(-1.0);
        st_->modgb.gb.fill(0.0);
    }
};

TEST_F(IceFree, NetBalanceIsSurfacePlusBasalAndAnIceFreeDomainIsFoundSo) {
    auto& st = *st_;
    st.modmbpass.agdm(2, 3) = 0.25;
    st.modgb.gb(2, 3) = -0.5;
    st.modgb.gb(4, 4) = -0.125;
    EXPECT_TRUE(ice::icefree(st));
    EXPECT_EQ(st.modmbshare.agd(2, 3), 0.25 + -0.5);
    EXPECT_EQ(st.modmbshare.agd(4, 4), -1.0 + -0.125);
    EXPECT_EQ(st.modmbshare.agd(6, 5), -1.0);
}

struct HoldsCase {
    const char* what;
    double h, agdm;
    bool icefree;
};

class IceFreeHolds : public IceFree, public ::testing::WithParamInterface<HoldsCase> {};

// One cell (3, 3) of an otherwise ice-free domain with no gain.
TEST_P(IceFreeHolds, OneCellDecides) {
    const auto& c = GetParam();
    auto& st = *st_;
    st.modicefields.h(3, 3) = c.h;
    st.modmbpass.agdm(3, 3) = c.agdm;
    EXPECT_EQ(ice::icefree(st), c.icefree) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IceFreeHolds,
    ::testing::Values(HoldsCase{"thin ice", 0.02, -1.0, true}, HoldsCase{"ice above 0.02 m", 0.0200001, -1.0, false},
                      HoldsCase{"gain of 0.01 m/yr", 0.0, 0.01, true},
                      HoldsCase{"gain above 0.01 m/yr", 0.0, 0.0100001, false},
                      HoldsCase{"a little ice and a gain", 0.01, 0.011, false},
                      HoldsCase{"no ice, no balance", 0.0, 0.0, true}));

TEST_F(IceFree, ThinCellsAreClearedOnlyBesideIceFreeNeighboursInSweepOrder) {
    auto& st = *st_;
    auto& h = st.modicefields.h;
    // A lone trace of ice with no gain is cleared.
    h(2, 2) = 1e-19;
    // Two traces side by side in a row: the western one sees its eastern
    // neighbour still at 1e-19 < 1e-18, so both go.
    h(4, 2) = 5e-19;
    h(5, 2) = 5e-19;
    // A trace beside real ice stays.
    h(2, 4) = 1e-19;
    h(3, 4) = 50.0;
    // A trace with a gain stays (and does not make the domain hold ice).
    h(5, 4) = 1e-19;
    st.modmbpass.agdm(5, 4) = 0.005;
    // A neighbour in the halo ring counts like any other.
    h(6, 5) = 1e-19;
    h(7, 5) = 1.0;
    EXPECT_FALSE(ice::icefree(st));
    EXPECT_EQ(h(2, 2), 0.0);
    EXPECT_EQ(h(4, 2), 0.0);
    EXPECT_EQ(h(5, 2), 0.0);
    EXPECT_EQ(h(2, 4), 1e-19);
    EXPECT_EQ(h(5, 4), 1e-19);
    EXPECT_EQ(h(6, 5), 1e-19);
}

// ---------------------------------------------------------------------------
// Whole coupled runs in process.

TEST(IcedynorvRun, IceFreeDomainSkipsTheHybridStepOnEverySubStepAndStillStepsTheTemperatures) {
    TmpDir dir;
    write_common_inputs();
    // Every cell is open ocean held ice-free by the mass balance.
    write_file("till.dat", mask_file(10, 10, [](int, int) { return 0; }));
    Script s = coupled_script();
    s.a2 = "0 0 0 2 1";
    s.g1 = "'till.dat'";
    s.d1 = "0.1 10.0";
    s.d8 = "-1010.0 -990.0 1";
    fio::reset();
    auto st = ice::make_model_state();
    const std::string out = with_console(s.text(), [&] { ice::harlin(*st); });
    fio::reset();
    ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out;

    // One line per sub-step with its end time (tstart + delt) + (n - 1) delt:
    // 2 long steps of 100 sub-steps.
    const auto lines = lines_starting(out, " ish0==1 no ice, skipping icedyn at tnew: ");
    ASSERT_EQ(lines.size(), 200u);
    int differs = 0;
    for (int l = 0; l < 2; ++l) {
        const double tstart = -1010.0 + 10.0 * l;
        for (int n = 1; n <= 100; ++n) {
            const double want = (tstart + 0.1) + (n - 1) * 0.1;
            if (want != tstart + n * 0.1) ++differs;
            const std::string& line = lines[static_cast<std::size_t>(100 * l + n - 1)];
            const double got = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << line;
        }
    }
    EXPECT_GT(differs, 0);  // the order of the sum shows in some sub-steps

    // Every sub-step counts as converged; thickness and net balance stay 0.
    EXPECT_EQ(st->modicelegacy.iyconv(1), 200);
    EXPECT_EQ(st->modicelegacy.noconv(1), 0);
    for (double x : st->modicefields.h.flat()) ASSERT_EQ(x, 0.0);
    for (double x : st->modicestore.hs.flat()) ASSERT_EQ(x, 0.0);
    for (double x : st->modmbshare.agd.flat()) ASSERT_EQ(x, 0.0);
    // The temperature steps ran: the ratio 2 is raised to 10 ice steps (1 yr),
    // and the long step ending at -1000 prints the statistics.
    EXPECT_EQ(st->modflags.isthermi, 1);
    EXPECT_NE(st->modicetherm.tcs(5, 5, 66, 1), 0.0);
    EXPECT_NE(out.find(" dtCFL reduction factor is "), std::string::npos);
    EXPECT_EQ(st->saved.icedynorv.ISTART, 0);
    EXPECT_EQ(st->saved.icedynorv.UMX(1), -100.0);  // no cell thicker than 100 m
}

TEST(IcedynorvRun, SmallContinentGrowsIceThatReachesTheSeaAndFloats) {
    TmpDir dir;
    write_continent();
    std::unique_ptr<ice::ModelState> st;
    Script s = continent_script("-120000.0 -119400.0 1");
    s.a1 = "4 0 1 0";  // with the summary
    const std::string out = run_in_process(s, st);
    ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out.substr(out.size() - 2000);
    // The summary closes the run, after the last pass.
    const auto summary = out.find("HARLIN1 DONE.");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_GT(summary, out.rfind("tym, "));

    const auto& h = st->modicefields.h;
    const auto& fl = st->moddiagno.iffloat;
    double hmax = 0.0;
    int floating = 0, glfaces = 0;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 12; ++i) {
            hmax = std::max(hmax, h(i, j));
            if (h(i, j) > 1.0 && fl(i, j) == 1) ++floating;
            if (i < 12 && h(i, j) > 1.0 && h(i + 1, j) > 1.0 && fl(i, j) != fl(i + 1, j)) ++glfaces;
        }
    EXPECT_GT(hmax, 500.0);
    EXPECT_GT(floating, 0);  // a shelf
    EXPECT_GT(glfaces, 0);   // grounding-line faces
    // The held-ice-free ocean stays free of ice.
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(h(12, j), 0.0) << j;
    // The bed sinks under the ice.
    EXPECT_GT(st->modicestore.hps(3, 5, 1), -300.0);
    // Channels of the output schedule.
    for (const char* f : {"fort.21", "fort.91", "fort.92", "fort.123", "fort.124", "fort.127", "fort.249"})
        EXPECT_FALSE(read_file(f).empty()) << f;
}

// The lines of a text file.
std::vector<std::string> lines_of(const std::string& file) { return lines_starting(read_file(file), ""); }

// True when the records that a continuation wrote on a channel are the last
// records the uninterrupted run wrote there. The header lines that a writer
// puts before its first record of a run (the same at the start of both
// files) are left out.
bool same_records(const std::vector<std::string>& whole, const std::vector<std::string>& cont) {
    std::size_t k = 0;
    while (k < cont.size() && k < whole.size() && cont[k] == whole[k]) ++k;
    const std::size_t n = cont.size() - k;
    if (n == 0 || n > whole.size()) return false;
    return std::equal(cont.begin() + static_cast<std::ptrdiff_t>(k), cont.end(),
                      whole.end() - static_cast<std::ptrdiff_t>(n));
}

TEST(IcedynorvRun, ContinuationFromTheRestartFileReproducesTheUninterruptedRun) {
    TmpDir dir;
    write_continent();
    const std::vector<std::string> channels = {"fort.21", "fort.91", "fort.92", "fort.123", "fort.124", "fort.127",
                                               "fort.249"};
    std::unique_ptr<ice::ModelState> st;
    // Uninterrupted: 4 long steps.
    const std::string whole = run_in_process(continent_script("-120000.0 -119600.0 1"), st);
    ASSERT_NE(whole.find("ORV successful end of RUN EXIT"), std::string::npos) << whole;
    const std::string rst_whole = read_file("fort.31");
    std::vector<std::vector<std::string>> recs_whole;
    for (const auto& f : channels) {
        recs_whole.push_back(lines_of(f));
        std::filesystem::remove(f);
    }
    // The first 2 long steps, then 2 more from the restart file they wrote.
    run_in_process(continent_script("-120000.0 -119800.0 1"), st);
    for (const auto& f : channels) std::filesystem::remove(f);
    const std::string cont = run_in_process(continent_script("-119800.0 -119600.0 0"), st);
    ASSERT_NE(cont.find("ORV successful end of RUN EXIT"), std::string::npos) << cont;
    EXPECT_TRUE(read_file("fort.31") == rst_whole);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const auto recs = lines_of(channels[c]);
        EXPECT_FALSE(recs.empty()) << channels[c];
        EXPECT_TRUE(same_records(recs_whole[c], recs)) << channels[c];
    }
}

TEST(IcedynorvRun, NaNFailureThatCannotBeRetriedStopsAndKeepsTheLastGoodRestartFile) {
    TmpDir dir;
    write_continent();
    // Steps of 4 yr: every halving keeps a temperature-step ratio that
    // divides the long step (a 5-yr step halved four times would not).
    Script first = continent_script("-120000.0 -119900.0 1");
    first.d1 = "4.0 100.0";
    std::unique_ptr<ice::ModelState> st;
    run_in_process(first, st);
    // A thickness of 1e30 m in a cell with ice of the stored state, which
    // the ice step turns into NaN (a restart file holding NaN is refused).
    std::string rst = read_file("fort.31");
    const std::size_t hs_at = 2 * (4 + 8 + 4) + 4, cell = 5 * 14 + 4;  // record 3, halo cell (4, 5)
    const double huge = 1e30;
    ASSERT_GT(rst.size(), hs_at + 8 * (cell + 1));
    std::memcpy(rst.data() + hs_at + 8 * cell, &huge, 8);
    write_file("fort.31", rst);

    Script s = continent_script("-119900.0 -119800.0 0");
    s.d1 = "4.0 100.0";
    const auto r = testsupport::run_child([&] {
        auto child = ice::make_model_state();
        ice::harlin(*child);
    }, s.text());
    EXPECT_EQ(r.status, 154) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    EXPECT_NE(r.out.find(" ERROR:::minimum timestep failure with NaN, exiting run\n"), std::string::npos)
        << r.out.substr(r.out.size() > 1500 ? r.out.size() - 1500 : 0);
    // The step was halved from 4 yr down to the last step above 0.0125 yr,
    // each change in the time-step change log; the stop comes before the
    // store, so the restart file is the one the run started from.
    const auto log = lines_starting(read_file("fort.71"), "");
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log.back(), "       -1199   1.5625000000000000E-002");
    EXPECT_EQ(read_file("fort.31"), rst);
}

// ---------------------------------------------------------------------------
// The ice cold start, reached through the domain step of a new run whose
// cold-start switch is set after the start-up.

// Land 500 m above sea level on the 10 x 10 grid of 50-km cells, hard bed
// throughout, the cold climate of the continent.
void write_dome_inputs() {
    write_continent();
    testsupport::GridHeader gh;
    gh.code = "3 0 0.0";
    gh.niin = 12;
    gh.njin = 12;
    gh.spacing = "5.0 5.0";
    write_file("topo.dat", testsupport::grid_header(gh) +
                               testsupport::grid_rows(0, 11, 0, 11, [](int, int) { return std::string("-500.0"); }) +
                               "111\n");
    write_file("till.dat", mask_file(10, 10, [](int, int) { return 1; }));
}

// One long step of 10 yr in ice steps of 1 yr (temperature steps of
// `stepratio` ice steps, 0 for none) from -120000, a new run (1) or the
// continuation (0) of one, with a restart dump at the end.
Script dome_script(const std::string& stepratio, double t0, int newrun) {
    Script s = coupled_script();
    s.a1 = "4 0 0 0";
    s.a2 = "0 0 0 2 1";
    s.a4 = stepratio;
    s.d3 = "1";
    s.g1 = "'till.dat'";
    s.d1 = "1.0 10.0";
    std::ostringstream d8;
    d8 << t0 << ".0 " << t0 + 10.0 << ".0 " << newrun;
    s.d8 = d8.str();
    return s;
}

// A dome of ice 1500 m thick at the centre of the grid and 4 cells in
// radius, symmetric about the faces i = 5 and j = 5.
double dome(int i, int j) {
    const double x = i - 5.5, y = j - 5.5;
    return 1500.0 * std::sqrt(std::max(0.0, 1.0 - (x * x + y * y) / 16.0));
}

// The run of script s. After its start-up the stored thickness becomes the
// dome when `put_dome` (ice on the bed of a new run), and the cold-start
// switch of domain 1 becomes `sw` unless that is -1.
std::string dome_run(const Script& s, bool put_dome, int sw, std::unique_ptr<ice::ModelState>& st) {
    fio::reset();
    st = ice::make_model_state();
    std::string out = with_console(s.text(), [&] {
        ice::harlinstartup(*st);
        if (put_dome)
            for (int j = 0; j <= 11; ++j)
                for (int i = 0; i <= 11; ++i) st->modicestore.hs(i, j, 1) = dome(i, j);
        if (sw >= 0) st->modflags.ifcoldstartice(1) = sw;
        ice::harlinrun(*st);
    });
    fio::reset();
    return out;
}

// The run's console without the lines that carry the processor time.
std::string without_cpu_times(const std::string& out) {
    std::string r;
    for (const auto& l : lines_starting(out, ""))
        if (l.find("preicedyn") == std::string::npos && l.find("posticedyn") == std::string::npos) r += l + "\n";
    return r;
}

TEST(IcedynorvColdStart, WithoutTemperatureStepsTheColdStartLeavesShallowIceVelocitiesAndConductionProfiles) {
    // With the temperature steps off nothing but the cold start moves the
    // temperatures or the previous-step velocities: the stored state at the
    // end of the first long step shows what it did.
    TmpDir dir;
    write_dome_inputs();
    std::unique_ptr<ice::ModelState> cold, plain;
    const Script s = dome_script("0", -120000, 1);
    const std::string out = dome_run(s, true, 1, cold);
    ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out.substr(out.size() - 2000);
    EXPECT_EQ(out.find("thermequil"), std::string::npos) << out;  // every equilibration came to rest
    dome_run(s, true, 0, plain);
    ASSERT_EQ(cold->modflags.isthermi, 0);

    // Previous-step velocities from the shallow-ice kernels of the initial
    // dome: outward from the summit, the same on both sides and both ways,
    // no sliding (the sliding constants are 0), within the limit, and on
    // every level bint's integral of the rate factor from the base (kept
    // for the run) times the one factor of the face. The rate-factor table
    // carries the prefactor of the hybrid core's scaled units, while the
    // kernels take the surface slope over metres: the speeds come out near
    // 1e-25 m/yr, as the kernels give them.
    const auto& uo = cold->modicestore.uolds;
    const auto& vo = cold->modicestore.volds;
    const auto& bz = cold->domwork.BZU;
    int faces = 0;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 9; ++i) {
            const double us = uo(i, j, 1, 1);
            if (dome(i, j) < 200.0 || dome(i + 1, j) < 200.0) continue;
            if (i == 5) {  // the faces through the summit
                EXPECT_LT(std::fabs(us), 1e-12 * uo(6, j, 1, 1));
                continue;
            }
            ++faces;
            EXPECT_EQ(us > 0.0, i > 5) << i << "," << j;
            EXPECT_LE(std::fabs(us), 2000.0);
            EXPECT_NEAR(uo(10 - i, j, 1, 1), -us, 1e-9 * std::fabs(us)) << i << "," << j;
            EXPECT_NEAR(vo(j, i, 1, 1), us, 1e-9 * std::fabs(us)) << i << "," << j;
            EXPECT_EQ(uo(i, j, 65, 1), 0.0);
            ASSERT_GT(bz(i, j, 1), 0.0);
            for (int k = 1; k <= 65; ++k)
                ASSERT_NEAR(uo(i, j, k, 1), bz(i, j, k) * (us / bz(i, j, 1)), 1e-12 * std::fabs(us))
                    << i << "," << j << " level " << k;
        }
    EXPECT_GT(faces, 20);
    for (double x : plain->modicestore.uolds.flat()) ASSERT_EQ(x, 0.0);

    // The closing equilibration after the last sub-step held the end
    // geometry (the temperature step's previous thickness is the end
    // thickness, which the mass balance of ten years has moved), with no
    // velocities on the 65 levels. Every column of ice whose steady
    // conduction profile stays below the pressure-melting point settled on
    // that profile, which conducts the geothermal flux to its surface, and
    // the bed below conducts the flux linearly; the thicker columns reach
    // the pressure-melting point at the base and melt it. Without the cold
    // start the columns keep the isothermal start of a new run.
    const auto& T = cold->modicetherm.tcs;
    const auto& Tp = plain->modicetherm.tcs;
    int frozen = 0, melting = 0;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 10; ++i) {
            const double H = cold->modicestore.hs(i, j, 1);
            EXPECT_EQ(cold->saved.thermo.HOLD(i, j, 1), H) << i << "," << j;
            if (H < 300.0) continue;
            EXPECT_NE(H, dome(i, j));
            EXPECT_EQ(Tp(i, j, 65, 1), Tp(i, j, 1, 1));
            EXPECT_GT(T(i, j, 65, 1), Tp(i, j, 65, 1) + 5.0);
            const double G = cold->modbedtherm.ghf(i, j, 1), Ts = T(i, j, 1, 1), pmp = -0.00087 * H;
            double depth = 0.0;
            for (int m = 1; m <= 17; ++m) {
                depth += cold->modbedtherm.dz(m);
                EXPECT_NEAR(T(i, j, 65 + m, 1), T(i, j, 65, 1) + depth * G / cold->modbedtherm.tkb, 0.01)
                    << "bed level " << m;
            }
            if (testsupport::steady_conduction(Ts, G, H) > pmp) {
                ++melting;
                EXPECT_NEAR(T(i, j, 65, 1), pmp, 0.01) << i << "," << j;
                EXPECT_LT(cold->modgb.gbs(i, j, 1), 0.0) << i << "," << j;
                continue;
            }
            ++frozen;
            for (int k = 1; k <= 65; ++k)
                EXPECT_NEAR(T(i, j, k, 1), testsupport::steady_conduction(Ts, G, (k - 1) * H / 64.0), 0.01)
                    << "column " << i << "," << j << " level " << k;
            EXPECT_EQ(cold->modgb.gbs(i, j, 1), 0.0);
        }
    EXPECT_GT(frozen, 10);
    EXPECT_GT(melting, 10);
}

TEST(IcedynorvColdStart, WithTemperatureStepsTheColdStartWarmsTheBaseOfTheDome) {
    TmpDir dir;
    write_dome_inputs();
    std::unique_ptr<ice::ModelState> cold, plain;
    const Script s = dome_script("2", -120000, 1);
    const std::string out = dome_run(s, true, 1, cold);
    ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out.substr(out.size() - 2000);
    EXPECT_EQ(out.find("thermequil"), std::string::npos) << out;
    dome_run(s, true, 0, plain);
    ASSERT_EQ(cold->modflags.isthermi, 1);
    const auto& T = cold->modicetherm.tcs;
    const auto& Tp = plain->modicetherm.tcs;
    int columns = 0;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 10; ++i) {
            const double H = cold->modicestore.hs(i, j, 1);
            if (H < 300.0) continue;
            ++columns;
            // Ten years of temperature steps from the start of a new run
            // leave columns near the isothermal start; the equilibrated
            // columns are far warmer at the base, up to the pressure-melting
            // point.
            const double Ts = T(i, j, 1, 1);
            EXPECT_LT(Tp(i, j, 65, 1), Tp(i, j, 1, 1) + 5.0) << i << "," << j;
            EXPECT_GT(T(i, j, 65, 1), Tp(i, j, 65, 1) + 5.0) << i << "," << j;
            EXPECT_GT(T(i, j, 65, 1), Ts + 10.0) << i << "," << j;
            EXPECT_LE(T(i, j, 65, 1), -0.00087 * H + 1e-9) << i << "," << j;
        }
    EXPECT_GT(columns, 20);
}

// The files a run writes, by name: the restart file and the channels.
std::vector<std::string> run_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("fort.", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IcedynorvColdStart, TheRunIsUnchangedWhenTheSwitchIsOffOrTheRunContinues) {
    // The switch at 0 for a new run, and set for a continuation run: the
    // cold start never runs, and the run writes what it writes without
    // the switch, byte for byte.
    TmpDir dir;
    write_dome_inputs();
    std::unique_ptr<ice::ModelState> st;
    dome_run(dome_script("2", -120000, 1), true, -1, st);
    const std::string restart = read_file("fort.31");
    struct Case {
        const char* what;
        Script s;
        bool put_dome;
        int sw;
    };
    const Case cases[] = {{"new run, switch 0", dome_script("2", -120000, 1), true, 0},
                          {"continuation, switch 1", dome_script("2", -119990, 0), false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> outs;
        for (int sw : {-1, c.sw}) {
            for (const auto& f : run_files()) std::filesystem::remove(f);
            write_file("fort.31", restart);
            const std::string out = dome_run(c.s, c.put_dome, sw, st);
            ASSERT_NE(out.find("ORV successful end of RUN EXIT"), std::string::npos) << out;
            std::vector<std::string> files{without_cpu_times(out)};
            for (const auto& f : run_files()) files.push_back(f + "\n" + read_file(f));
            outs.push_back(files);
        }
        ASSERT_EQ(outs[0].size(), outs[1].size());
        EXPECT_GT(outs[0].size(), 5u);
        for (std::size_t k = 0; k < outs[0].size(); ++k) EXPECT_TRUE(outs[0][k] == outs[1][k]) << outs[0][k].substr(0, 40);
    }
}

}  // namespace
