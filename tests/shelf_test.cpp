// The shelf-flow solves: the assembled system of dosparse against analytic
// slab flow, values worked out by hand and a sparse LU solve of the same
// rows; the history that chooses the accelerator, driven by a scripted
// solver; the SOR fallback against the sparse solve; the console lines as
// gfortran writes them (tests/fortran/shelf_lines.f90) and the stops.
#include <gtest/gtest.h>

#include <Eigen/Sparse>
#include <Eigen/SparseLU>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/dosparse.hpp"
#include "dynamics/dosparse_sor.hpp"
#include "dynamics/dotridia.hpp"
#include "solver/krylov.hpp"
#include "support/child.hpp"
#include "support/console.hpp"
#include "support/fixtures.hpp"
#include "support/linalg.hpp"
#include "support/shelf.hpp"

namespace {

using ice::i32;
using testsupport::capture_stdout;
using testsupport::number_faces;
using testsupport::run_child;
using testsupport::run_dosparse;
using testsupport::run_sor;
using testsupport::set_uniform_grid;
using testsupport::ShelfCase;

// The block of gfortran's lines that follows the marker "== name".
std::string golden(const std::string& name) {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/shelf_lines.txt");
    std::string line, out;
    bool in = false;
    while (std::getline(f, line)) {
        if (line.rfind("== ", 0) == 0) {
            if (in) break;
            in = line == "== " + name;
            continue;
        }
        if (in) out += line + "\n";
    }
    return out;
}

// The system dosparse assembled, rows 1..n, as a sparse matrix.
Eigen::SparseMatrix<double> assembled_matrix(const ice::ModelState& st, int n) {
    const auto& s = st.saved.dosparse;
    std::vector<Eigen::Triplet<double>> t;
    for (int k = 1; k <= n; ++k)
        for (int m = 1; m <= ice::kShelfEntries; ++m)
            if (s.JCOEF(k, m) != 0) t.emplace_back(k - 1, s.JCOEF(k, m) - 1, s.COEF(k, m));
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(t.begin(), t.end());
    return a;
}

Eigen::VectorXd assembled_rhs(const ice::ModelState& st, int n) {
    Eigen::VectorXd b(n);
    for (int k = 1; k <= n; ++k) b(k - 1) = st.saved.dosparse.RHS(k);
    return b;
}

// The velocities at the faces with an unknown, in the order of the unknowns.
Eigen::VectorXd unknowns(const ice::ModelState& st, const ShelfCase& c) {
    Eigen::VectorXd x(c.n);
    const auto& g = st.modgridm;
    for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) {
            if (const int k = st.modvaskvardyn.muind(i, j); k > 0) x(k - 1) = c.u(i, j);
            if (const int k = st.modvaskvardyn.mvind(i, j); k > 0) x(k - 1) = c.v(i, j);
        }
    return x;
}

double rel_diff(const Eigen::VectorXd& x, const Eigen::VectorXd& y) {
    return (x - y).lpNorm<Eigen::Infinity>() / y.lpNorm<Eigen::Infinity>();
}

class ShelfSolve : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        c_ = testsupport::make_shelf_case();
    }
    // Runs dosparse with standard output captured.
    i32 solve(i32 p, i32 po, i32 flag_in = 0) {
        i32 flag = flag_in;
        out_ += capture_stdout([&] { run_dosparse(*st_, *c_, p, po, flag); });
        return flag;
    }
    std::unique_ptr<ShelfCase> c_;
    std::string out_;
};

// A uniform slab of thickness H on a uniform slope S' with drag beta and no
// lateral gradients: u = ud - 8927.1 H S' / beta, v = vd = 0. The faces
// around the region of unknowns hold that velocity too.
class UniformSlab : public ShelfSolve {
protected:
    static constexpr double kH = 800.0, kSlope = -2e-3, kBeta = 50.0, kUd = 15.0;
    static constexpr double kU = kUd - 8927.1 * kH * kSlope / kBeta;
    void SetUp() override {
        ShelfSolve::SetUp();
        set_uniform_grid(*st_, 12, 10, 20000.0);
        auto& c = *c_;
        c.coef1.fill(1e10);
        c.coef2.fill(1e10);
        c.coefbu.fill(kBeta);
        c.coefbv.fill(kBeta);
        c.hu.fill(kH);
        c.hv.fill(kH);
        c.dhsu.fill(kSlope);
        c.dhsv.fill(0.0);
        c.ud.fill(kUd);
        c.vd.fill(0.0);
        c.u.fill(kU);
        c.v.fill(0.0);
        number_faces(
            *st_, c, [](int i, int j) { return i >= 2 && i <= 10 && j >= 2 && j <= 9; },
            [](int i, int j) { return i >= 2 && i <= 11 && j >= 2 && j <= 8; });
    }
};

TEST_F(UniformSlab, AssembledRowsHoldTheSlabSolutionToRoundOff) {
    ASSERT_EQ(solve(2, 2), 0);
    const auto a = assembled_matrix(*st_, c_->n);
    const auto b = assembled_rhs(*st_, c_->n);
    const Eigen::VectorXd x = unknowns(*st_, *c_);
    // Started from the solution, the solve has nothing to do.
    for (int k = 0; k < c_->n; ++k) EXPECT_EQ(x(k), st_->saved.dosparse.VECU(k + 1));
    EXPECT_LT((a * x - b).lpNorm<Eigen::Infinity>(), 1e-12 * b.lpNorm<Eigen::Infinity>());
    EXPECT_EQ(st_->saved.dosparse.ICNTSPSITER, 0);
    const auto& mu = st_->modvaskvardyn.muind;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 11; ++i)
            if (mu(i, j) > 0) {
                EXPECT_EQ(c_->u(i, j), kU);
            }
}

