// Writers outside the output schedule: header blocks and first data lines
// against gfortran's for the same fixture (tests/fortran/extrawriters_lines.f90,
// stored in tests/data/extrawriters), the profile files that replace
// themselves, the station profiles and the fixed sites.
#include "output/extrawriters.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/script_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::capture_stdout;
using testsupport::read_file;

const std::string kData = std::string(TEST_DATA_DIR) + "/extrawriters";

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The tests compare printed lines of cell (1,5), so its inputs differ enough for swapped columns
// to show. The base SetUp must run first, because st_ is used right after it.
class ExtraWriters : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        auto& st = *st_;
        // Longitudes -10 to 0 in steps of 2 and latitudes 40 to 47.5 in steps of 1.5 give 10/2 = 5
        // columns and 7.5/1.5 = 5 rows, the 25 cells the line counts below rely on.
        testsupport::script_grid(st, "-10 0 40 47.5\n2 1.5\n");
        // Switches on the header blocks that depend on the echo switch; HeadersOfEachKind sets it
        // back to 0.
        st.modflags.ifhead = 1;
        u_ = std::make_unique<ice::FaceLev>();
        v_ = std::make_unique<ice::FaceLev>();
        hd_ = std::make_unique<ice::HaloMap<double>>();
        wd_ = std::make_unique<ice::HaloMap<double>>();
        auto& f = st.modicefields;
        (*hd_)(1, 5) = 1234.5;
        f.h(1, 5) = 1000.25;
        f.hp(1, 5) = -250.0;
        st.modtopo.hpo(1, 5, 1) = -300.0;
        st.modicetherm.tit(1, 5, 65) = -5.0;
        st.modicetherm.tit(1, 5, 1) = -30.0;
        st.modtsurf.tsurf(1, 5) = -20.5;
        st.modmbpass.smelt(1, 5) = 0.25;
        st.modmbpass.saccu(1, 5) = 0.3;
        (*u_)(1, 5, 1) = 123.4;
        (*v_)(1, 5, 1) = -56.7;
        (*u_)(1, 5, 2) = 100.6;
        (*v_)(1, 5, 2) = -200.4;
        (*u_)(1, 5, 65) = 3.0;
        (*v_)(1, 5, 65) = 4.0;
        st.modmbshare.agd(1, 5) = -0.75;
        st.modmbshare.iagd(1, 5) = 1;
        st.modgb.gb(1, 5) = -0.0123;
        st.modlake.hfillb(1, 5, 1) = 12.7;
        st.modicew.wadv(1, 5, 1) = 0.5;
        (*wd_)(1, 5) = 10.0;
        // Bed below 0 degrees from 75 m to 187.5 m.
        for (int k = 1; k <= 17; ++k) {
            // Temperatures stand at the layer bottoms, 50 m times k. Between 50 m (+1) and 100 m
            // (-1) zero is crossed at 75 m; between 150 m (-3) and 200 m (+1) it is crossed at 150
            // + 50 * 3/4 = 187.5 m.
            st.modbedtherm.dz(k) = k < 17 ? 50.0 : 200.0;
            st.modicetherm.tit(1, 5, 65 + k) = k == 1 ? 1.0 : k == 2 ? -1.0 : k == 3 ? -3.0 : 1.0;
        }
    }
    std::unique_ptr<ice::FaceLev> u_, v_;
    std::unique_ptr<ice::HaloMap<double>> hd_, wd_;
};

