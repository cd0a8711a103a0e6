// Time of one hybrid step on a 160 x 160 marine domain (an ice sheet on a
// bed that deepens seaward, draining into a floating shelf with a few
// thousand shelf-flow unknowns), and its split: the viscosity and drag
// coefficients, one sparse shelf-flow solve, the implicit thickness step and
// the three-dimensional velocities on the VASK levels.
//
// The Grown benchmarks take the state of a real run instead: the example's
// 160 x 160 variant continued for one long step from the restart file named
// by the environment variable ICESHEET_GROWN_STATE (a grown ice sheet, such
// as the spin-up file square160.fort.31 that bench/compare_outputs.sh
// --spinup keeps; its start time is read from the .time file beside it).
// The set-up writes the run's inputs with examples/make_inputs.py (python3)
// into a temporary folder and runs the model's own start-up and one domain
// step there (a few seconds); each timed hybrid step then starts from a copy
// of that state. Without the variable these benchmarks are skipped. They
// run with subnormals flushed to zero, as the model does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/harlin.hpp"
#include "dynamics/basecoef.hpp"
#include "dynamics/calctop.hpp"
#include "dynamics/flowfactor.hpp"
#include "dynamics/hybridicestep.hpp"
#include "dynamics/icedynorv.hpp"
#include "dynamics/icestep.hpp"
#include "dynamics/leveltransfer.hpp"
#include "dynamics/dosparse.hpp"
#include "dynamics/schoofgl.hpp"
#include "dynamics/setcoefs.hpp"
#include "dynamics/vaskcompuv.hpp"
#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "square_grid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace {

// Builds one marine model state on first use, advances it by a single hybrid step and lets the
// five benchmarks share it until the process ends. That setup step fills the face numbering, which
// nothing else here sets and which the narrower benchmarks hand to their kernels. BM_HybridStep is
// registered first and moves the shared state on, so the later benchmarks start from what it left,
// or from the setup step if a filter skips it.
constexpr int kN = 160;
constexpr double kDx = 20000.0;

struct Marine {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    std::string sink;

    Marine() {
        ice::ModelState& s = *st;
        fio::reset();
        // Model text goes into sink from here on, which keeps it out of the benchmark report.
        fio::capture_output(fio::kStdout, &sink);
        bench::square_grid(s, kN, kDx);
        s.modflags.ifhead = 0;
        s.modbeddrag.powb = 3;
        s.modinparm.rmu = 1.0;
        s.modinparm.fslid = 0.01;
        s.modinparm.subensztrampf = 1.0;
        s.modinparm.subenswtbmn = 0.5;
        s.modinparm.subensexp = 10.0;
        s.modinparm.fnflow = 5.0;
        s.modcorevar.delt = 0.5;
        s.modcorevar.newrun(1) = 0;
        s.modnewdelt.stpfmin = 0.004;
        // Rate-factor table: a plain Arrhenius law up to the melting point.
        auto& r = s.modicerheology;
        r.dta = 0.01;
        for (int k = 0; k <= ice::nAexpmx; ++k) {
            // The 0.01 spacing must agree with dta. Entry 0 is -80 degrees, entry 5500 is -25 with
            // a factor of 2.4e-16 * exp(-3), and from entry 8000 on the temperature stays at 0.
            const double t = std::min(-80.0 + 0.01 * k, 0.0);
            r.arrhen(k) = 2.4e-16 * std::exp(0.12 * t);
        }
        s.modicetherm.tmax = 0.0;

        // Bed elevation falling from 600 m in the west to -1200 m in the
        // east; an ice sheet up to 3000 m thick over the western 95 columns,
        // a 500 m shelf over the next 45 in the middle rows, open ocean
        // beyond; hard bed under the sheet, till beyond.
        auto& w = s.domwork;
        for (int j = 0; j <= kN + 1; ++j)
            for (int i = 0; i <= kN + 1; ++i) {
                w.hb(i, j) = 600.0 - 12.0 * i;
                // hp is the bed with its sign turned: at i = 100, hb is -600 and hp is +600.
                s.modicefields.hp(i, j) = -w.hb(i, j);
                // The test on y below keeps the shelf to rows 57 to 104, since row 57 gives -0.294
                // and row 56 gives -0.306.
                const double y = (j - 80.5) / 80.0;
                double H = 0.0;
                if (i >= 2 && i <= 95 && j >= 2 && j <= kN - 1) {
                    const double x = (i - 2.0) / 94.0;
                    H = std::max(0.0, 3000.0 * std::sqrt(std::max(0.0, 1.0 - x * x)) * (1.0 - 0.6 * y * y));
                    // The floor sets the ice front: at i = 95 on the centre line the profile gives
                    // only about 436 m, which becomes 900 m, next to the 500 m shelf.
                    H = std::max(H, 900.0);
                } else if (i > 95 && i <= 140 && std::fabs(y) < 0.3) {
                    H = 500.0;
                }
                w.Hn1(i, j) = H;
                s.modbeddrag.cbeddragstore(i, j, 1) = i > 95 ? 1.0 : 0.0;
            }
        for (int j = 1; j <= kN; ++j)
            for (int i = 1; i <= kN; ++i) {
                s.modbeddrag.hbstd(i, j, 1) = 50.0;
                s.modmbshare.agd(i, j) = 0.2;
                // Linear in the level index, from -25 at k = 1 to -5 at k = 65.
                for (int k = 1; k <= ice::NCZ; ++k) s.modicetherm.tit(i, j, k) = -25.0 + 20.0 * (k - 1) / 64.0;
            }
        w.tstmp = 0.5;
        w.tnew = 1000.5;
        w.ifnewtvask = 1;
        int ierr = 0;
        // Runs after every input above is set; muind and mvind, from which the solve takes its
        // size, are filled here.
        ice::hybridicestep(s, w, ierr, 1);
    }
    // The destructor body runs before the members go, so the capture lets go of sink while the
    // string still exists.
    ~Marine() { fio::capture_output(fio::kStdout, nullptr); }
};

