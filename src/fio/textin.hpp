// A sequential text input: a file, standard input or an in-memory text,
// read one record (line) at a time. The list-directed and formatted readers
// work on it; it counts records so that every input error can name the file
// and the record where it was found.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "fio/fio.hpp"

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
    // the current record of this input. Inside status_read it ends only the
    // read statement, which then returns `status` (one of the kIo codes of
    // fio.hpp) and reports nothing.
    [[noreturn]] void error(int status, std::string_view what) const;

    // Runs one read statement `read` (a call of list_read or format_read on
    // this input) and returns its status instead of ending the run on an
    // input error: 0 when it completes, kIoEnd when the file ends inside it,
    // kIoBadValue or kIoOverflow for a value that cannot be read, and
    // kIoAfterEnd, without reading, when an earlier read met the end of the
    // file. Items read before the error keep their new values. The rest of
    // the record where the error was found is passed over: the next read
    // starts at the record after it.
    template <typename F>
    int status_read(F&& read) {
        if (eof_) return kIoAfterEnd;
        struct Mode {
            bool& on;
            explicit Mode(bool& flag) : on(flag) { on = true; }
            ~Mode() { on = false; }
        } mode(status_mode_);
        try {
            read();
        } catch (const Abandon& a) {
            return a.status;
        }
        return 0;
    }

private:
    // Unwinds a read statement from an input error back to status_read.
    struct Abandon {
        int status;
    };

    [[noreturn]] void read_failed() const;

    bool status_mode_ = false;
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
