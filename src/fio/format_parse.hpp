// A Fortran format parsed into a flat list of edit descriptors, with the
// group structure kept as matching open/close entries. Parsed formats are
// kept for the whole run, so a format used on every record is parsed once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fio {

struct FmtNode {
    enum class Op : std::uint8_t {
        Int,    // Iw, Iw.m
        Fix,    // Fw.d
        Exp,    // Ew.d, Ew.dEe
        Gen,    // Gw.d, Gw.dEe
        Chr,    // A, Aw (w < 0: the length of the item)
        Skip,   // nX
        Text,   // 'text' or "text"
        Slash,  // / (rep records)
        Open,   // rep( ... ; link: index of the matching Close
        Close,  // ) ; link: index of the matching Open
    };
    Op op;
    int rep = 1;
    int w = -1;
    int d = -1;
    int e = -1;  // exponent digits, -1 when not given
    int m = -1;  // minimum digits of Iw.m, -1 when not given
    int link = -1;
    std::string text;

    bool is_data() const {
        return op == Op::Int || op == Op::Fix || op == Op::Exp || op == Op::Gen || op == Op::Chr;
    }
    // The descriptor as written in a format, for error messages.
    std::string describe() const;
};

// Groups nest at most this deep.
inline constexpr int kMaxGroupDepth = 32;

struct Format {
    std::string source;
    std::vector<FmtNode> nodes;
    // Where a used-up format starts again: the open entry of the last
    // outermost group, or 0 when the format has no group.
    int revert = 0;
    // Whether any data descriptor lies at or after the reversion point.
    bool revert_has_data = false;
};

// The parsed form of `fmt` (with or without its outer parentheses). A
// malformed or unsupported format ends the run through fio::fail.
const Format& parsed_format(std::string_view fmt);

}  // namespace fio
