// The hybrid step: one ice time step of the current domain with the hybrid
// shallow-ice/shallow-shelf core. It prepares what the core needs in a fixed
// order (the VASK grid on the first call, the switches that decide which core
// failures count, the sub-grid bed relief, the VASK temperatures when they
// are stale, the ocean mask and water column, the pressure surface, the layer
// flow factors, the sliding coefficients and grounded fractions, the
// next-to-ocean flags and the sub-grid calving front), runs the core, checks
// its result and copies the basal and depth-averaged velocities into levels
// 65 and 2 of the three-dimensional velocities.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;
struct DomainWork;

// Advances w.Hn1, w.hdn, modiceuv.uat, modiceuv.vat and the velocity parts
// of w by modcorevar.delt from the sub-step that ends at w.tnew. ierr out:
// 0 success, 1 a shelf-flow solve failed (possible only when the candidate
// step w.tstmp is at least 0.025 yr), 2 the result check failed.
void hybridicestep(ModelState& st, DomainWork& w, std::int32_t& ierr, std::int32_t ki);

}  // namespace ice
