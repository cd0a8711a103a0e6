/*
 * Checks that a fixed-size array with its own index bounds per dimension stores its elements with
 * the first index running fastest, hands out contiguous runs along that index, and starts at zero.
 * In the checked build an index out of bounds must end the process with a message naming the
 * dimension, the index and the bounds.
 */
#include "state/farray.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ice::FArray;
using ice::Range;

TEST(FArray, FirstIndexFastestAndBoundsKept) {
    using A = FArray<double, Range{0, 3}, Range{1, 2}, Range{1, 1}>;
    auto a = std::make_unique<A>();
    EXPECT_EQ(A::size(), 8u);
    // lbound and ubound count dimensions from 0, while the bounds report below counts them from 1.
    EXPECT_EQ(A::lbound(0), 0);
    EXPECT_EQ(A::ubound(1), 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 0; i <= 3; ++i) (*a)(i, j, 1) = 10 * j + i;
    // Column-major: (0,1) (1,1) (2,1) (3,1) (0,2) ...
    const double* d = a->data();
    EXPECT_EQ(d[0], 10);
    EXPECT_EQ(d[3], 13);
    EXPECT_EQ(d[4], 20);
    EXPECT_EQ(d[7], 23);
    // The run takes first indices 1 to 3 with the others fixed at 2 and 1: 21, 22, 23.
    auto col = a->run(1, 3, 2, 1);
    ASSERT_EQ(col.size(), 3u);
    EXPECT_EQ(col[0], 21);
    EXPECT_EQ(col[2], 23);
}

TEST(FArray, RunsEndingBeforeTheyStartAreEmpty) {
    auto a = std::make_unique<FArray<double, Range{1, 160}, Range{1, 2}>>();
    EXPECT_EQ(a->run(1, 160, 2).size(), 160u);
    EXPECT_EQ(a->run(5, 5, 1).size(), 1u);
    EXPECT_TRUE(a->run(1, 0, 1).empty());   // an extent of 0
    EXPECT_TRUE(a->run(1, -3, 2).empty());  // a negative extent
    const auto& c = *a;
    EXPECT_TRUE(c.run(1, 0, 1).empty());
}

TEST(FArray, StartsAtZero) {
    auto a = std::make_unique<FArray<int, ice::kHalo, ice::kHalo>>();
    for (int v : a->flat()) ASSERT_EQ(v, 0);
}

// Shown as skipped, not missing, in a build without the checks.
TEST(FArrayDeath, IndexOutsideRangeIsReported) {
#ifndef ICESHEET_BOUNDS_CHECK
    GTEST_SKIP() << "indexing is checked only in the checked build";
#else
    auto a = std::make_unique<FArray<double, Range{1, 65}>>();
    EXPECT_DEATH((*a)(66) = 1.0, "dimension 1 index 66 outside 1..65");
    EXPECT_DEATH((*a)(0) = 1.0, "dimension 1 index 0 outside 1..65");
    auto b = std::make_unique<FArray<int, ice::kHalo, ice::kFace, Range{1, 1}>>();
    EXPECT_DEATH((*b)(0, 161, 1) = 1, "dimension 2 index 161 outside 0..160");
    EXPECT_DEATH((*b)(5, 5, 2) = 1, "dimension 3 index 2 outside 1..1");
#endif
}

}  // namespace
