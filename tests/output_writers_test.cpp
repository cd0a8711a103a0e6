// The writers of the output schedule: every record of the position-coded
// fixture against gfortran's (tests/fortran/output_writers.f90, outputs in
// tests/data/output/), the header rules, the totals of outtv worked by
// hand, the cell order and limits of the snapshots, and a NaN in one field
// of each writer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "output/series.hpp"
#include "output/snapshots.hpp"
#include "output/transects.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/output_fixture.hpp"

namespace {

using testsupport::ChannelCapture;
using testsupport::golden_output;
using testsupport::kOutTime;
using testsupport::lines_of;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class OutputWriters : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        testsupport::fill_output_fixture(*st_);
    }
    ice::ModelState& st() { return *st_; }
};

struct GoldenCase {
    const char* name;
    int unit;
    std::function<void(ice::ModelState&)> write;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class OutputWritersGolden : public OutputWriters, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(OutputWritersGolden, RecordsAsGfortranWritesThem) {
    const auto& c = GetParam();
    ChannelCapture cap({c.unit, fio::kStdout});
    c.write(st());
    EXPECT_EQ(cap[c.unit], golden_output(std::string("writers.") + std::to_string(c.unit)));
}

auto& fields(ice::ModelState& s) { return s.modicefields; }

INSTANTIATE_TEST_SUITE_P(
    EveryWriter, OutputWritersGolden,
    ::testing::Values(
        GoldenCase{"outtv", 123,
                   [](ice::ModelState& s) {
                       ice::outtv(s, kOutTime, 123, 1);
                       ice::outtv(s, kOutTime + 100.0, 123, 1);
                   }},
        GoldenCase{"outsite1", 124,
                   [](ice::ModelState& s) { ice::outsite1(s, kOutTime, fields(s).h, fields(s).hd, 1, 124, 1); }},
        GoldenCase{"output2", 21,
                   [](ice::ModelState& s) { ice::output2(s, kOutTime, s.modiceuv.u, s.modiceuv.v, 21, 1); }},
        GoldenCase{"outtran", 92,
                   [](ice::ModelState& s) {
                       ice::outtran(s, s.modstation.nio(1, 2), fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v,
                                    92, 1);
                   }},
        GoldenCase{"jouttran", 91,
                   [](ice::ModelState& s) {
                       ice::jouttran(s, s.modstation.njo(1, 2), fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v,
                                     91, 1);
                   }},
        GoldenCase{"outvf2", 122,
                   [](ice::ModelState& s) {
                       auto half = std::make_unique<ice::CellMap<double>>();
                       for (int j = 1; j <= 4; ++j)
                           for (int i = 1; i <= 6; ++i) (*half)(i, j) = 0.5 * s.modmbshare.agd(i, j);
                       ice::outvf2(s, kOutTime, s.modstation.nio(1, 2), s.modstation.njo(1, 2), fields(s).hd,
                                   fields(s).h, s.modiceuv.u, s.modmbshare.agd, *half, 122, 1);
                   }},
        GoldenCase{"outhfs5", 127,
                   [](ice::ModelState& s) {
                       ice::outhfs5(s, kOutTime, fields(s).hp, fields(s).h, s.modiceuv.u, s.modiceuv.v, 127, 1);
                   }},
        GoldenCase{"outhf3", 121,
                   [](ice::ModelState& s) {
                       ice::outhf3(s, kOutTime, fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v, 121, 1);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputWriters, SnapshotConsoleLinesAsGfortranWritesThem) {
    ChannelCapture cap({127, 121});
    const std::string out = testsupport::capture_stdout([&] {
        ice::outhfs5(st(), kOutTime, st().modicefields.hp, st().modicefields.h, st().modiceuv.u, st().modiceuv.v, 127, 1);
        ice::outhf3(st(), kOutTime, st().modicefields.hd, st().modicefields.h, st().modiceuv.u, st().modiceuv.v, 121, 1);
    });
    EXPECT_EQ(out, golden_output("writers.out"));
}

// ---------------------------------------------------------------------------
// Header lines: once per domain and run, before the first record, and only
// with the echo switch 1, except the station series, which always has its
// two header lines, and channel 101, which never gets the series header.

TEST_F(OutputWriters, HeadersWithEchoSwitchOffAreLeftOutExceptTheStationSeries) {
    st().modflags.ifhead = 0;
    ChannelCapture cap({123, 124, 21, 92, 91, 127, 121, fio::kStdout});
    auto& f = st().modicefields;
    auto& uv = st().modiceuv;
    ice::outtv(st(), kOutTime, 123, 1);
    ice::outsite1(st(), kOutTime, f.h, f.hd, 1, 124, 1);
    ice::output2(st(), kOutTime, uv.u, uv.v, 21, 1);
    ice::outtran(st(), 5, f.hd, f.h, uv.u, uv.v, 92, 1);
    ice::jouttran(st(), 1, f.hd, f.h, uv.u, uv.v, 91, 1);
    ice::outhfs5(st(), kOutTime, f.hp, f.h, uv.u, uv.v, 127, 1);
    ice::outhf3(st(), kOutTime, f.hd, f.h, uv.u, uv.v, 121, 1);
    // Each file is the reference without its header lines.
    const auto without = [](const std::string& text, std::size_t nhead) {
        std::size_t p = 0;
        for (std::size_t k = 0; k < nhead; ++k) p = text.find('\n', p) + 1;
        return text.substr(p);
    };
    EXPECT_EQ(cap[123], lines_of(golden_output("writers.123"))[1] + "\n");
    EXPECT_EQ(cap[124], without(golden_output("writers.124"), 1));
    EXPECT_EQ(cap[21], golden_output("writers.21"));
    EXPECT_EQ(cap[92], without(golden_output("writers.92"), 1));
    EXPECT_EQ(cap[91], without(golden_output("writers.91"), 1));
    EXPECT_EQ(cap[127], without(golden_output("writers.127"), 4));
    EXPECT_EQ(cap[121], without(golden_output("writers.121"), 5));
    EXPECT_EQ(cap[fio::kStdout], golden_output("writers.out"));
    // The flags still stand: switching the echo on writes the headers next time.
    st().modflags.ifhead = 1;
    ice::outhfs5(st(), kOutTime, f.hp, f.h, uv.u, uv.v, 127, 1);
    EXPECT_EQ(lines_of(cap[127]).size(), 24u + 4u + 24u);
    EXPECT_EQ(lines_of(cap[127])[24], " 6  3   0.0E+00");
}

TEST_F(OutputWriters, HeadersAreWrittenOncePerDomainAndRun) {
    ChannelCapture cap({124, 21, 92, 91, 127, 121, fio::kStdout});
    auto& f = st().modicefields;
    auto& uv = st().modiceuv;
    for (int call = 0; call < 3; ++call) {
        ice::outsite1(st(), kOutTime, f.h, f.hd, 1, 124, 1);
        ice::output2(st(), kOutTime, uv.u, uv.v, 21, 1);
        ice::outtran(st(), 5, f.hd, f.h, uv.u, uv.v, 92, 1);
        ice::jouttran(st(), 1, f.hd, f.h, uv.u, uv.v, 91, 1);
        ice::outhfs5(st(), kOutTime, f.hp, f.h, uv.u, uv.v, 127, 1);
        ice::outhf3(st(), kOutTime, f.hd, f.h, uv.u, uv.v, 121, 1);
    }
    EXPECT_EQ(lines_of(cap[124]).size(), 1u + 3u);
    EXPECT_EQ(lines_of(cap[21]).size(), 2u + 3u * 5u);
    EXPECT_EQ(lines_of(cap[92]).size(), 1u + 3u * 4u);   // nj lines per transect, no separator
    EXPECT_EQ(lines_of(cap[91]).size(), 1u + 3u * 6u);   // ni lines per transect
    EXPECT_EQ(lines_of(cap[127]).size(), 4u + 3u * 24u);
    EXPECT_EQ(lines_of(cap[121]).size(), 5u + 3u * 24u);
    EXPECT_EQ(lines_of(cap[fio::kStdout]).size(), 6u);  // one console line per snapshot
}

TEST_F(OutputWriters, SeriesOnChannel101HasNoHeaderAndLeavesTheFlagStanding) {
    ChannelCapture cap({101, 123});
    ice::outtv(st(), kOutTime, 101, 1);
    EXPECT_EQ(cap[101], lines_of(golden_output("writers.123"))[1] + "\n");
    EXPECT_EQ(st().saved.outtv.INEW(1), 1);
    ice::outtv(st(), kOutTime, 123, 1);
    EXPECT_EQ(lines_of(cap[123]).size(), 2u);
    EXPECT_EQ(st().saved.outtv.INEW(1), 0);
}

// ---------------------------------------------------------------------------
// The ice-sheet series' totals and extremes.

class OuttvTotals : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        testsupport::set_output_grid(*st_, 120, 110, 10000.0, 0.0, 110.0);
        st_->modflags.ifhead = 0;
    }
    // The record's items, split at blanks.
    std::vector<std::string> record(double t = -1000.0) {
        ChannelCapture cap({123});
        ice::outtv(*st_, t, 123, 1);
        std::vector<std::string> items;
        std::istringstream in(cap[123]);
        for (std::string w; in >> w;) items.push_back(w);
        return items;
    }
};

TEST_F(OuttvTotals, BlockOfThousandMetreIceWorkedByHand) {
    // 100 x 100 cells of 10 km (1e8 m2 each) under 1000 m of ice: area
    // 1e4 x 1e8 = 1e12 m2, volume 1e12 x 1000 = 1e15 m3; the melting half
    // (gb = -0.002 on 5000 cells) gives 0.002 x 5e11 = 1e9 m3/yr; accumulation
    // 0.3 m/yr everywhere has the mean 0.3.
    auto& s = *st_;
    for (int j = 6; j <= 105; ++j)
        for (int i = 11; i <= 110; ++i) {
            s.modicefields.h(i, j) = 1000.0;
            s.modicefields.hd(i, j) = 1000.0 + 0.5 * i;  // highest in the east column 110
            s.modmbpass.saccu(i, j) = 0.3;
            if (j <= 55) s.modgb.gb(i, j) = -0.002;
        }
    const auto r = record(-12345.0);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], "-12.35");    // time in ka (F8.2 of -12.345 rounds away)
    EXPECT_EQ(r[1], "0.1000");    // vol/e16
    EXPECT_EQ(r[2], "1.0000");    // ar/e12
    EXPECT_EQ(r[3], "0.100");     // meltb/e10
    EXPECT_EQ(r[4], "0.500");     // arfracGb
    EXPECT_EQ(r[5], "1055.");     // hdmx
    EXPECT_EQ(r[6], "109.50");    // x of cell 110: (110 - 0.5) x 1 + 0
    EXPECT_EQ(r[7], "104.50");    // y of row 6, the first (northern) row of the tie: (0.5 - 6) + 110
    EXPECT_EQ(r[8], "1000.");     // Hmx
    EXPECT_EQ(r[9], "0.000");     // calving
    EXPECT_EQ(r[10], "0.3");      // mean accumulation
}

