// The ice-column temperature step of the current domain: advances the
// temperatures modicetherm.tit (65 ice levels and the 17 bed levels under
// every cell) over one temperature step and returns the basal melt
// modgb.gb. Heat moves vertically by advection and conduction (implicit in
// each column) and horizontally by advection (explicit); strain, shear and
// basal frictional heating are the sources; no level may be warmer than its
// pressure-melting temperature, and the energy this limit removes at the base
// becomes basal melt. Columns of 50 m of ice or less are not solved: their
// ice levels take fixed profiles and their bed levels one conduction step.
//
// Temperatures that are not a number are reset after every sub-step: the
// ice levels to -80 (within the -80..1 limit of every ice level), a bed
// level to its last finite value (the solves keep it when they give NaN;
// -80 when it never had one, as from a file), with the console line
// "Tit contains NaN(s), resetting" once per temperature step; a basal melt
// that is not a number becomes 0.
//
// On the way it computes the vertical velocity of the ice relative to its
// scaled levels (modicew.wadv) and limits the surface temperature of thick
// columns in place (modtsurf.tsurf).
//
// storet and unstoret copy the temperatures to and from the domain's stored
// temperatures modicetherm.tcs.
#pragma once

#include <cstdint>

#include "state/records.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/column.hpp"

namespace ice {

struct ModelState;

// Temperature step (check value 11; 12 is the same without recording the
// thickness at the end), or with check value 10 only the recording of the
// thickness h as the old thickness of domain ki. Any other check value stops
// the run with "i11chck error in thermo(), call list bad".
//   hp, h, a    bed depth (m, positive below sea level), ice thickness and
//               ice-surface elevation on the halo grid
//   u, v        face velocities on the 65 levels (m/yr), now
//   uold, vold  the same at the previous temperature step
//   dt          length of the temperature step, yr
//   b           lake fill of the domain's cells, m (the domain step's working
//               copy of modlake.hfillb; 0 everywhere, so no column is a lake
//               column, and not read)
//   sealev      two-dimensional sea level; domain ki is read
//   iprint      1 prints the four statistics lines at the end
//   icompw      1 computes the vertical velocities
//   ieq         1 gives the bed a heat capacity of 2200 J m-3 K-1, else 2.2e6
void thermo(ModelState& st, const HaloMap<double>& hp, const HaloMap<double>& h, const HaloMap<double>& a,
            const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, double dt,
            const CellMap<double>& b, const HaloMapK<double>& sealev, std::int32_t ki, std::int32_t iprint,
            std::int32_t icompw, std::int32_t ieq, std::int32_t icheck);

// The number of temperature sub-steps of a step of length dt (1..100): the
// step is cut so that the level-2 flow crosses at most about one cell per
// sub-step.
std::int32_t tempsubsteps(const ModelState& st, const FaceLev& u, const FaceLev& v, const FaceLev& uold,
                          const FaceLev& vold, double dt);

// The number of nested steps a thick column of thickness H, basal
// temperature T65 and level-2 vertical velocity w takes in a sub-step of
// length dts: a tenth of its diffusion or advection time over one level
// spacing per step, at least 1; 101 stands for any count above 100.
std::int32_t nestedsteps(double H, double T65, double w, double dts);

// Halo ring of the ice levels 1..65 from the edge cells: columns 0 and ni+1
// of rows 1..nj, then rows 0 and nj+1 of columns 1..ni. The four corner cells
// and the bed levels of the halo are left alone.
void ice_halo_ring(TempField& T, std::int32_t ni, std::int32_t nj);

// Copies the temperatures of the active cells and their halo ring, levels
// 1..82, to (storet) and from (unstoret) the stored temperatures of domain ki.
void storet(ModelState& st, std::int32_t ki);
void unstoret(ModelState& st, std::int32_t ki);

}  // namespace ice
