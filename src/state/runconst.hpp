// The run constants: iconst reads the run-constant records of the run script
// (step lengths, flow-law type, topography and file names, boundary codes,
// start and end times with the start mode of each domain, output intervals,
// the grid, the time-step change file of each domain, the mass-balance step
// ratio), derives the step counts of the run, places the four stations of
// each domain and reports the sliding factor. Called once during start-up,
// after the parameter file and before the geothermal heat flux record.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Smallest time-step change that still counts as an entry of the change
// table; a smaller step ends the table.
inline constexpr double kTstepEnd = 0.0001;

// Fills ibcx and ibcy with the x and y boundary-condition codes of each
// domain (kept by the caller and handed to the domain step, which does not
// use them). Leaves the last domain selected as the current grid.
//
// Stops the run (stop code 666) for an end time before the start time, a run
// shorter than the long step, a long step that rounds to more than 100 years
// or to less than 1 year, an ice time step that is not a positive finite
// number, a map-snapshot or time-series interval of 0, a run length that is
// not a whole number of long steps, a station outside the active grid and
// the flow-law type 0.
void iconst(ModelState& st, DomArr<std::int32_t>& ibcx, DomArr<std::int32_t>& ibcy);

}  // namespace ice
