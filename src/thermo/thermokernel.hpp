// The kernels of the temperature step, each built twice (below).
//
// The nested steps of a group of up to four neighbouring thick columns of a
// row in one temperature sub-step, worked side by side: each column is a
// lane of four-wide vectors, and every lane does exactly the operations of
// its column solved on its own (assembly of the ice rows with the
// horizontal advection of the sub-step, completion with the surface value
// and the bed rows, the column solve under the pressure-melting limit, and
// in the last sub-step the basal melt), the exponentials of the
// conductivity through the C library one lane at a time.
//
// Two builds of the same kernel: a portable one (SSE2, two lanes per
// instruction) and one for processors with AVX2 (four lanes per
// instruction, no fused multiply-add). They give the same bits; the
// temperature step chooses at run time.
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

// Whether this processor runs the AVX2 build.
bool thick_group_avx2_available();

}  // namespace ice
