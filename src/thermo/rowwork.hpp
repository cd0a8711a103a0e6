// Work space of the temperature step's thick columns, worked a row at a time
// in groups of neighbouring columns side by side (thermokernel.hpp): the
// row window of start-of-sub-step temperatures and the face velocities of
// the row, both laid out level by level with the columns of a level
// together, the values of each nested-step length that depend on nothing
// else, and what one group hands to its kernel and gets back. Plain
// storage, held once in the temperature step's saved values (saved.hpp);
// only state headers are included.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

// Neighbouring thick columns of a row worked side by side at most: the
// lanes of one group on the widest build of the kernel (the others take
// fewer, thermokernel.hpp).
inline constexpr int kGroupLanes = 8;

// Row buffers: the levels 2..65 of one row, each level a run of columns
// -2..kRowCols-3 (column c at index c + 2), long enough that the lanes of
// a group starting at any column 1..160 read within it (two columns beyond
// the last lane for the advection). The buffers of the current row's
// temperatures, heating and vertical velocities take the same columns.
inline constexpr int kRowCols = 176;
inline constexpr int kRowLevels = NCZ - 1;  // levels 2..65
static_assert(kRowCols >= mNA + kGroupLanes + 2 + 2 + 1, "row buffers hold every lane's neighbours");

using RowBuffer = double[kRowLevels][kRowCols];

// A row of the window: the levels 2..65 as they stand (index k - 2), and
// after them (index kRowLevels) level 65 as the basal half cell's mean.
using WindowRow = double[kRowLevels + 1][kRowCols];

// Values of a nested step of length dt/M that depend only on that length
// (with the bed's heat capacity of the call): its length and inverse, the
// storage terms of the basal half cell, the heat storage of each bed level
// (dsz rhoc_b / dtn), the bed diagonal with it, and the elimination of the
// bed rows under a held base (their pivots and multipliers do not depend on
// the temperatures).
struct StepLength {
    double dtn = 0.0, rdtn = 0.0;  // dt/M, 1/dtn
    double q75 = 0.0, q25 = 0.0;   // 0.75/dtn, 0.25/dtn
    double store[NTBZ + 1] = {};   // p = 1..17: dsz(p) rhoc_b / dtn
    double bedb[NCFZ + 1] = {};    // k = 66..82: tmtr13(k) + store(k - 65)
    double heldg[NCFZ + 1] = {};   // k = 66..81: c(k)/p(k) of the bed rows' elimination
    double heldp[NCFZ + 1] = {};   // k = 67..82: its pivots b(k) - g(k-1) a(k)
};

// The bed rows of a thin column for one step of the full dt, worked out
// once per call: the heat storage of each bed level (dsz rhoc_b / dt) and
// the multipliers and pivots of the rows' elimination.
struct BedChain {
    double store[NTBZ + 1] = {};  // p = 1..17
    double g[NCFZ + 1] = {};      // k = 66..81
    double p[NCFZ + 1] = {};      // k = 67..82 (p(66) is the diagonal itself)
};

// One group of up to kGroupLanes neighbouring thick columns i..i+count-1 of
// row j in one temperature sub-step: what its kernel reads and what it
// returns. The kernel reads the lanes of its own vectors (at most
// kGroupLanes); those from count on stand in for lane 0 and return nothing.
struct ThickGroupJob {
    static constexpr int L = kGroupLanes;
    // The group and the sub-step.
    std::int32_t count = 0;
    std::int32_t i = 0;                // first column
    std::int32_t itsub = 0, ntsub = 0;
    double dt = 0.0;
    // Per lane: capped nested steps, thickness now and recorded, surface
    // value now (limited) and at the start of the call, sources, metrics.
    std::int32_t ntn[L] = {};
    std::int32_t floating[L] = {};
    double H[L] = {}, Hold[L] = {}, ts[L] = {}, ts0[L] = {};
    double heath[L] = {}, heatb[L] = {}, ghf[L] = {}, dxg[L] = {}, dysg[L] = {};
    const StepLength* len[L] = {};
    // The current row: temperatures (levels 1..82, index k - 1; the solved
    // columns written back), internal plus shear heating (levels 2..65) and
    // vertical velocities (levels 2..66), each level a run of columns.
    double (*trow)[kRowCols] = nullptr;
    const double (*hrow)[kRowCols] = nullptr;
    const double (*wrow)[kRowCols] = nullptr;
    // The row window (rows j-2..j+2, each at level 2, column -2) and the face
    // velocities of the row (x faces, y faces south and north).
    const WindowRow* win[5] = {};
    const RowBuffer* uf = nullptr;
    const RowBuffer* vfs = nullptr;
    const RowBuffer* vfn = nullptr;
    // Bed rows of the column matrix and bed constants.
    const double* tmtrx1 = nullptr;  // level k at index k - 1
    const double* tmtrx3 = nullptr;
    double tkb = 0.0, dzbf = 0.0;

