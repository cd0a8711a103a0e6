// The till set-up in its four modes on a 5 x 4 grid: position-coded till map
// (100 j + i at cell (i, j)), one-digit mask codes, the run-script records
// each mode consumes, and the stops. Mask values are gfortran's (321I1) read
// of the same rows (tests/fortran/gridded_readers.f90); console lines are
// gfortran's list-directed output of the same prints.
#include "state/till.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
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

using testsupport::code_of;
using testsupport::file_prompt;
using testsupport::FreshModelInWorkdir;
using testsupport::grid_header;
using testsupport::grid_rows;
using testsupport::li;
using testsupport::pad;
using testsupport::GridHeader;
using testsupport::run_child;
using testsupport::with_console_exact;
using testsupport::write_file;

// Each mode of ice::inittildef is driven through one fixture, and three things are compared: the
// modbeddrag fields, the run-script record consumed, and the console text character by character.
// The fixture sets only the grid size stored for domain 1, so the set-up itself has to select that
// domain. Runs that return go through run() in the test process; runs that end the process go
// through run_child, which hands back exit status and output. Expected console text is put
// together from the constants below and file_prompt.
constexpr int kNi = 5, kNj = 4;
constexpr double kRmu = 2.5e-3;

// Expected only with ifhead = 1, ahead of the file prompt. The comparison is exact, so the
// trailing blanks count, and the last line depends on kRmu.
const std::string kMapIntro =
    " hw=0 : bed**fbedpow, fbedpow=   0.0000000000000000     \n"
    " hw>0 && dbedgl>0.25 -> min(1.5,2.*dbedg)\n"
    " hpoS<-2 : Svalbard(hd0>350)=0\n"
    " tillmodN4e3: further 1.5*bedg:Booth:95:89W,67.8:73.8N\n"
    " tillmodN4e2: 1.5* Arctic core tillenhancement\n"
    " TILLDEF parameter:    2.5000000000000001E-003\n";
// Unlike the intro of the till map, these lines are expected with ifhead = 0 as well.
const std::string kMaskTail =
    " rmu TILLDEF parameter:    2.5000000000000001E-003\n"
    " 10kPa linear tilldef velocity is:    1.4002307580289233       m/yr\n";
// The velocity is ten times kRmu (10 * 0.0025 = 0.025), so a change of kRmu has to be carried into
// both lines.
const std::string kLinearTail =
    " EISMINT SLIDING(TILLDEF) rmu parameter:    2.5000000000000001E-003\n"
    " 10kPa linear tilldef velocity is:    2.5000000000000001E-002  m/yr\n";

// `niin` changes only the count in the header; the rows keep kNi values. That lets a test provoke
// a count mismatch with otherwise good data.
std::string till_map(const std::string& end = "888", int niin = kNi) {
    GridHeader h;
    h.title = "till title";
    // The last number is the scale factor; 0.0 leaves the values as written, which is why the
    // tests expect the plain position codes back.
    h.code = "4 0 0.0";
    h.niin = niin;
    h.njin = kNj;
    return grid_header(h) + grid_rows(1, kNi, 1, kNj, code_of) + end + "\n";
}

// gfortran reads these rows as {1,2,3,0,1}, {2,0,0,1,0}, {4,5,6,7,8}, {0,0,0,0,0}.
std::string digit_mask(const std::string& end = "888") {
    // Six lines precede the data. A blank inside a row, a row that is too short and an empty row
    // all give zeros, so the empty line before the end value is the fourth data row and must stay.
    return "l1\nl2 3 4\nl3\n\nl5\nl6\n12301\n2  1\n45678\n\n" + end + "\n";
}

