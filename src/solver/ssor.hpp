// The SSOR preconditioner of a system in primary storage and the product of
// the system with a vector, the two operations that the accelerators apply.
//
// Vectors here are padded: entry k holds row k (1..n) and entry 0 is kept at
// 0, so that an empty entry of the storage (column 0) reads 0 without a test.
#pragma once

#include <cstdint>

#include "solver/krylov.hpp"

namespace ice::solver {

// y := A x.
void matvec(const PrimaryMatrix& a, const double* x, double* y);

// M = (D/w + L) ((2 - w) D/w)^-1 (D/w + U), with D the diagonal, L and U the
// strictly lower and upper parts and w the relaxation factor; apply works out
// M^-1 = (D/w + U)^-1 ((2 - w) D/w) (D/w + L)^-1 by a forward and a backward
// sweep.
// The off-diagonal coefficients are split once into a lower and an upper
// copy, row by row, the entries of the other triangle set to 0: the sweeps
// then run over all entries of a row without a test on the column.
class Ssor {
public:
    // Work space this preconditioner needs for n rows of maxnz entries.
    static std::size_t workspace_size(int n, int maxnz);

    // Builds the preconditioner in `work` (workspace_size reals). Returns
    // kBadDiagonal for a zero diagonal entry, else kConverged. The storage
    // has been checked by the caller.
    int build(const PrimaryMatrix& a, double omega, double* work);

    // out := M^-1 in; out may be in.
    void apply(const double* in, double* out) const;

private:
    const PrimaryMatrix* a_ = nullptr;
    int off_ = 0;            // off-diagonal entries a row
    double* inv_ = nullptr;  // w / d(k)
    double* mid_ = nullptr;  // (2 - w) d(k) / w
    double* low_ = nullptr;  // lower coefficients, row k at (k - 1) off_
    double* up_ = nullptr;   // upper coefficients
};

}  // namespace ice::solver
