// Bed topography, the hp0 bed correction and the geothermal heat flux, on a
// 5 x 4 grid with position-coded files (value 100 j + i at cell (i, j)).
// Console lines are gfortran's list-directed output of the same prints.
#include "state/topo.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
using testsupport::set_current_grid;
using testsupport::with_console;
using testsupport::with_console_exact;
using testsupport::write_file;

// Three routines are tested: readtopoh0 loads a domain's bed, adjusttopo then corrects that bed in
// place, and setghf fills the heat flux from one run-script record. The correction works on what
// readtopoh0 left in hpo, so tests of it read the topography first, and again before each further
// correction. Fields are filled with marker values beforehand, which shows what a routine writes
// and what it leaves. Cases that end the process run through run_child and are judged by status,
// console text and, where a file is at fault, the error stream.
constexpr int kNi = 5, kNj = 4;

// Shared by the topography and correction reads, whose headers give the same limits and spacings.
// The blanks are part of an exact comparison.
const std::string kGridEcho =
    " xlon1,xlon2,ylat1,ylat2,dphidin,dthedin\n"
    "  -10.000000000000000        10.000000000000000       -5.0000000000000000        5.0000000000000000 "
    "      0.50000000000000000       0.50000000000000000     \n";

// The topography file of the 5 x 4 grid: 7 x 6 values with the halo ring,
// rows j = 5 down to 0 (jlo lower adds rows after them).
std::string topo_file(const std::string& code = "3 0 0.0", int niin = kNi + 2, int njin = kNj + 2, int jlo = 0,
                      const std::string& end = "111") {
    // The counts given here go only into the header, while `jlo` changes the rows really written;
    // the two kinds of mismatch can so be tested apart.
    GridHeader h;
    h.title = "topo title";
    h.code = code;
    h.niin = niin;
    h.njin = njin;
    // With jlo = -1 the extra row begins with 100 * -1 + 0 = -100, and that is what the reader
    // meets where it expects the end value 111.
    return grid_header(h) + grid_rows(0, kNi + 1, jlo, kNj + 1, code_of) + end + "\n";
}

// The hp0 correction file: order line, header, rows of (thickness, bed)
// pairs with thickness 1000 + 100 j + i and the given bed.
std::string corr_file(int iorder, const std::function<double(int, int)>& bed, const std::string& code = "6 0 0.0",
                      int niin = kNi) {
    GridHeader h;
    h.title = "corr title";
    h.code = code;
    h.niin = niin;
    h.njin = kNj;
    h.time = "   -12000.";
    // No end value follows the rows, unlike in the topography file.
    return std::to_string(iorder) + "  order\n" + grid_header(h) + grid_rows(1, kNi, 1, kNj, [&](int i, int j) {
               // Thickness comes first, then bed: cell (2, 3) with bed 32 is written as "1302
               // 32.000000". A NaN bed is written as text too, which the Stops test relies on.
               return std::to_string(1000 + 100 * j + i) + " " + std::to_string(bed(i, j));
           });
}

// `text` with its first `what` replaced by `with`.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // When `what` does not occur the text comes back unchanged, so the patterns passed in must
    // match the file's spacing exactly.
    const std::size_t k = text.find(what);
    if (k != std::string::npos) text.replace(k, what.size(), with);
    return text;
}

// Sets up a 5 x 4 current grid and loads the fields that readtopoh0 is to overwrite with values it
// would not produce.
class Topography : public FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        set_current_grid(*st_, kNi, kNj);
        auto& g = st_->modgridm;
        g.dphid = 0.5;
        g.dthed = 0.5;
        // The topography name comes from the model state, not from the run script, so readtopoh0
        // can run on an empty script.
        st_->modionames.topofn(1).assign("topo.txt");
        // Not a position code, so a cell still holding -7.25 was not read from the file.
        st_->modtopo.hpo.fill(-7.25);
        // Differs from the marker in hpo, to tell a full copy of hpo from a copy of the file's
        // cells only.
        st_->modtopo.hpospd.fill(3.0);
        st_->modicestore.hs0.fill(9.0);
        st_->modflags.ifcoldstartice(1) = 1;
    }

    // Upper bounds are enough: the file and the loops that use this both start at index 0.
    static bool in_file(int i, int j) { return i <= kNi + 1 && j <= kNj + 1; }
};

