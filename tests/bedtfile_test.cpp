// The bed-temperature file: its four records byte for byte (length markers,
// bed grid, domain grid, temperatures in file order, version), a write and
// read back that restores the bed levels bit for bit with the halo ring, and
// the refusals of another grid size, bed grid or version. Console lines are
// gfortran's list-directed output of the same prints
// (tests/fortran/driver_forcing_lines.f90, stored in
// tests/data/driver_forcing_lines).
#include "thermo/bedtfile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/gridfile.hpp"
#include "support/reference.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshWorkdir;
using testsupport::pad;
using testsupport::read_file;
using testsupport::run_child;
using testsupport::with_console;
using testsupport::write_file;

constexpr int kNi = 6, kNj = 5;

template <typename T>
T at(const std::string& bytes, std::size_t off) {
    T v;
    std::memcpy(&v, bytes.data() + off, sizeof v);
    return v;
}

template <typename T>
void put(std::string& bytes, std::size_t off, T v) {
    std::memcpy(bytes.data() + off, &v, sizeof v);
}

// Lines first..last of gfortran's part "bedtfile" of
// tests/data/driver_forcing_lines/out.
std::string ref(int first, int last = 0) {
    return testsupport::reference_part("driver_forcing_lines/out", "bedtfile", first, last > 0 ? last : first);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A distinct temperature for every point and bed level, a few with
// special bit patterns.
double code(int i, int j, int k) {
    if (i == 0 && j == 0 && k == 66) return -0.0;
    if (i == 1 && j == 1 && k == 82) return std::numeric_limits<double>::denorm_min();
    return -(k - 65) - 0.01 * j - 0.0001 * i - 1.0 / 3.0;
}

class BedTemperatureFile : public FreshWorkdir {
protected:
    std::unique_ptr<ice::ModelState> domain(int ni, int nj) {
        auto st = ice::make_model_state();
        auto& g = st->modgridm;
        g.nxi(1) = ni;
        g.nyi(1) = nj;
        g.xlonmi(1) = -10.0;
        g.xlonma(1) = 20.0;
        g.ylatmi(1) = -5.0;
        g.ylatma(1) = 7.5;
        g.dphid = 5.0;
        g.dthed = 2.5;
        ice::cdim(*st, 1);
        return st;
    }
    // Writes the file of a domain whose stored temperatures are coded, and
    // returns its bytes.
    std::string write_coded(int ni, int nj, int ifhead = 0, std::string* console = nullptr) {
        auto st = domain(ni, nj);
        fill_coded(*st);
        st->modflags.ifhead = ifhead;
        const std::string out = with_console("", [&] { ice::outtbed0(*st, -1500.0, 206); });
        if (console) *console = out;
        fio::close(206);
        return read_file("fort.206");
    }
    static void fill_coded(ice::ModelState& st) {
        auto& tcs = st.modicetherm.tcs;
        tcs.fill(99.0);  // the ice levels and points beyond the halo ring
        for (int k = 66; k <= 82; ++k)
            for (int j = 0; j <= st.modgridm.nj + 1; ++j)
                for (int i = 0; i <= st.modgridm.ni + 1; ++i) tcs(i, j, k, 1) = code(i, j, k);
    }
};

TEST_F(BedTemperatureFile, FourRecordsByteForByte) {
    std::string console;
    const std::string b = write_coded(kNi, kNj, 1, &console);
    EXPECT_EQ(console, ref(1));
    const std::size_t n3 = 8 * (kNi + 2) * (kNj + 2) * 17;
    ASSERT_EQ(b.size(), (4 + 20 + 4) + (4 + 56 + 4) + (4 + n3 + 4) + (4 + 4 + 4));
    // Record 1: level count, growth constant, depth.
    EXPECT_EQ(at<std::int32_t>(b, 0), 20);
    EXPECT_EQ(at<std::int32_t>(b, 4), 17);
    EXPECT_EQ(at<double>(b, 8), 1.21);
    EXPECT_EQ(at<double>(b, 16), 1000.0);
    EXPECT_EQ(at<std::int32_t>(b, 24), 20);
    // Record 2: points per row and rows with the halo, edges, spacings.
    EXPECT_EQ(at<std::int32_t>(b, 28), 56);
    EXPECT_EQ(at<std::int32_t>(b, 32), kNi + 2);
    EXPECT_EQ(at<std::int32_t>(b, 36), kNj + 2);
    const double grid[] = {-10.0, 20.0, -5.0, 7.5, 5.0, 2.5};
    for (int m = 0; m < 6; ++m) EXPECT_EQ(at<double>(b, 40 + 8 * m), grid[m]);
    EXPECT_EQ(at<std::int32_t>(b, 88), 56);
    // Record 3: i fastest, then j, then the bed levels 66..82.
    EXPECT_EQ(at<std::int32_t>(b, 92), static_cast<std::int32_t>(n3));
    std::size_t off = 96;
    for (int k = 66; k <= 82; ++k)
        for (int j = 0; j <= kNj + 1; ++j)
            for (int i = 0; i <= kNi + 1; ++i, off += 8)
                ASSERT_TRUE(same_bits(at<double>(b, off), code(i, j, k))) << i << "," << j << "," << k;
    EXPECT_EQ(at<std::int32_t>(b, off), static_cast<std::int32_t>(n3));
    // Record 4: the version.
    EXPECT_EQ(at<std::int32_t>(b, off + 4), 4);
    EXPECT_EQ(at<std::int32_t>(b, off + 8), 5);
    EXPECT_EQ(at<std::int32_t>(b, off + 12), 4);
}

TEST_F(BedTemperatureFile, FullGridTemperatureRecordLength) {
    const std::string b = write_coded(160, 160);
    EXPECT_EQ(at<std::int32_t>(b, 92), 3569184);
}

TEST_F(BedTemperatureFile, ReadBackRestoresBedLevelsBitForBit) {
    write_file("tbed.bin", write_coded(kNi, kNj));
    auto st = domain(kNi, kNj);
    st->modicetherm.tcs.fill(7.0);
    st->modicetherm.tit.fill(3.0);
    const std::string out = with_console("tbed.bin\n", [&] { ice::intbed0(*st, 1); });
    EXPECT_EQ(out, ref(2, 5));
    const auto& tcs = st->modicetherm.tcs;
    const auto& tit = st->modicetherm.tit;
    for (int k = 66; k <= 82; ++k)
        for (int j = 0; j <= kNj + 1; ++j)
            for (int i = 0; i <= kNi + 1; ++i) {
                ASSERT_TRUE(same_bits(tcs(i, j, k, 1), code(i, j, k))) << i << "," << j << "," << k;
                ASSERT_TRUE(same_bits(tit(i, j, k), code(i, j, k))) << i << "," << j << "," << k;
            }
    // The ice levels and the points beyond the halo ring keep their values.
    EXPECT_EQ(tcs(2, 2, 65, 1), 7.0);
    EXPECT_EQ(tit(2, 2, 1), 3.0);
    EXPECT_EQ(tcs(kNi + 2, 2, 70, 1), 7.0);
    EXPECT_EQ(tit(2, kNj + 2, 70), 3.0);

    // Quiet: only the prompt and its echo.
    auto quiet = domain(kNi, kNj);
    quiet->modflags.ifhead = 0;
    EXPECT_EQ(with_console("tbed.bin\n", [&] { ice::intbed0(*quiet, 1); }),
              ref(2, 3));
}

TEST_F(BedTemperatureFile, AnotherGridSizeIsRefused) {
    // A file of 150 x 160 cells read on 160 x 160.
    write_file("tbed.bin", write_coded(150, 160));
    auto st = domain(160, 160);
    const auto r = run_child([&] { ice::intbed0(*st, 1); }, "tbed.bin\n");
    EXPECT_EQ(r.status, 154);
    const std::string tail = ref(6, 9) + ref(11);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.out.find("passes"), std::string::npos);
}

