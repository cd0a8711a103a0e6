// Saved values of the procedures of the ice dynamics: plain structs, one per
// procedure and named after it, that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include <cstdint>
#include <limits>
#include <functional>

#include "state/records.hpp"

namespace ice {

// Per-layer integrals of the VASK grid behind the vertical integral tables,
// computed once on the first call. Second index 1 is the upper half of the
// layer (its top face to its mid-point), 2 the lower half.
struct SatableDynSaved {
    i32 ISTART = 1;
    FArray<double, kLayVask, Range{1, 2}> DZPOW1A, DZPOW1B;  // integral of zeta^3 (A), zeta (B) over the half
    FArray<double, kLayVask, Range{1, 2}> DZPOW2A, DZPOW2B;  // the second integrals over the half
    FArray<double, kLayVask> DZPOW3A, DZPOW3B;               // integral of zeta^4 (A), zeta^2 (B) over the layer
};

// First-call switch of the layer flow factor, and the cube roots of the
// enhanced rate factors, one per table entry and enhancement (ocean cells,
// all other cells). An entry is valid while ASRC(n) equals the rate-factor
// table's entry n and FNFLOW the flow enhancement factor it was built with.
struct SetarhSaved {
    i32 ISTART = 1;
    double FNFLOW = std::numeric_limits<double>::quiet_NaN();
    FArray<double, Range{0, nAexpmx}> ASRC, CBRTSHELF, CBRTSTREAM;
    FArray<i32, kCell> KIND;    // kind of each column of the current row
    FArray<double, kCell> SUM;  // its sum of the layers' cube roots so far
};

// Index and weight tables of the level transfers, built on the first call.
struct Orvgrid2vaskSaved {
    i32 ISTART = 1;
    FArray<i32, kLayVask> KZETA;  // ice level at or just above VASK level l
    FArray<double, kLayVask> WT;  // weight of the ice level below it
};

struct Vaskgrid2orvSaved {
    i32 ISTART = 1;
    FArray<i32, Range{2, NCZ - 1}> KZETAPH;  // VASK level just above ice level k
    FArray<double, Range{2, NCZ - 1}> WT;    // weight of the VASK level below it
};

// Working fields of the surface and flotation step that only it and the ice
// cold start read: the depth of the ice base (m, positive below sea level)
// and the surface blended from the pressure surface and the grounded surface.
struct CalctopSaved {
    HaloMap<double> HBASE;
    HaloMap<double> HBLEND;
};

// Cell numbers added by the current and the previous pass of the ocean flood
// fill; a cell enters once, so ni nj entries always suffice.
struct FindwaterSaved {
    FArray<i32, Range{1, mNA * mNB}> LIST, LISTPREV;
};

// Hydrostatic level of each cell of one water body.
struct AdjustpresSaved {
    FArray<double, Range{1, NPOILAKEMX}> PRES;
};

// Strain-rate work fields of the effective viscosity, zeroed on the first
// pass of each velocity iteration.
struct SetcoefsSaved {
    CellMap<double> G1;    // exx^2 + exx eyy + eyy^2 (yr-2)
    FaceMap<double> G2C;   // squared shear strain rate at the corners
    CellMap<double> G2;    // its mean over the four corners of the cell
    FaceMap<double> DUIZ;  // vertical-shear rate at the u faces
    FaceMap<double> DVIZ;  // ... and at the v faces
    CellMap<double> G3;    // a quarter of the squared vertical-shear rate of the cell
    CellMap<double> VISC;  // 0.5 / cube root of the strain invariant
    double ZPOW2 = 0.0;    // exponent of the drag law, -(1 - 1/powb)/2
    // 1 at the cells and corners whose viscosity coefficients the
    // shelf-flow equations of the last call's unknowns use.
    CellMap<i32> NEEDH;
    FaceMap<i32> NEEDC;
};

// Hard-bed/till blend of the sliding coefficient at the faces before the
// basal temperature ramp, and the domain of the previous call.
struct BasecoefSaved {
    FaceMap<double> CRHUS, CRHVS;
    i32 KIS = 0;
};

// First-call switch of the sliding set-up and the two sliding coefficients.
struct BasespcoefSaved {
    i32 ISTART = 1;
    double ZCRHSLID = 0.0;  // hard bed: 200 fslid / 1e5^powb
    double ZCRHSED = 0.0;   // till: 3000 rmu / 3e4^powb
};

// Saved values of the domain step, kept for the whole run.
struct IcedynorvSaved {
    std::int32_t ISTART = 1;  // first call of the run; cleared at the end of the call for the last domain
    DomArr<double> UMX, VMX;  // m/yr; largest x and y speeds of the previous long step (initial 1000)
    std::int32_t ICNTTSTEPMIN = 0;     // failed sub-steps accepted because the halved step was too short
    std::int32_t ICNTMINSTEPFAIL = 0;  // failed sub-steps accepted at the minimum step factor
    double TIMEINIT = -180000.0;  // yr; start time of the surge diagnostics
    double HOTHR = 20.0;          // km3/yr; surge threshold
    std::int32_t ICHECK = 111;    // check value of the level transfers and 3-D velocities
    // The vertical flow-factor integrals BZU, BZV that the domain step keeps
    // for the run are large: they live with its working fields (DomainWork),
    // so that this struct stays small enough to reset by value.