// Gives each test a fresh model with a 5 x 4 domain 1, plus helpers that compare whole arrays, so
// that a write outside the grid is noticed too.
class TillSetup : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        auto& g = st_->modgridm;
        // The size goes into the per-domain entries, not into ni and nj; TillMapPositionCoded
        // later checks that ni has become 5.
        g.nxi(1) = kNi;
        g.nyi(1) = kNj;
        g.dphid = 0.5;
        g.dthed = 0.5;
    }

    // Runs the set-up with the run script; returns the console and checks
    // that the record after the set-up's own is the sentinel.
    std::string run(int option, const std::string& records) {
        // The bed passed in is the model's own hpospd, which no test here fills.
        return with_console_exact(records, [&] { ice::inittildef(*st_, option, st_->modtopo.hpospd, kRmu); });
    }
    // Checks a cell field over the whole array: `inside` on 1..ni x 1..nj.
    template <typename A, typename F>
    static void expect_cells(const A& a, F inside, double outside) {
        for (int j = 1; j <= 160; ++j)
            for (int i = 1; i <= 160; ++i) {
                const double want = (i <= kNi && j <= kNj) ? inside(i, j) : outside;
                // ASSERT stops at the first wrong cell instead of reporting thousands, but it
                // leaves only this helper: the calling test goes on. It also requires the helper
                // to return void.
                ASSERT_EQ(a(i, j), want) << i << "," << j;
            }
    }
    void expect_hbstd() {
        for (const double v : st_->modbeddrag.hbstd.flat()) ASSERT_EQ(v, 50.0);
    }
    // The sediment fraction of domain 1: `inside` on 1..ni x 1..nj, `ring`
    // everywhere else on the halo grid.
    void expect_fraction(const std::function<double(int, int)>& inside, double ring) {
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                const bool in = i >= 1 && i <= kNi && j >= 1 && j <= kNj;
                // The third index is the domain. Unlike expect_cells, the loops start at 0 and end
                // at 161 to take in the halo.
                ASSERT_EQ(st_->modbeddrag.cbeddragstore(i, j, 1), in ? inside(i, j) : ring) << i << "," << j;
            }
    }
};

TEST_F(TillSetup, TillMapPositionCoded) {
    write_file("till.txt", till_map());
    const std::string out = run(1, "till.txt\n");
    // Cell (4, 3), for example, must hold 304; swapped indices or a reversed row order would show
    // at once.
    const auto code = [](int i, int j) { return 100.0 * j + i; };
    expect_cells(st_->modbeddrag.dbedgl, code, 0.0);
    expect_fraction(code, 0.0);
    expect_cells(st_->modbeddrag.ibedmsk, [](int, int) { return 0.0; }, 0.0);
    expect_hbstd();
    EXPECT_EQ(st_->modgridm.ni, kNi);  // the domain was selected
    EXPECT_EQ(out, kMapIntro + file_prompt("Bed till map", "till.txt") + " opening " + pad("till title", 80) +
                       "\n field type is bedtyp\n"
                       " xlon1,xlon2,ylat1,ylat2,dphidin,dthedin\n"
                       "  -10.000000000000000        10.000000000000000       -5.0000000000000000        "
                       "5.0000000000000000       0.50000000000000000       0.50000000000000000     \n");

    // With ifhead = 0 the intro and the header echo go, but the file prompt stays.
    st_->modflags.ifhead = 0;
    EXPECT_EQ(run(1, "till.txt\n"), file_prompt("Bed till map", "till.txt"));
}

TEST_F(TillSetup, OneDigitMaskCodes) {
    // gfortran's (321I1) read of the same file (tests/data/gridded_readers/digit.out).
    ASSERT_EQ(digit_mask(), testsupport::reference("gridded_readers/digit.txt"));
    write_file("mask.txt", digit_mask());
    std::vector<std::vector<int>> digits;
    for (int j = 1; j <= kNj; ++j) {
        const auto v = testsupport::reference_values("gridded_readers/digit.out", "row " + std::to_string(j));
        digits.emplace_back(v.begin(), v.end());
    }
    // The third data line belongs to j = 3, so the mask is stored from j = 1 upwards, while the
    // till map file starts with its highest row.
    EXPECT_EQ(digits[2], (std::vector<int>{4, 5, 6, 7, 8}));
    const auto digit = [&](int i, int j) { return static_cast<double>(digits[j - 1][i - 1]); };
    // Digit 1 gives 0, digit 2 gives 1 and everything else, 0 included, gives 2. Row 1 with digits
    // 1 2 3 0 1 therefore becomes 0 1 2 2 0.
    const auto till = [&](int i, int j) {
        const int d = digits[j - 1][i - 1];
        return d == 1 ? 0.0 : d == 2 ? 1.0 : 2.0;
    };
    for (const int ifhead : {1, 0}) {
        SCOPED_TRACE(ifhead);
        st_->modflags.ifhead = ifhead;
        const std::string out = run(2, "mask.txt\n");
        expect_cells(st_->modbeddrag.ibedmsk, digit, 0.0);
        expect_cells(st_->modbeddrag.dbedgl, till, 0.0);
        expect_fraction(till, 0.0);
        expect_hbstd();
        EXPECT_EQ(out, (ifhead == 1 ? " ISMIP HEINO ni*nj bedtill input\n" : "") +
                           file_prompt("Bed till map, HEINO format", "mask.txt") + kMaskTail);
    }
}

