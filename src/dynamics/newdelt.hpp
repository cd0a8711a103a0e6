// The ice time step and the local bed relaxation. newdelt is the one place
// where the ice time step changes: it sets modcorevar.delt, the number of
// sub-steps of a long step and the relaxation coefficients, and reports the
// change on the console and in the time-step change log (channel 70 + ki).
// The bed relaxes locally toward its equilibrium under the ice load with the
// relaxation time of the run script (Crank-Nicolson over one ice time step).
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Sets the ice time step to dtnew for the long step that starts at t (yr) on
// domain ki: modcorevar.delt, modicelegacy.ntice (and nclim = 1 when the whole
// run fits in one long step) and the relaxation coefficients rk1..rk4. A
// step that does not divide the long step to 0.0001 yr stops the run.
// iprint 1 reports the change (console and channel 70 + ki).
void newdelt(ModelState& st, double dtnew, double t, std::int32_t ki, std::int32_t iprint);

// The relaxation coefficients of domain ki for the step delt: relaxation
// time tau on domain 1, 4000 yr on any other (100 yr when i100 is 1); a
// negative topography option itop(ki) makes every relaxation set the bed to
// its target depth.
void setbed(double& rk1, double& rk2, double& rk3, double& rk4, double tau, double delt,
            const DomArr<std::int32_t>& itop, std::int32_t i100, std::int32_t ki);

// The relaxation time of the local bed relaxation (run-script record B4) is
// a finite time above 0; the run stops with kTauMessage otherwise, when the
// relaxation is on.
inline bool relaxtimeok(double tau) { return tau > 0.0 && std::isfinite(tau); }
inline constexpr std::string_view kTauMessage =
    "local bed relaxation (run-script record B4): the relaxation time tau must be > 0";

// One relaxation of the working bed depth modicefields.hp of domain ki over
// columns 0..nip, rows 0..njp, with the coefficients of one ice time step,
// from the thickness h (modicefields.h) and Hn1 of the sub-step; then the bed
// elevation hb = -hp over the whole halo grid. Topography options 1 to 3
// relax toward the input bed under the load change with respect to it, any
// other toward the ice-free equilibrium bed under the whole load. Stops with
// kTauMessage when domain 1's relaxation time is not above 0, and when the
// coefficients are not finite.
void relaxbed(ModelState& st, std::int32_t ki, const HaloMap<double>& Hn1, HaloMap<double>& hb);

}  // namespace ice