TEST_F(OuttvTotals, TiesForTheHighestSurfaceGoToTheNorthernRowThenTheWesternCell) {
    auto& f = st_->modicefields;
    for (const auto& [i, j] : {std::pair{7, 9}, std::pair{3, 9}, std::pair{2, 4}, std::pair{5, 4}}) {
        f.h(i, j) = 800.0;
        f.hd(i, j) = 900.0;
    }
    const auto r = record();
    EXPECT_EQ(r[6], "1.50");   // column 2
    EXPECT_EQ(r[7], "106.50"); // row 4
}

TEST_F(OuttvTotals, IceFreeDomainWritesZerosAtTheCornerOutsideTheGrid) {
    const auto r = record();
    const std::vector<std::string> want{"-1.00", "0.0000", "0.0000", "0.000", "0.000", "0.",
                                        "-0.50", "110.50", "0.",     "0.000", "0.0"};
    EXPECT_EQ(r, want);
}

TEST_F(OuttvTotals, ThinIceCountsByItsThresholds) {
    auto& f = st_->modicefields;
    // Ice of 0.05 m: area and volume, but no highest surface (needs 0.1 m).
    f.h(4, 4) = 0.05;
    f.hd(4, 4) = 300.0;
    auto r = record();
    EXPECT_EQ(r[2], "0.0001");  // 1e8 m2
    EXPECT_EQ(r[5], "0.");
    EXPECT_EQ(r[6], "-0.50");
    // Ice of 0.3 m: a location is found, but the height is reported as 0
    // while the thickest ice is below 0.5 m.
    f.h(4, 4) = 0.3;
    r = record();
    EXPECT_EQ(r[5], "0.");
    EXPECT_EQ(r[6], "3.50");
    // Ice of 0.005 m counts in no column, not even the volume.
    f.h(4, 4) = 0.005;
    r = record();
    EXPECT_EQ(r[1], "0.0000");
    EXPECT_EQ(r[2], "0.0000");
}

