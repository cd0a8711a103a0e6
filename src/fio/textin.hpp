// A sequential text input: a file, standard input or an in-memory text,
// read one record (line) at a time. The list-directed and formatted readers
// work on it; it counts records so that every input error can name the file
// and the record where it was found.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace fio {

class TextIn {
public:
    // Reads from an open stream that the caller owns (standard input, or a
    // file that the channel table opened).
    TextIn(std::FILE* fp, std::string name) : fp_(fp), name_(std::move(name)) {}
    // Reads from a text held in memory (tests, fixtures).
    static TextIn from_string(std::string text, std::string name) {
        TextIn t(nullptr, std::move(name));
        t.text_ = std::move(text);
        t.in_memory_ = true;
        return t;
    }

    // Moves to the next record. Returns false at end of file; the current
    // record is then empty. The line end (LF, or CR LF) is not part of it.
    bool next_line();
    std::string_view line() const { return line_; }
    // 1-based number of the current record, 0 before the first.
    long record() const { return record_; }
    const std::string& name() const { return name_; }
    bool at_eof() const { return eof_; }
    // Starts again at the first record.
    void rewind();

    // Ends the run with the file layer's report for an input error found in
    // the current record of this input.
    [[noreturn]] void error(std::string_view what) const;

private:
    std::FILE* fp_ = nullptr;
    std::string name_;
    std::string text_;
    std::size_t pos_ = 0;
    bool in_memory_ = false;
    bool eof_ = false;
    long record_ = 0;
    std::string line_;
};

}  // namespace fio
