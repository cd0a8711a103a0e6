#include "thermo/column.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/pairs.hpp"

namespace ice {

namespace {

// Patankar's power-law weight of a cell Peclet number: (1 - 0.1 P)^5 below
// 10, else 0. The fifth power is taken as (t^2 t) t^2.
inline double powerlaw(double P) {
    if (P < 10.0) {
        const double t = 1.0 - 0.1 * P;
        const double t2 = t * t;
        return (t2 * t) * t2;
    }
    return 0.0;
}

// The levels k and k+1 of a column advance together, two doubles side by
// side (state/pairs.hpp); the masks of their lanes:
using V2Mask = std::int64_t __attribute__((vector_size(16)));

// |x| by clearing the sign bits, as fabs does.
inline D2 abs2(D2 x) {
    const V2Mask m = ~V2Mask{INT64_MIN, INT64_MIN};
    V2Mask b;
    std::memcpy(&b, &x, sizeof b);
    b &= m;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
// std::max(x, 0.0) of each lane: (x < 0) ? 0 : x.
inline D2 max0_2(D2 x) {
    const D2 z = splat2(0.0);
    return x < z ? z : x;
}
// powerlaw() of each lane.
inline D2 powerlaw2(D2 P) {
    const D2 t = splat2(1.0) - splat2(0.1) * P;
    const D2 t2 = t * t;
    const D2 p = (t2 * t) * t2;
    return P < splat2(10.0) ? p : splat2(0.0);
}

// Copies levels 1..65 of columns 0..ni+1 of row `row` of T into a window row.
template <typename Window>
void load_window_row(Window& X, const TempField& T, int row, int ni) {
    for (int k = 1; k <= NCZ; ++k) {
        const double* src = &T(0, row, k);
        for (int c = 0; c <= ni + 1; ++c) X(k, c) = src[c];
    }
}

// Level 65 of columns 0..ni+1: the mean of the basal half cell.
template <typename Window>
void mix_basal_half_cell(Window& X, int ni) {
    for (int c = 0; c <= ni + 1; ++c) X(NCZ, c) = 0.75 * X(NCZ, c) + 0.25 * X(NCZ - 1, c);
}

// Columns 0..ni+1 of one window row into another (both level-fastest, so
// the block is contiguous in each).
template <typename Dst, typename Src>
void copy_window_row(Dst& dst, const Src& src, int ni) {
    const std::size_t n = static_cast<std::size_t>(NCZ) * static_cast<std::size_t>(ni + 2);
    std::memcpy(&dst(1, 0), &src(1, 0), n * sizeof(double));
}

// Pads of the current row: columns -1 and 0 take column 1, columns ni+1
// and ni+2 take column ni (plain level values); at level 65 columns 0 and
// ni+1 then hold the mean of the basal half cell of those values.
void pad_current_row(ComptcoefSaved& s, const TempField& T, int ni, int j) {
    for (int k = 1; k <= NCZ; ++k) {
        s.TIJO(k, -1) = s.TIJO(k, 0) = T(1, j, k);
        s.TIJO(k, ni + 1) = s.TIJO(k, ni + 2) = T(ni, j, k);
    }
    for (const int c : {0, ni + 1}) s.TIJO(NCZ, c) = 0.75 * s.TIJO(NCZ, c) + 0.25 * s.TIJO(NCZ - 1, c);
}

// Row preparation: moves the window down to row j. Every row is prepared
// before its columns are updated and the earlier rows move down the window,
// so all five rows hold the temperatures of the start of the sub-step. The
// rows are prepared in order from row 1, and the columns of row j-1 change
// only row j-1 of the temperatures: the rows j and j+1 that the window holds
// already move up unchanged, and only row j+2 is read afresh.
void prepare_row(ComptcoefSaved& s, const TempField& T, int ni, int nj, int j) {
    // Rows out of order would advect from rows of another part of the sheet.
    if (j != 1 && s.PREPROW != j - 1)
        outerri2("comptcoef: rows prepared out of order (from row 1 on), row and row before:", j, s.PREPROW);
    s.PREPROW = j;
    s.UFROW = -1;
    if (j == 1) {
        s.VSROW = -1;
        // Rows j-1 and j-2 are row 1 itself.
        for (int k = 1; k <= NCZ; ++k) {
            for (int c = 1; c <= ni; ++c) s.TIJMO(k, c) = T(c, 1, k);
            s.TIJMO(k, 0) = T(1, 1, k);
            s.TIJMO(k, ni + 1) = T(ni, 1, k);
        }
        mix_basal_half_cell(s.TIJMO, ni);
        copy_window_row(s.TIJM2O, s.TIJMO, ni);
        load_window_row(s.TIJO, T, 1, ni);
        mix_basal_half_cell(s.TIJO, ni);
        load_window_row(s.TIJPO, T, std::min(2, nj), ni);
        mix_basal_half_cell(s.TIJPO, ni);
    } else {
        if (j == 2)
            copy_window_row(s.TIJM2O, s.TIJO, ni);
        else
            copy_window_row(s.TIJM2O, s.TIJMO, ni);
        copy_window_row(s.TIJMO, s.TIJO, ni);
        copy_window_row(s.TIJO, s.TIJPO, ni);
        copy_window_row(s.TIJPO, s.TIJP2O, ni);
    }
    pad_current_row(s, T, ni, j);
    load_window_row(s.TIJP2O, T, std::min(j + 2, nj), ni);
    mix_basal_half_cell(s.TIJP2O, ni);
}

// Face velocities of row j at the time fraction fp (the start of the
// sub-step), levels 2..65: the x faces 0..ni and the y faces south of the
// row; the y faces north of the row are the south faces of row j-1, taken
// over when that row worked them out at the same time fraction (it had thick
// columns), else worked out here.
void row_face_velocities(ComptcoefSaved& s, const ModelState& st, const FaceLev& u, const FaceLev& v,
                         const FaceLev& uold, const FaceLev& vold, double fp, int j) {
    const int ni = st.modgridm.ni;
    const double gp = 1.0 - fp;
    const int kb = NCZ;
    for (int k = 2; k <= kb; ++k) {
        const double *uo = &uold(0, j, k), *un = &u(0, j, k);
        for (int f = 0; f <= ni; ++f) s.UF(k, f) = gp * uo[f] + fp * un[f];
    }
    // The basal half cell: 0.75 of the level-65 value and 0.25 of level 64.
    for (int f = 0; f <= ni; ++f) s.UF(kb, f) = 0.75 * s.UF(kb, f) + 0.25 * s.UF(kb - 1, f);
    s.UFROW = j;
    s.UFFP = fp;

    auto yfaces = [&](int half, int jf) {
        const double sf = st.modgridm.sinp(jf);
        for (int k = 2; k <= kb - 1; ++k) {
            const double *vo = &vold(0, jf, k), *vn = &v(0, jf, k);
            for (int f = 1; f <= ni; ++f) s.VF(k, f, half) = (gp * vo[f] + fp * vn[f]) * sf;
        }
        const double *vo = &vold(0, jf, kb), *vn = &v(0, jf, kb);
        for (int f = 1; f <= ni; ++f)
            s.VF(kb, f, half) = 0.75 * ((gp * vo[f] + fp * vn[f]) * sf) + 0.25 * s.VF(kb - 1, f, half);
    };
    if (s.VSROW == j - 1 && s.VSFP == fp) {
        s.VSOUTH = 1 - s.VSOUTH;  // the south faces of row j-1 are the north faces of row j
    } else {
        yfaces(1 - s.VSOUTH, j - 1);
    }
    yfaces(s.VSOUTH, j);
    s.VSROW = j;
    s.VSFP = fp;
}

// Horizontal advection of column (i,j) in this sub-step from the face
// velocities of its row: second-order upwind face values minus the cell's
// own window value.
void horizontal_advection(const ModelState& st, const ComptcoefSaved& s, const ColumnTerms& terms, int i, int j) {
    const double dxg = st.modgridm.dxg(i, j);
    const double dysg = st.modgridm.dysg(i, j);
    const int south = s.VSOUTH, north = 1 - s.VSOUTH;
    for (int k = 2; k <= NCZ; ++k) {
        // The current row at columns i-2..i+2 (X) and the window rows j-2..j+2 at column i (Y).
        const double Xm2 = s.TIJO(k, i - 2), Xm1 = s.TIJO(k, i - 1), X0 = s.TIJO(k, i);
        const double Xp1 = s.TIJO(k, i + 1), Xp2 = s.TIJO(k, i + 2);
        const double Ym2 = s.TIJM2O(k, i), Ym1 = s.TIJMO(k, i), Y0 = X0;
        const double Yp1 = s.TIJPO(k, i), Yp2 = s.TIJP2O(k, i);
        const double ut = s.UF(k, i), utm = s.UF(k, i - 1), vst = s.VF(k, i, south), vstm = s.VF(k, i, north);
        const double dE = ut >= 0.0 ? (X0 - Xm1) / 2.0 : 1.5 * Xp1 - 0.5 * Xp2 - X0;
        const double dW = utm >= 0.0 ? 1.5 * Xm1 - 0.5 * Xm2 - X0 : (X0 - Xp1) / 2.0;
        const double dS = vst >= 0.0 ? (Y0 - Ym1) / 2.0 : 1.5 * Yp1 - 0.5 * Yp2 - Y0;
        const double dN = vstm >= 0.0 ? 1.5 * Ym1 - 0.5 * Ym2 - Y0 : (Y0 - Yp1) / 2.0;
        terms.ADVX(k) = (ut * dE - utm * dW) / dxg;
        terms.ADVY(k) = (vst * dS - vstm * dN) / dysg;
    }
}

// The solved bed levels 66..82 into the column; a level the solve made NaN
// keeps its value from before the solve, the last finite one it had.
// Returns how many were kept.
std::int32_t store_bed(const TempColumn& Tc, const double* y) {
    std::int32_t kept = 0;
    for (int k = NCZ + 1; k <= NCFZ; ++k) {
        if (std::isnan(y[k])) {
            ++kept;
        } else {
            Tc[k] = y[k];
        }
    }
    return kept;
}

}  // namespace

double ice_conductivity(double T) { return 310141468.728 * std::exp(-0.0057 * (T + 273.15)); }

void comptcoef(ModelState& st, ColumnVec& a, ColumnVec& b, ColumnVec& c, ColumnVec& r, double& fb,
               const TempField& T, const HaloMap<double>& /*surf*/, const HaloMap<double>& h, double Hold,
               const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, const WColumn& w,
               double dt, std::int32_t n, std::int32_t m, std::int32_t M, std::int32_t i, std::int32_t j,
               std::int32_t ki, std::int32_t floating, double Tw) {
    ComptcoefSaved& s = st.saved.comptcoef;
    if (n == 0) {
        if (i != 1) outerr("itn = 0, but i>1");
        prepare_row(s, T, st.modgridm.ni, st.modgridm.nj, j);
        return;
    }
    const ColumnTerms terms{s.CIRYDZ2, s.TKPI, s.ADVX, s.ADVY};
    comptcoef_terms(st, terms, a, b, c, r, fb, T, h, Hold, u, v, uold, vold, w, dt, n, m, M, i, j, ki, floating, Tw);
}

void comptcoef_terms(ModelState& st, const ColumnTerms& terms, ColumnVec& a, ColumnVec& b, ColumnVec& c,
                     ColumnVec& r, double& fb, const TempField& T, const HaloMap<double>& h, double Hold,
                     const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, const WColumn& w,
                     double dt, std::int32_t n, std::int32_t m, std::int32_t M, std::int32_t i, std::int32_t j,
                     std::int32_t /*ki*/, std::int32_t floating, double Tw) {
    ComptcoefSaved& s = st.saved.comptcoef;

    const double f = static_cast<double>(m) / static_cast<double>(M);
    const double fp = static_cast<double>(m - n) / static_cast<double>(M);
    const double dtn = dt / static_cast<double>(M);
    const double rdtn = 1.0 / dtn;
    const double dz = ((1.0 - f) * Hold + f * h(i, j)) / 64.0;
    const double dz2 = dz * dz;

    // Heat capacity and conductivity of each level from its current
    // temperature; CIRYDZ2 and the interface conductivities TKPI.
    const ConstTempColumn Tc{&T(i, j, 1)};
    double tc[NCZ + 1];
    double cp[NCZ + 1];
    double kc[NCZ + 1];
    for (int k = 1; k <= NCZ; ++k) {
        const double tk = Tc[k];
        tc[k] = tk;
        cp[k] = ice_cp(tk);
        kc[k] = ice_conductivity(tk);
    }
    {
        // Levels 2..65 in pairs.
        double* cir = &terms.CIRYDZ2(1);
        double* tkp = &terms.TKPI(1);
        const D2 rho = splat2(kRhoIce), dz2v = splat2(dz2), two = splat2(2.0);
        for (int k = 2; k <= NCZ - 1; k += 2) {
            const D2 ck = ld2(&cp[k]);
            const D2 kk = ld2(&kc[k]), km = ld2(&kc[k - 1]);
            st2(&cir[k - 1], rho * ck * dz2v);
            st2(&tkp[k - 1], two * kk * km / (kk + km));
        }
    }

    if (n == 1) {
        if (s.UFROW != j || s.UFFP != fp) row_face_velocities(s, st, u, v, uold, vold, fp, j);
        horizontal_advection(st, s, terms, i, j);
    }

    const double heath = st.modvaskvardyn.heath(i, j);
    const ConstFaceColumn heati{&st.modicetherm.heati(i, j, 1)};
    // Interface velocities per level spacing, positive downwards: the lower
    // face of level k is the upper face of level k+1.
    double wl[NCZ + 2];
    for (int k = 2; k <= NCZ; ++k) wl[k] = -w(k) / dz;
    const double* cir = &terms.CIRYDZ2(1) - 1;  // indexed by level
    const double* tkp = &terms.TKPI(1) - 1;
    const double* advx = &terms.ADVX(1) - 1;
    const double* advy = &terms.ADVY(1) - 1;
    double* pa = &a(1) - 1;
    double* pb = &b(1) - 1;
    double* pc = &c(1) - 1;
    double* pr = &r(1) - 1;
    // Levels 2..63 in pairs, then level 64.
    {
        const D2 rdtnv = splat2(rdtn), dtnv = splat2(dtn), heathv = splat2(heath), rho = splat2(kRhoIce);
        for (int k = 2; k <= NCZ - 3; k += 2) {
            const D2 wup = ld2(&wl[k]);
            const D2 wdn = ld2(&wl[k + 1]);
            const D2 cir2 = ld2(&cir[k]);
            const D2 Dup = ld2(&tkp[k]) / cir2;
            const D2 Ddn = ld2(&tkp[k + 1]) / cir2;
            const D2 Pup = abs2(wup) / Dup;
            const D2 Pdn = abs2(wdn) / Ddn;
            const D2 ak = -Dup * powerlaw2(Pup) - max0_2(wup);
            const D2 ck = -Ddn * powerlaw2(Pdn) - max0_2(-wdn);
            st2(&pa[k], ak);
            st2(&pc[k], ck);
            st2(&pb[k], rdtnv - ak - ck);
            const D2 hk{heati[k], heati[k + 1]};
            st2(&pr[k], ld2(&tc[k]) / dtnv + (hk + heathv) / (rho * ld2(&cp[k])) - ld2(&advx[k]) -
                               ld2(&advy[k]));
        }
    }
    for (int k = NCZ - 1; k <= NCZ - 1; ++k) {
        const double wup = wl[k];
        const double wdn = wl[k + 1];
        const double Dup = terms.TKPI(k) / terms.CIRYDZ2(k);
        const double Ddn = terms.TKPI(k + 1) / terms.CIRYDZ2(k);
        const double Pup = std::fabs(wup) / Dup;
        const double Pdn = std::fabs(wdn) / Ddn;
        const double ak = -Dup * powerlaw(Pup) - std::max(wup, 0.0);
        const double ck = -Ddn * powerlaw(Pdn) - std::max(-wdn, 0.0);
        a(k) = ak;
        c(k) = ck;
        b(k) = rdtn - ak - ck;
        r(k) = tc[k] / dtn + (heati[k] + heath) / (kRhoIce * cp[k]) - terms.ADVX(k) - terms.ADVY(k);
    }

    const int kb = NCZ;
    if (floating == 1) {
        // The base is held at the water temperature.
        a(kb) = 0.0;
        b(kb) = 1.0;
        c(kb) = 0.0;
        r(kb) = Tw;
        fb = 0.0;
        return;
    }
    const double cp65 = cp[kb];
    const double heatb = st.modvaskvardyn.heatb(i, j);
    r(kb) = (0.25 * tc[kb - 1] + 0.75 * tc[kb]) / dtn + (heati[kb] + heath) / (kRhoIce * cp65) +
            2.0 * heatb / (kRhoIce * cp65 * dz) -
            terms.ADVX(kb) - terms.ADVY(kb);
    fb = heatb;
    // Upper face of the half cell.
    const double Dup = 2.0 * terms.TKPI(kb) / (kRhoIce * cp65 * dz2);
    const double wu = -2.0 * w(kb) / dz;
    const double Pup = std::fabs(wu) / Dup;
    const double ap = -Dup * powerlaw(Pup) - std::max(wu, 0.0);
    // Lower face, to the bed: conduction only.
    const double Dbed = 2.0 * st.modbedtherm.tkb / (kRhoIce * cp65 * dz * st.modbedtherm.dzbf);
    const double Pdn = std::fabs(-2.0 * w(kb + 1) / dz) / Dbed;
    c(kb) = -Dbed * powerlaw(Pdn);
    b(kb) = 0.75 / dtn - ap - c(kb);
    a(kb) = 0.25 / dtn + ap;
}

void completetmtrx(ModelState& st, const ColumnVec& a, ColumnVec& b, ColumnVec& r, const TempField& T, double Tsi,
                   double dtn, double rhocb, std::int32_t i, std::int32_t j, std::int32_t ki) {
    r(2) = r(2) - a(2) * Tsi;
    const ConstTempColumn Tc{&T(i, j, 1)};
    for (int p = 1; p <= NTBZ; ++p) {
        const int k = NCZ + p;
        const double store = st.modbedtherm.dsz(p) * rhocb / dtn;
        b(k) = st.modtmtrx.tmtr13(k) + store;
        r(k) = store * Tc[k];
    }
    r(NCFZ) = r(NCFZ) + st.modbedtherm.ghf(i, j, ki);
}

namespace {

// One column's system and limit for the solve, and what the solve returns
// for it (kTpm, the coldest value raised to the floor, 10 if none, and the
// number of bed levels kept).
struct ColumnLane {
    const ColumnVec* a;
    const ColumnVec* b;
    const ColumnVec* c;
    ColumnVec* r;
    double Tpm;
    std::int32_t i, j;
    std::int32_t kTpm;
    double Tlow;
    std::int32_t kept;
};

// The values of one level in L columns at once (one column here).
template <int L>
struct Lanes;
template <>
struct Lanes<1> {
    using V = double;
    static V splat(double x) { return x; }
    static V get(const ColumnVec* const* p, int k) { return (*p[0])(k); }
    static V select(bool m, V a, V b) { return m ? a : b; }
    static double lane(V v, int) { return v; }
    static void set_lane(V& v, int, double x) { v = x; }
};
// The numeric part of the column solve (of L = 1 column). Writes the solved
// levels into the column and returns its topmost held level, its coldest
// value raised to the floor (10 if none) and the number of bed levels kept.
template <int L>
void solve_lanes(TempField& T, ColumnLane (&ln)[L], std::int32_t kp) {
    using X = Lanes<L>;
    using V = typename X::V;
    const ColumnVec* pa[L];
    const ColumnVec* pb[L];
    const ColumnVec* pc[L];
    const ColumnVec* pr[L];
    double tpm[L];
    for (int l = 0; l < L; ++l) {
        pa[l] = ln[l].a;
        pb[l] = ln[l].b;
        pc[l] = ln[l].c;
        pr[l] = ln[l].r;
        tpm[l] = ln[l].Tpm;
    }
    V g[NCFZ + 1];
    V y[NCFZ + 1];

    // Forward elimination over rows 2..82.
    {
        const V b2 = X::get(pb, 2);
        g[2] = X::get(pc, 2) / b2;
        y[2] = X::get(pr, 2) / b2;
    }
    V gk = g[2], yk = y[2];
    for (int k = 3; k <= NCFZ - 1; ++k) {
        const V ak = X::get(pa, k);
        const V p = X::get(pb, k) - gk * ak;
        gk = X::get(pc, k) / p;
        yk = (X::get(pr, k) - ak * yk) / p;
        g[k] = gk;
        y[k] = yk;
    }
    {
        const V a82 = X::get(pa, NCFZ);
        y[NCFZ] = (X::get(pr, NCFZ) - a82 * yk) / (X::get(pb, NCFZ) - gk * a82);
    }

    // Back substitution down to the base, floored.
    const V cold = X::splat(kTcold);
    for (int k = NCFZ - 1; k >= kp; --k) {
        const V t = y[k] - g[k] * y[k + 1];
        y[k] = X::select(t < cold, cold, t);
    }

    std::int32_t held[L];
    for (int l = 0; l < L; ++l) {
        held[l] = 0;
        const double Tpm = tpm[l];
        if (!(X::lane(y[kp], l) > Tpm)) continue;
        // The base is held at its limit and the part below is solved again.
        const ColumnVec &a = *pa[l], &b = *pb[l], &c = *pc[l];
        ColumnVec& r = *ln[l].r;
        r(kp + 1) = r(kp + 1) - a(kp + 1) * Tpm;
        X::set_lane(y[kp], l, Tpm);
        double gl = c(kp + 1) / b(kp + 1);
        double yl = r(kp + 1) / b(kp + 1);
        double gs[NCFZ + 1];
        double ys[NCFZ + 1];
        gs[kp + 1] = gl;
        ys[kp + 1] = yl;
        for (int k = kp + 2; k <= NCFZ - 1; ++k) {
            const double p = b(k) - gl * a(k);
            gl = c(k) / p;
            yl = (r(k) - a(k) * yl) / p;
            gs[k] = gl;
            ys[k] = yl;
        }
        ys[NCFZ] = (r(NCFZ) - a(NCFZ) * yl) / (b(NCFZ) - gl * a(NCFZ));
        for (int k = NCFZ - 1; k >= kp + 1; --k) ys[k] = ys[k] - gs[k] * ys[k + 1];
        for (int k = kp + 1; k <= NCFZ - 1; ++k) X::set_lane(g[k], l, gs[k]);
        for (int k = kp + 1; k <= NCFZ; ++k) X::set_lane(y[k], l, ys[k]);
        held[l] = 1;
    }

    // Upwards from the base: each level capped at its share of the limit.
    V Tpmv = X::splat(0.0);
    V kTpm = X::splat(0.0);
    for (int l = 0; l < L; ++l) {
        X::set_lane(Tpmv, l, tpm[l]);
        X::set_lane(kTpm, l, held[l] != 0 ? static_cast<double>(kp) : 0.0);
    }
    V Tlow = X::splat(10.0);
    const V below = X::splat(static_cast<double>(kp - 1));
    for (int k = kp - 1; k >= 2; --k) {
        const V cap = X::splat(static_cast<double>(k - 1)) * Tpmv / below;
        const V t = y[k] - g[k] * y[k + 1];
        const auto over = t > cap;
        const auto under = t < cold;
        y[k] = X::select(over, cap, X::select(under, cold, t));
        kTpm = X::select(over, X::splat(static_cast<double>(k)), kTpm);
        Tlow = X::select(over, Tlow, X::select(under, t, Tlow));
    }

    for (int l = 0; l < L; ++l) {
        double yl[NCFZ + 1];
        for (int k = 2; k <= NCFZ; ++k) yl[k] = X::lane(y[k], l);
        const TempColumn Tc{&T(ln[l].i, ln[l].j, 1)};
        for (int k = 2; k <= NCZ; ++k) Tc[k] = yl[k];
        ln[l].kept = store_bed(Tc, yl);
        ln[l].kTpm = static_cast<std::int32_t>(X::lane(kTpm, l));
        ln[l].Tlow = X::lane(Tlow, l);
    }
}

}  // namespace

void solvmtrx_warn(ModelState& st, double Tlow, std::int32_t i, std::int32_t j, std::int32_t kTpm, double Tpm) {
    std::int32_t& iwarn = st.saved.solvmtrx.IWARN;
    if (Tlow < -80.0 && iwarn % 100 == 0) {
        fio::write_list(fio::kStdout,
                        {"**Warning: Tmn(solvmtrx),i,j,kTpm,H: ", Tlow, i, j, kTpm, Tpm / (-0.00087)});
    }
    iwarn += iwarn <= 1000 ? 10 : 1;
    if (iwarn > 1000000) iwarn = 1001;
}

std::int32_t solvmtrx(ModelState& st, TempField& T, std::int32_t& kTpm, const ColumnVec& a, const ColumnVec& b,
                      const ColumnVec& c, ColumnVec& r, double Tpm, std::int32_t i, std::int32_t j, std::int32_t kp) {
    ColumnLane ln[1] = {{&a, &b, &c, &r, Tpm, i, j, 0, 0.0, 0}};
    solve_lanes<1>(T, ln, kp);
    kTpm = ln[0].kTpm;
    solvmtrx_warn(st, ln[0].Tlow, i, j, kTpm, Tpm);
    return ln[0].kept;
}

void bed_chain(const ColumnVec& a, const ColumnVec& D, const ColumnVec& c, BedChain& chain) {
    constexpr int top = NCZ + 1;
    chain.g[top] = c(top) / D(top);
    for (int k = top + 1; k <= NCFZ - 1; ++k) {
        chain.p[k] = D(k) - chain.g[k - 1] * a(k);
        chain.g[k] = c(k) / chain.p[k];
    }
    chain.p[NCFZ] = D(NCFZ) - chain.g[NCFZ - 1] * a(NCFZ);
}

std::int32_t solvbmtrx_chain(TempField& T, const ColumnVec& a, const ColumnVec& D, const BedChain& chain,
                             ColumnVec& r, std::int32_t i, std::int32_t j) {
    constexpr int top = NCZ + 1;
    double y[NCFZ + 1];
    const TempColumn Tc{&T(i, j, 1)};
    r(top) = r(top) - a(top) * Tc[NCZ];
    y[top] = r(top) / D(top);
    for (int k = top + 1; k <= NCFZ - 1; ++k) y[k] = (r(k) - a(k) * y[k - 1]) / chain.p[k];
    y[NCFZ] = (r(NCFZ) - a(NCFZ) * y[NCFZ - 1]) / chain.p[NCFZ];
    for (int k = NCFZ - 1; k >= top; --k) y[k] = y[k] - chain.g[k] * y[k + 1];
    return store_bed(Tc, y);
}

std::int32_t solvbmtrx(TempField& T, const ColumnVec& a, const ColumnVec& D, const ColumnVec& c, ColumnVec& r,
                       std::int32_t i, std::int32_t j) {
    BedChain chain;
    bed_chain(a, D, c, chain);
    return solvbmtrx_chain(T, a, D, chain, r, i, j);
}

double basalmelt(const ColumnVec& a, const ColumnVec& b, const ColumnVec& c, const ColumnVec& r,
                 const TempField& T, std::int32_t i, std::int32_t j, double H, std::int32_t kTpm) {
    const ConstTempColumn t{&T(i, j, 1)};
    const int kb = NCZ;
    double E = 0.5 * ice_cp(t[kb]) * (a(kb) * t[kb - 1] + b(kb) * t[kb] + c(kb) * t[kb + 1] - r(kb));
    for (int k = kTpm; k <= kb - 1; ++k) {
        // The row of level 2 holds its surface term a(2) T(1) on the
        // right-hand side already (the completion moved it there), so it is
        // not counted again.
        const double resid = k == 2 ? b(k) * t[k] + c(k) * t[k + 1] - r(k)
                                    : a(k) * t[k - 1] + b(k) * t[k] + c(k) * t[k + 1] - r(k);
        E = E + ice_cp(t[k]) * resid;
    }
    return H * E / (kLatentHeat * 64.0);
}

}  // namespace ice
