// Basal sliding coefficients and grounded fractions of the faces.
//
// The sliding law of the hybrid core is u = crh tau^powb (m/yr, Pa). The
// coefficient of a face blends a hard-bed and a till value by the sediment
// fraction of its two cells, hard (till/hard)^s with s the geometric mean of
// the two fractions; at fully grounded faces a ramp on the pressure-corrected
// basal temperature turns sliding off towards cold beds, down to crhmin. The
// grounded fraction of a face is the share of the distance between the two
// cell centres that lies on grounded ice, from a linear interpolation of the
// flotation condition between a grounded and a floating cell.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// The smallest sliding coefficient of a grounded face, 0.002 (5e-6)^powb.
double crhmin(std::int32_t powb);

// Grounded fractions modvaskvarhydrol.fracgu, fracgv (1 outside the face
// ranges u: i = 1..ni-1, v: j = 1..nj-1) and sliding coefficients
// modvaskvarhydrol.crhu, crhv of every face for the thickness hn1, the bed
// elevation hb, the water column modvaskvarhydrol.hw and the basal balance
// modgb.gb over the step delt. The basal temperature is level 13 of tbase,
// the surface temperature (of faces between thin dry cells) level 0 of tsurf;
// the sea level is not read. The first call of the run sets the sliding up
// (basespcoef). A check value other than 111 stops the run.
void basecoef(ModelState& st, const HaloMap<double>& hn1, const HaloMap<double>& hb, const HaloVask& tbase,
              const HaloVask& tsurf, const HaloMapK<double>& sealev, double delt, std::int32_t icheck);

// The first-call set-up of the sliding: the start-up lines (the first six
// when modflags.ifhead is 1), the hard-bed and till coefficients, the
// sediment fractions modvaskvardyn.fsed of the current domain, crhmin on
// every face, and the face blends of the two coefficients.
void basespcoef(ModelState& st, double crhmin, double ztramp);

// The grounded fractions of the u and v faces as basecoef computes them,
// and at faces with exactly one floating cell the flotation thickness
// (sea level - bed)/(910/1028) at the grounding position, sea level and bed
// interpolated between the grounded and the floating cell like the position
// (0 at all other faces).
void fracg(ModelState& st, FaceMap<double>& fracgu, FaceMap<double>& fracgv, FaceMap<double>& hgu,
           FaceMap<double>& hgv, const HaloMap<double>& hn1, const HaloMap<double>& hb, const CellMap<double>& hw,
           const HaloMapK<double>& sealev);

}  // namespace ice
