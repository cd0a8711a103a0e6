// The channel table of the file layer: connection of numbered channels to
// their files, the unformatted record layout, rewinds and flushes, the stops
// and the layer's error reports. Byte layouts come from gfortran
// (tests/fortran/unf_markers.f90, unf_rewind.f90; their files stored in
// tests/data/unf_markers and tests/data/unf_rewind).
#include "fio/fio.hpp"
#include "fio/textin.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/child.hpp"
#include "support/fixtures.hpp"
#include "support/reference.hpp"
#include "support/tmpdir.hpp"
#include "support/unformatted.hpp"

namespace {

using testsupport::FreshWorkdir;
using testsupport::read_file;
using testsupport::read_int;
using testsupport::run_child;
using testsupport::TmpDir;
using testsupport::unf_record;
using testsupport::write_file;
using testsupport::write_int;
namespace fs = std::filesystem;

// Bytes from hexadecimal pairs; blanks are ignored.
std::string hex(std::string_view h) {
    std::string out;
    int hi = -1;
    for (const char c : h) {
        if (c == ' ') continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

class FioChannels : public FreshWorkdir {
protected:
    void TearDown() override {
        FreshWorkdir::TearDown();
        for (const char* v : {"FORT31", "FORT44", "FORT45"}) ::unsetenv(v);
    }
};

using FioChannelsDeathTest = FioChannels;

TEST_F(FioChannels, UnformattedRecordsAreFramedAsGfortranFramesThem) {
    const double x = 1.5;
    const std::int32_t i = 2;
    const std::array<std::int32_t, 3> k{-1, 256, 65536};
    fio::write_unf(31, {fio::bytes_of(x), fio::bytes_of(i)});
    fio::write_unf(31, {fio::bytes_of(std::span<const std::int32_t>(k))});
    fio::close(31);
    EXPECT_EQ(read_file("fort.31"), testsupport::reference("unf_markers/unit31.bin"));
    EXPECT_EQ(read_file("fort.31"),
              hex("0c000000 000000000000f83f 02000000 0c000000"
                  "0c000000 ffffffff 00010000 00000100 0c000000"));
}

TEST_F(FioChannels, UnformattedRoundTripAndShortReadsSkipTheRest) {
    std::array<double, 4> a{1.0, -2.5, std::nan(""), 1e-310};
    fio::write_unf(40, {fio::bytes_of(std::span<const double>(a))});
    write_int(40, 42);
    fio::write_unf(40, {});  // an empty record: two zero markers
    write_int(40, 43);
    fio::rewind(40);

    std::array<double, 2> head{};
    fio::read_unf(40, {fio::bytes_of(std::span<double>(head))});  // the last two values are passed over
    EXPECT_EQ(head[0], 1.0);
    EXPECT_EQ(head[1], -2.5);
    EXPECT_EQ(read_int(40), 42);
    fio::read_unf(40, {});
    EXPECT_EQ(read_int(40), 43);

    // The whole record again after a rewind, bit for bit.
    fio::rewind(40);
    std::array<double, 4> b{};
    fio::read_unf(40, {fio::bytes_of(std::span<double>(b))});
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0);
    fio::close(40);
    EXPECT_EQ(read_file("fort.40").size(), 8 + 32 + 12 + 8 + 12u);
}

TEST_F(FioChannels, ChannelFileFollowsFortVariable) {
    fs::create_directory("sub");
    ::setenv("FORT44", "sub/named.dat", 1);
    ::setenv("FORT45", "", 1);  // empty: the default name
    write_int(44, 1);
    write_int(45, 2);
    fio::close(44);
    fio::close(45);
    EXPECT_EQ(read_file("sub/named.dat"), unf_record({1}));
    EXPECT_FALSE(fs::exists("fort.44"));
    EXPECT_EQ(read_file("fort.45"), unf_record({2}));

    // Reading a channel never opened by name takes the same file.
    ::setenv("FORT31", "sub/named.dat", 1);
    EXPECT_EQ(read_int(31), 1);
}

TEST_F(FioChannels, ChannelNeverWrittenCreatesNoFile) {
    fio::rewind(47);
    fio::flush(47);
    fio::close(47);
    EXPECT_FALSE(fs::exists("fort.47"));
    const auto r = run_child([] {
        fio::rewind(48);
        fio::flush(48);
        fio::stop(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists("fort.48"));
}

TEST_F(FioChannels, FirstWriteReplacesAnExistingFile) {
    write_file("fort.47", std::string(1000, 'x'));
    write_int(47, 7);
    fio::close(47);
    EXPECT_EQ(read_file("fort.47"), unf_record({7}));
}

TEST_F(FioChannels, RestartChannelReadRewoundAndRewrittenHoldsOnlyTheNewRecords) {
    // A continuation run reads the restart file it started from and later
    // replaces it with a shorter dump.
    write_file("fort.31", unf_record({1, 2}) + unf_record({3, 4}) + unf_record({5, 6}));
    EXPECT_EQ(read_int(31), 1);
    EXPECT_EQ(read_int(31), 3);
    fio::rewind(31);
    write_int(31, 9);
    fio::flush(31);  // on disk without a close
    EXPECT_EQ(read_file("fort.31"), testsupport::reference("unf_rewind/unit31.bin"));

    // Two dumps in one run: the file equals the second dump alone.
    fio::rewind(31);
    write_int(31, 10);
    write_int(31, 11);
    fio::rewind(31);
    write_int(31, 12);
    fio::flush(31);
    EXPECT_EQ(read_file("fort.31"), unf_record({12}));

    // After a rewind the records written can be read back.
    fio::rewind(31);
    EXPECT_EQ(read_int(31), 12);
}

TEST_F(FioChannels, WriteAfterReadsKeepsTheRecordsRead) {
    write_file("fort.32", unf_record({1}) + unf_record({3}) + unf_record({5}));
    EXPECT_EQ(read_int(32), 1);
    write_int(32, 9);
    fio::close(32);
    EXPECT_EQ(read_file("fort.32"), testsupport::reference("unf_rewind/unit32.bin"));
}

TEST_F(FioChannels, OpenOldIgnoresTrailingBlanksAndCloseDisconnects) {
    write_file("data.bin", unf_record({5}) + unf_record({6}));
    fio::open_old(37, "data.bin     ", fio::Form::Unformatted);
    EXPECT_EQ(read_int(37), 5);
    fio::close(37);
    // Opened afresh, the file starts again at its first record.
    fio::open_old(37, "data.bin", fio::Form::Unformatted);
    EXPECT_EQ(read_int(37), 5);
    EXPECT_EQ(read_int(37), 6);
    fio::close(37);
    EXPECT_FALSE(fs::exists("fort.37"));
}

struct BadFile {
    const char* what;
    std::string bytes;
    int good_reads;  // records read whole before the failing read
    int read_bytes;  // size of the failing read
    const char* report;
};

TEST_F(FioChannelsDeathTest, UnformattedReadErrorsNameFileAndRecord) {
    std::string six;
    for (int k = 1; k <= 6; ++k) six += unf_record({k});
    const std::vector<BadFile> cases = {
        {"end of file", six, 6, 4, "^icesheet: file 'fort.31' \\(channel 31\\), record 7: end of file\n$"},
        {"record shorter than the read", unf_record({1}), 0, 8,
         "^icesheet: file 'fort.31' \\(channel 31\\), record 1: record too short: it holds 4 bytes, the read needs 8\n$"},
        {"file ends inside the record", unf_record({1}) + hex("08000000 01000000"), 1, 8,
         "^icesheet: file 'fort.31' \\(channel 31\\), record 2: end of file inside the record\n$"},
        {"file ends inside a marker", unf_record({1}) + hex("0800"), 1, 8,
         "^icesheet: file 'fort.31' \\(channel 31\\), record 2: end of file inside the record's length marker\n$"},
        {"markers differ", hex("04000000 01000000 05000000"), 0, 4,
         "^icesheet: file 'fort.31' \\(channel 31\\), record 1: corrupt length markers: 4 before and 5 after the record\n$"},
        {"negative marker", hex("feffffff 01000000"), 0, 4,
         "^icesheet: file 'fort.31' \\(channel 31\\), record 1: corrupt length marker -2\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("fort.31", c.bytes);
        EXPECT_EXIT(
            {
                fio::reset();
                for (int k = 0; k < c.good_reads; ++k) read_int(31);
                std::vector<std::byte> buf(static_cast<std::size_t>(c.read_bytes));
                fio::read_unf(31, {std::span<std::byte>(buf)});
            },
            ::testing::ExitedWithCode(2), c.report);
    }
}

TEST_F(FioChannelsDeathTest, OpenErrorsNameFileAndChannel) {
    fs::create_directory("adir");
    write_file("text.txt", "1\n");
    EXPECT_EXIT(fio::open_old(37, "nothere.txt  ", fio::Form::Formatted), ::testing::ExitedWithCode(2),
                "^icesheet: file 'nothere.txt' \\(channel 37\\): cannot open for reading: No such file or directory\n$");
    EXPECT_EXIT(fio::open_old(37, "adir", fio::Form::Formatted), ::testing::ExitedWithCode(2),
                "^icesheet: file 'adir' \\(channel 37\\): cannot open for reading: Is a directory\n$");
    EXPECT_EXIT(fio::open_old(37, "   ", fio::Form::Formatted), ::testing::ExitedWithCode(2),
                "^icesheet: channel 37: open of an existing file: no file name given\n$");
    // The restart channel read without a file.
    EXPECT_EXIT(read_int(31), ::testing::ExitedWithCode(2),
                "^icesheet: file 'fort.31' \\(channel 31\\): cannot open for reading: No such file or directory\n$");
    // Text and records do not mix on one channel.
    EXPECT_EXIT(
        {
            fio::open_old(37, "text.txt", fio::Form::Formatted);
            read_int(37);
        },
        ::testing::ExitedWithCode(2),
        "^icesheet: file 'text.txt' \\(channel 37\\): unformatted transfer on a channel of formatted records\n$");
    EXPECT_EXIT(
        {
            std::int32_t v = 0;
            fio::open_old(37, "text.txt", fio::Form::Unformatted);
            fio::read_list(37, {v});
        },
        ::testing::ExitedWithCode(2),
        "^icesheet: file 'text.txt' \\(channel 37\\): formatted transfer on a channel of unformatted records\n$");
    // Sequential files end after the last record written.
    EXPECT_EXIT(
        {
            write_int(33, 1);
            read_int(33);
        },
        ::testing::ExitedWithCode(2), "^icesheet: file 'fort.33' \\(channel 33\\), record 2: end of file");
}

TEST_F(FioChannelsDeathTest, UnreadableFileIsRefused) {
    // The superuser reads every file: the check then runs as an ordinary
    // user in the child.
    const bool root = ::geteuid() == 0;
    write_file("secret.txt", "1\n");
    ::chmod("secret.txt", 0);
    if (root) std::filesystem::permissions(".", std::filesystem::perms::all);
    const auto r = run_child([&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        fio::open_old(37, "secret.txt", fio::Form::Formatted);
    });
    if (r.status == 77) GTEST_SKIP() << "cannot change to an ordinary user";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "icesheet: file 'secret.txt' (channel 37): cannot open for reading: Permission denied\n");
}

// Input files that are not regular files but open for reading (a named pipe,
// or the <(...) of a run script) are read as any other; records longer than
// a read are passed over by reading, since a pipe cannot seek.
TEST_F(FioChannels, InputFromNamedPipes) {
    ASSERT_EQ(::mkfifo("text.fifo", 0600), 0);
    std::thread text_writer([] { write_file("text.fifo", "3 4\n5\n"); });
    fio::open_old(37, "text.fifo", fio::Form::Formatted);
    std::int32_t a = 0, b = 0, c = 0;
    fio::read_list(37, {a, b});
    fio::read_list(37, {c});
    fio::close(37);
    text_writer.join();
    EXPECT_EQ(a * 100 + b * 10 + c, 345);

    ASSERT_EQ(::mkfifo("records.fifo", 0600), 0);
    // A record of 5000 integers 7, longer than a pipe's read-ahead chunk.
    std::string big = unf_record({7});
    std::string payload;
    for (int k = 0; k < 5000; ++k) payload += big.substr(4, 4);
    const char m[4] = {static_cast<char>(20000 & 0xff), static_cast<char>(20000 >> 8), 0, 0};
    big = std::string(m, 4) + payload + std::string(m, 4);
    std::thread unf_writer([&] { write_file("records.fifo", unf_record({1, 2}) + big + unf_record({9})); });
    fio::open_old(38, "records.fifo", fio::Form::Unformatted);
    EXPECT_EQ(read_int(38), 1);  // the rest of each record is dropped
    EXPECT_EQ(read_int(38), 7);
    EXPECT_EQ(read_int(38), 9);
    EXPECT_TRUE(fio::at_end(38));
    fio::close(38);
    unf_writer.join();
}

TEST_F(FioChannels, StopsLeaveBufferedChannelOutputOnDisk) {
    // A fatal stop (666) does not close the channels but writes out what
    // they hold; the normal stop closes them.
    const auto fatal = run_child([] {
        write_int(50, 5);
        fio::rewind(31);
        write_int(31, 6);
        fio::stop(666);
    });
    EXPECT_EQ(fatal.status, 154);
    EXPECT_EQ(read_file("fort.50"), unf_record({5}));
    EXPECT_EQ(read_file("fort.31"), unf_record({6}));

    const auto normal = run_child([] {
        write_int(51, 7);
        fio::stop(0);
    });
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(normal.err, "");
    EXPECT_EQ(read_file("fort.51"), unf_record({7}));

    // A failure of the layer flushes the channels before its report.
    const auto failed = run_child([] {
        write_int(52, 8);
        fio::fail("something wrong");
    });
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err, "icesheet: something wrong\n");
    EXPECT_EQ(read_file("fort.52"), unf_record({8}));
}

TEST_F(FioChannelsDeathTest, StopCodeBecomesExitStatusModulo256) {
    for (const auto& [code, status] : std::vector<std::pair<int, int>>{{666, 154}, {1, 1}, {256, 0}, {-1, 255}}) {
        SCOPED_TRACE(code);
        EXPECT_EXIT(fio::stop(code), ::testing::ExitedWithCode(status), "");
    }
}

TEST_F(FioChannels, TextChannelRewoundAndRewrittenHoldsOnlyTheNewLines) {
    fio::write_fmt(60, "(I3)", {1});
    fio::write_fmt(60, "I3", {2});
    fio::flush(60);
    EXPECT_EQ(read_file("fort.60"), "  1\n  2\n");
    fio::rewind(60);
    fio::write_fmt(60, "(I3)", {3});
    fio::close(60);
    EXPECT_EQ(read_file("fort.60"), "  3\n");
}

TEST_F(FioChannels, CapturedStandardOutputGetsTheListLine) {
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    fio::write_list(fio::kStdout, {"abc", 5});  // gfortran: print *, 'abc', 5
    fio::capture_output(fio::kStdout, nullptr);
    EXPECT_EQ(out, " abc           5\n");
}

TEST_F(FioChannelsDeathTest, TextInputByNameAndFromMemory) {
    write_file("in.txt", "1 2.5\n3\n");
    fio::open_old(37, "in.txt", fio::Form::Formatted);
    std::int32_t i = 0, k = 0;
    double x = 0;
    fio::read_list(37, {i, x});
    fio::read_list(37, {k});
    EXPECT_EQ(i, 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(k, 3);
    // The end of the file is reported with the file and the last record.
    EXPECT_EXIT(fio::read_list(37, {k}), ::testing::ExitedWithCode(2),
                "^icesheet: file 'in.txt' \\(channel 37\\), after record 2");
    fio::close(37);

    fio::attach_input_text(fio::kStdin, "7\n8\n", "run script");
    fio::read_list(fio::kStdin, {i});
    fio::rewind(fio::kStdin);
    fio::read_list(fio::kStdin, {k});
    EXPECT_EQ(i, 7);
    EXPECT_EQ(k, 7);
}

TEST_F(FioChannels, ProcessorTimeAdvances) {
    const double t0 = fio::cpu_time();
    volatile double s = 0;
    for (int k = 0; k < 20000000; ++k) s = s + 1e-9 * k;
    const double t1 = fio::cpu_time();
    EXPECT_GE(t0, 0.0);
    EXPECT_GT(t1, t0);
}

TEST_F(FioChannels, FlushToZeroCoversResultsAndOperands) {
    // In a child: the mode stays for the whole process.
    // Each check needs its own mode: a subnormal operand times 1e300 has a
    // normal result (only reading the operand as zero zeroes it), and a
    // product of normal operands with a subnormal result (only flushing the
    // result zeroes it). Values are judged by their bits, since comparisons
    // themselves read subnormals as zero in this mode. Exit status: bit 0
    // operands, bit 1 results, bit 2 the checks failing before the change.
    const auto r = run_child([] {
        const auto zero = [](double x) { return std::bit_cast<std::uint64_t>(x) == 0; };
        volatile double tiny = 1e-310;  // subnormal operand
        volatile double small = 1e-300;
        // Results go through memory so that the compiler can neither fold
        // them nor move them past the mode change.
        volatile double scaled = tiny * 1e300, product = small * 1e-10;
        const bool before = !zero(scaled) && !zero(product);
        fio::set_flush_to_zero();
        scaled = tiny * 1e300;
        product = small * 1e-10;
        std::_Exit((zero(scaled) ? 0 : 1) | (zero(product) ? 0 : 2) | (before ? 0 : 4));
    });
    EXPECT_EQ(r.status, 0) << "1: subnormal operands not read as zero, 2: subnormal results not flushed";
}

}  // namespace

namespace {

// A stream that fails to read (here a folder opened as a file) is reported
// as a read error, not mistaken for the end of the input.
TEST(FioTextInDeathTest, ReadErrorIsNotEndOfFile) {
    TmpDir dir;
    std::FILE* fp = std::fopen(".", "r");
    ASSERT_NE(fp, nullptr);
    fio::TextIn in(fp, "run script");
    EXPECT_EXIT(in.next_line(), ::testing::ExitedWithCode(2),
                "^icesheet: run script, record 1: read error: Is a directory");
    std::fclose(fp);
}

}  // namespace

namespace {

TEST(FioFileName, NamesTheConnectedFile) {
    fio::reset();
    TmpDir dir;
    write_file("chron.dat", "1\n");
    EXPECT_EQ(fio::file_name(37), "");
    fio::open_old(37, "chron.dat   ", fio::Form::Formatted);
    EXPECT_EQ(fio::file_name(37), "chron.dat");
    fio::close(37);
    EXPECT_EQ(fio::file_name(37), "");
    fio::write_list(44, {1});
    EXPECT_EQ(fio::file_name(44), "fort.44");
    EXPECT_EQ(fio::file_name(fio::kStdout), "");
    fio::reset();
}

}  // namespace
