// The bed-temperature file: the stored temperatures of the 17 bed levels of
// one domain, carried from the end of one run to the start of another. An
// unformatted sequential file of four records: the bed grid (level count,
// growth constant, depth), the domain grid (points per row and rows with the
// halo, the edges and spacings), the bed temperatures (levels 66..82, halo
// ring included, first index fastest) and the file version (5).
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Writes the bed-temperature file of every domain on channel base + ki - 1
// (the run passes 206) from the stored temperatures modicetherm.tcs. time is
// the run time at the end of the run, only logged. The channel's file is
// replaced whole, as the restart file is (fio::replace_begin/replace_commit):
// a run killed while writing it leaves the previous file as it was. A bed
// temperature that is not finite stops the run through outerri2, naming the
// field, level and first such cell, before the file is touched.
void outtbed0(ModelState& st, double time, std::int32_t base);

// Reads the bed-temperature file of domain ki (the name from the run script,
// opened on channel 37) into the bed levels of modicetherm.tcs and of
// modicetherm.tit of the current grid. Stops when the grid size, the bed
// grid or the file version differ from this run's.
void intbed0(ModelState& st, std::int32_t ki);

}  // namespace ice
