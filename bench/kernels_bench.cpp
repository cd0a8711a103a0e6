// Time of the per-sub-step kernels of the hybrid core on a full 160 x 160
// domain: a marine ice sheet (a dome 3000 m thick grounded on a bed that
// falls from 500 m above to 1500 m below sea level, a floating shelf
// around it, a till belt, a basal temperature field from frozen to
// temperate) with a flow field that stretches, shears and slides.
//   Coefficients  basecoef (sliding coefficients, grounded fractions) and
//                 one first pass of setcoefs (viscosity, drag, membrane stress)
//   Setcoefs      one later pass of setcoefs with the sliding coefficients
//                 unchanged, as in the velocity iterations of a hybrid step
//   Setarh        the layer flow factor of every ice cell
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "dynamics/basecoef.hpp"
#include "dynamics/flowfactor.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/setcoefs.hpp"
#include "fio/fio.hpp"
#include "square_grid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace {

constexpr int kN = 160;
constexpr double kDx = 20000.0;

struct Marine {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    struct Fields {
        ice::HaloMap<double> h, hb;
        ice::HaloVask tv;
        ice::CellMap<double> coef1;
        ice::FaceMap<double> coef2, coefbu, coefbv, ua, va, ud, vd, uiz, viz, hu, hv;
        ice::CellMap<ice::i32> maskh;
        ice::FaceMap<ice::i32> maskc;
    };
    std::unique_ptr<Fields> f = std::make_unique<Fields>();

    Marine() {
        ice::ModelState& s = *st;
        bench::square_grid(s, kN, kDx);
        s.modflags.ifhead = 0;
        s.modbeddrag.powb = 2;
        s.modinparm.fslid = 0.7;
        s.modinparm.rmu = 0.5;
        s.modinparm.subenswtbmn = 0.25;
        s.modinparm.subensztrampf = 1.0;
        s.modinparm.subensexp = 28.0;
        s.modinparm.fnflow = 5.0;
        s.modicetherm.tmax = 0.0;
        auto& rh = s.modicerheology;
        rh.dta = 0.01;
        for (int n = 0; n <= 10000; ++n) rh.arrhen(n) = 1e-18 * std::exp(std::min(n, 8000) / 1000.0);

        const double c = 0.5 * (kN + 1);
        for (int j = 0; j <= kN + 1; ++j)
            for (int i = 0; i <= kN + 1; ++i) {
                const double x = (i - c) / c, y = (j - c) / c;
                const double r = std::sqrt(x * x + y * y);
                const double bed = 500.0 - 2000.0 * r;
                f->hb(i, j) = bed;
                double H = r < 0.8 ? 3000.0 * std::sqrt(1.0 - r / 0.8) + 200.0 : (r < 1.0 ? 400.0 : 0.0);
                if (i == 0 || j == 0 || i == kN + 1 || j == kN + 1) H = 0.0;
                f->h(i, j) = H;
                s.modbeddrag.cbeddragstore(i, j, 1) = (r > 0.4 && r < 0.6) ? 1.0 : (r > 0.6 ? 0.5 : 0.0);
                for (int k = 0; k <= 13; ++k)
                    f->tv(i, j, k) = -30.0 + (30.0 - 0.00087 * H * s.modvaskgrid.zeta(k)) * s.modvaskgrid.zeta(k) * r;
            }
        for (int j = 1; j <= kN; ++j)
            for (int i = 1; i <= kN; ++i) {
                s.modvaskvardyn.hbsd(i, j) = 50.0;
                s.modgb.gb(i, j) = -0.001 * ((i + j) % 5);
            }

        auto& hy = s.modvaskvarhydrol;
        ice::findwater(s, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, f->h, f->hb,
                       s.modcorevar.sealev, 111);
        ice::setarh(s, f->h, f->tv);
        ice::basecoef(s, f->h, f->hb, f->tv, f->tv, s.modcorevar.sealev, 1.0, 111);

        // Masks of the core: ice cells, faces, corners; the shelf-flow
        // unknowns at every third active face.
        auto& vd = s.modvaskvardyn;
        for (int j = 1; j <= kN; ++j)
            for (int i = 1; i <= kN; ++i) f->maskh(i, j) = f->h(i, j) > 0.0 ? 1 : 0;
        int n = 0;
        for (int j = 1; j <= kN; ++j)
            for (int i = 1; i <= kN; ++i) {
                if (i < kN && f->maskh(i, j) + f->maskh(i + 1, j) == 2) {
                    vd.masku(i, j) = 1;
                    if (++n % 3 == 0) vd.muind(i, j) = n;
                }
                if (j < kN && f->maskh(i, j) + f->maskh(i, j + 1) == 2) {
                    vd.maskv(i, j) = 1;
                    if (++n % 3 == 0) vd.mvind(i, j) = n;
                }
                if (i < kN && j < kN)
                    f->maskc(i, j) = f->maskh(i, j) * f->maskh(i + 1, j) * f->maskh(i, j + 1) * f->maskh(i + 1, j + 1);
            }
        for (int j = 0; j <= kN; ++j)
            for (int i = 0; i <= kN; ++i) {
                const double x = (i - c) / c, y = (j - c) / c;
                f->ua(i, j) = 300.0 * x * (1.0 + 0.3 * y);
                f->va(i, j) = 300.0 * y - 50.0 * x;
                f->ud(i, j) = 0.3 * f->ua(i, j);
                f->vd(i, j) = 0.3 * f->va(i, j);
                f->uiz(i, j) = 0.4 * f->ua(i, j);
                f->viz(i, j) = 0.4 * f->va(i, j);
                f->hu(i, j) = std::max(1.0, 0.5 * (f->h(i, j) + f->h(std::min(i + 1, kN + 1), j)));
                f->hv(i, j) = std::max(1.0, 0.5 * (f->h(i, j) + f->h(i, std::min(j + 1, kN + 1))));
            }
    }

