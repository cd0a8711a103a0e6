// The kernels of the pure shallow-ice scheme that the model carries beside
// the hybrid core: cell diffusivities and sliding terms (compdm), edge
// diffusivities (compd3rm, compd4rm, and the alternative flow law of compgim,
// compgjm), three-dimensional face velocities (compuv), the column integrals
// of the flow-law rate factor (bint), a Courant-number diagnostic (couran)
// and a mass-conservation summary (conser). Only the ice cold start reads
// what they compute; the domain step calls bint on the first sub-step of the
// run and couran on every sub-step.
#pragma once

#include <cstdint>

#include "dynamics/workfields.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Cell sliding term (slid), H^5 times the squared surface slope (dm) and the
// squared slope (slope2) of cells 1..ni, 1..nj from thickness H, surface s,
// bed depth hp and the sea level of domain ki; the sliding term is the
// larger of the temperature-ramped sliding dss m H^2 (raised to the till
// value) and the margin term near flotation. The halo ring of slid and dm
// repeats the edge cells. The first call stops the run unless
// modicedyn.iversioncompdm is 2.
void compdm(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
            const HaloMapK<double>& sealev, HaloMap<double>& slid, HaloMap<double>& dm, CellMap<double>& slope2,
            double dss, std::int32_t ki);

// Face velocities on the 65 levels (m/yr) from the edge diffusivity d
// (H^5 times the squared slope), the sliding coefficient crh and the
// flow-factor integrals bz of bint: bz d g / (face thickness) + crh g, g the
// downslope surface gradient across the face (m/m); v faces (i 1..ni,
// j 0..nj) for idir 1, u faces (i 0..ni, j 1..nj) for idir 0; faces with
// 100 m of ice or less (the two cells together) get 0.
void compuv(ModelState& st, FaceMapIce<double>& vel, const FaceMap<double>& crh, const FaceMap<double>& d,
            const HaloMap<double>& H, const HaloMap<double>& s, const FaceMapIce<double>& bz, std::int32_t ki,
            std::int32_t idir);

// Column integrals of the flow factor 2 fnflow (rho g)^3 A times the cubed
// scaled depth, A the rate factor modicerheology.arrhen (Pa^-3 yr^-1) at the
// pressure-corrected temperature of each level, at the v faces (idir 1) or
// u faces (idir 0), from the temperatures of the cell with the higher
// surface: cumulative trapezoid sums from the base over the 65 levels
// (spacing 1/64) into bz and the whole column (Simpson) into col. Faces with
// 10 m of ice or less get 0 in bz and the melting-point factor over 5 in
// col.
void bint(ModelState& st, FaceMap<double>& col, FaceMapIce<double>& bz, const HaloMap<double>& H,
          const HaloMap<double>& s, std::int32_t idir);

// Courant number and non-dimensional diffusivity of the edge diffusivities
// modicedyn.d1, d2 for the current step, with their running maxima.
void couran(ModelState& st, std::int32_t ki);

// Mass-conservation summary of the sums modicelegacy.suml, sumr: their
// difference, the error percentage and the running maximum and sums.
void conser(ModelState& st, double unused, std::int32_t ki);

// Edge diffusivities of the alternative flow law at the u faces (compgim) or
// v faces (compgjm): (squared slope)^0.35 (face thickness)^3.7 times c0, or
// with the temperature steps on times the face rate factor rate, plus then a
// sliding part (into slide) ramped by the basal temperature of the upstream
// cell (the cell the velocity-like field uvel points away from; the mean of
// both when it is 0), weighted by the height above flotation (at least 10 m)
// and the stored sediment fraction.
void compgim(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
             const HaloMapK<double>& sealev, const FaceMap<double>& uvel, const FaceMap<double>& rate,
             FaceMap<double>& diff, FaceMap<double>& slide, double c0, double csl, std::int32_t ki);
void compgjm(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
             const HaloMapK<double>& sealev, const FaceMap<double>& vvel, const FaceMap<double>& rate,
             FaceMap<double>& diff, FaceMap<double>& slide, double c0, double csl, std::int32_t ki);

// modicedyn.d3 on the v faces and modicedyn.d4 on the u faces:
// ds (face thickness)^3.5 (squared slope)^0.75 of the working thickness and
// surface, 0 where the face thickness or the slope is 0.
void compd3rm(ModelState& st, std::int32_t ki);
void compd4rm(ModelState& st, std::int32_t ki);

}  // namespace ice