TEST_F(BedTemperatureFile, AnotherBedGridIsRefused) {
    const std::string good = write_coded(kNi, kNj);
    struct Case {
        const char* what;
        std::size_t off;
        bool real;
        double value;
        std::string line;  // the line showing the value read
    };
    const std::vector<Case> cases = {
        {"growth constant one unit in the last place away", 8, true, 1.2100000000000002,
         ref(10)},
        {"16 levels", 4, false, 16, " ninNTBZ,NTBZ:           16          17\n"},
        {"depth not a number", 16, true, std::nan(""), " rinBEDTdepth,BEDTdepth:"},
        {"one row more", 36, false, kNj + 3, " nip2,nin,njp2,njn:            8           8           7           8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = good;
        if (c.real)
            put<double>(b, c.off, c.value);
        else
            put<std::int32_t>(b, c.off, static_cast<std::int32_t>(c.value));
        write_file("tbed.bin", b);
        auto st = domain(kNi, kNj);
        const auto r = run_child([&] { ice::intbed0(*st, 1); }, "tbed.bin\n");
        EXPECT_EQ(r.status, 154);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(ref(11)), std::string::npos);
    }
}

TEST_F(BedTemperatureFile, WrongVersionStopsAfterTheTemperatures) {
    std::string b = write_coded(kNi, kNj);
    put<std::int32_t>(b, b.size() - 8, 4);
    write_file("tbed.bin", b);
    auto st = domain(kNi, kNj);
    st->modflags.ifhead = 0;
    const auto r = run_child([&] { ice::intbed0(*st, 1); }, "tbed.bin\n");
    EXPECT_EQ(r.status, 154);
    const std::string tail = ref(12);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST_F(BedTemperatureFile, TruncatedFileEndsWithFileLayerReport) {
    const std::string b = write_coded(kNi, kNj);
    write_file("tbed.bin", b.substr(0, 200));
    auto st = domain(kNi, kNj);
    const auto r = run_child([&] { ice::intbed0(*st, 1); }, "tbed.bin\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tbed.bin"), std::string::npos);
}