TEST_F(UniformSlab, SolveFromRestReachesTheSlabVelocity) {
    for (int j = 2; j <= 9; ++j)
        for (int i = 2; i <= 10; ++i) c_->u(i, j) = 0.0;
    ASSERT_EQ(solve(2, 2), 0);
    EXPECT_GT(st_->saved.dosparse.ICNTSPSITER, 0);
    double worst = 0.0;
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= 11; ++i) {
            worst = std::fmax(worst, std::fabs(c_->u(i, j) - kU));
            worst = std::fmax(worst, std::fabs(c_->v(i, j)) );
        }
    EXPECT_LT(worst, 1e-4 * kU);
}

// The largest system the grid allows: every face the hybrid core can number
// on 160 x 160 cells (u faces in columns 1..159 of rows 2..159, v faces in
// columns 2..159 of rows 1..159), far more than the 11093 unknowns the system
// once held. From rest it reaches the slab velocity.
TEST_F(UniformSlab, LargestSystemTheGridAllowsSolves) {
    set_uniform_grid(*st_, 160, 160, 20000.0);
    number_faces(
        *st_, *c_, [](int, int j) { return j >= 2 && j <= 159; }, [](int i, int) { return i >= 2 && i <= 159; });
    ASSERT_EQ(c_->n, ice::NNDIM);
    ASSERT_EQ(c_->n, 2 * 159 * 158);
    const auto& mu = st_->modvaskvardyn.muind;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i)
            if (mu(i, j) > 0) c_->u(i, j) = 0.0;
    ASSERT_EQ(solve(2, 2), 0);
    EXPECT_GT(st_->saved.dosparse.ICNTSPSITER, 0);
    double worst = 0.0;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i) {
            worst = std::fmax(worst, std::fabs(c_->u(i, j) - kU));
            worst = std::fmax(worst, std::fabs(c_->v(i, j)));
        }
    EXPECT_LT(worst, 1e-4 * kU);
}

// Values worked out by hand on 10 m cells: C1 = 50 gives aE = 2 x 50 /
// (10 x 10) = 1 and bE = 0.5; C2 = 100 gives cS = 1.
TEST_F(ShelfSolve, MissingNeighboursGoToTheRightHandSideAndWeightsBlendTheRow) {
    set_uniform_grid(*st_, 6, 6, 10.0);
    auto& c = *c_;
    testsupport::random_fields(c, 5u);
    c.coef1.fill(50.0);
    c.coef2.fill(100.0);
    // Unknowns at u faces (2,3) and (3,3) and at v face (2,3); u face (4,3),
    // east of (3,3), and v face (4,3) have none.
    number_faces(
        *st_, c, [](int i, int j) { return j == 3 && (i == 2 || i == 3); },
        [](int i, int j) { return j == 3 && i == 2; });
    const int k = st_->modvaskvardyn.muind(3, 3);
    ASSERT_EQ(k, 3);
    ASSERT_EQ(solve(1, 1), 0);
    const auto& s = st_->saved.dosparse;
    const double r0 = s.RHS(k);
    // D = -(aE + aW + aS + aN) - beta with aE = aW = 1, aS = aN = 100 / 100 = 1.
    EXPECT_EQ(s.COEF(k, 1), -4.0 - c.coefbu(3, 3));
    EXPECT_EQ(s.JCOEF(k, 2), 0);  // east neighbour: no unknown
    EXPECT_EQ(s.JCOEF(k, 3), 1);  // west neighbour: u face (2,3)
    EXPECT_EQ(s.COEF(k, 3), 1.0);
    EXPECT_EQ(s.JCOEF(k, 6), 0);  // v(4,3): no unknown

    // Moving the fixed east velocities by 2 moves the right-hand side by
    // -(aE + (bE + cS)) x 2 = -5.
    c.u(4, 3) += 2.0;
    c.v(4, 3) += 2.0;
    ASSERT_EQ(solve(1, 1), 0);
    EXPECT_NEAR(s.RHS(k), r0 - 2.0 * 1.0 - 2.0 * 1.5, 1e-9 * std::fabs(r0));

    // Weight 0.5: the off-diagonals halve, the right-hand side blends with
    // the imposed velocity times the diagonal.
    const double d = s.COEF(k, 1), r1 = s.RHS(k);
    c.fschoofu(3, 3) = 0.5;
    c.uschoof(3, 3) = 250.0;
    ASSERT_EQ(solve(1, 1), 0);
    EXPECT_EQ(s.COEF(k, 1), d);
    EXPECT_EQ(s.COEF(k, 3), 0.5);
    EXPECT_EQ(s.RHS(k), 0.5 * r1 + 0.5 * 250.0 * d);

    // Weight 1: the row is D u = D imposed alone. The solve starts from the
    // current velocity like every other face, so the face gets its imposed
    // velocity to the tolerance: its residual |D| |u - imposed| is at most
    // the solve's 1e-5 ||b|| (the last pass's tolerance).
    c.fschoofu(3, 3) = 1.0;
    c.uschoof(3, 3) = 123.456789;
    c.fschoofv(2, 3) = 1.0;
    c.vschoof(2, 3) = -98.7654321;
    ASSERT_EQ(solve(2, 2), 0);
    for (int m = 2; m <= ice::kShelfEntries; ++m) EXPECT_EQ(s.COEF(k, m), 0.0);
    const double bound = 1e-5 * assembled_rhs(*st_, c_->n).norm();
    EXPECT_LE(std::fabs(s.COEF(k, 1)) * std::fabs(c.u(3, 3) - 123.456789), bound);
    const int kv = st_->modvaskvardyn.mvind(2, 3);
    EXPECT_LE(std::fabs(s.COEF(kv, 1)) * std::fabs(c.v(2, 3) + 98.7654321), bound);
}