// Each writer has its own channel, 40 to 46, so its file can be compared with the stored one of
// the same number. The channels are reset before the files are read, because written lines may
// still be buffered until then.
TEST_F(ExtraWriters, SnapshotHeadersAndFirstLinesAsGfortranWritesThem) {
    auto& st = *st_;
    const auto& h = st.modicefields.h;
    const auto& hp = st.modicefields.hp;
    auto resid = std::make_unique<ice::CellMap<double>>();
    auto d1 = std::make_unique<ice::FaceMap<double>>(), d2 = std::make_unique<ice::FaceMap<double>>();
    (*resid)(1, 5) = 1.5e-3;
    (*d1)(1, 5) = 2.5e4;
    (*d2)(1, 5) = -7.0;
    auto hk = std::make_unique<ice::HaloMapK<double>>();
    const double t = -15000.0;
    const std::string out = capture_stdout([&] {
        ice::outhf(st, t, *hd_, h, *u_, *v_, *wd_, 40, 1);
        ice::outvf(st, t, 5, *hd_, h, *u_, *v_, 41, 1);
        ice::outresf(st, t, *hd_, h, *u_, *v_, *resid, *d1, *d2, 42, 1);
        ice::outhfs6(st, t, hp, h, *u_, *v_, 43, 1);
        ice::outhfs7(st, t, hp, h, *u_, *v_, 44, 1);
        ice::outhfm(st, t, *hd_, h, *wd_, *hk, 45, 1);
        auto& lg = st.modicelegacy;
        lg.cflm(1) = 0.125;
        lg.ddimm(1) = -1e20;  // its start-up value
        lg.sumtl(1) = 3.0;
        lg.sumtr(1) = 4.0;
        lg.ntiter(1) = 7;
        lg.iyconv(1) = 2;
        lg.noconv(1) = 5;
        ice::output2b(st, 46, 1);
        // Checked between the two calls, while lg.per still holds what it was after the first one.
        EXPECT_EQ(lg.per, 20.0);
        lg.cflm(1) = -1e20;
        lg.sumtl(1) = lg.sumtr(1) = 0.0;
        lg.iyconv(1) = lg.noconv(1) = 0;
        ice::output2b(st, 46, 1);  // both sums 0, no converged step
    });
    fio::reset();
    for (int unit = 40; unit <= 46; ++unit) {
        SCOPED_TRACE(unit);
        const std::string ref = read_file(kData + "/unit" + std::to_string(unit) + ".txt");
        const std::string got = read_file("fort." + std::to_string(unit));
        // The stored text covers only the start of a file, so just that many characters are
        // compared. A file shorter than the reference still fails, since substr then returns less
        // text.
        EXPECT_EQ(got.substr(0, ref.size()), ref);
    }
    // The whole snapshot: 25 cells (outvf: 5 columns of 65 levels).
    EXPECT_EQ(lines(read_file("fort.40")), 5 + 25);
    EXPECT_EQ(lines(read_file("fort.41")), 5 + 5 * 65);
    EXPECT_EQ(lines(read_file("fort.45")), 3 + 25);
    EXPECT_NE(out.find(" outHF unit          40 written at tnew:  -15000.000000000000     \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nresidue for ice sheet 1 at time   -15000.0\n outresF unit"), std::string::npos) << out;
    // List output gives a double 17 significant digits, and 123.4 has no exact binary form, so it
    // shows as 123.40000000000001. The cell of the maximum, (1,5), follows.
    EXPECT_NE(out.find(" ucmx,i,j:    123.40000000000001                1           5\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" resmx,i,j:    1.5000000000000000E-003           1           5\n"), std::string::npos) << out;
    // outresf writes its residue line to channel 2 as well as to the console.
    EXPECT_EQ(read_file("fort.2"), "residue for ice sheet 1 at time   -15000.0\n");
}

// With the echo switch 0 the per-domain headers are not written; outhfs7 and
// outhfm write theirs once per run whatever the switch.
TEST_F(ExtraWriters, HeadersOfEachKind) {
    auto& st = *st_;
    st.modflags.ifhead = 0;
    const auto& h = st.modicefields.h;
    auto hk = std::make_unique<ice::HaloMapK<double>>();
    // Two calls per writer separate a header written once per run from one written at each call.
    capture_stdout([&] {
        for (int n = 0; n < 2; ++n) {
            ice::outhfs6(st, 0.0, h, h, *u_, *v_, 43, 1);
            ice::outhfs7(st, 0.0, h, h, *u_, *v_, 44, 1);
            ice::outhfm(st, 0.0, *hd_, h, *wd_, *hk, 45, 1);
        }
    });
    fio::reset();
    EXPECT_EQ(lines(read_file("fort.43")), 2 * 25);
    EXPECT_EQ(lines(read_file("fort.44")), 4 + 2 * 25);
    EXPECT_EQ(lines(read_file("fort.45")), 3 + 2 * 25);
    // The flag stays set because the header it stands for has not been written.
    EXPECT_EQ(st.saved.outhfs6.INEW(1), 1);
}

TEST_F(ExtraWriters, ProfilesReplaceTheirFiles) {
    auto& st = *st_;
    st.modicetherm.tit(2, 3, 65) = -1.25;
    st.modicew.wadv(2, 3, 2) = 0.03;
    ice::outthz(st, 1, 5, 50);
    ice::outthz(st, 2, 3, 50);
    ice::outwz(st.modicew.wadv, 1, 5, 51);
    ice::outwz(st.modicew.wadv, 2, 3, 51);
    fio::reset();
    const std::string tz = read_file("fort.50"), wz = read_file("fort.51");
    // One header line and the 64 levels 2 to 65 make 65 lines; level 1 is not written. Appending
    // instead of replacing would give 130.
    EXPECT_EQ(lines(tz), 65);
    EXPECT_EQ(lines(wz), 65);
    EXPECT_EQ(tz.substr(0, 22), "#   2   3\n 2     0.00\n");
    EXPECT_EQ(tz.substr(tz.size() - 12), "65    -1.25\n");
    EXPECT_EQ(wz.substr(0, 24), "#   2   3\n 2     0.0300\n");
}

// Stations on cell centres: the interpolated profiles equal those of the
// cells; both files are replaced at every call.
TEST_F(ExtraWriters, StationProfiles) {
    auto& st = *st_;
    auto& so = st.modstation;
    for (int n = 1; n <= 4; ++n) {
        so.nio(1, n) = n;
        so.njo(1, n) = 2;
        // ij2xy fills in the station position from cell (n,2), so interpolation there has nothing
        // to mix in from the neighbours.
        ice::ij2xy(st, n, 2, so.xobs(1, n), so.yobs(1, n));
        // 100.5 prints as 101 and 301.5 as 302, ties being rounded away from zero. The second
        // header row is h - hp, so 110.5 prints as 111.
        st.modicefields.h(n, 2) = 100.5 * n;
        st.modicefields.hp(n, 2) = -10.0;
        // At level 65 this gives -32.5 - n: -33.5, -34.5 and -35.5 for the first three stations.
        // The fourth is overwritten below.
        for (int k = 1; k <= 65; ++k) st.modicetherm.tit(n, 2, k) = -0.5 * k - n;
    }
    st.modicetherm.tit(4, 2, 65) = -150.0;  // written as -99.9
    // One call given channel 60 also writes channel 61, the interpolated profiles.
    for (int n = 0; n < 2; ++n) capture_stdout([&] { ice::outsitestz(st, -2500.0, 1, 60); });
    fio::reset();
    const std::string c = read_file("fort.60"), i = read_file("fort.61");
    EXPECT_EQ(lines(c), 3 + 65);
    // The first two lines take 31 + 22 = 53 characters, so the first newline from position 60 on
    // ends the third line, the last of the header.
    EXPECT_EQ(c.substr(0, c.find('\n', 60) + 1),
              " 4 65    -2.5 : N_st, NTZ, tym\n#  101  201  302  402\n#  111  211  312  412\n");
    EXPECT_EQ(i.substr(0, i.find(" 1 ")), " 4 65    -2.5 : N_st, NTZ, tym Sinterpolated\n#  101  201  302  402\n"
                                          "#  111  211  312  412\n");
    EXPECT_EQ(c.substr(c.find("\n 1 ")), i.substr(i.find("\n 1 ")));
    EXPECT_NE(c.find("65 -33.50 -34.50 -35.50 -99.90\n"), std::string::npos) << c;
}

// The fixed sites: a header once per run, no echo switch, and one line.
TEST_F(ExtraWriters, FixedSites) {
    auto& st = *st_;
    testsupport::script_grid(st, "10 40 50 72\n1 1\n");
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            st.modicetherm.tit(i, j, 65) = -2.0;
            st.modlake.hfillb(i, j, 1) = i >= 20 ? 10.0 : 0.0;  // water from 29 E on, as interpolated
        }
    ice::HaloMap<double> h;
    h.fill(800.0);
    const std::string out = capture_stdout([&] {
        ice::outtbsites(st, -12000.0, h, 70, 1);
        ice::outtbsites(st, -11000.0, h, 70, 1);
    });
    EXPECT_EQ(out, "");  // every site lies inside the grid
    fio::reset();
    const std::string f = read_file("fort.70");
    EXPECT_EQ(lines(f), 3);
    // Times are printed in thousands of years, so -12000 becomes -12.0.
    std::string first = "#time, Tb, H, ifwater, for    18 sites\n -12.0";
    for (int n = 0; n < 18; ++n) first += "  -2.000";
    for (int n = 0; n < 18; ++n) first += "  800.";
    for (int flag : {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}) first += " " + std::to_string(flag);
    // One character more than the expected text is compared, so the line must end right there.
    EXPECT_EQ(f.substr(0, first.size() + 1), first + "\n");
}

}  // namespace
