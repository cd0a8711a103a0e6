// Real-to-integer conversions: NINT rounds halves away from zero, INT
// truncates, and values without an integer result stop the run.
#include "state/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fio/fio.hpp"
#include "support/child.hpp"

namespace {

TEST(Numeric, NintRoundsHalvesAwayFromZero) {
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 to it rounds up to 1.0, so a
    // plain floor(x + 0.5) would return 1 where 0 is expected. The lower limit is written as a
    // subtraction because 2147483648 does not fit an int.
    const std::vector<std::pair<double, std::int32_t>> cases = {
        {0.5, 1},          {-0.5, -1},       {1.5, 2},   {2.5, 3},   {-2.5, -3}, {0.49999999999999994, 0},
        {-0.49999999999999994, 0}, {1e-300, 0}, {-0.0, 0}, {2.4999999999999996, 2}, {1000.5, 1001},
        {2147483647.4, 2147483647}, {-2147483648.4, -2147483647 - 1}};
    for (const auto& [x, n] : cases) EXPECT_EQ(ice::nint(x), n) << x;
}

// Every half-integer up to 2^21 in size, its neighbours one step below and
// above, and values spread over the whole range agree with std::round.
TEST(Numeric, NintAgreesWithRoundEverywhereInRange) {
    for (std::int32_t k = -(1 << 21); k <= (1 << 21); ++k) {
        const double half = k + 0.5;
        for (const double x : {half, std::nextafter(half, -1e300), std::nextafter(half, 1e300)})
            ASSERT_EQ(ice::nint(x), static_cast<std::int32_t>(std::round(x))) << x;
    }
    // Growing by a factor instead of a fixed step gives every power of ten equal coverage, about 7
    // million steps from 1e-300. The bound keeps round(x) within int32, so the cast stays defined.
    double x = 1e-300;
    while (x < 2147483647.0) {
        for (const double v : {x, -x})
            ASSERT_EQ(ice::nint(v), static_cast<std::int32_t>(std::round(v))) << v;
        x *= 1.0001;
    }
}

TEST(Numeric, IntTruncatesTowardZero) {
    // The last two would round out of range under nint, but their truncated values are exactly the
    // int32 limits.
    const std::vector<std::pair<double, std::int32_t>> cases = {
        {1.9, 1}, {-1.9, -1}, {-0.99, 0}, {2147483647.9, 2147483647}, {-2147483648.9, -2147483647 - 1}};
    for (const auto& [x, n] : cases) EXPECT_EQ(ice::int_trunc(x), n) << x;
}

TEST(NumericDeathTest, ValuesWithoutAnIntegerResultStopTheRun) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The halves just past the limits round away from zero to 2147483648 and -2147483649, one
    // beyond int32.
    for (const double x : {nan, inf, -inf, 2147483647.5, -2147483648.5, 1e300}) {
        SCOPED_TRACE(x);
        EXPECT_EXIT(ice::nint(x), ::testing::ExitedWithCode(154), "");
    }
    for (const double x : {nan, inf, 2147483648.0, -2147483649.0}) {
        SCOPED_TRACE(x);
        EXPECT_EXIT(ice::int_trunc(x), ::testing::ExitedWithCode(154), "");
    }
    const auto r = testsupport::run_child([] { ice::nint(std::nan("")); });
    EXPECT_EQ(r.status, 154);
    // rfind from position 0 matches only at the start, so text after this prefix is left open.
    EXPECT_EQ(r.out.rfind(" ERROR:::nint of nan: not a number or outside the integer range", 0), 0u) << r.out;
}

}  // namespace