// Irregular shelves with random positive viscosities and drags: the solution
// equals a sparse LU solve of the assembled rows to what the tolerance
// allows, and the solver itself, asked for 1e-12, to 1e-8. The largest case
// has the 23199 unknowns that an extreme parameter set reached, twice the
// capacity the system once had.
TEST_F(ShelfSolve, SolutionsMatchASparseLUSolveOfTheSameRows) {
    struct Case {
        int ni, nj, target;
        unsigned seed;
    };
    for (const Case cs : {Case{12, 10, 50, 1u}, Case{60, 50, 1500, 2u}, Case{160, 160, 23199, 3u}}) {
        SCOPED_TRACE(cs.target);
        set_uniform_grid(*st_, cs.ni, cs.nj, 20000.0);
        auto& c = *c_;
        testsupport::random_fields(c, cs.seed);
        const auto shelf = testsupport::irregular_cells(cs.seed + 10);
        number_faces(
            *st_, c, [&](int i, int j) { return shelf(i, j) && shelf(i + 1, j); },
            [&](int i, int j) { return shelf(i, j) && shelf(i, j + 1); }, cs.target);
        ASSERT_GE(c.n, cs.target * 9 / 10);
        if (cs.target > 11093) {
            ASSERT_EQ(c.n, cs.target);
        }
        // Some grounding-line faces with partial weights.
        for (int j = 1; j <= cs.nj; j += 7)
            for (int i = 1; i <= cs.ni; i += 5) {
                c.fschoofu(i, j) = 0.3;
                c.uschoof(i, j) = 400.0;
            }
        ASSERT_EQ(solve(2, 2), 0);
        const auto a = assembled_matrix(*st_, c.n);
        const auto b = assembled_rhs(*st_, c.n);
        Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
        lu.compute(a);
        ASSERT_EQ(lu.info(), Eigen::Success);
        const Eigen::VectorXd xlu = lu.solve(b);
        const Eigen::VectorXd x = unknowns(*st_, c);
        EXPECT_LE((b - a * x).norm() / b.norm(), 1e-5);
        EXPECT_LT(rel_diff(x, xlu), 1e-4);

        std::vector<double> xs(static_cast<std::size_t>(c.n), 0.0);
        auto& s = st_->saved.dosparse;
        const ice::solver::Settings tight{ice::solver::Accelerator::gmres, 2000, 1e-12, 10, 1.45};
        const auto r = ice::solver::solve({ice::NNDIM, c.n, ice::kShelfEntries, s.COEF.data(), s.JCOEF.data()},
                                          std::span<const double>(s.RHS.data(), xs.size()), xs, tight, s.WKSP.flat());
        ASSERT_EQ(r.status, ice::solver::kConverged);
        EXPECT_LT(rel_diff(Eigen::Map<Eigen::VectorXd>(xs.data(), c.n), xlu), 1e-8);
    }
}

// The storage a call leaves (matrix, right-hand side, solution) is the one
// a fresh model state leaves after the same call, whatever came before: a
// larger system, none of whose rows beyond the new one may remain.
TEST_F(ShelfSolve, StorageAfterACallIsThatOfAFreshStateMakingIt) {
    set_uniform_grid(*st_, 60, 50, 20000.0);
    auto& c = *c_;
    testsupport::random_fields(c, 4u);
    const auto big = testsupport::irregular_cells(14u);
    number_faces(
        *st_, c, [&](int i, int j) { return big(i, j) && big(i + 1, j); },
        [&](int i, int j) { return big(i, j) && big(i, j + 1); }, 1500);
    ASSERT_EQ(solve(2, 2), 0);
    const int first = c.n;
    const auto small = testsupport::irregular_cells(15u);
    number_faces(
        *st_, c, [&](int i, int j) { return small(i, j) && small(i + 1, j); },
        [&](int i, int j) { return small(i, j) && small(i, j + 1); }, first / 3);
    ASSERT_GT(c.n, 10);
    auto fresh = ice::make_model_state();
    set_uniform_grid(*fresh, 60, 50, 20000.0);
    fresh->modvaskvardyn.muind = st_->modvaskvardyn.muind;
    fresh->modvaskvardyn.mvind = st_->modvaskvardyn.mvind;
    auto copy = std::make_unique<ShelfCase>(c);
    i32 flag = 0, flag_fresh = 0;
    out_ += capture_stdout([&] {
        run_dosparse(*st_, c, 2, 2, flag);
        run_dosparse(*fresh, *copy, 2, 2, flag_fresh);
    });
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(flag_fresh, 0);
    const auto& s = st_->saved.dosparse;
    const auto& f = fresh->saved.dosparse;
    auto same = [](const auto& x, const auto& y) {
        return std::memcmp(x.data(), y.data(), x.size() * sizeof(*x.data())) == 0;
    };
    EXPECT_TRUE(same(s.COEF, f.COEF));
    EXPECT_TRUE(same(s.JCOEF, f.JCOEF));
    EXPECT_TRUE(same(s.RHS, f.RHS));
    EXPECT_TRUE(same(s.VECU, f.VECU));
}

// A small system for the tests that script the solver's answers.
class ScriptedSolve : public ShelfSolve {
protected:
    struct Answer {
        i32 ier;
        i32 iterations;
        double stop;
        double value = 7.0;  // written into the solution
    };
    void SetUp() override {
        ShelfSolve::SetUp();
        set_uniform_grid(*st_, 8, 8, 20000.0);
        testsupport::random_fields(*c_, 9u);
        number_faces(
            *st_, *c_, [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 5; },
            [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 4; });
        st_->saved.dosparse.solve_hook = [this](const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s) {
            last_ = rq;
            for (int k = 1; k <= rq.n; ++k) s.VECU(k) = next_.value;
            return ice::ShelfSolveOutcome{next_.ier, next_.iterations, next_.stop};
        };
    }
    i32 answer(Answer a, i32 flag_in = 0, i32 p = 1, i32 po = 1) {
        next_ = a;
        return solve(p, po, flag_in);
    }
    Answer next_{0, 1, 0.0};
    ice::ShelfSolveRequest last_{};
};

