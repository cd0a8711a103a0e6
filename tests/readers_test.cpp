// The gridded-field readers. Values expected from awkward files are what
// gfortran reads from the same files with the same statements
// (tests/fortran/gridded_readers.f90, fixtures and what it read stored in
// tests/data/gridded_readers); console lines are gfortran's
// list-directed output of the same print statements.
#include "state/readers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/gridfile.hpp"
#include "support/reference.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::code_of;
using testsupport::FreshModelInWorkdir;
using testsupport::grid_header;
using testsupport::grid_rows;
using testsupport::li;
using testsupport::pad;
using testsupport::GridHeader;
using testsupport::run_child;
using testsupport::write_file;

class GriddedReaders : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        st_->modgridm.dphid = 0.5;
        st_->modgridm.dthed = 0.5;
    }

    // Reads `text` with inf2 into an nd1 x nd2 array prefilled with -7.25,
    // then reads the end check value; the console goes to `out`.
    std::vector<double> inf2_file(const std::string& text, int nd1, int nd2, int ni, int nj, int ifldcode = 3,
                                  std::string* out = nullptr) {
        write_file("f.txt", text);
        std::vector<double> f(static_cast<std::size_t>(nd1 * nd2), -7.25);
        const std::string console = capture_stdout([&] {
            fio::open_old(37, "f.txt", fio::Form::Formatted);
            ice::inf2(*st_, f, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 1, ifldcode, nd1, nd2, ni, nj);
            fio::read_list(37, {iend_});
            fio::close(37);
        });
        if (out != nullptr) *out = console;
        return f;
    }

    double time_ = 0, xlon1_ = 0, xlon2_ = 0, ylat1_ = 0, ylat2_ = 0;
    std::int32_t iend_ = 0;
};

// What gfortran's reads of a fixture of tests/data/gridded_readers left in
// the variables (tests/fortran/gridded_readers.f90): the values on the line
// of its .out file that starts with `key`.
std::vector<double> gf(const std::string& fixture, const std::string& key) {
    return testsupport::reference_values("gridded_readers/" + fixture + ".out", key);
}
std::string fixture(const std::string& name) { return testsupport::reference("gridded_readers/" + name + ".txt"); }

// Row j of an nd1-wide array, positions 1..n.
std::vector<double> row(const std::vector<double>& f, int nd1, int j, int n) {
    return {f.begin() + (j - 1) * nd1, f.begin() + (j - 1) * nd1 + n};
}

TEST_F(GriddedReaders, Inf2ReadsAwkwardRecordsAsGfortranDoes) {
    // A row spread over two lines, a row with extra values on its line, a D
    // exponent, repeat counts, a slash, a tab, blanks inside the F14.1 time.
    st_->modflags.ifhead = 0;
    const auto f = inf2_file(fixture("awkward"), 6, 5, 4, 4);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(row(f, 6, j, 4), gf("awkward", "a row " + std::to_string(j))) << j;
    EXPECT_EQ(iend_, gf("awkward", "end")[0]);
    EXPECT_EQ(time_, gf("awkward", "time")[0]);
    EXPECT_EQ(time_, 125.0999);
    const auto grid = gf("awkward", "grid");
    EXPECT_EQ(xlon1_, grid[0]);
    EXPECT_EQ(xlon2_, grid[1]);
    EXPECT_EQ(ylat1_, grid[2]);
    EXPECT_EQ(ylat2_, grid[3]);
    EXPECT_EQ(st_->saved.inf2.fdescript.view(), pad("Awkward\ttitle, with / and tabs", 80));
    EXPECT_EQ(st_->saved.inf2.niin, 4);
    EXPECT_EQ(st_->saved.inf2.njin, 4);
    // Nothing outside positions 1..4 x 1..4 of the 6 x 5 sheet is touched.
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i)
            if (i > 4 || j > 4) {
                EXPECT_EQ(f[(j - 1) * 6 + i - 1], -7.25) << i << "," << j;
            }
}

