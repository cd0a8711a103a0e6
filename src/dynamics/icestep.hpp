// The implicit thickness step of the hybrid core: the ice thickness of the
// current domain advanced over one ice time step by the ice flux alone (the
// core adds the net mass balance afterwards).
//
// The flux at a face is the shallow-ice deformational flux plus either the
// shallow-ice sliding flux or, at a face with a shelf-flow unknown, the
// upwind flux of the shelf-flow velocity. A grounding-line weight w scales the
// shallow-ice fluxes by 1 - w; at a face without an unknown the prescribed
// grounding-line velocity then carries ice upwind with weight w. The
// shallow-ice fluxes are linearised about the start geometry in the face
// thickness and in the surface slope, so the step is implicit; the two
// directions are split into an implicit sweep along every row (giving the
// x-convergence as a rate) and one along every column (with that rate as a
// source). Each line is solved only over its segment that can hold ice (the
// ice cells plus one cell each side); no flux leaves a segment, so the step
// conserves the ice volume of every line.
//
// On the way it sets the face velocities: the deformational part ud, vd,
// the sliding or shelf part ub, vb, the total uat, vat at shallow-ice faces
// and the vertical-shear terms uiz, viz.
#pragma once

#include <cstdint>
#include <span>

#include "dynamics/saved.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// One thickness step (the arguments in the order of the core's call):
//   H0, H1            start and new thickness (halo grid, m)
//   maskwater         1 on ocean cells, where a thickness change moves the
//                     surface by 1 - 910/1028 of it
//   HU0, HV0          face thickness of the start of the step
//   DHSU0, DHSV0      slope of the pressure surface across the faces
//   DFU0, DFV0        driving stress (Pa)
//   LHSU, LHSV        driving stress less basal drag at shelf-flow faces
//   S1A0 .. S2B0      whole-column values of the vertical integral tables
//   siu, siv          squared membrane stress at shelf-flow faces
//   crhu, crhv        sliding coefficients
//   ud, vd, uiz, viz, ub, vb   out: velocity parts
//   uat, vat          in: shelf-flow solution; out: total velocity
//   USCHOOF, VSCHOOF  prescribed grounding-line velocity, FSCHOOFU, FSCHOOFV
//                     its weight
//   masku, maskv      1 where the face carries flow; muind, mvind the
//                     shelf-flow unknown numbers; MEDGEU, MEDGEV 0 where the
//                     calving front closes the face
//   delt              time step (yr); vmax the speed limit (m/yr)
void icestep(ModelState& st, const HaloMap<double>& H0, HaloMap<double>& H1, const CellMap<std::int32_t>& maskwater,
             const FaceMap<double>& HU0, const FaceMap<double>& HV0, const FaceMap<double>& DHSU0,
             const FaceMap<double>& DHSV0, const FaceMap<double>& DFU0, const FaceMap<double>& DFV0,
             const FaceMap<double>& LHSU, const FaceMap<double>& LHSV, const CellMap<double>& S1A0,
             const CellMap<double>& S1B0, const CellMap<double>& S2A0, const CellMap<double>& S2B0,
             const FaceMap<double>& siu, const FaceMap<double>& siv, const FaceMap<double>& crhu,
             const FaceMap<double>& crhv, FaceMap<double>& ud, FaceMap<double>& vd, FaceMap<double>& uiz,
             FaceMap<double>& viz, FaceMap<double>& ub, FaceMap<double>& vb, FaceMap<double>& uat,
             FaceMap<double>& vat, const FaceMap<double>& USCHOOF, const FaceMap<double>& VSCHOOF,
             const FaceMap<double>& FSCHOOFU, const FaceMap<double>& FSCHOOFV, const FaceMap<std::int32_t>& masku,
             const FaceMap<std::int32_t>& maskv, const FaceMap<std::int32_t>& muind,
             const FaceMap<std::int32_t>& mvind, const FaceMap<std::int32_t>& MEDGEU,
             const FaceMap<std::int32_t>& MEDGEV, double delt, double vmax);

// The tridiagonal system of cells klo..khi of one line of n cells: each cell's
// thickness plus delt/area times its net outflux equals its start thickness
// plus delt times the source rate PCONV1. Writes HNEW1(klo..khi).
void iceflow(ModelState& st, const LineCells& HOLD1, LineCells& HNEW1, const LineCells& FACFLOAT,
             const LineFaces& E, const LineFaces& F, const LineFaces& G, const LineFaces& FLUX,
             const LineFaces& UBSP, const LineFaces& UBSM, const LineCells& PCONV1, const LineCells& DAREA1,
             int klo, int khi, int n, double delt);

// The Thomas algorithm for the tridiagonal system of rows 1..n held in the
// first n entries of sub (coefficient of x(m-1)), diag, sup (coefficient of
// x(m+1)) and rhs; writes x(1..n) into the first n entries of x. A diagonal
// below 1e-6 in magnitude is raised to +-1e-6 in place, with a warning line;
// more than 50000 rows stop the run.
void tridia_i(ModelState& st, int n, std::span<const double> sub, std::span<double> diag,
              std::span<const double> sup, std::span<const double> rhs, std::span<double> x);

}  // namespace ice
