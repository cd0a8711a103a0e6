// Runs a piece of the model in a forked copy of the test process that ends
// the run (a stop, an error report), and collects its exit status, standard
// output and standard error, so that a test can look at the console lines
// and at the files left on disk after the exit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fio/fio.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

struct ChildResult {
    int status = -1;  // exit status, -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Exit status of a child whose body returned instead of ending the run.
inline constexpr int kBodyReturned = 99;

// The child works in the current directory with a fresh file layer and
// `stdin_text` on standard input.
inline ChildResult run_child(const std::function<void()>& body, const std::string& stdin_text = "") {
    ChildResult r;
    char tmpl[] = "/tmp/icesheet-child-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (d == nullptr) return r;
    const std::string dir = d;
    const std::string in = dir + "/stdin", out = dir + "/stdout", err = dir + "/stderr";
    write_file(in, stdin_text);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fi = ::open(in.c_str(), O_RDONLY);
        const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fi < 0 || fo < 0 || fe < 0 || ::dup2(fi, 0) < 0 || ::dup2(fo, 1) < 0 || ::dup2(fe, 2) < 0) ::_exit(127);
        fio::reset();
        body();
        std::fflush(nullptr);
        ::_exit(kBodyReturned);
    }
    int st = 0;
    if (pid > 0 && ::waitpid(pid, &st, 0) == pid) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

}  // namespace testsupport
