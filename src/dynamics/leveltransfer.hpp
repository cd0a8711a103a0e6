// Transfer of three-dimensional fields between the 65 ice levels of the
// temperature step (level k at scaled depth (k-1)/64, 1 the surface, 65 the
// base) and the 14 levels of the VASK grid (0 the surface, 1..12 the layer
// mid-points, 13 the base), by linear interpolation in scaled depth. The
// surface and base levels pass through unchanged in both directions. The
// index and weight tables are built from modvaskgrid on the first call of
// each procedure and kept for the run.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// The ice temperatures src (halo grid x 82 levels; levels 1..65 are read)
// onto the VASK levels of dst at the active cells and their halo ring,
// i = 0..nip, j = 0..njp; other entries are not touched. A check value other
// than 111 stops the run.
void orvgrid2vask(ModelState& st, HaloVask& dst, const FArray<double, kHalo, kHalo, kLevT>& src,
                  std::int32_t icheck);

// A face field on the VASK levels src onto the 65 ice levels of dst at the
// faces i = 0..ni, j = 0..nj; other entries are not touched. A check value
// other than 111 stops the run.
void vaskgrid2orv(ModelState& st, FArray<double, kFace, kFace, kLevIce>& dst, const FaceVask& src,
                  std::int32_t icheck);

}  // namespace ice
