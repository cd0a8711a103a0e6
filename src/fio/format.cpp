// Formatted and list-directed records. The format interpreter walks the
// parsed edit descriptors with a stack of open groups:
// - a write ends when the items are used up at the next data descriptor
//   (texts and slashes before it are still written, blanks of nX only when
//   something follows them in the record);
// - a format used up while items remain ends the record and starts again
//   at its last outermost group, repeat count included, or at its start;
// - a read starts at the next record, and '/' and a used-up format move
//   to the following one.
#include "fio/format.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "fio/fio.hpp"
#include "fio/format_edit.hpp"
#include "fio/format_parse.hpp"

namespace fio {

namespace {

using Op = FmtNode::Op;

// Walks the scalars of an item list: runs stand for their elements.
template <typename Item>
class Cursor {
public:
    explicit Cursor(std::span<const Item> items) : items_(items) { settle(); }
    bool done() const { return k_ >= items_.size(); }
    const Item& item() const { return items_[k_]; }
    std::size_t sub() const { return sub_; }
    // 1-based number of the current scalar, for messages.
    std::size_t number() const { return taken_ + 1; }
    void advance() {
        ++sub_;
        ++taken_;
        settle();
    }

private:
    std::span<const Item> items_;
    std::size_t k_ = 0;
    std::size_t sub_ = 0;
    std::size_t taken_ = 0;
    void settle() {
        while (k_ < items_.size() && sub_ >= items_[k_].count()) {
            ++k_;
            sub_ = 0;
        }
    }
};

template <typename Kind>
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Int:
        case Kind::IntRun: return "an integer";
        case Kind::Real:
        case Kind::RealRun: return "a real";
        case Kind::Text: return "a text";
    }
    return "an item";
}

[[noreturn]] void mismatch(const char* what, std::size_t number, const char* kind, const Format& f,
                           const FmtNode& n) {
    fail(std::string(what) + ": item " + std::to_string(number) + " is " + kind + ", which " + n.describe() +
         " cannot edit (format \"" + f.source + "\")");
}

[[noreturn]] void no_descriptor(const char* what, std::size_t number, const Format& f) {
    fail(std::string(what) + ": format \"" + f.source + "\" has no data edit descriptor for item " +
         std::to_string(number));
}

// The position in the format: the next entry and the open groups.
class Walk {
public:
    explicit Walk(const Format& f) : f_(f) {}
    bool at_end() const { return pc_ >= f_.nodes.size(); }
    const FmtNode& node() const { return f_.nodes[pc_]; }
    // Steps over a group entry; returns false for any other entry.
    bool group() {
        const FmtNode& n = node();
        if (n.op == Op::Open) {
            stack_[depth_++] = {pc_, n.rep};
            ++pc_;
            return true;
        }
        if (n.op == Op::Close) {
            Frame& top = stack_[depth_ - 1];
            if (--top.left > 0) {
                pc_ = top.open + 1;
            } else {
                --depth_;
                ++pc_;
            }
            return true;
        }
        return false;
    }
    void next() { ++pc_; }
    void revert() {
        pc_ = static_cast<std::size_t>(f_.revert);
        depth_ = 0;
    }

private:
    struct Frame {
        std::size_t open;
        int left;
    };
    const Format& f_;
    std::size_t pc_ = 0;
    int depth_ = 0;
    std::array<Frame, kMaxGroupDepth> stack_{};
};