TEST_F(GriddedReaders, TimeFieldFollowsTheF14_1InputRule) {
    // Values from gfortran's (15X,F14.1) read of the same lines
    // (tests/data/gridded_readers/times.txt and times.out).
    struct Case {
        std::string line;
        double time;
    };
    std::vector<Case> cases;
    {
        std::istringstream lines(fixture("times")), times(testsupport::reference("gridded_readers/times.out"));
        std::string line;
        double t = 0.0;
        while (std::getline(lines, line) && times >> t) cases.push_back({line, t});
    }
    ASSERT_EQ(cases.size(), 7u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        fio::reset();
        write_file("t.txt", c.line + "\nnext\n");
        fio::open_old(37, "t.txt", fio::Form::Formatted);
        std::vector<double> f(25, 0.0);
        time_ = -1.0;
        // Without the header the reader starts at the time line; no header
        // has been read, so there are no rows.
        ice::inf2(*st_, f, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 0, 3, 5, 5, 5, 5);
        EXPECT_EQ(time_, c.time);
        fio::FString<4> next;
        fio::read_list(37, {next});
        EXPECT_EQ(next.view(), "next");
        fio::close(37);
    }
}

TEST_F(GriddedReaders, Inf2PositionCodedRowsAndScaleFactor) {
    st_->modflags.ifhead = 0;
    // A scale factor of 0 leaves the values as read, any other multiplies them.
    for (const double scale : {0.0, -1.0, 2.5}) {
        SCOPED_TRACE(scale);
        GridHeader h;
        h.code = "3 0 " + std::to_string(scale);
        h.niin = 5;
        h.njin = 4;
        const auto f = inf2_file(grid_header(h) + grid_rows(1, 5, 1, 4, code_of) + "111\n", 7, 6, 5, 4);
        const double m = scale == 0.0 ? 1.0 : scale;
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 7; ++i) {
                const double want = (i <= 5 && j <= 4) ? (100.0 * j + i) * m : -7.25;
                EXPECT_EQ(f[(j - 1) * 7 + i - 1], want) << i << "," << j;
            }
        EXPECT_EQ(iend_, 111);
    }
}

