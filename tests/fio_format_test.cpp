// Formatted and list-directed records against gfortran's own output.
//
// tests/data/format_golden.txt holds what gfortran 12 wrote and read for
// each case (tests/fortran/format_golden.f90, rebuilt by
// tests/fortran/regen_format_golden.sh); every written record must match
// byte for byte and every value read bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fio/format.hpp"
#include "fio/fstring.hpp"
#include "fio/items.hpp"
#include "fio/textin.hpp"

namespace {

// `kind` picks the one field that holds the value; the other two keep their defaults and are not
// looked at.
struct Item {
    char kind;  // 'r', 'i', 't'
    double r = 0.0;
    std::int32_t i = 0;
    std::string t;
};

// One struct serves all three tags. Formatted writes ('W') and list-directed writes ('L') use
// `items` and `out`; reads ('R') use `lines`, `kinds`, `values` and `error`. `kinds` and `values`
// run in parallel, one entry for each item read.
struct Case {
    char tag;  // 'W', 'L', 'R'
    std::string fmt;
    int line;  // of the data file, for messages
    std::vector<Item> items;
    std::vector<std::string> lines;   // reads: input lines
    std::vector<std::string> kinds;   // reads: "r", "i", "t 8"
    std::vector<std::string> values;  // reads: expected "r HEX", "i N", "t TEXT"
    bool error = false;               // reads: gfortran reported an error
    std::string out;                  // writes: the records, each with '\n'
};

double from_hex(const std::string& h) { return std::bit_cast<double>(std::stoull(h, nullptr, 16)); }

// Inverse of `from_hex`. The fixed form of 16 upper-case digits with leading zeros matters,
// because `run_read` results are compared with the data file as strings. 1.5 gives
// 3FF8000000000000.
std::string hex_of(double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return b;
}

// Text up to the final '|' of a line.
std::string barred(const std::string& s) { return s.substr(0, s.rfind('|')); }

// Parses the data file on the first call and hands the same vector to each later caller. The
// parser has two states: with `open` false the next line is a header (tag, blank, format), with
// `open` true a line adds one piece to `c` until a lone "." ends the case. A file that can't be
// opened gives an empty vector rather than an error, which the count test below turns into a
// failure.
const std::vector<Case>& golden() {
    static const std::vector<Case> cases = [] {
        std::vector<Case> v;
        // Binary mode keeps the bytes as they are in the file, since records are compared byte for
        // byte.
        std::ifstream f(std::string(TEST_DATA_DIR) + "/format_golden.txt", std::ios::binary);
        std::string s;
        int n = 0;
        Case c{};
        bool open = false;
        while (std::getline(f, s)) {
            ++n;
            if (!open) {
                c = Case{};
                c.tag = s[0];
                // `substr(2)` drops the tag and the blank after it. A header with nothing after
                // the tag, as a list-directed case can have, gets an empty format.
                c.fmt = s.size() > 2 ? s.substr(2) : "";
                c.line = n;
                open = true;
                continue;
            }
            // Only this line stores a case, so the marker is needed after the last case too.
            if (s == ".") {
                v.push_back(c);
                open = false;
                continue;
            }
            // The text after the one-letter key and its blank. A bare key such as "e" leaves it
            // empty.
            const std::string rest = s.size() > 2 ? s.substr(2) : "";
            switch (s[0]) {
                case 'r': c.items.push_back({'r', from_hex(rest), 0, ""}); break;
                case 'i': c.items.push_back({'i', 0.0, static_cast<std::int32_t>(std::stol(rest)), ""}); break;
                case 't': c.items.push_back({'t', 0.0, 0, barred(rest)}); break;
                // The closing bar in the data file makes trailing blanks visible and is cut off
                // here. The newline is added because the writers end each record with one, so a
                // case with two 'o' lines expects two newlines.
                case 'o': c.out += barred(rest) + "\n"; break;
                case 'l': c.lines.push_back(barred(rest)); break;
                case 'k': c.kinds.push_back(rest); break;
                // Only texts carry a closing bar, so it is cut only for them: "t ab  |" is stored
                // as "t ab  ", while "i 42" stays whole. The two-character prefix is kept because
                // `run_read` builds its results with the same prefix.
                case 'v': c.values.push_back(rest.substr(0, 2) + (rest[0] == 't' ? barred(rest.substr(2)) : rest.substr(2))); break;
                case 'e': c.error = true; break;
                // An unknown key fails whichever test called `golden()` first, and parsing then
                // goes on with the next line.
                default: ADD_FAILURE() << "format_golden.txt line " << n << ": " << s;
            }
        }
        return v;
    }();
    return cases;
}

// The items as scalars, or with every stretch of reals or integers given
// as one run: both must write the same records.
struct OutList {
    // Storage behind the spans in `items`. The texts are viewed in place in `src`, so both this
    // object and `src` have to live until the write is done.
    std::vector<std::vector<double>> rruns;
    std::vector<std::vector<std::int32_t>> iruns;
    std::vector<fio::Out> items;
    OutList(const std::vector<Item>& src, bool runs) {
        // There can't be more runs than items, so with this capacity the outer vectors don't
        // reallocate while spans are being made over their elements.
        rruns.reserve(src.size());
        iruns.reserve(src.size());
        for (std::size_t k = 0; k < src.size(); ++k) {
            const Item& it = src[k];
            if (it.kind == 't') {
                items.emplace_back(std::string_view(it.t));
            } else if (!runs) {
                if (it.kind == 'r')
                    items.emplace_back(it.r);
                else
                    items.emplace_back(it.i);
            } else if (it.kind == 'r') {
                rruns.emplace_back();
                while (k < src.size() && src[k].kind == 'r') rruns.back().push_back(src[k++].r);
                // The inner loop stops one past the run and the `for` adds one more, so without
                // this step the item after a run would be lost. With r r i, the loop leaves k at
                // 2, this sets it to 1, and the `for` moves on to the integer at 2.
                --k;
                // The span is taken only once the run is complete, because a later `push_back`
                // could move the buffer it points to.
                items.emplace_back(std::span<const double>(rruns.back()));
            } else {
                iruns.emplace_back();
                while (k < src.size() && src[k].kind == 'i') iruns.back().push_back(src[k++].i);
                --k;
                items.emplace_back(std::span<const std::int32_t>(iruns.back()));
            }
        }
    }
};

std::string describe(const Case& c) {
    std::ostringstream o;
    o << "format_golden.txt line " << c.line << ": " << c.tag << " " << c.fmt << " with";
    for (const Item& it : c.items) {
        // Prints the bits as well as the value, since two doubles that differ in the last bit look
        // alike in the stream's default six digits.
        if (it.kind == 'r') o << " r " << hex_of(it.r) << " (" << it.r << ")";
        if (it.kind == 'i') o << " i " << it.i;
        if (it.kind == 't') o << " t '" << it.t << "'";
    }
    return o.str();
}

// The other golden tests loop over the cases and would pass with nothing to check if the data file
// were absent or cut short. These lower bounds prevent that.
TEST(FioFormatGolden, DataFileHasEveryKindOfCase) {
    int w = 0, l = 0, r = 0;
    // The conditional yields a reference to one of the counters, which is then incremented. Any
    // tag other than 'W' or 'L' is counted as a read.
    for (const Case& c : golden()) (c.tag == 'W' ? w : c.tag == 'L' ? l : r)++;
    EXPECT_GT(w, 500);
    EXPECT_GT(l, 5);
    EXPECT_GT(r, 50);
}

TEST(FioFormatGolden, FormattedWritesMatchGfortran) {
    for (const Case& c : golden()) {
        if (c.tag != 'W') continue;
        for (const bool runs : {false, true}) {
            OutList items(c.items, runs);
            std::string out;
            fio::format_write(out, c.fmt, items.items);
            EXPECT_EQ(out, c.out) << describe(c) << (runs ? " (as runs)" : "");
        }
    }
}

TEST(FioFormatGolden, ListWritesMatchGfortran) {
    for (const Case& c : golden()) {
        if (c.tag != 'L') continue;
        for (const bool runs : {false, true}) {
            OutList items(c.items, runs);
            std::string out;
            fio::list_write(out, items.items);
            EXPECT_EQ(out, c.out) << describe(c) << (runs ? " (as runs)" : "");
        }
    }
}

std::string input_text(const Case& c) {
    std::string s;
    for (const std::string& l : c.lines) s += l + "\n";
    return s;
}

// Runs one read case; fills `got` with the values in the data file's form.
void run_read(const Case& c, std::vector<std::string>& got) {
    // The start values make an item that the read never sets show up as a mismatch. All three
    // vectors get their final size here, before `items` refers to their elements, and must not
    // grow afterwards.
    std::vector<double> reals(c.kinds.size(), -999.0);
    std::vector<std::int32_t> ints(c.kinds.size(), -999);
    std::vector<std::string> texts(c.kinds.size());
    std::vector<fio::In> items;
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        const std::string& kind = c.kinds[k];
        if (kind == "r") {
            items.emplace_back(reals[k]);
        } else if (kind == "i") {
            items.emplace_back(ints[k]);
        } else {
            // "t 8" gives a text of eight '#' characters. The span's length tells the reader how
            // long the Fortran variable is, and a '#' left in the result marks a position that
            // wasn't filled.
            texts[k].assign(static_cast<std::size_t>(std::stoi(kind.substr(2))), '#');
            items.emplace_back(std::span<char>(texts[k]));
        }
    }
    fio::TextIn in = fio::TextIn::from_string(input_text(c), "golden.txt");
    // On bad input this call ends the process with status 2, so the code below runs only for reads
    // that succeed.
    fio::format_read(in, c.fmt, items);
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        const std::string& kind = c.kinds[k];
        if (kind == "r")
            got.push_back("r " + hex_of(reals[k]));
        else if (kind == "i")
            got.push_back("i " + std::to_string(ints[k]));
        else
            got.push_back("t " + texts[k]);
    }
}

TEST(FioFormatGolden, FormattedReadsMatchGfortran) {
    for (const Case& c : golden()) {
        // Cases where gfortran reported an error are left to the death test, since they would end
        // this test process.
        if (c.tag != 'R' || c.error) continue;
        std::vector<std::string> got;
        run_read(c, got);
        EXPECT_EQ(got, c.values) << "format_golden.txt line " << c.line << ": " << c.fmt << " on '"
                                 << (c.lines.empty() ? "" : c.lines[0]) << "'";
    }
}

using FioFormatGoldenDeathTest = ::testing::Test;

// Where gfortran reports an error the file layer ends the run with its
// report, naming the input and the record.
TEST(FioFormatGoldenDeathTest, FormattedReadErrorsStopTheRun) {
    // Counts the error cases so that the test can't pass without having run any.
    int n = 0;
    for (const Case& c : golden()) {
        if (c.tag != 'R' || !c.error) continue;
        ++n;
        std::vector<std::string> got;
        // The read runs in a child process, so `got` stays empty here. The optional "after" in the
        // pattern admits both kinds of report: a bad field in a record, and end of file after the
        // last one.
        EXPECT_EXIT(run_read(c, got), ::testing::ExitedWithCode(2), "golden.txt, (after )?record [0-9]+: ")
            << "format_golden.txt line " << c.line << ": " << c.fmt;
    }
    EXPECT_GT(n, 10);
}

