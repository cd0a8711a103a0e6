// List-directed (free-form) input.
//
// The reader follows the Fortran rules for list-directed records as the
// GNU run-time applies them:
// - values are separated by blanks (spaces, tabs, carriage returns, and the
//   line ends of the record), by a comma or a semicolon, or by a slash, each
//   with optional blanks around it; blank lines are skipped while items
//   remain;
// - a comma with no value before it is a null value and leaves its item
//   unchanged (so are the leading comma of a record and the second comma of
//   `,,`); one comma after a value, even one on the next line, is only its
//   separator;
// - a slash ends the record and leaves the remaining items unchanged;
// - `r*c` stands for r copies of the value c, `r*` for r null values; a
//   repeated value must be of the type of every item it reaches (a repeated
//   integer is not read into a real item); the repeat count is at most
//   200000000;
// - once the last item has its value the rest of that line is ignored, and
//   the next read starts at the next line;
// - a text ends at a blank, comma, semicolon or slash unless it is quoted
//   with ' or "; inside quotes a doubled quote stands for one, and a line end
//   joins the two lines without a separator; the closing quote must be
//   followed by a separator. Texts are cut to the variable's length or
//   padded with blanks;
// - integers: an optional sign and digits, within the 32-bit range;
// - reals: an optional sign, digits with at most one decimal point, and an
//   optional exponent written with E, D or Q or as a bare signed number
//   (1.5+3); or Inf, Infinity, NaN, NaN(...) in any case. The digits are
//   converted with correct rounding; values beyond the range become
//   infinities, values below it subnormals or zeros.
// Departures from that run-time, where it strays from the rules above:
// - a quoted text still open at the end of the file is an error here rather
//   than a text that swallows the rest of the file;
// - a slash at the start of a continuation line ends the record at once
//   (the run-time reads on past it);
// - blank lines are skipped wholly, so a comma first on the line after them
//   is a null value as it would be on the first line.
#include "fio/listread.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fio/fio.hpp"

namespace fio {
namespace {

enum class Type { Int, Real, Text };

// How the reports name an item of each type ("item 3 (an integer)") and a
// value of it ("repeated integer value").
const char* type_name(Type t) {
    static constexpr const char* names[] = {"an integer", "a real", "a text"};
    return names[static_cast<int>(t)];
}
const char* value_name(Type t) {
    static constexpr const char* names[] = {"integer", "real", "text"};
    return names[static_cast<int>(t)];
}

// One scalar variable of the read list.
struct Slot {
    Type type;
    std::int32_t* i = nullptr;
    double* r = nullptr;
    std::span<char> s{};
};

constexpr long kMaxRepeat = 200000000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == ';' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != b[k]) return false;
    return true;
}

void put_text(std::span<char> dst, std::string_view v) {
    const std::size_t n = v.size() < dst.size() ? v.size() : dst.size();
    for (std::size_t k = 0; k < n; ++k) dst[k] = v[k];
    for (std::size_t k = n; k < dst.size(); ++k) dst[k] = ' ';
}

// An optional sign and at least one digit, nothing else, within the 32-bit
// range. Returns 0 when well formed, 1 when malformed, 2 when out of range.
int parse_int(std::string_view t, std::int32_t& out) {
    std::size_t k = 0;
    bool neg = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) neg = t[k++] == '-';
    if (k == t.size()) return 1;
    const std::int64_t limit = neg ? 2147483648LL : 2147483647LL;
    std::int64_t v = 0;
    bool over = false;
    for (; k < t.size(); ++k) {
        if (!is_digit(t[k])) return 1;
        if (!over) {
            v = v * 10 + (t[k] - '0');
            if (v > limit) over = true;
        }
    }
    if (over) return 2;
    out = static_cast<std::int32_t>(neg ? -v : v);
    return 0;
}