TEST_F(GriddedReaders, Inf2EchoesOnlyWithTheEchoSwitch) {
    GridHeader h;
    h.title = "Topo title";
    h.code = "103 0 -1.0";  // grid-centred code: no warning after the 100 is taken off
    h.spacing = "0.25 0.5";
    const std::string file = grid_header(h) + grid_rows(1, 5, 1, 5, code_of) + "111\n";
    const std::string grid_echo =
        " xlon1,xlon2,ylat1,ylat2,dphidin,dthedin\n"
        "  -10.000000000000000        10.000000000000000       -5.0000000000000000        5.0000000000000000 "
        "      0.25000000000000000       0.50000000000000000     \n"
        " WRONG grid size on input field\n"
        " dphid,dphidin,dthed,dthedin:   0.50000000000000000       0.25000000000000000       "
        "0.50000000000000000       0.50000000000000000     \n";

    std::string out;
    auto f = inf2_file(file, 5, 5, 5, 5, 3, &out);
    EXPECT_EQ(out, " opening " + pad("Topo title", 80) + "\n" +
                       " Data has grid-centered region def in header\n"
                       " scaling input field by   -1.0000000000000000     \n"
                       " field type is hpo   \n" +
                       grid_echo);
    EXPECT_EQ(st_->saved.inf2.ifldc1, 3);
    EXPECT_EQ(f[0], -101.0);

    // A code that differs from the expected one only warns.
    h.code = "4 0 0.0";
    f = inf2_file(grid_header(h) + grid_rows(1, 5, 1, 5, code_of) + "111\n", 5, 5, 5, 5, 3, &out);
    EXPECT_EQ(out, " opening " + pad("Topo title", 80) + "\n" + " field type is hpo   \n" +
                       " **warning : ifieldcode in, ifldcode called:            4           3\n" + grid_echo);
    EXPECT_EQ(f[0], 101.0);

    // A spacing that is not a number counts as different; an expected code
    // without a name prints "undefined".
    h.code = "10 0 0.0";
    h.spacing = "NaN 0.5";
    inf2_file(grid_header(h) + grid_rows(1, 5, 1, 5, code_of) + "111\n", 5, 5, 5, 5, 10, &out);
    EXPECT_EQ(out, " opening " + pad("Topo title", 80) + "\n" + " field type is undefined\n" +
                       " xlon1,xlon2,ylat1,ylat2,dphidin,dthedin\n"
                       "  -10.000000000000000        10.000000000000000       -5.0000000000000000        "
                       "5.0000000000000000                            NaN  0.50000000000000000     \n"
                       " WRONG grid size on input field\n"
                       " dphid,dphidin,dthed,dthedin:   0.50000000000000000                            NaN  "
                       "0.50000000000000000       0.50000000000000000     \n");

    // Quiet: nothing printed, the code neither reduced nor compared, the
    // scale factor still applied.
    h.code = "103 0 -1.0";
    st_->modflags.ifhead = 0;
    f = inf2_file(file, 5, 5, 5, 5, 3, &out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(st_->saved.inf2.ifldc1, 103);
    EXPECT_EQ(f[0], -101.0);
}

TEST(GriddedFieldNames, TablesOfTheTwoReaders) {
    struct Case {
        int code;
        bool pair;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{3, false, "hpo   "},
                                           {4, false, "bedtyp"},
                                           {6, false, "      "},
                                           {6, true, "H,hp  "},
                                           {12, false, "|v|_sl"},
                                           {24, true, "Gb    "},
                                           {33, false, "T_b-1 "},
                                           {34, false, "GHF   "},
                                           {18, false, "      "},
                                           {39, false, "      "}}) {
        EXPECT_EQ(ice::field_type_name(c.code, c.pair).view(), c.name) << c.code;
    }
}

