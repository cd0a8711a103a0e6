// The core iteration on a small marine domain (a grounded ice cap draining
// into a shelf over a bed that deepens seaward): convergence, the numbering
// of the shelf-flow unknowns, the fallbacks of a failing solve (scripted),
// the early return and the counters, the membrane heating of the last
// coefficient pass on every way out, the ice-free and the no-unknown paths,
// the first-call banner and the counters line (gfortran's own bytes), and the
// check value.
#include "dynamics/icedyn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/dosparse.hpp"
#include "dynamics/dosparse_sor.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/setcoefs.hpp"
#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/dyn_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using ice::ModelState;

std::string core_lines(const std::string& name) {
    return testsupport::read_file(std::string(TEST_DATA_DIR) + "/core/" + name + ".out");
}

constexpr int kNi = 16, kNj = 10;

// Bed elevation 500 - 120 i m; ice 1200 m on the grounded cells 2..7 of rows
// 2..9 and a 400 m shelf on cells 8..12, open ocean beyond.
void marine_fixture(ModelState& st) {
    auto& w = st.domwork;
    auto& hy = st.modvaskvarhydrol;
    st.modbeddrag.powb = 3;
    st.modflags.ifhead = 0;
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i) {
            w.hb(i, j) = 500.0 - 120.0 * i;
            w.Hn1(i, j) = 0.0;
        }
    for (int j = 2; j <= kNj - 1; ++j)
        for (int i = 2; i <= kNi - 1; ++i) w.Hn1(i, j) = i <= 7 ? 1200.0 - 40.0 * std::abs(j - 5) : 400.0;
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            for (int k = 1; k <= 12; ++k) st.modvaskvartherm.arh(i, j, k) = 1e-17;
            st.modvaskvartherm.arhap(i, j) = std::cbrt(0.61 * 1e-17);
            st.modvaskvardyn.fedge(i, j) = 1.0;
            st.modvaskvardyn.hbsd(i, j) = 50.0;
        }
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i) {
            const bool gu = i <= 7, gv = i <= 7;
            hy.crhu(i, j) = gu ? 1e-15 : 0.0;
            hy.crhv(i, j) = gv ? 1e-15 : 0.0;
            hy.fracgu(i, j) = i <= 6 ? 1.0 : (i == 7 ? 0.5 : 0.0);
            hy.fracgv(i, j) = gv ? 1.0 : 0.0;
        }
    ice::findwater(st, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, st.modcorevar.sealev,
                   111);
    ice::adjustpres(st, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, hy.hw, w.hdn,
                    st.modcorevar.sealev, 111);
}

class Icedyn : public ::testing::Test {
protected:
    std::unique_ptr<ModelState> st_ = testsupport::dyn_state(kNi, kNj);
    ModelState& st = *st_;
    ice::DomainWork& w = st.domwork;
    std::string out;

    void SetUp() override {
        fio::reset();
        marine_fixture(st);
        st.modvaskvardyn.idies = 1;
        st.modvaskvardyn.iletfail = 1;
    }
    void TearDown() override { fio::reset(); }

    int step(double time, double delt, const ice::ShelfSolvers& solvers = ice::model_shelf_solvers()) {
        int ierr = -1;
        auto& uv = st.modiceuv;
        fio::capture_output(fio::kStdout, &out);
        ice::icedyn(st, w.Hn1, w.hdn, uv.uat, uv.vat, w.ub, w.vb, w.ud, w.vd, w.uiz, w.viz, w.hb,
                    st.modcorevar.sealev, 1, st.modmbshare.agd, time, delt, ierr, 111, solvers);
        fio::capture_output(fio::kStdout, nullptr);
        return ierr;
    }
};

