// Conversions between map positions (degree units, 10 km each; x west to
// east, y south to north) and the cells of the current domain (column i west
// to east, row j north to south, row 1 the northern row).
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Indices of the cell whose centre is nearest to (x, y), halves away from
// zero. Both indices are set before they are checked; an index outside the
// halo range 0..nip, 0..njp stops the run.
void xy2ij(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j);

// Centre of cell (i, j) of the current domain; any index is converted.
void ij2xy(const ModelState& st, std::int32_t i, std::int32_t j, double& x, double& y);

}  // namespace ice
