// Station, profile and snapshot writers outside the output schedule: a
// run-diagnostics line, single-cell vertical profiles, the station profiles,
// values at fixed sites, and six map or section snapshots of the current
// domain. Per-domain channels are the base channel plus 10 (ki - 1).
#pragma once

#include <cstdint>

#include "output/writers.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// One line of the solver's Courant, diffusivity, mass-conservation and
// iteration diagnostics of domain ki; stores the mass-conservation
// percentage in modicelegacy.per.
void output2b(ModelState& st, std::int32_t iu, std::int32_t ki);

// The profile of cell (i, j) of a cell field on the 66 vertical-velocity
// interfaces, levels 2..65, replacing the file of channel iu.
void outwz(const FArray<double, kCell, kCell, kLevW>& field, std::int32_t i, std::int32_t j, std::int32_t iu);

// The ice temperatures of cell (i, j), levels 2..65, replacing the file of
// channel iu.
void outthz(const ModelState& st, std::int32_t i, std::int32_t j, std::int32_t iu);

// Temperature profiles of the four stations of domain ki, at their cells on
// channel iu and interpolated at their positions on iu + 1; both files are
// replaced.
void outsitestz(const ModelState& st, double t, std::int32_t ki, std::int32_t iu);

// Basal temperature, thickness (of `h`) and a water flag interpolated at 18
// fixed sites, one line per call after a header once per run.
void outtbsites(ModelState& st, double t, const HaloMap<double>& h, std::int32_t iu, std::int32_t ki);

// Map snapshot of surface, thickness, input bed, basal temperature, surface
// temperature and balance, velocities and net balance. `unused` is not read.
void outhf(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
           const FaceLev& v, const HaloMap<double>& unused, std::int32_t iubase, std::int32_t ki);

// Vertical section along row j: position, height, velocities, vertical
// velocity and temperature of every level of every column.
void outvf(ModelState& st, double t, std::int32_t j, const HaloMap<double>& hd, const HaloMap<double>& h,
           const FaceLev& u, const FaceLev& v, std::int32_t iubase, std::int32_t ki);

// Map snapshot with a residual field and two face fields, and the largest
// surface velocities and residual on the run log.
void outresf(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, const CellMap<double>& resid, const FaceMap<double>& d1, const FaceMap<double>& d2,
             std::int32_t iubase, std::int32_t ki);

// Map snapshots of thickness, bed, velocities, basal melt and temperature:
// with the velocities of level 2 (outhfs6), or with the lake fill level and a
// header once per run (outhfs7).
void outhfs6(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, std::int32_t iubase, std::int32_t ki);
void outhfs7(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, std::int32_t iubase, std::int32_t ki);

// Map snapshot of surface, thickness, basal melt, basal temperature, water
// depth (of `wd`), the frozen-bed depths and the surface temperature, after a
// header once per run. `hk` (a per-domain halo field) is not read.
void outhfm(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const HaloMap<double>& wd,
            const HaloMapK<double>& hk, std::int32_t iubase, std::int32_t ki);

}  // namespace ice
