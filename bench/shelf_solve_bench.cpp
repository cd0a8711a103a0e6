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
//
// The grown state: the shelf-flow solves of the first hybrid step of a
// continuation of the 160 x 160 variant of the example from a restart file
// of a grown ice sheet (bench/compare_outputs.sh --spinup makes one; the
// file is build/states/square160.fort.31 of the source tree, or the one
// ICESHEET_GROWN_STATE names, with its start time in the .time file beside
// it). The run is made once in process, in a scratch folder, by the model
// itself; a solve hook keeps what each dosparse call of the step is given.
// BM_GrownSolver times the solver alone on the systems of the step, each
// from its own initial guess and with its own settings, BM_GrownDosparse
// the whole dosparse calls (clearing, assembly, solve, copy back) with the
// history set so that each call makes the choice it made in the run. Both
// run with subnormals flushed to zero, as the model does.
#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/harlin.hpp"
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

// ---------------------------------------------------------------------------
// The grown state

namespace fs = std::filesystem;

// What one dosparse call of the run was given, and the system it assembled.
struct GrownCall {
    FaceMap<double> u, v, uschoof, vschoof, fschoofu, fschoofv, hu, hv, dhsu, dhsv, coef2, coefbu, coefbv, ud, vd;
    ice::CellMap<double> coef1;
    FaceMap<ice::i32> muind, mvind;
    int p = 0, po = 0;
    ice::ShelfSolveRequest rq;
    std::vector<double> coef, rhs, x0;  // coef: NNDIM x 9, as dosparse stores it
    std::vector<ice::i32> jcoef;
    ice::ShelfSolveOutcome out;
};

// The solve as dosparse makes it.
ice::ShelfSolveOutcome model_solve(const ice::ShelfSolveRequest& rq, ice::DosparseSaved& s, const double* coef,
                                   const ice::i32* jcoef, const double* rhs, double* x) {
    ice::solver::Settings set;
    set.accelerator = rq.gmres == 1 ? ice::solver::Accelerator::gmres : ice::solver::Accelerator::bicgstab;
    set.itmax = rq.itmax;
    set.zeta = rq.zeta;
    set.ns1 = rq.ns1;
    set.omega = rq.omega;
    const auto n = static_cast<std::size_t>(rq.n);
    const auto r = ice::solver::solve({ice::NNDIM, rq.n, ice::kShelfEntries, coef, jcoef},
                                      std::span<const double>(rhs, n), std::span<double>(x, n), set, s.WKSP.flat(),
                                      s.IWKSP.flat());
    return {r.status, r.iterations, r.stop_value};
}

std::string read_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Subnormals flushed to zero while it lives, as in a run of the model.
struct FlushToZero {
    unsigned old = _mm_getcsr();
    FlushToZero() { fio::set_flush_to_zero(); }
    ~FlushToZero() { _mm_setcsr(old); }
};

struct GrownStep {
    std::unique_ptr<ice::ModelState> st;
    std::vector<std::unique_ptr<GrownCall>> calls;
    std::string error;