TEST_F(TillSetup, LinearSlidingFillsTheRingToo) {
    // A value the set-up would not produce by itself: finding 3 afterwards shows that this mode
    // leaves the mask alone.
    st_->modbeddrag.ibedmsk.fill(3);
    const std::string out = run(3, "a line that is skipped\n");
    for (const double v : st_->modbeddrag.dbedgl.flat()) ASSERT_EQ(v, 1.0);
    // The halo is filled as well, whereas the two file modes leave 0 there.
    for (const double v : st_->modbeddrag.cbeddragstore.flat()) ASSERT_EQ(v, 1.0);
    for (const int v : st_->modbeddrag.ibedmsk.flat()) ASSERT_EQ(v, 3);
    expect_hbstd();
    EXPECT_EQ(out, " ISMIP EISMINT linear sliding via tilldef\n" + kLinearTail);
    st_->modflags.ifhead = 0;
    EXPECT_EQ(run(3, "\n"), kLinearTail);
}

TEST_F(TillSetup, AnyOtherOptionIsNoTill) {
    // Values on both sides of the valid range 1 to 3.
    for (const int option : {0, 4, -1}) {
        for (const int ifhead : {1, 0}) {
            SCOPED_TRACE(std::to_string(option) + " echo " + std::to_string(ifhead));
            st_->modflags.ifhead = ifhead;
            // Refilled for every run, because the set-up overwrites some of these. The drag field
            // must go to 0 and hbstd to 50, while the stored fraction must keep its 0.25.
            st_->modbeddrag.dbedgl.fill(5.0);
            st_->modbeddrag.cbeddragstore.fill(0.25);
            st_->modbeddrag.hbstd.fill(1.0);
            // The record is consumed although its text is not used, which keeps later readers of
            // the script in step.
            const std::string out = run(option, "till.txt is not read\n");
            for (const double v : st_->modbeddrag.dbedgl.flat()) ASSERT_EQ(v, 0.0);
            for (const double v : st_->modbeddrag.cbeddragstore.flat()) ASSERT_EQ(v, 0.25);
            expect_hbstd();
            EXPECT_EQ(out, ifhead == 1 ? " NO TillDef\n" : "");
        }
    }
}

TEST_F(TillSetup, Stops) {
    st_->modflags.ifhead = 0;
    const std::string end_error =
        " ERROR:::pORVinit/dbedgl end of infile error =>header/format/dim mismatch, iINPUTENDcheck:";
    struct Case {
        const char* what;
        int option;
        std::string file;  // empty: no file
        // 154 goes with a message on the console, 2 with a report on the error stream that names
        // the file.
        int status;
        std::string out;
    };
    std::string bad_digit = digit_mask();
    // Same length as the original, so the other digits keep their columns.
    bad_digit.replace(bad_digit.find("45678"), 5, "45x78");
    std::string nan_till = till_map();
    // The blanks make the match a whole number. 304 is cell (4, 3); rows run down from j = 4, so
    // the expected message names row 2, value 4. If the text were not found, replace would throw.
    nan_till.replace(nan_till.find(" 304 "), 5, " nan ");
    const std::vector<Case> cases = {
        {"till map end value", 1, till_map("887"), 154, file_prompt("Bed till map", "f.txt") + end_error + li(887) + "\n"},
        {"till map counts", 1, till_map("888", kNi + 1), 154,
         file_prompt("Bed till map", "f.txt") + " wrong # of points in input field: \n ni,niin,nj,njin: " + li(5) +
             li(6) + li(4) + li(4) + "\n ERROR:::pORVinit/inF2, input dimensions do not match active dimensions\n"},
        {"no till map", 1, "", 2, file_prompt("Bed till map", "f.txt")},
        {"till map value not a number", 1, nan_till, 154,
         file_prompt("Bed till map", "f.txt") +
             " ERROR:::inF2: value not finite in file f.txt, data row and value number:" + li(2) + li(4) + "\n"},
        {"mask end value", 2, digit_mask("88"), 154,
         file_prompt("Bed till map, HEINO format", "f.txt") + end_error + li(88) + "\n"},
        {"mask row with a letter", 2, bad_digit, 2, file_prompt("Bed till map, HEINO format", "f.txt")},
        {"mask file ends early", 2, "l1\nl2\nl3\nl4\nl5\nl6\n12301\n", 2,
         file_prompt("Bed till map, HEINO format", "f.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the case that needs a missing file would find the one left by the case
        // before it.
        std::remove("f.txt");
        if (!c.file.empty()) write_file("f.txt", c.file);
        const auto r = run_child([&] { ice::inittildef(*st_, c.option, st_->modtopo.hpospd, kRmu); }, "f.txt\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == 2) {
            EXPECT_NE(r.err.find("f.txt"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
