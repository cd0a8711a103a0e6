// Basal till inputs of the sliding law and of the idealised mass balance.
//
// The till option of the run script chooses one of four set-ups:
//   1  a till map (gridded field file, code 4, end check value 888) per domain;
//   2  a one-digit bed mask per domain: six lines skipped, then one line per
//      row from the northern row (j = 1), one digit per column (321I1), then
//      the end check value 888; digit 1 gives till map 0, 2 gives 1, any
//      other digit 2;
//   3  uniform linear sliding: till map and sediment fraction 1 everywhere;
//   any other value: no till (till map 0).
// Options 1 and 2 take one file name per domain from the run script (record
// G1); every other option skips one run-script line. In every mode the
// sub-grid bed relief modbeddrag.hbstd ends at 50 m everywhere.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// `hpospd` is the present-day bed that the main program passes; the set-up
// does not use it. `rmu`, the till parameter, is only reported.
void inittildef(ModelState& st, std::int32_t iftilldef, const HaloMapK<double>& hpospd, double rmu);

}  // namespace ice