// The grammar of a real value; the number is handed to strtod with its
// exponent letter written as E, which rounds correctly.
bool parse_real(std::string_view t, double& out) {
    std::size_t k = 0;
    bool neg = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) neg = t[k++] == '-';
    const std::string_view rest = t.substr(k);
    if (iequals(rest, "inf") || iequals(rest, "infinity")) {
        out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (rest.size() >= 3 && iequals(rest.substr(0, 3), "nan")) {
        const std::string_view tail = rest.substr(3);
        const bool bare = tail.empty();
        const bool payload = tail.size() >= 2 && tail.front() == '(' && tail.back() == ')' &&
                             tail.find(')') == tail.size() - 1;
        if (!bare && !payload) return false;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        out = neg ? -nan : nan;
        return true;
    }
    std::size_t digits = 0;
    const std::size_t mant_begin = k;
    while (k < t.size() && is_digit(t[k])) ++k, ++digits;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && is_digit(t[k])) ++k, ++digits;
    }
    if (digits == 0) return false;
    const std::size_t mant_end = k;
    std::size_t exp_begin = k;  // sign and digits of the exponent
    if (k < t.size()) {
        const char c = lower(t[k]);
        if (c == 'e' || c == 'd' || c == 'q') {
            ++k;
            exp_begin = k;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        } else if (c == '+' || c == '-') {
            exp_begin = k;
            ++k;
        } else {
            return false;
        }
        std::size_t ed = 0;
        while (k < t.size() && is_digit(t[k])) ++k, ++ed;
        if (ed == 0 || k != t.size()) return false;
    }
    // sign, mantissa, 'e', exponent, NUL
    char small[128];
    std::string big;
    const std::size_t need = 1 + (mant_end - mant_begin) + 1 + (t.size() - exp_begin) + 1;
    char* buf = small;
    if (need > sizeof small) {
        big.resize(need);
        buf = big.data();
    }
    std::size_t n = 0;
    if (neg) buf[n++] = '-';
    for (std::size_t j = mant_begin; j < mant_end; ++j) buf[n++] = t[j];
    if (exp_begin < t.size()) {
        buf[n++] = 'e';
        for (std::size_t j = exp_begin; j < t.size(); ++j) buf[n++] = t[j];
    }
    buf[n] = '\0';
    out = std::strtod(buf, nullptr);
    return true;
}

class Reader {
public:
    explicit Reader(TextIn& in) : in_(in) {}

    // A read whose list holds no value still consumes one line.
    void finish() {
        if (!started_ && !in_.next_line()) in_.error(kIoEnd, "end of file while reading a record");
    }

    // Gives the next variable of the list its value, or leaves it unchanged
    // for a null value. Returns false once a slash has ended the record.
    bool read(const Slot& slot) {
        ++item_;
        if (repeat_left_ > 0) {
            --repeat_left_;
            if (!repeat_null_) store_repeat(slot);
            return true;
        }
        for (;;) {
            while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
            if (pos_ == line_.size()) {
                started_ = true;
                if (!in_.next_line()) end_of_file("end of file while reading", slot.type);
                line_ = in_.line();
                pos_ = 0;
                continue;
            }
            const char c = line_[pos_];
            if (c == ',' || c == ';') {
                ++pos_;
                if (comma_ok_) {  // the separator after the previous value
                    comma_ok_ = false;
                    continue;
                }
                return true;  // null value
            }
            if (c == '/') return false;
            break;
        }
        // A repeat count: digits and a star at the start of the value.
        token_begin_ = pos_;
        long count = 1;
        std::size_t d = pos_;
        while (d < line_.size() && is_digit(line_[d])) ++d;
        if (d > pos_ && d < line_.size() && line_[d] == '*') {
            count = 0;
            for (std::size_t k = pos_; k < d; ++k) {
                count = count * 10 + (line_[k] - '0');
                if (count > kMaxRepeat) bad_value("repeat count too large in", slot.type);
            }
            if (count == 0) bad_value("zero repeat count in", slot.type);
            pos_ = d + 1;
            if (pos_ == line_.size() || is_separator(line_[pos_])) {  // r null values
                repeat_left_ = count - 1;
                repeat_null_ = true;
                comma_ok_ = true;
                return true;
            }
        }
        comma_ok_ = true;
        switch (slot.type) {
            case Type::Int: {
                const std::string_view t = token();
                std::int32_t v = 0;
                const int rc = parse_int(t, v);
                if (rc == 1) bad_value("bad integer value", slot.type);
                if (rc == 2) bad_value("integer value out of range:", slot.type);
                *slot.i = v;
                repeat_i_ = v;
                break;
            }
            case Type::Real: {
                const std::string_view t = token();
                double v = 0.0;
                if (!parse_real(t, v)) bad_value("bad real value", slot.type);
                *slot.r = v;
                repeat_r_ = v;
                break;
            }
            case Type::Text: {
                const std::string_view v = text_value();
                put_text(slot.s, v);
                repeat_s_ = v;
                break;
            }
        }
        if (count > 1) {
            repeat_left_ = count - 1;
            repeat_null_ = false;
            repeat_type_ = slot.type;
        }
        return true;
    }

private:
    // The value from the current position to the next separator.
    std::string_view token() {
        const std::size_t b = pos_;
        while (pos_ < line_.size() && !is_separator(line_[pos_])) ++pos_;
        return line_.substr(b, pos_ - b);
    }

