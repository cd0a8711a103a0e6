/*
 * Hands out input one line at a time, from a text in memory or a C stream, and counts the lines
 * delivered so that error reports can name the record. The end of input is remembered, so later
 * calls keep returning false until a rewind.
 */
#include "fio/textin.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "fio/fio.hpp"

namespace fio {

bool TextIn::next_line() {
    line_.clear();
    if (eof_) return false;
    if (in_memory_) {
        if (pos_ >= text_.size()) {
            eof_ = true;
            return false;
        }
        const std::size_t nl = text_.find('\n', pos_);
        const std::size_t end = nl == std::string::npos ? text_.size() : nl;
        line_.assign(text_, pos_, end - pos_);
        // For "a\nb" the position goes 0, 2, 3, and the third call reports the end; a final
        // newline adds no empty record.
        pos_ = nl == std::string::npos ? text_.size() : nl + 1;
    } else {
        if (fp_ == nullptr) {
            eof_ = true;
            return false;
        }
        // Reading one character first tells the end of input from a last line without a newline,
        // which still counts as a record.
        int ch = std::getc(fp_);
        if (ch == EOF) {
            if (std::ferror(fp_)) read_failed();
            eof_ = true;
            return false;
        }
        while (ch != EOF && ch != '\n') {
            line_.push_back(static_cast<char>(ch));
            ch = std::getc(fp_);
        }
        if (ch == EOF && std::ferror(fp_)) read_failed();
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    ++record_;
    return true;
}

// A failed read of the stream (an I/O error, a folder given as input) is
// not an end of file: report it as what it is.
void TextIn::read_failed() const {
    // Saved first, since building the message could change errno.
    const int err = errno;
    std::string msg = name_ + ", record " + std::to_string(record_ + 1) + ": read error: ";
    msg += err != 0 ? std::strerror(err) : "the input could not be read";
    fail(msg);
}

void TextIn::rewind() {
    pos_ = 0;
    eof_ = false;
    record_ = 0;
    line_.clear();
    if (!in_memory_ && fp_ != nullptr) std::rewind(fp_);
}

void TextIn::error(int status, std::string_view what) const {
    if (status_mode_) throw Abandon{status};
    std::string msg = name_;
    // At the end, record_ still numbers the last line delivered.
    if (eof_)
        msg += ", after record " + std::to_string(record_) + ": ";
    else
        msg += ", record " + std::to_string(record_) + ": ";
    msg += what;
    fail(msg);
}

}  // namespace fio
