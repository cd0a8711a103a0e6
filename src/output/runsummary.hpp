// The end-of-run summary: the run settings, sea level and ice volumes, the
// solver's convergence counts, values at the stations and the ice-sheet
// series record of the final state, on the run log, channel 2 (run summary)
// and channel 101 (run results), then the closing lines of the run log.
#pragma once

#include <cstdint>

#include "driver/saved.hpp"
#include "state/constants.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// The whole summary, read from the main program's saved values
// (st.saved.harlin) and the state; sets st.saved.harlin.AVCONVK and leaves
// the last domain selected.
//
// The region domain (ki equal to `region`, the build's region index by
// default) also gets, on channel 101, the comparison with the start state
// (icediff) before its station line, then the lines of five ice-core sites
// from the stored start state, the region's series in place of the ice-sheet
// series, and either the uplift-rate lines (the main program's switch
// `ifrdotcalc` 1) or the glaciation-time lines (outdiagno).
void outrunsummary(ModelState& st, std::int32_t ifrdotcalc = kIfRdotcalc, std::int32_t region = kNA);

// The run-log line of stations 1 and 2 of domain ki: the depth of ice
// level 64 and the temperatures of levels 64 and 65 at station 1, the
// thickness and basal temperature at station 2.
void outendsum(ModelState& st, const HaloMap<double>& h, std::int32_t ki);

}  // namespace ice