// ---- hand-made cases ---------------------------------------------------

std::string fw(std::string_view fmt, std::initializer_list<fio::Out> items) {
    std::string out;
    // The span points into the list's backing array, which lives until the caller's full
    // expression ends, long enough for this call.
    fio::format_write(out, fmt, std::span<const fio::Out>(items.begin(), items.size()));
    return out;
}

std::string lw(std::initializer_list<fio::Out> items) {
    std::string out;
    fio::list_write(out, std::span<const fio::Out>(items.begin(), items.size()));
    return out;
}

TEST(FioFormatWrite, OuterParenthesesAreOptional) {
    EXPECT_EQ(fw("\"tym, \",F9.0", {-125000.0}), "tym,  -125000.\n");
    EXPECT_EQ(fw("(\"tym, \",F9.0)", {-125000.0}), "tym,  -125000.\n");
    // Starts with a repeat count and has no outer parentheses, so the group must not be taken for
    // the whole format.
    EXPECT_EQ(fw("2(I2,1X),E9.1", {6, 3, 0.0}), " 6  3   0.0E+00\n");
    // a leading group that is not the whole format
    EXPECT_EQ(fw("(F5.1,1X),'m/yr'", {30.0}), " 30.0 m/yr\n");
}

TEST(FioFormatWrite, DescriptorsInLowerCaseAndBlanksInside) {
    EXPECT_EQ(fw("( i 3 , 1 x , f 6 . 2 , e10.3 )", {5, 1.5, 1.5}), "  5   1.50 0.150E+01\n");
}

