// The restart file: the writer against gfortran's records of the same dump
// (tests/fortran/restart_golden.f90), the read back, the read's checks and
// their stops, and dumps that die before they are whole. Console lines are
// gfortran's list-directed output of the same prints
// (tests/fortran/restart_lines.f90).
#include "state/restart.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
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
namespace fs = std::filesystem;

// gfortran's lines (tests/data/restart_lines/out).
const std::string kRef = "restart_lines/out";
// The line numbers index the captured output, so the order of its prints must stay in step with
// these calls. kRef has to stay defined above them, because namespace-scope objects of one source
// file are initialised in order of definition.
const std::string kTimeLine = reference_line(kRef, 1);
const std::string kNoteLine = reference_line(kRef, 2);
const std::string kSealevLine = reference_line(kRef, 3);
const std::string kTcLine = reference_line(kRef, 4);
// Shared by the four version stops below, two for record 7 and two for record 16. The values
// printed ahead of it tell those cases apart.
const std::string kVersion = "restart file has version mismatch, likely dimension mismatch";

// An ordinary finite double, roughly 631000, with a distinctive bit pattern. Any cell that still
// holds exactly these bits is taken as never written by the read.
constexpr std::uint64_t kSentinelBits = 0x4123456789abcdefULL;
const double kSentinel = std::bit_cast<double>(kSentinelBits);

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Every array that the restart file touches, filled with the sentinel.
void fill_sentinel(ice::ModelState& st) {
    auto& s = st.modicestore;
    s.hs.fill(kSentinel);
    s.hps.fill(kSentinel);
    s.uolds.fill(kSentinel);
    s.volds.fill(kSentinel);
    // stored_faces hands out pointers into the state, so filling through them changes the state
    // itself.
    for (auto* f : stored_faces(st)) f->fill(kSentinel);
    st.modicetherm.tcs.fill(kSentinel);
    st.modgb.gbs.fill(kSentinel);
}

// The stored state of one domain read from a child at its exit, to show what
// a stopped read had stored by then.
const ice::ModelState* g_watched = nullptr;
// Runs as an exit handler, which takes no arguments and so finds its state through g_watched. It
// compares both thickness arrays with the sentinel and leaves the verdict in fields.txt, where the
// parent test can read it after the child is gone.
void report_thickness_at_exit() {
    bool untouched = true;
    // The bounds 0 and kGoldenN + 1 take in the halo cells, since the file stores them too. One
    // changed cell is enough for the verdict "read".
    for (int j = 0; j <= kGoldenN + 1; ++j)
        for (int i = 0; i <= kGoldenN + 1; ++i)
            if (bits(g_watched->modicestore.hs(i, j, 1)) != kSentinelBits ||
                bits(g_watched->modicestore.hps(i, j, 1)) != kSentinelBits)
                untouched = false;
    write_file("fields.txt", untouched ? "untouched" : "read");
}

// Gives each test a state on the golden grid with the stored arrays full of sentinels, so whatever
// differs afterwards came from the read or from the test itself.
class Restart : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        set_current_grid(*st_, kGoldenN, kGoldenN);
        // With the start time equal to the golden dump time, a read prints no note about differing
        // times. Tests that expect kNoteLine must change t0 first.
        st_->modcorevar.t0 = kGoldenTime;
        fill_sentinel(*st_);
    }
    // The environment belongs to the whole process, so a FORT31 set by one test would redirect
    // unit 31 in the tests that run after it. TearDown also runs when an assertion has ended the
    // test early.
    void TearDown() override {
        FreshModelInWorkdir::TearDown();
        ::unsetenv("FORT31");
    }

    // Reads the restart file into the fixture's state; returns the console.
    std::string read_back() {
        return capture_stdout([&] { ice::readrestart(*st_, 1); });
    }
};

