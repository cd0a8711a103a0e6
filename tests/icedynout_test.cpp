// The output schedule of the long step: which writers a call reaches for
// rounded times and intervals (a table, recorded by the channels each
// writer fills), the flush marker, the order of the console lines, and the
// warm-base flags with their map.
#include "output/icedynout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"
#include "support/output_fixture.hpp"

namespace {

using testsupport::ChannelCapture;
using testsupport::lines_of;

constexpr int kWarmMap = 106;  // 105 + domain 1

class Schedule : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        auto& st = *st_;
        testsupport::set_output_grid(st, 10, 8, 10000.0, 0.0, 8.0);
        st.modflags.ifhead = 0;
        st.modioflags.ijouttran = 1;
        st.modcorevar.delt = 1.0;
        st.modcorevar.tf = 0.0;
        st.modicelegacy.nrec = 1000;
        st.modicelegacy.nrec2 = 1000;
        for (int n = 1; n <= 4; ++n) {
            st.modstation.nio(1, n) = n + 2;
            st.modstation.njo(1, n) = n + 1;
        }
    }
    // Every channel the schedule writes, and standard output.
    ChannelCapture capture() { return ChannelCapture({21, 91, 92, kWarmMap, 121, 123, 124, 127, 249, fio::kStdout}); }
    void call(double t, double tf = 0.0) { ice::icedynout(*st_, ctx_, t, tf, 1); }
    ice::IcedynoutContext ctx_;
};

struct Cadence {
    double t;
    int nrec, nrec2;
    bool snapshot, fixed_time, series;
};

void PrintTo(const Cadence& c, std::ostream* os) { *os << c.t << " nrec " << c.nrec << " nrec2 " << c.nrec2; }

class ScheduleCadence : public Schedule, public ::testing::WithParamInterface<Cadence> {};

TEST_P(ScheduleCadence, WritersReachedAndFlushMarker) {
    const auto& c = GetParam();
    st_->modicelegacy.nrec = c.nrec;
    st_->modicelegacy.nrec2 = c.nrec2;
    auto cap = capture();
    call(c.t);
    EXPECT_EQ(lines_of(cap[127]).size(), c.snapshot ? 80u : 0u);
    EXPECT_EQ(lines_of(cap[121]).size(), c.fixed_time ? 80u : 0u);
    EXPECT_EQ(lines_of(cap[123]).size(), c.series ? 1u : 0u);
    EXPECT_EQ(lines_of(cap[124]).size(), c.series ? 1u : 0u);
    EXPECT_EQ(lines_of(cap[21]).size(), c.series ? 2u + 5u : 0u);  // its header lines, the time line, 4 stations
    // Transects and the surge record at every call; no warm-base map this far from the end.
    EXPECT_EQ(lines_of(cap[91]).size(), 10u);
    EXPECT_EQ(lines_of(cap[92]).size(), 8u);
    EXPECT_EQ(lines_of(cap[249]).size(), 1u);
    EXPECT_TRUE(cap[kWarmMap].empty());
    const long long rounded = std::llround(c.t);
    EXPECT_EQ(ctx_.iflush == 0, rounded % 5000 == 0);
}

INSTANTIATE_TEST_SUITE_P(
    RoundedTimes, ScheduleCadence,
    ::testing::Values(Cadence{-124900.0, 1000, 1000, false, false, false},  // remainder -900
                      Cadence{-125000.0, 1000, 1000, true, false, true},
                      Cadence{-14600.0, 1000, 500, false, false, true},     // inside the forced window
                      Cadence{-14689.5, 1000, 1000, false, false, false},   // rounds to -14690, outside it
                      Cadence{-14689.4, 1000, 1000, false, false, true},    // rounds to -14689, inside
                      Cadence{-13511.0, 1000, 1000, false, false, true},
                      Cadence{-13510.0, 1000, 1000, false, false, false},
                      Cadence{-20000.0, 7, 7, false, true, false},          // fixed time whatever nrec is
                      Cadence{-80000.0, 7, 7, false, false, false},
                      Cadence{-40000.0, -1000, -1000, true, true, true},    // a negative interval as its size
                      Cadence{-60000.4, 1000, 3000, true, true, true}));

TEST_F(Schedule, ConsoleLinesInTheOrderOfTheSchedule) {
    st_->modflags.ifhead = 1;
    auto cap = capture();
    call(-20000.0);
    const std::string& out = cap[fio::kStdout];
    const auto surge = out.find("diagnoLISsq");
    const auto snap = out.find(" outHFs5 unit         127 written at tnew:  -20000.0");
    const auto fixed = out.find(" outHF3 idat1?1 unit         121 written at tnew:  -20000.0");
    ASSERT_NE(surge, std::string::npos) << out;
    ASSERT_NE(snap, std::string::npos) << out;
    ASSERT_NE(fixed, std::string::npos) << out;
    EXPECT_LT(surge, snap);
    EXPECT_LT(snap, fixed);
}

