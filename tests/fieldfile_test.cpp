// The gridded-field writers: their files and console lines against
// gfortran's for the same calls (tests/fortran/fieldfile_writers.f90, stored
// in tests/data/fieldfile as unitNN.txt by regen_fieldfile_golden.sh), the round trip
// through the field reader, and the refusals.
#include "output/fieldfile.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "fio/format.hpp"
#include "state/modelstate.hpp"
#include "state/readers.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::read_file;
using testsupport::run_child;

const std::string kData = std::string(TEST_DATA_DIR) + "/fieldfile";

// The grid limits set here equal those the tests pass by hand. outf2z and outf2gcm take neither
// limits nor spacing as arguments, so they depend on the grid in the model state.
class FieldFileWriters : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        auto& g = st_->modgridm;
        g.dphid = 0.5;
        g.dthed = 0.25;
        g.xlonmi(1) = -10.25;
        g.xlonma(1) = 12.5;
        g.ylatmi(1) = 40.125;
        g.ylatma(1) = 47.0;
        testsupport::set_current_grid(*st_, 20, 5);
        g.nlli = 4;
        g.nllj = 3;
        st_->modflags.ifhead = 1;
    }
};

// Column-major arrays (nd1, nd2, nd3) with the reference program's values.
struct Fields {
    // f and g hold two layers of 5 by 4 values, h a single one. g copies f and so must be declared
    // after it, because members are initialised in order of declaration.
    std::vector<double> f = std::vector<double>(5 * 4 * 2), g = f, h = std::vector<double>(5 * 4);
    std::vector<std::int32_t> nb = std::vector<std::int32_t>(5 * 4);
    // Turns Fortran-style indices from 1 into a position from 0, first index fastest: (2,2,2)
    // gives 1 + 5 + 20 = 26. For h and nb, which have 20 values, k must stay 1.
    static std::size_t at(int i, int j, int k = 1) { return (i - 1) + 5 * (j - 1) + 20 * (k - 1); }
    Fields() {
        for (int k = 1; k <= 2; ++k)
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 5; ++i) {
                    // The terms must be computed as in the reference program, since the files are
                    // compared character by character. For (2,1,1) the result is (14 - 13) * 1.37
                    // + 0.008 = 1.378.
                    f[at(i, j, k)] = (double(i) * 7.0 - double(j) * 13.0) * 1.37 + 0.004 * double(i * j * k);
                    g[at(i, j, k)] = -f[at(i, j, k)] * 3.1 + 0.5;
                }
        // g was computed before these three values were set and keeps the formula's; h is computed
        // after and takes 123456.78 in its first cell, giving about 15.2 million. In F7.1,
        // 123456.8 needs eight places, so Fortran fills the field with asterisks.
        f[at(1, 1, 1)] = 123456.78;
        f[at(2, 2, 2)] = -0.7;
        f[at(3, 3, 2)] = 0.5;
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) {
                h[at(i, j)] = f[at(i, j)] * f[at(i, j)] / 1000.0;
                nb[at(i, j)] = i * 100 - j * 7 - 250;
            }
    }
};