TEST_F(Restart, DumpIsByteForByteWhatGfortranWrites) {
    const std::string golden = golden_restart_bytes();
    ASSERT_EQ(golden.size(), kGoldenBytes);
    fill_golden(*st_);

    // The writer alone, in the calling order of a plain dump.
    fio::rewind(31);
    auto& s = st_->modicestore;
    ice::restunf(*st_, kGoldenTime, s.hs, s.hps, s.uolds, s.volds, 31, 1);
    // Without the flush, the last records could still sit in a buffer when the file is read back
    // through its name.
    fio::flush(31);
    EXPECT_EQ(read_file("fort.31"), golden);

    // Dumps replace the file whole: 20 records, then 6 (temperature steps
    // off), then 20 again.
    fio::reset();
    ice::restartdump(*st_, kGoldenTime, 1);
    EXPECT_EQ(read_file("fort.31"), golden);
    st_->modflags.isthermi = 0;
    ice::restartdump(*st_, kGoldenTime, 1);
    // A dump with the temperature steps off must equal the first six records of the full dump byte
    // for byte, so those records may not depend on isthermi.
    EXPECT_EQ(read_file("fort.31"), golden.substr(0, kGoldenBytes6));
    st_->modflags.isthermi = 1;
    ice::restartdump(*st_, kGoldenTime, 1);
    EXPECT_EQ(read_file("fort.31"), golden);
    // The directory holds nothing but the restart file, so a temporary file left behind by any of
    // the three dumps would fail here.
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
}

TEST_F(Restart, FileSizesOnTheLargestGrid) {
    set_current_grid(*st_, 160, 160);
    ice::restartdump(*st_, 0.0, 1);
    // The size of the full dump on the 160 x 160 grid pins every array extent at once. In the
    // six-record dump below, the two thickness arrays take 2 x 162 x 162 x 8 = 419904 bytes and
    // the record markers 6 x 8 = 48, which leaves 40 bytes for the other four records.
    EXPECT_EQ(fs::file_size("fort.31"), 46043048u);
    const std::string bytes = read_file("fort.31");
    const auto offs = record_payloads(bytes);
    ASSERT_EQ(offs.size(), 20u);
    // Payload starts lie one payload plus 8 bytes apart: the 4-byte marker that closes record 18
    // and the one that opens record 19. The result, 17216064, is 162 x 162 x 82 doubles.
    EXPECT_EQ(offs[18] - offs[17] - 8, 17216064u);  // record 18, the largest
    st_->modflags.isthermi = 0;
    ice::restartdump(*st_, 0.0, 1);
    EXPECT_EQ(fs::file_size("fort.31"), 419992u);
}