TEST_F(GriddedReaders, Inf2CountMismatchStops) {
    st_->modflags.ifhead = 0;
    GridHeader h;  // 5 x 5 in the file
    write_file("f.txt", grid_header(h) + grid_rows(1, 5, 1, 5, code_of) + "111\n");
    const auto r = run_child([&] {
        fio::open_old(37, "f.txt", fio::Form::Formatted);
        std::vector<double> f(162 * 162);
        ice::inf2(*st_, f, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 1, 3, 162, 162, 7, 7);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " wrong # of points in input field: \n ni,niin,nj,njin: " + li(7) + li(5) + li(7) + li(5) +
                         "\n ERROR:::pORVinit/inF2, input dimensions do not match active dimensions\n");
}

class PairReader : public GriddedReaders {
protected:
    // The correction-file fixture, read by gfortran as: order 1, rows
    // a = {4,5,6 / 1,2,3}, b = {40,50,60 / 10,20,30}, time -12000.
    static std::string pair_file(const std::string& code = "  6  0  2.5", int niin = 3) {
        return "1 this is the order line\n"
               "hp0 correction title that is longer than sixty characters, so it is cut here\n" +
               code + "\n" + std::to_string(niin) +
               " 2 0. 30. 0. 20. 1.0 1.0\n"
               "skip\n"
               "time           -12000.\n"
               "1 10, 2\n"
               " 20\n"
               "3 30\n"
               "4 40 5 50 6 60 7 70\n";
    }
};

TEST_F(PairReader, ReadsPairsAsGfortranDoesAndIgnoresTheScale) {
    const std::string file = fixture("pairs");
    ASSERT_EQ(file, pair_file());
    write_file("p.txt", file);
    std::int32_t iorder = 0;
    std::vector<double> a(16, -7.25), b(16, -7.25);
    const std::string out = capture_stdout([&] {
        fio::open_old(37, "p.txt", fio::Form::Formatted);
        fio::read_list(37, {iorder});
        ice::in2f2(*st_, a, b, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 6, 4, 4, 3, 2, 1);
        fio::close(37);
    });
    EXPECT_EQ(iorder, gf("pairs", "iorder")[0]);
    for (int j = 1; j <= 2; ++j) {
        const std::string n = std::to_string(j);
        EXPECT_EQ(row(a, 4, j, 3), gf("pairs", "a row " + n)) << j;
        EXPECT_EQ(row(b, 4, j, 3), gf("pairs", "b row " + n)) << j;
        EXPECT_EQ(a[(j - 1) * 4 + 3], -7.25);
        EXPECT_EQ(b[(j - 1) * 4 + 3], -7.25);
    }
    EXPECT_EQ(row(a, 4, 3, 4), (std::vector<double>(4, -7.25)));
    EXPECT_EQ(time_, gf("pairs", "time")[0]);
    EXPECT_EQ(xlon2_, gf("pairs", "grid")[1]);
    EXPECT_EQ(ylat2_, gf("pairs", "grid")[3]);
    const std::string title = "hp0 correction title that is longer than sixty characters, so it is cut here";
    EXPECT_EQ(st_->saved.in2f2.fdescript.view(), title.substr(0, 60));
    // Spacing 1.0 against the grid's 0.5: a warning, and the values are kept.
    EXPECT_EQ(out, " opening " + title.substr(0, 60) + "\n" +
                       " field type is H,hp  \n"
                       " xlon1,xlon2,ylat1,ylat2,dphidin,dthedin\n"
                       "   0.0000000000000000        30.000000000000000        0.0000000000000000        "
                       "20.000000000000000        1.0000000000000000        1.0000000000000000     \n"
                       " WRONG grid size on input field\n"
                       " dphid,dphidin,dthed,dthedin:   0.50000000000000000        1.0000000000000000       "
                       "0.50000000000000000        1.0000000000000000     \n");
}

TEST_F(PairReader, SlashRepeatCountsAndTabsInARowAsGfortranReadsThem) {
    // gfortran: row 2 = a {1, 25, -7.25}, b {10, 25, -7.25} (the slash leaves
    // the last pair as it was); row 1 = a {4, 4, 6}, b {4, 5, 7}.
    st_->modflags.ifhead = 0;
    write_file("p.txt", fixture("slash_pairs"));
    fio::open_old(37, "p.txt", fio::Form::Formatted);
    std::int32_t iorder = -1;
    fio::read_list(37, {iorder});
    std::vector<double> a(16, -7.25), b(16, -7.25);
    ice::in2f2(*st_, a, b, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 6, 4, 4, 3, 2, 1);
    fio::close(37);
    for (int j = 1; j <= 2; ++j) {
        const std::string n = std::to_string(j);
        EXPECT_EQ(row(a, 4, j, 3), gf("slash_pairs", "a row " + n)) << j;
        EXPECT_EQ(row(b, 4, j, 3), gf("slash_pairs", "b row " + n)) << j;
    }
    EXPECT_EQ(row(a, 4, 2, 3), (std::vector<double>{1, 25, -7.25}));
}

TEST_F(PairReader, Stops) {
    st_->modflags.ifhead = 0;
    struct Case {
        const char* what;
        std::string file;
        int nd1;
        std::string out;
        int status = 154;
    };
    // The first n lines of a file.
    const auto lines = [](const std::string& file, int n) {
        std::size_t end = 0;
        for (int k = 0; k < n; ++k) end = file.find('\n', end) + 1;
        return file.substr(0, end);
    };
    const auto replaced = [](std::string file, const std::string& from, const std::string& to) {
        return file.replace(file.find(from), from.size(), to);
    };
    // A code, grid or time line that cannot be read stops with gfortran's
    // IOSTAT for the same read: 5010 for a bad value, -1 for the end of the
    // file; the title line and the skipped line have no such stop.
    const auto iostat = [](int line, int ios) {
        return " ERROR:::SUBROUTINE in2F2 has header line# " + std::to_string(line) + " IOSTAT=" + li(ios) + "\n";
    };
    const std::vector<Case> cases = {
        {"code line bad value", pair_file("6 x 0."), 4, iostat(2, 5010)},
        {"code line missing", lines(pair_file(), 2), 4, iostat(2, -1)},
        {"code line cut short", lines(pair_file(), 2) + "6 0\n", 4, iostat(2, -1)},
        {"grid line bad value", replaced(pair_file(), " 2 0. 30.", " 2 0. 3O."), 4, iostat(3, 5010)},
        {"grid line count out of range", replaced(pair_file(), "3 2 0.", "3000000000 2 0."), 4, iostat(3, 5010)},
        {"grid line cut short", lines(pair_file(), 3) + "3 2 0. 30.\n", 4, iostat(3, -1)},
        {"skipped line missing", lines(pair_file(), 4), 4, "", 2},
        {"time line bad value", replaced(pair_file(), "-12000.", "-12OOO."), 4, iostat(5, 5010)},
        {"time line missing", lines(pair_file(), 5), 4, iostat(5, -1)},
        {"field code 4", pair_file("4 0 0."), 4,
         " ifieldcode in, ifldcode called: " + li(4) + li(6) + "\n ERROR:::wrong field code\n"},
        {"grid-centred code 106 is no match", pair_file("106 0 0."), 4,
         " ifieldcode in, ifldcode called: " + li(106) + li(6) + "\n ERROR:::wrong field code\n"},
        {"counts", pair_file("6 0 0.", 4), 4,
         " wrong # of points in input field: \n ni,niin,nj,njin: " + li(3) + li(4) + li(2) + li(2) +
             "\n ERROR:::pORVinit/in2F2, input dimensions do not match active dimensions\n"},
        {"array too small", pair_file(), 2,
         " overdimension error in in2F2\n nd1, nip, nd2, njp, nij0 " + li(2) + li(3) + li(4) + li(2) + li(1) +
             "\n ERROR:::pORVinit/in2F2, dimension error in subroutine call\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.txt", c.file);
        const auto r = run_child([&] {
            fio::open_old(37, "p.txt", fio::Form::Formatted);
            std::int32_t iorder = 0;
            fio::read_list(37, {iorder});
            std::vector<double> a(16), b(16);
            ice::in2f2(*st_, a, b, 37, time_, xlon1_, xlon2_, ylat1_, ylat2_, 1, 6, c.nd1, 4, 3, 2, 1);
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == 2) {
            EXPECT_NE(r.err.find("p.txt"), std::string::npos) << r.err;
        }
    }
}

class MaskReader : public GriddedReaders {
protected:
    // gfortran reads this 3 x 2 map as row 1 = {-4, 3, 1}, row 2 = {1, 0, 1}.
    // Code line, spacings and time line hold nothing the reader wants.
    static std::string mask_file(const std::string& end = "1888 more") {
        return "bed type title\n"
               " 99 0 0\n"
               "3 2 whatever 1 2\n"
               "skip\n"
               "no time here\n"
               "1\n"
               "0 5\n"
               "1,2\n"
               "  -4  \n"
               "2*3\n"
               "1 /\n" +
               end + "\n";
    }
    std::vector<std::int32_t> read_mask(std::int32_t iendval, std::string* out) {
        std::vector<std::int32_t> m(6, -7);
        out->clear();
        fio::capture_output(fio::kStdout, out);
        fio::open_old(37, "m.txt", fio::Form::Formatted);
        ice::readgenmaskijcheck(*st_, 37, 3, 2, m, 1, iendval);
        return m;
    }
};

TEST_F(MaskReader, OneValuePerLineNorthernRowLast) {
    ASSERT_EQ(fixture("mask"), mask_file());
    write_file("m.txt", mask_file());
    std::string out;
    const auto m = read_mask(1888, &out);
    fio::capture_output(fio::kStdout, nullptr);
    std::vector<std::int32_t> want;
    for (int j = 1; j <= 2; ++j)
        for (const double v : gf("mask", "row " + std::to_string(j))) want.push_back(static_cast<std::int32_t>(v));
    EXPECT_EQ(m, want);
    EXPECT_EQ(m, (std::vector<std::int32_t>{-4, 3, 1, 1, 0, 1}));
    const std::string title = pad("bed type title", 80);
    EXPECT_EQ(out, " opening " + title + "\n readGenMaskijcheck completed for" + title + "\n");
    EXPECT_EQ(st_->saved.readgenmaskijcheck.fdescript.view(), title);

    // End value 0: nothing read after the data, the channel stays open.
    st_->modflags.ifhead = 0;
    const auto m2 = read_mask(0, &out);
    fio::capture_output(fio::kStdout, nullptr);
    EXPECT_EQ(m2, m);
    EXPECT_EQ(out, " readGenMaskijcheck completed for" + title + "\n");
    std::int32_t next = 0;
    fio::read_list(37, {next});
    EXPECT_EQ(next, 1888);
}

TEST_F(MaskReader, PositionCodedBedTypes) {
    st_->modflags.ifhead = 0;
    GridHeader h;
    h.niin = 5;
    h.njin = 4;
    // One value per line, rows j = 4 down to 1, columns in order.
    std::string text = grid_header(h);
    for (int j = 4; j >= 1; --j)
        for (int i = 1; i <= 5; ++i) text += code_of(i, j) + "\n";
    write_file("m.txt", text + "1888\n");
    std::vector<std::int32_t> m(20, -7);
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    fio::open_old(37, "m.txt", fio::Form::Formatted);
    ice::readgenmaskijcheck(*st_, 37, 5, 4, m, 1, 1888);
    fio::capture_output(fio::kStdout, nullptr);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(m[(j - 1) * 5 + i - 1], 100 * j + i) << i << "," << j;
}

TEST_F(MaskReader, Stops) {
    st_->modflags.ifhead = 0;
    const std::string title = pad("bed type title", 80);
    struct Case {
        const char* what;
        std::string file;
        int status;
        std::string out;
    };
    std::string counts = mask_file();
    counts.replace(counts.find("3 2 whatever"), 3, "4 2");
    const std::vector<Case> cases = {
        {"end value", mask_file("1887"), 154,
         " for " + title + "\n ERROR:::end of infile error => header/format/dim mismatch, iINPUTENDcheck:" +
             li(1887) + "\n"},
        {"counts", counts, 154,
         " ni,nin,nj,njn:" + li(3) + li(4) + li(2) + li(2) + "\n ERROR:::ni or nj mismatch in inithfill\n"},
        // Two values on one line: the second is lost, the end value is taken
        // as the last mask value and the file ends before the end check.
        {"two values on a line", "t\nc\n3 2\n4\n5\n1 2\n3\n4\n5\n6\n1888\n", 2, ""},
        // Bed types are integers: a value that is not a number never gets in.
        {"not a number", "t\nc\n3 2\n4\n5\n1\nNaN\n3\n4\n5\n6\n1888\n", 2, ""},
        {"too large for a real", "t\nc\n3 2\n4\n5\n1\n2\n1e400\n4\n5\n6\n1888\n", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("m.txt", c.file);
        const auto r = run_child([&] {
            std::vector<std::int32_t> m(6);
            fio::open_old(37, "m.txt", fio::Form::Formatted);
            ice::readgenmaskijcheck(*st_, 37, 3, 2, m, 1, 1888);
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == 2) {
            EXPECT_NE(r.err.find("m.txt"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