TEST_F(Icedyn, MarineDomainConvergesWithTheShelfOnTheSparseSolve) {
    const double v0 = [&] {
        double v = 0.0;
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) v += w.Hn1(i, j);
        return v;
    }();
    auto& c = st.saved.icedyn;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const int afail = c.ICNTAFAIL, cfail = c.ICNTCFAIL;
        EXPECT_EQ(step(10.0 + 0.1 * n, 0.1), 0);
        // The outer iteration converges; the Picard iteration of the freely
        // spreading shelf may end one outer pass unconverged, which is
        // counted and accepted.
        EXPECT_EQ(c.ICNTCFAIL, cfail);
        EXPECT_LE(c.ICNTAFAIL - afail, 1);
    }
    EXPECT_EQ(c.ICNTSFAIL, 0);
    // Numbering: row by row from the north, west to east, the u face of a
    // position before its v face; exactly the faces with water under both
    // cells (the sliding here is far below 30 m/yr).
    const auto& d = st.modvaskvardyn;
    const auto& hw = st.modvaskvarhydrol.hw;
    int n = 0;
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            const bool su = d.masku(i, j) == 1 && hw(i, j) > 0.0 && hw(std::min(i + 1, kNi), j) > 0.0;
            const bool sv = d.maskv(i, j) == 1 && hw(i, j) > 0.0 && hw(i, std::min(j + 1, kNj)) > 0.0;
            EXPECT_EQ(d.muind(i, j), su ? ++n : 0) << i << "," << j;
            EXPECT_EQ(d.mvind(i, j), sv ? ++n : 0) << i << "," << j;
        }
    EXPECT_GT(n, 20);
    // The shelf flows seaward, the ice stays finite and the cap thins.
    double v1 = 0.0;
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            ASSERT_TRUE(std::isfinite(w.Hn1(i, j)));
            v1 += w.Hn1(i, j);
        }
    EXPECT_GT(st.modiceuv.uat(9, 5), 0.0);
    EXPECT_LT(w.Hn1(4, 5), 1200.0);
    EXPECT_GT(v1, 0.5 * v0);
}

// Scripted solves: every sparse solve fails, the fallback too.
struct Script {
    static inline std::vector<std::string> calls;
    static inline int sparse_result = 1;
    static inline int sor_result = 1;
    static void sparse(ModelState&, ice::FaceMap<double>&, ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::CellMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<int>&, const ice::FaceMap<int>&, int, int p,
                       int po, int& flag) {
        calls.push_back("sparse " + std::to_string(flag) + " p" + std::to_string(p) + " po" + std::to_string(po));
        flag = sparse_result;
    }
    static void sor(ModelState&, ice::FaceMap<double>&, ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::CellMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<int>&, const ice::FaceMap<int>&, int p, int po,
                    int& flag) {
        calls.push_back("sor " + std::to_string(flag) + " p" + std::to_string(p) + " po" + std::to_string(po));
        if (sor_result == 1) flag = flag == 2 ? 1 : 2;
    }
};
constexpr ice::ShelfSolvers kScripted{&Script::sparse, &Script::sor};

TEST_F(Icedyn, FailedSolveTakesTheFallbacksAndReturnsAtOnce) {
    Script::calls.clear();
    Script::sparse_result = 1;
    Script::sor_result = 1;
    const auto h_before = w.Hn1;
    EXPECT_EQ(step(0.3, 0.5, kScripted), 1);
    EXPECT_EQ(Script::calls, (std::vector<std::string>{"sparse 0 p1 po1", "sparse 1 p1 po1", "sor 2 p1 po1"}));
    EXPECT_EQ(out, core_lines("sparse1"));
    EXPECT_EQ(st.saved.icedyn.ICNTSFAIL, 1);
    // The early return leaves the pass's thickness: the start thickness with
    // the outer ring and thin floating ice (below 0.5/delt = 1 m) removed.
    for (int j = 2; j <= kNj - 1; ++j)
        for (int i = 2; i <= kNi - 1; ++i) EXPECT_EQ(w.Hn1(i, j), h_before(i, j)) << i << "," << j;
}

TEST_F(Icedyn, SecondCodeGoesToTheFallbackAtOnce) {
    Script::calls.clear();
    Script::sparse_result = 2;
    Script::sor_result = 1;
    EXPECT_EQ(step(0.3, 0.5, kScripted), 1);
    EXPECT_EQ(Script::calls, (std::vector<std::string>{"sparse 0 p1 po1", "sor 2 p1 po1"}));
}

