// The working fields of the domain step: the fields that one long step of a
// domain fills from the stored state or computes, and that the domain step,
// its internal procedures and the hybrid step share by reference. They are
// sized for the largest grid (about 42 MB, dominated by the previous-step
// velocities on the 65 levels and the fields on the 14 VASK levels), so they
// live inside the heap-allocated model state, once per run, and are never
// put on the stack. Each call of the domain step fills them again before use.
#pragma once

#include <cstdint>

#include "state/constants.hpp"
#include "state/farray.hpp"
#include "state/records.hpp"

namespace ice {

template <typename T> using FaceMapIce = FArray<T, kFace, kFace, kLevIce>;

// The sliding factor crh^(-1/powb) of the basal drag at the u and v faces
// (a sliding coefficient crh of 0 or less taken as crhmin), with the
// coefficient and the exponent each value was worked out for. The sliding
// coefficients change once per hybrid step, while the drag is worked out
// again on every pass of its velocity iterations: a face's factor is worked
// out anew whenever its coefficient or the exponent is not the one it
// belongs to, so a factor never outlives its coefficient.
struct SlideFactors {
    FaceMap<double> u, v;        // crh^(-1/powb)
    FaceMap<double> crhu, crhv;  // the coefficients they belong to
    std::int32_t powb{};         // the exponent they belong to; 0 before the first use
};

struct DomainWork {
    HaloMap<double> Hn1;  // m; thickness advanced by the hybrid step
    HaloMap<double> hb;   // m; bed elevation, -modicefields.hp (positive above sea level)
    HaloMap<double> hdn;  // m; pressure surface, floating ice at flotation

    FaceMapIce<double> uold, vold;  // m/yr; previous-step velocities on the 65 levels

    CellMap<double> hfill;  // m; lake fill level of the domain, 0 throughout

    // Velocity parts at the faces (m/yr): sliding or shelf flow, the
    // deformational part of the depth average, and the surface-minus-base
    // velocity of the shallow-ice profile.
    FaceMap<double> ub, vb;
    FaceMap<double> ud, vd;
    FaceMap<double> uiz, viz;

    HaloVask tvask;     // degrees C; temperatures on the VASK levels
    FaceVask uvask, vvask;  // m/yr; velocities on the VASK levels
    FaceVask heatvask;      // J m-3 yr-1; strain heating on the VASK levels

    std::int32_t ifnewtvask{1};  // 1: the hybrid step refills tvask and clears this
    std::int32_t ifhmxold{};     // 1: hmxold holds the largest thickness of the previous check
    double hmxold{};             // m

    // Vertical flow-factor integrals at the x and y faces on the 65 levels,
    // computed by bint on the first sub-step of the run and kept for the run
    // (never refilled); read only by the ice cold start.
    FaceMapIce<double> BZU, BZV;

    // Cell and edge fields of the ice cold start: the cell sliding term and
    // diffusivity (H^5 times the squared slope) with their halo ring, the
    // squared surface slope, and the flux coefficients of the sliding at the
    // x (u) and y (v) faces that go with modicedyn.d4 and modicedyn.d3.
    HaloMap<double> coldslid, colddm;
    CellMap<double> coldslope2;
    FaceMap<double> coldfluxu, coldfluxv;

    double tstmp{};  // yr; candidate ice time step of the time-step control
    // Whole-column flow-factor integrals at the u and v faces, computed with
    // BZU and BZV on the first sub-step of the run; read by nothing.
    FaceMap<double> bzucol, bzvcol;

    double tnew{};   // yr; end time of the current sub-step

    SlideFactors slide;  // kept by setcoefs
};

}  // namespace ice