// An empty run must not use up a descriptor: I2 goes to the 9, the three reals fill the repeated
// group, and 7 and 8 go to 2I2.
TEST(FioFormatWrite, RunsMixWithScalarsAndEmptyRunsVanish) {
    const std::vector<double> v{1.0, 2.0, 3.0};
    const std::vector<double> none;
    const std::vector<std::int32_t> iv{7, 8};
    std::string out;
    const fio::Out items[] = {std::span<const double>(none), 9, std::span<const double>(v),
                              std::span<const std::int32_t>(iv)};
    fio::format_write(out, "(I2,3(1X,F4.1),2I2)", items);
    EXPECT_EQ(out, " 9  1.0  2.0  3.0 7 8\n");
}

TEST(FioFormatWrite, FixedLengthTextsKeepTheirBlanks) {
    const fio::FString<8> name("ab");
    // The name is held as "ab" and six blanks. Plain A writes all eight characters, A3 the
    // leftmost three, and A10 puts two blanks in front to fill its width.
    EXPECT_EQ(fw("('[',A,']',A3,'|',A10,'|')", {name, name, name}), "[ab      ]ab |  ab      |\n");
}

TEST(FioFormatWrite, FormatWithoutGroupRevertsToItsStart) {
    // The second item finds the format used up, so the record ends and the format starts again,
    // literal included.
    EXPECT_EQ(fw("(I2,'x')", {1, 2}), " 1x\n 2x\n");
}

TEST(FioFormatWrite, AppendsToWhatTheBufferHolds) {
    std::string out = "head\n";
    const fio::Out items[] = {1};
    fio::format_write(out, "(I3)", items);
    EXPECT_EQ(out, "head\n  1\n");
}

TEST(FioFormatWrite, SameFormatReusedGivesSameRecords) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fw("(F7.2,1X,I4)", {3.14159, 42}), "   3.14   42\n");
}

TEST(FioListWrite, Layout) {
    // Even an empty list writes a record, but without the leading blank that the other records
    // have.
    EXPECT_EQ(lw({}), "\n");
    EXPECT_EQ(lw({"ERROR:::", "nclim factor problem in main"}), " ERROR:::nclim factor problem in main\n");
    // The integer takes 12 columns, 11 blanks and the digit here, while neighbouring texts are
    // joined with nothing between them.
    EXPECT_EQ(lw({"ki =", 1}), " ki =           1\n");
    // The real takes 26 columns including five trailing blanks; the sixth blank separates it from
    // the text.
    EXPECT_EQ(lw({1.0, "x"}), "   1.0000000000000000      x\n");
    EXPECT_EQ(lw({"rmu : ", 0.5}), " rmu :   0.50000000000000000     \n");
}