TEST_F(OuttvTotals, AreaOfTwoSquareMetresOrLessKeepsThePlainAccumulationSum) {
    auto& s = *st_;
    testsupport::set_output_grid(s, 5, 5, 1.0, 0.0, 5.0);  // cells of 1 m2
    s.modicefields.h(1, 1) = s.modicefields.h(2, 1) = 1.0;
    s.modmbpass.saccu(1, 1) = s.modmbpass.saccu(2, 1) = 3.0;
    EXPECT_EQ(record()[10], "6.0");  // the sum 3 x 1 + 3 x 1, not the mean
    s.modicefields.h(3, 1) = 1.0;
    s.modmbpass.saccu(3, 1) = 3.0;
    EXPECT_EQ(record()[10], "3.0");  // 9 / 3 m2
}

// ---------------------------------------------------------------------------
// Snapshots: cell order, line counts and limits.

TEST(OutputSnapshots, HundredByEightyGridGivesEightThousandLinesFromTheSouthWestCell) {
    fio::reset();
    auto s = ice::make_model_state();
    testsupport::set_output_grid(*s, 100, 80, 10000.0, 0.0, 80.0);
    s->modflags.ifhead = 0;
    for (int j = 1; j <= 80; ++j)
        for (int i = 1; i <= 100; ++i) s->modicefields.h(i, j) = 1000 * j + i;
    s->modiceuv.u(1, 80, 65) = -150000.0;
    s->modgb.gb(1, 80) = -2.0;
    {
        ChannelCapture cap({127, fio::kStdout});
        ice::outhfs5(*s, -20000.0, s->modicefields.hp, s->modicefields.h, s->modiceuv.u, s->modiceuv.v, 127, 1);
        const auto l = lines_of(cap[127]);
        ASSERT_EQ(l.size(), 8000u);
        // Cell (1, 80): H 80001 overflows F5.0; Vb is -v = -0.
        EXPECT_EQ(l[0].substr(0, 34), "*****     0. -99999.     -0. 99.99");
        EXPECT_EQ(l[1].substr(0, 5), "*****");    // cell (2, 80)
        EXPECT_EQ(l[99].substr(0, 5), "*****");   // cell (100, 80)
        EXPECT_EQ(l[100].substr(0, 5), "*****");  // cell (1, 79)
        EXPECT_EQ(l[7900].substr(0, 5), "1001.");  // cell (1, 1)
        EXPECT_EQ(l[7999].substr(0, 5), "1100.");  // cell (100, 1), the last
    }
    fio::reset();
}