Marine& marine() {
    // Built at the first call, which the benchmarks make ahead of their timing loops, so setup is
    // not timed.
    static Marine m;
    return m;
}

void BM_HybridStep(benchmark::State& state) {
    auto& m = marine();
    auto& s = *m.st;
    auto& w = s.domwork;
    // A copy of the starting thickness, put back before each step so that the ice does not drift
    // as the iteration count grows. Velocities and other fields are not put back and carry over.
    const auto H = w.Hn1;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Hn1 = H;
        m.sink.clear();
        state.ResumeTiming();
        int ierr = 0;
        // Model time moves on by delt even though the thickness is put back, so no step repeats an
        // earlier time.
        w.tnew += 0.5;
        ice::hybridicestep(s, w, ierr, 1);
        benchmark::DoNotOptimize(w.Hn1);
        // The highest face number in either map serves as the number of unknowns; clearing n first
        // makes the counter describe the last step.
        n = 0;
        for (int j = 0; j <= kN; ++j)
            for (int i = 0; i <= kN; ++i) n = std::max({n, s.modvaskvardyn.muind(i, j), s.modvaskvardyn.mvind(i, j)});
    }
    state.counters["unknowns"] = n;
}
BENCHMARK(BM_HybridStep)->Unit(benchmark::kMillisecond);

void BM_Coefficients(benchmark::State& state) {
    auto& s = *marine().st;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& hy = s.modvaskvarhydrol;
    auto& w = s.domwork;
    for (auto _ : state) {
        ice::setcoefs(s, c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, c.MASKH, s.modvaskvartherm.arhap, w.Hn1,
                      d.hbsd, hy.hw, d.masku, d.maskv, s.modiceuv.uat, s.modiceuv.vat, w.ud, w.vd, hy.fracgu,
                      hy.fracgv, w.uiz, w.viz, d.sih, d.siu, d.siv, c.HU, c.HV, hy.crhu, hy.crhv, d.muind, d.mvind,
                      c.MASKC, 2);
        benchmark::DoNotOptimize(c.COEF1);
    }
}
BENCHMARK(BM_Coefficients)->Unit(benchmark::kMillisecond);

void BM_SparseSolve(benchmark::State& state) {
    auto& s = *marine().st;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& w = s.domwork;
    int n = 0;
    for (int j = 0; j <= kN; ++j)
        for (int i = 0; i <= kN; ++i) n = std::max({n, d.muind(i, j), d.mvind(i, j)});
    // The solver works on copies, so the state's velocities stay as they are. Refilling them with
    // the clock stopped gives each solve the same start; otherwise the next would begin from the
    // previous answer.
    auto u = s.modiceuv.uat;
    auto v = s.modiceuv.vat;
    for (auto _ : state) {
        state.PauseTiming();
        u = s.modiceuv.uat;
        v = s.modiceuv.vat;
        state.ResumeTiming();
        int flag = 0;
        ice::dosparse(s, u, v, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.HU, c.HV, c.DHSU, c.DHSV, c.COEF1,
                      c.COEF2, c.COEFBU, c.COEFBV, w.ud, w.vd, d.muind, d.mvind, n, 2, 2, flag);
        benchmark::DoNotOptimize(u);
    }
    state.counters["unknowns"] = n;
}
BENCHMARK(BM_SparseSolve)->Unit(benchmark::kMillisecond);