    // A text value, quoted or not. A quoted one is gathered in a buffer that
    // lives as long as the reader (it may span lines).
    std::string_view text_value() {
        const char q = line_[pos_];
        if (q != '\'' && q != '"') return token();
        ++pos_;
        quoted_.clear();
        for (;;) {
            if (pos_ == line_.size()) {
                if (!in_.next_line()) end_of_file("end of file inside the quoted text of", Type::Text);
                line_ = in_.line();
                pos_ = 0;
                continue;
            }
            const std::size_t close = line_.find(q, pos_);
            if (close == std::string_view::npos) {
                quoted_.append(line_.substr(pos_));
                pos_ = line_.size();
                continue;
            }
            quoted_.append(line_.substr(pos_, close - pos_));
            pos_ = close + 1;
            if (pos_ < line_.size() && line_[pos_] == q) {  // doubled quote
                quoted_.push_back(q);
                ++pos_;
                continue;
            }
            break;
        }
        if (pos_ < line_.size() && !is_separator(line_[pos_])) {
            std::string msg = "characters ";
            append_quoted(msg, token());
            msg += " after the closing quote of";
            append_item(msg, Type::Text);
            in_.error(kIoBadValue, msg);
        }
        return quoted_;
    }

    void store_repeat(const Slot& slot) {
        if (slot.type != repeat_type_) {
            std::string msg = "repeated ";
            msg += value_name(repeat_type_);
            msg += " value ";
            append_quoted(msg, repeat_token());
            msg += " cannot be read into";
            append_item(msg, slot.type);
            in_.error(kIoBadValue, msg);
        }
        switch (slot.type) {
            case Type::Int: *slot.i = repeat_i_; break;
            case Type::Real: *slot.r = repeat_r_; break;
            case Type::Text: put_text(slot.s, repeat_s_); break;
        }
    }

    // The repeated value as written; a repeat never reads past the line it
    // was found on, except that a quoted text may have spanned lines.
    std::string_view repeat_token() const {
        if (repeat_type_ == Type::Text) return repeat_s_;
        std::size_t b = token_begin_;
        while (b < line_.size() && line_[b] != '*') ++b;
        std::size_t e = ++b;
        while (e < line_.size() && !is_separator(line_[e])) ++e;
        return line_.substr(b, e - b);
    }

    // A value of the input in quotes; a long one is shown by its start.
    static void append_quoted(std::string& msg, std::string_view t) {
        constexpr std::size_t most = 60;
        msg += '\'';
        msg += t.substr(0, most);
        if (t.size() > most) msg += "...";
        msg += '\'';
    }

    // " item 3 (an integer)"
    void append_item(std::string& msg, Type type) const {
        msg += " item ";
        msg += std::to_string(item_);
        msg += " (";
        msg += type_name(type);
        msg += ")";
    }

    [[noreturn]] void end_of_file(const char* what, Type type) const {
        std::string msg = what;
        append_item(msg, type);
        in_.error(kIoEnd, msg);
    }

    // Reports the value that starts at token_begin_.
    [[noreturn]] void bad_value(const char* what, Type type) const {
        std::size_t e = token_begin_;
        while (e < line_.size() && !is_separator(line_[e])) ++e;
        std::string msg = what;
        msg += ' ';
        append_quoted(msg, line_.substr(token_begin_, e - token_begin_));
        msg += " for";
        append_item(msg, type);
        in_.error(kIoBadValue, msg);
    }

    TextIn& in_;
    std::string_view line_;
    std::size_t pos_ = 0;
    bool started_ = false;   // the record's first line has been read
    bool comma_ok_ = false;  // a comma here separates, rather than nulls
    long item_ = 0;          // 1-based number of the current scalar item
    std::size_t token_begin_ = 0;
    long repeat_left_ = 0;
    bool repeat_null_ = false;
    Type repeat_type_ = Type::Int;
    std::int32_t repeat_i_ = 0;
    double repeat_r_ = 0.0;
    std::string_view repeat_s_;
    std::string quoted_;
};

// Reads the items in order; false once a slash has ended the record.
bool read_items(Reader& rd, std::span<const In> items) {
    for (const In& it : items) {
        switch (it.kind) {
            case In::Kind::Int:
                if (!rd.read(Slot{Type::Int, it.i, nullptr, {}})) return false;
                break;
            case In::Kind::Real:
                if (!rd.read(Slot{Type::Real, nullptr, it.r, {}})) return false;
                break;
            case In::Kind::Text:
                if (!rd.read(Slot{Type::Text, nullptr, nullptr, it.s})) return false;
                break;
            case In::Kind::IntRun:
                for (std::int32_t& v : it.iv)
                    if (!rd.read(Slot{Type::Int, &v, nullptr, {}})) return false;
                break;
            case In::Kind::RealRun:
                for (double& v : it.rv)
                    if (!rd.read(Slot{Type::Real, nullptr, &v, {}})) return false;
                break;
        }
    }
    return true;
}

}  // namespace

void list_read(TextIn& in, std::span<const In> items) {
    Reader rd(in);
    read_items(rd, items);
    rd.finish();
}

}  // namespace fio
