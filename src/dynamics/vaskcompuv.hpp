// The three-dimensional velocities and the strain heating on the VASK grid
// (14 levels: 0 the surface, 1..12 the layer mid-points, 13 the base),
// rebuilt from the last hybrid step's basal velocities, basal drag and
// membrane stress with the vertical integrals of the layer flow factor. No
// solve: every value is a closed formula of face or cell data.
//
// The velocity at a level is the basal velocity minus twice the face
// thickness times the basal drag times the depth integrals of the flow
// factor from the level down to the base (weighted by zeta^3 times the
// squared drag and by zeta times the squared membrane stress); faces with
// water under both cells move as a plug. The heating of a layer is twice the
// squared drag at the cell centre times the layer means of the flow factor
// weighted by zeta^4 (times the squared drag) and zeta^2 (times the squared
// membrane stress); ocean cells and ice-free cells get none.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Outputs heatvask (J m-3 yr-1, layers 1..12 of each cell), uvask, vvask
// (m/yr at the u and v faces), all overwritten whole. H is the thickness;
// hdn, agd, gb and delt are read only when iw is 1, which also works out the
// vertical velocity (nothing in the model reads it). icheck must be 111.
void vaskcompuv(ModelState& st, FaceVask& heatvask, FaceVask& uvask, FaceVask& vvask, const HaloMap<double>& H,
                const HaloMap<double>& hdn, const CellMap<double>& agd, const CellMap<double>& gb,
                const FaceMap<double>& ub, const FaceMap<double>& vb, double delt, std::int32_t iw,
                std::int32_t icheck);

}  // namespace ice