TEST(OutputSnapshots, FixedTimeSnapshotLimitsThePrecipitationFieldInPlace) {
    fio::reset();
    auto s = ice::make_model_state();
    testsupport::set_output_grid(*s, 5, 5, 10000.0, 0.0, 5.0);
    s->moddiagno.precyrt(160, 160) = 50.0;  // outside the active grid: limited too
    s->moddiagno.precyrt(2, 2) = kNaN;      // stored as the limit
    s->moddiagno.precyrt(3, 3) = -5.0;      // written as -0.99, stored as it is
    ChannelCapture cap({121, fio::kStdout});
    ice::outhf3(*s, 0.0, s->modicefields.hd, s->modicefields.h, s->modiceuv.u, s->modiceuv.v, 121, 1);
    EXPECT_EQ(s->moddiagno.precyrt(160, 160), 9.99);
    EXPECT_EQ(s->moddiagno.precyrt(2, 2), 9.99);
    EXPECT_EQ(s->moddiagno.precyrt(3, 3), -5.0);
    const auto l = lines_of(cap[121]);
    ASSERT_EQ(l.size(), 5u + 25u);
    EXPECT_EQ(l[5 + 3 * 5 + 1].substr(l[5 + 3 * 5 + 1].size() - 4), "9.99");  // cell (2, 2)
    EXPECT_EQ(l[5 + 2 * 5 + 2].substr(l[5 + 2 * 5 + 2].size() - 4), "-.99");  // cell (3, 3)
    fio::reset();
}

// ---------------------------------------------------------------------------
// A NaN in one field of each writer: the record is complete, the NaN is
// written as the record's form writes it (a limited column as its first
// limit) and the writer returns.

struct NanCase {
    const char* name;
    int unit;
    std::function<void(ice::ModelState&)> poison;
    std::function<void(ice::ModelState&)> write;
    std::size_t line;     // line of the file holding the poisoned value
    std::string expect;   // that line
    std::size_t nlines = 0;  // lines of the file, when not those of the reference
};

void PrintTo(const NanCase& c, std::ostream* os) { *os << c.name; }

