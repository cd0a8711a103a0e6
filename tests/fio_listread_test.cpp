// List-directed input: the reader against gfortran's own reading of the same
// records (tests/data/listread_golden.txt, made by
// tests/fortran/regen_listread_golden.sh), the reports of bad input, and the
// way consecutive reads share one input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fio/fstring.hpp"
#include "fio/items.hpp"
#include "fio/listread.hpp"
#include "fio/textin.hpp"
#include "support/child.hpp"

namespace {

using fio::FString;
using fio::In;
using fio::TextIn;

// The escapes of the golden table: \n \t \r, and \s for a blank.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] != '\\' || k + 1 == s.size()) {
            out.push_back(s[k]);
            continue;
        }
        switch (s[++k]) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 's': out.push_back(' '); break;
            default: out.push_back('\\'); out.push_back(s[k]); break;
        }
    }
    return out;
}

// A real as the reference program prints it: its 64-bit pattern.
std::string show_real(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    char buf[24];
    std::snprintf(buf, sizeof buf, "r %016" PRIX64, b);
    return buf;
}

// The variables of the reference program, at its sentinel values, and its
// read lists by layout name.
struct Vars {
    std::int32_t i1 = -7, i2 = -7, i3 = -7;
    std::array<std::int32_t, 4> ia{-7, -7, -7, -7};
    double r1 = -7.25, r2 = -7.25, r3 = -7.25;
    std::array<double, 4> ra{-7.25, -7.25, -7.25, -7.25};
    FString<1> c1{"z"};
    FString<3> c3{"zzz"};
    FString<5> c5a{"zzzzz"}, c5b{"zzzzz"};
    FString<8> c8{"zzzzzzzz"};
    FString<99> c99{"zz"};

    std::vector<In> items;
    std::vector<std::function<std::string()>> show;

    void add(std::int32_t& v) {
        items.emplace_back(v);
        show.push_back([&v] { return "i " + std::to_string(v); });
    }
    void add(double& v) {
        items.emplace_back(v);
        show.push_back([&v] { return show_real(v); });
    }
    template <std::size_t N>
    void add(FString<N>& v) {
        items.emplace_back(v);
        show.push_back([&v] { return "a '" + std::string(v.view()) + "'"; });
    }
    void add(std::array<std::int32_t, 4>& v) {
        items.emplace_back(std::span<std::int32_t>(v));
        for (auto& e : v) show.push_back([&e] { return "i " + std::to_string(e); });
    }
    void add(std::array<double, 4>& v) {
        items.emplace_back(std::span<double>(v));
        for (auto& e : v) show.push_back([&e] { return show_real(e); });
    }

    explicit Vars(const std::string& layout) {
        if (layout == "none") {
        } else if (layout == "i") {
            add(i1);
        } else if (layout == "iii") {
            add(i1), add(i2), add(i3);
        } else if (layout == "r") {
            add(r1);
        } else if (layout == "rrr") {
            add(r1), add(r2), add(r3);
        } else if (layout == "ira8") {
            add(i1), add(r1), add(c8);
        } else if (layout == "a8") {
            add(c8);
        } else if (layout == "a5a5") {
            add(c5a), add(c5b);
        } else if (layout == "a5a5i") {
            add(c5a), add(c5b), add(i1);
        } else if (layout == "a1a3") {
            add(c1), add(c3);
        } else if (layout == "a99") {
            add(c99);
        } else if (layout == "i4v") {
            add(ia);
        } else if (layout == "r4v") {
            add(ra);
        } else if (layout == "ir4va8") {
            add(i1), add(ra), add(c8);
        } else if (layout == "i4vr") {
            add(ia), add(r1);
        } else {
            ADD_FAILURE() << "unknown layout " << layout;
        }
    }
};

struct GoldenCase {
    std::string spec;  // LAYOUT|INPUT as in the table
    std::string layout;
    std::string input;
    std::vector<std::string> expect;
};

std::vector<GoldenCase> load_golden() {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/listread_golden.txt");
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("case ", 0) == 0) {
            GoldenCase c;
            c.spec = line.substr(5);
            const std::size_t bar = c.spec.find('|');
            c.layout = c.spec.substr(0, bar);
            c.input = unescape(c.spec.substr(bar + 1));
            cases.push_back(std::move(c));
        } else if (line != "end" && !cases.empty()) {
            cases.back().expect.push_back(line);
        }
    }
    return cases;
}

// Runs one read on a fresh input and returns the lines in the reference
// program's format.
std::vector<std::string> run_case(const GoldenCase& c) {
    Vars v(c.layout);
    TextIn in = TextIn::from_string(c.input, "case");
    fio::list_read(in, v.items);
    std::vector<std::string> got;
    for (auto& s : v.show) got.push_back(s());
    if (in.next_line())
        got.push_back("next '" + std::string(in.line()) + "'");
    else
        got.push_back("next <eof>");
    return got;
}

