// Whole-file replacement of a channel's file (replace_begin / replace_commit)
// and the end-of-file query of unformatted channels.
#include "fio/fio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fio/replace_way.hpp"
#include "support/child.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"
#include "support/unformatted.hpp"

namespace {

using testsupport::dir_entries;
using testsupport::FreshWorkdir;
using testsupport::read_file;
using testsupport::read_int;
using testsupport::run_child;
using testsupport::unf_record;
using testsupport::write_file;
using testsupport::write_int;
namespace fs = std::filesystem;

// One unformatted record of one 32-bit integer.
std::string rec(std::int32_t v) { return unf_record({v}); }

class FioReplace : public FreshWorkdir {
protected:
    void TearDown() override {
        FreshWorkdir::TearDown();
        ::unsetenv("FORT31");
    }
};

TEST_F(FioReplace, CommitReplacesTheFileAndTheChannelGoesOnAtItsEnd) {
    write_file("fort.31", rec(1) + rec(2) + rec(3));
    write_int(31, 9);  // the channel is already writing when the replacement begins
    fio::replace_begin(31);
    write_int(31, 7);
    write_int(31, 8);
    // Until the commit the file holds what it held; the new records are beside it.
    EXPECT_EQ(read_file("fort.31"), rec(9));
    EXPECT_EQ(dir_entries("."), (std::vector<std::string>{".fort.31.tmp", "fort.31"}));
    fio::replace_commit(31);
    EXPECT_EQ(read_file("fort.31"), rec(7) + rec(8));
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});

    write_int(31, 5);  // goes on after the records of the replacement
    fio::flush(31);
    EXPECT_EQ(read_file("fort.31"), rec(7) + rec(8) + rec(5));
    fio::rewind(31);
    EXPECT_EQ(read_int(31), 7);
    EXPECT_EQ(read_int(31), 8);
    EXPECT_EQ(read_int(31), 5);
    EXPECT_TRUE(fio::at_end(31));
}

TEST_F(FioReplace, NewFileKeepsTheAccessRightsOfTheOldOne) {
    write_file("fort.31", rec(1));
    ASSERT_EQ(::chmod("fort.31", 0640), 0);
    fio::replace_begin(31);
    write_int(31, 2);
    fio::replace_commit(31);
    struct stat sb {};
    ASSERT_EQ(::stat("fort.31", &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file("fort.31"), rec(2));
}

TEST_F(FioReplace, ReplacementAfterReadsAndInTheFolderOfTheFortFile) {
    fs::create_directory("sub");
    ::setenv("FORT31", "sub/restart.bin", 1);
    write_file("sub/restart.bin", rec(1) + rec(2));
    EXPECT_EQ(read_int(31), 1);  // a continuation run reads the file first
    fio::replace_begin(31);
    write_int(31, 4);
    EXPECT_EQ(dir_entries("sub"), (std::vector<std::string>{".restart.bin.tmp", "restart.bin"}));
    fio::replace_commit(31);
    EXPECT_EQ(read_file("sub/restart.bin"), rec(4));
    EXPECT_EQ(dir_entries("sub"), std::vector<std::string>{"restart.bin"});
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"sub"});
}

TEST_F(FioReplace, ReplacementGoesThroughSymbolicLinks) {
    // fort.31 a link into another folder, to a file that exists and (after
    // the link is pointed elsewhere) to one not made yet: the file the link
    // names is replaced, the link stays, nothing is left beside either.
    fs::create_directory("store");
    write_file("store/old.bin", rec(1));
    fs::create_symlink("store/old.bin", "fort.31");
    EXPECT_EQ(read_int(31), 1);
    fio::replace_begin(31);
    write_int(31, 4);
    fio::replace_commit(31);
    EXPECT_TRUE(fs::is_symlink("fort.31"));
    EXPECT_EQ(read_file("store/old.bin"), rec(4));
    EXPECT_EQ(dir_entries("store"), std::vector<std::string>{"old.bin"});
    EXPECT_EQ(dir_entries("."), (std::vector<std::string>{"fort.31", "store"}));

    fio::reset();
    fs::remove("fort.31");
    fs::create_symlink(fs::absolute("store/new.bin"), "fort.31");
    fio::replace_begin(31);
    write_int(31, 5);
    fio::replace_commit(31);
    EXPECT_TRUE(fs::is_symlink("fort.31"));
    EXPECT_EQ(read_file("store/new.bin"), rec(5));
    EXPECT_EQ(read_file("store/old.bin"), rec(4));
    EXPECT_EQ(dir_entries("store"), (std::vector<std::string>{"new.bin", "old.bin"}));
}

TEST_F(FioReplace, CommitWithNothingWrittenLeavesTheFile) {
    write_file("fort.31", rec(1));
    fio::replace_begin(31);
    fio::replace_commit(31);
    EXPECT_EQ(read_file("fort.31"), rec(1));
    EXPECT_EQ(read_int(31), 1);
    fio::replace_commit(31);  // nothing pending: nothing happens
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
}

