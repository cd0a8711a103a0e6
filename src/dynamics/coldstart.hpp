// The ice cold start of the domain step. A new run whose domain starts with
// ice but without velocities and temperatures (the cold-start switch
// modflags.ifcoldstartice of the domain set) builds shallow-ice velocities
// from the initial geometry and brings the column temperatures to
// equilibrium with them, on the first sub-step of the first long step, again
// three quarters through that long step and once more at its end.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

inline constexpr double kFloatFlux = 8.71186440677966;  // 1028/118: flux factor of floating ice

// Edge coefficients from the cell fields of compdm (the cold start's
// working fields colddm and coldslid of the domain step): the edge
// diffusivity and the sliding flux coefficient of every x face (columns
// 0..ni, rows 1..nj) into modicedyn.d4 and coldfluxu, then of every y face
// (columns 1..ni, rows 0..nj) into modicedyn.d3 and coldfluxv. Cliffs (a
// cell under 20 m of ice more than 20 m below its neighbour's pressure
// surface) carry nothing; next to a cell of 5 m or less the thicker cell's
// own values count; over the grounding line the flux coefficient is split by
// the grounded share of the face. iflag is 0 from the cold start and not read.
void compdedge(ModelState& st, std::int32_t iflag);

// The cold start's block of the first sub-step of the first call, after the
// surface and flotation step and the column integrals of bint, for a new
// run (modcorevar.newrun of the domain above 0) with the cold-start switch
// of the domain set; false, doing nothing, otherwise. Velocities on the 65 levels and the previous-step
// velocities set to 0, the till map cleared, the cell and edge coefficients
// of the initial geometry (flow-law types other than 1 and 3), the
// shallow-ice face velocities into the domain step's previous-step
// velocities uold, vold (limited to +-2000 m/yr) and the thermal
// equilibration of the columns with them.
bool icecoldstart(ModelState& st, std::int32_t ki);

// True while the first long step of a new run of domain ki with the cold
// start runs: the condition of the later equilibrations.
bool coldstart_equilibrates(const ModelState& st, std::int32_t ki);

// After the temperature step of sub-step n: the equilibration with the
// present velocities (mode 1) on sub-step INT(3 ntice/4) of the first long
// step of a cold-started new run.
void coldstart_substep(ModelState& st, std::int32_t n, std::int32_t ki);

// After the last sub-step of that long step, before the largest speeds are
// taken: the closing equilibration (mode 3; 4 for the region domain 0).
void coldstart_end(ModelState& st, std::int32_t ki);

}  // namespace ice