void BM_ThicknessStep(benchmark::State& state) {
    auto& s = *marine().st;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& hy = s.modvaskvarhydrol;
    auto& w = s.domwork;
    for (auto _ : state) {
        // Nothing is restored between iterations, so a call sees whatever the one before it left
        // in these arrays.
        ice::icestep(s, c.H0, c.H1, hy.maskwater, c.HU0, c.HV0, c.DHSU0, c.DHSV0, c.DFU0, c.DFV0, c.LHSU, c.LHSV,
                     c.S1A0, c.S1B0, c.S2A0, c.S2B0, d.siu, d.siv, hy.crhu, hy.crhv, w.ud, w.vd, w.uiz, w.viz, w.ub,
                     w.vb, s.modiceuv.uat, s.modiceuv.vat, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, d.masku,
                     d.maskv, d.muind, d.mvind, c.MEDGEU, c.MEDGEV, 0.5, 40000.0);
        benchmark::DoNotOptimize(c.H1);
    }
}
BENCHMARK(BM_ThicknessStep)->Unit(benchmark::kMillisecond);

void BM_VaskVelocities(benchmark::State& state) {
    auto& s = *marine().st;
    auto& w = s.domwork;
    for (auto _ : state) {
        ice::vaskcompuv(s, w.heatvask, w.uvask, w.vvask, w.Hn1, w.hdn, s.modmbshare.agd, s.modgb.gb, w.ub, w.vb,
                        0.5, 0, 111);
        benchmark::DoNotOptimize(w.uvask);
    }
}
BENCHMARK(BM_VaskVelocities)->Unit(benchmark::kMillisecond);

// The grown state of the 160 x 160 variant after one domain step from the
// restart file of ICESHEET_GROWN_STATE; empty when the variable is not set.
struct Grown {
    std::unique_ptr<ice::ModelState> st;    // the state every timed step starts from
    std::unique_ptr<ice::ModelState> work;  // the state a timed step works on
    std::string sink;
    std::string why;  // the reason there is no state
    std::filesystem::path dir;

    Grown() {
        const char* state = std::getenv("ICESHEET_GROWN_STATE");
        if (state == nullptr) {
            why = "ICESHEET_GROWN_STATE (a restart file of the 160 x 160 variant) is not set";
            return;
        }
        const std::filesystem::path restart = std::filesystem::absolute(state);
        std::string t0;
        {
            std::filesystem::path tf = restart;
            tf.replace_extension();  // square160.fort.31 -> square160.fort
            tf.replace_extension(".time");
            std::ifstream in(tf);
            if (!(in >> t0)) {
                why = "no start time in " + tf.string();
                return;
            }
        }
        const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "grown160.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            why = "no temporary folder";
            return;
        }
        dir = tmpl;
        const std::string cmd =
            "python3 '" + (root / "examples/make_inputs.py").string() + "' '" + dir.string() + "' 160 160 >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            why = "make_inputs.py failed";
            return;
        }
        std::filesystem::copy_file(restart, dir / "fort.31");
        // The example's run script for the 160 x 160 grid, one long step
        // from the restart file's time, as bench/compare_outputs.sh writes it.
        std::ifstream in(root / "examples/run.in");
        std::stringstream script;
        std::string line;
        const double t = std::stod(t0);
        while (std::getline(in, line)) {
            if (line.rfind("-120000.0 -115000.0 1 ", 0) == 0) {
                std::ostringstream l;
                l.setf(std::ios::fixed);
                l.precision(1);
                l << t << ' ' << t + 100.0 << " 0 " << line.substr(22);
                line = l.str();
            } else if (line.rfind("0.0 300.0 0.0 200.0 ", 0) == 0) {
                line = "0.0 320.0 0.0 320.0 " + line.substr(20);
            }
            script << line << '\n';
        }
        const std::filesystem::path cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        fio::set_flush_to_zero();
        fio::reset();
        fio::capture_output(fio::kStdout, &sink);
        fio::attach_input_text(fio::kStdin, script.str(), "run.in");
        st = ice::make_model_state();
        ice::ModelState& s = *st;
        ice::harlinstartup(s);
        auto& h = s.saved.harlin;
        ice::cdim(s, 1);
        ice::icedynorv(s, h.stepratio, h.ibcx, h.ibcy, 1, s.modcorevar.t0);
        std::filesystem::current_path(cwd);
        work = ice::make_model_state();
        sink.clear();
    }
    ~Grown() {
        fio::capture_output(fio::kStdout, nullptr);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The working state set for the next sub-step's hybrid step, as the
    // domain step does before it: thickness and surface from the state's
    // thickness, the net balance.
    void prepare() {
        *work = *st;
        ice::ModelState& s = *work;
        ice::calctop(s, s.modicefields.h, s.domwork.Hn1, s.domwork.hdn);
        ice::icefree(s);
        s.domwork.tnew += s.modcorevar.delt;
        sink.clear();
    }
};