class OutputWritersNan : public OutputWriters, public ::testing::WithParamInterface<NanCase> {};

TEST_P(OutputWritersNan, RecordIsCompleteAndTheRunGoesOn) {
    const auto& c = GetParam();
    c.poison(st());
    ChannelCapture cap({c.unit, fio::kStdout});
    c.write(st());
    const auto got = lines_of(cap[c.unit]);
    auto want = lines_of(golden_output(std::string("writers.") + std::to_string(c.unit)));
    if (c.nlines != 0) want.resize(c.nlines);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], k == c.line ? c.expect : want[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    OneFieldEach, OutputWritersNan,
    ::testing::Values(
        // Every ice cell's volume term is NaN; the cell no longer counts as ice.
        NanCase{"outtv", 123, [](ice::ModelState& s) { s.modicefields.h(2, 1) = kNaN; },
                [](ice::ModelState& s) { ice::outtv(s, kOutTime, 123, 1); }, 1,
                "  -14.69    NaN  0.0106  0.334 0.941  827.    1.25    1.25  585.  0.000  0.5", 2},
        NanCase{"outsite1", 124, [](ice::ModelState& s) { s.modtsurf.tsurf(2, 3) = kNaN; },
                [](ice::ModelState& s) { ice::outsite1(s, kOutTime, fields(s).h, fields(s).hd, 1, 124, 1); }, 1,
                "  -14.69   631.11   374.25 -16.000     NaN  0.43000E+00"},
        // A NaN thickness also leaves the displacement without a value: asterisks.
        NanCase{"output2", 21, [](ice::ModelState& s) { s.modicefields.h(2, 3) = kNaN; },
                [](ice::ModelState& s) { ice::output2(s, kOutTime, s.modiceuv.u, s.modiceuv.v, 21, 1); }, 3,
                " 1  0.10 0.05   -1.94 0.150  -1.1  -1.2  -1.3  -1.4 -16.0 -15.7  19.8   -0.6     -6.6     1.7"
                "150000.0   631.1    3.0    NaN****** -23.7    0.0"},
        NanCase{"outtran", 92, [](ice::ModelState& s) { s.modgb.gb(5, 2) = kNaN; },
                [](ice::ModelState& s) {
                    ice::outtran(s, 5, fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v, 92, 1);
                },
                2, "   6.25   656.0   385.2  -8.265 -18.100  3.700  0.470     9.3750     0.0000  -1.4300    NaN     0.0000"},
        NanCase{"jouttran", 91, [](ice::ModelState& s) { s.modmbpass.agdm(3, 1) = kNaN; },
                [](ice::ModelState& s) {
                    ice::jouttran(s, 1, fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v, 91, 1);
                },
                3, "  3   285.3     0.0   285.3 ******* -23.000    -1.8750    -4.8750  -0.8600  75.00     NaN"},
        // Ub is limited below: a NaN is written as the limit; the unlimited heating as NaN.
        NanCase{"outhfs5 Ub", 127,
                [](ice::ModelState& s) {
                    s.modiceuv.u(1, 4, 65) = kNaN;
                    s.modvaskvardyn.heath(1, 4) = kNaN;
                },
                [](ice::ModelState& s) {
                    ice::outhfs5(s, kOutTime, fields(s).hp, fields(s).h, s.modiceuv.u, s.modiceuv.v, 127, 1);
                },
                4, " 437.  -243. -99999.   -122. 10.00 -19.62   0.600E+06         NaN   0.512E-01"},
        NanCase{"outhfs5 Gb", 127, [](ice::ModelState& s) { s.modgb.gb(1, 4) = kNaN; },
                [](ice::ModelState& s) {
                    ice::outhfs5(s, kOutTime, fields(s).hp, fields(s).h, s.modiceuv.u, s.modiceuv.v, 127, 1);
                },
                4, " 437.  -243.   -914.   -122. 99.99 -19.62   0.600E+06  -0.108E+06   0.512E-01"},
        NanCase{"outhf3", 121,
                [](ice::ModelState& s) {
                    s.modiceuv.u(1, 4, 1) = kNaN;
                    s.modvaskvardyn.budgcons(1, 4) = kNaN;
                },
                [](ice::ModelState& s) {
                    ice::outhf3(s, kOutTime, fields(s).hd, fields(s).h, s.modiceuv.u, s.modiceuv.v, 121, 1);
                },
                5, "  680.0   437.2  1.48 -9999.    -2. -999.99 0 -19.62 -25.10   5.50 0.00"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace
