// Whole-file replacement of a channel's file (replace_begin / replace_commit)
// and the end-of-file query of unformatted channels.
#include "fio/fio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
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

// The named temporary file of a replacement of `file` made by process pid.
std::string temp_of(const std::string& file, long long pid = ::getpid()) {
    return "." + file + "." + std::to_string(pid) + ".tmp";
}

// The two kinds of temporary file: unnamed until the commit (where the file
// system has them) and named from the start.
struct TempKind {
    const char* what;
    bool unnamed;
};
const std::vector<TempKind> kTempKinds = {{"unnamed temporary file", true}, {"named temporary file", false}};

class FioReplace : public FreshWorkdir {
protected:
    void TearDown() override {
        FreshWorkdir::TearDown();
        ::unsetenv("FORT31");
    }
};

// A process that has ended and been waited for: its number names no process.
long long ended_process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return pid;
}

TEST_F(FioReplace, CommitReplacesTheFileAndTheChannelGoesOnAtItsEnd) {
    for (const auto& kind : kTempKinds) {
        SCOPED_TRACE(kind.what);
        fio::reset();
        fio::set_unnamed_temporaries(kind.unnamed);
        write_file("fort.31", rec(1) + rec(2) + rec(3));
        write_int(31, 9);  // the channel is already writing when the replacement begins
        fio::replace_begin(31);
        write_int(31, 7);
        write_int(31, 8);
        fio::flush(31);
        // Until the commit the file holds what it held; the new records are
        // in this process's temporary file.
        EXPECT_EQ(read_file("fort.31"), rec(9));
        const std::vector<std::string> pending =
            kind.unnamed ? std::vector<std::string>{"fort.31"} : std::vector<std::string>{temp_of("fort.31"), "fort.31"};
        EXPECT_EQ(dir_entries("."), pending);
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
    fio::set_unnamed_temporaries(false);
    fio::replace_begin(31);
    write_int(31, 4);
    fio::flush(31);
    EXPECT_EQ(dir_entries("sub"), (std::vector<std::string>{temp_of("restart.bin"), "restart.bin"}));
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
    };
    const std::vector<Case> cases = {
        {"close of the channel", [] { fio::close(31); }, testsupport::kBodyReturned},
        {"model's stop", [] { fio::stop(666); }, 154},
        {"normal stop", [] { fio::stop(0); }, 0},
        {"file layer's report", [] { fio::fail("simulated failure"); }, 2},
        {"killed", [] { std::raise(SIGKILL); }, -1},
    };
    for (const auto& kind : kTempKinds)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            write_file("fort.31", old);
            const auto r = run_child([&] {
                fio::set_unnamed_temporaries(kind.unnamed);
                write_file("pid", std::to_string(::getpid()));
                fio::replace_begin(31);
                write_int(31, 7);
                fio::flush(31);  // the new record has reached the temporary file
                c.end();
            });
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(read_file("fort.31"), old);
            // Only a killed run with a named temporary file leaves it behind.
            const bool left = c.status == -1 && !kind.unnamed;
            const std::string tmp = temp_of("fort.31", std::stoll(read_file("pid")));
            fs::remove("pid");
            const std::vector<std::string> after =
                left ? std::vector<std::string>{tmp, "fort.31"} : std::vector<std::string>{"fort.31"};
            EXPECT_EQ(dir_entries("."), after);
            // The next dump, in another process, removes the leftover of the killed one.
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

TEST_F(FioReplace, LeftoversOfRunningProcessesAndOtherFilesStay) {
    // Beside fort.31: the temporary files of a process that has ended, of
    // this running process (the dump is made by a child), of another file,
    // and names that are no temporary file of a process.
    write_file("fort.31", rec(1));
    const std::string gone = temp_of("fort.31", ended_process());
    const std::vector<std::string> kept = {temp_of("fort.31"), temp_of("fort.32", ended_process()),
                                           ".fort.31.tmp", ".fort.31.12x.tmp", ".fort.31..tmp", "fort.31.77.tmp"};
    write_file(gone, "partial");
    for (const auto& k : kept) write_file(k, "other");
    const auto r = run_child([] {
        fio::set_unnamed_temporaries(false);
        fio::replace_begin(31);
        write_int(31, 2);
        fio::replace_commit(31);
    });
    EXPECT_EQ(r.status, testsupport::kBodyReturned) << r.err;
    EXPECT_EQ(read_file("fort.31"), rec(2));
    std::vector<std::string> want = kept;
    want.push_back("fort.31");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir_entries("."), want);
    for (const auto& k : kept) EXPECT_EQ(read_file(k), "other") << k;
}

