// The output schedule of the long step: for one domain and one moment of
// model time it decides which scheduled records are written and calls their
// writers, and it keeps and writes the warm-base map.
#pragma once

#include <cstdint>

#include "output/icedynout_context.hpp"
#include "state/constants.hpp"

namespace ice {

struct ModelState;

// The schedule at time t (yr) of a run ending at tf, for domain ki: the
// warm-base flags and, within 5 years of tf, their map on channel 105 + ki
// (only after -21000 years); both transects and the surge record; the map
// snapshot every modicelegacy.nrec years; the fixed-time snapshot at
// -60000, -40000 and -20000; the series every modicelegacy.nrec2 years and
// at every call from -14689 to -13511. All cadences use t rounded to the
// nearest year; ctx.iflush is set to that year modulo 5000.
//
// The region domain (ki equal to `region`, the build's region index by
// default) takes its map snapshots at -85000, -65000 and -19000 in place of
// the nrec cadence, a further fixed-time snapshot at year 0, and in place of
// the ice-sheet series the gate flux (streamflux), the region's series on
// channel 123 and, when its east edge lies east of 12 degrees W, the Iceland
// box series on channel 103.
void icedynout(ModelState& st, IcedynoutContext& ctx, double t, double tf, std::int32_t ki,
               std::int32_t region = kNA);

}  // namespace ice
