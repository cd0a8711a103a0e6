/*
 * Computes the horizontal ice velocities at the u and v faces and the strain heating in the cells
 * on every level, and with iw = 1 also a vertical velocity. Coefficient tables are filled first;
 * each of three passes then sets up one row of per-face factors in a shared FaceRow and sweeps the
 * levels along that row, two values at a time. The vertical velocity comes last, because it reads
 * both finished velocity fields together with the saved tables.
 */
#include "dynamics/vaskcompuv.hpp"

#include <algorithm>
#include <cstring>

#include "dynamics/flowfactor.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/pairs.hpp"

namespace ice {

namespace {

// Velocities are computed on all levels from kTop to kBase; the heating only on 1..NLEV, with
// these two end levels set to zero.
constexpr int kTop = 0;
constexpr int kBase = NLEV + 1;

// Row set-up of the face values below: per face t (the row's faces from
// its first inner one), the base value u0 (zero where no ice flows), and
// where the shear term applies (full), its factor c, the squared stress
// tau2 and the cross integral si.
struct FaceRow {
    alignas(16) double u0[kFace.extent()];
    alignas(16) double c[kFace.extent()];
    alignas(16) double tau2[kFace.extent()];
    alignas(16) double si[kFace.extent()];
    // Either 0 or -1. In -1 every bit is set, so pick takes the whole double; a value such as 1
    // would pass the scalar test but mix bits of both operands in the vector path.
    alignas(16) long long full[kFace.extent()];

