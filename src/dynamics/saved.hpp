// Saved values of the procedures of the ice dynamics: plain structs, one per
// procedure and named after it, that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include <cstdint>
#include <functional>

#include "state/records.hpp"

namespace ice {

// Capacity of the shelf-flow system: unknowns, entries a row, and the real
// and integer work space that the solver's log line names.
inline constexpr int NNDIM = 11093;
inline constexpr int kShelfEntries = 9;
inline constexpr int kShelfWorkReals = 336404;
inline constexpr int kShelfWorkInts = 20;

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
    double OMEGA = 0.0;   // SSOR relaxation of the last solve
    i32 NS1 = 0;          // GMRES directions of the last solve
    i32 NJOLD = 0;        // grid rows at the last history reset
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

}  // namespace ice
