// Profiles along one grid line of the current domain: the north-south
// transect down one column (outtran), the east-west transect along one row
// (jouttran) and the short east-west section through a station (outvf2).
// Each call appends one whole profile; the header line goes before the first
// profile of a domain when the echo switch is 1.
#pragma once

#include <cstdint>

#include "output/writers.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Rows 1..nj of column i, north to south, on channel iu.
void outtran(ModelState& st, std::int32_t i, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, std::int32_t iu, std::int32_t ki);

// Columns 1..ni of row j, west to east, on channel iu.
void jouttran(ModelState& st, std::int32_t j, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
              const FaceLev& v, std::int32_t iu, std::int32_t ki);

// The columns from 7 map units west to 2 east of station column i (fixed on
// the first call of the domain) in row j, on channel iubase + 10 (ki - 1);
// agdcopy is the domain step's copy of the total mass balance.
void outvf2(ModelState& st, double t, std::int32_t i, std::int32_t j, const HaloMap<double>& hd,
            const HaloMap<double>& h, const FaceLev& u, const CellMap<double>& agd, const CellMap<double>& agdcopy,
            std::int32_t iubase, std::int32_t ki);

}  // namespace ice
