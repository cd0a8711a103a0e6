// The SSOR preconditioner of a system in primary storage and the product of
// the system with a vector, the two operations that the accelerators apply.
//
// Vectors here are padded: entry k holds row k (1..n) and entry 0 is kept at
// 0, so that an empty entry of the storage (column 0) reads 0 without a test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/krylov.hpp"

namespace ice::solver {

// y := A x.
void matvec(const PrimaryMatrix& a, const double* x, double* y);

// M = (D/w + L) ((2 - w) D/w)^-1 (D/w + U), with D the diagonal, L and U the
// strictly lower and upper parts and w the relaxation factor; apply works out
// M^-1 = (D/w + U)^-1 ((2 - w) D/w) (D/w + L)^-1 by a forward and a backward
// sweep.
//
// Each sweep takes a row's entries in the order 1..maxnz, the entries of the
// other triangle (and the empty ones) contributing 0 * value. With index
// work space, the entries whose coefficient is 0 are left out of a compact
// row-by-row copy of each triangle (coefficients with their columns), so
// that a sweep follows only the couplings the row has. Leaving out a term
// 0 * v with v finite changes a running sum at most in the sign of a zero;
// a row whose sum comes out 0 is therefore worked out again over all its
// entries, and a sweep that meets a value that is not finite goes on over
// all entries: the result is the same, bit for bit, as the full sweeps.
// Without index work space the full sweeps run throughout.
//
// The product takes every entry of a row, the empty ones included, as
// matvec does; with index work space it reads them from a row-by-row copy
// of the storage (the off-diagonal coefficients of a row side by side, with
// their columns), so that each row is one contiguous run.
class Ssor {
public:
    // Work space this preconditioner needs for n rows of maxnz entries.
    static constexpr std::size_t workspace_size(int n, int maxnz) { return ssor_workspace_size(n, maxnz); }

    // Builds the preconditioner in `work` (workspace_size reals) and, when
    // `iwork` holds index_workspace_size integers, its compact copies.
    // Returns kBadDiagonal for a zero diagonal entry, else kConverged. The
    // storage has been checked by the caller.
    int build(const PrimaryMatrix& a, double omega, double* work, std::int32_t* iwork = nullptr);

    // y := A x, the same bits as matvec; x holds rows 0..n (entry 0 at 0),
    // y is not x.
    void product(const double* x, double* y) const;

    // out := M^-1 in; out may be in. out holds rows 0..n on entry (entry 0
    // kept at 0, the others any earlier values).
    void apply(const double* in, double* out) const;

private:
    double forward_row(int k, const double* in, const double* out) const;
    double backward_row(int k, const double* out) const;
    void apply_full(const double* in, double* out) const;

    const PrimaryMatrix* a_ = nullptr;
    int off_ = 0;            // off-diagonal entries a row
    double* inv_ = nullptr;  // w / d(k)
    double* mid_ = nullptr;  // (2 - w) d(k) / w
    // Compact copies (null without index work space): the nonzero lower
    // coefficients of row k at lstart_[k - 1] .. lstart_[k] - 1 of lcoef_,
    // their columns in lcol_; the upper ones likewise.
    double* lcoef_ = nullptr;
    double* ucoef_ = nullptr;
    const std::int32_t* lstart_ = nullptr;
    const std::int32_t* lcol_ = nullptr;
    const std::int32_t* ustart_ = nullptr;
    const std::int32_t* ucol_ = nullptr;
    // Row-by-row copy of the off-diagonal entries (off_ a row, row k from
    // (k - 1) off_), every entry kept, for the product.
    double* pcoef_ = nullptr;
    const std::int32_t* pcol_ = nullptr;
};

}  // namespace ice::solver