// The history rules: inputs (flag in, status, iterations, stopping value)
// and what the solve then used and returned.
TEST_F(ScriptedSolve, HistoryChoosesAcceleratorRelaxationAndDirections) {
    struct Step {
        const char* what;
        i32 flag_in, ier, iterations;
        double stop;
        i32 gmres;
        double omega;
        i32 ns1, flag_out, lowcnt, gmresfail;
    };
    const std::vector<Step> steps = {
        {"first solve", 0, 0, 100, 1e-5, 0, 1.55, 5, 0, 33, 0},
        {"forced GMRES in a BiCGSTAB period", 1, 0, 101, 1e-5, 1, 1.55, 5, 0, 1, 0},
        {"101 iterations started a GMRES period", 0, 0, 20, 1e-5, 1, 1.45, 5, 0, 2, 0},
        {"poor but accepted", 0, 1, 160, 5e-5, 1, 1.45, 5, 0, 1, 0},
        {"GMRES failure", 0, 1, 160, 5.0000001e-5, 1, 1.45, 5, 1, 0, 1},
        {"retry after a GMRES failure", 1, 1, 160, 1e-3, 1, 1.37, 10, 2, 0, 1},
        {"third solve after two failures", 0, 0, 30, 1e-5, 1, 1.37, 10, 0, 1, 0},
        {"carry-over of 1.37", 0, 0, 30, 1e-5, 1, 1.45, 10, 0, 2, 0},
        {"back to 5 directions", 0, 0, 30, 1e-5, 1, 1.45, 5, 0, 3, 0},
    };
    int iter_sum = 0, fails = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const auto before = *c_;
        const i32 flag = answer({s.ier, s.iterations, s.stop}, s.flag_in);
        EXPECT_EQ(last_.gmres, s.gmres);
        EXPECT_EQ(last_.omega, s.omega);
        EXPECT_EQ(last_.ns1, s.ns1);
        EXPECT_EQ(last_.itmax, 160);
        EXPECT_EQ(flag, s.flag_out);
        EXPECT_EQ(st_->saved.dosparse.IFLOWOMEGACNT, s.lowcnt);
        EXPECT_EQ(st_->saved.dosparse.IFGMRESFAIL, s.gmresfail);
        if (s.flag_out == 0) {
            iter_sum += s.iterations;
            EXPECT_EQ(c_->u(3, 3), 7.0);
        } else {
            ++fails;
            EXPECT_EQ(c_->u(3, 3), before.u(3, 3));
            EXPECT_EQ(c_->v(4, 4), before.v(4, 4));
        }
    }
    EXPECT_EQ(st_->saved.dosparse.ICNTSPSITER, iter_sum);
    EXPECT_EQ(st_->saved.dosparse.ICNTSPSFAIL, fails);
    // A GMRES period lasts until the count reaches 32 accepted solves.
    for (int q = 3; q < 32; ++q) {
        answer({0, 10, 1e-5});
        EXPECT_EQ(last_.gmres, 1);
    }
    answer({0, 10, 1e-5});
    EXPECT_EQ(last_.gmres, 0);
    EXPECT_EQ(last_.omega, 1.55);
    // A BiCGSTAB failure does not mark a GMRES failure.
    EXPECT_EQ(answer({1, 160, 1e-3}), 1);
    EXPECT_EQ(st_->saved.dosparse.IFGMRESFAIL, 0);
    // The banner came once, at the first solve.
    EXPECT_EQ(out_.substr(0, golden("banner").size()), golden("banner"));
    EXPECT_EQ(out_.find("init of NSPCG", 10), std::string::npos);
}

// The solve starts from the current velocity at every face with an unknown,
// whatever the face's grounding-line weight (1 included: the row then
// allows only the imposed velocity, which the solve reaches within its
// tolerance).
TEST_F(ScriptedSolve, EveryFaceStartsFromItsCurrentVelocity) {
    auto& c = *c_;
    c.fschoofu(3, 3) = 1.0;
    c.uschoof(3, 3) = 555.0;
    c.fschoofu(4, 3) = 0.5;
    c.uschoof(4, 3) = 444.0;
    c.fschoofv(3, 3) = 1.0;
    c.vschoof(3, 3) = -333.0;
    std::vector<double> start;
    st_->saved.dosparse.solve_hook = [&start](const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s) {
        start.assign(s.VECU.data(), s.VECU.data() + rq.n);
        return ice::ShelfSolveOutcome{0, 1, 0.0};
    };
    const auto x = unknowns(*st_, c);
    ASSERT_EQ(solve(1, 1), 0);
    ASSERT_EQ(start.size(), static_cast<std::size_t>(c.n));
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(start[static_cast<std::size_t>(k)], x(k)) << k + 1;
}

TEST_F(ScriptedSolve, ToleranceFollowsThePasses) {
    const std::vector<std::array<double, 3>> cases = {{1, 1, 4e-5}, {2, 1, 2e-5}, {1, 2, 2e-5}, {2, 2, 1e-5}};
    for (const auto& c : cases) {
        answer({0, 1, 0.0}, 0, static_cast<i32>(c[0]), static_cast<i32>(c[1]));
        EXPECT_EQ(last_.zeta, c[2]);
    }
}