// A step below 0.025 yr may not fail: the failure is counted, the flag 2
// carried to the next solve, and the iteration goes on with the fallback's
// velocities; an unconverged velocity iteration is counted too.
TEST_F(Icedyn, FailureOnAShortStepIsCountedAndCarriedOn) {
    st.modvaskvardyn.iletfail = 0;
    Script::calls.clear();
    Script::sparse_result = 1;
    Script::sor_result = 1;
    EXPECT_EQ(step(0.3, 0.02, kScripted), 0);
    ASSERT_GE(Script::calls.size(), 6u);
    EXPECT_EQ(Script::calls[3], "sparse 2 p1 po1");  // the second iteration starts with the flag left
    EXPECT_EQ(st.saved.icedyn.ICNTSFAIL, static_cast<int>(Script::calls.size()) / 3);
    EXPECT_EQ(out.find("ITERA"), std::string::npos);
}

// The model's solves, recording what each velocity pass's coefficients were
// worked out from: the velocities the solve starts from with the
// vertical-shear terms and face thickness. The solve numbered fail_at (from
// 1; 0 none) fails, its fallback too.
struct Recorder {
    struct Pass {
        ice::FaceMap<double> u, v, uiz, viz, hu, hv;
    };
    static inline std::vector<std::unique_ptr<Pass>> passes;
    static inline std::size_t fail_at = 0;
    static void sparse(ModelState& st, ice::FaceMap<double>& u, ice::FaceMap<double>& v,
                       const ice::FaceMap<double>& us, const ice::FaceMap<double>& vs, const ice::FaceMap<double>& fu,
                       const ice::FaceMap<double>& fv, const ice::FaceMap<double>& hu, const ice::FaceMap<double>& hv,
                       const ice::FaceMap<double>& dhsu, const ice::FaceMap<double>& dhsv,
                       const ice::CellMap<double>& c1, const ice::FaceMap<double>& c2,
                       const ice::FaceMap<double>& cbu, const ice::FaceMap<double>& cbv,
                       const ice::FaceMap<double>& ud, const ice::FaceMap<double>& vd, const ice::FaceMap<int>& mu,
                       const ice::FaceMap<int>& mv, int n, int p, int po, int& flag) {
        if (flag != 1) {  // not the retry: a new solve
            auto r = std::make_unique<Pass>();
            r->u = u;
            r->v = v;
            r->uiz = st.domwork.uiz;
            r->viz = st.domwork.viz;
            r->hu = hu;
            r->hv = hv;
            passes.push_back(std::move(r));
        }
        if (passes.size() == fail_at) {
            flag = 1;
            return;
        }
        ice::dosparse(st, u, v, us, vs, fu, fv, hu, hv, dhsu, dhsv, c1, c2, cbu, cbv, ud, vd, mu, mv, n, p, po, flag);
    }
    static void sor(ModelState& st, ice::FaceMap<double>& u, ice::FaceMap<double>& v, const ice::FaceMap<double>& us,
                    const ice::FaceMap<double>& vs, const ice::FaceMap<double>& fu, const ice::FaceMap<double>& fv,
                    const ice::FaceMap<double>& hu, const ice::FaceMap<double>& hv, const ice::FaceMap<double>& dhsu,
                    const ice::FaceMap<double>& dhsv, const ice::CellMap<double>& c1, const ice::FaceMap<double>& c2,
                    const ice::FaceMap<double>& cbu, const ice::FaceMap<double>& cbv, const ice::FaceMap<double>& ud,
                    const ice::FaceMap<double>& vd, const ice::FaceMap<int>& mu, const ice::FaceMap<int>& mv, int p,
                    int po, int& flag) {
        if (passes.size() == fail_at) {
            flag = flag == 2 ? 1 : 2;
            return;
        }
        ice::dosparse_sor(st, u, v, us, vs, fu, fv, hu, hv, dhsu, dhsv, c1, c2, cbu, cbv, ud, vd, mu, mv, p, po, flag);
    }
};
constexpr ice::ShelfSolvers kRecorded{&Recorder::sparse, &Recorder::sor};