TEST_F(Topography, ReadsTheWholeHaloGrid) {
    write_file("topo.txt", topo_file());
    const std::string out = with_console("", [&] { ice::readtopoh0(*st_, 1); });
    const auto& t = st_->modtopo;
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            const double want = in_file(i, j) ? 100.0 * j + i : -7.25;
            ASSERT_EQ(t.hpo(i, j, 1), want) << i << "," << j;
            // Outside the file the expected value is hpo's -7.25, not the 3.0 set before: the
            // present-day bed is a copy of the whole array.
            ASSERT_EQ(t.hpospd(i, j, 1), want) << i << "," << j;
            ASSERT_EQ(st_->modicestore.hs0(i, j, 1), 0.0) << i << "," << j;
        }
    // The read clears the cold-start flag that SetUp had set to 1.
    EXPECT_EQ(st_->modflags.ifcoldstartice(1), 0);
    EXPECT_EQ(out, " ki= " + li(1) + "\n ni,nj,nip " + li(5) + li(4) + li(6) +
                       "\n about to open basal topo file\n opening " + pad("topo title", 80) +
                       "\n field type is hpo   \n" + kGridEcho);

    // Nothing at all is printed now, not even a prompt, since no file name is asked for.
    st_->modflags.ifhead = 0;
    EXPECT_EQ(with_console("", [&] { ice::readtopoh0(*st_, 1); }), "");
}

TEST_F(Topography, ScaleFactorCoversTheHaloAndThePresentDayCopy) {
    st_->modflags.ifhead = 0;
    // A factor of -1 turns 302 at cell (2, 3) into -302, whereas the default 0.0 means no scaling.
    write_file("topo.txt", topo_file("3 0 -1.0"));
    with_console("", [&] { ice::readtopoh0(*st_, 1); });
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i) {
            // At cell (0, 0) the expected value is -0.0, which compares equal to 0.0.
            EXPECT_EQ(st_->modtopo.hpo(i, j, 1), -(100.0 * j + i));
            EXPECT_EQ(st_->modtopo.hpospd(i, j, 1), -(100.0 * j + i));
        }
}

