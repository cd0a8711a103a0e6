// The idealised climate: surface temperature and surface mass balance of the
// current domain from the model time and the ice thickness, with fixed
// values on the cells marked by the till input and on the outer ring of the
// domain. No random part, no file.
#pragma once

#include <cstdint>
#include <span>

namespace ice {

struct ModelState;

// Sets modtsurf.tsurf, modmbpass.saccu, modmbpass.smelt and modmbpass.agdm
// of the active cells of the current grid for time t (years). The domain
// index, the work array and the mass-balance interval (years) are not used.
void accumr(ModelState& st, std::int32_t ki, double t, std::span<double> work, double dtmb);

// Mass-balance interval in ice sub-steps for the step ratio mbv and the ice
// time step delt (years): mbv, cut to about 20 years, raised to about 1
// year; at least 1 (an ice step so long that the interval would round to no
// sub-step at all gets the balance on every sub-step).
std::int32_t nmbsteps(std::int32_t mbv, double delt);

// True when the sub-step n (1-based within the long step) starts a new
// mass-balance interval of nmb sub-steps: sub-steps 1, 1 + nmb, 1 + 2 nmb, ...
bool accumrdue(std::int32_t n, std::int32_t nmb);

}  // namespace ice
