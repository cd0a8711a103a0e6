// Text reads that report a status instead of ending the run. Every status,
// value and following record below is what gfortran gives for the same
// statement on the same input (READ with IOSTAT=, then READ(u,'(A)',
// IOSTAT=) of the next record; items start at -7 / -7.25).
#include "fio/fio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fio/fstring.hpp"
#include "support/child.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::FreshFileLayer;
using testsupport::run_child;
using testsupport::TmpDir;
using testsupport::write_file;

constexpr int kUnit = 37;

class FioStatusRead : public FreshFileLayer {};

struct Vars {
    std::int32_t i1 = -7, i2 = -7, i3 = -7;
    double x = -7.25;
    bool operator==(const Vars&) const = default;
};

// The read lists of the cases by name: i = integer, r = real.
std::vector<fio::In> items_of(const std::string& layout, Vars& v) {
    std::vector<fio::In> items;
    std::int32_t* ints[] = {&v.i1, &v.i2, &v.i3};
    int k = 0;
    for (const char c : layout) {
        if (c == 'i') items.emplace_back(*ints[k++]);
        if (c == 'r') items.emplace_back(v.x);
    }
    return items;
}

TEST_F(FioStatusRead, StatusValuesAndTheRecordAfterMatchGfortran) {
    struct Case {
        const char* what;
        const char* fmt;  // nullptr: list-directed
        const char* layout;
        std::string input;
        int status;
        Vars got;
        int next_status;  // of a status read of the record after, with (A)
        const char* next;
    };
    const std::vector<Case> cases = {
        {"list: complete", nullptr, "iir", "1 2 3.5 tail\nnext\n", fio::kIoOk, {1, 2, -7, 3.5}, 0, "next"},
        {"list: slash", nullptr, "iir", "1 / 5\nnext\n", fio::kIoOk, {1, -7, -7, -7.25}, 0, "next"},
        {"list: bad integer", nullptr, "iir", "12 abc 3.5 tail\nnext1\n", 5010, {12, -7, -7, -7.25}, 0, "next1"},
        {"list: integer out of range", nullptr, "i", "99999999999\nnext2\n", 5010, {}, 0, "next2"},
        {"list: bad real", nullptr, "ir", "4 x.y\nnext3\n", 5010, {4, -7, -7, -7.25}, 0, "next3"},
        {"list: bad value on the record's second line", nullptr, "iii", "1\n2 zz\nnext6\n", 5010,
         {1, 2, -7, -7.25}, 0, "next6"},
        {"list: file ends inside the record", nullptr, "iii", "7 8\n", -1, {7, 8, -7, -7.25}, 5001, ""},
        {"list: empty file", nullptr, "i", "", -1, {}, 5001, ""},
        {"formatted: complete", "(15X,F14.1)", "r", "time           -12000.\nnext\n", fio::kIoOk,
         {-7, -7, -7, -12000.0}, 0, "next"},
        {"formatted: bad real", "(15X,F14.1)", "r", "label          abc\nnext4\n", 5010, {}, 0, "next4"},
        {"formatted: bad integer", "(I5)", "i", "  a12\nnext\n", 5010, {}, 0, "next"},
        {"formatted: integer out of range", "(I12)", "i", " 99999999999\nnext5\n", 5011, {}, 0, "next5"},
        {"formatted: bad second field", "(I3,I3)", "ii", "  1  x\nn\n", 5010, {1, -7, -7, -7.25}, 0, "n"},
        {"formatted: bad value in the second record", "(I3,/,I3)", "ii", " 12\n abc\nafter\n", 5010,
         {12, -7, -7, -7.25}, 0, "after"},
        {"formatted: file ends at the second record", "(I3,/,I3)", "ii", "12\n", -1, {12, -7, -7, -7.25}, 5001,
         ""},
        {"formatted: empty file", "(F5.1)", "r", "", -1, {}, 5001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fio::reset();
        fio::attach_input_text(kUnit, c.input, "in.txt");
        Vars v;
        const auto items = items_of(c.layout, v);
        const int status = c.fmt == nullptr ? fio::read_list_status(kUnit, items)
                                            : fio::read_fmt_status(kUnit, c.fmt, items);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(v, c.got) << v.i1 << " " << v.i2 << " " << v.i3 << " " << v.x;
        fio::FString<20> next("<none>");
        EXPECT_EQ(fio::read_fmt_status(kUnit, "(A)", {next}), c.next_status);
        if (c.next_status == 0) {
            EXPECT_EQ(next.view().substr(0, next.view().find_last_not_of(' ') + 1), c.next);
        } else {
            EXPECT_EQ(next.view().substr(0, 6), "<none>");  // nothing read after the end
        }
    }
}

// A file on disk behaves as the in-memory input; a rewind after the end of
// the file makes the channel readable again.
TEST_F(FioStatusRead, FileChannelEndAndRewind) {
    TmpDir dir;
    write_file("f.txt", "5 six\n");
    fio::open_old(kUnit, "f.txt", fio::Form::Formatted);
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(fio::read_list_status(kUnit, {a, b}), fio::kIoBadValue);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(fio::read_list_status(kUnit, {a}), fio::kIoEnd);
    EXPECT_EQ(fio::read_list_status(kUnit, {a}), fio::kIoAfterEnd);
    fio::rewind(kUnit);
    a = 0;
    EXPECT_EQ(fio::read_fmt_status(kUnit, "(I2)", {a}), fio::kIoOk);
    EXPECT_EQ(a, 5);
    fio::close(kUnit);
}

// Faults of the program rather than of the file still end the run, and so
// does an ordinary read after a status read met the end of the file.
TEST_F(FioStatusRead, WhatStillEndsTheRun) {
    TmpDir dir;
    write_file("f.txt", "1.5\n");
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* err;
    };
    const std::vector<Case> cases = {
        {"format that cannot edit its item",
         [] {
             std::int32_t k = 0;
             fio::open_old(kUnit, "f.txt", fio::Form::Formatted);
             (void)fio::read_fmt_status(kUnit, "(F5.1)", {k});
         },
         "format_read: item 1 is an integer"},
        {"missing file",
         [] {
             double x = 0;
             fio::open_old(kUnit, "nothere.txt", fio::Form::Formatted);
             (void)fio::read_list_status(kUnit, {x});
         },
         "nothere.txt"},
        {"ordinary read after the end",
         [] {
             double x = 0;
             fio::open_old(kUnit, "f.txt", fio::Form::Formatted);
             if (fio::read_list_status(kUnit, {x}) != fio::kIoOk) return;
             if (fio::read_list_status(kUnit, {x}) != fio::kIoEnd) return;
             fio::read_list(kUnit, {x});
         },
         "icesheet: file 'f.txt' (channel 37), after record 1: end of file while reading item 1 (a real)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_child(c.body);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace
