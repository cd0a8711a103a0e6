// The grounding-line flux of the hybrid core: at faces where grounded ice
// meets a floating shelf (a grounded cell followed by at least three ocean
// cells along the flow), the flux of Schoof's boundary-layer theory for the
// thickness at flotation, with a buttressing factor for the back stress of
// the shelf, is compared with the flux of the current grounded solution.
// From the comparison come a weight and a prescribed velocity for the
// grounding-line face and the next face downstream, which the shelf-flow
// solve and the thickness step blend in.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// Outputs USCHOOF, VSCHOOF (prescribed velocities, m/yr, signed along the
// flow), FSCHOOFU, FSCHOOFV (their weights 0..1) and THETAU, THETAV (the
// buttressing factor of each cell, -1 off the ocean mask). The sea level is
// that of domain ki; UAGRID, VAGRID are the velocities of the first velocity
// iteration; vmax limits the prescribed velocities.
void schoofgl(ModelState& st, FaceMap<double>& USCHOOF, FaceMap<double>& VSCHOOF, FaceMap<double>& FSCHOOFU,
              FaceMap<double>& FSCHOOFV, CellMap<double>& THETAU, CellMap<double>& THETAV,
              const HaloMap<double>& Hn1, const HaloMap<double>& hdn, const HaloMap<double>& hb,
              const CellMap<double>& fedge, const CellMap<std::int32_t>& maskwater, const CellMap<double>& arhap,
              const CellMap<double>& S2A0, const CellMap<double>& S2B0, const FaceMap<double>& siu,
              const FaceMap<double>& siv, const FaceMap<double>& LHSU, const FaceMap<double>& LHSV,
              const FaceMap<double>& crhu, const FaceMap<double>& crhv, const FaceMap<double>& DFU,
              const FaceMap<double>& DFV, const FaceMap<double>& HU, const FaceMap<double>& HV,
              const FaceMap<std::int32_t>& masku, const FaceMap<std::int32_t>& maskv,
              const FaceMap<std::int32_t>& muind, const FaceMap<std::int32_t>& mvind,
              const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const FaceMap<double>& UAGRID,
              const FaceMap<double>& VAGRID, const FaceMap<double>& ud, const FaceMap<double>& vd,
              const HaloMapK<double>& sealev, std::int32_t ki, double vmax);

// The buttressing factor of every active cell for flow in x and in y: the
// longitudinal membrane stress of an ocean cell as a fraction of that of a
// freely floating shelf of the same thickness, clipped to 0..1 and pulled
// towards 1 (no buttressing) by a partly filled front; 1 on ocean cells
// thinner than 0.01 m, -1 off the ocean mask.
void thetacalc(ModelState& st, const HaloMap<double>& Hn1, const CellMap<double>& fedge,
               const CellMap<std::int32_t>& maskwater, const CellMap<double>& arhap, const FaceMap<double>& u,
               const FaceMap<double>& v, CellMap<double>& THETAU, CellMap<double>& THETAV);

// Schoof's flux of one grounding-line face: the flotation thickness hgl at
// the bed interpolated at the grounded fraction fg between the grounded and
// the floating cell, and the flux q for rate factor A, drag factor Cb of the
// sliding law tau = Cb u^(1/powb) and buttressing factor theta.
void calcgl(double hb_grounded, double hb_floating, double A, double Cb, double fg, double sealevel,
            double theta, double& hgl, double& q, std::int32_t powb);

// The direction (atan2 of the mean unit vector, radians) from the centre of
// the u face (iflag 1) or v face (iuc, juc) towards the cells with a non-zero
// mask in the box around it; no such cell stops the run.
void normcalc(const ModelState& st, std::int32_t iuc, std::int32_t juc, const CellMap<std::int32_t>& mask,
              double& angle, std::int32_t iflag);

}  // namespace ice
