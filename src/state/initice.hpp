// The domain initialisation at start-up: the bed of the domain (topography
// file with the optional hp0 correction, or a flat bed at depth 0), then the
// stored state by the domain's start mode modcorevar.newrun(ki):
//
//    1         new run: no ice on the input bed
//    0, < 0    continuation from the restart file
//   -1         continuation, then thickness and bed back to the inputs
//    2, > 2    keep the stored state as it is
//
// and in every mode the equilibrium bed of the bed relaxation, the start-up
// copies of the stored thickness and bed, and the dynamics counters reset.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Initialises domain ki, which must be the current grid (cdim). `ihpt0` holds
// the bed-correction switch of each domain (1 reads an hp0 correction file).
// Reads exactly one run-script record (the correction file's name or a
// skipped line) and, in the continuation modes, the restart file.
void initice(ModelState& st, const DomArr<std::int32_t>& ihpt0, std::int32_t ki);

}  // namespace ice
