// Regional records: the records of a region domain against gfortran's for
// values worked out by hand (tests/fortran/regiondiag_records.f90, stored in
// tests/data/regiondiag), the domain guards, and the fixed-time dispatcher.
#include "output/regiondiag.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/region_domain.hpp"
#include "support/tmpdir.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_child;

const std::string kData = std::string(TEST_DATA_DIR) + "/regiondiag";

// The fixture of the reference program: a region domain (index 1) over North
// America and Scandinavia with one grounded ice cell.
class RegionRecords : public testsupport::FreshModelInWorkdir {
protected:
    void SetUp() override {
        FreshModelInWorkdir::SetUp();
        auto& st = *st_;
        testsupport::region_reference_domain(st);
        st.modflags.ifhead = 1;
        ice_cell(40, 30, 1200.0, 1300.0);
        st.modgb.gb(40, 30) = -0.5;
        st.modiceonly.hhflux = 12345.0;  // recorded at most 9999.99
        st.modstation.nio(1, 1) = 40;
        st.modstation.njo(1, 1) = 30;
        st.modstation.nio(1, 3) = 41;
        st.modstation.njo(1, 3) = 30;
        st.modstation.nio(1, 4) = 40;
        st.modstation.njo(1, 4) = 30;
    }
    void ice_cell(int i, int j, double h, double hd) { testsupport::region_ice_cell(*st_, i, j, h, hd); }
};

TEST_F(RegionRecords, RecordsAsGfortranWritesThem) {
    auto& st = *st_;
    ice::outtvnea(st, -20000.0, 123, 1, 1);
    ice::outtvnah(st, -20000.0, st.modicefields.h, 133, 1, 1);
    ice::outtveah(st, -20000.0, st.modicefields.h, 143, 1, 1);
    ice::outtvsubice(st, -20000.0, 2, 103, 1, 1);
    EXPECT_EQ(st.modstats.volf, 6e10 / 1e15);
    EXPECT_EQ(st.modstats.volgm, 0.0);  // only between -18500 and -17500
    EXPECT_EQ(st.modstats.volrune16(1), 6e10 * 1e-16);
    ice::outtvnea(st, -18000.0, 123, 1, 1);
    EXPECT_EQ(st.modstats.volgm, 6e10 / 1e15);

    ice_cell(25, 50, 2000.0, 2500.0);
    ice_cell(16, 50, 100.0, 600.0);
    ice::outnastats(st, 150, 1, 1);
    fio::reset();

    for (const char* n : {"133", "143", "103", "150"})
        EXPECT_EQ(read_file(std::string("fort.") + n), read_file(kData + "/unit" + n + ".txt")) << n;
    // The header once, then a record per call.
    const std::string nea = read_file("fort.123");
    const std::string ref = read_file(kData + "/unit123.txt");
    EXPECT_EQ(nea.substr(0, ref.size()), ref);
    EXPECT_EQ(nea.substr(ref.size()).rfind("  -18.00 0.0000  0.0000", 0), 0u) << nea;
}

// Channel 101 is never offset, and a header written there clears the flag of
// domain 1; with the echo switch 0 no header is written and the flag stays.
TEST_F(RegionRecords, HeadersAndChannels) {
    auto& st = *st_;
    st.modflags.ifhead = 0;
    ice::outtvnea(st, -20000.0, 101, 1, 1);
    ice::outtvsubice(st, -20000.0, 2, 103, 1, 1);
    EXPECT_EQ(st.saved.outtvnea.INEW(1), 1);
    EXPECT_EQ(st.saved.outtvsubice.INEW(1), 1);
    fio::reset();
    const std::string rec = read_file("fort.101");
    EXPECT_EQ(std::count(rec.begin(), rec.end(), '\n'), 1);
    EXPECT_EQ(rec.rfind("  -20.00 0.0000  0.0000", 0), 0u);
    EXPECT_EQ(read_file("fort.103").rfind("  -20.00 0.0000  0.0000", 0), 0u);
}