TEST_F(FieldFileWriters, FilesAndConsoleAsGfortranWritesThem) {
    const Fields d;
    ice::ModelState& st = *st_;
    constexpr double x1 = -10.25, x2 = 12.5, y1 = 40.125, y2 = 47.0;
    // Entry c - 1 is written with layout code c on channel 20 + c: type 3 with code 1 on channel
    // 21, type 25 with code 10 on channel 30.
    const std::array<int, 10> ftypes{3, 7, 8, 13, 22, 24, 31, 33, 39, 25};
    const std::array<int, 11> btypes{1, 5, 6, 9, 11, 17, 18, 21, 34, 35, 4};

    const std::string out = capture_stdout([&] {
        ice::outf2(st, -21000.0, d.f, "ice thickness", 1, 1, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 11, 1);
        ice::outf2(st, -20900.5, d.f, "ice thickness", 0, 1, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 11, 1);
        for (int c = 1; c <= 10; ++c)
            ice::outf2(st, 1234.56, d.f, "format code", 1, ftypes[c - 1], c, 5, 4, 2, 4, 3, x1, x2, y1, y2, 20 + c, 2);
        ice::outf2(st, 0.0, d.f, "bed", 1, 2, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 31, 1);
        ice::outf2(st, 0.0, d.f, "hpo", 1, 3, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 32, 1);
        // A negative code is not refused as such: -20 is written here, whereas -3 stops the run in
        // the refusal test.
        for (int type : {10, 40, -20})
            ice::outf2(st, 0.0, d.f, "none", 1, type, 2, 5, 4, 2, 2, 1, x1, x2, y1, y2, 33, 1);

        ice::out2f2(st, 5.0, d.f, d.g, "first header", 1, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2);
        ice::out2f2(st, -5.0, d.f, d.g, "pair H,hp", 1, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2);
        ice::out2f2(st, -7.0, d.f, d.g, "pair H,hp", 0, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2);
        ice::out2f2(st, 5.0, d.f, d.g, "pair code 7", 1, 7, 0, 5, 4, 2, 4, 3, 1, x1, x2, y1, y2, 42, 1);
        // Codes 2 to 9 go to channels 43 to 50, one further than 40 + c, because channel 42
        // already holds the type 7 pair.
        for (int c = 2; c <= 9; ++c)
            ice::out2f2(st, 5.0, d.f, d.g, "pair", 1, 12, c, 5, 4, 2, 4, 3, 1, x1, x2, y1, y2, 40 + c + 1, 1);

        for (int c = 1; c <= 11; ++c)
            ice::out2f2b(st, 77.0, d.f, d.nb, "real and integer", 1, btypes[c - 1], c, 5, 4, 4, 3, x1, x2, y1, y2,
                         50 + c);
        ice::out2f2b(st, 77.0, d.f, d.nb, "type 1", 1, 1, 0, 5, 4, 4, 3, x1, x2, y1, y2, 62);
        ice::out2f2b(st, 78.0, d.f, d.nb, "type 1", 0, 1, 0, 5, 4, 4, 3, x1, x2, y1, y2, 62);
        ice::out2f2b(st, 77.0, d.f, d.nb, "type 2", 1, 2, 0, 5, 4, 4, 3, x1, x2, y1, y2, 63);

        ice::out3f2(st, -1.0, d.f, d.g, d.h, "three", 1, 6, 8, 5, 4, 4, 3, 1, x1, x2, y1, y2, 64);
        ice::out3f2(st, -1.0, d.f, d.g, d.h, "three", 1, 6, 0, 5, 4, 3, 2, 2, x1, x2, y1, y2, 65);

        auto hz = std::make_unique<ice::HaloMapK<double>>();
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) (*hz)(i, j, 1) = double(i) * 10.5 - double(j) * 3.25 + 0.001 * double(i * j);
        ice::outf2z(st, *hz, 100.0, 0, 0, 0, 1, 66, 1);
        ice::outf2z(st, *hz, 200.0, 0, 0, 0, 1, 66, 1);
        // The header flag belongs to the domain, not the channel, and writing the header clears
        // it. Without setting it again the files of channels 67 and 68 would begin without one.
        st.saved.outf2z.INEW(1) = 1;
        ice::outf2z(st, *hz, 300.0, 1, 2, 3, 3, 67, 1);
        st.saved.outf2z.INEW(1) = 1;
        ice::outf2z(st, *hz, 400.0, 0, 0, 0, 2, 68, 1);

        std::array<std::unique_ptr<ice::HaloMap<double>>, 4> q;
        for (int k = 1; k <= 4; ++k) {
            q[k - 1] = std::make_unique<ice::HaloMap<double>>();
            // The thousands digit tells the four fields apart: at (2,4) they are 1021, 2021, 3021
            // and 4021.
            for (int j = 0; j <= 161; ++j)
                for (int i = 0; i <= 161; ++i) (*q[k - 1])(i, j) = double(k) * 1000.0 + double(i) * 10.0 + double(j) * 0.25;
        }
        ice::outf2gcm(st, *q[0], *q[1], *q[2], *q[3], "gcm fields", 2.5, -1.0, 69);
        fio::reset();
    });
    EXPECT_EQ(out, read_file(kData + "/console.txt"));

    int files = 0;
    // unitNN.txt holds what gfortran wrote on channel NN.
    for (const auto& e : std::filesystem::directory_iterator(kData)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("unit", 0) != 0) continue;
        ++files;
        // Drops the four characters of the prefix and the four of the extension: unit21.txt
        // becomes fort.21.
        const std::string channel = "fort." + name.substr(4, name.size() - 8);
        EXPECT_EQ(read_file(channel), read_file(e.path().string())) << name;
    }
    // Channels 11, 21 to 33 and 41 to 69 make 1 + 13 + 29 = 43. The loop goes over the stored
    // files, so a lost one would go unnoticed without this count.
    EXPECT_EQ(files, 43);
}

