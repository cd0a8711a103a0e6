/*
 * Turns the text of a Fortran format into a flat list of nodes that an interpreter can step
 * through by index, and keeps the result for later uses of the same text. parsed_format() either
 * finds a stored Format or runs a Parser, a recursive descent in which list() and item() call each
 * other for nested groups and share one read position. Groups do not become a tree: they stay in
 * the list as an opening and a closing entry. Once the list is complete, a further pass finds
 * where a used-up format resumes. Malformed text ends in fail() before anything is stored.
 */
#include "fio/format_parse.hpp"

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "fio/fio.hpp"

namespace fio {

// Rebuilds the descriptor for messages, e.g. rep 3, w 8, d 2 gives "3F8.2". Negative numbers count
// as not given and are left out. For nX the count is kept in rep, so it is printed even when it is
// 1.
std::string FmtNode::describe() const {
    std::string s;
    if (rep != 1 && op != Op::Skip) s = std::to_string(rep);
    switch (op) {
        case Op::Int: s += 'I'; break;
        case Op::Fix: s += 'F'; break;
        case Op::Exp: s += 'E'; break;
        case Op::Gen: s += 'G'; break;
        case Op::Chr: s += 'A'; break;
        case Op::Skip: return std::to_string(rep) + "X";
        case Op::Text: return "'" + text + "'";
        case Op::Slash: return s + "/";
        case Op::Open: return s + "(";
        case Op::Close: return ")";
    }
    if (w >= 0) s += std::to_string(w);
    if (d >= 0) s += "." + std::to_string(d);
    if (m >= 0) s += "." + std::to_string(m);
    if (e >= 0) s += "E" + std::to_string(e);
    return s;
}

namespace {

class Parser {
public:
    static constexpr int kMaxDepth = kMaxGroupDepth;
    explicit Parser(std::string_view src) : src_(src) {}

    Format run() {
        Format f;
        f.source = std::string(src_);
        std::size_t begin = 0;
        std::size_t end = src_.size();
        // Outer parentheses are optional: strip them when the first
        // parenthesis closes at the last non-blank character.
        while (begin < end && src_[begin] == ' ') ++begin;
        while (end > begin && src_[end - 1] == ' ') --end;
        // "(I5),(I6)" keeps its parentheses, because the first one closes before the end. An
        // unclosed one gives npos and is also kept, so that item() reports the missing ')'.
        if (begin < end && src_[begin] == '(' && matching_close(begin) == end - 1) {
            ++begin;
            --end;
        }
        pos_ = begin;
        end_ = end;
        list(f.nodes, 0);
        skip_blanks();
        // list() stops at a ')' without consuming it. At the outermost level no group is waiting
        // for it, so whatever is left here is a stray one.
        if (pos_ != end_) bad("unexpected ')'");
        int last_top_open = -1;
        int depth = 0;
        for (std::size_t k = 0; k < f.nodes.size(); ++k) {
            const FmtNode& n = f.nodes[k];
            if (n.op == FmtNode::Op::Open) {
                if (depth == 0) last_top_open = static_cast<int>(k);
                ++depth;
            } else if (n.op == FmtNode::Op::Close) {
                --depth;
            }
        }
        // Reversion goes to the Open entry itself, so its repeat count applies again. In
        // "I5,2(F6.2)" the entries are I5, Open, F6.2, Close and revert is 1; without a group it
        // is 0.
        f.revert = last_top_open < 0 ? 0 : last_top_open;
        // Only entries from the reversion point on count: interpret() refuses to revert when they
        // hold no data descriptor, since it would otherwise loop without using up an item.
        for (std::size_t k = static_cast<std::size_t>(f.revert); k < f.nodes.size(); ++k)
            if (f.nodes[k].is_data()) f.revert_has_data = true;
        return f;
    }

private:
    std::string_view src_;
    // Both positions index src_ itself, not the stripped text, so columns in messages count
    // leading blanks and the outer parenthesis.
    std::size_t pos_ = 0;
    std::size_t end_ = 0;

