// Restore and store of the domain state. Every long step of a domain works
// on the working state; the domain's stored state persists between long
// steps and goes into the restart file. The domain step restores the working
// state from the stored state at the start of every call and before every
// retry, and stores it back once at the end of the call, so a failed attempt
// leaves no trace in the stored state.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Restores the working state of domain ki from its stored state. flag 0 at
// the start of a call (the domain step has restored thickness and bed
// itself), 1 before a retry (thickness, bed depth and surface too, and the
// bed elevation when the bed relaxes). Then the previous-step velocities, the
// basal melt, the depth-averaged velocities and the velocity parts of the
// hybrid step, the lake fill and the temperatures. Before a retry, and on
// the first call of a continuation run, the temperature step records the
// restored thickness as its previous thickness. A retry of the first call of
// a cold-started new run (modflags.ifcoldstartice set) keeps the working
// temperatures and sets icedynorv.ISTART to 2 for domain 1, and stops the
// run (stop code 1) for any other domain.
void unstoreorvicedyn(ModelState& st, std::int32_t flag, std::int32_t ki);

// Stores the working state of domain ki at the end of a call: thickness, bed
// depth (only when the bed relaxes), previous-step velocities, basal melt,
// temperatures, depth-averaged velocities and the velocity parts.
void storeorvicedyn(ModelState& st, std::int32_t ki);

}  // namespace ice
