// Surface elevation and flotation. calctop copies a thickness field into
// another (the working thickness into the hybrid step's, and back) and works
// out the geometry of the copied thickness over the active cells and their
// halo ring: the grounded surface elevation modicefields.hd, the flotation
// flag moddiagno.iffloat, the depth of the ice base, the pressure surface
// and the blended surface of the ice cold start.
#pragma once

#include "state/records.hpp"

namespace ice {

struct ModelState;

// From the source thickness x into the destination y (m, halo grid), for
// columns 0..nip and rows 0..njp, with the bed depth modicefields.hp and the
// sea level of the current domain:
//   hd    = y - hp
//   grounded when (hp + sealev) w <= y (w = 1028/910): base depth hp,
//   iffloat 0; otherwise iffloat 1 and base depth y/w - sealev
//   hdn   = y - base depth (pressure surface)
//   blend = (99 hdn + hd) 0.01
// The base depth and the blended surface go to st.saved.calctop.
void calctop(ModelState& st, const HaloMap<double>& x, HaloMap<double>& y, HaloMap<double>& hdn);

}  // namespace ice