// The file that outf2 writes is the file the reader takes: the field comes
// back as its layout rounded it (F7.1 of field type 2), and bit for bit in
// the free-form layout, which keeps every digit.
TEST_F(FieldFileWriters, WrittenFieldReadsBack) {
    ice::ModelState& st = *st_;
    st.modflags.ifhead = 0;
    testsupport::set_current_grid(st, 6, 5);
    std::vector<double> field(160 * 160);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) field[(i - 1) + 160 * (j - 1)] = i * 100.25 / 3.0 - j * 37.5 + 0.05;
    for (int iformat : {0, 10}) {
        SCOPED_TRACE(iformat);
        ice::outf2(st, -12345.6, field, "round trip", 1, 2, iformat, 160, 160, 1, 6, 5, -1.0, 2.0, 3.0, 4.5, 40, 1);
        // The file has to be complete on disk before it is opened again by name on channel 37.
        fio::close(40);

        // The fill value -1 shows which elements the reader leaves alone.
        std::vector<double> back(160 * 160, -1.0);
        fio::open_old(37, "fort.40", fio::Form::Formatted);
        double time = 0, a = 0, b = 0, c = 0, e = 0;
        ice::inf2(st, back, 37, time, a, b, c, e, 1, 1, 2, 160, 160, 6, 5);
        fio::close(37);
        std::filesystem::remove("fort.40");
        EXPECT_EQ(time, -12345.6);
        EXPECT_EQ(a, -1.0);
        EXPECT_EQ(e, 4.5);
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) {
                const double v = field[(i - 1) + 160 * (j - 1)];
                std::string text;
                fio::format_write(text, "(F7.1)", std::vector<fio::Out>{v});
                // For layout 0 the expected number is the value passed through the same F7.1 text:
                // at (1,1), 33.4167 - 37.5 + 0.05 = -4.0333 becomes -4.0.
                EXPECT_EQ(back[(i - 1) + 160 * (j - 1)], iformat == 0 ? std::stod(text) : v) << i << "," << j;
            }
        // Element 6 is column 7 of row 1, the first beyond the 6 columns.
        EXPECT_EQ(back[6], -1.0);  // nothing beyond the grid
    }
}

