// Surge (Heinrich-oscillation) diagnostics: the ice discharge through a
// fixed flux gate across column 120, rows 73..88, inside the analysis box of
// columns 97..144 and rows 73..88 (west part 97..120, origin "HB"; east part
// 121..144, origin "HS"; column 144 the box's east edge).
//
// Until the surge start time the domain step feeds the threshold phase,
// which fixes the surge threshold once; after it, the event phase keeps
// run-wide box statistics and detects surge events, writes one line per
// finished event and the run statistics on channel 101, and, at every call
// of the output schedule, one record of the surge time series on channel
// 249.
//
// The box geometry assumes at least 144 x 88 active cells. On a smaller
// grid only the part of the gate, the east edge, the box and the speed row
// that lies inside the active cells counts: cells outside it are treated as
// ice-free, so nothing is read that the run did not compute. The cell size is
// that of cell (min(10, ni), min(10, nj)); on the square grid every cell has
// that size.
#pragma once

#include <cstdint>

#include "state/constants.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Velocities on the 65 ice levels at the faces (modiceuv.u).
using LevelFaceField = FArray<double, kFace, kFace, kLevIce>;

// Threshold phase: the domain step calls it at the end of every sub-step
// that ends on a whole model year t <= timeinit. Adds the gate flux of thick
// (modicefields.h) and u (modiceuv.u) to its running statistics; at the
// surge start time itself it fixes the threshold hothr (km3/yr) once, from
// the running mean (at least 20, at most 100), and prints it.
void diagnolissqthr(ModelState& st, double t, double timeinit, const HaloMap<double>& thick,
                    const LevelFaceField& u, double& hothr);

// Event phase. flag 0: the domain step, at the end of every sub-step that
// ends on a whole model year t > timeinit (statistics and event detection);
// flag 1: the output schedule at each of its calls (the time-series record
// on channel 249 and, at the run end time tf, the run statistics on channel
// 101). hothr is the threshold that diagnolissqthr fixed (20 km3/yr when the
// run starts after timeinit).
void diagnolissq(ModelState& st, double t, double tf, double timeinit, const HaloMap<double>& thick,
                 const LevelFaceField& u, std::int32_t flag, double hothr);

// Flux through the gate at longitude -71.5 between latitudes 62.75 and
// 61.75, the absolute depth-mean speed times thickness summed over its rows
// and scaled by the row spacing, into modiceonly.hhflux. v is not read. The
// console line (echo switch 1) is printed at every call until a call with
// flag 1. No path of the model calls it.
void hudhflux(ModelState& st, const LevelFaceField& u, const LevelFaceField& v, const HaloMap<double>& thick,
              std::int32_t flag);

// The same gate with the signed depth-mean speed, for the region domain only
// (ki equal to `region`, the build's region index kNA by default); any other
// domain index computes nothing and says so. v is not read. Reached only
// from the output schedule of the region domain, which no domain of this
// build is.
void streamflux(ModelState& st, const LevelFaceField& u, const LevelFaceField& v, const HaloMap<double>& thick,
                std::int32_t ki, std::int32_t region = kNA);

}  // namespace ice
