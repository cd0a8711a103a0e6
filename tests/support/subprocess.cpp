/*
 * Runs a program in a forked child and returns its exit status and both output streams. The
 * streams pass through files in a temporary directory, so the child can't stall on a full pipe,
 * and they are read back only after waitpid.
 */
#include "support/subprocess.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string slurp(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
}  // namespace

// The child changes to workdir before execv, so a relative program path resolves from there; PATH
// is not searched.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdin_text, const std::string& workdir,
                      const std::vector<std::string>& env) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/icesheet-run-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    RunResult r;
    if (!d) return r;
    const std::string dir = d;
    const std::string in = dir + "/stdin", out = dir + "/stdout", err = dir + "/stderr";
    {
        // The scope closes the file, so its text is written out before the fork.
        std::ofstream f(in, std::ios::binary);
        f << stdin_text;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workdir.c_str()) != 0) ::_exit(127);
        std::FILE* fi = std::freopen(in.c_str(), "rb", stdin);
        std::FILE* fo = std::freopen(out.c_str(), "wb", stdout);
        std::FILE* fe = std::freopen(err.c_str(), "wb", stderr);
        if (!fi || !fo || !fe) ::_exit(127);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Death by a signal gives -1; 127 can also mean that the child's setup or execv failed.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    // rmdir removes only an empty directory, so the files go first.
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    ::rmdir(dir.c_str());
    return r;
}

}  // namespace testsupport
