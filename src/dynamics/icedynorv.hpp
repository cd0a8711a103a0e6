// The domain step: one long step of one ice-sheet domain. It restores the
// domain's stored state into the working state, fixes the ice time step of
// the long step (time-step table, step factor, flow-speed limit), runs the
// sub-steps that fill the long step and stores the working state back. A
// sub-step refreshes the surface mass balance at its own cadence, derives
// surface and flotation, decides whether the domain holds ice, relaxes the
// bed on its first sub-step when that is chosen, runs the hybrid dynamics
// step and, at the temperature-step cadence, the three-dimensional
// velocities, the strain heating and the temperature step; sub-steps that end
// on whole model years feed the surge diagnostics. A failed hybrid step is
// met by the time-step control: the long step is redone from the stored state
// with half the step, or the failed sub-step is accepted, or the run stops.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Advances domain ki over the long step starting at tstart (yr), which ends
// modicelegacy.ntice ice steps later (tstart + modcorevar.dlong).
//   nthermr     the run script's temperature-step ratio (ice steps per
//               temperature step; 0 or less: temperatures not stepped)
//   ibcx, ibcy  the run script's boundary-condition codes; not used
void icedynorv(ModelState& st, std::int32_t nthermr, const DomArr<std::int32_t>& ibcx,
               const DomArr<std::int32_t>& ibcy, std::int32_t ki, double tstart);

// Net balance and ice-free test of one sub-step over the active cells of the
// current domain, row by row: modmbshare.agd = modmbpass.agdm + modgb.gb;
// a cell with less than 1e-18 m of ice, no gain and four edge neighbours
// below 1e-18 m (cells cleared earlier in the sweep included) is set to 0 in
// modicefields.h. Returns true when no cell holds more than 0.02 m of ice or
// gains more than 0.01 m/yr.
bool icefree(ModelState& st);

}  // namespace ice
