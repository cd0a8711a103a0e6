// Time of one shelf-flow solve of a large system (11093 unknowns, about a
// fifth of the capacity, kept at the size of earlier figures) on a 160 x 160
// grid: a marine ice sheet whose floating shelves (no drag) and fast-sliding
// grounded margins carry the unknowns, viscosities varying over an order of
// magnitude. The system is assembled
// once by dosparse; each iteration of a benchmark solves it from rest, with
// our SSOR-preconditioned BiCGSTAB and GMRES(5) at the last pass's
// tolerance, and, for comparison, with Eigen's BiCGSTAB preconditioned by
// an incomplete LU with thresholding (its factorisation counted, since every
// solve of a run has a new matrix) to the same relative residual.
#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "dynamics/dosparse.hpp"
#include "fio/fio.hpp"
#include "solver/krylov.hpp"
#include "state/modelstate.hpp"

namespace {

using ice::FaceMap;

constexpr int kUnknowns = 11093;

struct Fields {
    FaceMap<double> u, v, uschoof, vschoof, fschoofu, fschoofv, hu, hv, dhsu, dhsv, coef2, coefbu, coefbv, ud, vd;
    ice::CellMap<double> coef1;
};

// The assembled system, kept in the model state's storage.
struct ShelfSystem {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    std::unique_ptr<Fields> f = std::make_unique<Fields>();
    int n = 0;

    ShelfSystem() {
        ice::ModelState& s = *st;
        const int ng = 160;
        const double dx = 20000.0;
        auto& g = s.modgridm;
        g.ni = g.nj = ng;
        g.nip = g.njp = ng + 1;
        for (auto* a : {&g.dxg, &g.dyg}) a->fill(dx);
        for (auto* a : {&g.dxu, &g.dyu, &g.dxv, &g.dyv, &g.dxc, &g.dyc}) a->fill(dx);

        std::mt19937 rng(42u);
        auto uni = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        // Ice thickness of a dome with a ring of shelves, and the viscosity
        // coefficients (viscosity times thickness) that go with it.
        auto thick = [](int i, int j) {
            const double x = (i - 80.5) / 80.0, y = (j - 80.5) / 80.0;
            return 200.0 + 3000.0 * std::fmax(0.0, 1.0 - x * x - y * y);
        };
        auto floating = [](int i, int j) {
            const double x = (i - 80.5) / 80.0, y = (j - 80.5) / 80.0;
            const double r = std::sqrt(x * x + y * y) + 0.08 * std::sin(7.0 * std::atan2(y, x));
            return r > 0.62 && r < 0.95;
        };
        auto& fl = *f;
        for (int j = 0; j <= ng; ++j)
            for (int i = 0; i <= ng; ++i) {
                const double h = thick(std::max(i, 1), std::max(j, 1));
                if (i >= 1 && j >= 1) fl.coef1(i, j) = h * 1e7 * std::exp(uni(-1.2, 1.2));
                fl.coef2(i, j) = h * 1e7 * std::exp(uni(-1.2, 1.2));
                const bool fu = floating(i, j) && floating(std::min(i + 1, ng), j);
                const bool fv = floating(i, j) && floating(i, std::min(j + 1, ng));
                fl.coefbu(i, j) = fu ? 0.0 : uni(5.0, 50.0);
                fl.coefbv(i, j) = fv ? 0.0 : uni(5.0, 50.0);
                fl.hu(i, j) = h;
                fl.hv(i, j) = h;
                fl.dhsu(i, j) = uni(-2e-4, 2e-4);
                fl.dhsv(i, j) = uni(-2e-4, 2e-4);
                fl.ud(i, j) = uni(0.0, 20.0);
                fl.vd(i, j) = uni(0.0, 20.0);
                fl.u(i, j) = 0.0;
                fl.v(i, j) = 0.0;
            }
        // Unknowns: the shelf faces and, inward of them, the fast margin,
        // up to kUnknowns, numbered as the hybrid core numbers them.
        auto shelfy = [&](int i, int j) {
            const double x = (i - 80.5) / 80.0, y = (j - 80.5) / 80.0;
            const double r = std::sqrt(x * x + y * y) + 0.08 * std::sin(7.0 * std::atan2(y, x));
            return r > 0.42 && r < 0.95;
        };
        auto& mu = s.modvaskvardyn.muind;
        auto& mv = s.modvaskvardyn.mvind;
        for (int j = 2; j <= ng - 1; ++j)
            for (int i = 2; i <= ng - 1; ++i) {
                if (i < ng - 1 && n < kUnknowns && shelfy(i, j) && shelfy(i + 1, j)) mu(i, j) = ++n;
                if (j < ng - 1 && n < kUnknowns && shelfy(i, j) && shelfy(i, j + 1)) mv(i, j) = ++n;
            }
        // One solve assembles the system (and writes the banner).
        std::string sink;
        fio::capture_output(fio::kStdout, &sink);
        ice::i32 flag = 0;
        ice::dosparse(s, fl.u, fl.v, fl.uschoof, fl.vschoof, fl.fschoofu, fl.fschoofv, fl.hu, fl.hv, fl.dhsu,
                      fl.dhsv, fl.coef1, fl.coef2, fl.coefbu, fl.coefbv, fl.ud, fl.vd, mu, mv, n, 2, 2, flag);
        fio::capture_output(fio::kStdout, nullptr);
    }