// Runs format `f` over `items`: the handler's record() at each slash and
// at each reversion, skip(n) for nX, text(node) for texts and data(node)
// for each data descriptor that still has an item. Returns when the items
// are used up at a data descriptor or at the end of the format.
template <typename Item, typename Handler>
void interpret(const Format& f, Cursor<Item>& items, Handler& h, const char* what) {
    Walk walk(f);
    while (true) {
        if (walk.at_end()) {
            if (items.done()) return;
            if (!f.revert_has_data) no_descriptor(what, items.number(), f);
            h.record();
            walk.revert();
            continue;
        }
        if (walk.group()) continue;
        const FmtNode& n = walk.node();
        switch (n.op) {
            case Op::Skip: h.skip(n.rep); break;
            case Op::Text: h.text(n); break;
            case Op::Slash:
                for (int r = 0; r < n.rep; ++r) h.record();
                break;
            default:
                for (int r = 0; r < n.rep; ++r) {
                    if (items.done()) return;
                    h.data(n);
                    items.advance();
                }
                break;
        }
        walk.next();
    }
}

class Writer {
public:
    Writer(std::string& out, const Format& f, std::span<const Out> items) : out_(out), f_(f), items_(items) {}

    void run() {
        interpret(f_, items_, *this, "format_write");
        record();
    }

    // Handler of interpret().
    void record() {
        out_ += '\n';
        pending_ = 0;
    }
    void skip(int n) { pending_ += n; }
    void text(const FmtNode& n) {
        flush_pending();
        out_ += n.text;
    }
    void data(const FmtNode& n) {
        flush_pending();
        edit(n);
    }

private:
    std::string& out_;
    const Format& f_;
    Cursor<Out> items_;
    int pending_ = 0;

    void flush_pending() {
        out_.append(static_cast<std::size_t>(pending_), ' ');
        pending_ = 0;
    }

    void edit(const FmtNode& n) {
        const Out& it = items_.item();
        const std::size_t k = items_.sub();
        using K = Out::Kind;
        const bool is_int = it.kind == K::Int || it.kind == K::IntRun;
        const bool is_real = it.kind == K::Real || it.kind == K::RealRun;
        switch (n.op) {
            case Op::Int:
                if (!is_int) break;
                edit::put_int(out_, it.kind == K::Int ? it.i : it.iv[k], n.w, n.m);
                return;
            case Op::Fix:
            case Op::Exp:
            case Op::Gen: {
                if (!is_real) break;
                const double x = it.kind == K::Real ? it.r : it.rv[k];
                if (n.op == Op::Fix)
                    edit::put_fixed(out_, x, n.w, n.d);
                else if (n.op == Op::Exp)
                    edit::put_exp(out_, x, n.w, n.d, n.e);
                else
                    edit::put_general(out_, x, n.w, n.d, n.e);
                return;
            }
            case Op::Chr:
                if (it.kind != K::Text) break;
                edit::put_text(out_, it.s, n.w);
                return;
            default: break;
        }
        mismatch("format_write", items_.number(), kind_name(it.kind), f_, n);
    }
};

class Reader {
public:
    Reader(TextIn& in, const Format& f, std::span<const In> items) : in_(in), f_(f), items_(items) {}

    void run() {
        record();
        interpret(f_, items_, *this, "format_read");
    }

    // Handler of interpret().
    void record() {
        if (!in_.next_line()) in_.error(kIoEnd, "end of file in a formatted read");
        rec_ = in_.line();
        pos_ = 0;
    }
    void skip(int n) {
        const std::size_t left = rec_.size() - pos_;
        pos_ += static_cast<std::size_t>(n) < left ? static_cast<std::size_t>(n) : left;
    }
    [[noreturn]] void text(const FmtNode&) {
        fail("format_read: format \"" + f_.source + "\" holds a text, which input cannot take");
    }
    void data(const FmtNode& n) { edit(n); }

private:
    TextIn& in_;
    const Format& f_;
    Cursor<In> items_;
    std::string_view rec_;
    std::size_t pos_ = 0;

    // The next field of at most w characters; a record that ends sooner
    // gives a shorter field (read as if padded with blanks). A comma ends
    // a numeric field early and is passed over.
    std::string_view field(std::size_t w, bool numeric) {
        const std::size_t left = rec_.size() - pos_;
        std::string_view f = rec_.substr(pos_, w < left ? w : left);
        if (numeric) {
            const std::size_t comma = f.find(',');
            if (comma != std::string_view::npos) {
                f = f.substr(0, comma);
                pos_ += comma + 1;
                return f;
            }
        }
        pos_ += f.size();
        return f;
    }

