// Greenhouse-gas histories: the CO2 history "co2.kvo" and, for the CO2
// option 3, the CH4 history "pCH4.dat", both taken from the working
// directory under these fixed names. Entry k of a history holds the value
// k - 1 spacings before year 0 (entry 1 is the present-day value); only the
// entries from year 0 back to the run's start time are read.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Reads the histories into modicetrad for the CO2 option ico2prop of the run
// script (below 1: nothing is read). Stops through the error reporters when
// a spacing is not positive, when the start time lies beyond a history or
// beyond its capacity, or when a present-day value is out of bounds.
void readghg(ModelState& st, std::int32_t ico2prop);

}  // namespace ice
