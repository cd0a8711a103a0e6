// Restore and store of the domain state: a restore before a retry followed
// by the store leaves the stored state bit for bit as it was, a retry undoes
// the bed relaxation of the failed attempt, the stored bed is written only
// when the bed relaxes, and the temperature step is handed the restored
// thickness exactly when it should be.
#include "dynamics/storeicedyn.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dynamics/newdelt.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"

namespace {

class RestoreStore : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        testsupport::set_current_grid(*st_, 7, 5);
        auto& st = *st_;
        st.modgridm.kices = 1;
        std::mt19937_64 gen(15);
        std::uniform_real_distribution<double> u(-500.0, 2000.0);
        auto fill = [&](auto& a) {
            for (double& x : a.flat()) x = u(gen);
        };
        auto& s = st.modicestore;
        fill(s.hs);
        fill(s.hps);
        fill(s.uolds);
        fill(s.volds);
        fill(st.modgb.gbs);
        fill(st.modiceuv.uak);
        fill(st.modiceuv.vak);
        fill(st.modiceuv.uiak);
        fill(st.modiceuv.viak);
        fill(st.modiceuv.uitk);
        fill(st.modiceuv.vitk);
        fill(st.modicetherm.tcs);
        // Working fields hold leftovers of an earlier attempt.
        fill(st.modicefields.h);
        fill(st.modicefields.hp);
        fill(st.domwork.uold);
        fill(st.domwork.ud);
        fill(st.modicetherm.tit);
        st.modflags.iflocalgia = 1;
        st.modcorevar.newrun(1) = 1;
        st.modcorevar.delt = 1.0;
    }

    // The stored fields as bytes over the ranges the store writes.
    std::string stored_bytes() const {
        const auto& st = *st_;
        const auto& s = st.modicestore;
        const int ni = st.modgridm.ni, nj = st.modgridm.nj;
        std::string b;
        auto put = [&](double x) { b.append(reinterpret_cast<const char*>(&x), sizeof x); };
        for (int j = 0; j <= nj + 1; ++j)
            for (int i = 0; i <= ni + 1; ++i) {
                put(s.hs(i, j, 1));
                put(s.hps(i, j, 1));
                for (int k = 1; k <= ice::NCFZ; ++k) put(st.modicetherm.tcs(i, j, k, 1));
            }
        for (int j = 0; j <= nj; ++j)
            for (int i = 0; i <= ni; ++i) {
                for (int k = 1; k <= ice::NCZ; ++k) {
                    put(s.uolds(i, j, k, 1));
                    put(s.volds(i, j, k, 1));
                }
                for (const auto* f : {&st.modiceuv.uak, &st.modiceuv.vak, &st.modiceuv.uiak, &st.modiceuv.viak,
                                      &st.modiceuv.uitk, &st.modiceuv.vitk})
                    put((*f)(i, j, 1));
            }
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) put(st.modgb.gbs(i, j, 1));
        return b;
    }
};

TEST_F(RestoreStore, RestoreBeforeARetryThenStoreLeavesTheStoredStateBitIdentical) {
    auto& st = *st_;
    const std::string before = stored_bytes();
    ice::unstoreorvicedyn(st, 1, 1);
    // The working state is the stored state, with the derived geometry.
    EXPECT_EQ(st.modicefields.h(3, 2), st.modicestore.hs(3, 2, 1));
    EXPECT_EQ(st.modicefields.hd(8, 6), st.modicestore.hs(8, 6, 1) - st.modicestore.hps(8, 6, 1));
    EXPECT_EQ(st.domwork.hb(0, 6), -st.modicestore.hps(0, 6, 1));
    EXPECT_EQ(st.domwork.vold(7, 5, 65), st.modicestore.volds(7, 5, 65, 1));
    EXPECT_EQ(st.domwork.viz(160, 160), st.modiceuv.vitk(160, 160, 1));
    EXPECT_EQ(st.modicetherm.tit(8, 6, 82), st.modicetherm.tcs(8, 6, 82, 1));
    // Before a retry the temperature step records the restored thickness.
    EXPECT_EQ(st.saved.thermo.HOLD(4, 4, 1), st.modicestore.hs(4, 4, 1));
    ice::storeorvicedyn(st, 1);
    EXPECT_EQ(stored_bytes(), before);
}

TEST_F(RestoreStore, ARetryAfterABedRelaxationRestoresTheBedOfThePreviousLongStep) {
    auto& st = *st_;
    auto& w = st.domwork;
    ice::unstoreorvicedyn(st, 1, 1);
    const double bed = st.modicefields.hp(3, 3);
    // One relaxation toward the ice-free equilibrium under the load.
    st.modtopo.itop(1) = 0;
    st.modtopo.hpiso.fill(0.0);
    st.modicelegacy.tau = 3000.0;
    ice::newdelt(st, 1.0, 0.0, 1, 0);
    w.Hn1 = st.modicefields.h;
    ice::relaxbed(st, 1, w.Hn1, w.hb);
    ASSERT_NE(st.modicefields.hp(3, 3), bed);
    ASSERT_EQ(w.hb(3, 3), -st.modicefields.hp(3, 3));
    // The failed attempt is undone by the restore.
    ice::unstoreorvicedyn(st, 1, 1);
    EXPECT_EQ(st.modicefields.hp(3, 3), bed);
    EXPECT_EQ(w.hb(3, 3), -bed);
}

TEST_F(RestoreStore, WithoutBedRelaxationTheStoredBedIsNeverWritten) {
    auto& st = *st_;
    st.modflags.iflocalgia = 0;
    const double stored = st.modicestore.hps(2, 2, 1);
    const double hb = st.domwork.hb(2, 2);
    ice::unstoreorvicedyn(st, 1, 1);
    EXPECT_EQ(st.domwork.hb(2, 2), hb);  // the bed elevation is left as it is
    st.modicefields.hp(2, 2) = stored + 10.0;
    ice::storeorvicedyn(st, 1);
    EXPECT_EQ(st.modicestore.hps(2, 2, 1), stored);
}

TEST_F(RestoreStore, StartOfACallHandsTheThicknessToTheTemperatureStepOnlyOnAContinuation) {
    auto& st = *st_;
    st.saved.thermo.HOLD.fill(-1.0);
    st.modicefields.h.fill(7.0);
    ice::unstoreorvicedyn(st, 0, 1);  // new run: nothing recorded
    EXPECT_EQ(st.saved.thermo.HOLD(3, 3, 1), -1.0);
    EXPECT_EQ(st.modicefields.h(3, 3), 7.0);  // flag 0 leaves the geometry alone
    st.modcorevar.newrun(1) = 0;
    ice::unstoreorvicedyn(st, 0, 1);
    EXPECT_EQ(st.saved.thermo.HOLD(3, 3, 1), 7.0);
    st.saved.icedynorv.ISTART = 0;  // later calls do not
    st.modicefields.h.fill(8.0);
    ice::unstoreorvicedyn(st, 0, 1);
    EXPECT_EQ(st.saved.thermo.HOLD(3, 3, 1), 7.0);
}

}  // namespace
