// One thick ice column of the temperature step: the tridiagonal system of
// levels 2..82 (ice levels 2..65, bed levels 66..82) for one nested step, its
// solve under the pressure-melting limit, and the basal melt that follows
// from the energy the limit withholds; also the bed-only solve of thin
// columns.
//
// The system is a(k) T(k-1) + b(k) T(k) + c(k) T(k+1) = r(k), with a, b, c
// the columns modtmtrx.tmtrx1..3 and r the temperature step's right-hand side
// (thermo.TMTRX4). Level 1 is the surface value, moved to the right-hand
// side. Ice rows are in kelvin per year (divided by the volumetric heat
// capacity), bed rows in heat per unit area and year.
//
// Ice rows (comptcoef) are a finite-volume heat equation in scaled depth:
// temperature-dependent heat capacity and conductivity, conduction and
// vertical advection weighted by Patankar's power law, explicit second-order
// upwind horizontal advection read from a five-row window of the
// temperatures at the start of the temperature sub-step, and internal,
// horizontal-shear and basal frictional heating. Level 65 is the basal half
// cell: it stores heat as 0.25 T(64) + 0.75 T(65) and exchanges heat with the
// bed by conduction only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/records.hpp"
#include "thermo/saved.hpp"

namespace ice {

struct ModelState;

using FaceLev = FArray<double, kFace, kFace, kLevIce>;  // face velocities on the 65 ice levels
using TempField = FArray<double, kHalo, kHalo, kLevT>;  // temperatures on the 82 levels

// Distance in memory between two levels of one column of the level-last
// fields: a column is walked with a pointer and this stride.
inline constexpr std::ptrdiff_t kTempLevelStride =
    static_cast<std::ptrdiff_t>(TempField::offset(0, 0, 2) - TempField::offset(0, 0, 1));
inline constexpr std::ptrdiff_t kFaceLevelStride =
    static_cast<std::ptrdiff_t>(FaceLev::offset(0, 0, 2) - FaceLev::offset(0, 0, 1));

// Column (i,j) of a level-last field from the address of its level 1,
// indexed by level from 1.
template <typename T, std::ptrdiff_t Stride>
struct LevelView {
    T* p;
    T& operator[](int k) const { return p[(k - 1) * Stride]; }
};
using TempColumn = LevelView<double, kTempLevelStride>;
using ConstTempColumn = LevelView<const double, kTempLevelStride>;
using ConstFaceColumn = LevelView<const double, kFaceLevelStride>;

// Material functions of ice (T in degrees C): specific heat capacity,
// J kg-1 K-1, and conductivity, J m-1 K-1 yr-1.
inline double ice_cp(double T) { return 152.5 + 7.122 * (T + 273.15); }
double ice_conductivity(double T);

inline constexpr double kRhoIce = 910.0;       // kg m-3
inline constexpr double kLatentHeat = 335000.0;  // J kg-1
inline constexpr double kTcold = -70.0;        // floor of the solved temperatures

// Column coefficients. n = 0 prepares row j: it must be called with i = 1
// (otherwise the run stops with "itn = 0, but i>1"), once per row before its
// columns, the rows of a sub-step in order from row 1 (a row prepared out of
// that order stops the run: the window would hold other rows). n >= 1 assembles rows
// 2..65 of column (i,j) for nested step n, with m and M the overall index and
// count of nested steps in the temperature step of length dt; the horizontal
// advection is set at n = 1 and reused by the later nested steps of the same
// sub-step, the face velocities of the row at its first n = 1. fb returns
// the basal frictional heating used (0 for a floating column, whose base is
// held at the water temperature Tw). surf and ki are not used.
void comptcoef(ModelState& st, ColumnVec& a, ColumnVec& b, ColumnVec& c, ColumnVec& r, double& fb,
               const TempField& T, const HaloMap<double>& surf, const HaloMap<double>& h, double Hold,
               const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, const WColumn& w,
               double dt, std::int32_t n, std::int32_t m, std::int32_t M, std::int32_t i, std::int32_t j,
               std::int32_t ki, std::int32_t floating, double Tw);

// Where one column's assembly keeps its per-level terms: 910 cp(T(k)) dz^2,
// the interface conductivities and the horizontal advection of the
// sub-step (comptcoef's saved arrays).
struct ColumnTerms {
    FArray<double, kLevIce>& CIRYDZ2;
    FArray<double, kLevIce>& TKPI;
    FArray<double, kLevIce>& ADVX;
    FArray<double, kLevIce>& ADVY;
};

// comptcoef for n >= 1 with its per-level terms in `terms`; the row window
// and face velocities are comptcoef's, prepared as there.
void comptcoef_terms(ModelState& st, const ColumnTerms& terms, ColumnVec& a, ColumnVec& b, ColumnVec& c,
                     ColumnVec& r, double& fb, const TempField& T, const HaloMap<double>& h, double Hold,
                     const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, const WColumn& w,
                     double dt, std::int32_t n, std::int32_t m, std::int32_t M, std::int32_t i, std::int32_t j,
                     std::int32_t ki, std::int32_t floating, double Tw);

// Completion of the system of column (i,j) for a nested step of length dtn:
// the surface value Tsi into the row of level 2, the heat storage of the bed
// levels (volumetric heat capacity rhocb) on their diagonal and right-hand
// side, and the geothermal flux of domain ki into the bottom row.
void completetmtrx(ModelState& st, const ColumnVec& a, ColumnVec& b, ColumnVec& r, const TempField& T, double Tsi,
                   double dtn, double rhocb, std::int32_t i, std::int32_t j, std::int32_t ki);

// Column solve of rows 2..82 of column (i,j) into T, with the base at level kp
// and its pressure-melting temperature Tpm; level k above the base is capped
// at (k-1) Tpm/(kp-1). Solved values below -70 are raised to -70 (bed level
// 82 and the levels re-solved under a held base excepted). kTpm returns the
// topmost level held at its cap, kp when only the base was held, 0 when none
// was. r(kp+1) is changed when the base is held. A bed level (66..82) that
// the solve makes NaN keeps its value from before (its last finite value,
// since every solve does so); the result is the number of such levels.
std::int32_t solvmtrx(ModelState& st, TempField& T, std::int32_t& kTpm, const ColumnVec& a, const ColumnVec& b,
                      const ColumnVec& c, ColumnVec& r, double Tpm, std::int32_t i, std::int32_t j, std::int32_t kp);

// The cold warning of a column solve and the call counter that rations it
// (the bookkeeping part of solvmtrx): Tlow is the solve's coldest value
// raised to the floor (10 if none), kTpm and Tpm as in solvmtrx.
void solvmtrx_warn(ModelState& st, double Tlow, std::int32_t i, std::int32_t j, std::int32_t kTpm, double Tpm);

// Bed-only solve of rows 66..82 of column (i,j) under the fixed value
// T(i,j,65), with the diagonal D; r(66) is changed. Levels that the solve
// makes NaN keep their values, as in solvmtrx; the result is their number.
std::int32_t solvbmtrx(TempField& T, const ColumnVec& a, const ColumnVec& D, const ColumnVec& c, ColumnVec& r,
                       std::int32_t i, std::int32_t j);

// The elimination of the bed rows 66..82 with the diagonal D (multipliers
// and pivots, which do not depend on the right-hand side), and solvbmtrx
// with it worked out beforehand: the same values as solvbmtrx.
void bed_chain(const ColumnVec& a, const ColumnVec& D, const ColumnVec& c, BedChain& chain);
std::int32_t solvbmtrx_chain(TempField& T, const ColumnVec& a, const ColumnVec& D, const BedChain& chain,
                             ColumnVec& r, std::int32_t i, std::int32_t j);

// Basal melt rate (m/yr of ice, negative = melting) of column (i,j) of
// thickness H from the system as completed and solved and the temperatures
// after the last solve, for a column whose topmost held level is kTpm
// (2..65): the heat that the limits withheld from the held levels, divided by
// the latent heat. The surface term of level 2 already stands in r(2).
double basalmelt(const ColumnVec& a, const ColumnVec& b, const ColumnVec& c, const ColumnVec& r,
                 const TempField& T, std::int32_t i, std::int32_t j, double H, std::int32_t kTpm);

}  // namespace ice
