// Runs a program with a given standard input in a given directory and
// collects its standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;   // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdin_text, const std::string& workdir = ".",
                      const std::vector<std::string>& env = {});

}  // namespace testsupport
