// Per-domain time series: the ice-sheet totals and extremes (outtv), the
// local values at one station cell (outsite1) and the four-station record
// (output2). Each appends to its own channel and writes its header lines
// once per domain and run, before its first record.
#pragma once

#include <cstdint>

#include "output/writers.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// One record of ice volume, area, basal melt, melt-area fraction, highest
// surface with its map position, thickest ice, calving and mean accumulation
// of the current domain, on channel iubase + 10 (ki - 1). The header goes
// on its first record of the domain when the echo switch is 1, never on
// channel 101.
void outtv(ModelState& st, double t, std::int32_t iubase, std::int32_t ki);

// One record of the surface elevation, thickness, basal and surface
// temperature and accumulation at station n of domain ki, on channel
// iubase + 10 (ki - 1); header with the echo switch 1.
void outsite1(ModelState& st, double t, const HaloMap<double>& h, const HaloMap<double>& hd, std::int32_t n,
              std::int32_t iubase, std::int32_t ki);

// A time line and one record per station of domain ki on channel iu; its
// two header lines are written before its first record whatever the echo
// switch is.
void output2(ModelState& st, double t, const FaceLev& u, const FaceLev& v, std::int32_t iu, std::int32_t ki);

}  // namespace ice
