#include "dynamics/newdelt.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr double kIceMantle = 0.27575757575757576;  // ice / mantle density
constexpr double kSeaIce = 1.1296703296703297;      // sea water / ice density (1028/910)
constexpr double kOtherDomainTau = 4000.0;          // yr; relaxation time of domains other than 1
constexpr int kLogChannel = 70;                     // time-step change log: 70 + ki

}  // namespace

void setbed(double& rk1, double& rk2, double& rk3, double& rk4, double tau, double delt,
            const DomArr<std::int32_t>& itop, std::int32_t i100, std::int32_t ki) {
    double T = ki == 1 ? tau : kOtherDomainTau;
    if (i100 == 1) T = 100.0;
    if (itop(ki) >= 0) {
        // Crank-Nicolson over one step of dp/dt = -(p - p_eq)/T.
        const double c = delt * (-1.0 / T);
        const double d = 1.0 - c / 2.0;
        rk1 = (1.0 + c / 2.0) / d;
        rk2 = ((-1.0 / T) * (-kIceMantle) * delt * 0.5) / d;
        rk3 = rk2;
        rk4 = -c / d;
    } else {
        rk1 = 0.0;
        rk2 = 0.0;
        rk3 = 0.0;
        rk4 = 1.0;
    }
}

void newdelt(ModelState& st, double dtnew, double t, std::int32_t ki, std::int32_t iprint) {
    auto& cv = st.modcorevar;
    auto& lg = st.modicelegacy;
    cv.delt = dtnew;
    lg.ntice = nint(cv.dlong / cv.delt);
    if (std::abs(cv.dlong - lg.ntice * cv.delt) > 0.0001) {
        fio::write_list(fio::kStdout, {"newd error, ", cv.delt, " step does not go into ", t});
        fio::write_list(fio::kStdout, {"probably need to increase integer multiplier  in newdelt",
                                       lg.ntice * cv.delt, cv.dlong});
        outerr("pORVSIAcomp/newdelt, timestep too small for given multiplier");
    }
    if (cv.dlong >= cv.tf - cv.t0) {
        // The whole run fits in one long step.
        lg.nclim = 1;
        lg.ntice = nint((cv.tf - cv.t0) / cv.delt);
    }
    setbed(lg.rk1, lg.rk2, lg.rk3, lg.rk4, lg.tau, cv.delt, st.modtopo.itop, 0, ki);
    if (iprint == 1) {
        fio::write_list(fio::kStdout, {"nclim,ntice ", lg.nclim, lg.ntice});
        fio::write_list(fio::kStdout, {"delt of ice model changed to ", cv.delt, "at time ", t, ki});
        fio::write_list(kLogChannel + ki, {int_trunc(t / 100.0 - 0.1), cv.delt});
        fio::flush(fio::kStdout);
    }
}

void relaxbed(ModelState& st, std::int32_t ki, const HaloMap<double>& Hn1, HaloMap<double>& hb) {
    const auto& lg = st.modicelegacy;
    // A relaxation time of 0 or below relaxes the bed away from its
    // equilibrium (domains other than 1 relax in 4000 years).
    if (ki == 1 && !relaxtimeok(lg.tau)) outerr(kTauMessage);
    // A relaxation time so short that it overwhelms the step gives no finite
    // coefficients; relaxing with them would put NaN into the bed and from
    // there into the restart file.
    if (!(std::isfinite(lg.rk1) && std::isfinite(lg.rk2) && std::isfinite(lg.rk3) && std::isfinite(lg.rk4)))
        outerr("local bed relaxation: no finite relaxation coefficients, the relaxation time tau must be > 0");
    const auto& h = st.modicefields.h;
    auto& hp = st.modicefields.hp;
    const auto& hpo = st.modtopo.hpo;
    const auto& hpiso = st.modtopo.hpiso;
    const auto& sl = st.modcorevar.sealev;
    const int nip = st.modgridm.nip, njp = st.modgridm.njp;
    const int itop = st.modtopo.itop(ki);
    const double rk1 = lg.rk1, rk2 = lg.rk2, rk3 = lg.rk3, rk4 = lg.rk4;
    // One relaxation per attempt, on its first sub-step, with the
    // coefficients of a single ice time step: over a long step of ntice
    // sub-steps the bed moves by one time step's worth of relaxation. This
    // slow bed response is the model's own and is kept deliberately.
    if (itop >= 1 && itop <= 3) {
        // Toward the input bed under the load change with respect to it.
        const double K = (rk2 + rk3) / 2.0;
        for (int j = 0; j <= njp; ++j) {
            for (int i = 0; i <= nip; ++i) {
                const double p = hp(i, j);
                const double g = kSeaIce * hpo(i, j, ki);    // thickness afloat in the input water depth
                const double f = kSeaIce * (p + sl(i, j, ki));  // thickness afloat at the current bed
                const double S = h(i, j) + Hn1(i, j);
                double L;
                if (g < 1.0) L = std::max(S, 2.0 * f);
                else if (S / 2.0 > f) L = S - 2.0 * g;  // grounded ice
                else L = 2.0 * (f - g);                  // floating ice or open water
                const double pn = rk1 * p + rk4 * hpo(i, j, ki) + K * L;
                hp(i, j) = std::abs(pn) < 1e-18 ? 0.0 : pn;
            }
        }
    } else {
        // Toward the ice-free equilibrium bed under the whole ice load.
        for (int j = 0; j <= njp; ++j) {
            for (int i = 0; i <= nip; ++i) {
                const double pn = rk1 * hp(i, j) + rk2 * Hn1(i, j) + rk3 * h(i, j) + rk4 * hpiso(i, j, ki);
                hp(i, j) = std::abs(pn) < 1e-18 ? 0.0 : pn;
            }
        }
    }
    for (int j = kHalo.lo; j <= kHalo.hi; ++j)
        for (int i = kHalo.lo; i <= kHalo.hi; ++i) hb(i, j) = -hp(i, j);
}

}  // namespace ice
