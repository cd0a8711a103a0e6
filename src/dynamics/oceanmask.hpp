// Where the ocean is, and how the calving front is represented below the
// grid scale.
//
// findwater floods the ocean from the domain edge through the cells below
// flotation (eight-neighbour steps) and gives the water column under the ice
// of each ocean cell; adjustpres builds the pressure surface from it;
// next2o flags the ocean cells that are ice-free or border ice-free ocean;
// setfhedge gives every cell a fill fraction and an edge thickness, so that
// a front advancing into an ocean cell fills it gradually, and removes ocean
// ice whose edge thickness is below 1 m.
//
// All work on the active cells 1..ni, 1..nj of the current domain; the sea
// level is that of the current domain (modgridm.kices).
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

using LakeCells = decltype(ModVaskvarhydrol::indlake);    // cell numbers of each water body
using LakeCounts = decltype(ModVaskvarhydrol::npoilake);  // cells of each water body

// Ocean mask (1 ocean, 0 elsewhere on all 160 x 160 cells) and the water
// column hw = sealev - hb - 910/1028 h of the ocean cells (0 on all other
// active cells) for the thickness h and the bed elevation hb; the water-body
// records are reset to the ocean alone (nlake 1, both lists 0). A cell exactly
// at flotation, or with a NaN thickness, bed or sea level, is not ocean. A
// check value other than 111 stops the run.
void findwater(ModelState& st, CellMap<double>& hw, CellMap<i32>& maskwater, LakeCells& indlake,
               LakeCounts& npoilake, i32& nlake, const HaloMap<double>& h, const HaloMap<double>& hb,
               const HaloMapK<double>& sealev, std::int32_t icheck);

// Pressure surface hdn = hb + hw + h on the active cells, the water column of
// ocean cells first refreshed for the thickness h (0 where the ice reaches
// flotation); the levels of water bodies 2..nlake are equalised to their
// area-weighted mean. A check value other than 111 stops the run.
void adjustpres(ModelState& st, const CellMap<i32>& maskwater, const LakeCells& indlake,
                const LakeCounts& npoilake, i32 nlake, const HaloMap<double>& h, const HaloMap<double>& hb,
                CellMap<double>& hw, HaloMap<double>& hdn, const HaloMapK<double>& sealev, std::int32_t icheck);

// 1 on ocean cells without ice, and on ocean cells with ice that have an
// ice-free ocean cell among their four edge neighbours; 0 elsewhere.
void next2o(ModelState& st, CellMap<i32>& ifnexo, const CellMap<i32>& maskwater, const HaloMap<double>& h);

// Fill fraction fedge and edge thickness hedge of every active cell (1 and
// the thickness off the ocean mask); ocean cells whose edge thickness falls
// below 1 m lose their ice in h. fracgu, fracgv are the grounded fractions of
// the faces. A check value other than 111 stops the run.
void setfhedge(ModelState& st, HaloMap<double>& h, const HaloMap<double>& hb, const CellMap<i32>& maskwater,
               const CellMap<i32>& ifnexo, CellMap<double>& fedge, CellMap<double>& hedge,
               const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const HaloMapK<double>& sealev,
               std::int32_t icheck);

}  // namespace ice