    IcedynorvSaved() {
        UMX.fill(1000.0);
        VMX.fill(1000.0);
    }
};

// First-call switch of the flow-speed limit of the time-step choice: 1 until
// its banner has been printed.
struct SeticetimestepSaved {
    std::int32_t ISTARTCFL = 1;
};

// First-call switch of compdm's version check.
struct CompdmSaved {
    std::int32_t ISTART = 1;
};

// Capacity of the shelf-flow system: unknowns, entries a row, and the real
// and integer work space of the solver that the log line names.
//
// The hybrid core clears the outer ring of cells before it marks the faces
// that carry flow, and a face carries flow only with ice in one of its two
// cells. On a grid of ni x nj cells a u face can therefore get an unknown
// only in columns 1..ni-1 of rows 2..nj-1 and a v face only in columns
// 2..ni-1 of rows 1..nj-1. NNDIM is that count on the largest grid
// (50244 on 160 x 160 cells), so no run on a valid grid exceeds it.
constexpr int shelf_faces(int ni, int nj) { return (ni - 1) * (nj - 2) + (ni - 2) * (nj - 1); }
inline constexpr int NNDIM = shelf_faces(mNA, mNB);
inline constexpr int kShelfEntries = 9;
// Reals: the SSOR preconditioner (2 (n + 1) + 3 x 8 n: its diagonal
// factors, the compact copies of its two triangles and the row-by-row copy
// of the matrix) and the deepest accelerator dosparse asks for, GMRES
// keeping 10 directions (12 vectors of n + 1 and 151 reals for its
// least-squares problem).
inline constexpr int kShelfGmresDepth = 10;
inline constexpr int kShelfWorkReals =
    2 * (NNDIM + 1) + 3 * (kShelfEntries - 1) * NNDIM + (kShelfGmresDepth + 2) * (NNDIM + 1) +
    (kShelfGmresDepth + 1) * kShelfGmresDepth + 2 * kShelfGmresDepth + (kShelfGmresDepth + 1) + kShelfGmresDepth;
// Integers: the index work space with which the solver follows only the
// nonzero couplings of each row and reads each row of the product as one
// run (the columns of the copies of the two triangles and of the matrix).
inline constexpr int kShelfWorkInts = 3 * (kShelfEntries - 1) * NNDIM;

struct DosparseSaved;

// One solve as dosparse asks for it: the accelerator (1 GMRES, 0 BiCGSTAB),
// the iteration limit, the tolerance, the GMRES restart depth, the SSOR
// relaxation and the number of unknowns.
struct ShelfSolveRequest {
    i32 gmres = 0;
    i32 itmax = 0;
    double zeta = 0.0;
    i32 ns1 = 0;
    double omega = 0.0;
    i32 n = 0;
};

// What the solve reports: its status, the iterations done and the final
// stopping value (the relative true residual).
struct ShelfSolveOutcome {
    i32 ier = 0;
    i32 iterations = 0;
    double stop_value = 0.0;
};

// The shelf-flow system of dosparse and the history that chooses its
// accelerator: the matrix in primary storage (row k: diagonal in entry 1,
// off-diagonals with their column numbers in 2..9, empty entries 0), the
// right-hand side, the initial guess and solution, the solver's work space.
struct DosparseSaved {
    FArray<double, Range{1, NNDIM}, Range{1, kShelfEntries}> COEF;
    FArray<i32, Range{1, NNDIM}, Range{1, kShelfEntries}> JCOEF;
    FArray<double, Range{1, NNDIM}> RHS;
    FArray<double, Range{1, NNDIM}> VECU;
    FArray<double, Range{1, kShelfWorkReals}> WKSP;
    FArray<i32, Range{1, kShelfWorkInts}> IWKSP;
    double OMEGA = 0.0;   // SSOR relaxation of the last solve
    i32 NS1 = 0;          // GMRES directions of the last solve
    i32 NJOLD = 0;        // grid rows at the last history reset
    i32 NROWS = NNDIM;    // rows the last call used; all rows beyond are 0 (the first call clears all)
    i32 IFGMRESFAIL = 0;  // 1: the last solve failed with GMRES
    i32 IFLOWOMEGACNT = 1;  // solves since the last hard one; below 32 a GMRES period
    i32 ISTART = 1;
    i32 ICNTSPS = 1;      // solves since the last summary line, the current one counted
    i32 ICNTSPSITER = 0;  // iterations of the accepted solves since then
    i32 ICNTSPSFAIL = 0;  // failed solves since then
    // Tests that script the solver's answers set this; the solve then goes to
    // it instead of the SSOR-preconditioned accelerators. Empty in a run.
    std::function<ShelfSolveOutcome(const ShelfSolveRequest&, DosparseSaved&)> solve_hook;
};

// The red-black SOR fallback: the colour (i + j) mod 2 of every cell, set
// at the first call, and the count of accepted poorly converged final
// solves that rations its warning line.
struct DosparseSorSaved {
    CellMap<i32> MCHECK;
    i32 ISTART = 1;
    i32 ICONVWARN = 10;
    i32 ITERSUR = 0;  // sweeps of the last call
};

// Work rows of the single-line shelf-flow solves, one set for each routine:
// diagonal, coupling to the next and to the previous face, right-hand side
// and solution, by unknown.
struct TridiaRows {
    static constexpr int kRows = mNA;
    FArray<double, Range{1, kRows}> ATRI, BTRI, CTRI, RTRI, VTRI;
};
struct DotridiaSaved : TridiaRows {};
struct Dotridia2Saved : TridiaRows {};

// ---------------------------------------------------------------------------
// The hybrid dynamics core

// Saved fields of the core icedyn: the masks, face and cell fields and the
// vertical integral tables of one core call (rebuilt before use in every
// call), the start-up banner switch and the three run-wide failure counters.
struct IcedynSaved {
    FaceMap<i32> MEDGEU, MEDGEV;  // 1 open, 0 closed by the calving front
    CellMap<i32> MASKH;           // 1 where the cell holds ice at the start of the call
    FaceMap<i32> MASKC;           // at the corners: 1 where all four cells hold ice

