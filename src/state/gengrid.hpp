// Conversions between map positions (degree units, 10 km each; x west to
// east, y south to north) and the cells of the current domain (column i west
// to east, row j north to south, row 1 the northern row), and bilinear
// interpolation of fields at map positions.
#pragma once

#include <cstdint>
#include <span>

namespace ice {

struct ModelState;

// Indices of the cell whose centre is nearest to (x, y), halves away from
// zero. Both indices are set before they are checked; an index outside the
// halo range 0..nip, 0..njp stops the run.
void xy2ij(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j);

// As xy2ij, with the column clamped to 1..nlli and the row to 1..nllj of the
// current domain's lat-lon grid instead of a stop.
void xy2ijb(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j);

// Column of the lat-lon grid nearest to a longitude, clamped to 1..nlli; a
// longitude east of the grid's eastern origin is first taken 360 degrees
// west, one west of its western origin 360 degrees east.
std::int32_t ilx(const ModelState& st, double xlon);

// Row of the lat-lon grid nearest to a latitude (rows grow southward),
// clamped to 1..nllj.
std::int32_t jly(const ModelState& st, double ylat);

// Centre of cell (i, j) of the current domain; any index is converted.
void ij2xy(const ModelState& st, std::int32_t i, std::int32_t j, double& x, double& y);

// One map sheet of a halo-grid field (0..161 x 0..161, first index fastest),
// e.g. a HaloMap, one level of the temperatures or one domain of a HaloMapK.
inline constexpr std::size_t kHaloSheet = 162 * 162;
// One map sheet of a lat-lon field (1..160 x 1..160).
inline constexpr std::size_t kLLSheet = 160 * 160;

// Bilinear interpolation of a halo-grid sheet at (x, y) from the four
// surrounding cell centres of domain ki. The centres used must lie in the
// domain's halo range 0..nip x 0..njp; a point beyond it prints the line
// "finterp error x,y,ix,jy,wx,wy: " and is taken at the nearest point of that
// range. A result above or below all four corner values prints
// "finterp error2 " with the result and the corners. The value is returned
// in every case.
double finterp(const ModelState& st, std::span<const double> field, double x, double y, std::int32_t ki);

// As finterp for a sheet of the lat-lon grid (cells 1..nlli x 1..nllj) at a
// longitude and latitude; its warnings begin "fLLinterp error".
double fllinterp(const ModelState& st, std::span<const double> field, double xlon, double ylat, std::int32_t ki);

}  // namespace ice
