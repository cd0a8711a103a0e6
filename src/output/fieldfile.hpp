// Writers of the gridded field file, the text layout that the gridded-field
// readers take (title; code line with the field-type code, the format code
// and a scale; grid line with the point counts, the four bounds and the two
// spacings; an empty line; then per snapshot a time line and the rows from
// the southern row to the northern one, west to east within a row), and two
// related layouts of their own (outf2z, outf2gcm).
//
// Field-type code: tens digit the category (0 geometry, 1 velocity, 2 mass
// balance, 3 temperature), units digit the item 1..9. Format code: selects
// the layout of the values; 0 is replaced by a default for some field types.
// A negative field-type code that is not a multiple of 10 has no name and
// stops the run before anything is written.
//
// Fields are the caller's whole arrays seen as Fortran arrays (ndim1, ndim2
// [, ndim3]), position 1 the first element in each direction; positions
// beyond them stop the run before anything is written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// One value per point and line, field(i, j, k) for j = ny..1, i = 1..nx.
// inew 1 writes the file header first; the run log gets the field-type line
// when the echo switch is 1. Layouts by format code: 1 F7.1, 2 F6.2, 3 F6.1,
// 4 F5.2, 5 F4.2, 6 I2 and 9 I4 (the value truncated), 7 E11.4, 8 F6.4, any
// other free-form; format code 0 becomes 9 for field type 1 and 1 for field
// type 2.
void outf2(const ModelState& st, double t, std::span<const double> field, std::string_view title, std::int32_t inew,
           std::int32_t itype, std::int32_t iformat, std::int32_t ndim1, std::int32_t ndim2, std::int32_t ndim3,
           std::int32_t nx, std::int32_t ny, double x1, double x2, double y1, double y2, std::int32_t iu,
           std::int32_t k);

// Two reals per point at columns is..is+nx-1 and rows is+ny-1 down to is of
// sheet k. The channel is rewound before the header; the code line holds the
// format code after a 0 has been replaced (3 for field type 6, 1 for 7).
void out2f2(const ModelState& st, double t, std::span<const double> field1, std::span<const double> field2,
            std::string_view title, std::int32_t inew, std::int32_t itype, std::int32_t iformat, std::int32_t ndim1,
            std::int32_t ndim2, std::int32_t ndim3, std::int32_t nx, std::int32_t ny, std::int32_t is, double x1,
            double x2, double y1, double y2, std::int32_t iu, std::int32_t k);

// A real and an integer per point, rows ny..1, columns 1..nx. The channel is
// rewound before the header; the field-type line is printed at every call
// whatever the echo switch.
void out2f2b(const ModelState& st, double t, std::span<const double> rfield, std::span<const std::int32_t> ifield,
             std::string_view title, std::int32_t inew, std::int32_t itype, std::int32_t iformat, std::int32_t ndim1,
             std::int32_t ndim2, std::int32_t nx, std::int32_t ny, double x1, double x2, double y1, double y2,
             std::int32_t iu);

// Three reals per point, rows and columns as out2f2: format code 8 writes
// them truncated (I4,1X,I5,1X,I3, the third at most 999), any other code one
// free-form line per point.
void out3f2(const ModelState& st, double t, std::span<const double> field1, std::span<const double> field2,
            std::span<const double> field3, std::string_view title, std::int32_t inew, std::int32_t itype,
            std::int32_t iformat, std::int32_t ndim1, std::int32_t ndim2, std::int32_t nx, std::int32_t ny,
            std::int32_t is, double x1, double x2, double y1, double y2, std::int32_t iu);

// Domain ki of a halo-grid field over the whole halo range of the current
// grid, rows 0..njp (north first), in 8E15.7 (format code 1) or 18F7.1
// (format code 3); other codes write only the time line. The header (the
// code line with ih1, ih2, ih3, the format code and 2; the domain's bounds
// and spacings) is written once per domain, and only with the echo switch 1.
void outf2z(ModelState& st, const HaloMapK<double>& field, double t, std::int32_t ih1, std::int32_t ih2,
            std::int32_t ih3, std::int32_t iformat, std::int32_t iu, std::int32_t ki);

// Four halo-grid fields at the cells of the current lat-lon grid, rows nllj
// down to 1, one line 4(1X,F7.1) per cell, after a title line and a line
// with the two values and the grid's counts.
void outf2gcm(const ModelState& st, const HaloMap<double>& f1, const HaloMap<double>& f2, const HaloMap<double>& f3,
              const HaloMap<double>& f4, std::string_view title, double v1, double v2, std::int32_t iu);

}  // namespace ice