TEST_F(Topography, CorrectionOfOrderZeroAndOne) {
    struct Case {
        int iorder;
        std::function<double(int, int)> bed;
        // Order 0 gives topography minus correction bed, order 1 adds that difference to the
        // topography. At cell (2, 3), with 302 and 32, this is 270 = 90 * 3 for order 0 and 302 +
        // 270 = 572 = 190 * 3 + 2 for order 1.
        std::function<double(int, int)> interior;
    };
    const std::vector<Case> cases = {
        {0, [](int i, int j) { return 10.0 * j + i; }, [](int, int j) { return 90.0 * j; }},
        {1, [](int i, int j) { return 10.0 * j + i; }, [](int i, int j) { return 190.0 * j + i; }},
        // A correction bed equal to the topography leaves the interior at 0.
        {0, [](int i, int j) { return 100.0 * j + i; }, [](int, int) { return 0.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iorder);
        st_->modflags.ifhead = 1;
        write_file("topo.txt", topo_file());
        write_file("corr.txt", corr_file(c.iorder, c.bed));
        // The topography is read again for each case because the correction changes hpo in place.
        // The echo is off during that read, so the captured text is that of adjusttopo alone.
        const std::string out = with_console_exact("corr.txt\n", [&] {
            st_->modflags.ifhead = 0;
            ice::readtopoh0(*st_, 1);
            st_->modflags.ifhead = 1;
            ice::adjusttopo(*st_, 1, 1);
        });
        for (int j = 0; j <= kNj + 1; ++j)
            for (int i = 0; i <= kNi + 1; ++i) {
                const bool interior = i >= 1 && i <= kNi && j >= 1 && j <= kNj;
                // Only the interior is corrected; the halo ring keeps the values read from the
                // topography file.
                EXPECT_EQ(st_->modtopo.hpo(i, j, 1), interior ? c.interior(i, j) : 100.0 * j + i) << i << "," << j;
                // The present-day copy stays uncorrected.
                EXPECT_EQ(st_->modtopo.hpospd(i, j, 1), 100.0 * j + i) << i << "," << j;
                if (interior) {
                    // Both columns of the file are also kept in saved state: 1302 and 32 at cell
                    // (2, 3) in the first case.
                    EXPECT_EQ(st_->saved.adjusttopo.hadj0t(i, j), 1000.0 + 100 * j + i);
                    EXPECT_EQ(st_->saved.adjusttopo.hpadj0t(i, j), c.bed(i, j));
                }
            }
        EXPECT_EQ(out, file_prompt("hp0 correction topo", "corr.txt") + " hp0 correction order: " + li(c.iorder) +
                           "\n opening " + pad("corr title", 60) + "\n field type is H,hp  \n" + kGridEcho +
                           " hp0 correction time   -12000.000000000000     \n");
    }
}

TEST_F(Topography, EachDomainConsumesOneRunScriptRecord) {
    write_file("topo.txt", topo_file());
    write_file("corr.txt", corr_file(0, [](int, int) { return 1.0; }));
    // Only 1 asks for the correction; 2 and -1 are treated like 0.
    for (const int ihpt0 : {1, 0, 2, -1}) {
        for (const int ifhead : {1, 0}) {
            SCOPED_TRACE(std::to_string(ihpt0) + " echo " + std::to_string(ifhead));
            st_->modflags.ifhead = 0;
            // One record is consumed either way, so the script stays aligned whether or not a
            // domain is corrected.
            const std::string script = ihpt0 == 1 ? "corr.txt\n" : "corr.txt is not read\n";
            const std::string out = with_console_exact(script, [&] {
                ice::readtopoh0(*st_, 1);
                st_->modflags.ifhead = ifhead;
                ice::adjusttopo(*st_, ihpt0, 1);
            });
            // Order 0 with a bed of 1 everywhere: 302 - 1 = 301.
            EXPECT_EQ(st_->modtopo.hpo(2, 3, 1), ihpt0 == 1 ? 301.0 : 302.0);
            if (ihpt0 != 1) {
                EXPECT_EQ(out, ifhead == 1 ? " NO hpadj0t correction\n" : "");
            }
        }
    }
}

TEST_F(Topography, Stops) {
    st_->modflags.ifhead = 0;
    const std::string nf = " ERROR:::inF2: ";
    const std::string prompt = file_prompt("hp0 correction topo", "corr.txt");
    struct Case {
        const char* what;
        std::string topo;
        // A third form, "-", asks for the correction but writes no file, to test a missing one.
        std::string corr;  // empty: the correction is not asked for
        int status;
        std::string out;
        // Set for the cases with status 2; null where the whole message is on the console.
        const char* err;  // a file the layer's report names
    };
    // Rows are counted from j = 5 down and values from i = 0, so 302 is row 3, value 3. Correction
    // rows start at j = 4 and hold pairs, so the bed of cell (2, 3) is row 2, value 4. With the
    // factor 1e306 the first value, 500, already becomes 5e308, beyond the largest double.
    const std::vector<Case> cases = {
        {"one row too many", topo_file("3 0 0.0", kNi + 2, kNj + 2, -1), "", 154,
         " ERROR:::pORVinit/readTopoH0 hpo endFile Check Error => header/format/dimension mismatch, "
         "iINPUTENDcheck:" + li(-100) + "\n", nullptr},
        {"end value", topo_file("3 0 0.0", kNi + 2, kNj + 2, 0, "112"), "", 154,
         " ERROR:::pORVinit/readTopoH0 hpo endFile Check Error => header/format/dimension mismatch, "
         "iINPUTENDcheck:" + li(112) + "\n", nullptr},
        {"one row too few", topo_file("3 0 0.0", kNi + 2, kNj + 2, 1), "", 2, "", "topo.txt"},
        {"counts without the halo", topo_file("3 0 0.0", kNi, kNj), "", 154,
         " wrong # of points in input field: \n ni,niin,nj,njin: " + li(7) + li(5) + li(6) + li(4) +
             "\n ERROR:::pORVinit/inF2, input dimensions do not match active dimensions\n", nullptr},
        {"no topography file", "", "", 2, "", "topo.txt"},
        {"correction field code", topo_file(), corr_file(0, [](int, int) { return 0.0; }, "4 0 0."), 154,
         prompt + " ifieldcode in, ifldcode called: " + li(4) + li(6) + "\n ERROR:::wrong field code\n", nullptr},
        {"correction counts", topo_file(), corr_file(0, [](int, int) { return 0.0; }, "6 0 0.", kNi + 2), 154,
         prompt + " wrong # of points in input field: \n ni,niin,nj,njin: " + li(5) + li(7) + li(4) + li(4) +
             "\n ERROR:::pORVinit/in2F2, input dimensions do not match active dimensions\n", nullptr},
        {"no correction file", topo_file(), "-", 2, prompt, "corr.txt"},
        // Values that are not finite, in the data and the scale factor, are
        // refused naming the file, the item and its place.
        {"NaN in the topography", replaced(topo_file(), " 302 ", " NaN "), "", 154,
         nf + "value not finite in file topo.txt, data row and value number:" + li(3) + li(3) + "\n", nullptr},
        {"too large for a real", replaced(topo_file(), " 403 ", " 1e400 "), "", 154,
         nf + "value not finite in file topo.txt, data row and value number:" + li(2) + li(4) + "\n", nullptr},
        {"negative infinity, last value of a row", replaced(topo_file(), " 106\n", " -Infinity\n"), "", 154,
         nf + "value not finite in file topo.txt, data row and value number:" + li(5) + li(7) + "\n", nullptr},
        {"scale factor", topo_file("3 0 NaN"), "", 154, nf + "scale factor not finite in file topo.txt\n", nullptr},
        {"scale factor makes a value infinite", topo_file("3 0 1e306"), "", 154,
         nf + "value after the scale factor not finite in file topo.txt, data row and value number:" + li(1) +
             li(1) + "\n", nullptr},
        {"NaN in the correction", topo_file(),
         corr_file(0, [](int i, int j) { return i == 2 && j == 3 ? std::nan("") : 0.0; }), 154,
         prompt + " ERROR:::in2F2: value not finite in file corr.txt, data row and value number:" + li(2) + li(4) +
             "\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files go before each case, so that a missing file is really missing and not left
        // over.
        std::remove("topo.txt");
        std::remove("corr.txt");
        if (!c.topo.empty()) write_file("topo.txt", c.topo);
        if (!c.corr.empty() && c.corr != "-") write_file("corr.txt", c.corr);
        const auto r = run_child(
            [&] {
                // The topography must be read first; in its own failure cases the process ends
                // here and the correction is never reached.
                ice::readtopoh0(*st_, 1);
                if (!c.corr.empty()) ice::adjusttopo(*st_, 1, 1);
            },
            "corr.txt\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.err != nullptr) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
}

TEST_F(Topography, LargeFiniteValuesKeepTheirMeaning) {
    st_->modflags.ifhead = 0;
    // One value lies just below the largest double, the other rounds to the smallest subnormal.
    // The finite check must accept both, and the tiny one must not be flushed to zero.
    write_file("topo.txt", replaced(replaced(topo_file(), " 302 ", " 1.7e308 "), " 403 ", " -4.9e-324 "));
    with_console("", [&] { ice::readtopoh0(*st_, 1); });
    EXPECT_EQ(st_->modtopo.hpo(2, 3, 1), 1.7e308);
    EXPECT_EQ(st_->modtopo.hpo(3, 4, 1), -4.9e-324);
}

TEST_F(Topography, HeatFluxThatIsNotFiniteStops) {
    // 1e400 is a well-formed number that overflows to infinity, so it is refused like the
    // spelled-out forms.
    for (const char* q : {"NaN", "1e400", "-inf"}) {
        SCOPED_TRACE(q);
        const auto r = run_child([&] { ice::setghf(*st_); }, std::string(q) + "\n");
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, " ENTER QBAR0 W/m^2\n ERROR:::setghf: geothermal heat flux Qbar0 (run-script record E1) is not "
                         "finite\n");
    }
}

TEST_F(Topography, UniformHeatFluxInEveryCell) {
    st_->modflags.ifhead = 0;
    // The flux must reach the whole array, not just these 60 x 40 cells.
    st_->modgridm.ni = 60;
    st_->modgridm.nj = 40;
    // The text after the number on the record is ignored.
    const std::string out = with_console_exact("0.05 W/m2\n", [&] { ice::setghf(*st_); });
    // 0.05 * 31556926 is about 1577846.3. The comparison is exact, so this has to stay the same
    // single product; the echo shows the input times 1000, in mW.
    const double want = 0.05 * 31556926.0;
    for (const double v : st_->modbedtherm.ghf.flat()) ASSERT_EQ(v, want);
    EXPECT_EQ(out, " ENTER QBAR0 W/m^2\n GHF set to Qbar0 =    50.000000000000000      mW/m^2\n");
}

}  // namespace
