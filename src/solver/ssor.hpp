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
// work space, the entries whose coefficient is 0 are left out of compact
// copies of the two triangles: row by row, the nonzero coefficients of the
// triangle in entry order with their columns, every row given the same
// number of slots (the most any row has), the slots it does not need
// holding +0 with column 0. So a sweep runs through fixed rows of
// couplings; subtracting +0 * v(0) = +0 changes no sum. Leaving out a term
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

    // Checks the storage and builds the preconditioner in `work`
    // (workspace_size reals) and, when `iwork` holds index_workspace_size
    // integers, its compact copies. Returns kBadArgument for storage that is
    // not primary storage of a.n rows, else kBadDiagonal for a zero or
    // non-finite diagonal entry, else kNonFiniteInput for a non-finite
    // off-diagonal coefficient, else kConverged. The sizes have been checked
    // by the caller.
    int build(const PrimaryMatrix& a, double omega, double* work, std::int32_t* iwork = nullptr);

    // y := A x, the same bits as matvec; x holds rows 0..n (entry 0 at +0),
    // y is not x.
    void product(const double* x, double* y) const;

    // out := M^-1 in; out may be in. out holds rows 0..n on entry (entry 0
    // kept at +0, the others any earlier values).
    void apply(const double* in, double* out) const;

    // out := M^-1 in, then y := A out, for a caller that knows that out is
    // neither in nor y and that its earlier values are all finite (in may
    // hold any values): the values the compact sweeps leave out other than
    // their own results are then finite. The same bits as apply followed by
    // product when apply's result is finite; when it is not, out holds a
    // value that is not finite too (at the first row where apply's has one
    // in its sweeps), so a caller that tests the result for finite values
    // decides as it would on apply's. The product's rows are worked out
    // within the backward sweep, as soon as the rows they read are final,
    // so that they run in the time the sweep waits for its own results.
    void apply_product(const double* in, double* out, double* y) const;

    // The same with an input worked out row by row: in(k) returns row k of
    // the vector to precondition and is called once for each row, in the
    // order 1..n, before out is written (its earlier values are still there
    // to read); in.values() is then that vector. (Defined in ssor_sweeps.hpp.)
    template <class Input>
    void apply_product_rows(Input& in, double* out, double* y) const;

    // An input that is a vector already.
    struct Given {
        const double* v;
        double operator()(int k) const { return v[k]; }
        const double* values() const { return v; }
    };

private:
    double forward_row(int k, double s, const double* out) const;
    double backward_row(int k, const double* out) const;
    void apply_full(const double* in, double* out) const;
    template <bool WithProduct, bool Checked, class Input>
    int sweeps(Input& in, double* out, double* y) const;
    template <int S, bool Checked, class Input>
    int forward_compact(Input& in, double* out) const;
    template <int S, int O, bool WithProduct, bool Checked>
    int backward_compact(double* out, double* y) const;

    const PrimaryMatrix* a_ = nullptr;
    int off_ = 0;            // off-diagonal entries a row
    double* inv_ = nullptr;  // w / d(k)
    double* mid_ = nullptr;  // (2 - w) d(k) / w
    // Compact copies (null without index work space): lslots_ slots a row
    // of the lower triangle, row k from (k - 1) lslots_ of lcoef_ and lcol_;
    // the upper one likewise.
    int lslots_ = 0;
    int uslots_ = 0;
    // Rows below its own that a row of the product reads at most.
    int lag_ = 0;
    double* lcoef_ = nullptr;
    double* ucoef_ = nullptr;
    const std::int32_t* lcol_ = nullptr;
    const std::int32_t* ucol_ = nullptr;
    // Row-by-row copy of the off-diagonal entries (off_ a row, row k from
    // (k - 1) off_), every entry kept, for the product.
    double* pcoef_ = nullptr;
    const std::int32_t* pcol_ = nullptr;
};

}  // namespace ice::solver
