// Map snapshots of the whole active grid of the current domain, one line
// per cell from the southern row to the northern, west to east within a
// row: the regular snapshot of thickness, bed, basal flow, melt, basal
// temperature and heating (outhfs5) and the fixed-time snapshot of the
// surface fields (outhf3). Each writes its header block before its first
// snapshot of a domain when the echo switch is 1, and a line on standard
// output at every call.
#pragma once

#include <cstdint>

#include "output/writers.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Regular snapshot at time t on channel iubase + 10 (ki - 1).
void outhfs5(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, std::int32_t iubase, std::int32_t ki);

// Fixed-time snapshot at time t on channel iubase + 10 (ki - 1); limits the
// yearly precipitation diagnostic moddiagno.precyrt to 9.99 in place.
void outhf3(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
            const FaceLev& v, std::int32_t iubase, std::int32_t ki);

}  // namespace ice