// A non-finite stopping value or solution fails the solve whatever the
// status says, and so does a system the state has made unsolvable (the
// solver's statuses for a zero or non-finite diagonal, a non-finite
// coefficient, right-hand side or start value, a breakdown and a non-finite
// iterate), even with a small stopping value: the run goes on to the retry
// and the fallback, without a line. The velocities stay as they were; a
// failure with GMRES marks the next solve, as for any poor solve.
TEST_F(ScriptedSolve, NonFiniteResultsAndUnsolvableSystemsAreFailuresNeverSolutions) {
    namespace sv = ice::solver;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Answer a;
    };
    for (const auto& cs : {Case{"NaN stopping value, status 0", {0, 5, nan}},
                           Case{"NaN stopping value, status 1", {1, 160, nan}},
                           Case{"infinite solution, status 0", {0, 5, 1e-6, inf}},
                           Case{"NaN solution, warning", {3, 5, 1e-6, nan}},
                           Case{"zero or non-finite diagonal", {sv::kBadDiagonal, 0, 0.0}},
                           Case{"non-finite input", {sv::kNonFiniteInput, 0, 0.0}},
                           Case{"breakdown", {sv::kBreakdown, 7, 1e-6}},
                           Case{"non-finite iterate", {sv::kNonFiniteIterate, 3, nan, nan}}}) {
        SCOPED_TRACE(cs.what);
        const auto before = *c_;
        const int fails = st_->saved.dosparse.ICNTSPSFAIL;
        const int iters = st_->saved.dosparse.ICNTSPSITER;
        out_.clear();
        EXPECT_EQ(answer(cs.a), 1);
        EXPECT_EQ(c_->u(3, 3), before.u(3, 3));
        EXPECT_EQ(c_->v(4, 4), before.v(4, 4));
        EXPECT_EQ(st_->saved.dosparse.IFLOWOMEGACNT, 0);
        EXPECT_EQ(st_->saved.dosparse.ICNTSPSFAIL, fails + 1);
        EXPECT_EQ(st_->saved.dosparse.ICNTSPSITER, iters);
        if (cs.a.ier < 0) {
            EXPECT_EQ(out_, "");
        }
        EXPECT_EQ(st_->saved.dosparse.IFGMRESFAIL, last_.gmres);
        // The retry is a GMRES solve; let it succeed to clear the failure.
        EXPECT_EQ(answer({0, 5, 1e-6}, 1), 0);
        EXPECT_EQ(last_.gmres, 1);
        EXPECT_EQ(st_->saved.dosparse.IFGMRESFAIL, 0);
    }
}

TEST_F(ScriptedSolve, SummaryLineReportsTheCountersSinceTheLastOne) {
    answer({0, 61, 1e-5});
    answer({0, 122, 1e-5});
    answer({1, 160, 1e-3});
    out_.clear();
    st_->modvaskvardyn.ifspsdiagsumout = 1;
    answer({0, 9, 1e-5});
    EXPECT_EQ(out_, golden("summary"));
    EXPECT_EQ(st_->modvaskvardyn.ifspsdiagsumout, 0);
    EXPECT_EQ(st_->saved.dosparse.ICNTSPS, 1);
    EXPECT_EQ(st_->saved.dosparse.ICNTSPSITER, 9);
    EXPECT_EQ(st_->saved.dosparse.ICNTSPSFAIL, 0);
    // A warning is accepted with its line.
    out_.clear();
    EXPECT_EQ(answer({2, 9, 1e-5}), 0);
    EXPECT_EQ(out_, golden("error").substr(golden("error").find('\n') + 1));
}

// Errors that no state can cause, in storage or work space the routine
// itself sizes, stop the run with the work-space sizes and the column
// numbers of the storage.
TEST_F(ScriptedSolve, StorageAndWorkSpaceErrorsStopWithTheStorageDumped) {
    struct Case {
        i32 ier;
        const char* golden;
    };
    for (const auto& cs : {Case{ice::solver::kWorkTooSmall, "error"}, Case{ice::solver::kBadArgument, "error storage"}}) {
        SCOPED_TRACE(cs.golden);
        answer({0, 3, 1e-6});  // the same system assembled here, for the dump
        out_.clear();
        const auto r = run_child([&] {
            i32 flag = 0;
            next_ = {cs.ier, 3, 1e-6};
            run_dosparse(*st_, *c_, 1, 1, flag);
        });
        EXPECT_EQ(r.status, 154);
        const std::string head = golden(cs.golden);
        ASSERT_EQ(r.out.substr(0, head.size()), head);
        // Then "jcoef" and all NNDIM x 9 column numbers, and the stop.
        std::istringstream rest(r.out.substr(head.size()));
        std::string word;
        rest >> word;
        EXPECT_EQ(word, "jcoef");
        const auto& jc = st_->saved.dosparse.JCOEF;
        ASSERT_EQ(jc.size(), static_cast<std::size_t>(ice::NNDIM) * 9);
        bool same = true;
        std::size_t count = 0;
        long v = 0;
        for (; count < jc.size() && (rest >> v); ++count) same = same && v == jc.data()[count];
        EXPECT_EQ(count, jc.size());
        EXPECT_TRUE(same);
        std::string tail;
        std::getline(rest, tail);
        std::getline(rest, tail);
        EXPECT_EQ(tail, " ERROR:::pORVicedynSGhyps/icedynORV, matrix solver failure ");
    }
}

