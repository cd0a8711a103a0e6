// Iterative solution of a nonsymmetric sparse system held in primary storage:
// an SSOR preconditioner applied from the right and one of two Krylov
// accelerators, BiCGSTAB or restarted GMRES.
//
// Both accelerators stop on the same measure, the relative true residual
// ||b - A x|| / ||b|| of the current iterate. The recursively updated
// residuals of the accelerators only say when to look: every convergence
// decision, and the stopping value reported, come from a residual worked out
// afresh from the iterate. So the two methods can be compared with each other
// and with one tolerance, and a caller that tests the reported value against
// a looser tolerance of its own is testing the residual of the solution it
// gets back.
//
// The solver writes nothing and allocates nothing: the caller hands it a work
// space (workspace_size tells how much is needed) and keeps it for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ice::solver {

// Primary storage: row k (1..n) holds its diagonal in entry 1, with column
// number k, and up to maxnz - 1 off-diagonal coefficients with their column
// numbers in entries 2..maxnz; an empty entry has coefficient 0 and column 0.
// Entry m of row k lies at index (k - 1) + (m - 1) ndim of coef and jcoef:
// the row index varies fastest, as in a model array (ndim, maxnz).
struct PrimaryMatrix {
    int ndim = 0;   // rows the arrays hold
    int n = 0;      // rows of the system, 1..ndim
    int maxnz = 0;  // entries per row
    const double* coef = nullptr;
    const std::int32_t* jcoef = nullptr;
};

enum class Accelerator { bicgstab, gmres };

struct Settings {
    Accelerator accelerator = Accelerator::bicgstab;
    int itmax = 0;       // iteration limit (BiCGSTAB steps, or GMRES directions in all)
    double zeta = 0.0;   // tolerance on ||b - A x|| / ||b||
    int ns1 = 0;         // GMRES: directions kept before a restart
    double omega = 1.0;  // SSOR relaxation factor, 0 < omega < 2
};

// Status of a solve.
inline constexpr int kConverged = 0;          // stopping value at or below zeta
inline constexpr int kNotConverged = 1;       // iteration limit reached above zeta; x is the last iterate
inline constexpr int kBadArgument = -1;       // sizes, settings or storage not usable
inline constexpr int kBadDiagonal = -2;       // a zero or non-finite diagonal entry
inline constexpr int kNonFiniteInput = -3;    // a non-finite coefficient, right-hand side or initial guess
inline constexpr int kBreakdown = -4;         // the accelerator broke down (singular system)
inline constexpr int kNonFiniteIterate = -5;  // a non-finite value arose during the iteration
inline constexpr int kWorkTooSmall = -6;      // the work space is smaller than workspace_size

struct Result {
    int status = kBadArgument;
    int iterations = 0;       // iterations done in all (GMRES: directions over every restart)
    double stop_value = 0.0;  // relative true residual of x on return (0 when not worked out)
};

// The work-space sizes are known at compile time, so that a caller can size
// its storage for the largest system it will hand over.

// Reals of the SSOR preconditioner of n rows with maxnz entries a row: its
// two diagonal factors, the compact copies of the two triangles (each at
// most maxnz - 1 slots a row) and the row-by-row copy of the off-diagonal
// entries.
constexpr std::size_t ssor_workspace_size(int n, int maxnz) {
    const std::size_t np = static_cast<std::size_t>(n) + 1;
    const std::size_t off = static_cast<std::size_t>(maxnz > 1 ? maxnz - 1 : 0);
    return 2 * np + 3 * off * static_cast<std::size_t>(n);
}

// Work vectors of n + 1 reals an accelerator keeps: BiCGSTAB 6, GMRES its
// ns1 + 1 basis vectors and one more.
constexpr std::size_t accelerator_vectors(const Settings& settings) {
    return settings.accelerator == Accelerator::gmres ? static_cast<std::size_t>(settings.ns1) + 2 : 6;
}

// Reals of work space that a solve of n rows with maxnz entries a row needs:
// the preconditioner's, the accelerator's vectors and GMRES's least-squares
// problem (its Hessenberg matrix, rotations, right-hand side and solution).
constexpr std::size_t workspace_size(int n, int maxnz, const Settings& settings) {
    if (n < 1 || maxnz < 1) return 0;
    std::size_t small = 0;
    if (settings.accelerator == Accelerator::gmres) {
        const std::size_t m = static_cast<std::size_t>(settings.ns1);
        small = (m + 1) * m + 2 * m + (m + 1) + m;
    }
    return ssor_workspace_size(n, maxnz) + accelerator_vectors(settings) * (static_cast<std::size_t>(n) + 1) + small;
}

// Integers of index work space with which a solve of n rows with maxnz
// entries a row follows only the nonzero couplings of each row in its
// sweeps and reads each row of the product as one run (the same result, in
// less time); a solve given less runs over all entries of the storage. The
// columns of the compact copies of the two triangles and of the row-by-row
// copy.
constexpr std::size_t index_workspace_size(int n, int maxnz) {
    if (n < 1 || maxnz < 1) return 0;
    const std::size_t off = static_cast<std::size_t>(maxnz - 1);
    return 3 * off * static_cast<std::size_t>(n);
}

// Solves A x = rhs, starting from the values in x (rhs and x hold rows
// 1..n at indices 0..n-1). On status 0 or 1, x holds the last iterate; on an
// error status it may hold a partly updated iterate.
Result solve(const PrimaryMatrix& a, std::span<const double> rhs, std::span<double> x,
             const Settings& settings, std::span<double> work, std::span<std::int32_t> iwork = {});

}  // namespace ice::solver