TEST_F(Restart, DumpThenReadGivesTheStoredStateBitForBit) {
    // A 7 x 5 grid, so that a swap of the two indices shows; every stored
    // value a random finite bit pattern (subnormals, -0, the largest and
    // smallest exponents ...).
    constexpr int ni = 7, nj = 5;
    auto a = ice::make_model_state();
    set_current_grid(*a, ni, nj);
    std::mt19937_64 rng(20261221);
    auto finite_bits = [&] {
        for (;;)
            if (const double x = std::bit_cast<double>(rng()); std::isfinite(x)) return x;
    };
    auto randomise = [&](auto& arr) {
        for (double& x : arr.flat()) x = finite_bits();
    };
    auto& sa = a->modicestore;
    randomise(sa.hs);
    randomise(sa.hps);
    randomise(sa.uolds);
    randomise(sa.volds);
    for (auto* f : stored_faces(*a)) randomise(*f);
    randomise(a->modicetherm.tcs);
    randomise(a->modgb.gbs);
    a->modcorevar.sealevsc = finite_bits();
    a->modnewdelt.stpfact(1) = finite_bits();
    a->modnewdelt.istp(1) = -123456789;
    a->modnewdelt.ktcur(1) = 99;
    ice::restartdump(*a, 1.5, 1);
    fio::reset();

    set_current_grid(*st_, ni, nj);
    read_back();
    auto& sb = st_->modicestore;
    EXPECT_EQ(bits(st_->modcorevar.sealevsc), bits(a->modcorevar.sealevsc));
    EXPECT_EQ(bits(st_->modnewdelt.stpfact(1)), bits(a->modnewdelt.stpfact(1)));
    EXPECT_EQ(st_->modnewdelt.istp(1), -123456789);
    EXPECT_EQ(st_->modnewdelt.ktcur(1), 99);

    // Inside its section each field holds the dumped bits; outside it keeps
    // the sentinel.
    long wrong = 0;
    auto check = [&](const auto& got, const auto& want, int ilo, int ihi, int jlo, int jhi, int nlev) {
        using Arr = std::remove_cvref_t<decltype(got)>;
        for (int k = 1; k <= std::max(nlev, 1); ++k)
            for (int j = Arr::lbound(1); j <= Arr::ubound(1); ++j)
                for (int i = Arr::lbound(0); i <= Arr::ubound(0); ++i) {
                    const bool in = i >= ilo && i <= ihi && j >= jlo && j <= jhi;
                    double g = 0.0, w = 0.0;
                    if constexpr (Arr::rank == 4) {
                        g = got(i, j, k, 1);
                        w = want(i, j, k, 1);
                    } else {
                        g = got(i, j, 1);
                        w = want(i, j, 1);
                    }
                    if (bits(g) != (in ? bits(w) : kSentinelBits)) ++wrong;
                }
    };
    check(sb.hs, sa.hs, 0, ni + 1, 0, nj + 1, 0);
    check(sb.hps, sa.hps, 0, ni + 1, 0, nj + 1, 0);
    check(sb.uolds, sa.uolds, 0, ni, 0, nj, ice::NCZ);
    check(sb.volds, sa.volds, 0, ni, 0, nj, ice::NCZ);
    const auto fa = stored_faces(*a);
    const auto fb = stored_faces(*st_);
    for (std::size_t m = 0; m < fa.size(); ++m) check(*fb[m], *fa[m], 0, ni, 0, nj, 0);
    check(st_->modicetherm.tcs, a->modicetherm.tcs, 0, ni + 1, 0, nj + 1, ice::NCFZ);
    check(st_->modgb.gbs, a->modgb.gbs, 1, ni, 1, nj, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Restart, ReadOfTheReferenceFilePrintsTheRestartLines) {
    write_file("fort.31", golden_restart_bytes());
    EXPECT_EQ(read_back(), kTimeLine + kSealevLine + kTcLine);
    for (int j = 0; j <= kGoldenN + 1; ++j)
        for (int i = 0; i <= kGoldenN + 1; ++i) {
            // Exact equality is intended: the file carries the binary doubles, so no rounding is
            // allowed for.
            ASSERT_EQ(st_->modicestore.hs(i, j, 1), golden_hs(i, j));
            ASSERT_EQ(st_->modicestore.hps(i, j, 1), golden_hps(i, j));
        }
    expect_golden_thermal_and_control(*st_);

    // A dump time other than the start time is reported, and only reported.
    fio::reset();
    st_->modcorevar.t0 = -20000.0;
    EXPECT_EQ(read_back(), kTimeLine + kNoteLine + kSealevLine + kTcLine);
    // The time in the file must not replace the start time that the run was given.
    EXPECT_EQ(st_->modcorevar.t0, -20000.0);
}

TEST_F(Restart, FortVariableNamesTheRestartFile) {
    fs::create_directory("sub");
    ::setenv("FORT31", "sub/restart.bin", 1);
    fill_golden(*st_);
    ice::restartdump(*st_, kGoldenTime, 1);
    EXPECT_EQ(read_file("sub/restart.bin"), golden_restart_bytes());
    EXPECT_EQ(dir_entries("sub"), std::vector<std::string>{"restart.bin"});
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"sub"});

    fio::reset();
    // Wipes the values left by fill_golden; otherwise the check after the read would pass even if
    // nothing had been read.
    fill_sentinel(*st_);
    EXPECT_EQ(read_back(), kTimeLine + kSealevLine + kTcLine);
    EXPECT_EQ(st_->modicestore.hs(3, 4, 1), golden_hs(3, 4));

    // The continuation's first dump replaces the file it started from.
    st_->modicestore.hs(3, 4, 1) = 0.0;
    ice::restartdump(*st_, kGoldenTime, 1);
    std::string want = golden_restart_bytes();
    const double zero = 0.0;
    // Finds hs(3, 4) in record 3. The first index runs fastest and both start at 0, so a column
    // holds kGoldenN + 2 values; for the 5 x 5 grid that is 4 x 7 + 3 = 31 doubles, or 248 bytes,
    // into the payload.
    std::memcpy(want.data() + record_payloads(want)[2] + 8 * (4 * (kGoldenN + 2) + 3), &zero, 8);
    // Apart from those eight bytes the new dump must equal the golden file, which also shows that
    // the read restored everything the writer puts out.
    EXPECT_EQ(read_file("sub/restart.bin"), want);
    EXPECT_EQ(dir_entries("sub"), std::vector<std::string>{"restart.bin"});
}