// Codes without a table entry and points outside the caller's array are
// refused before anything is written.
TEST_F(FieldFileWriters, UnnamedTypesAndOversizedGridsStop) {
    ice::ModelState& st = *st_;
    const Fields d;
    struct Case {
        const char* what;
        // Run in a child process, since a refusal ends the program.
        std::function<void()> call;
        std::string out;
    };
    // The size cases break the limits of a 5 by 4 by 2 array: 6 columns, layer 3, or h with 20
    // values where 40 are declared. In the row case the 4 by 4 points start at index 2, so the
    // columns end at 5 and fit, but the rows would reach 5 where only 4 exist.
    const std::vector<Case> cases = {
        {"negative type", [&] { ice::outf2(st, 0.0, d.f, "t", 1, -3, 1, 5, 4, 2, 4, 3, 0, 0, 0, 0, 12, 1); },
         " ERROR:::outF2: field-type code without a name, itype=          -3\n"},
        {"negative pair type", [&] { ice::out2f2(st, 0.0, d.f, d.g, "t", 1, -11, 1, 5, 4, 2, 4, 3, 1, 0, 0, 0, 0, 12, 1); },
         " ERROR:::out2F2: field-type code without a name, itype=         -11\n"},
        {"negative b type", [&] { ice::out2f2b(st, 0.0, d.f, d.nb, "t", 1, -1, 1, 5, 4, 4, 3, 0, 0, 0, 0, 12); },
         " ERROR:::out2F2b: field-type code without a name, itype=          -1\n"},
        {"negative triple type", [&] { ice::out3f2(st, 0.0, d.f, d.g, d.h, "t", 1, -39, 8, 5, 4, 4, 3, 1, 0, 0, 0, 0, 12); },
         " ERROR:::out3F2: field-type code without a name, itype=         -39\n"},
        {"columns beyond", [&] { ice::outf2(st, 0.0, d.f, "t", 1, 1, 1, 5, 4, 2, 6, 3, 0, 0, 0, 0, 12, 1); },
         " ERROR:::outF2, dimension error in subroutine call\n"},
        {"sheet beyond", [&] { ice::outf2(st, 0.0, d.f, "t", 1, 1, 1, 5, 4, 2, 4, 3, 0, 0, 0, 0, 12, 3); },
         " ERROR:::outF2, dimension error in subroutine call\n"},
        {"array too small", [&] { ice::outf2(st, 0.0, d.h, "t", 1, 1, 1, 5, 4, 2, 4, 3, 0, 0, 0, 0, 12, 1); },
         " ERROR:::outF2, dimension error in subroutine call\n"},
        {"rows beyond", [&] { ice::out2f2(st, 0.0, d.f, d.g, "t", 1, 1, 1, 5, 4, 2, 4, 4, 2, 0, 0, 0, 0, 12, 1); },
         " ERROR:::out2F2, dimension error in subroutine call\n"},
        {"first index 0", [&] { ice::out3f2(st, 0.0, d.f, d.g, d.h, "t", 1, 1, 8, 5, 4, 4, 3, 0, 0, 0, 0, 0, 12); },
         " ERROR:::out3F2, dimension error in subroutine call\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_child(c.call);
        // 154 is the stop code 666 modulo 256: 666 - 512.
        EXPECT_EQ(r.status, 154);
        // The exact match also shows that nothing, not even the field-type line, was printed
        // before the refusal.
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(std::filesystem::exists("fort.12"));
    }
}

// With the echo switch 0 the field-type line is not printed (out2f2b prints
// it all the same) and outf2z writes no header, keeping its flag set.
TEST_F(FieldFileWriters, EchoSwitchZero) {
    ice::ModelState& st = *st_;
    st.modflags.ifhead = 0;
    const Fields d;
    auto hz = std::make_unique<ice::HaloMapK<double>>();
    const std::string out = capture_stdout([&] {
        ice::outf2(st, 0.0, d.f, "t", 1, 1, 1, 5, 4, 2, 1, 1, 0, 0, 0, 0, 12, 1);
        ice::out2f2(st, 0.0, d.f, d.g, "t", 1, 6, 1, 5, 4, 2, 1, 1, 1, 0, 0, 0, 0, 13, 1);
        ice::out3f2(st, 0.0, d.f, d.g, d.h, "t", 1, 6, 1, 5, 4, 1, 1, 1, 0, 0, 0, 0, 14);
        ice::out2f2b(st, 0.0, d.f, d.nb, "t", 1, 1, 1, 5, 4, 1, 1, 0, 0, 0, 0, 15);
        ice::outf2z(st, *hz, 5.0, 0, 0, 0, 2, 16, 1);
    });
    // The one line comes from out2f2b; the other four calls print nothing.
    EXPECT_EQ(out, " field type is H        \n");
    EXPECT_EQ(st.saved.outf2z.INEW(1), 1);
    fio::reset();
    EXPECT_EQ(read_file("fort.16"), "  time(years)=            5.0\n");
}

// The third value of out3f2's truncated layout is capped at 999 even beyond
// the integer range.
TEST_F(FieldFileWriters, TruncatedTripleCapsHugeThirdValue) {
    ice::ModelState& st = *st_;
    st.modflags.ifhead = 0;
    // Truncation goes towards zero, so 12.9 gives 12 and -7.2 gives -7, not -8. 3.0e12 lies beyond
    // 2147483647, the largest 32-bit integer, so the cap must act before any conversion to such an
    // integer.
    const std::vector<double> a{12.9}, b{-7.2}, c{3.0e12};
    ice::out3f2(st, 0.0, a, b, c, "t", 1, 6, 8, 1, 1, 1, 1, 1, 0, 0, 0, 0, 12);
    fio::reset();
    const std::string text = read_file("fort.12");
    // The last time line marks the start of the block, whatever header lines stand before it.
    EXPECT_EQ(text.substr(text.rfind("  time")), "  time(years)=            0.0\n  12    -7 999\n");
}

}  // namespace