    [[noreturn]] void bad(int status, const char* what, std::string_view f, const FmtNode& n) const {
        in_.error(status, std::string(what) + " \"" + std::string(f) + "\" in an " + n.describe() + " field");
    }

    void edit(const FmtNode& n) {
        const In& it = items_.item();
        const std::size_t k = items_.sub();
        using K = In::Kind;
        const bool is_int = it.kind == K::Int || it.kind == K::IntRun;
        const bool is_real = it.kind == K::Real || it.kind == K::RealRun;
        switch (n.op) {
            case Op::Int: {
                if (!is_int) break;
                const std::string_view f = field(static_cast<std::size_t>(n.w), true);
                std::int32_t v = 0;
                const auto st = edit::get_int(f, v);
                if (st == edit::ReadStatus::Bad) bad(kIoBadValue, "bad integer", f, n);
                if (st == edit::ReadStatus::Overflow) bad(kIoOverflow, "integer out of range", f, n);
                (it.kind == K::Int ? *it.i : it.iv[k]) = v;
                return;
            }
            case Op::Fix:
            case Op::Exp:
            case Op::Gen: {
                if (!is_real) break;
                const std::string_view f = field(static_cast<std::size_t>(n.w), true);
                double v = 0.0;
                if (edit::get_real(f, n.d, v) != edit::ReadStatus::Ok) bad(kIoBadValue, "bad real number", f, n);
                (it.kind == K::Real ? *it.r : it.rv[k]) = v;
                return;
            }
            case Op::Chr: {
                if (it.kind != K::Text) break;
                const std::span<char> dst = it.s;
                const std::size_t len = dst.size();
                const std::size_t w = n.w < 0 ? len : static_cast<std::size_t>(n.w);
                std::string_view f = field(w, false);
                // Of a field longer than the text its rightmost characters
                // are kept; a shorter field is padded with blanks.
                if (f.size() > len) f.remove_prefix(f.size() - len);
                std::size_t j = 0;
                for (; j < f.size(); ++j) dst[j] = f[j];
                for (; j < len; ++j) dst[j] = ' ';
                return;
            }
            default: break;
        }
        mismatch("format_read", items_.number(), kind_name(it.kind), f_, n);
    }
};

}  // namespace

void format_write(std::string& out, std::string_view fmt, std::span<const Out> items) {
    Writer(out, parsed_format(fmt), items).run();
}

void format_read(TextIn& in, std::string_view fmt, std::span<const In> items) {
    Reader(in, parsed_format(fmt), items).run();
}

// gfortran's layout: a blank starts the record, a blank separates each
// item from the one before except between two texts, integers take 11
// columns and reals 25, texts stand as they are; a record is never wrapped.
// A write with no items gives an empty record.
void list_write(std::string& out, std::span<const Out> items) {
    Cursor<Out> c(items);
    bool first = true;
    bool prev_text = false;
    while (!c.done()) {
        const Out& it = c.item();
        const bool text = it.kind == Out::Kind::Text;
        if (first || !(text && prev_text)) out += ' ';
        first = false;
        prev_text = text;
        switch (it.kind) {
            case Out::Kind::Int: edit::put_list_int(out, it.i); break;
            case Out::Kind::IntRun: edit::put_list_int(out, it.iv[c.sub()]); break;
            case Out::Kind::Real: edit::put_list_real(out, it.r); break;
            case Out::Kind::RealRun: edit::put_list_real(out, it.rv[c.sub()]); break;
            case Out::Kind::Text: out.append(it.s); break;
        }
        c.advance();
    }
    out += '\n';
}

}  // namespace fio