TEST(FioListWrite, EmptyRunsVanishAndTextsStayJoined) {
    const std::vector<double> none;
    std::string out;
    // The empty run between the texts must not count as a number, or a separating blank would
    // appear between "abc" and "def".
    const fio::Out items[] = {"abc", std::span<const double>(none), "def", std::span<const double>(none)};
    fio::list_write(out, items);
    EXPECT_EQ(out, " abcdef\n");
}

TEST(FioListWrite, LongRecordsAreNotWrapped) {
    std::vector<double> v(300, 1.5);
    std::string out;
    const fio::Out items[] = {std::span<const double>(v)};
    fio::list_write(out, items);
    // A leading blank, 300 values of 26 columns, less one because the first value shares the
    // leading blank, and the newline: 7801 characters.
    EXPECT_EQ(out.size(), 1 + 300 * 26 - 1 + 1);
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

// ---- reads -------------------------------------------------------------

fio::TextIn text_in(std::string s) { return fio::TextIn::from_string(std::move(s), "fixture.txt"); }

TEST(FioFormatRead, OneDigitMaskIntoARun) {
    auto in = text_in("0123456789\n12\n");
    std::vector<std::int32_t> row(10, -1);
    const fio::In items[] = {std::span<std::int32_t>(row)};
    // The format offers far more fields than there are items; reading stops when the list is
    // filled, and the unused fields are no error.
    fio::format_read(in, "(321I1)", items);
    EXPECT_EQ(row, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // a short line reads as padded with blanks: zeros
    std::vector<std::int32_t> row2(4, -1);
    const fio::In items2[] = {std::span<std::int32_t>(row2)};
    fio::format_read(in, "(321I1)", items2);
    EXPECT_EQ(row2, (std::vector<std::int32_t>{1, 2, 0, 0}));
    EXPECT_EQ(in.record(), 2);
}

TEST(FioFormatRead, ReversionAndSlashMoveToTheNextRecord) {
    auto in = text_in("1.5 2.5\n3.5 4.5\n5.5\nnext\n");
    std::vector<double> v(5, 0.0);
    const fio::In items[] = {std::span<double>(v)};
    // Two values fit in a record, so five values take three records and leave the second field of
    // the third unused. The decimal point in each field overrides the ".1" of F4.1. The next read
    // must then start at the fourth record.
    fio::format_read(in, "(2F4.1)", items);
    EXPECT_EQ(v, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));
    fio::FString<4> w;
    const fio::In items2[] = {w};
    fio::format_read(in, "(A)", items2);
    EXPECT_EQ(w.view(), "next");
}

TEST(FioFormatRead, TimeLineOfAGriddedFile) {
    auto in = text_in("  time(years)=        -12000.0\n");
    double t = 0.0;
    const fio::In items[] = {t};
    // 15X steps over the label, so that F14.1 sees only blanks and the number.
    fio::format_read(in, "(15X,F14.1)", items);
    EXPECT_EQ(t, -12000.0);
}

TEST(FioFormatRead, ReadWithNoItemsConsumesOneRecord) {
    auto in = text_in("a\nb\n");
    // Skipping a line this way is how a header is passed over, so the record count must advance
    // although nothing is stored.
    fio::format_read(in, "(A)", {});
    EXPECT_EQ(in.record(), 1);
    fio::FString<1> c;
    const fio::In items[] = {c};
    fio::format_read(in, "(A)", items);
    EXPECT_EQ(c.view(), "b");
}

TEST(FioFormatRead, CrLfLineEndsAreNotPartOfTheRecord) {
    auto in = text_in("abc\r\n");
    fio::FString<5> s;
    const fio::In items[] = {s};
    fio::format_read(in, "(A)", items);
    // The carriage return must not end up in the text; the two positions after "abc" are filled
    // with blanks.
    EXPECT_EQ(s.view(), "abc  ");
}

using FioFormatDeathTest = ::testing::Test;

// Reads `text` with `fmt` into `n` integers (kind 'i') or reals (kind 'r').
void read_numbers(const std::string& text, std::string_view fmt, char kind, int n) {
    auto in = text_in(text);
    // Both vectors are sized before `items` refers to their elements, and only the one chosen by
    // `kind` is used.
    std::vector<std::int32_t> iv(static_cast<std::size_t>(n));
    std::vector<double> rv(static_cast<std::size_t>(n));
    std::vector<fio::In> items;
    for (int k = 0; k < n; ++k) {
        if (kind == 'i')
            items.emplace_back(iv[static_cast<std::size_t>(k)]);
        else
            items.emplace_back(rv[static_cast<std::size_t>(k)]);
    }
    fio::format_read(in, fmt, items);
}

TEST(FioFormatDeathTest, ReadErrorsNameFileRecordAndField) {
    EXPECT_EXIT(
        {
            auto in = text_in("ok\n12x\n");
            fio::format_read(in, "(A)", {});
            std::int32_t i = 0;
            fio::In items[] = {i};
            fio::format_read(in, "(I3)", items);
        },
        ::testing::ExitedWithCode(2), "fixture.txt, record 2: bad integer \"12x\" in an I3 field");
    // Eleven digits fit the I11 field, but the value is above 2147483647, the largest 32-bit
    // integer.
    EXPECT_EXIT(read_numbers("99999999999\n", "(I11)", 'i', 1), ::testing::ExitedWithCode(2),
                "fixture.txt, record 1: integer out of range");
    EXPECT_EXIT(read_numbers("1.5x\n", "(F6.1)", 'r', 1), ::testing::ExitedWithCode(2),
                "fixture.txt, record 1: bad real number \"1.5x\" in an F6.1 field");
    // With no record to read, the report counts the records already consumed, hence "after record
    // 0".
    EXPECT_EXIT(read_numbers("", "(F6.1)", 'r', 1), ::testing::ExitedWithCode(2),
                "fixture.txt, after record 0: end of file");
    // The second item makes the format start again on a new record, which the input doesn't have.
    EXPECT_EXIT(read_numbers("1\n", "(I1)", 'i', 2), ::testing::ExitedWithCode(2),
                "fixture.txt, after record 1: end of file");
}

TEST(FioFormatDeathTest, ProgrammingErrorsStopWithAClearMessage) {
    EXPECT_EXIT(fw("(I5)", {1.5}), ::testing::ExitedWithCode(2), "item 1 is a real, which I5 cannot edit");
    EXPECT_EXIT(fw("(I2,F5.1)", {1, 2}), ::testing::ExitedWithCode(2), "item 2 is an integer, which F5.1");
    EXPECT_EXIT(fw("(A)", {3}), ::testing::ExitedWithCode(2), "item 1 is an integer, which A cannot");
    EXPECT_EXIT(fw("(F5.1)", {"x"}), ::testing::ExitedWithCode(2), "item 1 is a text");
    // Going back to the start of a format that has no data descriptor would never use up the item,
    // so the writer has to stop instead of repeating the literal.
    EXPECT_EXIT(fw("('no data')", {1}), ::testing::ExitedWithCode(2), "no data edit descriptor for item 1");
    EXPECT_EXIT(read_numbers("abc\n", "('x',I2)", 'i', 1), ::testing::ExitedWithCode(2), "holds a text");
}

// Some of these are plainly broken, such as "(I5" and "(I2,)", but others, such as I0, F0.2, T5
// and ES10.3, are legal Fortran that this layer refuses. Adding support for one of them means
// taking it off this list.
TEST(FioFormatDeathTest, MalformedFormatsStop) {
    for (const char* f : {"(I5", "(F5)", "(E9.0)", "(G10.0)", "(I0)", "(F0.2)", "(A0)", "(I2,)", "('abc)",
                          "(1P,E9.1)", "(T5,I2)", "(0I2)", "(I2))", "(ES10.3)", "(L2)", "(F300.2)"}) {
        EXPECT_EXIT(fw(f, {1}), ::testing::ExitedWithCode(2), "malformed format") << f;
    }
}

}  // namespace
