// Runs model code in process with a run script on standard input
// and returns what it printed on standard output.
#pragma once

#include <functional>
#include <string>

#include "fio/fio.hpp"

namespace testsupport {

inline std::string with_console(const std::string& stdin_text, const std::function<void()>& body) {
    std::string out;
    fio::attach_input_text(fio::kStdin, stdin_text, "run script");
    fio::capture_output(fio::kStdout, &out);
    body();
    fio::capture_output(fio::kStdout, nullptr);
    return out;
}

}  // namespace testsupport