// The heating and membrane stress that a fresh state works out for one
// recorded pass, with the core's masks.
struct Heating {
    ice::CellMap<double> coef1, heath, sih;
    ice::FaceMap<double> coef2, coefbu, coefbv, siu, siv;
};
std::unique_ptr<Heating> heating_of(const ModelState& st, const Recorder::Pass& r) {
    auto fresh = testsupport::dyn_state(kNi, kNj);
    fresh->modbeddrag.powb = st.modbeddrag.powb;
    auto h = std::make_unique<Heating>();
    const auto& c = st.saved.icedyn;
    const auto& d = st.modvaskvardyn;
    const auto& hy = st.modvaskvarhydrol;
    const auto& w = st.domwork;
    const auto& arhap = st.modvaskvartherm.arhap;
    ice::setcoefs(*fresh, h->coef1, h->coef2, h->coefbu, h->coefbv, c.MASKH, arhap, w.Hn1, d.hbsd, hy.hw, d.masku,
                  d.maskv, r.u, r.v, w.ud, w.vd, hy.fracgu, hy.fracgv, r.uiz, r.viz, h->sih, h->siu, h->siv, r.hu, r.hv,
                  hy.crhu, hy.crhv, d.muind, d.mvind, c.MASKC, 1);
    ice::setcoefs_heating(*fresh, h->heath, h->sih, c.MASKH, arhap);
    return h;
}

// The heating and membrane stress read after the core (by the temperature
// step and the three-dimensional velocities) are those of the last
// coefficient pass, also when a failed solve ends the call early.
TEST_F(Icedyn, MembraneHeatingIsThatOfTheLastCoefficientPass) {
    struct Case {
        const char* what;
        std::size_t fail_at;
        int ierr;
    };
    const Case cases[] = {{"a whole step", 0, 0}, {"the first solve fails", 1, 1}, {"the third solve fails", 3, 1}};
    ASSERT_EQ(step(0.2, 0.1), 0);  // a flowing state to start from
    const auto start = std::make_unique<ModelState>(st);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        st = *start;
        Recorder::passes.clear();
        Recorder::fail_at = k.fail_at;
        EXPECT_EQ(step(0.3, 0.1, kRecorded), k.ierr);
        if (k.fail_at == 0)
            ASSERT_GE(Recorder::passes.size(), 2u);
        else
            ASSERT_EQ(Recorder::passes.size(), k.fail_at);
        const auto last = heating_of(st, *Recorder::passes.back());
        const auto& d = st.modvaskvardyn;
        EXPECT_EQ(std::memcmp(&d.heath, &last->heath, sizeof d.heath), 0);
        EXPECT_EQ(std::memcmp(&d.sih, &last->sih, sizeof d.sih), 0);
        double hmax = 0.0;
        for (double x : d.heath.flat()) hmax = std::max(hmax, x);
        EXPECT_GT(hmax, 0.0);
        if (k.fail_at == 0) {
            // The passes differ, so an earlier pass's heating would show.
            const auto first = heating_of(st, *Recorder::passes.front());
            EXPECT_NE(std::memcmp(&d.heath, &first->heath, sizeof d.heath), 0);
        }
    }
}

