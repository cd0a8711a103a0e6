// Thermodynamics initialisation: rate-factor tables, initial ice
// temperatures, the five thermodynamics records of the run script, the
// start-up lines and the store into the domain's stored temperatures.
#include "thermo/initthrm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/thermo_setup.hpp"
#include "thermo/bedtherm.hpp"

namespace {

using testsupport::kSecondsPerYear;
using testsupport::read_file;
using testsupport::run_child;
using testsupport::run_with_script;
using testsupport::state_on_grid;
using testsupport::write_file;

// Records I1 to I5; the file names only matter when the flags ask for them.
const std::string kScript = "3.0\nbedtype.map\nI3 line\nI4 line\ntrock.bin\n";

// gfortran's lines (tests/data/thermo_init_lines/out): the start-up lines up
// to the flow-law tag (lines 1 to 25), the tag, the flow factor and the
// rate-factor line.
const std::string kStartupHead = testsupport::reference_lines(testsupport::kThermoInitRef, 1, 25);
const std::string kGlenTag = testsupport::reference_line(testsupport::kThermoInitRef, 26);
const std::string kFlowFactor = testsupport::reference_line(testsupport::kThermoInitRef, 27);
const std::string kRateLine = testsupport::reference_line(testsupport::kThermoInitRef, 28);

// A new run of domain 1 with the run's usual arguments.
void init_domain1(ice::ModelState& st, std::int32_t mtype = 2) {
    ice::initthrm(st, st.modcorevar.newrun, -120000.0, 3, 1.7, mtype, 1);
}

// A bed-temperature file of the ni x nj grid whose values name their cell.
double trock_value(int i, int j, int k) { return -0.5 * (k - 60) + 0.01 * i + 0.0001 * j; }

void append_record(std::string& f, const std::string& data) {
    const std::int32_t n = static_cast<std::int32_t>(data.size());
    f.append(reinterpret_cast<const char*>(&n), 4);
    f += data;
    f.append(reinterpret_cast<const char*>(&n), 4);
}
template <typename T>
void put(std::string& rec, T v) {
    rec.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void write_trock(const std::string& name, int ni, int nj) {
    std::string f, r1, r2, r3, r4;
    put<std::int32_t>(r1, 17);
    put(r1, 1.21);
    put(r1, 1000.0);
    put<std::int32_t>(r2, ni + 2);
    put<std::int32_t>(r2, nj + 2);
    for (double v : {0.0, 50.0, 0.0, 60.0, 10.0, 10.0}) put(r2, v);
    for (int k = 66; k <= 82; ++k)
        for (int j = 0; j <= nj + 1; ++j)
            for (int i = 0; i <= ni + 1; ++i) put(r3, trock_value(i, j, k));
    put<std::int32_t>(r4, 5);
    append_record(f, r1);
    append_record(f, r2);
    append_record(f, r3);
    append_record(f, r4);
    write_file(name, f);
}

// A bed-type map of the ni x nj grid: sediment everywhere.
void write_bed_map(const std::string& name, int ni, int nj) {
    std::string map = "sediment everywhere\n 0 0 1.0\n " + std::to_string(ni) + " " + std::to_string(nj) +
                      " 0.0 1.0 0.0 1.0 1.0 1.0\nskipped\ntime:          0.0\n";
    for (int n = 0; n < ni * nj; ++n) map += "1\n";
    map += "1888\n";
    write_file(name, map);
}

class Initthrm : public testsupport::ThermoInitTest {};

TEST_F(Initthrm, RateFactorTablesWorkedValues) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    run_with_script([&] { init_domain1(*st); }, kScript);
    const auto& aexp = st->modicerheology.aexp;
    const auto& arrhen = st->modicerheology.arrhen;
    auto rel = [](double got, double want) { return std::fabs(got / want - 1.0); };
    EXPECT_LT(rel(aexp(1), 3.525396e-32), 2e-7);
    // 6999 is the last entry of the cold branch, 7000 (263.15 K) the first of
    // the warm one; the cold constants would give 7.291312e-28 there.
    EXPECT_LT(rel(aexp(6999), 7.283717e-28), 2e-7);
    EXPECT_LT(rel(aexp(7000), 7.291264e-28), 2e-7);
    EXPECT_LT(rel(aexp(8000), 4.995004e-27), 2e-7);
    EXPECT_LT(rel(arrhen(8000), 7.566502e-17), 2e-7);
    for (int i = 8001; i <= 10000; ++i) ASSERT_EQ(aexp(i), aexp(8000)) << i;
    for (int i = 8001; i <= 10000; ++i) ASSERT_EQ(arrhen(i), arrhen(8000)) << i;
    EXPECT_EQ(aexp(0), 0.0);
    EXPECT_EQ(arrhen(0), 0.0);
    // Warmer ice is softer throughout the table.
    for (int i = 2; i <= 8000; ++i) ASSERT_GT(aexp(i), aexp(i - 1)) << i;
    EXPECT_EQ(st->modicerheology.dta, 0.01);
    EXPECT_EQ(st->modicetherm.tmax, 0.0);
}

// The table without the prefactor is the rate factor of ice in Pa^-3 yr^-1;
// in Pa^-3 s^-1 it follows the standard published values from -50 to 0 C.
TEST_F(Initthrm, RateFactorAgreesWithThePublishedTable) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    run_with_script([&] { init_domain1(*st); }, kScript);
    const struct {
        int tc;
        double a;
    } table[] = {{0, 2.4e-24},   {-2, 1.7e-24},  {-5, 9.3e-25},  {-10, 3.5e-25}, {-15, 2.1e-25}, {-20, 1.2e-25},
                 {-25, 6.8e-26}, {-30, 3.7e-26}, {-35, 2.0e-26}, {-40, 1.0e-26}, {-45, 5.2e-27}, {-50, 2.6e-27}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.tc);
        const int i = (row.tc + 80) * 100;
        const double a = st->modicerheology.arrhen(i) / kSecondsPerYear;
        EXPECT_NEAR(a / row.a, 1.0, 0.03) << a;
    }
}

