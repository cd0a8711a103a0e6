// The coupled two-dimensional ice flow against independent truth: a freely
// floating shelf strip spreading in plane flow through the whole hybrid
// step, against the closed-form spreading rate of an unconfined shelf; and
// the mass budget of a coupled run with an ice cap, a shelf, a calving
// front and fixed-balance cells over a long step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "dynamics/calctop.hpp"
#include "dynamics/hybridicestep.hpp"
#include "dynamics/icedynorv.hpp"
#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/dyn_grid.hpp"

namespace {

using ice::ModelState;

constexpr double kRhoG = 8927.1;                   // Pa/m, ice weight per metre of thickness
constexpr double kFloatMove = 0.11478599221789887;  // 1 - 910/1028

// The rate-factor table of the hybrid-step tests: 2.4e-17 exp(0.12 T) Pa-3
// yr-1 below the melting point (T relative to it, 0.01 degree steps from
// -80), the melting-point value above.
double table_factor(double T) { return 2.4e-17 * std::exp(0.12 * std::min(T, 0.0)); }

constexpr double kFnflow = 5.0;  // flow enhancement of the parameter file

void common_setup(ModelState& s) {
    s.modflags.ifhead = 0;
    s.modbeddrag.powb = 3;
    s.modinparm.rmu = 1.0;
    s.modinparm.fslid = 0.7;
    s.modinparm.subensztrampf = 1.0;
    s.modinparm.subenswtbmn = 0.5;
    s.modinparm.subensexp = 10.0;
    s.modinparm.fnflow = kFnflow;
    s.modcorevar.newrun(1) = 0;
    s.modnewdelt.stpfmin = 0.004;
    auto& r = s.modicerheology;
    r.dta = 0.01;
    for (int k = 0; k <= ice::nAexpmx; ++k) r.arrhen(k) = table_factor(-80.0 + 0.01 * k);
}

int hybrid_step(ModelState& st, std::string& out) {
    int ierr = -1;
    out.clear();
    fio::capture_output(fio::kStdout, &out);
    ice::hybridicestep(st, st.domwork, ierr, 1);
    fio::capture_output(fio::kStdout, nullptr);
    return ierr;
}

// ---------------------------------------------------------------------------
// A freely floating shelf strip: rows 2..nj-1 hold 400 m of ice over a bed
// 2000 m deep, from column 2 to column ni-1, with open ocean in the outer
// columns beyond its two calving fronts; rows 1 and nj are land 500 m high
// that the shelf's surface does not reach, so the faces to them carry no
// flow and the corners beside them no shear stress: the shelf spreads in
// plane flow along the rows, u(x) and v = 0. The column is at -20 degrees
// relative to the melting point in every layer (the temperatures follow
// the pressure-melting slope), so every layer has the factor A(-20) and the
// shelf's stiffness the enhancement fEnhShelf = 0.48696/fnflow + 0.51304.
// The strain rate of such a shelf is
//   du/dx = A fEnhShelf (rho g (1 - rho/rho_w) H / 4)^3,
// the depth-integrated membrane stress 2 H tau_xx balancing the push
// rho g (1 - rho/rho_w) H^2 / 2 of the calving front at every cross-section.

constexpr int kSNi = 12, kSNj = 6;
constexpr double kSDx = 10000.0;
constexpr double kSH = 400.0;
constexpr double kTc = -20.0;

double shelf_rate() {
    const double fshelf = 0.48696 / kFnflow + 0.51304;  // 0.610432
    return table_factor(kTc) * fshelf * std::pow(kRhoG * kFloatMove * kSH / 4.0, 3);
}

std::unique_ptr<ModelState> shelf_state() {
    auto st = testsupport::dyn_state(kSNi, kSNj, kSDx);
    auto& s = *st;
    auto& w = s.domwork;
    common_setup(s);
    s.modcorevar.delt = 0.1;
    w.tstmp = 0.1;
    w.tnew = 1000.3;
    w.ifnewtvask = 0;
    for (int j = 0; j <= kSNj + 1; ++j)
        for (int i = 0; i <= kSNi + 1; ++i) {
            const bool land = j <= 1 || j >= kSNj;
            const bool shelf = !land && i >= 2 && i <= kSNi - 1;
            w.hb(i, j) = land ? 500.0 : -2000.0;
            w.Hn1(i, j) = shelf ? kSH : 0.0;
            s.modbeddrag.cbeddragstore(i, j, 1) = 0.5;
            for (int k = 0; k <= 13; ++k) w.tvask(i, j, k) = kTc - 0.00087 * kSH * s.modvaskgrid.zeta(k);
        }
    s.modmbshare.agd.fill(0.0);
    return st;
}

// The hybrid steps start from rest and carry their velocities from step to
// step, the shelf held at its thickness, until a step changes no velocity
// by more than 1e-3 m/yr (the viscosity iteration of one step stops at a
// change of 10 m/yr, so this takes a few dozen steps). Tolerance: the
// solves stop at a relative residual ||b - Ax|| / ||b|| of 4e-5 (the first
// pass of each velocity iteration, the only pass once the velocities have
// settled), and b is the push of the 8 front faces. The depth-integrated
// stress of a cross-section is the push of the nearer front plus the
// residuals of the at most 6 rows between them: wrong by at most
// sqrt(8 x 6) x 4e-5 = 2.8e-4 of the push, and the strain rate, which goes
// with the cube of the stress, by at most 8.3e-4. The drag that floating
// faces keep, 0.001 Pa yr/m, takes about 2e-5 of the push at the middle of
// the shelf (some 1e-4 in the strain rate). So 1e-3. (A rigid drift of the
// whole shelf is held only by that drag, so it is left to the solver's
// tolerance: the strain rates are checked, not the velocities.)
TEST(FloatingShelf, SpreadsAtTheRateOfAnUnconfinedShelf) {
    auto st = shelf_state();
    auto& s = *st;
    auto& w = s.domwork;
    auto& uv = s.modiceuv;
    const double rate = shelf_rate();  // 1.44e-3 /yr
    std::string out;
    bool settled = false;
    for (int n = 1; n <= 60 && !settled; ++n) {
        for (int j = 2; j <= kSNj - 1; ++j)
            for (int i = 2; i <= kSNi - 1; ++i) w.Hn1(i, j) = kSH;
        const auto u0 = std::make_unique<ice::FaceMap<double>>(uv.uat);
        const auto v0 = std::make_unique<ice::FaceMap<double>>(uv.vat);
        ASSERT_EQ(hybrid_step(s, out), 0) << out;
        double change = 0.0;
        for (int j = 0; j <= kSNj; ++j)
            for (int i = 0; i <= kSNi; ++i)
                change = std::max({change, std::fabs(uv.uat(i, j) - (*u0)(i, j)), std::fabs(uv.vat(i, j) - (*v0)(i, j))});
        settled = change < 1e-3;
        w.tnew += 0.1;
    }
    ASSERT_TRUE(settled);
    // Every cell of every row spreads at the same rate, from one front to
    // the other.
    for (int j = 2; j <= kSNj - 1; ++j) {
        for (int i = 2; i <= kSNi - 1; ++i) {
            const double e = (uv.uat(i, j) - uv.uat(i - 1, j)) / kSDx;
            EXPECT_NEAR(e, rate, 1e-3 * rate) << i << "," << j;
        }
        EXPECT_LT(uv.uat(1, j), 0.0);
        EXPECT_GT(uv.uat(kSNi - 1, j), 0.0);
    }
    // Plane flow: no flow across the rows (the solver's tolerance of the
    // front speed of 72 m/yr) and none into the land.
    for (int j = 1; j <= kSNj - 1; ++j)
        for (int i = 1; i <= kSNi; ++i) EXPECT_LT(std::fabs(uv.vat(i, j)), 1e-4 * 72.0) << i << "," << j;
    for (int i = 1; i <= kSNi; ++i) {
        EXPECT_EQ(uv.vat(i, 1), 0.0);
        EXPECT_EQ(uv.vat(i, kSNj - 1), 0.0);
    }
}

// ---------------------------------------------------------------------------
// The mass budget of a coupled run: 16 x 9 cells of 20 km, an ice cap of up
// to 865 m on land that falls from 200 m to 20 m above sea level (columns
// 4..8), a floating shelf of 400 m over a bed 600 m deep beyond its
// grounding line (columns 9..11), open ocean beyond the calving front. The
// ocean around the shelf holds a fixed balance of -100 m/yr and the outer
// ring -200 m/yr, so what flows into them is taken away by the balance;
// everywhere else the net balance is the snowfall of 0.5 m/yr less the
// basal melt (0.02 m/yr on land, 0.3 under the shelf). The base is at
// -30 degrees, so the cap does not slide; the shelf is solved with the
// shelf-flow equations, the grounding line gets its flux, the front cells
// their fill fraction. Over a long step of 10 hybrid steps of 0.5 yr the
// ice volume changes by the snowfall on the ice and the land, less the
// basal melt, less what flows into the fixed-balance cells (their balance
// deficit): no cell holds floating ice thin enough to be removed, so there
// is no other sink.

constexpr int kBNi = 16, kBNj = 9;
constexpr double kBDx = 20000.0;

struct Budget {
    std::unique_ptr<ModelState> st = testsupport::dyn_state(kBNi, kBNj, kBDx);
    // The outer ring, and the open ocean beside and beyond the shelf.
    static bool fixed(int i, int j) {
        const bool inner = i >= 2 && i <= kBNi - 1 && j >= 2 && j <= kBNj - 1;
        return !inner || (i >= 9 && (i >= 12 || j == 2 || j == kBNj - 1));
    }
    Budget() {
        auto& s = *st;
        common_setup(s);
        s.modcorevar.delt = 0.5;
        s.domwork.tstmp = 0.5;
        s.domwork.ifnewtvask = 1;
        for (int j = 0; j <= kBNj + 1; ++j)
            for (int i = 0; i <= kBNi + 1; ++i) {
                const bool sheet = i >= 4 && i <= 8 && j >= 3 && j <= kBNj - 2;
                const bool shelf = i >= 9 && i <= 11 && j >= 3 && j <= kBNj - 2;
                const double hb = i <= 8 ? 380.0 - 45.0 * i : -600.0;
                s.modicefields.hp(i, j) = -hb;
                s.domwork.hb(i, j) = hb;
                double H = 0.0;
                if (sheet) H = 900.0 - 70.0 * std::abs(i - 5.5) - 60.0 * std::abs(j - 5.0);
                if (shelf) H = 400.0;
                s.modicefields.h(i, j) = H;
                s.modbeddrag.cbeddragstore(i, j, 1) = 0.0;
            }
        for (int j = 1; j <= kBNj; ++j)
            for (int i = 1; i <= kBNi; ++i) {
                const bool inner = i >= 2 && i <= kBNi - 1 && j >= 2 && j <= kBNj - 1;
                // Snowfall over land and shelf, a fixed balance of -100 m/yr
                // on the open ocean, -200 m/yr on the outer ring.
                s.modmbpass.agdm(i, j) = !inner ? -200.0 : (fixed(i, j) ? -100.0 : 0.5);
                s.modgb.gb(i, j) = fixed(i, j) ? 0.0 : (i <= 8 ? -0.02 : -0.3);
                s.modbeddrag.hbstd(i, j, 1) = 30.0;
                for (int k = 1; k <= ice::NCZ; ++k) s.modicetherm.tit(i, j, k) = -30.0;
            }
    }
    double volume(const ice::HaloMap<double>& H) const {
        double v = 0.0;
        for (int j = 1; j <= kBNj; ++j)
            for (int i = 1; i <= kBNi; ++i) v += st->modgridm.darea(i, j) * H(i, j);
        return v;
    }
};

TEST(CoupledBudget, VolumeChangeIsTheBalanceTakenLessTheOutflow) {
    Budget b;
    auto& s = *b.st;
    auto& w = s.domwork;
    const double dt = s.modcorevar.delt;
    std::string out;
    const double v0 = b.volume(s.modicefields.h);
    double gain = 0.0, melt = 0.0, calved = 0.0, ring = 0.0;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // The sub-step of the domain step: surface and flotation, the net
        // balance (surface plus basal), the hybrid step, the new thickness.
        w.tnew = 2010.0 + dt * n;
        ice::calctop(s, s.modicefields.h, w.Hn1, w.hdn);
        ASSERT_FALSE(ice::icefree(s));
        const double vbefore = b.volume(w.Hn1);
        ASSERT_EQ(hybrid_step(s, out), 0) << out;
        ice::calctop(s, w.Hn1, s.modicefields.h, w.hdn);
        double taken = 0.0;
        for (int j = 1; j <= kBNj; ++j)
            for (int i = 1; i <= kBNi; ++i) {
                const double a = s.modgridm.darea(i, j) * dt;
                const double bc = s.modvaskvardyn.budgcons(i, j);
                taken += a * bc;
                if (Budget::fixed(i, j)) {
                    // What flowed in was taken away by the balance: nothing stays.
                    EXPECT_EQ(s.modicefields.h(i, j), 0.0) << i << "," << j;
                    EXPECT_LE(bc, 0.0);
                    (i == 1 || i == kBNi || j == 1 || j == kBNj ? ring : calved) -= a * bc;
                } else {
                    // Everywhere else the whole balance is taken.
                    EXPECT_EQ(bc, s.modmbshare.agd(i, j)) << i << "," << j;
                    gain += a * s.modmbpass.agdm(i, j);
                    melt -= a * s.modgb.gb(i, j);
                }
            }
        EXPECT_NEAR(b.volume(w.Hn1) - vbefore, taken, 1e-12 * v0);
    }
    const double dv = b.volume(s.modicefields.h) - v0;
    EXPECT_NEAR(dv, gain - melt - calved - ring, 1e-12 * v0);
    // Every term is far above the tolerance of 1e-12 of the volume (10 m3):
    // gain 6.4e10 m3, basal melt 1.1e10, calved at the front 3e10 (the thin
    // ice on the land beside the ring hardly moves).
    EXPECT_GT(calved, 1e9);
    EXPECT_GE(ring, 0.0);
    EXPECT_GT(melt, 1e9);
    EXPECT_GT(std::fabs(dv), 1e9);
    // The flow reached the front: a shelf beyond the grounding line with
    // shelf-flow unknowns and grounding-line weights.
    int floating = 0, weighted = 0;
    for (int j = 1; j <= kBNj; ++j)
        for (int i = 1; i <= kBNi; ++i) {
            if (s.modicefields.h(i, j) > 100.0 && s.moddiagno.iffloat(i, j) == 1) ++floating;
            if (s.saved.icedyn.FSCHOOFU(i, j) > 0.0) ++weighted;
        }
    EXPECT_GE(floating, 15);
    EXPECT_GT(weighted, 0);
}

}  // namespace