TEST_F(FioReplace, TwoProcessesReplacingOneFileNeverPublishAPartialFile) {
    // Two dumpers replace fort.31 again and again, each with a file of 40
    // records of its own value; whenever the file is looked at, by the test
    // or by a dumper right after its commit, it is the first file or a whole
    // file of one dumper.
    constexpr int kRecords = 40, kDumps = 25;
    const std::vector<std::int32_t> payload1(4096, 1), payload2(4096, 2);
    auto whole = [](const std::vector<std::int32_t>& payload) {
        std::string r;
        const std::uint32_t n = static_cast<std::uint32_t>(payload.size() * 4);
        for (int k = 0; k < kRecords; ++k) {
            r.append(reinterpret_cast<const char*>(&n), 4);
            r.append(reinterpret_cast<const char*>(payload.data()), n);
            r.append(reinterpret_cast<const char*>(&n), 4);
        }
        return r;
    };
    const std::string first = rec(0), one = whole(payload1), two = whole(payload2);
    auto is_whole = [&](const std::string& now) { return now == first || now == one || now == two; };
    for (const auto& kind : kTempKinds) {
        SCOPED_TRACE(kind.what);
        write_file("fort.31", first);
        std::vector<pid_t> dumpers;
        for (const auto* payload : {&payload1, &payload2}) {
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                fio::reset();
                fio::set_unnamed_temporaries(kind.unnamed);
                int bad = 0;
                for (int d = 0; d < kDumps; ++d) {
                    fio::replace_begin(31);
                    for (int k = 0; k < kRecords; ++k)
                        fio::write_unf(31, {std::as_bytes(std::span<const std::int32_t>(*payload))});
                    fio::replace_commit(31);
                    if (!is_whole(read_file("fort.31"))) ++bad;
                }
                ::_exit(bad);
            }
            dumpers.push_back(pid);
        }
        long looks = 0, bad = 0;
        std::vector<int> status(dumpers.size(), -1);
        for (bool running = true; running;) {
            if (!is_whole(read_file("fort.31"))) ++bad;
            ++looks;
            running = false;
            for (std::size_t k = 0; k < dumpers.size(); ++k) {
                int st = 0;
                if (status[k] != -1) continue;
                if (::waitpid(dumpers[k], &st, WNOHANG) == dumpers[k])
                    status[k] = WIFEXITED(st) ? WEXITSTATUS(st) : 255;
                else
                    running = true;
            }
        }
        EXPECT_EQ(bad, 0) << "of " << looks << " looks";
        EXPECT_EQ(status, (std::vector<int>{0, 0}));  // the dumpers' own looks
        const std::string last = read_file("fort.31");
        EXPECT_TRUE(last == one || last == two);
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
        {true, S_IFDIR | 0755, true, ReplaceWay::Refuse},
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
    ::setenv("FORT31", "nosuch/fort.31", 1);  // a folder that does not exist
    for (const auto& kind : kTempKinds) {
        SCOPED_TRACE(kind.what);
        const auto r = run_child([&] {
            fio::set_unnamed_temporaries(kind.unnamed);
            write_file("pid", std::to_string(::getpid()));
            fio::replace_begin(31);
            write_int(31, 2);
        });
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "icesheet: file 'nosuch/" + temp_of("fort.31", std::stoll(read_file("pid"))) +
                             "' (channel 31, temporary file of 'nosuch/fort.31'): cannot open for writing: "
                             "No such file or directory\n");
    }
}

TEST_F(FioReplace, FolderIsRefusedBeforeAnythingIsWritten) {
    fs::create_directory("fort.31");
    const auto r = run_child([] {
        fio::replace_begin(31);
        write_int(31, 2);
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "icesheet: file 'fort.31' (channel 31): cannot write: Is a directory\n");
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"fort.31"});
    EXPECT_TRUE(fs::is_empty("fort.31"));
}

TEST_F(FioReplace, CheckOfAReplacementTouchesNothing) {
    fs::create_directory("sub");
    fs::create_directory("sub/folder");
    write_file("sub/old.bin", rec(1));
    struct Case {
        const char* what;
        const char* file;   // FORT31
        const char* err;    // the report, empty when the check passes
    };
    const std::vector<Case> cases = {
        {"file not made yet", "sub/new.bin", ""},
        {"file to replace", "sub/old.bin", ""},
        {"device", "/dev/null", ""},
        {"folder that does not exist", "nosuch/fort.31",
         "icesheet: file 'nosuch/fort.31' (channel 31): cannot be created or replaced: No such file or directory\n"},
        {"folder", "sub/folder", "icesheet: file 'sub/folder' (channel 31): cannot write: Is a directory\n"},
        {"a file where the folder should be", "sub/old.bin/fort.31",
         "icesheet: file 'sub/old.bin/fort.31' (channel 31): cannot be created or replaced: Not a directory\n"},
    };
    for (const auto& kind : kTempKinds)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            ::setenv("FORT31", c.file, 1);
            const auto r = run_child([&] {
                fio::set_unnamed_temporaries(kind.unnamed);
                fio::check_replaceable(31);
            });
            EXPECT_EQ(r.status, *c.err ? 2 : testsupport::kBodyReturned);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(dir_entries("sub"), (std::vector<std::string>{"folder", "old.bin"}));
            EXPECT_EQ(read_file("sub/old.bin"), rec(1));
            EXPECT_TRUE(fs::is_empty("sub/folder"));
            EXPECT_EQ(dir_entries("."), std::vector<std::string>{"sub"});
        }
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
