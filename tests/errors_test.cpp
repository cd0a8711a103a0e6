// The error reporters and the file prompts. The expected console lines are
// gfortran's own for the same print statements (tests/fortran/error_lines.f90).
#include "state/askf.hpp"
#include "state/errors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fio/fio.hpp"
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
using testsupport::read_file;
using testsupport::run_child;
using testsupport::reference_line;
using testsupport::reference_lines;
using testsupport::with_console;
using testsupport::write_file;

// The reporters end the process, so tests built on this fixture call them in a child and judge it
// by its exit status and captured output.
class ErrorReporters : public FreshWorkdir {};

TEST_F(ErrorReporters, ReportLineFlushAndStatus154) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must stay without captures.
        void (*report)();
        std::string line;
    };
    const std::vector<Case> cases = {
        {"outerri",
         [] { ice::outerri("pORVinit/dbedgl end of infile error =>header/format/dim mismatch, iINPUTENDcheck:", 887); },
         reference_line("error_lines/out", 1)},
        {"outerri2, trailing blanks kept", [] { ice::outerri2("msg  ", 887, -5); }, reference_line("error_lines/out", 2)},
        {"outerr", [] { ice::outerr("msg"); }, reference_line("error_lines/out", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_child(c.report);
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ErrorReporters, EarlierOutputComesFirstAndChannelsReachTheDisk) {
    const auto r = run_child([] {
        fio::write_list(fio::kStdout, {"before"});
        // Channel 31 is written without being opened first, so its record goes to fort.31 in the
        // working directory.
        const std::int32_t v = 3;
        fio::write_unf(31, {fio::bytes_of(v)});
        ice::outerr("nclim factor problem in main");
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " before\n ERROR:::nclim factor problem in main\n");
    // The size is 12 bytes: a 4-byte length marker, the 4-byte integer and the closing 4-byte
    // marker. A smaller file would mean the stop had lost channel output.
    EXPECT_EQ(read_file("fort.31").size(), 12u);
}

// A console that cannot take the report (a full disk, a closed pipe) does
// not change how the run ends: the stop still follows with status 154.
TEST_F(ErrorReporters, StopFollowsWhenStandardOutputCannotBeWritten) {
    // Whatever stdio still holds is flushed before the fork, since otherwise the child would
    // inherit a copy and could write it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int full = ::open("/dev/full", O_WRONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        // Writes to /dev/full fail for lack of space, which stands in for the full disk. A failed
        // setup leaves with 127, which cannot be mistaken for the expected 154, and _exit skips
        // the exit handlers inherited from the test process.
        if (full < 0 || null < 0 || ::dup2(full, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
        fio::reset();
        ice::outerri("nclim factor problem in main", 3);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // fails here first.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 154);
}

class FilePrompts : public ErrorReporters {};

// Runs the prompt in process with the run script and console in memory.
std::string prompt(void (*ask)(std::int32_t, std::string_view), std::string_view what, const std::string& script) {
    // Channel 37 stays open after the prompt returns, so the calling test can read the file back
    // through it and has to close it. Prompts that end the run go through run_child instead.
    return with_console(script, [&] { ask(37, what); });
}

TEST_F(FilePrompts, QuotedNameKeepsItsBlank) {
    write_file("my file.txt", "42\n");
    const std::string out = prompt(ice::askofil, "ruNparm list", "'my file.txt' rest of line\n");
    EXPECT_EQ(out, reference_lines("error_lines/out", 4, 5));
    // Reading 42 back shows that the channel is connected to the file with the blank in its name,
    // not merely that the echo looks right.
    std::int32_t v = 0;
    fio::read_list(37, {v});
    EXPECT_EQ(v, 42);
    fio::close(37);
}

TEST_F(FilePrompts, UnquotedNameOpensOnlyItsFirstWord) {
    // The file with the full name exists, so the failed open below can only come from the name
    // being cut at the blank.
    write_file("my file.txt", "1\n");
    const auto r = run_child([] { ice::askofil(37, "ruNparm list"); }, "my file.txt\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, file_prompt("ruNparm list", "my"));
    EXPECT_NE(r.err.find("file 'my' (channel 37)"), std::string::npos) << r.err;
}

TEST_F(FilePrompts, LongNameIsCutTo99Characters) {
    const std::string name(120, 'n');
    const std::string cut = name.substr(0, 99);
    // Only the 99-character name exists on disk. Had the prompt used all 120 characters, the open
    // would fail and the 5 could not be read back.
    write_file(cut, "5\n");
    const std::string out = prompt(ice::askofil, "Bed till map", name + "\n");
    EXPECT_EQ(out, file_prompt("Bed till map", cut));
    std::int32_t v = 0;
    fio::read_list(37, {v});
    EXPECT_EQ(v, 5);
}

TEST_F(FilePrompts, UnformattedPromptEchoesAfterTheOpen) {
    // A record holding the integer 9.
    write_file("trock.bin", std::string("\x04\0\0\0\x09\0\0\0\x04\0\0\0", 12));
    const std::string out = prompt(ice::askofilunf, "T_rock input file", "trock.bin\n");
    // The name in the 99-character field the prompt echoes it in.
    EXPECT_EQ(out, " enter name of T_rock input file\n " + pad("trock.bin", 99) + " is open as unformatted\n");
    // Frees channel 37 for the second prompt, which opens another file on it.
    fio::close(37);
    // The explicit length 12 is needed because the bytes contain zeros: built from the bare
    // literal, the string would end after its first byte.
    write_file("my file.txt", std::string("\x04\0\0\0\x09\0\0\0\x04\0\0\0", 12));
    EXPECT_EQ(prompt(ice::askofilunf, "T_rock input file", "'my file.txt'\n"),
              " enter name of T_rock input file\n" + reference_line("error_lines/out", 6));
    std::int32_t v = 0;
    fio::read_unf(37, {fio::bytes_of(v)});
    EXPECT_EQ(v, 9);

    // A missing file: the prompt, no echo, the layer's report.
    const auto r = run_child([] { ice::askofilunf(37, "T_rock input file"); }, "nothere.bin\n");
    // Status 2 marks a run ended by the file layer, as against 154 from the error reporters.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, " enter name of T_rock input file\n");
    EXPECT_NE(r.err.find("file 'nothere.bin' (channel 37)"), std::string::npos) << r.err;
}

TEST_F(FilePrompts, MissingFileShowsItsNameBeforeTheRunEnds) {
    const auto r = run_child([] { ice::askofil(37, "hp0 correction topo"); }, "missing.txt\n");
    EXPECT_EQ(r.status, 2);
    // The formatted prompt echoes the name before it opens the file, so the echo is there although
    // the open fails. The unformatted prompt echoes only after a successful open.
    EXPECT_EQ(r.out, file_prompt("hp0 correction topo", "missing.txt"));
    EXPECT_EQ(r.err, "icesheet: file 'missing.txt' (channel 37): cannot open for reading: No such file or directory\n");
}

TEST_F(FilePrompts, EndOfRunScriptEndsTheRun) {
    // With an empty script the question is printed, then the read of the name meets the end of
    // channel 5, so no name is echoed and no file is tried.
    const auto r = run_child([] { ice::askofil(37, "ruNparm list"); }, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, " enter name of ruNparm list\n");
    EXPECT_NE(r.err.find("standard input (channel 5)"), std::string::npos) << r.err;
}

}  // namespace