TEST_F(Initthrm, FlowFactorScalesOnlyTheTableWithThePrefactor) {
    auto st5 = state_on_grid(5, 5);
    auto st25 = state_on_grid(5, 5);
    st5->modflags.ifsetthermbedtype = st25->modflags.ifsetthermbedtype = 1;
    st25->modinparm.fnflow = 2.5;
    run_with_script([&] { init_domain1(*st5); }, kScript);
    run_with_script([&] { init_domain1(*st25); }, kScript);
    for (int i : {1, 3000, 6999, 7000, 8000, 10000}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(st25->modicerheology.aexp(i) / st5->modicerheology.aexp(i), 0.5, 1e-14);
        EXPECT_NEAR(st25->modicerheology.arrhen(i) / st5->modicerheology.arrhen(i), 1.0, 1e-14);
    }
}

TEST_F(Initthrm, NewRunIceTemperaturesAndStore) {
    const int ni = 6, nj = 5;
    auto st = state_on_grid(ni, nj);
    st->modflags.ifsetthermbedtype = 0;
    auto& tit = st->modicetherm.tit;
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) tit(i, j, k) = 77.0;
    st->modgb.gb.fill(-3.0);
    const double ts[3] = {-25.0, 3.0, 0.0};
    const double want[3] = {-21.0, 0.0, 0.0};
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) st->modtsurf.tsurf(i, j) = ts[(i + j) % 3];
    st->modtsurf.tsurf(1, 1) = -30.0;
    st->modtsurf.tsurf(ni, nj) = -40.0;
    const auto c = run_with_script([&] { init_domain1(*st); }, kScript);
    EXPECT_EQ(c.next, testsupport::kSentinel);

    for (int k = 1; k <= 65; ++k) {
        SCOPED_TRACE(k);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                if ((i == 1 && j == 1) || (i == ni && j == nj)) continue;
                ASSERT_EQ(tit(i, j, k), want[(i + j) % 3]) << i << "," << j;
            }
        // The halo ring copies its neighbours; corner cells are not touched.
        EXPECT_EQ(tit(0, 1, k), -26.0);
        EXPECT_EQ(tit(1, 0, k), -26.0);
        EXPECT_EQ(tit(ni + 1, nj, k), -36.0);
        EXPECT_EQ(tit(ni, nj + 1, k), -36.0);
        for (int j = 1; j <= nj; ++j) EXPECT_EQ(tit(0, j, k), tit(1, j, k));
        for (int i = 1; i <= ni; ++i) EXPECT_EQ(tit(i, nj + 1, k), tit(i, nj, k));
        EXPECT_EQ(tit(0, 0, k), 77.0);
        EXPECT_EQ(tit(ni + 1, nj + 1, k), 77.0);
        EXPECT_EQ(tit(ni + 2, 1, k), 77.0);
    }
    // The bed below: the permafrost-top temperature of the rock base, no
    // geothermal flux set, so uniform down the column.
    EXPECT_DOUBLE_EQ(tit(1, 2, 82), ice::TTOP(-21.0, 0));
    EXPECT_EQ(tit(0, 2, 70), 77.0);
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i) ASSERT_EQ(st->modgb.gb(i, j), 0.0);

    // Stored: every level of the active cells and the halo ring, nothing more.
    const auto& tcs = st->modicetherm.tcs;
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= nj + 1; ++j)
            for (int i = 0; i <= ni + 1; ++i) ASSERT_EQ(tcs(i, j, k, 1), tit(i, j, k)) << i << "," << j << "," << k;
    EXPECT_EQ(tcs(ni + 2, 1, 1, 1), 0.0);
    EXPECT_EQ(tcs(1, nj + 2, 66, 1), 0.0);
}

