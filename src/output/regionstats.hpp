// Statistics of the ice of a domain for the regional records: area and
// volume, mean surface accumulation and melt, calving, basal melt, the
// highest surface and the thickest ice, floating ice and displaced sea water,
// box means of precipitation and summer temperature, the ice-free shelf
// area, the southern ice limits, and the surface speeds at six ice-stream
// gates of the North-American ice sheet. Results go to the arguments; only
// warning lines are written.
//
// The region domain is the domain whose index equals the build's region
// index (kNA, kEA, kGRonly and kANT share one value); the procedures take
// that index as a last argument, the build's by default.
#pragma once

#include <cstdint>

#include "state/constants.hpp"
#include "state/farray.hpp"

namespace ice {

struct ModelState;

// Items 1..14, of diagno and mskdiagno alike: 1 ice area (m2), 2 volume (m3),
// 3 mean surface accumulation and 4 mean surface melt (m/yr), 5 calving and
// 6 basal melt (m3/yr of ice), 7 basal-melt area (m2), 8 highest surface (m)
// with 9 the longitude and 10 the latitude of its cell, 11 thickest ice (m),
// 12 largest bed lowering (m), 13 floating-ice volume and 14 displaced-water
// volume (m3). mskdiagno adds 15 floating area (m2), 16 and 17 north-box and
// south-box precipitation, 18 and 19 the same for the summer temperature,
// 20 continental-shelf area (m2), 21 and 22 the southern ice limits (degrees).
using DiagnoItems = FArray<double, Range{1, 14}>;
using MskdiagnoItems = FArray<double, Range{1, 22}>;
using GateValues = FArray<double, Range{1, 6}>;

// Items 1..14 over the whole grid of the current domain ki.
void diagno(const ModelState& st, DiagnoItems& out, std::int32_t ki);

// Items 1..22 for the region code `code`, which chooses the box of items 8,
// 11 and 12 (0: North America, 1: Greenland, 2: Iceland, 3: the domain south
// to 50.1 N; 0 and 3 only for the region domain; else the domain without its
// outer ring). The whole-grid sums take every ice cell of the region domain
// and, of any other domain, the cells whose region mask equals the code.
// Stores the volume x 1e-16 of ki in modstats.volrune16. Stops after item 14
// for any domain but the region domain; a box corner outside the grid stops
// in xy2ij.
void mskdiagno(ModelState& st, MskdiagnoItems& out, std::int32_t ki, std::int32_t code,
               std::int32_t region = kNA);

// Surface speeds (m/yr) at the six gates (Hstr, Hbay2Bth, McClnk, two of
// Lanc, Nares) and the latitude (north-south gates) or longitude (east-west
// gates) of the fastest point of each; a gate whose thinnest inner ice is
// 30 m or less reports speed 0.
void uvnastreamcheck(const ModelState& st, GateValues& speed, GateValues& position, std::int32_t ki);

}  // namespace ice