// The guard above the capacity, which no run on a valid grid reaches.
TEST_F(ShelfSolve, MoreThanNNDIMUnknownsStop) {
    set_uniform_grid(*st_, 8, 8, 20000.0);
    const auto r = run_child([&] {
        i32 flag = 0;
        c_->n = ice::NNDIM + 1;
        run_dosparse(*st_, *c_, 1, 1, flag);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::increase NNDIM in SUBROUTINE dosparse to        50246\n");
}

// Systems that a NaN in the state or a face with neither viscosity nor drag
// makes unsolvable, with the model's solver: the solve fails without a stop
// and leaves the velocities as they were, the retry with GMRES fails too,
// and the SOR fallback sweeps 800 times without meeting a criterion, which
// is the failure that fails the hybrid step and makes the domain step redo
// the long step with a shorter step.
TEST_F(ShelfSolve, UnsolvableSystemsFailThroughTheRetryAndTheFallback) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        void (*spoil)(ShelfCase&, double);
    };
    const Case cases[] = {
        {"NaN face thickness", [](ShelfCase& c, double x) { c.hu(4, 4) = x; }},
        {"NaN start velocity", [](ShelfCase& c, double x) { c.u(4, 4) = x; }},
        {"NaN viscosity", [](ShelfCase& c, double x) { c.coef1(4, 4) = x; }},
        {"no viscosity and no drag", [](ShelfCase& c, double) {
             c.coef1(4, 4) = c.coef1(5, 4) = 0.0;
             c.coef2(4, 4) = c.coef2(4, 3) = 0.0;
             c.coefbu(4, 4) = 0.0;
         }},
    };
    set_uniform_grid(*st_, 8, 8, 20000.0);
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        auto& c = *c_;
        testsupport::random_fields(c, 41u);
        number_faces(
            *st_, c, [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 5; },
            [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 4; });
        const auto clean = c;
        cs.spoil(c, nan);
        const auto spoilt = c;
        out_.clear();
        EXPECT_EQ(solve(1, 2), 1);
        EXPECT_NE(solve(1, 2, 1), 0);  // the retry with GMRES
        EXPECT_EQ(out_.find("NSPCG error"), std::string::npos);
        for (int j = 0; j <= 8; ++j)
            for (int i = 0; i <= 8; ++i) {
                EXPECT_TRUE(std::bit_cast<std::uint64_t>(c.u(i, j)) == std::bit_cast<std::uint64_t>(spoilt.u(i, j)));
                EXPECT_TRUE(std::bit_cast<std::uint64_t>(c.v(i, j)) == std::bit_cast<std::uint64_t>(spoilt.v(i, j)));
            }
        i32 flag = 2;
        out_ += capture_stdout([&] { run_sor(*st_, c, 1, 2, flag); });
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(st_->saved.dosparse_sor.ITERSUR, 800);
        // The same system unspoilt solves, and clears the failure history.
        c = clean;
        EXPECT_EQ(solve(1, 2), 0);
        EXPECT_EQ(st_->saved.dosparse.IFGMRESFAIL, 0);
    }
}

// The SOR fallback on the systems of the sparse solve.
class SorSolve : public ShelfSolve {
protected:
    i32 sor(i32 p, i32 po, i32 flag_in) {
        i32 flag = flag_in;
        out_ += capture_stdout([&] { run_sor(*st_, *c_, p, po, flag); });
        return flag;
    }
    // A shelf with strong drag, where point relaxation converges fast.
    void draggy_shelf(unsigned seed) {
        set_uniform_grid(*st_, 30, 24, 20000.0);
        testsupport::random_fields(*c_, seed);
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                c_->coefbu(i, j) += 100.0;
                c_->coefbv(i, j) += 100.0;
            }
        const auto shelf = testsupport::irregular_cells(seed + 1);
        number_faces(
            *st_, *c_, [&](int i, int j) { return j < 24 && shelf(i, j) && shelf(i + 1, j); },
            [&](int i, int j) { return i < 30 && shelf(i, j) && shelf(i, j + 1); });
    }
    double max_rel_change(const ShelfCase& a, const ShelfCase& b) const {
        double d = 0.0;
        for (int j = 1; j <= st_->modgridm.nj; ++j)
            for (int i = 1; i <= st_->modgridm.ni; ++i) {
                d = std::fmax(d, std::fabs(a.u(i, j) - b.u(i, j)) / std::fmax(std::fabs(b.u(i, j)), 1.0));
                d = std::fmax(d, std::fabs(a.v(i, j) - b.v(i, j)) / std::fmax(std::fabs(b.v(i, j)), 1.0));
            }
        return d;
    }
};

TEST_F(SorSolve, ReachesTheFieldOfTheSparseSolveWithinItsCriterion) {
    draggy_shelf(21u);
    ASSERT_GT(c_->n, 300);
    const auto start = *c_;
    ASSERT_EQ(solve(2, 2), 0);
    const auto sparse = *c_;
    *c_ = start;
    EXPECT_EQ(sor(2, 2, 2), 2);  // converged: the flag is unchanged
    EXPECT_GE(st_->saved.dosparse_sor.ITERSUR, 10);
    EXPECT_LT(max_rel_change(*c_, sparse), 0.01);
    // The first call's lines, once.
    EXPECT_EQ(out_.substr(out_.size() - golden("sor first call").size()), golden("sor first call"));
    out_.clear();
    EXPECT_EQ(sor(2, 2, 2), 2);
    EXPECT_EQ(out_, "");
}

TEST_F(SorSolve, AnAlreadySolvedSystemConvergesAtSweepTen) {
    draggy_shelf(22u);
    auto& s = st_->saved.dosparse;
    ASSERT_EQ(solve(2, 2), 0);
    // Solved to round-off by the solver itself, then handed to SOR.
    std::vector<double> xs(static_cast<std::size_t>(c_->n), 0.0);
    const ice::solver::Settings tight{ice::solver::Accelerator::gmres, 2000, 1e-14, 10, 1.45};
    ASSERT_EQ(ice::solver::solve({ice::NNDIM, c_->n, ice::kShelfEntries, s.COEF.data(), s.JCOEF.data()},
                                 std::span<const double>(s.RHS.data(), xs.size()), xs, tight, s.WKSP.flat())
                  .status,
              ice::solver::kConverged);
    for (int j = 1; j <= 24; ++j)
        for (int i = 1; i <= 30; ++i) {
            if (const int k = st_->modvaskvardyn.muind(i, j); k > 0) c_->u(i, j) = xs[static_cast<std::size_t>(k - 1)];
            if (const int k = st_->modvaskvardyn.mvind(i, j); k > 0) c_->v(i, j) = xs[static_cast<std::size_t>(k - 1)];
        }
    const auto solved = *c_;
    for (const auto& pp : {std::array<i32, 2>{1, 1}, std::array<i32, 2>{2, 2}}) {
        EXPECT_EQ(sor(pp[0], pp[1], 2), 2);
        EXPECT_EQ(st_->saved.dosparse_sor.ITERSUR, 10);
        EXPECT_LT(max_rel_change(*c_, solved), 1e-9);
    }
}

