// The level transfers between the 65 ice levels and the VASK levels: the
// worked weights, fields linear in depth arrive as their values at the
// target depths, uniform columns unchanged, the written ranges, the check
// value and the weight errors on broken grids (gfortran's own lines,
// tests/fortran/dynamics_kernel_lines.f90).
#include "dynamics/leveltransfer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fio/fio.hpp"
#include "support/child.hpp"
#include "support/dyn_grid.hpp"

namespace {

using testsupport::dyn_state;
using testsupport::kernel_lines;
using testsupport::run_child;

using TempField = ice::FArray<double, ice::kHalo, ice::kHalo, ice::kLevT>;
using FaceLev = ice::FArray<double, ice::kFace, ice::kFace, ice::kLevIce>;

constexpr int kNi = 6, kNj = 5;

class LevelTransfer : public ::testing::Test {
protected:
    void TearDown() override { fio::reset(); }
    std::unique_ptr<ice::ModelState> st = dyn_state(kNi, kNj);
    std::unique_ptr<TempField> tit = std::make_unique<TempField>();
    std::unique_ptr<ice::HaloVask> tv = std::make_unique<ice::HaloVask>();
    std::unique_ptr<ice::FaceVask> fv = std::make_unique<ice::FaceVask>();
    std::unique_ptr<FaceLev> fl = std::make_unique<FaceLev>();
    const ice::ModVaskgrid& g() const { return st->modvaskgrid; }
};

TEST_F(LevelTransfer, WorkedWeights) {
    ice::orvgrid2vask(*st, *tv, *tit, 111);
    const auto& o = st->saved.orvgrid2vask;
    EXPECT_EQ(o.KZETA(1), 2);
    EXPECT_NEAR(o.WT(1), 0.6, 1e-15);  // 0.4 of ice level 2, 0.6 of level 3
    EXPECT_EQ(o.KZETA(5), 33);
    EXPECT_EQ(o.WT(5), 0.0);  // VASK level 5 is ice level 33
    EXPECT_EQ(o.KZETA(12), 64);
    EXPECT_NEAR(o.WT(12), 0.7504, 1e-12);

    ice::vaskgrid2orv(*st, *fl, *fv, 111);
    const auto& v = st->saved.vaskgrid2orv;
    EXPECT_EQ(v.KZETAPH(2), 0);
    EXPECT_EQ(v.WT(2), 0.625);
    EXPECT_EQ(v.KZETAPH(33), 5);
    EXPECT_EQ(v.WT(33), 0.0);
    EXPECT_EQ(v.KZETAPH(64), 11);
    EXPECT_NEAR(v.WT(64), 0.15647482, 5e-9);
}

TEST_F(LevelTransfer, LinearProfilesArriveAtTheTargetDepths) {
    // T = a + b depth on the ice levels (and garbage on the bed levels);
    // the VASK levels get a + b zeta.
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i) {
            const double a = -30.0 + i - 0.5 * j, b = 25.0 + j;
            for (int k = 1; k <= 65; ++k) (*tit)(i, j, k) = a + b * (k - 1) / 64.0;
            for (int k = 66; k <= 82; ++k) (*tit)(i, j, k) = 1e9;
        }
    ice::orvgrid2vask(*st, *tv, *tit, 111);
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i) {
            const double a = -30.0 + i - 0.5 * j, b = 25.0 + j;
            EXPECT_EQ((*tv)(i, j, 0), (*tit)(i, j, 1));
            EXPECT_EQ((*tv)(i, j, 13), (*tit)(i, j, 65));
            for (int l = 1; l <= 12; ++l) EXPECT_NEAR((*tv)(i, j, l), a + b * g().zeta(l), 1e-12) << l;
        }

    // The other way: a + b zeta on the VASK levels, a + b (k-1)/64 on ice level k.
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i)
            for (int l = 0; l <= 13; ++l) (*fv)(i, j, l) = 10.0 * i - j + 100.0 * g().zeta(l);
    ice::vaskgrid2orv(*st, *fl, *fv, 111);
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i) {
            EXPECT_EQ((*fl)(i, j, 1), (*fv)(i, j, 0));
            EXPECT_EQ((*fl)(i, j, 65), (*fv)(i, j, 13));
            for (int k = 2; k <= 64; ++k) EXPECT_NEAR((*fl)(i, j, k), 10.0 * i - j + 100.0 * (k - 1) / 64.0, 1e-12);
        }
}

