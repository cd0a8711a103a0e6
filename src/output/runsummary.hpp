// The end-of-run summary: the run settings, sea level and ice volumes, the
// solver's convergence counts, values at the stations and the ice-sheet
// series record of the final state, on the run log, channel 2 (run summary)
// and channel 101 (run results), then the closing lines of the run log.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// The whole summary, read from the main program's saved values
// (st.saved.harlin) and the state; sets st.saved.harlin.AVCONVK and leaves
// the last domain selected.
void outrunsummary(ModelState& st);

// The run-log line of stations 1 and 2 of domain ki: the depth of ice
// level 64 and the temperatures of levels 64 and 65 at station 1, the
// thickness and basal temperature at station 2.
void outendsum(ModelState& st, const HaloMap<double>& h, std::int32_t ki);

}  // namespace ice
