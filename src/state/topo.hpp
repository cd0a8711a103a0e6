// The bed of each domain at start-up and the geothermal heat flux.
//
// readtopoh0 reads a domain's topography file (a gridded field file whose
// rows include the halo ring, field code 3, end check value 111) into
// modtopo.hpo and its uncorrected copy modtopo.hpospd; adjusttopo consumes
// the domain's hp0 record of the run script and, when asked, corrects the
// interior of the bed from an hp0 correction file:
//     hpo = (iorder + 1) hpo - HPADJ0T.
// The domain's grid must be current (cdim) when they run; the domain
// initialisation calls readtopoh0 and then adjusttopo for a domain with a
// topography file.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Reads the topography file modionames.topofn(ki) on channel 37 into the halo
// grid of modtopo.hpo(.,.,ki), copies it into modtopo.hpospd, sets the
// initial thickness modicestore.hs0 to 0 and the cold-start flag to 0.
void readtopoh0(ModelState& st, std::int32_t ki);

// Consumes the domain's hp0 record of the run script: with `ihpt0` 1 the name
// of the correction file, which is read and applied to cells 1..ni x 1..nj
// of modtopo.hpo(.,.,ki); otherwise a skipped line.
void adjusttopo(ModelState& st, std::int32_t ihpt0, std::int32_t ki);

// Reads the uniform geothermal heat flux QBAR0 (W/m2) from the run script and
// sets modbedtherm.ghf to it in J m-2 yr-1 in every cell.
void setghf(ModelState& st);

}  // namespace ice
