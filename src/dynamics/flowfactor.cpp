#include "dynamics/flowfactor.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <string_view>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/pairs.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

using HalfTable = FArray<double, kLayVask, Range{1, 2}>;
using LayerTable = FArray<double, kLayVask>;

// Kinds of columns in setarh.
constexpr i32 kShelf = 0;   // ice on the ocean mask
constexpr i32 kStream = 1;  // other ice
constexpr i32 kHot = 2;     // ice with a surface level above the hot limit
constexpr i32 kNoIce = 3;
constexpr double kPmSlope = 0.00087;  // pressure-melting slope, degrees C per metre of ice

// The per-layer integrals of the VASK grid (upper half 1, lower half 2 of
// each layer).
void layer_constants(const ModVaskgrid& g, SatableDynSaved& c) {
    for (int k = 1; k <= NLEV; ++k) {
        const double zt = g.zetah(k - 1);  // top face
        const double zm = g.zeta(k);       // mid-point
        const double zb = g.zetah(k);      // bottom face
        c.DZPOW1A(k, 1) = (ipow(zm, 4) - ipow(zt, 4)) / 4.0;
        c.DZPOW1A(k, 2) = (ipow(zb, 4) - ipow(zm, 4)) / 4.0;
        c.DZPOW1B(k, 1) = (ipow(zm, 2) - ipow(zt, 2)) / 2.0;
        c.DZPOW1B(k, 2) = (ipow(zb, 2) - ipow(zm, 2)) / 2.0;
        c.DZPOW2A(k, 1) = 0.25 * ((zm - zt) * ipow(zm, 4) - (ipow(zm, 5) - ipow(zt, 5)) / 5.0);
        c.DZPOW2A(k, 2) = 0.25 * ((ipow(zb, 5) - ipow(zm, 5)) / 5.0 - (zb - zm) * ipow(zm, 4));
        c.DZPOW2B(k, 1) = 0.5 * ((zm - zt) * ipow(zm, 2) - (ipow(zm, 3) - ipow(zt, 3)) / 3.0);
        c.DZPOW2B(k, 2) = 0.5 * ((ipow(zb, 3) - ipow(zm, 3)) / 3.0 - (zb - zm) * ipow(zm, 2));
        c.DZPOW3A(k) = (ipow(zb, 5) - ipow(zt, 5)) / 5.0;
        c.DZPOW3B(k) = (ipow(zb, 3) - ipow(zt, 3)) / 3.0;
    }
}

// One set of tables (A or B) for row j, integrating upwards from the base.
void integrate_row(const ModVaskgrid& g, const HalfTable& d1, const HalfTable& d2, const LayerTable& d3,
                   CellVask& s1, CellVask& s2, CellLay& s3, const CellLay& a, int ni, int j) {
    for (int i = 1; i <= ni; ++i) {
        s1(i, j, NLEV + 1) = 0.0;
        s2(i, j, NLEV + 1) = 0.0;
        s1(i, j, NLEV) = a(i, j, NLEV) * d1(NLEV, 2);
        s2(i, j, NLEV) = a(i, j, NLEV) * d2(NLEV, 2);
    }
    for (int k = NLEV - 1; k >= 1; --k) {
        const double f3 = d3(k);
        const double dz = g.dzeta(k);
        const double d1u = d1(k + 1, 1), d1l = d1(k, 2);
        const double d2u = d2(k + 1, 1), d2l = d2(k, 2);
        const double zu = g.zeta(k + 1) - g.zetah(k);  // lower face of layer k to the mid-point below
        const double zl = g.zetah(k) - g.zeta(k);      // mid-point of layer k to its lower face
        for (int i = 1; i <= ni; ++i) {
            const double ak = a(i, j, k), ak1 = a(i, j, k + 1);
            s3(i, j, k) = f3 * ak / dz;
            const double s1below = s1(i, j, k + 1);
            const double s1k = s1below + d1u * ak1 + d1l * ak;
            s1(i, j, k) = s1k;
            s2(i, j, k) = s2(i, j, k + 1) + s1below * zu + ak1 * d2u + s1k * zl - ak * d2l;
        }
    }
    const double z0 = g.zeta(1) - g.zetah(0);
    for (int i = 1; i <= ni; ++i) {
        s3(i, j, NLEV) = d3(NLEV) * a(i, j, NLEV) / g.dzeta(NLEV);
        const double s11 = s1(i, j, 1);
        s1(i, j, 0) = s11 + d1(1, 1) * a(i, j, 1);
        s2(i, j, 0) = s2(i, j, 1) + s11 * z0 + a(i, j, 1) * d2(1, 1);
    }
}