TEST_F(Icedyn, WithoutUnknownsNoSolveRuns) {
    // Shelf grounded on a shallow bed: no water anywhere, slow sliding.
    for (int j = 0; j <= kNj + 1; ++j)
        for (int i = 0; i <= kNi + 1; ++i) w.hb(i, j) = 1000.0;
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i) st.modvaskvarhydrol.crhu(i, j) = st.modvaskvarhydrol.crhv(i, j) = 1e-17;
    auto& hy = st.modvaskvarhydrol;
    ice::findwater(st, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, st.modcorevar.sealev,
                   111);
    ice::adjustpres(st, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, hy.hw, w.hdn,
                    st.modcorevar.sealev, 111);
    Script::calls.clear();
    // What an earlier call left: no coefficient pass runs here, so the
    // heating and membrane stress stay 0.
    st.saved.setcoefs.G1.fill(1e-6);
    st.modvaskvardyn.heath.fill(3.0);
    st.modvaskvardyn.sih.fill(4.0);
    EXPECT_EQ(step(0.3, 0.5, kScripted), 0);
    EXPECT_TRUE(Script::calls.empty());
    for (int j = 0; j <= kNj; ++j)
        for (int i = 0; i <= kNi; ++i) {
            EXPECT_EQ(st.modvaskvardyn.muind(i, j), 0);
            EXPECT_EQ(st.modvaskvardyn.mvind(i, j), 0);
        }
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            EXPECT_EQ(st.modvaskvardyn.heath(i, j), 0.0);
            EXPECT_EQ(st.modvaskvardyn.sih(i, j), 0.0);
        }
    EXPECT_GT(st.modiceuv.uat(7, 5), 0.0);  // down the step from the cap to the thinner ice
}

// No ice after the outer ring is cleared: the net balance alone, the deficit
// of negative results, no solve, heatb and the unknowns untouched.
TEST_F(Icedyn, IceFreeDomainTakesTheBalanceAlone) {
    w.Hn1.fill(0.0);
    for (int i = 1; i <= kNi; ++i) w.Hn1(i, 1) = 700.0;  // the outer ring only
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) st.modmbshare.agd(i, j) = (i % 2 == 0) ? 0.4 : -0.4;
    st.modvaskvardyn.heatb(3, 3) = 7.0;
    st.modvaskvardyn.muind(3, 3) = 5;
    Script::calls.clear();
    EXPECT_EQ(step(0.3, 0.5, kScripted), 0);
    EXPECT_TRUE(Script::calls.empty());
    EXPECT_EQ(w.Hn1(4, 4), 0.2);
    EXPECT_EQ(w.Hn1(3, 4), 0.0);
    EXPECT_EQ(st.modvaskvardyn.budgcons(3, 4), 0.0);  // -0.4 + 0.4 of deficit
    EXPECT_EQ(st.modvaskvardyn.budgcons(4, 4), 0.4);
    EXPECT_EQ(w.Hn1(4, 1), 0.2);  // the ring is not cleared again
    EXPECT_EQ(st.modvaskvardyn.heatb(3, 3), 7.0);
    EXPECT_EQ(st.modvaskvardyn.muind(3, 3), 5);
}

TEST_F(Icedyn, BannerOnTheFirstCallAndTheCountersLine) {
    st.modflags.ifhead = 1;
    auto& c = st.saved.icedyn;
    step(0.3, 0.5);
    EXPECT_EQ(out.substr(0, core_lines("banner").size()), core_lines("banner"));
    EXPECT_EQ(c.ISTART, 0);
    out.clear();
    c.ICNTAFAIL = 12;
    c.ICNTSFAIL = 345;
    c.ICNTCFAIL = 6;
    step(-50.0, 0.5);  // start time a multiple of 50 years
    EXPECT_EQ(out.substr(0, core_lines("counters").size()), core_lines("counters"));
    out.clear();
    step(-50.5, 0.5);
    EXPECT_EQ(out.find("icntAfail"), std::string::npos);
}

TEST(IcedynDeathTest, WrongCheckValueStops) {
    auto st = testsupport::dyn_state(6, 6);
    auto& w = st->domwork;
    const auto r = testsupport::run_child([&] {
        int ierr = 0;
        auto& uv = st->modiceuv;
        ice::icedyn(*st, w.Hn1, w.hdn, uv.uat, uv.vat, w.ub, w.vb, w.ud, w.vd, w.uiz, w.viz, w.hb,
                    st->modcorevar.sealev, 1, st->modmbshare.agd, 0.3, 0.5, ierr, 110);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::interface error on icedyn call, Icheck:         110\n");
}

}  // namespace