    GrownStep() {
        const fs::path src = fs::path(__FILE__).parent_path().parent_path();
        const char* env = std::getenv("ICESHEET_GROWN_STATE");
        const fs::path state = env ? fs::path(env) : src / "build" / "states" / "square160.fort.31";
        std::string base = state.filename().string();
        if (base.size() > 8 && base.ends_with(".fort.31")) base.resize(base.size() - 8);
        const fs::path time = state.parent_path() / (base + ".time");
        if (!fs::exists(state) || !fs::exists(time)) {
            error = "no grown state " + state.string() + " (bench/compare_outputs.sh --spinup makes one)";
            return;
        }
        double t0 = 0.0;
        std::istringstream(read_text(time)) >> t0;
        char tmpl[] = "/tmp/shelf-grown-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (d == nullptr) {
            error = "no scratch folder";
            return;
        }
        const fs::path dir = d;
        const std::string cmd =
            "python3 '" + (src / "examples" / "make_inputs.py").string() + "' '" + dir.string() + "' 160 160 >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            error = "make_inputs.py failed";
            fs::remove_all(dir);
            return;
        }
        fs::copy_file(state, dir / "fort.31");
        // The example's run script on 160 x 160 cells, one long step of 20
        // years from the restart (the shortest whose sub-steps the
        // temperature step ratio divides); the calls of its first sub-step
        // are kept.
        std::istringstream in(read_text(src / "examples" / "run.in"));
        std::string script;
        char span[64];
        std::snprintf(span, sizeof span, "%.1f %.1f 0 ", t0, t0 + 20.0);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("-120000.0 -115000.0 1 ", 0) == 0) line = span + line.substr(22);
            if (line.rfind("0.0 300.0 0.0 200.0 ", 0) == 0) line = "0.0 320.0 0.0 320.0 " + line.substr(20);
            if (line.rfind("1.0 100.0 ", 0) == 0) line = "1.0 20.0  " + line.substr(10);
            script += line + "\n";
        }
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        {
            const FlushToZero ftz;
            st = ice::make_model_state();
            ice::ModelState& m = *st;
            fio::reset();
            std::string sink;
            fio::capture_output(fio::kStdout, &sink);
            fio::attach_input_text(fio::kStdin, script, "run.in");
            double step = std::nan("");
            m.saved.dosparse.solve_hook = [this, &m, &step](const ice::ShelfSolveRequest& rq,
                                                            ice::DosparseSaved& s) {
                if (std::isnan(step)) step = m.domwork.tnew;
                if (m.domwork.tnew != step)
                    return model_solve(rq, s, s.COEF.data(), s.JCOEF.data(), s.RHS.data(), s.VECU.data());
                keep(m, rq, s);
                GrownCall& c = *calls.back();
                c.out = model_solve(rq, s, s.COEF.data(), s.JCOEF.data(), s.RHS.data(), s.VECU.data());
                return c.out;
            };
            ice::harlin(m);
            m.saved.dosparse.solve_hook = nullptr;
            fio::capture_output(fio::kStdout, nullptr);
            fio::reset();
        }
        fs::current_path(old);
        fs::remove_all(dir);
        if (calls.empty()) error = "the step made no shelf-flow solve";
    }

    // Keeps the inputs of the current call. Its velocities are those of the
    // iteration whose values at the faces with an unknown are the initial
    // guess; at the faces without one the two iterations hold the same.
    void keep(ice::ModelState& m, const ice::ShelfSolveRequest& rq, const ice::DosparseSaved& s) {
        auto c = std::make_unique<GrownCall>();
        const auto& ic = m.saved.icedyn;
        const auto& d = m.modvaskvardyn;
        bool first = true;
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                if (d.muind(i, j) > 0 && s.VECU(d.muind(i, j)) != ic.UAGRID(i, j)) first = false;
                if (d.mvind(i, j) > 0 && s.VECU(d.mvind(i, j)) != ic.VAGRID(i, j)) first = false;
            }
        c->u = first ? ic.UAGRID : m.modiceuv.uat;
        c->v = first ? ic.VAGRID : m.modiceuv.vat;
        c->uschoof = ic.USCHOOF;
        c->vschoof = ic.VSCHOOF;
        c->fschoofu = ic.FSCHOOFU;
        c->fschoofv = ic.FSCHOOFV;
        c->hu = ic.HU;
        c->hv = ic.HV;
        c->dhsu = ic.DHSU;
        c->dhsv = ic.DHSV;
        c->coef1 = ic.COEF1;
        c->coef2 = ic.COEF2;
        c->coefbu = ic.COEFBU;
        c->coefbv = ic.COEFBV;
        c->ud = m.domwork.ud;
        c->vd = m.domwork.vd;
        c->muind = d.muind;
        c->mvind = d.mvind;
        c->rq = rq;
        // The tolerance tells the passes.
        c->po = rq.zeta == 4e-5 ? 1 : 2;
        c->p = rq.zeta == 2e-5 ? 1 : c->po;
        const auto* cf = s.COEF.data();
        const auto* jc = s.JCOEF.data();
        const std::size_t all = static_cast<std::size_t>(ice::NNDIM) * ice::kShelfEntries;
        c->coef.assign(cf, cf + all);
        c->jcoef.assign(jc, jc + all);
        c->rhs.assign(s.RHS.data(), s.RHS.data() + rq.n);
        c->x0.assign(s.VECU.data(), s.VECU.data() + rq.n);
        calls.push_back(std::move(c));
    }

    long unknowns() const {
        long n = 0;
        for (const auto& c : calls) n += c->rq.n;
        return n;
    }
};

