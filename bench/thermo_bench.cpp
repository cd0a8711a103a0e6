// Time of one temperature step on a full 160 x 160 domain of thick ice: a
// dome 500 to 3000 m thick with a slow radial flow, deformation heating near
// the base and basal frictional heating, stepped by 2 years as the domain
// step would at a thermodynamics step ratio giving 2-year steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/thermo.hpp"

namespace {

struct Domain {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    std::unique_ptr<ice::FaceLev> uold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::FaceLev> vold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::HaloMap<double>> a = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::CellMap<double>> hfill = std::make_unique<ice::CellMap<double>>();  // lake fill, 0

    // patchy: about one cell in four (at random) holds thin ice, so that the
    // thick columns come in short runs, as in a young ice sheet.
    explicit Domain(bool patchy = false) {
        ice::ModelState& s = *st;
        const int n = 160;
        const double dx = 20000.0;
        auto& g = s.modgridm;
        g.ni = g.nj = n;
        g.nip = g.njp = n + 1;
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                g.dxg(i, j) = g.dyg(i, j) = g.dysg(i, j) = dx;
                g.darea(i, j) = dx * dx;
                s.modbedtherm.ghf(i, j, 1) = 0.05 * 31556926.0;
            }
        for (int j = 0; j <= n; ++j) g.sinp(j) = 1.0;
        s.modflags.ifhead = 0;
        s.modflags.ifsetthermbedtype = 0;
        fio::attach_input_text(fio::kStdin, "3.0\n\n\n\n", "run script");
        ice::bedtinit(s, 1, 0);
        s.modicetherm.tmax = 0.0;

        const double c = 0.5 * (n + 1);
        for (int j = 0; j <= n + 1; ++j)
            for (int i = 0; i <= n + 1; ++i) {
                const double x = (i - c) / c, y = (j - c) / c;
                const double r2 = std::min(1.0, 0.5 * (x * x + y * y));
                double H = 500.0 + 2500.0 * std::sqrt(1.0 - r2);
                const unsigned hash = (static_cast<unsigned>(i) * 73856093u) ^ (static_cast<unsigned>(j) * 19349663u);
                if (patchy && (hash * 2654435761u) >> 30 == 0) H = 30.0;
                s.modicefields.h(i, j) = H;
                s.modicefields.hp(i, j) = 0.0;
                (*a)(i, j) = H;
                for (int k = 1; k <= 65; ++k)
                    s.modicetherm.tit(i, j, k) = -30.0 + 25.0 * (k - 1) / 64.0;
                for (int m = 1; m <= 17; ++m) s.modicetherm.tit(i, j, 65 + m) = -5.0 + 0.5 * m;
                if (i >= 1 && j >= 1 && i <= n && j <= n) {
                    s.modtsurf.tsurf(i, j) = -30.0;
                    s.modvaskvardyn.heatb(i, j) = 2.0e5 * r2;
                }
            }
        for (int k = 1; k <= 65; ++k) {
            const double shape = 1.0 - std::pow((k - 1) / 64.0 - 1.0, 4.0);
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const double x = (i + 0.5 - c) / c, y = (j + 0.5 - c) / c;
                    s.modiceuv.u(i, j, k) = 40.0 * x * shape;
                    s.modiceuv.v(i, j, k) = 40.0 * y * shape;
                    s.modicetherm.heati(i, j, k) = k > 55 ? 2.0e4 : 0.0;
                }
        }
        *uold = s.modiceuv.u;
        *vold = s.modiceuv.v;
    }

    void step(double dt) {
        ice::ModelState& s = *st;
        ice::thermo(s, s.modicefields.hp, s.modicefields.h, *a, s.modiceuv.u, s.modiceuv.v, *uold, *vold, dt,
                    *hfill, s.modcorevar.sealev, 1, 0, 1, 0, 11);
    }
};

void BM_ThermoStep160(benchmark::State& state) {
    Domain d;
    const double dt = static_cast<double>(state.range(0));
    d.step(dt);  // first call records the thickness
    for (auto _ : state) {
        d.step(dt);
        benchmark::DoNotOptimize(d.st->modicetherm.tit.data());
    }
    state.SetLabel("160 x 160 thick ice");
}
BENCHMARK(BM_ThermoStep160)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The same 2-year step with the thick columns worked one at a time (1), in
// groups by the portable kernel (2), by the AVX2 kernel (3, where the
// processor has it; else the portable one) or by the AVX-512 kernel (4,
// where the processor has it; else the next narrower one).
void BM_ThermoStep160Columns(benchmark::State& state) {
    Domain d;
    d.st->saved.thermo.COLUMNS = static_cast<std::int32_t>(state.range(0));
    d.step(2.0);
    for (auto _ : state) {
        d.step(2.0);
        benchmark::DoNotOptimize(d.st->modicetherm.tit.data());
    }
}
BENCHMARK(BM_ThermoStep160Columns)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The same with the thick columns in short runs between thin ones, by path.
void BM_ThermoStep160ShortRuns(benchmark::State& state) {
    Domain d(true);
    d.st->saved.thermo.COLUMNS = static_cast<std::int32_t>(state.range(0));
    d.step(2.0);
    for (auto _ : state) {
        d.step(2.0);
        benchmark::DoNotOptimize(d.st->modicetherm.tit.data());
    }
}
BENCHMARK(BM_ThermoStep160ShortRuns)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// One nested step of one 2000 m column with its data in cache: assembly
// (alternately the first nested step of a sub-step, with the horizontal
// advection, and a later one), completion and solve.
void BM_OneColumnNestedStep(benchmark::State& state) {
    Domain d;
    ice::ModelState& s = *d.st;
    auto& mx = s.modtmtrx;
    auto& r = s.saved.thermo.TMTRX4;
    auto& T = s.modicetherm.tit;
    double fb = 0.0;
    ice::WColumn w;
    auto coef = [&](int n, int i, int j) {
        ice::comptcoef(s, mx.tmtrx1, mx.tmtrx2, mx.tmtrx3, r, fb, T, *d.a, s.modicefields.h, 2000.0, s.modiceuv.u,
                       s.modiceuv.v, *d.uold, *d.vold, w, 2.0, n, 1, 1, i, j, 1, 0, -1.0);
    };
    for (int j = 1; j <= 80; ++j) coef(0, 1, j);  // the window of row 80
    int n = 1;
    for (auto _ : state) {
        coef(n, 80, 80);
        ice::completetmtrx(s, mx.tmtrx1, mx.tmtrx2, r, T, -30.0, 2.0, 2.2e6, 80, 80, 1);
        std::int32_t kTpm = 0;
        ice::solvmtrx(s, T, kTpm, mx.tmtrx1, mx.tmtrx2, mx.tmtrx3, r, -1.74, 80, 80, 65);
        n = n == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_OneColumnNestedStep);

}  // namespace

BENCHMARK_MAIN();