Grown& grown() {
    static Grown g;
    return g;
}

// The working state of a Grown benchmark, set for the next sub-step and,
// when `stepped`, after one hybrid step from it (so that the fields the step
// leaves for its parts are there); null, with the benchmark skipped, when
// there is no grown state.
ice::ModelState* grown_work(benchmark::State& state, bool stepped) {
    auto& g = grown();
    if (!g.st) {
        state.SkipWithError(g.why.c_str());
        return nullptr;
    }
    g.prepare();
    if (stepped) {
        int ierr = 0;
        ice::hybridicestep(*g.work, g.work->domwork, ierr, 1);
    }
    return g.work.get();
}

int unknowns(const ice::ModelState& s) {
    int n = 0;
    for (int j = 0; j <= kN; ++j)
        for (int i = 0; i <= kN; ++i) n = std::max({n, s.modvaskvardyn.muind(i, j), s.modvaskvardyn.mvind(i, j)});
    return n;
}

void BM_GrownHybridStep(benchmark::State& state) {
    auto& g = grown();
    if (!g.st) {
        state.SkipWithError(g.why.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        g.prepare();
        state.ResumeTiming();
        int ierr = 0;
        ice::hybridicestep(*g.work, g.work->domwork, ierr, 1);
        benchmark::DoNotOptimize(g.work->domwork.Hn1);
    }
    state.counters["unknowns"] = unknowns(*g.work);
    state.counters["delt"] = g.work->modcorevar.delt;
}
BENCHMARK(BM_GrownHybridStep)->Unit(benchmark::kMillisecond);

void BM_GrownCoefficients(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& hy = s.modvaskvarhydrol;
    auto& w = s.domwork;
    for (auto _ : state) {
        ice::setcoefs(s, c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, c.MASKH, s.modvaskvartherm.arhap, w.Hn1,
                      d.hbsd, hy.hw, d.masku, d.maskv, s.modiceuv.uat, s.modiceuv.vat, w.ud, w.vd, hy.fracgu,
                      hy.fracgv, w.uiz, w.viz, d.sih, d.siu, d.siv, c.HU, c.HV, hy.crhu, hy.crhv, d.muind, d.mvind,
                      c.MASKC, 2);
        benchmark::DoNotOptimize(c.COEF1);
    }
    state.counters["unknowns"] = unknowns(s);
}
BENCHMARK(BM_GrownCoefficients)->Unit(benchmark::kMillisecond);

void BM_GrownThicknessStep(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& hy = s.modvaskvarhydrol;
    auto& w = s.domwork;
    const double delt = s.modcorevar.delt;
    for (auto _ : state) {
        ice::icestep(s, c.H0, c.H1, hy.maskwater, c.HU0, c.HV0, c.DHSU0, c.DHSV0, c.DFU0, c.DFV0, c.LHSU, c.LHSV,
                     c.S1A0, c.S1B0, c.S2A0, c.S2B0, d.siu, d.siv, hy.crhu, hy.crhv, w.ud, w.vd, w.uiz, w.viz, w.ub,
                     w.vb, s.modiceuv.uat, s.modiceuv.vat, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, d.masku,
                     d.maskv, d.muind, d.mvind, c.MEDGEU, c.MEDGEV, delt, 40000.0);
        benchmark::DoNotOptimize(c.H1);
    }
}
BENCHMARK(BM_GrownThicknessStep)->Unit(benchmark::kMillisecond);

void BM_GrownBasecoef(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, false);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& w = s.domwork;
    for (auto _ : state) {
        ice::basecoef(s, w.Hn1, w.hb, w.tvask, w.tvask, s.modcorevar.sealev, s.modcorevar.delt, 111);
        benchmark::DoNotOptimize(s.modvaskvarhydrol.crhu);
    }
}
BENCHMARK(BM_GrownBasecoef)->Unit(benchmark::kMillisecond);