    ice::solver::PrimaryMatrix matrix() const {
        const auto& d = st->saved.dosparse;
        return {ice::NNDIM, n, ice::kShelfEntries, d.COEF.data(), d.JCOEF.data()};
    }
    std::span<const double> rhs() const {
        return {st->saved.dosparse.RHS.data(), static_cast<std::size_t>(n)};
    }
};

ShelfSystem& shelf() {
    static ShelfSystem s;
    return s;
}

void ours(benchmark::State& state, ice::solver::Accelerator acc, double omega) {
    ShelfSystem& s = shelf();
    ice::solver::Settings set{acc, 160, 1e-5, 5, omega};
    std::vector<double> x(static_cast<std::size_t>(s.n));
    auto work = s.st->saved.dosparse.WKSP.flat();
    ice::solver::Result r;
    for (auto _ : state) {
        std::fill(x.begin(), x.end(), 0.0);
        r = ice::solver::solve(s.matrix(), s.rhs(), x, set, work, s.st->saved.dosparse.IWKSP.flat());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = s.n;
    state.counters["iterations"] = r.iterations;
    state.counters["residual"] = r.stop_value;
    state.counters["status"] = r.status;
}

void BM_Bicgstab(benchmark::State& state) { ours(state, ice::solver::Accelerator::bicgstab, 1.55); }
void BM_Gmres5(benchmark::State& state) { ours(state, ice::solver::Accelerator::gmres, 1.45); }

struct EigenSystem {
    Eigen::SparseMatrix<double, Eigen::RowMajor> a;
    Eigen::VectorXd b;
    explicit EigenSystem(const ShelfSystem& s) : a(s.n, s.n) {
        const auto& d = s.st->saved.dosparse;
        std::vector<Eigen::Triplet<double>> t;
        for (int k = 1; k <= s.n; ++k)
            for (int m = 1; m <= ice::kShelfEntries; ++m)
                if (d.JCOEF(k, m) != 0) t.emplace_back(k - 1, d.JCOEF(k, m) - 1, d.COEF(k, m));
        a.setFromTriplets(t.begin(), t.end());
        b = Eigen::Map<const Eigen::VectorXd>(d.RHS.data(), s.n);
    }
};

using EigenSolver = Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>>;

void report(benchmark::State& state, const EigenSystem& e, const EigenSolver& solver, const Eigen::VectorXd& x) {
    state.counters["unknowns"] = static_cast<double>(e.b.size());
    state.counters["iterations"] = static_cast<double>(solver.iterations());
    state.counters["residual"] = (e.b - e.a * x).norm() / e.b.norm();
}

// Factorisation and solve, as every solve of a run would need.
void BM_EigenBicgstabIlut(benchmark::State& state) {
    const EigenSystem e(shelf());
    Eigen::VectorXd x;
    EigenSolver solver;
    for (auto _ : state) {
        solver.setTolerance(1e-5);
        solver.setMaxIterations(160);
        solver.compute(e.a);
        x = solver.solve(e.b);
        benchmark::DoNotOptimize(x.data());
    }
    report(state, e, solver, x);
}

// The solve alone, the factorisation made once beforehand.
void BM_EigenBicgstabIlutSolveOnly(benchmark::State& state) {
    const EigenSystem e(shelf());
    Eigen::VectorXd x;
    EigenSolver solver;
    solver.setTolerance(1e-5);
    solver.setMaxIterations(160);
    solver.compute(e.a);
    for (auto _ : state) {
        x = solver.solve(e.b);
        benchmark::DoNotOptimize(x.data());
    }
    report(state, e, solver, x);
}

BENCHMARK(BM_Bicgstab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gmres5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenBicgstabIlut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenBicgstabIlutSolveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