// arrhen_index of both lanes: the rounding of nint done on both at once when
// both lie in the table, lane by lane otherwise.
inline void arrhen_index2(D2 x, i32& n0, i32& n1) {
    const __m128d xv = x;
    const __m128d in = _mm_and_pd(_mm_cmpge_pd(xv, _mm_setzero_pd()),
                                  _mm_cmple_pd(xv, _mm_set1_pd(static_cast<double>(nAexpmx))));
    if (_mm_movemask_pd(in) != 3) {
        n0 = arrhen_index(x[0]);
        n1 = arrhen_index(x[1]);
        return;
    }
    const __m128i t = _mm_cvttpd_epi32(xv);
    const __m128d frac = _mm_sub_pd(xv, _mm_cvtepi32_pd(t));
    // -1 in a lane whose fraction is at least one half (at most minus one
    // half), packed to the two 32-bit lanes of the truncations.
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(frac, _mm_set1_pd(0.5))), 0x08);
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(frac, _mm_set1_pd(-0.5))), 0x08);
    const __m128i n = _mm_add_epi32(_mm_sub_epi32(t, up), down);
    n0 = _mm_cvtsi128_si32(n);
    n1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(n, 0x01));
}

// The whole-column values (level 0) of both sets of tables (A and B) for
// row j: the sums of integrate_row, in its order, without keeping the
// levels, both sets in one pass over the layer factors.
void integrate_row_columns(const ModVaskgrid& g, const SatableDynSaved& c, CellMap<double>& s1a0,
                           CellMap<double>& s1b0, CellMap<double>& s2a0, CellMap<double>& s2b0, const CellLay& a,
                           int ni, int j) {
    std::array<double, kCell.hi + 1> s1a{}, s2a{}, s1b{}, s2b{};
    for (int i = 1; i <= ni; ++i) {
        s1a[i] = a(i, j, NLEV) * c.DZPOW1A(NLEV, 2);
        s2a[i] = a(i, j, NLEV) * c.DZPOW2A(NLEV, 2);
        s1b[i] = a(i, j, NLEV) * c.DZPOW1B(NLEV, 2);
        s2b[i] = a(i, j, NLEV) * c.DZPOW2B(NLEV, 2);
    }
    for (int k = NLEV - 1; k >= 1; --k) {
        const double d1ua = c.DZPOW1A(k + 1, 1), d1la = c.DZPOW1A(k, 2);
        const double d2ua = c.DZPOW2A(k + 1, 1), d2la = c.DZPOW2A(k, 2);
        const double d1ub = c.DZPOW1B(k + 1, 1), d1lb = c.DZPOW1B(k, 2);
        const double d2ub = c.DZPOW2B(k + 1, 1), d2lb = c.DZPOW2B(k, 2);
        const double zu = g.zeta(k + 1) - g.zetah(k);
        const double zl = g.zetah(k) - g.zeta(k);
        // The same sums for two cells side by side, lane by lane.
        const D2 vd1ua = splat2(d1ua), vd1la = splat2(d1la), vd2ua = splat2(d2ua), vd2la = splat2(d2la);
        const D2 vd1ub = splat2(d1ub), vd1lb = splat2(d1lb), vd2ub = splat2(d2ub), vd2lb = splat2(d2lb);
        const D2 vzu = splat2(zu), vzl = splat2(zl);
        int i = 1;
        for (; i + 1 <= ni; i += 2) {
            const D2 ak = ld2(&a(i, j, k)), ak1 = ld2(&a(i, j, k + 1));
            const D2 s1belowa = ld2(&s1a[i]);
            const D2 s1ka = s1belowa + vd1ua * ak1 + vd1la * ak;
            st2(&s1a[i], s1ka);
            st2(&s2a[i], ld2(&s2a[i]) + s1belowa * vzu + ak1 * vd2ua + s1ka * vzl - ak * vd2la);
            const D2 s1belowb = ld2(&s1b[i]);
            const D2 s1kb = s1belowb + vd1ub * ak1 + vd1lb * ak;
            st2(&s1b[i], s1kb);
            st2(&s2b[i], ld2(&s2b[i]) + s1belowb * vzu + ak1 * vd2ub + s1kb * vzl - ak * vd2lb);
        }
        for (; i <= ni; ++i) {
            const double ak = a(i, j, k), ak1 = a(i, j, k + 1);
            const double s1belowa = s1a[i];
            const double s1ka = s1belowa + d1ua * ak1 + d1la * ak;
            s1a[i] = s1ka;
            s2a[i] = s2a[i] + s1belowa * zu + ak1 * d2ua + s1ka * zl - ak * d2la;
            const double s1belowb = s1b[i];
            const double s1kb = s1belowb + d1ub * ak1 + d1lb * ak;
            s1b[i] = s1kb;
            s2b[i] = s2b[i] + s1belowb * zu + ak1 * d2ub + s1kb * zl - ak * d2lb;
        }
    }
    const double z0 = g.zeta(1) - g.zetah(0);
    for (int i = 1; i <= ni; ++i) {
        const double a1 = a(i, j, 1);
        s1a0(i, j) = s1a[i] + c.DZPOW1A(1, 1) * a1;
        s2a0(i, j) = s2a[i] + s1a[i] * z0 + a1 * c.DZPOW2A(1, 1);
        s1b0(i, j) = s1b[i] + c.DZPOW1B(1, 1) * a1;
        s2b0(i, j) = s2b[i] + s1b[i] * z0 + a1 * c.DZPOW2B(1, 1);
    }
}