    // Returned: per nested step and lane the coldest value raised to the
    // floor (10 if none), the topmost held level and the limit of its solve;
    // per lane the held level of the last solve and, in the last sub-step,
    // the basal melt and the temperatures of the held level and of level 66
    // after the last solve; the number of bed levels kept because a solve
    // made them NaN.
    double tlow[100][L] = {};
    std::int32_t ktpms[100][L] = {};
    double tpm[100][L] = {};
    std::int32_t ktpm[L] = {};
    double gb[L] = {};
    double theld[L] = {}, t66[L] = {};
    std::int32_t kept = 0;
};

// Vertical ice fluxes below each level, accumulated from the base, through
// the faces of one row: levels 2..66 (index k - 2, level 66 the base, 0),
// face f at index f.
using FluxBuffer = double[NCZ][kRowCols];

// One row j of the vertical velocity: what its kernel reads (the halo rows
// of the thickness and the recorded thickness at column 0, the face
// velocities at face 0 and level 1, the cells' basal melt and metrics at
// cell 1) and the vertical velocities it writes (at cell 1, level 1).
struct WRowJob {
    std::int32_t ni = 0;
    std::int32_t north = 0;  // 1: work out the fluxes through the faces north of the row as well
    double dt = 0.0;
    double sj = 0.0, sjm = 0.0;  // metric factors of the faces south and north of the row
    const double* h = nullptr;       // row j
    const double* hsouth = nullptr;  // row j + 1
    const double* hnorth = nullptr;  // row j - 1 (when north is 1)
    const double* hold = nullptr;    // row j
    const double* u = nullptr;       // faces of row j
    const double* v = nullptr;       // faces south of row j
    const double* vnorth = nullptr;  // faces north of row j (when north is 1)
    const double* gb = nullptr;
    const double* dxg = nullptr;
    const double* dysg = nullptr;
    double* w = nullptr;
    FluxBuffer* fx = nullptr;  // x faces 0..ni of the row
    FluxBuffer* fs = nullptr;  // y faces south of the row (written)
    FluxBuffer* fn = nullptr;  // y faces north of the row (read; written when north is 1)
    // When not null, the row buffer of the row's vertical velocities
    // (levels 2..66, column c at index c + 2), written as well.
    double (*wrow)[kRowCols] = nullptr;
};

// The level rows of the fields that the next row will read, fetched into
// the caches a part at a time while the groups of the current row are
// worked: the starts of the runs and their length in bytes.
struct RowPrefetch {
    static constexpr int kMaxRuns = 7 * NCFZ;
    const char* start[kMaxRuns] = {};
    std::int32_t bytes[kMaxRuns] = {};
    std::int32_t runs = 0;
    std::int32_t run = 0;     // the run fetched next
    std::int32_t offset = 0;  // and the byte in it
};

// The work space of the thick rows.
struct ThickRowWork {
    WindowRow WIN[5];   // window: slot r mod 5 holds row r
    double TROW[NCFZ][kRowCols];  // temperatures of the current row, levels 1..82
    RowBuffer HROW;               // internal plus shear heating of the current row
    double WROW[NCZ][kRowCols];   // vertical velocities of the current row, levels 2..66
    RowBuffer UF;       // x faces 0..ni of the current row at the start of the sub-step
    RowBuffer VF[2];    // y faces: VF[VS] south of row VSROW, the other north
    std::int32_t VSROW = -1;
    std::int32_t VS = 0;
    double VSFP = 0.0;
    StepLength LEN[101];         // by nested-step count 1..100 of the call
    std::int32_t LENSET[101] = {};  // 1: LEN of that count is worked out for this call
    BedChain THIN;               // bed rows of the thin columns, this call
    ThickGroupJob JOB;
    FluxBuffer FX, FY[2];        // vertical ice fluxes: x faces of a row, y faces north and south of it
    std::int32_t FYNORTH = 0;    // FY[FYNORTH] holds the faces north of the row
    RowPrefetch AHEAD;           // what the next row reads
    WRowJob WJOB;
};

}  // namespace ice
