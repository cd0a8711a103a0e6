// Saved values and working arrays of the ice and bed thermodynamics: plain
// structs that the model-state object holds (Saved in modelstate.hpp). Only
// state headers are included, so the state object never depends on a
// procedure's header.
#pragma once

#include <cstdint>
#include "state/records.hpp"
#include "thermo/rowwork.hpp"

namespace ice {

// A per-domain value with every domain set to v: the start value of the
// saved first-call flags of the thermodynamics.
inline DomArr<i32> every_domain(i32 v) {
    DomArr<i32> a;
    a.fill(v);
    return a;
}

// Saved first-call flags, one per domain, initially 1: entry 1 = 1 means the
// once-per-run steps are still to do, entry ki = 1 the once-per-domain steps
// of domain ki.
struct BedtinitSaved {
    DomArr<i32> ISTART = every_domain(1);
};

// Saved first-call flags, one per domain, initially 1 (not initialised yet).
struct InitthrmSaved {
    DomArr<i32> ISTART = every_domain(1);
};

using ColumnVec = FArray<double, kLevT>;                // one entry per temperature level
using WColumn = FArray<double, kLevW>;                  // the 66 vertical-velocity interfaces

// Saved values and working arrays of comptcoef. The window holds the
// temperatures of rows j-2..j+2 as they stood at the start of the sub-step,
// stored level-fastest (level, column) so that one column's levels lie
// together; at level 65 each entry of columns 0..ni+1 holds the mean of the
// basal half cell, 0.75 T(65) + 0.25 T(64), and the outer pads of the current
// row (columns -1 and ni+2) the plain level values.
//
// The face velocities at the start of the sub-step (levels 2..65, level 65
// the basal half cell's 0.75/0.25 mean) are worked out once per row and
// face, also level-fastest: the x faces 0..ni of the current row (a column's
// east face UT is face i, its west face UTM face i-1) and the y faces south
// of the row times their metric factor (VST); the faces north of the row
// (VSTM) are the south faces of the row before when that row worked them out
// in the same sub-step. VF holds the south and the north faces, its two
// halves swapping roles from row to row.
struct ComptcoefSaved {
    FArray<double, kLevIce, kFace> UF;               // x faces of row UFROW
    FArray<double, kLevIce, kFace, Range{0, 1}> VF;  // y faces: half VSOUTH south of row VSROW, the other north
    std::int32_t PREPROW = 0;                        // row prepared last (0: none yet)
    std::int32_t UFROW = -1;                         // row of UF (-1: none since the last row preparation)
    std::int32_t VSROW = -1;                         // row whose south faces half VSOUTH holds (-1: none)
    std::int32_t VSOUTH = 0;
    double UFFP = 0.0, VSFP = 0.0;                   // time fractions of UF and of the south faces
    FArray<double, kLevIce> CIRYDZ2;                 // 910 cp(T(k)) dz^2
    FArray<double, kLevIce> TKPI;                    // harmonic-mean conductivity of the interface above k
    FArray<double, kLevIce> ADVX, ADVY;              // horizontal advection of the column in this sub-step
    FArray<double, kLevIce, Range{-1, mNA + 2}> TIJO;  // row j
    FArray<double, kLevIce, Range{0, mNA + 1}> TIJMO, TIJM2O, TIJPO, TIJP2O;  // rows j-1, j-2, j+1, j+2
};

// Call counter of solvmtrx that rations its cold warning, for the whole run.
struct SolvmtrxSaved {
    std::int32_t IWARN = 0;
};

// Values thermo keeps from call to call, and its working arrays.
struct ThermoSaved {
    HaloMapK<double> HOLD;                // m; thickness recorded at the previous temperature step
    DomArr<i32> ISTART = every_domain(1);  // 1: no thickness recorded yet for the domain
    i32 ICNTTPMERROR = 0;                 // "Tice(kTpm)<Tpm error" lines printed in the run
    i32 NANKEPT = 0;                      // bed values of this sub-step's solves kept because the solve gave NaN
    CellMap<double> TSURFO;               // level-1 temperature of each thick column at the start of the call
    HaloMap<double> TBDS;                 // basal temperature of every cell at the start of the call
    ColumnVec TDMTRX2;                    // bed diagonal for one step of the full dt (levels 66..82)
    ColumnVec TMTRX4;                     // right-hand side of the column system
    WColumn WCOL;                         // vertical velocities of the column being solved
    ThickRowWork ROWS;                    // the thick columns' row window, face velocities and groups
    // Which way the thick columns are worked: 0 the fastest this processor
    // has (set at the first call), 1 one column at a time, 2 in groups with
    // the portable kernel, 3 in groups with the AVX2 kernel, 4 in groups
    // with the AVX-512 kernel (3 and 4 give way to the next narrower kernel
    // on a processor without them).
    i32 COLUMNS = 0;
};

// Working field of the thermal equilibration of the ice cold start: the
// temperatures before the last equilibration step, to measure its change.
// Large (the 82 levels of the halo grid), so held beside the saved values.
struct ThermequilWork {
    FArray<double, kHalo, kHalo, kLevT> TPREV;
};

}  // namespace ice
