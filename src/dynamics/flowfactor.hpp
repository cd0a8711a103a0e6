// The flow factor of the hybrid core on its VASK grid (12 layers in scaled
// depth, 14 levels: 0 the surface, 1..12 the layer mid-points, 13 the base).
//
// setarh turns the ice temperatures on the VASK levels into the rate factor
// of each layer (modvaskvartherm.arh, with the flow enhancement factor and
// the layer factors 0.5 on layers 1..6 and 1.5 on layer 12) and the depth
// average of the cube root of the enhanced rate factor (modvaskvartherm.arhap,
// which divides the shallow-shelf viscosity).
//
// satable_dyn integrates the layer flow factors over depth, column by
// column, into the six tables of the vertical-shear velocity, the ice flux
// and the strain heating.
#pragma once

#include <cmath>

#include "state/numeric.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Vertical integral tables of every active cell from the layer flow factors
// arh (cell grid x 12 layers): with a the flow factor of the layer,
//   s1a(k), s1b(k)  integral from level k down to the base of a zeta^3, a zeta
//   s2a(k), s2b(k)  those integrated once more down to the base, half-layer by
//                   half-layer (level 0 holds the whole-column values)
//   s3a(k), s3b(k)  mean over layer k of a zeta^4, a zeta^2
// The per-layer integrals of the grid are computed on the first call of the
// run (modvaskgrid must be set up by then) and kept. The three-dimensional
// velocities call it with tables of their own; the core needs only the
// column values (satable_dyn_columns).
void satable_dyn(ModelState& st, CellVask& s1a, CellVask& s2a, CellLay& s3a, CellVask& s1b, CellVask& s2b,
                 CellLay& s3b, const CellLay& arh);

// Level 0 of s1a, s1b, s2a, s2b alone (the whole-column values, all that the
// core reads of the tables), bit for bit those of satable_dyn, for every
// active cell.
void satable_dyn_columns(ModelState& st, CellMap<double>& s1a0, CellMap<double>& s1b0, CellMap<double>& s2a0,
                         CellMap<double>& s2b0, const CellLay& arh);

// Layer flow factors of the cells with ice from the thickness h and the
// VASK-level temperatures tvask (degrees C). When modvaskvartherm.ifarhreset
// is 1 every active cell is first reset to the melting-point rate factor and
// the switch is cleared. The first call of the run prints the enhancement
// line "fEnhShelf,fEnhStream: ".
void setarh(ModelState& st, const HaloMap<double>& h, const HaloVask& tvask);

// The enhancements of arhap on ocean-mask cells and on all other ice cells
// for a flow enhancement factor fnflow.
double fenh_shelf(double fnflow);
double fenh_stream(double fnflow);

// Entry of the rate-factor table for x = (temperature + 80)/dta, the
// temperature in degrees C relative to the melting point: the nearest integer,
// halves away from zero. x is clamped to the table's 0..10000 first, and a
// NaN takes the entry of the melting point, 8000, so that a bad temperature
// cannot stop the run in the conversion.
inline i32 arrhen_index(double x) {
    if (x >= 0.0 && x <= static_cast<double>(nAexpmx)) return nint(x);
    if (std::isnan(x)) return 8000;
    return x < 0.0 ? 0 : nAexpmx;
}

}  // namespace ice