// The file is replaced whole: a run killed, or out of disk, while writing
// it leaves the previous file of the earlier run as it was.
TEST_F(BedTemperatureFile, WriteThatDiesLeavesThePreviousFileWhole) {
    const std::string previous = write_coded(kNi, kNj);
    for (const bool ignore_sigxfsz : {false, true}) {
        SCOPED_TRACE(ignore_sigxfsz ? "write fails" : "killed");
        const auto r = run_child([&] {
            std::signal(SIGXFSZ, ignore_sigxfsz ? SIG_IGN : SIG_DFL);
            const struct rlimit lim = {2000, 2000};  // inside the temperature record
            ::setrlimit(RLIMIT_FSIZE, &lim);
            auto st = domain(kNi, kNj);
            st->modicetherm.tcs.fill(1.0);
            ice::outtbed0(*st, 0.0, 206);
        });
        EXPECT_EQ(r.status, ignore_sigxfsz ? 2 : -1) << r.err;
        EXPECT_EQ(read_file("fort.206"), previous);
    }
    // The next run writes it afresh, the leftover of the killed one gone.
    EXPECT_EQ(write_coded(kNi, kNj), previous);
    EXPECT_EQ(testsupport::dir_entries("."), std::vector<std::string>{"fort.206"});
}

// A bed temperature that is not finite is never written: the run stops
// naming the level and the first such cell (in file order, halo ring
// included), and the previous file stays as it was. Ice levels and points
// beyond the halo ring are not written and not looked at.
TEST_F(BedTemperatureFile, TemperatureThatIsNotFiniteStopsBeforeTheFileIsTouched) {
    const std::string previous = write_coded(kNi, kNj);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* what;
        int i, j, k;
        double v;
        int li, lj, lk;  // a later bad value, not the one reported
    };
    const std::vector<Case> cases = {
        {"NaN, first bed level, halo corner", 0, 0, 66, nan, 1, 0, 66},
        {"infinity, deepest level, halo ring", kNi + 1, 3, 82, inf, 0, 4, 82},
        {"minus infinity inside, before a NaN of a lower level", 2, 3, 70, -inf, 2, 3, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_child([&] {
            auto st = domain(kNi, kNj);
            fill_coded(*st);
            st->modicetherm.tcs(c.i, c.j, c.k, 1) = c.v;
            st->modicetherm.tcs(c.li, c.lj, c.lk, 1) = nan;
            ice::outtbed0(*st, 0.0, 206);
        });
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ERROR:::bed-temperature dump to file fort.206, record 3 (stored temperatures "
                         "modicetherm.tcs): first value not finite at level " +
                             std::to_string(c.k) + ", cell i, j:" + testsupport::li(c.i) + testsupport::li(c.j) +
                             "\n");
        EXPECT_EQ(read_file("fort.206"), previous);
        EXPECT_EQ(testsupport::dir_entries("."), std::vector<std::string>{"fort.206"});
    }
    auto st = domain(kNi, kNj);
    fill_coded(*st);
    st->modicetherm.tcs(1, 1, 65, 1) = nan;
    st->modicetherm.tcs(kNi + 2, 0, 70, 1) = nan;
    with_console("", [&] { ice::outtbed0(*st, 0.0, 206); });
    fio::close(206);
    EXPECT_EQ(read_file("fort.206"), previous);
}

}  // namespace