    void coefficients() {
        ice::basecoef(*st, f->h, f->hb, f->tv, f->tv, st->modcorevar.sealev, 1.0, 111);
        setcoefs(1);
    }
    void setcoefs(int pass) {
        ice::ModelState& s = *st;
        auto& hy = s.modvaskvarhydrol;
        auto& vd = s.modvaskvardyn;
        ice::setcoefs(s, f->coef1, f->coef2, f->coefbu, f->coefbv, f->maskh, s.modvaskvartherm.arhap,
                      f->h, vd.hbsd, hy.hw, vd.masku, vd.maskv, f->ua, f->va, f->ud, f->vd, hy.fracgu, hy.fracgv,
                      f->uiz, f->viz, vd.sih, vd.siu, vd.siv, f->hu, f->hv, hy.crhu, hy.crhv, vd.muind, vd.mvind,
                      f->maskc, pass);
    }
};

void Coefficients(benchmark::State& state) {
    Marine m;
    for (auto _ : state) {
        m.coefficients();
        benchmark::DoNotOptimize(m.f->coefbu(80, 80));
    }
}
BENCHMARK(Coefficients)->Unit(benchmark::kMicrosecond);

void Setcoefs(benchmark::State& state) {
    Marine m;
    m.coefficients();
    for (auto _ : state) {
        m.setcoefs(2);
        benchmark::DoNotOptimize(m.f->coefbu(80, 80));
    }
}
BENCHMARK(Setcoefs)->Unit(benchmark::kMicrosecond);

void Setarh(benchmark::State& state) {
    Marine m;
    for (auto _ : state) {
        ice::setarh(*m.st, m.f->h, m.f->tv);
        benchmark::DoNotOptimize(m.st->modvaskvartherm.arhap(80, 80));
    }
}
BENCHMARK(Setarh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The kernels' first-call lines go to standard output; keep them out of
    // the benchmark's report.
    std::string sink;
    fio::capture_output(fio::kStdout, &sink);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
