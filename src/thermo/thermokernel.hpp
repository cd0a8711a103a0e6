// The kernels of the temperature step, each built three times (below).
//
// The nested steps of a group of neighbouring thick columns of a row in one
// temperature sub-step, worked side by side: each column is a lane of the
// build's vectors, and every lane does exactly the operations of
// its column solved on its own (assembly of the ice rows with the
// horizontal advection of the sub-step, completion with the surface value
// and the bed rows, the column solve under the pressure-melting limit, and
// in the last sub-step the basal melt), the exponentials of the
// conductivity through the C library one lane at a time.
//
// Three builds of the same kernel: a portable one (groups of up to four
// columns, SSE2, two lanes per instruction), one for processors with AVX2
// (up to four columns, four lanes per instruction) and one for processors
// with AVX-512 (up to eight columns, kGroupLanes, eight lanes per
// instruction), the last two without fused multiply-add. They give the
// same bits; the temperature step chooses at run time.
//
// The kernel reads the columns from the row buffers of the job, writes the
// solved temperatures of lanes 0..count-1 back into the row buffer of the
// temperatures (level 1 as the temperature step sets it after the nested
// steps, level 65 held at the pressure-melting temperature where the basal
// melt asks for it), and returns in the job what the console lines and
// counters of the caller need. It writes no console line itself.
#pragma once

#include "thermo/rowwork.hpp"

namespace ice {

void thick_group_portable(ThickGroupJob& job);
void thick_group_avx2(ThickGroupJob& job);
void thick_group_avx512(ThickGroupJob& job);

// The columns of a group at most on each build.
inline constexpr int kPortableLanes = 4;
inline constexpr int kAvx2Lanes = 4;
inline constexpr int kAvx512Lanes = 8;

// The vertical velocity of the ice relative to its scaled levels in the
// cells 1..ni of one row, limited to -100..100 m/yr as it is written: in a
// thick column (more than 50 m of ice) at the interfaces 2..65 the basal
// melt rate, minus the part of the thickness change below the interface,
// minus the divergence of the horizontal ice flux below it (faces with 100 m
// of ice or less carry none), and at the base (66) the basal melt rate; in a
// thin column 0 at the interfaces 2..65, its base keeping its value (limited).
// Level 1 is left alone. Each cell with exactly the operations of its own.
void vertical_velocity_row_portable(const WRowJob& job);
void vertical_velocity_row_avx2(const WRowJob& job);
void vertical_velocity_row_avx512(const WRowJob& job);

// Whether this processor runs the AVX2 build, the AVX-512 build.
bool thick_group_avx2_available();
bool thick_group_avx512_available();

}  // namespace ice
