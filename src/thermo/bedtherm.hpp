// The 17-level bed thermal model: under every ice column a column of bed
// levels (temperature levels 66..82, level 65 the ice base on top) reaching
// 1000 m below the ice base, in which heat moves by conduction only, with the
// geothermal heat flux entering at the bottom. The spacings grow with depth
// (raw thicknesses 1.5 and m + 1.21^m, scaled to 1000 m); conductivity and
// volumetric heat capacity (2.2e6 J m-3 K-1) are the same everywhere.
//
// bedtinit sets the model up for one domain: the conductivity (run-script
// record I1, once per run), the bed-type map (record I2, then the skipped
// records I3 and I4, once per domain), the bed grid (once per run), the
// initial bed temperatures of a new run and the bed rows of the column matrix.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Permafrost-top temperature (degrees C) under a surface or basal temperature
// T (degrees C) for a bed type: 1 sediment, any other value rock. Between the
// two switch temperatures of each bed type a quadratic fit; outside them the
// outer branches (T - 1 or T above, T below).
double TTOP(double T, std::int32_t ibedtype);

// Bed set-up of domain ki on the current grid. iTrset 1 sets the initial bed
// temperatures (a linear geothermal gradient below the permafrost-top
// temperature, or -1.8 under open sea); 0 leaves them as restored.
void bedtinit(ModelState& st, std::int32_t ki, std::int32_t iTrset);

// Bed rows of the column matrix (levels 66..82) from the 17 spacings and the
// conductivity per year: tmtrx1 (level above), tmtrx3 (level below, 66..81)
// and tmtr13 (the conduction part of the diagonal).
void comptbrmtrx(ModelState& st, const FArray<double, kLevBed>& dz, double tkb);

}  // namespace ice