TEST_F(SorSolve, WeightOneImposesTheVelocityInOneUpdate) {
    draggy_shelf(23u);
    const auto& mu = st_->modvaskvardyn.muind;
    int fi = 0, fj = 0;
    for (int j = 1; j <= 24 && fi == 0; ++j)
        for (int i = 1; i <= 29 && fi == 0; ++i)
            if (mu(i, j) > 0) fi = i, fj = j;
    ASSERT_GT(fi, 0);
    c_->fschoofu(fi, fj) = 1.0;
    c_->uschoof(fi, fj) = 321.123456789;
    sor(1, 1, 2);
    EXPECT_EQ(c_->u(fi, fj), 321.123456789);
}

// A NaN in the system: 800 sweeps never meet a criterion and the solve
// fails; the line comes in the second outer pass only.
TEST_F(SorSolve, FailureAfterEightHundredSweeps) {
    set_uniform_grid(*st_, 8, 8, 20000.0);
    testsupport::random_fields(*c_, 24u);
    number_faces(
        *st_, *c_, [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 5; },
        [](int i, int j) { return i >= 3 && i <= 5 && j >= 3 && j <= 4; });
    c_->hu(4, 4) = std::numeric_limits<double>::quiet_NaN();
    sor(1, 1, 0);
    out_.clear();
    struct Case {
        i32 p, po, flag_in, flag_out;
        bool line;
    };
    for (const auto& cs : {Case{2, 2, 2, 1, true}, Case{1, 2, 0, 2, true}, Case{2, 1, 2, 1, false}}) {
        EXPECT_EQ(sor(cs.p, cs.po, cs.flag_in), cs.flag_out);
        EXPECT_EQ(st_->saved.dosparse_sor.ITERSUR, 800);
        const std::string want = cs.line ? golden("sor fail") : "";
        if (cs.flag_in == 2) {
            EXPECT_EQ(out_, want);
        } else if (cs.line) {
            // Relaxation 1.55 when not called as the fallback.
            EXPECT_EQ(out_.substr(0, out_.size() - 5), want.substr(0, want.size() - 5));
            EXPECT_EQ(out_.substr(out_.size() - 5), "1.55\n");
        }
        out_.clear();
    }
}

// A NaN change early in a sweep stays the sweep's largest change whatever
// finite changes follow: an unknown with a NaN (in its face thickness, its
// start value or its drag), alone in the north-west and first in the sweep
// order, and a block of unknowns far from it that converges on its own.
// The sweeps never meet a criterion, so the field with its NaN is never
// reported converged.
TEST_F(SorSolve, ANaNChangeIsNotHiddenByLaterFiniteChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        void (*spoil)(ShelfCase&, double);
    };
    const Case cases[] = {
        {"NaN face thickness", [](ShelfCase& c, double x) { c.hu(3, 3) = x; }},
        {"NaN start velocity", [](ShelfCase& c, double x) { c.u(3, 3) = x; }},
        {"NaN drag", [](ShelfCase& c, double x) { c.coefbu(3, 3) = x; }},
    };
    draggy_shelf(26u);
    const auto block = [](int i, int j) { return i >= 10 && i <= 20 && j >= 10 && j <= 18; };
    number_faces(
        *st_, *c_, [&](int i, int j) { return (i == 3 && j == 3) || block(i, j); }, block);
    ASSERT_EQ(st_->modvaskvardyn.muind(3, 3), 1);
    const auto clean = *c_;
    // Unspoilt, the block and the lone face converge.
    EXPECT_EQ(sor(1, 2, 2), 2);
    EXPECT_LT(st_->saved.dosparse_sor.ITERSUR, 800);
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        *c_ = clean;
        cs.spoil(*c_, nan);
        EXPECT_EQ(sor(1, 2, 2), 1);
        EXPECT_EQ(st_->saved.dosparse_sor.ITERSUR, 800);
        EXPECT_TRUE(std::isnan(c_->u(3, 3)));
        EXPECT_TRUE(std::isfinite(c_->u(15, 14)));
    }
}

// One u and one v unknown at the same position, coupled almost as strongly
// as each is held (C1 much smaller than C2), all neighbours fixed at 0: the
// relaxation creeps towards 0 by about 2 % a sweep, which is accepted as a
// poor result at sweep 90, except in the first passes.
class SorPoor : public SorSolve {
protected:
    void SetUp() override {
        SorSolve::SetUp();
        set_uniform_grid(*st_, 8, 8, 10.0);
        auto& c = *c_;
        testsupport::random_fields(c, 25u);
        c.coef1.fill(0.0);
        c.coef2.fill(0.0);
        c.coef1(4, 4) = kEps * 100.0;
        c.coef2(4, 4) = 100.0;
        c.coefbu.fill(0.0);
        c.coefbv.fill(0.0);
        c.dhsu.fill(0.0);
        c.dhsv.fill(0.0);
        number_faces(
            *st_, c, [](int i, int j) { return i == 4 && j == 4; }, [](int i, int j) { return i == 4 && j == 4; });
    }
    void start() {
        c_->u.fill(0.0);
        c_->v.fill(0.0);
        c_->u(4, 4) = 100.0;
        c_->v(4, 4) = 100.0;
    }
    static constexpr double kEps = 0.008;
};

