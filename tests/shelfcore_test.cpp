// The shelf-flow solves as the hybrid core and the domain step meet them:
// the largest number of unknowns the core can give on the largest grid
// (every face of a floating shelf over the whole domain) is the capacity of
// the system, and a NaN in the thickness a pass's equations use, which makes
// the system unsolvable, ends in the long step redone with half the step
// instead of a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/icedyn.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/saved.hpp"
#include "fio/fio.hpp"
#include "solver/krylov.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/continent.hpp"
#include "support/dyn_grid.hpp"
#include "support/tmpdir.hpp"

namespace {

using ice::ModelState;

// Shelf-flow solves that only record the number of unknowns of each call and
// leave the velocities as they are (a success).
struct CountingSolves {
    static inline std::vector<int> counts;
    static void sparse(ModelState&, ice::FaceMap<double>&, ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::CellMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                       const ice::FaceMap<double>&, const ice::FaceMap<int>&, const ice::FaceMap<int>&, int n, int,
                       int, int& flag) {
        counts.push_back(n);
        flag = 0;
    }
    static void sor(ModelState&, ice::FaceMap<double>&, ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::CellMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<double>&, const ice::FaceMap<double>&,
                    const ice::FaceMap<double>&, const ice::FaceMap<int>&, const ice::FaceMap<int>&, int, int, int&) {}
};

// A floating shelf 400 m thick over a sea 1000 m deep on every cell of the
// largest grid: the core clears the outer ring, so every face between two
// inner cells and every face from an inner cell out to the ring (the shelf
// surface stands above the open water there) carries flow with water under
// both cells, and gets an unknown. That is the most the grid allows: the
// capacity of the system.
TEST(ShelfCapacity, AShelfOverTheWholeLargestGridHasExactlyTheCapacityOfUnknowns) {
    constexpr int kN = 160;
    auto st = testsupport::dyn_state(kN, kN);
    auto& w = st->domwork;
    auto& hy = st->modvaskvarhydrol;
    st->modbeddrag.powb = 3;
    st->modflags.ifhead = 0;
    for (int j = 0; j <= kN + 1; ++j)
        for (int i = 0; i <= kN + 1; ++i) {
            w.hb(i, j) = -1000.0;
            w.Hn1(i, j) = i >= 2 && i <= kN - 1 && j >= 2 && j <= kN - 1 ? 400.0 : 0.0;
        }
    for (int j = 1; j <= kN; ++j)
        for (int i = 1; i <= kN; ++i) {
            for (int k = 1; k <= 12; ++k) st->modvaskvartherm.arh(i, j, k) = 1e-17;
            st->modvaskvartherm.arhap(i, j) = std::cbrt(0.61 * 1e-17);
            st->modvaskvardyn.fedge(i, j) = 1.0;
            st->modvaskvardyn.hbsd(i, j) = 50.0;
        }
    ice::findwater(*st, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, st->modcorevar.sealev,
                   111);
    ice::adjustpres(*st, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, hy.hw, w.hdn,
                    st->modcorevar.sealev, 111);
    st->modvaskvardyn.idies = 1;
    st->modvaskvardyn.iletfail = 1;

    CountingSolves::counts.clear();
    fio::reset();
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    int ierr = -1;
    auto& uv = st->modiceuv;
    ice::icedyn(*st, w.Hn1, w.hdn, uv.uat, uv.vat, w.ub, w.vb, w.ud, w.vd, w.uiz, w.viz, w.hb, st->modcorevar.sealev, 1,
                st->modmbshare.agd, 0.3, 0.5, ierr, 111, {&CountingSolves::sparse, &CountingSolves::sor});
    fio::capture_output(fio::kStdout, nullptr);
    fio::reset();

    EXPECT_EQ(ierr, 0);
    ASSERT_FALSE(CountingSolves::counts.empty());
    EXPECT_EQ(*std::max_element(CountingSolves::counts.begin(), CountingSolves::counts.end()), ice::NNDIM);
    EXPECT_EQ(ice::NNDIM, ice::shelf_faces(kN, kN));
    EXPECT_GT(ice::NNDIM, 11093);
    const auto& d = st->modvaskvardyn;
    int numbered = 0;
    for (int j = 0; j <= kN; ++j)
        for (int i = 0; i <= kN; ++i) {
            numbered += (d.muind(i, j) > 0) + (d.mvind(i, j) > 0);
            // Only the faces the capacity counts.
            if (d.muind(i, j) > 0) EXPECT_TRUE(i >= 1 && i <= kN - 1 && j >= 2 && j <= kN - 1) << i << "," << j;
            if (d.mvind(i, j) > 0) EXPECT_TRUE(i >= 2 && i <= kN - 1 && j >= 1 && j <= kN - 1) << i << "," << j;
        }
    EXPECT_EQ(numbered, ice::NNDIM);
}

// The model's own solve of the system that dosparse assembled, as a run
// makes it, for a solve hook that watches or changes what a run does.
ice::ShelfSolveOutcome model_solve(const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s) {
    ice::solver::Settings set;
    set.accelerator = rq.gmres == 1 ? ice::solver::Accelerator::gmres : ice::solver::Accelerator::bicgstab;
    set.itmax = rq.itmax;
    set.zeta = rq.zeta;
    set.ns1 = rq.ns1;
    set.omega = rq.omega;
    const auto n = static_cast<std::size_t>(rq.n);
    const auto r = ice::solver::solve({ice::NNDIM, rq.n, ice::kShelfEntries, s.COEF.data(), s.JCOEF.data()},
                                      std::span<const double>(s.RHS.data(), n), std::span<double>(s.VECU.data(), n),
                                      set, s.WKSP.flat(), s.IWKSP.flat());
    return {r.status, r.iterations, r.stop_value};
}

// The small continent's first sub-step already has shelf-flow unknowns on
// its young ice. At the first solve of the run, a NaN goes into the face
// thickness of the first face with an unknown, the thickness that this
// pass's equations use. (A NaN in a cell's thickness does not reach the
// system: the cell's faces lose their unknowns, its water column counting
// as none and its sliding test failing, and the viscosity takes at least
// 0.01 m of ice; the face thickness is where a NaN enters the equations.)
// The next solve of the pass has a NaN in its right-hand side: it fails, its
// retry with GMRES and the SOR fallback fail, the hybrid step fails, and
// the domain step redoes the long step with half the step, which then runs
// clean to the end of the run.
TEST(ShelfNaN, ANaNFaceThicknessEndsInARetriedLongStepWithAHalfStep) {
    testsupport::TmpDir dir;
    testsupport::write_continent();
    struct Watch {
        ModelState* st = nullptr;
        bool injected = false;
        double delt = 0.0;   // the step of the sub-step that got the NaN
        int unsolvable = 0;  // solves of a system the state had made unsolvable
    } watch;
    const auto arm = [&watch](ModelState& st) {
        watch.st = &st;
        st.saved.dosparse.solve_hook = [&watch](const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s) {
            ModelState& m = *watch.st;
            if (!watch.injected) {
                const auto& mu = m.modvaskvardyn.muind;
                for (int j = 1; j <= m.modgridm.nj && !watch.injected; ++j)
                    for (int i = 1; i < m.modgridm.ni && !watch.injected; ++i)
                        if (mu(i, j) > 0) {
                            m.saved.icedyn.HU(i, j) = std::numeric_limits<double>::quiet_NaN();
                            watch.injected = true;
                            watch.delt = m.modcorevar.delt;
                        }
            }
            const auto r = model_solve(rq, s);
            if (r.ier < 0) ++watch.unsolvable;
            return r;
        };
    };
    // The run in a child, so that a stop shows as its exit status; the
    // child reports what the hook saw and the counters after the run.
    const auto r = testsupport::run_child(
        [&] {
            auto st = ice::make_model_state();
            arm(*st);
            ice::harlin(*st);
            bool finite = true;
            for (double x : st->modicestore.hs.flat()) finite = finite && std::isfinite(x);
            std::fprintf(stderr, "%d %d %.17g %d %d %d %d\n", watch.injected ? 1 : 0, watch.unsolvable, watch.delt,
                         st->saved.icedyn.ICNTSFAIL, st->saved.dosparse_sor.ITERSUR, st->modicelegacy.noconv(1),
                         finite ? 1 : 0);
        },
        testsupport::continent_script("-120000.0 -119400.0 1").text());
    // No stop: the run ends normally.
    ASSERT_EQ(r.status, testsupport::kBodyReturned) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(r.out.find("matrix solver failure"), std::string::npos);
    EXPECT_NE(r.out.find("ORV successful end of RUN EXIT"), std::string::npos);
    std::istringstream seen(r.err);
    int injected = 0, unsolvable = 0, sfail = 0, sweeps = 0, noconv = -1, finite = 0;
    double delt = 0.0;
    seen >> injected >> unsolvable >> delt >> sfail >> sweeps >> noconv >> finite;
    ASSERT_EQ(injected, 1) << r.err;
    EXPECT_EQ(delt, 5.0);
    // The solve after the NaN and its retry, then no more.
    EXPECT_EQ(unsolvable, 2);
    // The failed solve failed the hybrid step after its fallback; the step
    // was not accepted but retried.
    EXPECT_EQ(testsupport::lines_starting(r.out, " sparse 1 ITERASCH fail").size() +
                  testsupport::lines_starting(r.out, " sparse 2 ITERA fail").size(),
              1u);
    EXPECT_EQ(sfail, 1);
    EXPECT_EQ(sweeps, 800);
    EXPECT_EQ(noconv, 0);
    // The retried long step ran with half the step: the one halving in the
    // time-step change log.
    int halvings = 0;
    for (const auto& line : testsupport::lines_starting(testsupport::read_file("fort.71"), "")) {
        if (line.find("2.5000000000000000") != std::string::npos) ++halvings;
    }
    EXPECT_EQ(halvings, 1);
    // Nothing of the NaN reached the stored state.
    EXPECT_EQ(finite, 1);
}

}  // namespace