void say(std::string_view text) { fio::write_list(fio::kStdout, {text}); }

// Refreshes every cube-root entry that no longer belongs to its rate factor.
// Afterwards each entry holds the cube roots of the table's own entry (an
// entry that is NaN, never equal to itself, is worked out again on every
// call, to the same bits), so the layers read them without a check.
void refresh_cbrt(SetarhSaved& sv, const ModIcerheology& rh, double fshelf, double fstream) {
    for (int n = 0; n <= nAexpmx; ++n) {
        const double ar = rh.arrhen(n);
        if (sv.ASRC(n) == ar) continue;
        sv.ASRC(n) = ar;
        sv.CBRTSHELF(n) = std::cbrt(fshelf * ar);
        sv.CBRTSTREAM(n) = std::cbrt(fstream * ar);
    }
}

// The layer factors of the vertical integrals, worked out at the first call.
SatableDynSaved& layer_tables(ModelState& st) {
    SatableDynSaved& c = st.saved.satable_dyn;
    if (c.ISTART == 1) {
        layer_constants(st.modvaskgrid, c);
        c.ISTART = 0;
    }
    return c;
}

}  // namespace

double fenh_shelf(double fnflow) { return 0.48696 / fnflow + 0.51304; }
double fenh_stream(double fnflow) { return (1.0 + fenh_shelf(fnflow)) * 0.5; }

void satable_dyn(ModelState& st, CellVask& s1a, CellVask& s2a, CellLay& s3a, CellVask& s1b, CellVask& s2b,
                 CellLay& s3b, const CellLay& arh) {
    SatableDynSaved& c = layer_tables(st);
    const ModVaskgrid& g = st.modvaskgrid;
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    for (int j = 1; j <= nj; ++j) {
        integrate_row(g, c.DZPOW1A, c.DZPOW2A, c.DZPOW3A, s1a, s2a, s3a, arh, ni, j);
        integrate_row(g, c.DZPOW1B, c.DZPOW2B, c.DZPOW3B, s1b, s2b, s3b, arh, ni, j);
    }
}

void satable_dyn_columns(ModelState& st, CellMap<double>& s1a0, CellMap<double>& s1b0, CellMap<double>& s2a0,
                         CellMap<double>& s2b0, const CellLay& arh) {
    SatableDynSaved& c = layer_tables(st);
    const ModVaskgrid& g = st.modvaskgrid;
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    for (int j = 1; j <= nj; ++j) integrate_row_columns(g, c, s1a0, s1b0, s2a0, s2b0, arh, ni, j);
}

