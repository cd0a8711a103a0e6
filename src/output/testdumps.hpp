// Plain-text dumps of fields of the current domain for checking a change:
// one, three or four cell fields, the velocities near the bed with the
// vertical velocity and the thickness, and the three-dimensional velocities
// with the temperatures. The test channels 241..250 get their headers once
// per channel; other channels at every call.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Rows nj down to 1, each row's ni values one per line (G11.4), after the
// title and the line with ni and nj; then "outFtest iu:" on the console.
void outftest(ModelState& st, const CellMap<double>& field, std::string_view title, std::int32_t iu);

// As outftest over the nllj rows of nlli values of the lat-lon grid.
void outflltest(ModelState& st, const CellMap<double>& field, std::string_view title, std::int32_t iu);

// Rows 1 to nj, columns 1 to ni, one line per cell with the three values
// (3(1X,F10.3)); the title and the dimensions on the first call only.
void outf3test(ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               std::string_view title, std::int32_t iu);

// As outf3test in the layout 3(1X,G11.4), with a first-call flag of its own.
void outg3test(ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               std::string_view title, std::int32_t iu);

// Rows 1 to nj, columns 1 to ni, one line per cell with the four values
// (4(1X,G11.4)), the title and the dimensions at every call. outg4test is
// the same dump.
void outf4test(const ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               const CellMap<double>& f4, std::string_view title, std::int32_t iu);
void outg4test(const ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               const CellMap<double>& f4, std::string_view title, std::int32_t iu);

// The x velocities at the base and the level above it, the vertical velocity
// at the base and the thickness `h` on channel 242; the y velocities at the
// three lowest levels with the vertical velocity of level 64 on channel 243.
void uvwout(const ModelState& st, const HaloMap<double>& h);

// The velocities u, -v and the temperature of every level of every cell,
// rows nj down to 1, on channel iu + 10 (ki - 1), after a header on the
// domain's first call when the echo switch is 1; velocities below -999999
// are written as -999999.
void out3dtuvdump(ModelState& st, double t, const FArray<double, kFace, kFace, kLevIce>& u,
                  const FArray<double, kFace, kFace, kLevIce>& v, std::int32_t iu, std::int32_t ki);

}  // namespace ice