    [[noreturn]] void bad(std::string_view what) const {
        std::string msg = "malformed format \"";
        msg += src_;
        msg += "\": ";
        msg += what;
        msg += " at column " + std::to_string(pos_ + 1);
        fail(msg);
    }

    // Index of the parenthesis closing the one at `open`, quotes skipped;
    // npos when it is not closed.
    std::size_t matching_close(std::size_t open) const {
        int depth = 0;
        for (std::size_t k = open; k < src_.size(); ++k) {
            const char c = src_[k];
            if (c == '\'' || c == '"') {
                for (++k; k < src_.size(); ++k) {
                    if (src_[k] == c) {
                        if (k + 1 < src_.size() && src_[k + 1] == c)
                            ++k;
                        else
                            break;
                    }
                }
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) return k;
            }
        }
        return std::string_view::npos;
    }

    void skip_blanks() {
        while (pos_ < end_ && src_[pos_] == ' ') ++pos_;
    }
    bool at_end() {
        skip_blanks();
        return pos_ >= end_;
    }
    // The next significant character in upper case, not consumed; '\0' stands for the end. Callers
    // rely on pos_ being at that character afterwards.
    char peek() {
        skip_blanks();
        return pos_ < end_ ? static_cast<char>(std::toupper(static_cast<unsigned char>(src_[pos_]))) : '\0';
    }
    // An unsigned number (blanks inside are insignificant); -1 when none.
    int number() {
        skip_blanks();
        if (pos_ >= end_ || !std::isdigit(static_cast<unsigned char>(src_[pos_]))) return -1;
        long v = 0;
        while (true) {
            skip_blanks();
            if (pos_ >= end_ || !std::isdigit(static_cast<unsigned char>(src_[pos_]))) break;
            v = v * 10 + (src_[pos_] - '0');
            // Checked after every digit, so v * 10 + 9 stays near 10^9 at most and fits even a
            // 32-bit long, and the result fits an int.
            if (v > 100000000) bad("number too large");
            ++pos_;
        }
        return static_cast<int>(v);
    }
    int required(std::string_view what) {
        const int v = number();
        if (v < 0) bad(std::string("missing ") + std::string(what));
        return v;
    }

    void list(std::vector<FmtNode>& out, int depth) {
        if (peek() == ')' || at_end()) return;  // an empty list: "()"
        while (true) {
            item(out, depth);
            const char c = peek();
            if (c == ',') {
                ++pos_;
                const char n = peek();
                if (n == ')' || n == '\0') bad("edit descriptor expected after ','");
                continue;
            }
            if (c == ')' || c == '\0') return;
            // Commas may be left out next to texts, slashes and groups.
        }
    }

