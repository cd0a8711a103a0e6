// Grid geometry of the square map grid, domain selection, and the fixed
// vertical grid of the VASK hybrid core.
//
// seticegrid reads the domain bounds and the grid spacing from the run
// script and fills the per-domain metric tables; cdim makes one domain the
// current grid (every computation reads only the current-grid fields);
// setvaskkzgrid sets the 12-layer scaled-depth grid of the hybrid core.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Reads the bounds of every domain (one run-script record per domain:
// xlonmi, xlonma, ylatmi, ylatma) and the spacings (dphid, dthed), checks
// them and the cell counts (5..160 each way), and fills the grid tables of
// every domain. Leaves the current grid stale: the caller selects the
// domain it works on with cdim.
void seticegrid(ModelState& st);

// Makes domain ki (1..NICE) the current grid: extents and metric tables.
void cdim(ModelState& st, std::int32_t ki);

// Sets the 12 layers, their interfaces and mid-layer levels of the VASK
// grid, in scaled depth from 0 at the ice surface to 1 at the bed.
void setvaskkzgrid(ModelState& st);

}  // namespace ice