TEST_F(FioReplace, UncommittedReplacementNeverTouchesTheFile) {
    const std::string old = rec(1) + rec(2);
    struct Case {
        const char* what;
        void (*end)();  // what ends the replacement instead of a commit
        int status;     // -1: killed
        bool tmp_left;
    };
    const std::vector<Case> cases = {
        {"close of the channel", [] { fio::close(31); }, testsupport::kBodyReturned, false},
        {"model's stop", [] { fio::stop(666); }, 154, false},
        {"normal stop", [] { fio::stop(0); }, 0, false},
        {"file layer's report", [] { fio::fail("simulated failure"); }, 2, false},
        {"killed", [] { std::raise(SIGKILL); }, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("fort.31", old);
        const auto r = run_child([&] {
            fio::replace_begin(31);
            write_int(31, 7);
            fio::flush(31);  // the new record has reached the temporary file
            c.end();
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_file("fort.31"), old);
        EXPECT_EQ(dir_entries("."), c.tmp_left ? (std::vector<std::string>{".fort.31.tmp", "fort.31"})
                                               : std::vector<std::string>{"fort.31"});
        // The next dump, in another process, replaces the leftover of a killed one.
        const auto next = run_child([] {
            fio::replace_begin(31);
            write_int(31, 8);
            fio::replace_commit(31);
        });
        EXPECT_EQ(next.status, testsupport::kBodyReturned) << next.err;
        EXPECT_EQ(read_file("fort.31"), rec(8));
        EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
    }
}

TEST(FioReplaceWay, DecidedFromWhatThePathHolds) {
    using fio::ReplaceWay;
    struct Case {
        bool exists;
        mode_t mode;
        bool writable;
        ReplaceWay way;
    };
    const std::vector<Case> cases = {
        {false, 0, false, ReplaceWay::Rename},
        {true, S_IFREG | 0644, true, ReplaceWay::Rename},
        {true, S_IFREG | 0444, false, ReplaceWay::Refuse},
        {true, S_IFREG | 0444, true, ReplaceWay::Rename},  // root may overwrite it
        {true, S_IFCHR | 0666, true, ReplaceWay::InPlace},
        {true, S_IFIFO | 0644, true, ReplaceWay::InPlace},
        {true, S_IFIFO | 0444, false, ReplaceWay::InPlace},  // the open reports it
        {true, S_IFSOCK | 0777, true, ReplaceWay::InPlace},
        {true, S_IFBLK | 0660, true, ReplaceWay::InPlace},
        {true, S_IFDIR | 0755, true, ReplaceWay::InPlace},  // the open reports it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(fio::replace_way(c.exists, c.mode, c.writable), c.way);
    }
}

TEST_F(FioReplace, FifoIsWrittenInPlaceAndStaysAFifo) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ::setenv("FORT31", "pipe", 1);
    std::string got;
    std::thread reader([&] { got = read_file("pipe"); });
    fio::replace_begin(31);
    write_int(31, 7);
    write_int(31, 8);
    fio::replace_commit(31);
    fio::close(31);
    reader.join();
    EXPECT_EQ(got, rec(7) + rec(8));
    struct stat sb {};
    ASSERT_EQ(::lstat("pipe", &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"pipe"});
}

TEST_F(FioReplace, DeviceIsWrittenInPlace) {
    ::setenv("FORT31", "/dev/null", 1);
    fio::replace_begin(31);
    write_int(31, 7);
    fio::replace_commit(31);
    struct stat sb {};
    ASSERT_EQ(::stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
    EXPECT_TRUE(dir_entries(".").empty());
}

TEST_F(FioReplace, UnwritableFileIsRefusedBeforeAnythingIsWritten) {
    // As root every file is writable; the check then runs as an ordinary
    // user in the child.
    const bool root = ::geteuid() == 0;
    write_file("fort.31", rec(1));
    ASSERT_EQ(::chmod("fort.31", 0444), 0);
    if (root) fs::permissions(".", fs::perms::all);
    const auto r = run_child([&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        fio::replace_begin(31);
        write_int(31, 2);
        fio::replace_commit(31);
    });
    if (r.status == 77) GTEST_SKIP() << "cannot change to an ordinary user";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "icesheet: file 'fort.31' (channel 31): cannot write: Permission denied\n");
    EXPECT_EQ(read_file("fort.31"), rec(1));
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
}

TEST_F(FioReplace, FailedOpenOfTheTemporaryFileNamesIt) {
    write_file("fort.31", rec(1));
    fs::create_directory(".fort.31.tmp");  // cannot be removed nor opened as a file
    const auto r = run_child([] {
        fio::replace_begin(31);
        write_int(31, 2);
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "icesheet: file '.fort.31.tmp' (channel 31, temporary file of 'fort.31'): cannot open for writing: "
              "Is a directory\n");
    EXPECT_EQ(read_file("fort.31"), rec(1));
}

TEST_F(FioReplace, AtEndOfUnformattedChannels) {
    write_file("fort.31", rec(1) + rec(2));
    EXPECT_FALSE(fio::at_end(31));
    EXPECT_EQ(read_int(31), 1);
    EXPECT_FALSE(fio::at_end(31));
    EXPECT_EQ(read_int(31), 2);
    EXPECT_TRUE(fio::at_end(31));
    EXPECT_TRUE(fio::at_end(31));  // asking again changes nothing

    write_file("fort.32", "");
    EXPECT_TRUE(fio::at_end(32));
    write_file("fort.33", "\x04");  // a stray byte is not the end: the next read reports it
    EXPECT_FALSE(fio::at_end(33));

    fio::attach_input_text(34, rec(3), "memory");
    EXPECT_FALSE(fio::at_end(34));
    EXPECT_EQ(read_int(34), 3);
    EXPECT_TRUE(fio::at_end(34));

    write_int(35, 1);  // a file ends after the last record written
    EXPECT_TRUE(fio::at_end(35));
}

}  // namespace