// The large basal melt is capped in three writers and written in full by the
// sub-region series; a gate speed beyond 99999 m/yr is written as 99999.
TEST_F(RegionRecords, CapsOfTheRecords) {
    auto& st = *st_;
    st.modflags.ifhead = 0;
    st.modgb.gb(40, 30) = -2e5;  // 1e13 m3/yr
    for (int j = 49; j <= 52; ++j) st.modicefields.h(55, j) = 100.0;
    st.modiceuv.u(55, 50, 1) = 2e5;
    ice::outtvnea(st, 0.0, 123, 1, 1);
    ice::outtvnah(st, 0.0, st.modicefields.h, 133, 1, 1);
    ice::outtvsubice(st, 0.0, 2, 103, 1, 1);
    fio::reset();
    EXPECT_EQ(read_file("fort.123").substr(0, 31), "    0.00 0.0000  0.0003 999.990");
    EXPECT_NE(read_file("fort.133").find(" 999.990 "), std::string::npos);
    EXPECT_NE(read_file("fort.133").find("   0.0 99999     0 "), std::string::npos) << read_file("fort.133");
    EXPECT_EQ(read_file("fort.103").substr(0, 30), "    0.00 0.0000  0.0003 ******");  // 1000 in F6.3
}

// Every writer refuses a domain that is not the region domain; the
// North-Atlantic series writes its short header first.
TEST_F(RegionRecords, DomainGuardsStop) {
    auto& st = *st_;
    struct Case {
        std::function<void()> call;
        std::string out;
    };
    const std::vector<Case> cases = {
        {[&] { ice::outtvnea(st, 0.0, 123, 1); },
         " ERROR:::outTVNEA called with ki/=kEA AND /=kNA AND /=kGRonly AND /=kANT\n"},
        {[&] { ice::outtvnah(st, 0.0, st.modicefields.h, 133, 1); }, " ERROR:::outTVNAh called with ki/=kNA\n"},
        {[&] { ice::outtveah(st, 0.0, st.modicefields.h, 143, 1); }, " ERROR:::outTVEAh called with ki/=kEA\n"},
        {[&] { ice::outtvsubice(st, 0.0, 2, 103, 1); }, " ERROR:::outTVsubIce called with ki/=kNA\n"},
        {[&] { ice::outnastats(st, 150, 1); }, " ERROR:::outNAstats called with ki/=kNA\n"},
        {[&] { ice::outnnsum(st, -20000.0, 123, 1); },
         " kiu outnnsum testerror, k,iu,kEA,kNA,kGRonly,kANT            1         123           0           0"
         "           0           0\n ERROR:::pORVout/outnnsum config error, not setup for current ice sheet\n"},
        {[&] { ice::outnnsum(st, -20000.0, 89, 1, 1); },
         " kiu outnnsum testerror, k,iu,kEA,kNA,kGRonly,kANT            1          89           0           0"
         "           0           0\n ERROR:::pORVout/outnnsum config error, not setup for current ice sheet\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const auto r = run_child(c.call);
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(read_file("fort.123"),
              "#time,vol/e16,ar/e12,meltb/e10,areafracGb,hdmax,xhdmax,yhdmax,Hmax,calvrate/e11,volbouy/e13,"
              "voldispl/e15,precN,precS,Tsum0N,Tsum0S,areaCshlf/e12,areaGrndedIce/e12 \n");
    // The other series write their own header before they stop.
    EXPECT_EQ(read_file("fort.133").rfind("#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx", 0), 0u);
}

// The dispatcher: records per time (lines of channel 123, of the statistics
// on the same channel, and of channel 2), by the schedule switches.
TEST_F(RegionRecords, FixedTimeSchedule) {
    auto& st = *st_;
    st.modflags.ifhead = 0;
    struct Case {
        double t;
        int incept, mis3;
        int lines123, lines2;
    };
    const std::vector<Case> cases = {
        {-20004.0, 0, 0, 3, 1},   // rounds to -20000: series, statistics, series on channel 2
        {-20006.0, 0, 0, 0, 0},   // rounds to -20010
        {-85000.0, 0, 0, 3, 0},   // series and statistics
        {-60000.0, 0, 0, 1, 0},
        {-127000.0, 0, 0, 0, 0},  // inception times need their switch
        {-127000.0, 1, 0, 1, 0},
        {-100000.0, 1, 0, 3, 0},
        {-45000.0, 0, 1, 1, 0},
        {-35000.0, 0, 1, 3, 0},
        {-35000.0, 0, 0, 0, 0},
        {-1000.0, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.incept << c.mis3);
        st.modflags.ifsumincept = c.incept;
        st.modflags.ifsummis3 = c.mis3;
        ice::outnnsum(st, c.t, 123, 1, 1);
        fio::reset();
        const std::string a = read_file("fort.123"), b = read_file("fort.2");
        EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), c.lines123);
        EXPECT_EQ(std::count(b.begin(), b.end(), '\n'), c.lines2);
        std::filesystem::remove("fort.123");
        std::filesystem::remove("fort.2");
    }
}

}  // namespace
