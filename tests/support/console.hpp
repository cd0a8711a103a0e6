// Runs model code in process with a run script on standard input
// and returns what it printed on standard output.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fio/fio.hpp"
#include "fio/fstring.hpp"

namespace testsupport {

// What `body` prints on standard output; standard input is left as it is.
inline std::string capture_stdout(const std::function<void()>& body) {
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    body();
    fio::capture_output(fio::kStdout, nullptr);
    return out;
}

inline std::string with_console(const std::string& stdin_text, const std::function<void()>& body) {
    fio::attach_input_text(fio::kStdin, stdin_text, "run script");
    return capture_stdout(body);
}

// The next run-script record, read as a word of up to 8 characters.
inline std::string next_record() {
    fio::FString<8> w;
    fio::read_list(fio::kStdin, {w});
    return std::string(w.trimmed());
}

// with_console on `script` followed by a sentinel line, checking that `body`
// consumed exactly the records of `script`: the next one is the sentinel.
inline std::string with_console_exact(const std::string& script, const std::function<void()>& body) {
    return with_console(script + "SENTINEL\n", [&] {
        body();
        EXPECT_EQ(next_record(), "SENTINEL");
    });
}

}  // namespace testsupport
