// The compact sweeps of the SSOR preconditioner and the product rows,
// as templates: the solver's accelerators hand the preconditioner inputs
// that they work out row by row as the forward sweep needs them, so that
// their vector updates run in the time the sweep waits for its own results.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "solver/ssor.hpp"

namespace ice::solver {

namespace detail {

// s less the terms of one row's slots, in slot order. S is the slot count
// when known at compile time (written out), else the loop takes `slots`.
template <int S>
[[gnu::always_inline]] inline double less_slots(double s, const double* c, const std::int32_t* j, const double* v,
                                                int slots) {
    if constexpr (S > 0) {
        [&]<std::size_t... E>(std::index_sequence<E...>) { ((s -= c[E] * v[j[E]]), ...); }(
            std::make_index_sequence<static_cast<std::size_t>(S)>{});
    } else {
        for (int e = 0; e < slots; ++e) s -= c[e] * v[j[e]];
    }
    return s;
}

// Row k of y := A x from the row-by-row copy: the diagonal term, then the
// off entries of the row in entry order, as matvec sums them. O is the
// entry count a row when known at compile time (the row then one straight
// run of loads, products and sums), else the loop takes `off`.
template <int O>
[[gnu::always_inline]] inline double product_row(int k, const double* d, const double* c, const std::int32_t* j,
                                                 int off, const double* x) {
    const std::size_t o = static_cast<std::size_t>(O > 0 ? O : off);
    c += static_cast<std::size_t>(k - 1) * o;
    j += static_cast<std::size_t>(k - 1) * o;
    double s = d[k - 1] * x[k];
    if constexpr (O > 0) {
        [&]<std::size_t... M>(std::index_sequence<M...>) { ((s += c[M] * x[j[M]]), ...); }(
            std::make_index_sequence<static_cast<std::size_t>(O)>{});
    } else {
        for (std::size_t m = 0; m < o; ++m) s += c[m] * x[j[m]];
    }
    return s;
}

}  // namespace detail

// The forward sweep from the lower slots. Checked: returns the first row
// whose result is not finite (n + 1 when none is), where the sweep stops;
// unchecked, it runs to the end and returns n + 1. The input of each row is
// taken once, in row order, just before the row.
template <int S, bool Checked, class Input>
int Ssor::forward_compact(Input& in, double* out) const {
    const int n = a_->n;
    const std::size_t sl = static_cast<std::size_t>(lslots_);
    const double* c = lcoef_;
    const std::int32_t* j = lcol_;
    const int slots = lslots_;
    const double* inv = inv_;
    for (int k = 1; k <= n; ++k, c += sl, j += sl) {
        const double s0 = in(k);
        double s = detail::less_slots<S>(s0, c, j, out, slots);
        if (s == 0.0) s = forward_row(k, s0, out);
        out[k] = s * inv[k];
        if constexpr (Checked) {
            if (!std::isfinite(out[k])) return k;
        }
    }
    return n + 1;
}

// The backward sweep from the upper slots. Checked: returns the first row
// (from the end) whose result is not finite (0 when none is); unchecked,
// it runs to the end and returns 0. With a product y (O entries a row, as
// in product_row), each row of y := A out is worked out as soon as the rows
// it reads are final: row k + lag_ after row k, so that the product runs in
// the time the sweep waits for its own results.
template <int S, int O, bool WithProduct, bool Checked>
int Ssor::backward_compact(double* out, double* y) const {
    const int n = a_->n;
    const std::size_t su = static_cast<std::size_t>(uslots_);
    const double* c = ucoef_ + static_cast<std::size_t>(n - 1) * su;
    const std::int32_t* j = ucol_ + static_cast<std::size_t>(n - 1) * su;
    const int lag = lag_, off = off_, slots = uslots_;
    const double* d = a_->coef;
    const double* pc = pcoef_;
    const std::int32_t* pj = pcol_;
    const double* inv = inv_;
    const double* mid = mid_;
    for (int k = n; k >= 1; --k, c -= su, j -= su) {
        double s = detail::less_slots<S>(mid[k] * out[k], c, j, out, slots);
        if (s == 0.0) s = backward_row(k, out);
        out[k] = s * inv[k];
        if constexpr (Checked) {
            if (!std::isfinite(out[k])) return k;
        }
        if constexpr (WithProduct) {
            if (k + lag <= n) y[k + lag] = detail::product_row<O>(k + lag, d, pc, pj, off, out);
        }
    }
    return 0;
}

// The forward sweep, then the backward sweep with the product of its result
// when y is given; returns the row below which the product is still to be
// worked out (0 when it is done). Checked sweeps take a Given input.
template <bool WithProduct, bool Checked, class Input>
int Ssor::sweeps(Input& in, double* out, double* y) const {
    const int n = a_->n;
    // The model's systems have 4 slots a row in each triangle and 8
    // off-diagonal entries a row.
    int k = lslots_ == 4 ? forward_compact<4, Checked>(in, out) : forward_compact<0, Checked>(in, out);
    if constexpr (Checked) {
        if (k <= n) {
            for (++k; k <= n; ++k) out[k] = forward_row(k, in.v[k], out) * inv_[k];
            for (k = n; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
            return n + 1;
        }
    }
    if (uslots_ == 4 && off_ == 8)
        k = backward_compact<4, 8, WithProduct, Checked>(out, y);
    else
        k = backward_compact<0, 0, WithProduct, Checked>(out, y);
    const int done_from = std::min(n + 1, k + lag_ + 1);  // rows of y worked out: done_from..n
    for (--k; k >= 1; --k) out[k] = backward_row(k, out) * inv_[k];
    return done_from;
}

template <class Input>
void Ssor::apply_product_rows(Input& in, double* out, double* y) const {
    const int n = a_->n;
    if (lcoef_ == nullptr) {
        for (int k = 1; k <= n; ++k) in(k);
        apply_full(in.values(), out);
        product(out, y);
        return;
    }
    // Unchecked sweeps: up to the first row whose result is not finite they
    // give the bits of the full sweeps, and that row's result too (the terms
    // they leave out have read only finite values until then, and a term
    // 0 * v with v finite changes no sum that is not zero).
    const int rest = sweeps<true, false>(in, out, y);
    if (off_ == 8)
        for (int k = rest - 1; k >= 1; --k) y[k] = detail::product_row<8>(k, a_->coef, pcoef_, pcol_, off_, out);
    else
        for (int k = rest - 1; k >= 1; --k) y[k] = detail::product_row<0>(k, a_->coef, pcoef_, pcol_, off_, out);
}

}  // namespace ice::solver
