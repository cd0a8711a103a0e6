// The scalar (global-mean) sea level modcorevar.sealevsc, chosen once at
// start-up by the sea-level option: from an Antarctic sea-level chronology
// and the ice on the grid (compsealeva), from the CO2 history (nivmerc), or
// left as it is. It enters no ice or temperature computation; it is
// reported, saved for the run summary and kept in the restart file.
#pragma once

#include <cstdint>

#include "fio/fstring.hpp"
#include "state/farray.hpp"

namespace ice {

struct ModelState;

// The start-up choice by modflags.itypesealev: below 4 skips one run-script
// line, 4 and above calls compsealeva (the chronology file named on that
// line); 2 also sets the CO2-scaled sea level from the CO2 history entry
// nearest to the start time (ico2prop, the CO2 option, must be at least 1).
// Always reports the result.
void sealevchoice(ModelState& st, std::int32_t ico2prop);

// Sea level at time t (years) from the Antarctic chronology and the stored
// ice of every domain, written to sealev. The first call reads the
// chronology (file prompt on channel 37); on a continuation run (newrun 0)
// it stops there and sealev keeps its value.
void compsealeva(ModelState& st, double t, double& sealev);

// CO2-scaled sea level for the CO2 value pco2 (ppm) at time t (years), less
// the stored ice of every domain; writes modcorevar.sealevsc.
void nivmerc(ModelState& st, double t, double pco2);

}  // namespace ice
