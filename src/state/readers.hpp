// Readers of the gridded field files, the text layout of the model's
// two-dimensional inputs:
//
//   line 1   title (free text)
//   line 2   field-type code, format code, scale factor (list-directed)
//   line 3   NIIN NJIN xlon1 xlon2 ylat1 ylat2 dphidin dthedin (list-directed)
//   line 4   skipped
//   line 5   time: columns 1-15 not read, columns 16-29 an F14.1 field
//   6 on     the rows, southernmost (largest j) first, northernmost last
//
// inf2 reads one real per grid point (topography, till map), in2f2 a pair of
// reals per point (the hp0 bed correction), readgenmaskijcheck one integer per
// line (the bed-type map). Each list-directed row starts on a new line and may
// go on over several. The caller opens the file on its channel first; after
// inf2 and in2f2 it reads the end check value itself (where the kind of file
// has one) and closes the channel, readgenmaskijcheck does both itself.
//
// The readers check the file against the current grid (modgridm): point
// counts that differ stop the run, a spacing that differs only warns (with
// the echo switch at 1). A real of inf2 or in2f2 that is not finite (NaN, an
// infinity, a number too large for a real) stops the run through the error
// reporters with a message naming the reader, the item and the file: the
// scale factor of inf2 (in2f2 does not use its own), or a data value with its data row (counted in file order
// from 1) and its place in the row; for inf2 also a value that the scale
// factor makes infinite. The grid line and the time are not checked.
#pragma once

#include <cstdint>
#include <span>

#include "fio/fstring.hpp"

namespace ice {

struct ModelState;

// The six-character name of a field-type code (blanks for a code without a
// name). `pair_table` selects in2f2's table, where code 6 is "H,hp".
fio::FString<6> field_type_name(std::int32_t code, bool pair_table);

// One real per grid point. `field` is the caller's whole array, seen as an
// nd1 x nd2 sheet per domain; the reader fills positions 1..NIIN x 1..NJIN of
// sheet `ki` (position 1 is the array's first element in each direction, cell
// 0 for a field with a halo ring), the first row of the file into row NJIN.
// `ihead` 1 reads the header and checks its counts against ni, nj; any other
// value starts at the time line and reuses the counts of the last header,
// without scaling. A non-zero scale factor on the code line multiplies every
// value read.
void inf2(ModelState& st, std::span<double> field, std::int32_t iu, double& time, double& xlon1, double& xlon2,
          double& ylat1, double& ylat2, std::int32_t ki, std::int32_t ihead, std::int32_t ifldcode,
          std::int32_t nd1, std::int32_t nd2, std::int32_t ni, std::int32_t nj);

// A pair of reals per grid point: the first value of each pair into `a1`,
// the second into `a2`, both nd1 x nd2 arrays, at columns and rows
// nij0..nij0+n-1; the scale factor is not applied. A field-type code other
// than `ifldcode` stops the run. A code line, grid line or time line that
// cannot be read (a bad value, or the end of the file) stops the run through
// outerri with the number of the header line and the file layer's status.
void in2f2(ModelState& st, std::span<double> a1, std::span<double> a2, std::int32_t iu, double& time, double& xlon1,
           double& xlon2, double& ylat1, double& ylat2, std::int32_t ihead, std::int32_t ifldcode, std::int32_t nd1,
           std::int32_t nd2, std::int32_t ni, std::int32_t nj, std::int32_t nij0);

// One integer per line into the ni x nj array `mask` (first index fastest),
// the first value into (1, nj). `ihead` 1 reads the five header lines (only
// the title and the counts of the grid line are used); `iendval` above 0 is
// the end check value that must follow the data, after which the channel is
// closed; at 0 or below nothing more is read and the channel stays open.
void readgenmaskijcheck(ModelState& st, std::int32_t iu, std::int32_t ni, std::int32_t nj, std::span<std::int32_t> mask,
                        std::int32_t ihead, std::int32_t iendval);

}  // namespace ice
