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
            if (d.muind(i, j) > 0) {
                EXPECT_TRUE(i >= 1 && i <= kN - 1 && j >= 2 && j <= kN - 1) << i << "," << j;
            }
            if (d.mvind(i, j) > 0) {
                EXPECT_TRUE(i >= 2 && i <= kN - 1 && j >= 1 && j <= kN - 1) << i << "," << j;
            }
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

// A run of the small continent in a child, with the model's solves and a
// NaN put into the face thickness of the first face with an unknown at the
// first solve of the run: the thickness that the pass's equations use. (A
// NaN in a cell's thickness does not reach the system: the cell's faces
// lose their unknowns, its water column counting as none and its sliding
// test failing, and the viscosity takes at least 0.01 m of ice; the face
// thickness is where a NaN enters the equations.) The child reports on
// standard error the step of the sub-step that got the NaN, every solve of
// a system the state had made unsolvable, and, when the run ends normally,
// the failed-solve count, the sweeps of the last SOR solve, the accepted
// failed sub-steps and whether the stored thickness is finite.
struct NanRun {
    testsupport::ChildResult r;
    std::vector<std::string> injected, unsolvable, end;
};

NanRun run_with_a_nan_face_thickness(const testsupport::Script& script) {
    NanRun run;
    run.r = testsupport::run_child(
        [] {
            auto st = ice::make_model_state();
            ModelState& m = *st;
            bool injected = false;
            m.saved.dosparse.solve_hook = [&m, &injected](const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s) {
                const auto& mu = m.modvaskvardyn.muind;
                for (int j = 1; j <= m.modgridm.nj && !injected; ++j)
                    for (int i = 1; i < m.modgridm.ni && !injected; ++i)
                        if (mu(i, j) > 0) {
                            m.saved.icedyn.HU(i, j) = std::numeric_limits<double>::quiet_NaN();
                            injected = true;
                            std::fprintf(stderr, "injected %.17g\n", m.modcorevar.delt);
                        }
                const auto r = model_solve(rq, s);
                if (r.ier < 0) std::fprintf(stderr, "unsolvable %d\n", r.ier);
                return r;
            };
            ice::harlin(m);
            bool finite = true;
            for (double x : m.modicestore.hs.flat()) finite = finite && std::isfinite(x);
            std::fprintf(stderr, "end %d %d %d %d\n", m.saved.icedyn.ICNTSFAIL, m.saved.dosparse_sor.ITERSUR,
                         m.modicelegacy.noconv(1), finite ? 1 : 0);
        },
        script.text());
    run.injected = testsupport::lines_starting(run.r.err, "injected ");
    run.unsolvable = testsupport::lines_starting(run.r.err, "unsolvable ");
    run.end = testsupport::lines_starting(run.r.err, "end ");
    return run;
}

std::string tail(const std::string& out) { return out.substr(out.size() > 2000 ? out.size() - 2000 : 0); }

// The first sub-step of the small continent already has shelf-flow
// unknowns on its young ice. With the NaN, the next solve of the pass has a
// NaN in its right-hand side: it fails, its retry with GMRES and the SOR
// fallback fail, and on a step of 5 yr the hybrid step fails: the domain
// step redoes the long step with half the step, which then runs clean to
// the end of the run.
TEST(ShelfNaN, ANaNFaceThicknessEndsInARetriedLongStepWithAHalfStep) {
    testsupport::TmpDir dir;
    testsupport::write_continent();
    const NanRun run = run_with_a_nan_face_thickness(testsupport::continent_script("-120000.0 -119400.0 1"));
    // No stop: the run ends normally.
    ASSERT_EQ(run.r.status, testsupport::kBodyReturned) << tail(run.r.out);
    EXPECT_EQ(run.r.out.find("matrix solver failure"), std::string::npos);
    EXPECT_NE(run.r.out.find("ORV successful end of RUN EXIT"), std::string::npos);
    EXPECT_EQ(run.injected, std::vector<std::string>{"injected 5"});
    // The solve after the NaN and its retry (non-finite input), then no more.
    EXPECT_EQ(run.unsolvable, (std::vector<std::string>{"unsolvable -3", "unsolvable -3"}));
    // The failed solve failed the hybrid step after its fallback's 800
    // sweeps; the step was not accepted (no failed sub-step counted) but
    // retried, and the NaN never reached the stored thickness.
    EXPECT_EQ(testsupport::lines_starting(run.r.out, " sparse 1 ITERASCH fail").size() +
                  testsupport::lines_starting(run.r.out, " sparse 2 ITERA fail").size(),
              1u);
    EXPECT_EQ(run.end, std::vector<std::string>{"end 1 800 0 1"});
    // The retried long step ran with half the step: the one halving in the
    // time-step change log.
    int halvings = 0;
    for (const auto& line : testsupport::lines_starting(testsupport::read_file("fort.71"), "")) {
        if (line.find("2.5000000000000000") != std::string::npos) ++halvings;
    }
    EXPECT_EQ(halvings, 1);
}

// On a step below 0.025 yr a failed solve may not fail the hybrid step: the
// iteration goes on with the velocities the fallback left, NaN included, the
// result check finds the NaN and fails the step with code 2, and since half
// of 0.02 yr is below the shortest step the retry policy allows, the run
// stops with its own message, not with a solver failure. The continent is
// grown for a long step of 5-yr steps first, so that its first short
// sub-step has unknowns.
TEST(ShelfNaN, OnAShortStepTheResultCheckFailsTheStepAndTheRetryPolicyDecides) {
    testsupport::TmpDir dir;
    testsupport::write_continent();
    std::unique_ptr<ModelState> st;
    testsupport::run_in_process(testsupport::continent_script("-120000.0 -119900.0 1"), st);
    testsupport::Script s = testsupport::continent_script("-119900.0 -119899.0 0");
    s.d1 = "0.02 1.0";
    // A long step of 1 yr: the table's 1-yr entry would make a single ice
    // step that the temperature-step ratio does not divide, which the
    // start-up check refuses. The continuation runs without a table.
    testsupport::write_file("tsteps.txt", "0 0.0\n");
    const NanRun run = run_with_a_nan_face_thickness(s);
    EXPECT_EQ(run.r.status, 154) << tail(run.r.out);
    EXPECT_EQ(run.injected, std::vector<std::string>{"injected 0.02"});
    EXPECT_GE(run.unsolvable.size(), 2u);
    EXPECT_EQ(run.r.out.find("matrix solver failure"), std::string::npos);
    EXPECT_EQ(run.r.out.find("ITERA"), std::string::npos);  // the solve failures did not fail the step
    // The result check's NaN line (the velocities', here), once.
    const std::string check = "contains NaN(s): exit at time = ";
    std::size_t checks = 0;
    for (const auto& line : testsupport::lines_starting(run.r.out, "")) checks += line.find(check) != std::string::npos;
    EXPECT_EQ(checks, 1u) << tail(run.r.out);
    EXPECT_NE(run.r.out.find(" ERROR:::minimum timestep failure with NaN, exiting run\n"), std::string::npos);
}

}  // namespace