    void item(std::vector<FmtNode>& out, int depth) {
        const int rep = number();
        // Walk tests a group's count only after running its body, so a count of 0 would still run
        // it once.
        if (rep == 0) bad("repeat count 0");
        const char c = peek();
        FmtNode n;
        n.rep = rep < 0 ? 1 : rep;
        switch (c) {
            case '(': {
                // At most kMaxDepth - 1 groups can be open at once, which keeps Walk's fixed stack
                // of kMaxGroupDepth frames within bounds.
                if (depth + 1 >= kMaxDepth) bad("groups nested too deep");
                ++pos_;
                // Kept as an index because the nested list() may make the vector reallocate. For
                // "2(I5)" the Open entry 0 gets link 2 and the Close entry 2 gets link 0.
                const std::size_t open = out.size();
                n.op = FmtNode::Op::Open;
                out.push_back(n);
                list(out, depth + 1);
                if (peek() != ')') bad("missing ')'");
                ++pos_;
                FmtNode close;
                close.op = FmtNode::Op::Close;
                close.link = static_cast<int>(open);
                out[open].link = static_cast<int>(out.size());
                out.push_back(close);
                return;
            }
            case '\'':
            case '"': {
                if (rep >= 0) bad("repeat count before a text");
                n.op = FmtNode::Op::Text;
                // Reads src_ directly rather than through peek(), so blanks and letter case inside
                // the text are kept.
                n.text = quoted(src_[pos_]);
                out.push_back(std::move(n));
                return;
            }
            case '/':
                ++pos_;
                n.op = FmtNode::Op::Slash;
                out.push_back(n);
                return;
            case 'X':
                ++pos_;
                n.op = FmtNode::Op::Skip;
                out.push_back(n);
                return;
            case 'I':
                ++pos_;
                n.op = FmtNode::Op::Int;
                n.w = width();
                if (peek() == '.') {
                    ++pos_;
                    n.m = required("minimum digits");
                    // An m above w is accepted here; put_int() then fills the field with stars.
                    if (n.m > kMaxWidth) bad("more than 255 digits");
                }
                out.push_back(n);
                return;
            case 'F':
            case 'E':
            case 'G':
                ++pos_;
                n.op = c == 'F' ? FmtNode::Op::Fix : c == 'E' ? FmtNode::Op::Exp : FmtNode::Op::Gen;
                n.w = width();
                if (peek() != '.') bad("missing '.d'");
                ++pos_;
                n.d = required("digits after '.'");
                // In F form a finite double takes up to 309 integer digits, the point and d
                // decimals: 565 characters with d = 255, within the editors' 640-byte buffers.
                if (n.d > kMaxWidth) bad("more than 255 digits");
                // The E editor prints one digit before the point and d - 1 after it, so it needs d
                // to be at least 1.
                if (c != 'F' && n.d == 0) bad("0 significant digits");
                // An E right after the digits is read as the exponent width, so a following E
                // descriptor needs a comma: "E10.3E12.4" fails with an exponent width of 12.
                if (c != 'F' && peek() == 'E') {
                    ++pos_;
                    n.e = required("exponent digits");
                    if (n.e == 0 || n.e > 9) bad("exponent width not 1 to 9");
                }
                out.push_back(n);
                return;
            case 'A':
                ++pos_;
                n.op = FmtNode::Op::Chr;
                // Without a width this is -1, which the editors take as the item's own length.
                // kMaxWidth is not applied, as texts do not pass through the fixed buffers.
                n.w = number();
                if (n.w == 0) bad("width 0");
                out.push_back(n);
                return;
            // Separate from the default case, which reads src_[pos_] and so needs a character to
            // be there.
            case '\0':
                bad("edit descriptor expected");
            default:
                bad(std::string("unsupported edit descriptor '") + src_[pos_] + "'");
        }
    }

    // Numeric fields are at most kMaxWidth wide, which keeps the editing
    // buffers of fixed size.
    static constexpr int kMaxWidth = 255;
    int width() {
        const int w = required("field width");
        if (w == 0) bad("field width 0");
        if (w > kMaxWidth) bad("field width above 255");
        return w;
    }

    // A quoted text starting at pos_ (a doubled quote stands for one).
    std::string quoted(char q) {
        std::string s;
        ++pos_;
        while (true) {
            if (pos_ >= end_) bad("text without its closing quote");
            if (src_[pos_] == q) {
                if (pos_ + 1 < end_ && src_[pos_ + 1] == q) {
                    s += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return s;
            }
            s += src_[pos_++];
        }
    }
};

// With is_transparent here and std::equal_to<> in the map, find() takes a string_view without
// building a std::string for each lookup.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// The key is the exact text, so "(I5)" and "I5" are stored separately. Entries are not removed or
// replaced, so the returned reference stays valid while the cache exists.
const Format& parsed_format(std::string_view fmt) {
    // Formats are few (one per write statement of the model), so they are
    // parsed once and kept for the run.
    static std::unordered_map<std::string, std::unique_ptr<Format>, Hash, std::equal_to<>> cache;
    const auto it = cache.find(fmt);
    if (it != cache.end()) return *it->second;
    auto f = std::make_unique<Format>(Parser(fmt).run());
    // Taken before the move below, which leaves f empty.
    const Format& ref = *f;
    cache.emplace(std::string(fmt), std::move(f));
    return ref;
}

}  // namespace fio
