// Coefficients of the shallow-shelf equations of the hybrid core for a field
// of depth-averaged face velocities: the depth-integrated effective
// viscosity of the ice cells and its corner average, and the linearised
// basal drag of the faces, where the equations of the shelf-flow unknowns
// use them. From the same strain rates come the membrane strain heating of
// each cell and the squared membrane stress that the shallow-ice part of the
// flow adds to its effective stress.
//
// The basal stress of the sliding law u = crh tau^powb, linearised about the
// current sliding velocity, is beta u with beta = crh^(-1/powb) |u|^(1/powb - 1)
// (the speed at least 0.3 m/yr, beta at least 0.001 Pa yr/m); floating faces
// keep 0.001 plus the share of the grounded drag that sub-grid bed bumps
// pin (fracpin).
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Fraction of a floating face resting on sub-grid bed bumps, for a water
// depth x under the ice and a bed relief s (m), in 0..1: 1 where the base
// touches the bed, then (1 - x/2s)^6 up to x = 0.295 s, the upper tail of a
// Gaussian bed-height distribution of deviation s (logistic approximation)
// up to x = 3 s, and 0 beyond.
void fracpin(double& fpin, double x, double s);

// One pass of a velocity iteration (pass 1 zeroes the work fields and the
// outputs first). Only what the pass's shelf-flow equations and the core read
// afterwards is worked out: the viscosity of the cells and corners that the
// equations of the unknowns use and the drag of the faces with an unknown;
// the strain-rate invariants of every ice cell are kept for
// setcoefs_heating. Arguments, in order:
//   coef1        2 x depth-integrated viscosity (Pa yr m) of the ice cells next
//                to a face with an unknown (both cells of the face and those
//                of its two corners), 0 elsewhere
//   coef2        corner value: half the mean of coef1 over the four cells, at
//                the corners of the faces with an unknown where maskc is 1, 0
//                elsewhere
//   coefbu/v     basal drag coefficient (Pa yr/m) of the u/v faces with an
//                unknown, 0 at the others
//   maskh        1 on the cells that hold ice
//   arhap        depth average of the cube root of the enhanced rate factor
//   hn1          thickness (m)
//   hbsd         sub-grid bed relief (m)
//   hw           water column under floating ice (m)
//   masku/v      1 at the faces that carry flow
//   ua, va       the velocities of the pass (m/yr)
//   ud, vd       their shallow-ice deformational part
//   fracgu/v     grounded fraction of the faces
//   uiz, viz     vertical-shear terms of the shallow-ice flow
//   sih          squared membrane stress (Pa2) of the cells where coef1 is
//                worked out (setcoefs_heating fills in the other ice cells)
//   siu, siv     sih at the faces with a shelf-flow unknown, 0 elsewhere
//   hu, hv       face thickness (m)
//   crhu, crhv   sliding coefficients; one of 0 or less is taken as crhmin
//   muind, mvind shelf-flow unknown of the faces (0 none)
//   maskc        1 at the corners whose four cells hold ice
//   pass         pass number of the velocity iteration, 1 or 2
// The sliding factors crh^(-1/powb) of the faces are kept between calls in
// the domain step's working fields (DomainWork::slide), each with the
// coefficient it belongs to.
void setcoefs(ModelState& st, CellMap<double>& coef1, FaceMap<double>& coef2, FaceMap<double>& coefbu,
              FaceMap<double>& coefbv, const CellMap<i32>& maskh, const CellMap<double>& arhap,
              const HaloMap<double>& hn1, const CellMap<double>& hbsd, const CellMap<double>& hw,
              const FaceMap<i32>& masku, const FaceMap<i32>& maskv, const FaceMap<double>& ua,
              const FaceMap<double>& va, const FaceMap<double>& ud, const FaceMap<double>& vd,
              const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const FaceMap<double>& uiz,
              const FaceMap<double>& viz, CellMap<double>& sih, FaceMap<double>& siu, FaceMap<double>& siv,
              const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& crhu,
              const FaceMap<double>& crhv, const FaceMap<i32>& muind, const FaceMap<i32>& mvind,
              const FaceMap<i32>& maskc, std::int32_t pass);

// The membrane strain heating heath (J m-3 yr-1; 0 off the ice mask) and the
// squared membrane stress sih of every ice cell for the velocities of the
// last setcoefs call, from the strain-rate invariants it kept (maskh and
// arhap as in that call). The core calls it once, after its last setcoefs
// call: only those values are read after the core.
void setcoefs_heating(ModelState& st, CellMap<double>& heath, CellMap<double>& sih, const CellMap<i32>& maskh,
                      const CellMap<double>& arhap);

}  // namespace ice