// The grounding-line fluxes between the two velocity iterations, on the
// fields one hybrid step leaves.
void BM_GrownSchoofgl(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& c = s.saved.icedyn;
    auto& d = s.modvaskvardyn;
    auto& hy = s.modvaskvarhydrol;
    auto& w = s.domwork;
    for (auto _ : state) {
        ice::schoofgl(s, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.THETAU, c.THETAV, w.Hn1, w.hdn, w.hb,
                      d.fedge, hy.maskwater, s.modvaskvartherm.arhap, c.S2A0, c.S2B0, d.siu, d.siv, c.LHSU, c.LHSV,
                      hy.crhu, hy.crhv, c.DFU, c.DFV, c.HU, c.HV, d.masku, d.maskv, d.muind, d.mvind, hy.fracgu,
                      hy.fracgv, c.UAGRID, c.VAGRID, w.ud, w.vd, s.modcorevar.sealev, 1, 40000.0);
        benchmark::DoNotOptimize(c.USCHOOF);
    }
}
BENCHMARK(BM_GrownSchoofgl)->Unit(benchmark::kMillisecond);

// The column values of the vertical integral tables that the core reads, on
// their own and (Tables) through the whole tables with their levels and
// layer means, as the three-dimensional velocities work them out.
void BM_GrownColumnIntegrals(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, false);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& c = s.saved.icedyn;
    for (auto _ : state) {
        ice::satable_dyn_columns(s, c.S1A0, c.S1B0, c.S2A0, c.S2B0, s.modvaskvartherm.arh);
        benchmark::DoNotOptimize(c.S2B0);
    }
}
BENCHMARK(BM_GrownColumnIntegrals)->Unit(benchmark::kMillisecond);

void BM_GrownTables(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, false);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& t = s.saved.vaskcompuv;
    for (auto _ : state) {
        ice::satable_dyn(s, t.S1A, t.S2A, t.S3A, t.S1B, t.S2B, t.S3B, s.modvaskvartherm.arh);
        benchmark::DoNotOptimize(t.S2B);
    }
}
BENCHMARK(BM_GrownTables)->Unit(benchmark::kMillisecond);

// The temperature step's three-dimensional velocities and strain heating on
// the VASK levels (Velocities) and their transfer to the 65 ice levels
// (LevelTransfer), as the domain step works them out after a hybrid step.
void BM_GrownVaskVelocities(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& w = s.domwork;
    ice::setarh(s, s.modicefields.h, w.tvask);
    for (auto _ : state) {
        ice::vaskcompuv(s, w.heatvask, w.uvask, w.vvask, s.modicefields.h, w.hdn, s.modmbshare.agd, s.modgb.gb,
                        w.ub, w.vb, s.modcorevar.delt, 0, 111);
        benchmark::DoNotOptimize(w.uvask);
    }
}
BENCHMARK(BM_GrownVaskVelocities)->Unit(benchmark::kMillisecond);

void BM_GrownLevelTransfer(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    auto& w = s.domwork;
    ice::setarh(s, s.modicefields.h, w.tvask);
    ice::vaskcompuv(s, w.heatvask, w.uvask, w.vvask, s.modicefields.h, w.hdn, s.modmbshare.agd, s.modgb.gb, w.ub,
                    w.vb, s.modcorevar.delt, 0, 111);
    for (auto _ : state) {
        ice::vaskgrid2orv(s, s.modiceuv.u, w.uvask, 111);
        ice::vaskgrid2orv(s, s.modiceuv.v, w.vvask, 111);
        ice::vaskgrid2orv(s, s.modicetherm.heati, w.heatvask, 111);
        benchmark::DoNotOptimize(s.modicetherm.heati);
    }
}
BENCHMARK(BM_GrownLevelTransfer)->Unit(benchmark::kMillisecond);

// The flow factors of every cell and layer from the temperatures, with
// their column means for the shelf flow.
void BM_GrownFlowFactors(benchmark::State& state) {
    ice::ModelState* ws = grown_work(state, true);
    if (ws == nullptr) return;
    auto& s = *ws;
    for (auto _ : state) {
        ice::setarh(s, s.domwork.Hn1, s.domwork.tvask);
        benchmark::DoNotOptimize(s.modvaskvartherm.arh);
    }
    // A digest of the bits of the results, to compare two builds by.
    std::uint64_t d = 14695981039346656037ull;
    auto mix = [&d](const auto& a) {
        const auto* b = reinterpret_cast<const unsigned char*>(a.data());
        for (std::size_t n = 0; n < a.size() * sizeof(*a.data()); ++n) d = (d ^ b[n]) * 1099511628211ull;
    };
    mix(s.modvaskvartherm.arh);
    mix(s.modvaskvartherm.arhap);
    char label[32];
    std::snprintf(label, sizeof label, "digest=%016llx", static_cast<unsigned long long>(d));
    state.SetLabel(label);
}
BENCHMARK(BM_GrownFlowFactors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