// Right-trims the "next" line as the reference program's trim() does.
std::vector<std::string> trimmed_next(std::vector<std::string> got) {
    std::string& last = got.back();
    if (last.rfind("next '", 0) == 0) {
        std::string body = last.substr(6, last.size() - 7);
        while (!body.empty() && body.back() == ' ') body.pop_back();
        last = "next '" + body + "'";
    }
    return got;
}

TEST(FioListRead, GoldenTableIsPresent) {
    const auto cases = load_golden();
    ASSERT_GT(cases.size(), 300u);
    for (const auto& c : cases) ASSERT_FALSE(c.expect.empty()) << c.spec;
}

// Each case runs in a child process, so that a record the reader wrongly
// rejects shows its report and the other cases still run. The child prints
// any difference and exits 1.
void check_case(const GoldenCase& c) {
    const auto got = trimmed_next(run_case(c));
    if (got == c.expect) std::_Exit(0);
    for (std::size_t k = 0; k < std::max(got.size(), c.expect.size()); ++k)
        std::fprintf(stderr, "got %-30s want %s\n", k < got.size() ? got[k].c_str() : "-",
                     k < c.expect.size() ? c.expect[k].c_str() : "-");
    std::_Exit(1);
}

TEST(FioListReadDeathTest, MatchesGfortranOnValidRecords) {
    for (const auto& c : load_golden()) {
        if (c.expect.front().rfind("status ", 0) == 0) continue;
        SCOPED_TRACE(c.spec);
        EXPECT_EXIT(check_case(c), testing::ExitedWithCode(0), "");
    }
}

TEST(FioListReadDeathTest, RejectsWhatGfortranRejects) {
    for (const auto& c : load_golden()) {
        const std::string& st = c.expect.front();
        if (st.rfind("status ", 0) != 0) continue;
        SCOPED_TRACE(c.spec);
        if (st == "status eof") {
            EXPECT_EXIT(run_case(c), testing::ExitedWithCode(2), "icesheet: case, after record [0-9]+: end of file");
        } else {
            EXPECT_EXIT(run_case(c), testing::ExitedWithCode(2),
                        "icesheet: case, record [0-9]+: (bad|integer value out of range|zero repeat|repeat count "
                        "too large|characters|repeated)");
        }
    }
}

// The reports name the file, the record, the item and the bad text.
TEST(FioListReadDeathTest, ReportsNameFileRecordAndItem) {
    struct Case {
        const char* layout;
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"iii", "1 2\nabc\n", "^icesheet: run\\.in, record 2: bad integer value 'abc' for item 3 \\(an integer\\)\n$"},
        {"iii", "1 5.0 3\n", "record 1: bad integer value '5\\.0' for item 2 \\(an integer\\)"},
        {"i", "2147483648\n", "record 1: integer value out of range: '2147483648' for item 1 \\(an integer\\)"},
        {"rrr", "1\n\n2 1.5x\n", "record 3: bad real value '1\\.5x' for item 3 \\(a real\\)"},
        {"r", "2*abc\n", "record 1: bad real value '2\\*abc' for item 1 \\(a real\\)"},
        {"iii", "1 0*5\n", "record 1: zero repeat count in '0\\*5' for item 2 \\(an integer\\)"},
        {"iii", "300000000*5\n", "record 1: repeat count too large in '300000000\\*5' for item 1 \\(an integer\\)"},
        {"a8", "'ab'cd\n", "record 1: characters 'cd' after the closing quote of item 1 \\(a text\\)"},
        {"i4vr", "5*1\n", "record 1: repeated integer value '1' cannot be read into item 5 \\(a real\\)"},
        {"a5a5i", "3*'a b'\n", "record 1: repeated text value 'a b' cannot be read into item 3 \\(an integer\\)"},
        {"iii", "1 2\n\n", "run\\.in, after record 2: end of file while reading item 3 \\(an integer\\)"},
        {"ir4va8", "1 2 3\n", "after record 1: end of file while reading item 4 \\(a real\\)"},
        {"none", "", "run\\.in, after record 0: end of file while reading a record"},
        // A quoted text must be closed before the end of the file (gfortran
        // would close it there and swallow the lines after the quote).
        {"a8", "'ab\ncd\n", "after record 2: end of file inside the quoted text of item 1 \\(a text\\)"},
        {"a5a5", "ab 'cd", "after record 1: end of file inside the quoted text of item 2 \\(a text\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        GoldenCase g{"", c.layout, c.input, {}};
        auto run = [&g] {
            Vars v(g.layout);
            TextIn in = TextIn::from_string(g.input, "run.in");
            fio::list_read(in, v.items);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(2), c.message);
    }
}