    // The factors are zeroed as well as the mask because the vector loops evaluate the full
    // formula for every entry, skipped ones included.
    void set_none(int t) {
        u0[t] = 0.0;
        c[t] = 0.0;
        tau2[t] = 0.0;
        si[t] = 0.0;
        full[t] = 0;
    }
};

using M2 = long long __attribute__((vector_size(16)));

// The copy reads two integers as one vector without breaking the aliasing rules or relying on the
// alignment of p.
inline M2 ldm(const long long* p) {
    M2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The value where m is all ones, else the other: a selection of bits.
inline D2 pick(M2 m, D2 v, D2 other) { return (D2)(((M2)v & m) | ((M2)other & ~m)); }

// The count is unsigned, so a negative difference would wrap to a huge length. The row tails below
// therefore need ni no larger than kFace.hi; a count of 0 does nothing.
void zero(double* p, std::size_t n) { std::fill(p, p + n, 0.0); }

// The horizontal velocity of n faces of a level: u0 - c (mean a tau2 +
// mean b si), with a and b the values of the two cells of each face.
void shear_row(double* __restrict out, const FaceRow& r, const double* a, const double* an, const double* b,
               const double* bn, int n) {
    const D2 half{0.5, 0.5};
    int t = 0;
    for (; t + 2 <= n; t += 2) {
        const D2 u0 = ld2(r.u0 + t);
        // Both lanes are computed whatever the mask says, and pick then discards the unwanted
        // ones. Relying on c = 0 alone would not do, since 0 times a non-finite table value is
        // NaN.
        const D2 v = u0 - ld2(r.c + t) * (half * (ld2(a + t) + ld2(an + t)) * ld2(r.tau2 + t) +
                                          half * (ld2(b + t) + ld2(bn + t)) * ld2(r.si + t));
        st2(out + t, pick(ldm(r.full + t), v, u0));
    }
    // Handles the last face when n is odd: with n = 5 the pairs start at 0 and 2, and face 4 is
    // done here with the same formula.
    for (; t < n; ++t)
        out[t] = r.full[t] ? r.u0[t] - r.c[t] * (0.5 * (a[t] + an[t]) * r.tau2[t] + 0.5 * (b[t] + bn[t]) * r.si[t])
                           : r.u0[t];
}

// The strain heating of n cells of a layer: 2 tc2 (a tc2 + b sih), zero
// where no ice deforms.
void heating_row(double* __restrict out, const FaceRow& r, const double* a, const double* b, int n) {
    const D2 zero2{0.0, 0.0};
    int t = 0;
    for (; t + 2 <= n; t += 2) {
        const D2 v = ld2(r.c + t) * (ld2(a + t) * ld2(r.tau2 + t) + ld2(b + t) * ld2(r.si + t));
        st2(out + t, pick(ldm(r.full + t), v, zero2));
    }
    for (; t < n; ++t) out[t] = r.full[t] ? r.c[t] * (a[t] * r.tau2[t] + b[t] * r.si[t]) : 0.0;
}

// The vertical velocity of the option iw = 1: the ice flux between each
// level and the base at the faces, its convergence with the mass balance,
// scaled by the thickness and limited, and the velocity relative to the
// level surfaces.
void vertical_velocity(ModelState& st, const FaceVask& uvask, const FaceVask& vvask, const HaloMap<double>& H,
                       const HaloMap<double>& hdn, const CellMap<double>& agd, const CellMap<double>& gb,
                       const FaceMap<double>& ub, const FaceMap<double>& vb, double delt) {
    auto& s = st.saved.vaskcompuv;
    const auto& g = st.modgridm;
    const auto& d = st.modvaskvardyn;
    const auto& hw = st.modvaskvarhydrol.hw;
    const auto& zeta = st.modvaskgrid.zeta;
    const int ni = g.ni, nj = g.nj;

    // Only inner faces are visited. UH at faces 0 and ni keeps the zero set by the caller, so no
    // flux crosses the domain edge in the convergence below.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            const double h = (H(i, j) + H(i + 1, j)) / 2.0;
            if (h <= 0.0) continue;
            // The plug test, tp, tau2 and c repeat the row set-up of vaskcompuv. The two must
            // change together, or the fluxes no longer match the velocities.
            const bool plug = hw(i, j) > 0.0 && hw(i + 1, j) > 0.0;
            const double tp = 0.25 * (d.dbv(i, j) + d.dbv(i + 1, j) + d.dbv(i, j - 1) + d.dbv(i + 1, j - 1));
            const double tau2 = d.dbu(i, j) * d.dbu(i, j) + tp * tp;
            const double c = 2.0 * h * d.dbu(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                if (plug) {
                    // Uniform velocity times the ice below the level: with h = 1000, ub = 20 and
                    // zeta = 0.25 the flux is 0.75 * 1000 * 20 = 15000.
                    s.UH(i, j, k) = (1.0 - zeta(k)) * h * ub(i, j);
                } else {
                    s.UH(i, j, k) = h * ((1.0 - zeta(k)) * ub(i, j) -
                                         c * (0.5 * (s.S2A(i, j, k) + s.S2A(i + 1, j, k)) * tau2 +
                                              0.5 * (s.S2B(i, j, k) + s.S2B(i + 1, j, k)) * d.siu(i, j)));
                }
            }
        }
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) {
            const double h = (H(i, j) + H(i, j + 1)) / 2.0;
            if (h <= 0.0) continue;
            const bool plug = hw(i, j) > 0.0 && hw(i, j + 1) > 0.0;
            const double tp = 0.25 * (d.dbu(i, j) + d.dbu(i - 1, j) + d.dbu(i - 1, j + 1) + d.dbu(i, j + 1));
            const double tau2 = d.dbv(i, j) * d.dbv(i, j) + tp * tp;
            const double c = 2.0 * h * d.dbv(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                if (plug) {
                    s.VH(i, j, k) = (1.0 - zeta(k)) * h * vb(i, j);
                } else {
                    s.VH(i, j, k) = h * ((1.0 - zeta(k)) * vb(i, j) -
                                         c * (0.5 * (s.S2A(i, j, k) + s.S2A(i, j + 1, k)) * tau2 +
                                              0.5 * (s.S2B(i, j, k) + s.S2B(i, j + 1, k)) * d.siv(i, j)));
                }
            }
        }
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (!(H(i, j) > 0.0)) continue;
            s.DHDT(i, j) = agd(i, j);
            // At the domain edge the missing neighbour is replaced by the cell itself, while sx
            // and sy still span two spacings, as if the cell outside equalled the edge cell.
            const int im = std::max(i - 1, 1), ip = std::min(i + 1, ni);
            const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nj);
            const double sx = g.dxu(i - 1, j) + g.dxu(i, j);
            const double sy = g.dyv(i, j - 1) + g.dyv(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                const double zk = zeta(k);
                // Outflow minus inflow through the four faces, each flux times its face width,
                // divided by the cell area.
                s.W(i, j, k) = (1.0 - zk) * agd(i, j) - gb(i, j) +
                               (s.UH(i, j, k) * g.dyu(i, j) - s.UH(i - 1, j, k) * g.dyu(i - 1, j) +
                                s.VH(i, j, k) * g.dxv(i, j) - s.VH(i, j - 1, k) * g.dxv(i, j - 1)) /
                                   g.darea(i, j);
                // Slope of the level surface hdn - zeta H: that of hdn itself at zeta = 0 and of
                // hdn - H at zeta = 1.
                const double slx = ((hdn(ip, j) - hdn(im, j)) - zk * (H(ip, j) - H(im, j))) / sx;
                const double sly = ((hdn(i, jp) - hdn(i, jm)) - zk * (H(i, jp) - H(i, jm))) / sy;
                const double ua = 0.5 * (uvask(i - 1, j, k) + uvask(i, j, k));
                const double va = 0.5 * (vvask(i, j - 1, k) + vvask(i, j, k));
                // Needs W still as a velocity, so it must precede the scaling and limiting of W
                // below.
                s.WA(i, j, k) = (1.0 - zk) * s.DHDT(i, j) - s.W(i, j, k) + ua * slx + va * sly;
                const double wlim = 0.5 / delt;
                // W becomes a rate relative to the thickness, limited so that one step delt covers
                // at most half of it: delt = 2 gives bounds of -0.25 and 0.25. A negative delt
                // would reverse the bounds, which std::clamp does not allow.
                s.W(i, j, k) = std::clamp(s.W(i, j, k) / std::max(H(i, j), 1e-6), -wlim, wlim);
            }
        }
}

}  // namespace