// The same profiles on the grid that fills the arrays, where each level is
// done in one stretch, and on one a face short of it, done row by row.
TEST(LevelTransferGrids, LinearProfilesArriveOnEveryFace) {
    for (const int n : {ice::kFace.hi, ice::kFace.hi - 1}) {
        auto st = dyn_state(n, n);
        auto fv = std::make_unique<ice::FaceVask>();
        auto fl = std::make_unique<FaceLev>();
        fl->fill(-999.0);
        const auto& zeta = st->modvaskgrid.zeta;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                for (int l = 0; l <= 13; ++l) (*fv)(i, j, l) = 0.5 * i - 0.25 * j + 100.0 * zeta(l);
        ice::vaskgrid2orv(*st, *fl, *fv, 111);
        int bad = 0;
        for (int k = 1; k <= 65; ++k)
            for (int j = 0; j <= ice::kFace.hi; ++j)
                for (int i = 0; i <= ice::kFace.hi; ++i) {
                    const double want = i > n || j > n ? -999.0 : 0.5 * i - 0.25 * j + 100.0 * (k - 1) / 64.0;
                    if (!(std::fabs((*fl)(i, j, k) - want) <= 1e-11) && ++bad <= 5)
                        ADD_FAILURE() << "grid " << n << " face " << i << ',' << j << " level " << k << ": "
                                      << (*fl)(i, j, k) << " != " << want;
                }
        EXPECT_EQ(bad, 0) << "grid " << n;
    }
}

TEST_F(LevelTransfer, UniformColumnArrivesUnchanged) {
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i)
            for (int k = 1; k <= 65; ++k) (*tit)(i, j, k) = -17.3 + 0.1 * i;
    ice::orvgrid2vask(*st, *tv, *tit, 111);
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i)
            for (int l = 0; l <= 13; ++l) EXPECT_DOUBLE_EQ((*tv)(i, j, l), -17.3 + 0.1 * i);
}

TEST_F(LevelTransfer, HeatingWithZeroEndLevels) {
    // Zero at VASK levels 0 and 13, 1 in between: ice level 1 gets 0, level 2
    // 0.625 of VASK level 1, level 65 0; all interior levels from 3 on lie
    // between two VASK levels of value 1.
    for (int l = 1; l <= 12; ++l) (*fv)(2, 2, l) = 1.0;
    ice::vaskgrid2orv(*st, *fl, *fv, 111);
    EXPECT_EQ((*fl)(2, 2, 1), 0.0);
    EXPECT_EQ((*fl)(2, 2, 2), 0.625);
    EXPECT_EQ((*fl)(2, 2, 65), 0.0);
    for (int k = 3; k <= 64; ++k) EXPECT_DOUBLE_EQ((*fl)(2, 2, k), 1.0) << k;
}

TEST_F(LevelTransfer, WritesTheActiveRangeAndItsEdgeOnly) {
    tv->fill(-999.0);
    fl->fill(-999.0);
    tit->fill(-5.0);
    fv->fill(7.0);
    ice::orvgrid2vask(*st, *tv, *tit, 111);
    ice::vaskgrid2orv(*st, *fl, *fv, 111);
    for (int l = 0; l <= 13; ++l) {
        EXPECT_DOUBLE_EQ((*tv)(0, 0, l), -5.0);
        EXPECT_DOUBLE_EQ((*tv)(kNi + 1, kNj + 1, l), -5.0);  // the halo ring
        EXPECT_EQ((*tv)(kNi + 2, 1, l), -999.0);
        EXPECT_EQ((*tv)(1, kNj + 2, l), -999.0);
    }
    for (int k = 1; k <= 65; ++k) {
        EXPECT_DOUBLE_EQ((*fl)(kNi, kNj, k), 7.0);  // faces i = ni and j = nj
        EXPECT_DOUBLE_EQ((*fl)(0, 0, k), 7.0);
        EXPECT_EQ((*fl)(kNi + 1, 1, k), -999.0);
        EXPECT_EQ((*fl)(1, kNj + 1, k), -999.0);
    }
}

TEST_F(LevelTransfer, WrongCheckValueStops) {
    auto r = run_child([&] { ice::orvgrid2vask(*st, *tv, *tit, 112); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::interface error on ORVgrid2vask call, Icheck:         112\n");
    r = run_child([&] { ice::vaskgrid2orv(*st, *fl, *fv, 0); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::interface error on vaskGRID2ORV call, Icheck:           0\n");
}

TEST_F(LevelTransfer, BrokenGridStopsWithTheWeightLines) {
    auto r = run_child([&] {
        st->modvaskgrid.zeta(1) = -0.5 / 64.0;
        ice::orvgrid2vask(*st, *tv, *tit, 111);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, kernel_lines("orv_wt_error"));
    r = run_child([&] {
        st->modvaskgrid.zeta(0) = 0.02;
        ice::vaskgrid2orv(*st, *fl, *fv, 111);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, kernel_lines("vask_wt_error"));
}

}  // namespace