void setarh(ModelState& st, const HaloMap<double>& h, const HaloVask& tvask) {
    SetarhSaved& sv = st.saved.setarh;
    ModVaskvartherm& vt = st.modvaskvartherm;
    const ModIcerheology& rh = st.modicerheology;
    const ModVaskgrid& g = st.modvaskgrid;
    const double fnflow = st.modinparm.fnflow;
    const double fshelf = fenh_shelf(fnflow);
    const double fstream = fenh_stream(fnflow);
    if (sv.ISTART == 1) {
        fio::write_list(fio::kStdout, {"fEnhShelf,fEnhStream: ", fshelf, fstream});
        say("1.5*,0.5* : arh: NLEV, 1:NLEVo2");
        sv.ISTART = 0;
    }
    // The cube roots depend on the enhancements: a new flow factor voids them.
    if (!(sv.FNFLOW == fnflow)) {
        sv.ASRC.fill(std::numeric_limits<double>::quiet_NaN());
        sv.FNFLOW = fnflow;
    }

    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const double a0 = rh.arrhen(nAexpmx);  // melting point
    if (vt.ifarhreset == 1) {
        const double ap0 = std::cbrt(a0 * fshelf);
        for (int k = 1; k <= NLEV; ++k)
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i) vt.arh(i, j, k) = a0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) vt.arhap(i, j) = ap0;
        vt.ifarhreset = 0;
    }

    // Row by row, layer by layer along the row: each cell sums its layers
    // from the surface down, as a column would.
    const double thot = st.modicetherm.tmax + 26.0;
    const double dta = rh.dta;
    const CellMap<i32>& mw = st.modvaskvarhydrol.maskwater;
    auto& kind = sv.KIND;
    auto& sum = sv.SUM;
    // The columns of the row that take their rate factors from the table:
    // their cells, the pressure-melting term per unit depth and the cube
    // roots of their kind.
    std::array<int, kCell.hi> cell{};
    std::array<double, kCell.hi> pm{};
    std::array<const double*, kCell.hi> root{};
    const D2 dta2 = splat2(dta), c80 = splat2(80.0);
    refresh_cbrt(sv, rh, fshelf, fstream);
    for (int j = 1; j <= nj; ++j) {
        int na = 0;
        for (int i = 1; i <= ni; ++i) {
            const double hij = h(i, j);
            const bool shelf = mw(i, j) == 1;
            const i32 c = !(hij > 0.0) ? kNoIce : (tvask(i, j, 1) > thot ? kHot : (shelf ? kShelf : kStream));
            kind(i) = c;
            sum(i) = 0.0;
            if (c <= kStream) {
                cell[na] = i;
                pm[na] = kPmSlope * hij;
                root[na] = c == kShelf ? &sv.CBRTSHELF(0) : &sv.CBRTSTREAM(0);
                ++na;
            }
        }
        for (int k = 1; k <= NLEV; ++k) {
            const double zk = g.zeta(k);
            const double dz = g.dzeta(k);
            const double lf = k == NLEV ? 1.5 : (k <= NLEVo2 ? 0.5 : 1.0);
            auto level = [&](int m, i32 n) {
                const int i = cell[m];
                const double ar = rh.arrhen(n);
                const double a = fnflow * ar;
                vt.arh(i, j, k) = a * lf;
                sum(i) += dz * root[m][n];
            };
            // Two columns at a time: the table positions of both in one
            // division.
            const D2 zk2 = splat2(zk);
            int m = 0;
            for (; m + 1 < na; m += 2) {
                const int i0 = cell[m], i1 = cell[m + 1];
                const D2 x = (D2{tvask(i0, j, k), tvask(i1, j, k)} + ld2(&pm[m]) * zk2 + c80) / dta2;
                i32 n0 = 0, n1 = 0;
                arrhen_index2(x, n0, n1);
                level(m, n0);
                level(m + 1, n1);
            }
            if (m < na) {
                const int i = cell[m];
                level(m, arrhen_index((tvask(i, j, k) + pm[m] * zk + 80.0) / dta));
            }
        }
        for (int i = 1; i <= ni; ++i) {
            const i32 c = kind(i);
            if (c == kNoIce) continue;
            if (c == kHot) {
                // A surface level above the hot limit: the whole column
                // takes the melting-point rate factor.
                for (int k = 1; k <= NLEVo2; ++k) vt.arh(i, j, k) = fnflow * a0 * 0.5;
                for (int k = NLEVo2 + 1; k <= NLEV; ++k) vt.arh(i, j, k) = fnflow * a0;
                vt.arhap(i, j) = std::cbrt((mw(i, j) == 1 ? fshelf : fstream) * a0);
            } else {
                vt.arhap(i, j) = sum(i);
            }
        }
    }
}

}  // namespace ice