GrownStep& grown() {
    static GrownStep g;
    return g;
}

void grown_counters(benchmark::State& state, const GrownStep& g, long iterations, long unknown_iterations) {
    state.counters["solves"] = static_cast<double>(g.calls.size());
    state.counters["unknowns"] = static_cast<double>(g.unknowns()) / static_cast<double>(g.calls.size());
    state.counters["iterations"] = static_cast<double>(iterations);
    // Time per unknown and iteration (ns).
    state.counters["ns_per_unknown_it"] = benchmark::Counter(static_cast<double>(unknown_iterations) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

// The solver alone on every system of the step, from its initial guess.
void BM_GrownSolver(benchmark::State& state) {
    GrownStep& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const FlushToZero ftz;
    auto& s = g.st->saved.dosparse;
    std::vector<std::vector<double>> x;
    for (const auto& c : g.calls) x.push_back(c->x0);
    long its = 0, uits = 0;
    bool same = true;
    for (auto _ : state) {
        its = uits = 0;
        for (std::size_t k = 0; k < g.calls.size(); ++k) {
            const GrownCall& c = *g.calls[k];
            std::copy(c.x0.begin(), c.x0.end(), x[k].begin());
            const auto r = model_solve(c.rq, s, c.coef.data(), c.jcoef.data(), c.rhs.data(), x[k].data());
            same = same && r.ier == c.out.ier && r.iterations == c.out.iterations &&
                   std::memcmp(&r.stop_value, &c.out.stop_value, sizeof(double)) == 0;
            its += r.iterations;
            uits += static_cast<long>(r.iterations) * c.rq.n;
        }
        benchmark::DoNotOptimize(x.data());
    }
    grown_counters(state, g, its, uits);
    if (!same) state.SkipWithError("a solve differs from the run's");
}

// The dosparse calls of the step, each with the history that makes the
// choice of accelerator, relaxation and restart depth it made in the run.
void BM_GrownDosparse(benchmark::State& state) {
    GrownStep& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const FlushToZero ftz;
    ice::ModelState& m = *g.st;
    auto& s = m.saved.dosparse;
    std::string sink;
    fio::capture_output(fio::kStdout, &sink);
    std::vector<FaceMap<double>> u, v;
    for (const auto& c : g.calls) {
        u.push_back(c->u);
        v.push_back(c->v);
    }
    long its = 0, uits = 0;
    bool same = true;
    for (auto _ : state) {
        its = uits = 0;
        for (std::size_t k = 0; k < g.calls.size(); ++k) {
            GrownCall& c = *g.calls[k];
            state.PauseTiming();
            u[k] = c.u;
            v[k] = c.v;
            s.NJOLD = m.modgridm.nj;
            s.ISTART = 0;
            s.IFGMRESFAIL = c.rq.omega == 1.37 ? 1 : 0;
            s.IFLOWOMEGACNT = c.rq.gmres == 1 && c.rq.omega != 1.55 ? 1 : 32;
            s.OMEGA = c.rq.ns1 == 10 ? 1.37 : 1.45;
            ice::i32 flag = c.rq.gmres == 1 && c.rq.omega == 1.55 ? 1 : 0;
            const ice::i32 cnt = s.ICNTSPSITER;
            state.ResumeTiming();
            ice::dosparse(m, u[k], v[k], c.uschoof, c.vschoof, c.fschoofu, c.fschoofv, c.hu, c.hv, c.dhsu, c.dhsv,
                          c.coef1, c.coef2, c.coefbu, c.coefbv, c.ud, c.vd, c.muind, c.mvind, c.rq.n, c.p, c.po,
                          flag);
            const int it = s.ICNTSPSITER - cnt;
            same = same && (flag == 0) == (c.out.ier == 0) && (flag != 0 || it == c.out.iterations);
            its += it;
            uits += static_cast<long>(it) * c.rq.n;
        }
        benchmark::DoNotOptimize(u.data());
        sink.clear();
    }
    fio::capture_output(fio::kStdout, nullptr);
    grown_counters(state, g, its, uits);
    if (!same) state.SkipWithError("a call differs from the run's");
}

// The dosparse calls of the step without their solves (clearing, assembly,
// initial guess, copy back): the solve hook answers with the run's outcome
// and leaves the initial guess as the solution. The first round checks that
// each assembled system is the run's, bit for bit.
void BM_GrownAssembly(benchmark::State& state) {
    GrownStep& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const FlushToZero ftz;
    ice::ModelState& m = *g.st;
    auto& s = m.saved.dosparse;
    std::string sink;
    fio::capture_output(fio::kStdout, &sink);
    std::vector<FaceMap<double>> u, v;
    for (const auto& c : g.calls) {
        u.push_back(c->u);
        v.push_back(c->v);
    }
    const GrownCall* current = nullptr;
    bool check = true, same = true;
    s.solve_hook = [&](const ice::ShelfSolveRequest& rq, ice::DosparseSaved& sv) {
        const GrownCall& c = *current;
        if (check) {
            const std::size_t all = static_cast<std::size_t>(ice::NNDIM) * ice::kShelfEntries;
            const auto n = static_cast<std::size_t>(rq.n);
            same = same && std::memcmp(sv.COEF.data(), c.coef.data(), all * sizeof(double)) == 0 &&
                   std::memcmp(sv.JCOEF.data(), c.jcoef.data(), all * sizeof(ice::i32)) == 0 &&
                   std::memcmp(sv.RHS.data(), c.rhs.data(), n * sizeof(double)) == 0 &&
                   std::memcmp(sv.VECU.data(), c.x0.data(), n * sizeof(double)) == 0;
        }
        return c.out;
    };
    for (auto _ : state) {
        for (std::size_t k = 0; k < g.calls.size(); ++k) {
            GrownCall& c = *g.calls[k];
            current = &c;
            s.NJOLD = m.modgridm.nj;
            s.ISTART = 0;
            s.IFGMRESFAIL = 0;
            s.IFLOWOMEGACNT = 32;
            ice::i32 flag = 0;
            ice::dosparse(m, u[k], v[k], c.uschoof, c.vschoof, c.fschoofu, c.fschoofv, c.hu, c.hv, c.dhsu, c.dhsv,
                          c.coef1, c.coef2, c.coefbu, c.coefbv, c.ud, c.vd, c.muind, c.mvind, c.rq.n, c.p, c.po,
                          flag);
        }
        check = false;
        benchmark::DoNotOptimize(u.data());
        sink.clear();
    }
    s.solve_hook = nullptr;
    fio::capture_output(fio::kStdout, nullptr);
    state.counters["solves"] = static_cast<double>(g.calls.size());
    if (!same) state.SkipWithError("an assembled system differs from the run's");
}

BENCHMARK(BM_GrownSolver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrownDosparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrownAssembly)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Bicgstab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gmres5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenBicgstabIlut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenBicgstabIlutSolveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