TEST_F(Schedule, FlushMarkerIsRewrittenAtEveryCall) {
    auto cap = capture();
    call(-15000.0);
    EXPECT_EQ(ctx_.iflush, 0);
    call(-14900.0);
    EXPECT_EQ(ctx_.iflush, -4900);
}

TEST_F(Schedule, OtherTransectSwitchesLeaveTheTransectsAndTheSurgeRecordOut) {
    st_->modioflags.ijouttran = 0;
    auto cap = capture();
    call(-500.0);
    EXPECT_TRUE(cap[91].empty());
    EXPECT_TRUE(cap[92].empty());
    EXPECT_TRUE(cap[249].empty());
}

// ---------------------------------------------------------------------------
// Warm-base flags and map.

TEST_F(Schedule, WarmBaseIsFlaggedOnlyAfterMinus21000AndStaysFlagged) {
    auto& st = *st_;
    // 102 m of ice at -0.08 degrees: -0.08 + 0.00087 x 102 = 0.00874 > -0.01.
    st.modicefields.h(4, 3) = 102.0;
    st.modicetherm.tit(4, 3, 65) = -0.08;
    // 101 m is not enough, however warm.
    st.modicefields.h(5, 3) = 101.0;
    st.modicetherm.tit(5, 3, 65) = 0.0;
    // -0.01 relative to melting is not above -0.01.
    st.modicefields.h(6, 3) = 1000.0;
    st.modicetherm.tit(6, 3, 65) = -0.88;
    auto cap = capture();
    call(-21000.0, -21000.0);  // at -21000 itself: no flag and no map, even at the end time
    EXPECT_EQ(st.saved.icedynout.iwarmbase(4, 3), 0);
    EXPECT_TRUE(cap[kWarmMap].empty());
    call(-20000.0);
    EXPECT_EQ(st.saved.icedynout.iwarmbase(4, 3), 1);
    EXPECT_TRUE(cap[kWarmMap].empty());
    st.modicetherm.tit(4, 3, 65) = -30.0;  // the base freezes again
    call(0.0);
    const auto l = lines_of(cap[kWarmMap]);
    ASSERT_EQ(l.size(), 1u + 80u);
    EXPECT_EQ(l[0], "# iwarmbase (if warm basal ice anytime over) last 21kyr  10   8");
    // Row 3 is the sixth row from the south: lines 1 + 5 x 10 + i.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(l[50 + i], i == 4 ? "1" : "0") << i;
    std::size_t ones = 0;
    for (std::size_t k = 1; k < l.size(); ++k) ones += l[k] == "1";
    EXPECT_EQ(ones, 1u);
}

TEST_F(Schedule, MapIsWrittenAtEveryCallWithinFiveYearsOfTheEnd) {
    const auto maps = [&](int step) {
        fio::reset();
        auto cap = capture();
        for (int t = -20 * step; t <= 0; t += step) call(t);
        std::size_t n = 0;
        for (const auto& line : lines_of(cap[kWarmMap])) n += line.rfind("# iwarmbase", 0) == 0;
        EXPECT_EQ(lines_of(cap[kWarmMap]).size(), n * 81u);
        return n;
    };
    EXPECT_EQ(maps(1), 5u);  // -4 .. 0
    EXPECT_EQ(maps(5), 1u);  // -5 is not within 5 years
}

TEST_F(Schedule, FullGridMapHas25600FlagLinesSouthernRowFirst) {
    auto& st = *st_;
    testsupport::set_output_grid(st, 160, 160, 10000.0, 0.0, 160.0);
    st.modicefields.h(1, 160) = 3000.0;  // the first flag written
    st.modicefields.h(160, 1) = 3000.0;  // the last
    st.modicetherm.tit(1, 160, 65) = st.modicetherm.tit(160, 1, 65) = -1.0;
    auto cap = capture();
    call(0.0);
    const auto l = lines_of(cap[kWarmMap]);
    ASSERT_EQ(l.size(), 1u + 25600u);
    EXPECT_EQ(l[0], "# iwarmbase (if warm basal ice anytime over) last 21kyr 160 160");
    EXPECT_EQ(l[1], "1");
    EXPECT_EQ(l[2], "0");
    EXPECT_EQ(l[25599], "0");
    EXPECT_EQ(l[25600], "1");
}

}  // namespace