// What each start mode does with the temperatures. I5 names a missing file:
// a mode that read it would end the run.
TEST_F(Initthrm, StartModes) {
    struct Case {
        int newrun;
        bool new_temperatures;
        bool stored;
    };
    for (const Case c : {Case{2, true, true}, Case{0, false, false}, Case{-1, false, true}}) {
        SCOPED_TRACE(c.newrun);
        auto st = state_on_grid(5, 5);
        st->modcorevar.newrun(1) = c.newrun;
        st->modflags.iintbed = 1;
        st->modflags.ifsetthermbedtype = 1;
        auto& tit = st->modicetherm.tit;
        for (int k = 1; k <= 82; ++k)
            for (int j = 0; j <= 6; ++j)
                for (int i = 0; i <= 6; ++i) tit(i, j, k) = -5.0 - 0.1 * k;
        st->modicetherm.tcs(2, 2, 10, 1) = 42.0;
        st->modgb.gb(2, 2) = -0.25;
        st->modtsurf.tsurf.fill(-30.0);
        const auto r = run_with_script([&] { init_domain1(*st); }, kScript);
        EXPECT_EQ(r.next, testsupport::kSentinel);
        if (c.new_temperatures) {
            EXPECT_EQ(tit(3, 3, 10), -26.0);
            EXPECT_EQ(tit(3, 3, 65), -26.0);
            EXPECT_DOUBLE_EQ(tit(3, 3, 66), ice::TTOP(-26.0, 1));
            EXPECT_EQ(st->modgb.gb(2, 2), 0.0);
        } else {
            for (int k = 1; k <= 82; ++k) EXPECT_EQ(tit(3, 3, k), -5.0 - 0.1 * k) << k;
            EXPECT_EQ(st->modgb.gb(2, 2), -0.25);
        }
        EXPECT_EQ(st->modicetherm.tcs(2, 2, 10, 1), c.stored ? tit(2, 2, 10) : 42.0);
        // The bed set-up runs in every mode.
        EXPECT_EQ(st->modbedtherm.tkb, 94670778.0);
        EXPECT_EQ(st->modtmtrx.tmtr13(82), 94670778.0 / st->modbedtherm.dz(17));
    }
}

TEST_F(Initthrm, NewRunReadsTheBedTemperatureFile) {
    const int ni = 5, nj = 6;
    write_trock("trock.bin", ni, nj);
    auto st = state_on_grid(ni, nj);
    st->modflags.iintbed = 1;
    st->modflags.ifsetthermbedtype = 1;
    st->modtsurf.tsurf.fill(-14.0);
    const auto c = run_with_script([&] { init_domain1(*st); }, kScript);
    EXPECT_EQ(c.next, testsupport::kSentinel);
    const auto& tit = st->modicetherm.tit;
    const auto& tcs = st->modicetherm.tcs;
    for (int k = 66; k <= 82; ++k)
        for (int j = 0; j <= nj + 1; ++j)
            for (int i = 0; i <= ni + 1; ++i) {
                ASSERT_EQ(tit(i, j, k), trock_value(i, j, k)) << i << "," << j << "," << k;
                ASSERT_EQ(tcs(i, j, k, 1), trock_value(i, j, k)) << i << "," << j << "," << k;
            }
    EXPECT_EQ(tit(2, 3, 65), -10.0);
    EXPECT_EQ(tcs(2, 3, 65, 1), -10.0);
}

// I1 to I5 are consumed in order for every combination of the flags, and
// the run-script line after I5 is the next one read.
TEST_F(Initthrm, RecordConsumptionForEveryFlagCombination) {
    const int ni = 5, nj = 5;
    write_bed_map("bedtype.map", ni, nj);
    write_trock("trock.bin", ni, nj);
    for (const int bedtype : {1, -1})
        for (const int iintbed : {0, 1, 2})
            for (const int newrun : {1, 2, 0, -1}) {
                SCOPED_TRACE(testing::Message() << "ifsetthermbedtype=" << bedtype << " iintbed=" << iintbed
                                                << " newrun=" << newrun);
                for (const int head : {1, 0}) {
                    SCOPED_TRACE(head);
                    auto st = state_on_grid(ni, nj);
                    st->modflags.ifhead = head;
                    st->modflags.ifsetthermbedtype = bedtype;
                    st->modflags.iintbed = iintbed;
                    st->modcorevar.newrun(1) = newrun;
                    const auto c = run_with_script([&] { init_domain1(*st); }, kScript);
                    EXPECT_EQ(c.next, testsupport::kSentinel);
                    const bool map = bedtype < 0;
                    const bool trock = iintbed >= 1 && newrun == 1;
                    EXPECT_EQ(c.out.find("thermo Bed type map") != std::string::npos, map);
                    EXPECT_EQ(c.out.find("T_rock input file") != std::string::npos, trock);
                    EXPECT_EQ(st->modbedtherm.ibedt(3, 3, 1), 1);
                    EXPECT_EQ(st->modicetherm.tit(3, 3, 70) == trock_value(3, 3, 70), trock);
                }
            }
}

TEST_F(Initthrm, SecondCallReadsAndChangesNothing) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    st->modtsurf.tsurf.fill(-20.0);
    run_with_script([&] { init_domain1(*st); }, kScript);
    EXPECT_EQ(st->saved.initthrm.ISTART(1), 0);
    EXPECT_EQ(st->saved.bedtinit.ISTART(1), 0);
    st->modtsurf.tsurf.fill(-2.0);
    st->modinparm.fnflow = 1.0;
    const double a = st->modicerheology.aexp(5000);
    const auto c = run_with_script([&] { init_domain1(*st, 3); }, "");
    EXPECT_EQ(c.next, testsupport::kSentinel);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(st->modicetherm.tit(2, 2, 30), -16.0);
    EXPECT_EQ(st->modicetherm.tcs(2, 2, 30, 1), -16.0);
    EXPECT_EQ(st->modicerheology.aexp(5000), a);
    EXPECT_EQ(st->saved.initthrm.ISTART(1), 0);
}

TEST_F(Initthrm, QuietRunWritesNothingButReadsItsRecords) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifhead = 0;
    st->modflags.ifsetthermbedtype = 1;
    const auto c = run_with_script([&] { init_domain1(*st); }, kScript);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.ch2, "");
    EXPECT_EQ(c.ch165, "");
    EXPECT_EQ(c.next, testsupport::kSentinel);
    EXPECT_GT(st->modicerheology.aexp(8000), 0.0);
}

TEST_F(Initthrm, StartupLinesAsGfortranWritesThem) {
    auto st = state_on_grid(5, 5);
    st->modflags.ifsetthermbedtype = 1;
    const auto c = run_with_script([&] { init_domain1(*st); }, kScript);
    EXPECT_EQ(c.out, kStartupHead + kGlenTag + kFlowFactor + kRateLine + testsupport::kBedConsole +
                         testsupport::kBedTable + testsupport::kBedDtLine);
    EXPECT_EQ(c.ch2, testsupport::reference("thermo_init_lines/unit2.txt"));
    EXPECT_EQ(c.ch165, testsupport::reference("thermo_init_lines/unit165.txt"));
}

// Only Glen's law is set up: the run stops before any of I1 to I5 is read.
TEST_F(Initthrm, OtherFlowLawStopsTheRun) {
    const std::string stop = " ERROR:::RivoraDozEdo only setup for Glen flow law (mtype=2)\n";
    for (const int head : {1, 0}) {
        SCOPED_TRACE(head);
        const auto r = run_child(
            [head] {
                auto st = state_on_grid(5, 5);
                st->modflags.ifhead = head;
                init_domain1(*st, 3);
            },
            kScript);
        EXPECT_EQ(r.status, 154);
        if (head == 1) {
            const std::string tag = " AR2xbi1TG: flow law other than Glen (mtype/=2) is not set up\n";
            EXPECT_EQ(r.out, kStartupHead + tag + kFlowFactor + stop);
            EXPECT_EQ(read_file("fort.2"), tag);
        } else {
            EXPECT_EQ(r.out, stop);
        }
    }
}

}  // namespace