    FaceMap<double> HU, HV;         // m; face thickness
    FaceMap<double> DHSU, DHSV;     // slope of the pressure surface across the face
    FaceMap<double> DFU, DFV;       // Pa; driving stress
    FaceMap<double> HU0, HV0, DHSU0, DHSV0, DFU0, DFV0;  // the same, first outer pass
    FaceMap<double> LHSU, LHSV;     // Pa; driving stress less basal drag at shelf-flow faces
    FaceMap<double> UAGRID, VAGRID; // m/yr; velocities of the first velocity iteration
    FaceMap<double> UAPREV, VAPREV; // m/yr; velocities before the current velocity pass
    FaceMap<double> USCHOOF, VSCHOOF;    // m/yr; velocities imposed at the grounding line
    FaceMap<double> FSCHOOFU, FSCHOOFV;  // their weights 0..1
    FaceMap<double> COEFBU, COEFBV;  // basal drag coefficients
    FaceMap<double> COEF2;           // corner viscosity coefficient
    FaceMap<double> HEATBU, HEATBV;  // frictional heating at the faces

    CellMap<double> COEF1;           // cell viscosity coefficient
    CellMap<double> THETAU, THETAV;  // buttressing factors (-1 off the ocean mask)
    CellMap<double> BUDGNEG;         // m/yr; mass-balance deficit

    CellMap<double> S1A0, S1B0, S2A0, S2B0;  // whole-column values (level 0) of the vertical integral tables

    HaloMap<double> H0, H1, H1PREV;  // m; start, new and previous-pass new thickness

    i32 ISTART = 1;  // the start-up banner is pending
    i32 ICNTAFAIL = 0, ICNTSFAIL = 0, ICNTCFAIL = 0;  // unconverged velocity, failed solve, unconverged outer
};

// Line arrays of the implicit thickness step: cells 1..320 and faces 0..320
// (face k between cells k and k+1) of the current row or column.
using LineCells = FArray<double, Range{1, 320}>;
using LineFaces = FArray<double, Range{0, 320}>;

struct IcestepSaved {
    CellMap<double> PCONV;  // m/yr; x-convergence rate of the row sweep
    LineCells HOLD1, HNEW1, PCONV1, DAREA1, FACFLOAT;
    LineFaces E, F, G, FLUX, UBSP, UBSM;
};

struct IceflowSaved {
    LineCells A, B, C, FORC;  // diagonal, super-diagonal, sub-diagonal, right-hand side
};

inline constexpr int kTridiaNmax = 50000;
using TridiaLine = FArray<double, Range{1, kTridiaNmax}>;

struct TridiaISaved {
    TridiaLine S, R, Y;  // elimination arrays of the Thomas algorithm
};

// Grounding-line flags of the faces along the current row (u) or column (v).
struct SchoofglSaved {
    FArray<i32, kFace> IFGLU, IFGLV;
};

// The private vertical integral tables of the three-dimensional velocities,
// and the fields of their vertical-velocity option: the ice flux between
// each level and the base at the faces (m2/yr), the thickness change and
// the vertical velocities.
struct VaskcompuvSaved {
    CellVask S1A, S2A, S1B, S2B;
    CellLay S3A, S3B;
    FaceVask UH, VH;
    CellMap<double> DHDT;
    CellVask W, WA;
};

struct HybridicestepSaved {
    i32 ISTARTHYB = 1;  // the VASK grid of the first hybrid step is still to set
    DomArr<i32> ISTARTKIHYB = [] {
        DomArr<i32> a;
        a.fill(1);
        return a;
    }();
    i32 ICHECK = 111;
};

}  // namespace ice