void vaskcompuv(ModelState& st, FaceVask& heatvask, FaceVask& uvask, FaceVask& vvask, const HaloMap<double>& H,
                const HaloMap<double>& hdn, const CellMap<double>& agd, const CellMap<double>& gb,
                const FaceMap<double>& ub, const FaceMap<double>& vb, double delt, std::int32_t iw,
                std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on vaskCompUV call, Icheck:", icheck);
    auto& s = st.saved.vaskcompuv;
    // The tables must be ready before any loop: S1 feeds the face velocities, S2 the fluxes and S3
    // the heating.
    satable_dyn(st, s.S1A, s.S2A, s.S3A, s.S1B, s.S2B, s.S3B, st.modvaskvartherm.arh);

    // vertical_velocity skips ice-free faces and cells and relies on these zeros; without them,
    // values of an earlier call would remain there.
    if (iw == 1) {
        s.UH.fill(0.0);
        s.VH.fill(0.0);
        s.DHDT.fill(0.0);
        s.W.fill(0.0);
        s.WA.fill(0.0);
    }

    const auto& d = st.modvaskvardyn;
    const auto& hw = st.modvaskvarhydrol.hw;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;

    // Every value of the three fields is written once: zero where no ice
    // flows, the sliding velocity at plug-flow faces, sliding plus shear
    // elsewhere. The faces of a row are set up first, then each level runs
    // along the row.
    FaceRow r;
    // Runs over the whole stored range, not just 1..nj, so that rows outside the domain are
    // overwritten with zeros too.
    for (int j = 0; j <= kFace.hi; ++j) {
        const bool row = j >= 1 && j <= nj;
        if (row)
            for (int i = 1; i <= ni - 1; ++i) {
                const double h = (H(i, j) + H(i + 1, j)) / 2.0;
                const int t = i - 1;
                // Clearing comes before any skip, since r still holds the previous row or pass.
                r.set_none(t);
                if (h <= 0.0) continue;
                r.u0[t] = ub(i, j);
                // Water under both cells leaves the mask at 0, so ub applies unchanged at every
                // level.
                if (hw(i, j) > 0.0 && hw(i + 1, j) > 0.0) continue;
                const double tp = 0.25 * (d.dbv(i, j) + d.dbv(i + 1, j) + d.dbv(i, j - 1) + d.dbv(i + 1, j - 1));
                r.tau2[t] = d.dbu(i, j) * d.dbu(i, j) + tp * tp;
                r.c[t] = 2.0 * h * d.dbu(i, j);
                r.si[t] = d.siu(i, j);
                r.full[t] = -1;
            }
        for (int k = kTop; k <= kBase; ++k) {
            double* out = &uvask(0, j, k);
            if (!row || ni < 2) {
                zero(out, kFace.extent());
                continue;
            }
            out[0] = 0.0;
            shear_row(out + 1, r, &s.S1A(1, j, k), &s.S1A(2, j, k), &s.S1B(1, j, k), &s.S1B(2, j, k), ni - 1);
            // Clears faces ni..kFace.hi: with ni = 10 and kFace.hi = 20 that is 11 values after
            // the 9 inner faces.
            zero(out + ni, kFace.hi - ni + 1);
        }
    }

    for (int j = 0; j <= kFace.hi; ++j) {
        const bool row = j >= 1 && j <= nj - 1;
        if (row)
            for (int i = 1; i <= ni; ++i) {
                const double h = (H(i, j) + H(i, j + 1)) / 2.0;
                const int t = i - 1;
                r.set_none(t);
                if (h <= 0.0) continue;
                r.u0[t] = vb(i, j);
                if (hw(i, j) > 0.0 && hw(i, j + 1) > 0.0) continue;
                const double tp = 0.25 * (d.dbu(i, j) + d.dbu(i - 1, j) + d.dbu(i - 1, j + 1) + d.dbu(i, j + 1));
                r.tau2[t] = d.dbv(i, j) * d.dbv(i, j) + tp * tp;
                r.c[t] = 2.0 * h * d.dbv(i, j);
                r.si[t] = d.siv(i, j);
                r.full[t] = -1;
            }
        for (int k = kTop; k <= kBase; ++k) {
            double* out = &vvask(0, j, k);
            if (!row) {
                zero(out, kFace.extent());
                continue;
            }
            out[0] = 0.0;
            // The two cells of a v face lie in rows j and j + 1, so the second pointers move by a
            // row instead of by one cell.
            shear_row(out + 1, r, &s.S1A(1, j, k), &s.S1A(1, j + 1, k), &s.S1B(1, j, k), &s.S1B(1, j + 1, k), ni);
            zero(out + ni + 1, kFace.hi - ni);
        }
    }

    zero(&heatvask(0, 0, kTop), static_cast<std::size_t>(kFace.extent()) * kFace.extent());
    zero(&heatvask(0, 0, kBase), static_cast<std::size_t>(kFace.extent()) * kFace.extent());
    for (int j = 0; j <= kFace.hi; ++j) {
        const bool row = j >= 1 && j <= nj;
        if (row)
            for (int i = 1; i <= ni; ++i) {
                const int t = i - 1;
                r.set_none(t);
                // Unlike at the faces, water under this one cell is enough to give zero heating.
                if (!(H(i, j) > 0.0) || hw(i, j) > 0.0) continue;
                const double bx = 0.5 * (d.dbu(i, j) + d.dbu(i - 1, j));
                const double by = 0.5 * (d.dbv(i, j) + d.dbv(i, j - 1));
                const double tc2 = bx * bx + by * by;
                // The row fields change meaning here: c holds 2 tc2 and tau2 holds tc2. With bx =
                // 3 and by = 4, tc2 is 25 and c is 50, giving 50 (25 a + b sih).
                r.c[t] = 2.0 * tc2;
                r.tau2[t] = tc2;
                r.si[t] = d.sih(i, j);
                r.full[t] = -1;
            }
        for (int k = 1; k <= NLEV; ++k) {
            double* out = &heatvask(0, j, k);
            if (!row) {
                zero(out, kFace.extent());
                continue;
            }
            out[0] = 0.0;
            heating_row(out + 1, r, &s.S3A(1, j, k), &s.S3B(1, j, k), ni);
            zero(out + ni + 1, kFace.hi - ni);
        }
    }

    if (iw == 1) vertical_velocity(st, uvask, vvask, H, hdn, agd, gb, ub, vb, delt);
}

}  // namespace ice