TEST_F(SorPoor, PoorResultsAcceptedAtNinetySweepsAndCountedInTheFinalPasses) {
    sor(1, 1, 2);
    out_.clear();
    struct Case {
        i32 p, po, sweeps;
    };
    for (const auto& cs : {Case{2, 1, 90}, Case{1, 2, 90}, Case{2, 2, 90}}) {
        start();
        EXPECT_EQ(sor(cs.p, cs.po, 2), 2);
        EXPECT_EQ(st_->saved.dosparse_sor.ITERSUR, cs.sweeps);
    }
    // Only the final-stage solve was counted: 10 + 1.
    EXPECT_EQ(st_->saved.dosparse_sor.ICONVWARN, 11);
    EXPECT_EQ(out_, "");
    // The first passes take no poor result: they sweep on until 0.1 is met.
    start();
    sor(1, 1, 2);
    EXPECT_NE(st_->saved.dosparse_sor.ITERSUR, 90);
    // The tenth counted one writes the line and restarts the count.
    st_->saved.dosparse_sor.ICONVWARN = 19;
    start();
    out_.clear();
    sor(2, 2, 2);
    EXPECT_EQ(st_->saved.dosparse_sor.ICONVWARN, 0);
    const std::string prefix = "doSPARSE poor convergence: zdumax, itersur:";
    ASSERT_EQ(out_.size(), prefix.size() + 10);
    EXPECT_EQ(out_.substr(0, prefix.size()), prefix);
    EXPECT_EQ(out_.substr(prefix.size() + 1, 1), ".");  // F5.3 of a change between 0.01 and 0.04
    EXPECT_EQ(out_.substr(prefix.size() + 5), "  90\n");
}

// Single-row and single-column grids: the tridiagonal solve against a dense
// LU solve of the rows that the sparse solve assembles for the same line
// (no corner coefficients, the other component 0 and without unknowns).
class LineSolve : public ShelfSolve {
protected:
    void line(bool along_x, int len, unsigned seed, int first, int last) {
        set_uniform_grid(*st_, along_x ? len : 1, along_x ? 1 : len, 20000.0);
        testsupport::random_fields(*c_, seed);
        c_->coef2.fill(0.0);
        (along_x ? c_->v : c_->u).fill(0.0);
        number_faces(
            *st_, *c_, [&](int i, int j) { return along_x && j == 1 && i >= first && i <= last; },
            [&](int i, int j) { return !along_x && i == 1 && j >= first && j <= last; });
    }
    void tridia(bool along_x) {
        auto& c = *c_;
        auto& d = st_->modvaskvardyn;
        out_ += capture_stdout([&] {
            if (along_x) {
                ice::dotridia(*st_, c.u, c.uschoof, c.fschoofu, c.hu, c.dhsu, c.coef1, c.coefbu, c.ud, d.muind, c.n);
            } else {
                ice::dotridia2(*st_, c.v, c.vschoof, c.fschoofv, c.hv, c.dhsv, c.coef1, c.coefbv, c.vd, d.mvind, c.n);
            }
        });
    }
};

TEST_F(LineSolve, RowAndColumnMatchADenseSolveOfTheSparseRows) {
    for (const bool along_x : {true, false}) {
        SCOPED_TRACE(along_x ? "dotridia" : "dotridia2");
        line(along_x, 14, along_x ? 31u : 32u, 2, 11);
        ASSERT_EQ(c_->n, 10);
        (along_x ? c_->fschoofu : c_->fschoofv)(along_x ? 5 : 1, along_x ? 1 : 5) = 0.4;
        (along_x ? c_->uschoof : c_->vschoof)(along_x ? 5 : 1, along_x ? 1 : 5) = 350.0;
        const auto start = *c_;
        ASSERT_EQ(solve(1, 1), 0);  // assembles the rows
        const auto& s = st_->saved.dosparse;
        const std::size_t n = static_cast<std::size_t>(c_->n);
        std::vector<double> a(n * n, 0.0), b(n);
        for (int k = 1; k <= c_->n; ++k) {
            b[static_cast<std::size_t>(k - 1)] = s.RHS(k);
            for (int m = 1; m <= ice::kShelfEntries; ++m)
                if (s.JCOEF(k, m) != 0)
                    a[static_cast<std::size_t>(k - 1) * n + static_cast<std::size_t>(s.JCOEF(k, m) - 1)] += s.COEF(k, m);
        }
        const auto x = testsupport::dense_solve(a, b);
        *c_ = start;
        tridia(along_x);
        EXPECT_EQ(out_.find("warning"), std::string::npos);
        const auto& num = along_x ? st_->modvaskvardyn.muind : st_->modvaskvardyn.mvind;
        for (int m = 1; m <= 13; ++m) {
            const int i = along_x ? m : 1, j = along_x ? 1 : m;
            const auto& vel = along_x ? c_->u : c_->v;
            const auto& old = along_x ? start.u : start.v;
            if (const int k = num(i, j); k > 0) {
                EXPECT_NEAR(vel(i, j), x[static_cast<std::size_t>(k - 1)], 1e-11 * std::fabs(x[static_cast<std::size_t>(k - 1)]) + 1e-12);
            } else {
                EXPECT_EQ(vel(i, j), old(i, j));
            }
        }
    }
}

// Diagonals below 1e-6 in magnitude: the line of each and the value raised
// to 1e-6 with its sign (0, and so -0, to +1e-6).
TEST_F(LineSolve, SmallDiagonalsAreReportedAndRaised) {
    line(true, 14, 33u, 1, 13);
    ASSERT_EQ(c_->n, 13);
    c_->coef1(3, 1) = c_->coef1(4, 1) = 0.0;
    c_->coefbu(3, 1) = 0.0;
    c_->coef1(12, 1) = c_->coef1(13, 1) = 0.0;
    c_->coefbu(12, 1) = 4.5e-7;
    tridia(true);
    EXPECT_EQ(out_, golden("tridia warnings"));
    EXPECT_EQ(st_->saved.dotridia.ATRI(3), 1e-6);
    EXPECT_EQ(st_->saved.dotridia.ATRI(12), -1e-6);
}

TEST_F(LineSolve, TooManyPointsStop) {
    line(true, 14, 34u, 2, 11);
    const auto r = run_child([&] {
        auto& c = *c_;
        ice::dotridia(*st_, c.u, c.uschoof, c.fschoofu, c.hu, c.dhsu, c.coef1, c.coefbu, c.ud,
                      st_->modvaskvardyn.muind, 50001);
    });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, golden("tridia stop") + " ERROR:::*** Error in tridia_i: Too many points.\n");
}

}  // namespace