TEST_F(Restart, EachCheckOfTheReadStopsWithItsMessage) {
    const std::string golden = golden_restart_bytes();
    const auto offs = record_payloads(golden);
    ASSERT_EQ(offs.size(), 20u);
    // Returns a copy of the golden file with one 4-byte integer replaced. Records count from 1 and
    // values from 0: patched(7, 1, 8) overwrites the second integer of record 7, at offs[6] + 4.
    // Record lengths stay the same, so only the check on that value can react.
    auto patched = [&](int record, int value_index, std::int32_t v) {
        std::string b = golden;
        put_int(b, offs[record - 1] + 4 * value_index, v);
        return b;
    };
    // The console of a read that has passed the size check of record 2. The cases add kTcLine once
    // the read has come as far as record 16, so the expected text also shows where each stop
    // happens.
    const std::string head = kTimeLine + kSealevLine;
    const std::string tail20 = " therm restart tail nirst,ni,njrst,nj,krst,ki: ";
    struct Case {
        const char* what;
        std::string file;
        int status;
        std::string out;  // the console, up to the error line
        const char* fields;  // what the stored thickness holds at the exit
    };
    // A mismatch in record 2 must stop the read before any thickness is stored, hence "untouched";
    // the later checks come after the thickness has been taken in. In the last case the third
    // integer of record 20 differs and the read still has to return normally.
    const std::vector<Case> cases = {
        {"record 2, ni", patched(2, 0, 6), 154,
         kTimeLine + reference_line(kRef, 5) + " ERROR:::restart file has ni,nj mismatch\n",
         "untouched"},
        {"record 2, nj", patched(2, 1, 4), 154,
         kTimeLine + " nirst,ni,njrst,nj: " + li(5) + li(5) + li(4) + li(5) +
             "\n ERROR:::restart file has ni,nj mismatch\n",
         "untouched"},
        {"record 7, levels", patched(7, 0, 64), 154,
         head + reference_line(kRef, 6) + " ERROR:::" + kVersion + "\n",
         "read"},
        {"record 7, version", patched(7, 1, 8), 154,
         head + " initice: restart file check error for NCZ/in or IUVversion/in: " + li(65) + li(65) + li(7) + li(8) +
             "\n ERROR:::" + kVersion + "\n",
         "read"},
        {"record 16, switch", patched(16, 0, 0), 154,
         head + kTcLine + reference_line(kRef, 7) + " ERROR:::" + kVersion + "\n",
         "read"},
        {"record 16, version", patched(16, 1, 3), 154,
         head + kTcLine + " Thermo restart error: ificethermrest, iTversion: " + li(1) + li(3) + "\n ERROR:::" +
             kVersion + "\n",
         "read"},
        {"record 17", patched(17, 0, 81), 154,
         head + kTcLine + reference_line(kRef, 8) + " ERROR:::restart file has NCFZ mismatch\n", "read"},
        {"record 20, ni", patched(20, 0, 6), 154,
         head + kTcLine + tail20 + li(6) + li(5) + li(5) + li(5) + li(1) + li(1) +
             "\n ERROR:::therm restart file tail has ni or nj mismatch\n",
         "read"},
        {"record 20, nj", patched(20, 1, 4), 154,
         head + kTcLine + reference_line(kRef, 9) + " ERROR:::therm restart file tail has ni or nj mismatch\n",
         "read"},
        {"six records: dumped with the temperature steps off", golden.substr(0, kGoldenBytes6), 154,
         head + " ERROR:::restart file holds no thermal records (it was dumped with the temperature steps off)\n",
         "read"},
        {"record 20, another domain index: accepted", patched(20, 2, 7), kBodyReturned, head + kTcLine, "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("fort.31", c.file);
        // Removes the verdict of the case before, so a child that never reached its exit handler
        // cannot pass on an old file.
        std::remove("fields.txt");
        const auto r = run_child([&] {
            g_watched = st_.get();
            std::atexit(report_thickness_at_exit);
            ice::readrestart(*st_, 1);
            std::exit(kBodyReturned);  // through the exit handlers, as the stops go
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // These stops report on standard output with status 154, unlike errors of the file layer,
        // which end with status 2 and a message on standard error.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file("fields.txt"), c.fields);
    }
}

TEST_F(Restart, FilesThatEndEarlyGetTheFileLayersReport) {
    const std::string golden = golden_restart_bytes();
    const auto offs = record_payloads(golden);
    struct Case {
        const char* what;
        bool present;
        std::string file;
        std::string out;
        const char* err;
    };
    // The last file breaks off 100 bytes into the payload of record 18. The checks of records 16
    // and 17 have passed by then, so kTcLine is already on the console when the file layer reports
    // the end of file.
    const std::vector<Case> cases = {
        {"missing file", false, "", "", "fort.31"},
        {"empty file", true, "", "", "record 1: end of file"},
        {"ends inside record 18", true, golden.substr(0, offs[17] + 100), kTimeLine + kSealevLine + kTcLine,
         "record 18: end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("fort.31");
        if (c.present) write_file("fort.31", c.file);
        const auto r = run_child([&] { ice::readrestart(*st_, 1); });
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST_F(Restart, DumpThatDiesLeavesThePreviousFileWhole) {
    const std::string golden = golden_restart_bytes();
    struct Case {
        const char* what;
        bool ignore_sigxfsz;  // the write fails (a full disk) instead of killing the run
        int status;
    };
    // The size limit cuts the dump's temporary file after 20000 bytes; the
    // temporary file has no name yet, so nothing is left beside the file.
    const std::vector<Case> cases = {
        {"killed in the middle of the dump", false, -1},
        {"write fails in the middle of the dump", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        write_file("fort.31", golden);
        const auto r = run_child([&] {
            std::signal(SIGXFSZ, c.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
            const struct rlimit lim = {20000, 20000};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            for (auto& x : st_->modicestore.hs.flat()) x = 1.0;
            ice::restartdump(*st_, 99.0, 1);
        });
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(read_file("fort.31"), golden);
        EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});

        // The next run continues from it as if nothing had happened.
        fio::reset();
        fill_sentinel(*st_);
        EXPECT_EQ(read_back(), kTimeLine + kSealevLine + kTcLine);
        expect_golden_thermal_and_control(*st_);
    }
}

// Where value p (from 0, first index fastest, then the second, then the
// level) of each array record of the 5 x 5 reference dump lies.
struct BadValue {
    const char* what;
    int record;
    std::size_t p;
    double value;
    std::string report;  // the error line after "ERROR:::"
};

const std::string kField3 = "record 3 (stored thickness modicestore.hs): ";
constexpr std::size_t kHaloN = kGoldenN + 2, kFaceN = kGoldenN + 1;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

std::vector<BadValue> bad_values(const std::string& head) {
    const auto at = [&](const std::string& field, const std::string& where, int i, int j) {
        return head + ", " + field + "first value not finite at " + where + "cell i, j:" + li(i) + li(j);
    };
    return {
        {"dump time", 1, 0, kNaN, head + ", record 1 (dump time): value not finite"},
        {"thickness, halo ring", 3, 6 * kHaloN + 0, kNaN, at(kField3, "", 0, 6)},
        {"bed depth", 4, 2 * kHaloN + 3, -kInf, at("record 4 (stored bed depth modicestore.hps): ", "", 3, 2)},
        {"sea level", 5, 0, kInf, head + ", record 5 (scalar sea level modcorevar.sealevsc): value not finite"},
        {"x velocities, level 65", 8, 64 * kFaceN * kFaceN + 4 * kFaceN + 5, kNaN,
         at("record 8 (stored x velocities modicestore.uolds): ", "level 65, ", 5, 4)},
        {"y velocities, level 1", 9, 1, kInf, at("record 9 (stored y velocities modicestore.volds): ", "level 1, ", 1, 0)},
        {"uak", 10, 0, kNaN, at("record 10 (modiceuv.uak): ", "", 0, 0)},
        {"vitk", 15, kFaceN * kFaceN - 2, kNaN, at("record 15 (modiceuv.vitk): ", "", 4, 5)},
        {"bed temperature, halo ring", 18, 69 * kHaloN * kHaloN + 5 * kHaloN + 6, kNaN,
         at("record 18 (stored temperatures modicetherm.tcs): ", "level 70, ", 6, 5)},
        {"basal melt", 19, 2 * kGoldenN + 4, -kInf, at("record 19 (stored basal mass balance modgb.gbs): ", "", 5, 3)},
    };
}

// The reference dump with value p of a record replaced.
std::string golden_with(int record, std::size_t p, double v) {
    std::string b = golden_restart_bytes();
    std::memcpy(b.data() + record_payloads(b)[static_cast<std::size_t>(record) - 1] + 8 * p, &v, 8);
    return b;
}

TEST_F(Restart, ReadRefusesARecordHoldingAValueThatIsNotFinite) {
    for (const auto& c : bad_values("restart file fort.31")) {
        SCOPED_TRACE(c.what);
        std::string file = golden_with(c.record, c.p, c.value);
        if (c.record != 1 && c.record != 5) {
            // A later bad value of the same record is not the one reported.
            const double more = kNaN;
            std::memcpy(file.data() + record_payloads(file)[static_cast<std::size_t>(c.record) - 1] + 8 * (c.p + 1),
                        &more, 8);
        }
        write_file("fort.31", file);
        const auto r = run_child([&] { ice::readrestart(*st_, 1); });
        EXPECT_EQ(r.status, 154);
        const std::string line = " ERROR:::" + c.report + "\n";
        ASSERT_GE(r.out.size(), line.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << r.out;
        EXPECT_EQ(r.out.find("ERROR:::"), r.out.rfind("ERROR:::"));
        // Nothing after the bad record is read or printed.
        if (c.record <= 5) EXPECT_EQ(r.out.find("Tc restart"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The step factor of record 6 is the time-step control's to judge.
    write_file("fort.31", golden_with(6, 0, kInf));
    EXPECT_EQ(read_back(), kTimeLine + kSealevLine + kTcLine);
}

// Puts v into the stored field that value p of the record comes from in a
// dump of the 5 x 5 grid (record 1, the dump time, into `time`).
void put_in_state(ice::ModelState& st, int record, std::size_t p, double v, double& time) {
    const int hi = static_cast<int>(p % kHaloN), hj = static_cast<int>(p / kHaloN % kHaloN);
    const int hk = static_cast<int>(p / (kHaloN * kHaloN)) + 1;
    const int fi = static_cast<int>(p % kFaceN), fj = static_cast<int>(p / kFaceN % kFaceN);
    const int fk = static_cast<int>(p / (kFaceN * kFaceN)) + 1;
    auto& s = st.modicestore;
    const auto faces = stored_faces(st);
    switch (record) {
        case 1: time = v; break;
        case 3: s.hs(hi, hj, 1) = v; break;
        case 4: s.hps(hi, hj, 1) = v; break;
        case 5: st.modcorevar.sealevsc = v; break;
        case 8: s.uolds(fi, fj, fk, 1) = v; break;
        case 9: s.volds(fi, fj, fk, 1) = v; break;
        case 18: st.modicetherm.tcs(hi, hj, hk, 1) = v; break;
        case 19:
            st.modgb.gbs(1 + static_cast<int>(p % kGoldenN), 1 + static_cast<int>(p / kGoldenN), 1) = v;
            break;
        default: (*faces[static_cast<std::size_t>(record - 10)])(fi, fj, 1) = v; break;
    }
}

TEST_F(Restart, DumpHoldingAValueThatIsNotFiniteStopsBeforeTheFileIsTouched) {
    const std::string golden = golden_restart_bytes();
    for (const auto& c : bad_values("restart dump to file fort.31")) {
        SCOPED_TRACE(c.what);
        write_file("fort.31", golden);
        const auto r = run_child([&] {
            fill_golden(*st_);
            double time = kGoldenTime, later = 0.0;
            put_in_state(*st_, c.record, c.p, c.value, time);
            // A later bad value of the same record is not the one reported.
            if (c.record != 1 && c.record != 5) put_in_state(*st_, c.record, c.p + 1, kInf, later);
            ice::restartdump(*st_, time, 1);
        });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ERROR:::" + c.report + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file("fort.31"), golden);
        EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
    }

    // Values outside the sections the dump writes, and the thermal records
    // of a dump made with the temperature steps off, are not written and
    // not looked at.
    fill_golden(*st_);
    st_->modicestore.hs(kGoldenN + 2, 0, 1) = kNaN;
    st_->modicestore.uolds(kGoldenN + 1, 0, 1, 1) = kNaN;
    st_->modgb.gbs(kGoldenN + 1, 1, 1) = kNaN;
    ice::restartdump(*st_, kGoldenTime, 1);
    EXPECT_EQ(read_file("fort.31"), golden);
    st_->modicetherm.tcs(1, 1, 70, 1) = kNaN;
    st_->modflags.isthermi = 0;
    ice::restartdump(*st_, kGoldenTime, 1);
    EXPECT_EQ(read_file("fort.31"), golden.substr(0, kGoldenBytes6));
}

}  // namespace
