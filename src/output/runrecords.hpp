// Small run-record writers outside the output schedule: the difference of
// the ice from its start and from the present-day surface, the ice-volume
// bookkeeping of the deglaciation, the uplift-rate sites, the ice volume of
// each domain and a title line on the output files.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/constants.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Selects domain ki; over the cells holding more than 0.1 m of ice now or at
// the run's start: the highest surface and its position, the RMS and the
// extremes of the surface minus the present-day surface, and the RMS change
// of thickness, on the run log and on channel iu.
void icediff(ModelState& st, std::int32_t iu, std::int32_t ki);

// Scales the glaciation and deglaciation times by 0.001 in place and writes
// them with the two temperature sets on channel iu.
void outdiagno(ModelState& st, std::int32_t iu, std::int32_t ki);

// Uplift-rate site values of each domain: nsites(ki) lines on channel
// 170 + ki, which is then closed.
using RdotSites = FArray<double, Range{1, NRDOT}, kDom>;
void outrdot(ModelState& st, const RdotSites& a1, const RdotSites& a2, const RdotSites& a3,
             const DomArr<std::int32_t>& nsites);

// Stored ice volume x 1e-16 of every domain into modstats.volrune16.
void calcvolrun(ModelState& st);

// The line "# " and the title on the run log and on channels 105 + k,
// 120 + k and 127 + k for k = 1..n.
void initout(std::string_view title, std::int32_t n);

}  // namespace ice