// Long bad values are shown by their start only.
TEST(FioListReadDeathTest, LongBadValueIsShortened) {
    const std::string junk(500, 'q');
    auto run = [&junk] {
        std::int32_t v = 0;
        TextIn in = TextIn::from_string(junk + "\n", "f");
        const In items[] = {In(v)};
        fio::list_read(in, items);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(2), "bad integer value 'q{60}\\.\\.\\.' for item 1");
}

// A value holding bytes that are not printable (NUL, control characters,
// invalid UTF-8) is echoed escaped, so that the report stays one readable
// line; valid UTF-8 stays as it is.
TEST(FioListReadDeathTest, UnprintableBytesOfABadValueAreEscaped) {
    struct Case {
        std::string value;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {std::string("1\xff\x01", 3), "1\\xff\\x01"},
        {std::string("a\0b\x1b[2J", 7), "a\\x00b\\x1b[2J"},
        {"H\xc3\xb6he", "H\xc3\xb6he"},                     // U+00F6: kept
        {"\xc3(\xed\xa0\x80", "\\xc3(\\xed\\xa0\\x80"},  // truncated sequence, surrogate
        {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80x"},          // U+1F600: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto r = testsupport::run_child([&] {
            std::int32_t v = 0;
            TextIn in = TextIn::from_string(c.value + "\n", "f");
            const In items[] = {In(v)};
            fio::list_read(in, items);
        });
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "icesheet: f, record 1: bad integer value '" + c.shown + "' for item 1 (an integer)\n");
    }
}

// Consecutive reads share one input: each record starts on a new line, a
// read with no items skips one line, a zero-length run still consumes one.
TEST(FioListRead, ConsecutiveReadsStartOnNewLines) {
    TextIn in = TextIn::from_string(
        "header line, skipped\n"
        "3 2 0.5 tail ignored\n"
        "1 2 3\n"
        "4 5 6 7 8\n"
        "\n"
        "9 10 11 /\n"
        "skipped by the empty run\n"
        "'topo file.dat'\n"
        "111\n",
        "grid.dat");
    fio::list_read(in, {});
    std::int32_t ni = 0, nj = 0;
    double scale = 0;
    {
        const In items[] = {In(ni), In(nj), In(scale)};
        fio::list_read(in, items);
    }
    EXPECT_EQ(ni, 3);
    EXPECT_EQ(nj, 2);
    EXPECT_EQ(scale, 0.5);
    std::array<double, 6> field{};
    for (int r = 0; r < nj; ++r) {
        const In row[] = {In(std::span<double>(field.data() + 3 * r, 3))};
        fio::list_read(in, row);
    }
    EXPECT_EQ(field, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    std::array<std::int32_t, 5> v{-1, -1, -1, -1, -1};
    {
        const In items[] = {In(std::span<std::int32_t>(v))};
        fio::list_read(in, items);
    }
    EXPECT_EQ(v, (std::array<std::int32_t, 5>{9, 10, 11, -1, -1}));
    {
        const In items[] = {In(std::span<double>(field.data(), 0))};
        fio::list_read(in, items);
    }
    FString<99> name;
    {
        const In items[] = {In(name)};
        fio::list_read(in, items);
    }
    EXPECT_EQ(name.trimmed(), "topo file.dat");
    std::int32_t check = 0;
    {
        const In items[] = {In(check)};
        fio::list_read(in, items);
    }
    EXPECT_EQ(check, 111);
    EXPECT_EQ(in.record(), 9);
    EXPECT_FALSE(in.next_line());
}

// A full-size gridded row, written over several lines in mixed forms, reads
// back bit for bit (every value here is exact in binary).
TEST(FioListRead, LongRowOverSeveralLines) {
    std::string text;
    std::vector<double> want;
    for (int k = 0; k < 160 * 160; ++k) {
        const double x = (k - 12800) * 0.125;
        want.push_back(x);
        char buf[40];
        switch (k % 4) {
            case 0: std::snprintf(buf, sizeof buf, "%.3f", x); break;
            case 1: std::snprintf(buf, sizeof buf, "%.6E", x); break;
            case 2: std::snprintf(buf, sizeof buf, "%.4fD0", x); break;
            default: std::snprintf(buf, sizeof buf, "%.10g", x); break;
        }
        text += buf;
        text += (k % 10 == 9) ? "\n" : (k % 3 == 0 ? ", " : "\t");
    }
    text += "\nnext\n";
    std::vector<double> got(want.size(), -1.0);
    TextIn in = TextIn::from_string(text, "big.dat");
    const In items[] = {In(std::span<double>(got))};
    fio::list_read(in, items);
    EXPECT_EQ(got, want);
    ASSERT_TRUE(in.next_line());
    EXPECT_EQ(in.line(), "");  // the blank line right after the last value's line
}

}  // namespace
