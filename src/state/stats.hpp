// Area-weighted statistics over the ice-covered cells of the current domain
// (cells 1..ni by 1..nj, weights modgridm.darea). A cell counts when its ice
// is thicker than 100 m (70 m for the vertical velocity); every counted cell
// contributes its 65 ice levels. With no counted cell the means are 0, the
// largest value is -100 and the smallest keeps its start value (100 for the
// temperatures, 1e15 for the velocities).
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Temperatures modicetherm.tit: tavg the mean over levels 1..65; tmax, tmin
// the largest and smallest basal temperature (level 65); tbavg the mean basal
// temperature; tbedavg the mean of the top bed level (66).
void tstats(const ModelState& st, double& tavg, double& tmax, double& tmin, double& tbavg,
            double& tbedavg, const HaloMap<double>& thick);

// One horizontal velocity component on the 65 levels, as speeds |v| at the
// face with the cell's indices: mean, largest, smallest, and the column and
// row of the first cell where the largest was met.
void vstats(const ModelState& st, double& vavg, double& vmax, double& vmin,
            const FArray<double, kFace, kFace, kLevIce>& vel, std::int32_t& imax, std::int32_t& jmax,
            const HaloMap<double>& thick);

// Vertical velocity (signed) on levels 1..65: mean, largest, smallest.
void wstats(const ModelState& st, double& wavg, double& wmax, double& wmin,
            const FArray<double, kCell, kCell, kLevW>& w, const HaloMap<double>& thick);

}  // namespace ice
