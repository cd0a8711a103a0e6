#include "thermo/thermo.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/pairs.hpp"
#include "state/stats.hpp"
#include "thermo/thermokernel.hpp"

namespace ice {

namespace {

constexpr double kThin = 50.0;            // m; columns of this much ice or less are not solved
constexpr double kFloatRatio = 1.1296703296703297;  // 1028/910
constexpr double kTwater = -1.0;          // water temperature under floating ice
constexpr double kMeltSlope = -0.00087;   // pressure-melting temperature per metre of ice
constexpr int kMaxSub = 100;              // temperature sub-steps at most
constexpr int kMaxNested = 100;           // nested steps at most

using WField = FArray<double, kCell, kCell, kLevW>;
constexpr std::ptrdiff_t kWLevelStride = static_cast<std::ptrdiff_t>(WField::offset(1, 1, 2) - WField::offset(1, 1, 1));

// Truncation of a positive count that may be far too large (or not a
// number) for an integer: anything not below `cap` comes back as `cap`.
inline std::int32_t capped_count(double x, std::int32_t cap) {
    if (!(x < static_cast<double>(cap))) return cap;
    return int_trunc(x);
}

void record_thickness(ThermoSaved& sv, const HaloMap<double>& h, int ni, int nj, int ki) {
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) sv.HOLD(i, j, ki) = h(i, j);
}

// Which build of the kernels runs: the widest that the processor has
// (AVX-512, else AVX2, else the portable one), unless the state asks for
// another (ThermoSaved::COLUMNS); a build the processor lacks gives way to
// the next narrower one.
enum ColumnPath : i32 { kPathAuto = 0, kPathSingle = 1, kPathPortable = 2, kPathAvx2 = 3, kPathAvx512 = 4 };

ColumnPath column_path(ThermoSaved& sv) {
    if (sv.COLUMNS == kPathAuto) sv.COLUMNS = kPathAvx512;
    if (sv.COLUMNS == kPathAvx512 && !thick_group_avx512_available()) sv.COLUMNS = kPathAvx2;
    if (sv.COLUMNS == kPathAvx2 && !thick_group_avx2_available()) sv.COLUMNS = kPathPortable;
    return static_cast<ColumnPath>(sv.COLUMNS);
}

// The columns of a group at most on each path.
int path_lanes(ColumnPath path) {
    switch (path) {
        case kPathAvx512: return kAvx512Lanes;
        case kPathAvx2: return kAvx2Lanes;
        default: return kPortableLanes;
    }
}

// Vertical velocity relative to the scaled levels (m/yr, positive up) at the
// interfaces 2..65 and the base (66) of the thick columns of row j: the
// basal melt rate, minus the part of the thickness change below the
// interface, minus the divergence of the horizontal ice flux below it. Thin
// columns get 0 at levels 2..65 and keep their basal value. Every value
// written is limited to -100..100 m/yr. The rows are worked in order from
// row 1 (the fluxes through the faces south of a row are those north of the
// next); a row reads nothing that the temperature step changes before it.
void vertical_velocity_row(ModelState& st, const HaloMap<double>& h, const FaceLev& u, const FaceLev& v, double dt,
                           int ki, ColumnPath path, int j) {
    ThermoSaved& sv = st.saved.thermo;
    ThickRowWork& rw = sv.ROWS;
    WRowJob& jb = rw.WJOB;
    if (j == 1) rw.FYNORTH = 0;
    jb.ni = st.modgridm.ni;
    jb.dt = dt;
    jb.fx = &rw.FX;
    jb.north = j == 1 ? 1 : 0;
    jb.sj = st.modgridm.sinp(j);
    jb.sjm = st.modgridm.sinp(j - 1);
    jb.h = &h(0, j);
    jb.hsouth = &h(0, j + 1);
    jb.hnorth = &h(0, j - 1);
    jb.hold = &sv.HOLD(0, j, ki);
    jb.u = &u(0, j, 1);
    jb.v = &v(0, j, 1);
    jb.vnorth = &v(0, j - 1, 1);
    jb.gb = &st.modgb.gb(1, j);
    jb.dxg = &st.modgridm.dxg(1, j);
    jb.dysg = &st.modgridm.dysg(1, j);
    jb.w = &st.modicew.wadv(1, j, 1);
    jb.wrow = rw.WROW;
    jb.fn = &rw.FY[rw.FYNORTH];
    jb.fs = &rw.FY[1 - rw.FYNORTH];
    if (path == kPathAvx512)
        vertical_velocity_row_avx512(jb);
    else if (path == kPathAvx2)
        vertical_velocity_row_avx2(jb);
    else
        vertical_velocity_row_portable(jb);
    rw.FYNORTH = 1 - rw.FYNORTH;
}

// The values of the vertical velocity that its rows do not write (level 1,
// the cells outside the grid) limited to -100..100 m/yr: with the rows, the
// limit of the whole field.
void limit_unwritten_w(ModelState& st) {
    auto& wadv = st.modicew.wadv;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    auto limit = [](double& w) { w = w > 100.0 ? 100.0 : (w < -100.0 ? -100.0 : w); };
    for (int j = 1; j <= mNB; ++j)
        for (int i = 1; i <= mNA; ++i) {
            if (i <= ni && j <= nj) {
                limit(wadv(i, j, 1));
                continue;
            }
            for (int k = 1; k <= NCZ + 1; ++k) limit(wadv(i, j, k));
        }
}

// Thin column (i,j): fixed profiles for the ice levels, then one implicit
// conduction step of the full dt for the bed levels under the new base.
void thin_column(ModelState& st, const HaloMap<double>& a, const HaloMap<double>& h, double D, bool floating,
                 int i, int j, int ki) {
    ThermoSaved& sv = st.saved.thermo;
    const TempColumn T{&st.modicetherm.tit(i, j, 1)};
    const double H = h(i, j);
    const double Ts = st.modtsurf.tsurf(i, j);
    const double tsp = std::min(Ts, st.modicetherm.tmax);
    st.modgb.gb(i, j) = 0.0;

    if (floating) {
        if (H < 0.1) {
            for (int k = 1; k <= NCZ - 1; ++k) T[k] = 0.0;
            const double Dp = std::max(D, 0.0);
            T[NCZ] = Dp <= 500.0 ? std::max(std::max(Ts, kTwater), 0.0) * (500.0 - Dp) / 500.0 : 0.0;
        } else {
            const double twp = std::max(tsp, kTwater);
            for (int k = 1; k <= NCZ - 1; ++k)
                T[k] = (static_cast<double>(k - 1) * twp + static_cast<double>(65 - k) * tsp) / 64.0;
            T[NCZ] = 0.0;
        }
    } else if (H < 1.0) {
        for (int k = 1; k <= NCZ - 1; ++k) T[k] = Ts;
        T[NCZ] = TTOP(Ts, st.modbedtherm.ibedt(i, j, ki));
    } else {
        // The base takes the start-of-call basal temperature (at most 0) of
        // the highest neighbour with thick ice standing above this cell.
        static constexpr int di[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        static constexpr int dj[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        double highest = a(i, j);
        double Tb = tsp;
        for (int q = 0; q < 8; ++q) {
            const int in = i + di[q], jn = j + dj[q];
            if (a(in, jn) > highest && h(in, jn) > kThin) {
                Tb = std::min(sv.TBDS(in, jn), 0.0);
                highest = a(in, jn);
            }
        }
        for (int k = 1; k <= NCZ - 1; ++k)
            T[k] = (static_cast<double>(k - 1) * Tb + static_cast<double>(65 - k) * tsp) / 64.0;
        T[NCZ] = Tb;
    }

    ColumnVec& r = sv.TMTRX4;
    const BedChain& bc = sv.ROWS.THIN;
    for (int p = 1; p <= NTBZ; ++p) r(NCZ + p) = bc.store[p] * T[NCZ + p];
    r(NCFZ) = r(NCFZ) + st.modbedtherm.ghf(i, j, ki);
    sv.NANKEPT += solvbmtrx_chain(st.modicetherm.tit, st.modtmtrx.tmtrx1, sv.TDMTRX2, bc, r, i, j);
}

// What the thick columns of one call share.
struct StepArgs {
    const HaloMap<double>& a;
    const HaloMap<double>& h;
    const FaceLev& u;
    const FaceLev& v;
    const FaceLev& uold;
    const FaceLev& vold;
    double dt;
    double dts;
    double rhocb;
    int ki;
    int ntsub;
    int nbig;  // "ntn too big" lines written in this call
};

// One thick column of a row in a sub-step while its nested steps run: its
// values for the sub-step, its system and assembly terms.
struct ThickLane {
    int i;
    bool floating;
    ColumnVec& A;
    ColumnVec& B;
    ColumnVec& C;
    ColumnVec& R;
    WColumn& w;
    ColumnTerms terms;
    double H = 0.0, ts = 0.0, ts0 = 0.0, Hold = 0.0;
    std::int32_t ntn = 1;
    std::int32_t kTpm = 0;
    double fb = 0.0;
};

// The arrays of a column worked on its own (and of the last of a group).
ThickLane single_lane(ModelState& st, int i, bool floating) {
    ComptcoefSaved& cs = st.saved.comptcoef;
    return ThickLane{i,
                     floating,
                     st.modtmtrx.tmtrx1,
                     st.modtmtrx.tmtrx2,
                     st.modtmtrx.tmtrx3,
                     st.saved.thermo.TMTRX4,
                     st.saved.thermo.WCOL,
                     ColumnTerms{cs.CIRYDZ2, cs.TKPI, cs.ADVX, cs.ADVY}};
}

// Nested steps of column (i,j) in this sub-step before the cap of 100, from
// its thickness, basal temperature and vertical velocity.
std::int32_t column_nested_steps(const ModelState& st, const StepArgs& s, int i, int j) {
    return nestedsteps(s.h(i, j), st.modicetherm.tit(i, j, NCZ), st.modicew.wadv(i, j, 2), s.dts);
}

// Whether a column with `ntn` nested steps before the cap writes the
// "ntn too big" line.
bool writes_ntn_too_big(const StepArgs& s, std::int32_t ntn, double H) {
    return ntn > kMaxNested && s.nbig < 2 && H > 100.0;
}

// Start of thick column (i,j) in sub-step itsub: the surface limit, the
// column's vertical velocities and its values for the sub-step.
void start_column(ModelState& st, const StepArgs& s, ThickLane& L, int j, int itsub) {
    ThermoSaved& sv = st.saved.thermo;
    const int i = L.i;
    L.H = s.h(i, j);
    if (itsub == 1) sv.TSURFO(i, j) = st.modicetherm.tit(i, j, 1);
    double ts = std::min(st.modtsurf.tsurf(i, j), st.modicetherm.tmax);
    if (ts <= -80.0) ts = -79.0;
    st.modtsurf.tsurf(i, j) = ts;
    L.ts = ts;
    const double* wp = &st.modicew.wadv(i, j, 1);
    for (int k = 1; k <= NCZ + 1; ++k) L.w(k) = wp[(k - 1) * kWLevelStride];
    L.Hold = sv.HOLD(i, j, s.ki);
    L.ts0 = sv.TSURFO(i, j);
    L.kTpm = 0;
    L.fb = 0.0;
}

// The capped nested steps of thick column (i,j) (from its count before the
// cap), with the "ntn too big" line for the first two such columns of the
// call.
std::int32_t capped_nested_steps(const ModelState& st, StepArgs& s, std::int32_t ntn, int i, int j) {
    if (ntn <= kMaxNested) return ntn;
    const double H = s.h(i, j);
    if (writes_ntn_too_big(s, ntn, H)) {
        const TempField& T = st.modicetherm.tit;
        fio::write_list(fio::kStdout, {"ntn too big: ntn,H,w,u,v,T3,Tb: ", kMaxNested, H, st.modicew.wadv(i, j, 2),
                                       s.u(i, j, 2), s.v(i, j, 2), T(i, j, 3), T(i, j, NCZ), i, j, s.nbig});
        ++s.nbig;
    }
    return kMaxNested;
}

// Nested step n of the column in sub-step itsub: its index m and count M in
// the temperature step and its length.
struct NestedStep {
    std::int32_t m, M;
    double dtn;
};
NestedStep nested_step(const StepArgs& s, std::int32_t ntn, std::int32_t n, int itsub) {
    if (ntn == 1) return {itsub, s.ntsub, s.dts};
    const std::int32_t M = ntn * s.ntsub;
    return {(itsub - 1) * ntn + n, M, s.dt / static_cast<double>(M)};
}

// Assembly and completion of the system of nested step n; returns the
// step's pressure-melting limit and its surface value in Tsi.
double assemble_nested(ModelState& st, const StepArgs& s, ThickLane& L, int j, std::int32_t n, int itsub,
                       double& Tsi) {
    const NestedStep q = nested_step(s, L.ntn, n, itsub);
    TempField& T = st.modicetherm.tit;
    comptcoef_terms(st, L.terms, L.A, L.B, L.C, L.R, L.fb, T, s.h, L.Hold, s.u, s.v, s.uold, s.vold, L.w, s.dt, n,
                    q.m, q.M, L.i, j, s.ki, L.floating ? 1 : 0, kTwater);
    const double f = static_cast<double>(q.m) / static_cast<double>(q.M);
    Tsi = f * L.ts + (1.0 - f) * L.ts0;
    const double Tpm = kMeltSlope * (f * L.H + (1.0 - f) * L.Hold);
    completetmtrx(st, L.A, L.B, L.R, T, Tsi, q.dtn, s.rhocb, L.i, j, s.ki);
    return Tpm;
}

// End of the column's sub-step after its nested steps (level 1 set): in
// the last sub-step the basal melt.
void end_column(ModelState& st, const StepArgs& s, ThickLane& L, int j, int itsub) {
    if (itsub != s.ntsub) return;
    ThermoSaved& sv = st.saved.thermo;
    TempField& T = st.modicetherm.tit;
    const int i = L.i;
    const double H = L.H;
    const std::int32_t kTpm = L.kTpm;
    double& gb = st.modgb.gb(i, j);
    if (kTpm >= 2 && kTpm <= NCZ) {
        const double Tk = T(i, j, kTpm);
        if (Tk < -5.0 && Tk < kMeltSlope * H && sv.ICNTTPMERROR <= 99) {
            fio::write_list(fio::kStdout, {L.ntn == 1 ? "Tice(kTpm)<Tpm error " : "Nested Tice(kTpm)<Tpm error ",
                                           kTpm, Tk, H, T(i, j, NCZ + 1)});
            ++sv.ICNTTPMERROR;
        }
        gb = basalmelt(L.A, L.B, L.C, L.R, T, i, j, H, kTpm);
        if (T(i, j, NCZ) < kMeltSlope * H && gb < 0.0) T(i, j, NCZ) = kMeltSlope * H;
    } else {
        gb = 0.0;
    }
}

// Thick column (i,j) in sub-step itsub, with ntn nested steps before the
// cap: surface limit, nested steps of the column solve under the
// pressure-melting limit (level 1 keeps its value until the last one), and
// in the last sub-step the basal melt.
void thick_column(ModelState& st, StepArgs& s, bool floating, int i, int j, int itsub, std::int32_t ntn) {
    ThermoSaved& sv = st.saved.thermo;
    TempField& T = st.modicetherm.tit;
    ThickLane L = single_lane(st, i, floating);
    start_column(st, s, L, j, itsub);
    L.ntn = capped_nested_steps(st, s, ntn, i, j);
    double Tsi = 0.0;
    for (std::int32_t n = 1; n <= L.ntn; ++n) {
        const double Tpm = assemble_nested(st, s, L, j, n, itsub, Tsi);
        sv.NANKEPT += solvmtrx(st, T, L.kTpm, L.A, L.B, L.C, L.R, Tpm, i, j, NCZ);
    }
    T(i, j, 1) = L.ntn == 1 ? Tsi : L.ts;
    end_column(st, s, L, j, itsub);
}

constexpr int kMaxGroup = kGroupLanes;  // neighbouring thick columns worked side by side at most

// The values of the nested steps of a column with ntn steps in each of the
// ntsub sub-steps of this call that depend only on their length dt/M.
const StepLength& step_length(ModelState& st, ThickRowWork& rw, std::int32_t ntn, const StepArgs& s) {
    StepLength& sl = rw.LEN[ntn];
    if (rw.LENSET[ntn] == 1) return sl;
    const auto& mx = st.modtmtrx;
    const double dtn = s.dt / static_cast<double>(ntn * s.ntsub);
    sl.dtn = dtn;
    sl.rdtn = 1.0 / dtn;
    sl.q75 = 0.75 / dtn;
    sl.q25 = 0.25 / dtn;
    for (int p = 1; p <= NTBZ; ++p) {
        const int k = NCZ + p;
        sl.store[p] = st.modbedtherm.dsz(p) * s.rhocb / dtn;
        sl.bedb[k] = mx.tmtr13(k) + sl.store[p];
    }
    double gl = mx.tmtrx3(NCZ + 1) / sl.bedb[NCZ + 1];
    sl.heldg[NCZ + 1] = gl;
    for (int k = NCZ + 2; k <= NCFZ - 1; ++k) {
        sl.heldp[k] = sl.bedb[k] - gl * mx.tmtrx1(k);
        gl = mx.tmtrx3(k) / sl.heldp[k];
        sl.heldg[k] = gl;
    }
    sl.heldp[NCFZ] = sl.bedb[NCFZ] - gl * mx.tmtrx1(NCFZ);
    rw.LENSET[ntn] = 1;
    return sl;
}

// Runs of a row worked two values at a time (SSE2), each value with the
// operations of one: d = a x + b y; d = (a x + b y) s; d = 0.75 x + 0.25 y;
// d = 0.75 ((a x + b y) s) + 0.25 z; d = x + y.
template <typename F>
inline void each_pair(int n, F f) {
    int c = 0;
    for (; c + 2 <= n; c += 2) f(c, D2{});
    for (; c < n; ++c) f(c, 0.0);
}
void lincomb(double* d, const double* x, const double* y, double a, double b, int n) {
    each_pair(n, [&](int c, auto t) {
        if constexpr (sizeof(t) == 16)
            st2(d + c, D2{a, a} * ld2(x + c) + D2{b, b} * ld2(y + c));
        else
            d[c] = a * x[c] + b * y[c];
    });
}
void lincomb_scaled(double* d, const double* x, const double* y, double a, double b, double sc, int n) {
    each_pair(n, [&](int c, auto t) {
        if constexpr (sizeof(t) == 16)
            st2(d + c, (D2{a, a} * ld2(x + c) + D2{b, b} * ld2(y + c)) * D2{sc, sc});
        else
            d[c] = (a * x[c] + b * y[c]) * sc;
    });
}
void half_cell_mean(double* d, const double* x, const double* y, int n) {
    each_pair(n, [&](int c, auto t) {
        if constexpr (sizeof(t) == 16)
            st2(d + c, D2{0.75, 0.75} * ld2(x + c) + D2{0.25, 0.25} * ld2(y + c));
        else
            d[c] = 0.75 * x[c] + 0.25 * y[c];
    });
}
void half_cell_lincomb(double* d, const double* x, const double* y, double a, double b, double sc, const double* z,
                       int n) {
    each_pair(n, [&](int c, auto t) {
        if constexpr (sizeof(t) == 16)
            st2(d + c, D2{0.75, 0.75} * ((D2{a, a} * ld2(x + c) + D2{b, b} * ld2(y + c)) * D2{sc, sc}) +
                           D2{0.25, 0.25} * ld2(z + c));
        else
            d[c] = 0.75 * ((a * x[c] + b * y[c]) * sc) + 0.25 * z[c];
    });
}
void add_runs(double* d, const double* x, const double* y, int n) {
    each_pair(n, [&](int c, auto t) {
        if constexpr (sizeof(t) == 16)
            st2(d + c, ld2(x + c) + ld2(y + c));
        else
            d[c] = x[c] + y[c];
    });
}

// Row r of the temperatures at the start of the sub-step into its slot of
// the window: levels 2..65 of columns 0..ni+1, and level 65 as the mean of
// the basal half cell.
void load_window_row(ThickRowWork& rw, const TempField& T, int r, int ni) {
    WindowRow& X = rw.WIN[r % 5];
    for (int k = 2; k <= NCZ; ++k) {
        std::memcpy(X[k - 2] + 2, &T(0, r, k), static_cast<std::size_t>(ni + 2) * sizeof(double));
    }
    half_cell_mean(X[kRowLevels] + 2, X[NCZ - 2] + 2, X[NCZ - 3] + 2, ni + 2);
}

// Moves the window down to row j: the window holds rows j-2..j+2 (rows
// outside 1..nj replaced by the nearest of rows 1 and nj) as they stood at
// the start of the sub-step, each row read once, two rows before its own
// columns are worked; the current row gets its pads (columns -1 and 0 take
// column 1, columns ni+1 and ni+2 column ni, the inner two at level 65 as
// the basal half cell's mean).
void prepare_window(ThickRowWork& rw, const TempField& T, int ni, int nj, int j) {
    if (j == 1) {
        load_window_row(rw, T, 1, ni);
        if (nj >= 2) load_window_row(rw, T, 2, ni);
        if (nj >= 3) load_window_row(rw, T, 3, ni);
        rw.VSROW = -1;
    } else if (j + 2 <= nj) {
        load_window_row(rw, T, j + 2, ni);
    }
    WindowRow& X = rw.WIN[j % 5];
    for (int k = 2; k <= NCZ; ++k) {
        double* x = X[k - 2] + 2;
        x[-1] = x[0] = T(1, j, k);
        x[ni + 1] = x[ni + 2] = T(ni, j, k);
    }
    double* m65 = X[kRowLevels] + 2;
    m65[-1] = T(1, j, NCZ);
    m65[ni + 2] = T(ni, j, NCZ);
    for (const int c : {0, ni + 1}) m65[c] = 0.75 * X[NCZ - 2][c + 2] + 0.25 * X[NCZ - 3][c + 2];
}

// Face velocities of row j at the time fraction fp (the start of the
// sub-step), levels 2..65 (65 the basal half cell's 0.75/0.25 mean): the x
// faces 0..ni, and the y faces south of the row times their metric factor;
// the y faces north of the row are the south faces of row j-1 when that
// row worked them out at the same time fraction.
void row_faces(ThickRowWork& rw, const ModelState& st, const StepArgs& s, double fp, int j) {
    const int ni = st.modgridm.ni;
    const double gp = 1.0 - fp;
    const int kb = NCZ;
    for (int k = 2; k <= kb; ++k) lincomb(rw.UF[k - 2] + 2, &s.uold(0, j, k), &s.u(0, j, k), gp, fp, ni + 1);
    half_cell_mean(rw.UF[kb - 2] + 2, rw.UF[kb - 2] + 2, rw.UF[kb - 3] + 2, ni + 1);
    auto yfaces = [&](int half, int jf) {
        const double sf = st.modgridm.sinp(jf);
        for (int k = 2; k <= kb - 1; ++k)
            lincomb_scaled(rw.VF[half][k - 2] + 3, &s.vold(1, jf, k), &s.v(1, jf, k), gp, fp, sf, ni);
        half_cell_lincomb(rw.VF[half][kb - 2] + 3, &s.vold(1, jf, kb), &s.v(1, jf, kb), gp, fp, sf,
                          rw.VF[half][kb - 3] + 3, ni);
    };
    if (rw.VSROW == j - 1 && rw.VSFP == fp) {
        rw.VS = 1 - rw.VS;  // the south faces of row j-1 are the north faces of row j
    } else {
        yfaces(1 - rw.VS, j - 1);
    }
    yfaces(rw.VS, j);
    rw.VSROW = j;
    rw.VSFP = fp;
}

// The current row j into the row buffers, columns 1..ni: its temperatures
// (levels 1..82), internal heating plus the depth-uniform shear heating
// (levels 2..65) and vertical velocities (levels 2..66).
void load_row(ThickRowWork& rw, const ModelState& st, int ni, int j, bool w_written) {
    const TempField& T = st.modicetherm.tit;
    const std::size_t bytes = static_cast<std::size_t>(ni) * sizeof(double);
    std::memcpy(rw.TROW[0] + 3, &T(1, j, 1), bytes);
    for (int k = NCZ + 1; k <= NCFZ; ++k) std::memcpy(rw.TROW[k - 1] + 3, &T(1, j, k), bytes);
    const double* heath = &st.modvaskvardyn.heath(1, j);
    for (int k = 2; k <= NCZ; ++k) add_runs(rw.HROW[k - 2] + 3, &st.modicetherm.heati(1, j, k), heath, ni);
    if (!w_written)
        for (int k = 2; k <= NCZ + 1; ++k) std::memcpy(rw.WROW[k - 2] + 3, &st.modicew.wadv(1, j, k), bytes);
}

constexpr double kNanReset = -80.0;  // what a temperature that is not a number becomes

// The end of row j in a sub-step: its temperatures, those of the thick
// columns from the row buffer, limited (ice levels to -80..1 degrees C, not
// a number -80; a bed level that is not a number, which never had a finite
// value in the run, -80) and written back, with the halo ring of the ice
// levels: columns 0 and ni+1 of the row, and after the first and the last
// row the rows 0 and nj+1. The rows are done in order and none reads an
// earlier row's temperatures after its own turn (the window holds the
// start of the sub-step), so this is the limit and ring of the whole field
// at the end of the sub-step. Returns whether any value was not a number.
bool finish_row(ThickRowWork& rw, TempField& T, const HaloMap<double>& h, int ni, int nj, int j) {
    using M2 = std::int64_t __attribute__((vector_size(16)));
    double thick[mNA + 2];
    for (int c = 1; c <= ni; ++c) thick[c] = h(c, j) > kThin ? 1.0 : 0.0;
    M2 nan2 = {0, 0};
    int nan = 0;
    for (int k = 1; k <= NCFZ; ++k) {
        double* row = &T(0, j, k);
        const double* buf = rw.TROW[k - 1] + 2;
        const double lo = k <= NCZ ? -80.0 : -HUGE_VAL, hi = k <= NCZ ? 1.0 : HUGE_VAL;
        const D2 lo2 = {lo, lo}, hi2 = {hi, hi}, reset = {kNanReset, kNanReset}, one = {1.0, 1.0};
        int c = 1;
        for (; c + 1 <= ni; c += 2) {
            const D2 x = ld2(thick + c) == one ? ld2(buf + c) : ld2(row + c);
            const M2 isnan = x != x;
            nan2 |= isnan;
            st2(row + c, isnan ? reset : (x < lo2 ? lo2 : (x > hi2 ? hi2 : x)));
        }
        for (; c <= ni; ++c) {
            const double x = thick[c] != 0.0 ? buf[c] : row[c];
            const bool isnan = x != x;
            nan |= isnan ? 1 : 0;
            row[c] = isnan ? kNanReset : (x < lo ? lo : (x > hi ? hi : x));
        }
        if (k <= NCZ) {
            row[0] = row[1];
            row[ni + 1] = row[ni];
        }
    }
    nan |= (nan2[0] | nan2[1]) != 0 ? 1 : 0;
    auto copy_row = [&](int to, int from) {
        for (int k = 1; k <= NCZ; ++k)
            for (int c = 1; c <= ni; ++c) T(c, to, k) = T(c, from, k);
    };
    if (j == 1) copy_row(0, 1);
    if (j == nj) copy_row(nj + 1, nj);
    return nan != 0;
}

// The level rows that row j + 1 reads in this sub-step (its face velocities,
// heating, the window row it loads and its top and bed temperatures), to
// be fetched while the columns of row j are worked.
void plan_prefetch(ThickRowWork& rw, const ModelState& st, const StepArgs& s, int j) {
    RowPrefetch& pf = rw.AHEAD;
    pf.runs = pf.run = pf.offset = 0;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    if (j + 1 > nj) return;
    auto add = [&](const double* p, int n) {
        pf.start[pf.runs] = reinterpret_cast<const char*>(p);
        pf.bytes[pf.runs++] = n * static_cast<int>(sizeof(double));
    };
    const TempField& T = st.modicetherm.tit;
    for (int k = 2; k <= NCZ; ++k) {
        add(&s.uold(0, j + 1, k), ni + 1);
        add(&s.u(0, j + 1, k), ni + 1);
        add(&s.vold(0, j + 1, k), ni + 1);
        add(&s.v(0, j + 1, k), ni + 1);
        add(&st.modicetherm.heati(1, j + 1, k), ni);
        if (j + 3 <= nj) add(&T(0, j + 3, k), ni + 2);
    }
    add(&T(1, j + 1, 1), ni);
    for (int k = NCZ + 1; k <= NCFZ; ++k) add(&T(1, j + 1, k), ni);
}

// Fetches the next `lines` cache lines of the plan.
void prefetch_ahead(ThickRowWork& rw, int lines) {
    RowPrefetch& pf = rw.AHEAD;
    int run = pf.run, off = pf.offset;
    while (lines > 0 && run < pf.runs) {
        const char* p = pf.start[run];
        const int n = pf.bytes[run];
        for (; off < n && lines > 0; off += 64, --lines) __builtin_prefetch(p + off, 0, 3);
        if (off >= n) {
            ++run;
            off = 0;
        }
    }
    pf.run = run;
    pf.offset = off;
}

// Thick columns i..i+count-1 of row j in sub-step itsub (count 1 to the
// path's lanes; ntn nested steps before the cap; only the first may write
// the "ntn too big" line), worked side by side by a thick-group kernel:
// their nested steps advance together, and the lines and counters that
// follow from their solves come afterwards in column order, as from
// thick_column for each in turn. The columns share nothing within the sub-step: all read the row
// window of the start of the sub-step, and each writes only its own column.
void thick_group(ModelState& st, StepArgs& s, ColumnPath path, const bool* floating, int i, int j, int itsub,
                 int count, const std::int32_t* ntn) {
    ThermoSaved& sv = st.saved.thermo;
    ThickRowWork& rw = sv.ROWS;
    ThickGroupJob& jb = rw.JOB;
    TempField& T = st.modicetherm.tit;
    std::int32_t ntc[kMaxGroup];
    double ts[kMaxGroup];
    for (int q = 0; q < count; ++q) {
        const int c = i + q;
        if (itsub == 1) sv.TSURFO(c, j) = T(c, j, 1);
        double t = std::min(st.modtsurf.tsurf(c, j), st.modicetherm.tmax);
        if (t <= -80.0) t = -79.0;
        st.modtsurf.tsurf(c, j) = t;
        ts[q] = t;
        ntc[q] = q == 0 ? capped_nested_steps(st, s, ntn[0], i, j) : std::min(ntn[q], kMaxNested);
    }
    jb.count = count;
    jb.i = i;
    jb.itsub = itsub;
    jb.ntsub = s.ntsub;
    jb.dt = s.dt;
    // On the AVX-512 path a group that fits in four lanes goes to the AVX2
    // kernel: the same bits, with less work for the lanes that stand in.
    const ColumnPath kernel = path == kPathAvx512 && count <= kAvx2Lanes ? kPathAvx2 : path;
    const int lanes = path_lanes(kernel);
    for (int q = 0; q < lanes; ++q) {
        const int l = q < count ? q : 0;  // lanes past count stand in for lane 0
        const int c = i + l;
        jb.ntn[q] = ntc[l];
        jb.floating[q] = floating[l] ? 1 : 0;
        jb.H[q] = s.h(c, j);
        jb.Hold[q] = sv.HOLD(c, j, s.ki);
        jb.ts[q] = ts[l];
        jb.ts0[q] = sv.TSURFO(c, j);
        jb.heatb[q] = st.modvaskvardyn.heatb(c, j);
        jb.ghf[q] = st.modbedtherm.ghf(c, j, s.ki);
        jb.dxg[q] = st.modgridm.dxg(c, j);
        jb.dysg[q] = st.modgridm.dysg(c, j);
        jb.len[q] = &step_length(st, rw, ntc[l], s);
    }
    jb.trow = rw.TROW;
    jb.hrow = rw.HROW;
    jb.wrow = rw.WROW;
    const int nj = st.modgridm.nj;
    for (int d = -2; d <= 2; ++d) jb.win[d + 2] = &rw.WIN[std::clamp(j + d, 1, nj) % 5];
    jb.uf = &rw.UF;
    jb.vfs = &rw.VF[rw.VS];
    jb.vfn = &rw.VF[1 - rw.VS];
    jb.tmtrx1 = &st.modtmtrx.tmtrx1(1);
    jb.tmtrx3 = &st.modtmtrx.tmtrx3(1);
    jb.tkb = st.modbedtherm.tkb;
    jb.dzbf = st.modbedtherm.dzbf;

    prefetch_ahead(rw, 384);
    if (kernel == kPathAvx512)
        thick_group_avx512(jb);
    else if (kernel == kPathAvx2)
        thick_group_avx2(jb);
    else
        thick_group_portable(jb);

    sv.NANKEPT += jb.kept;
    for (int q = 0; q < count; ++q) {
        const int c = i + q;
        for (std::int32_t n = 1; n <= jb.ntn[q]; ++n)
            solvmtrx_warn(st, jb.tlow[n - 1][q], c, j, jb.ktpms[n - 1][q], jb.tpm[n - 1][q]);
        if (itsub != s.ntsub) continue;
        const std::int32_t kTpm = jb.ktpm[q];
        double& gb = st.modgb.gb(c, j);
        if (kTpm >= 2 && kTpm <= NCZ) {
            const double Tk = jb.theld[q];
            const double H = jb.H[q];
            if (Tk < -5.0 && Tk < kMeltSlope * H && sv.ICNTTPMERROR <= 99) {
                fio::write_list(fio::kStdout, {jb.ntn[q] == 1 ? "Tice(kTpm)<Tpm error " : "Nested Tice(kTpm)<Tpm error ",
                                               kTpm, Tk, H, jb.t66[q]});
                ++sv.ICNTTPMERROR;
            }
            gb = jb.gb[q];
        } else {
            gb = 0.0;
        }
    }
}

// Ice temperatures of the active cells limited to -80..1 degrees C (not a
// number: -80), then the halo ring of the ice levels. The bed levels are not
// limited; one that is not a number here never had a finite value in the
// run (the solves keep a bed level's last finite value), as from a restart
// or bed-temperature file, and becomes -80 like the ice. Returns whether
// any value was not a number.
bool limit_and_halo(TempField& T, int ni, int nj) {
    bool nan = false;
    for (int k = 1; k <= NCZ; ++k)
        for (int j = 1; j <= nj; ++j) {
            double* row = &T(1, j, k);
            for (int i = 0; i < ni; ++i) {
                const double x = row[i];
                nan = nan || std::isnan(x);
                row[i] = std::isnan(x) ? kNanReset : (x < -80.0 ? -80.0 : (x > 1.0 ? 1.0 : x));
            }
        }
    for (int k = NCZ + 1; k <= NCFZ; ++k)
        for (int j = 1; j <= nj; ++j) {
            double* row = &T(1, j, k);
            for (int i = 0; i < ni; ++i)
                if (std::isnan(row[i])) {
                    row[i] = kNanReset;
                    nan = true;
                }
        }
    ice_halo_ring(T, ni, nj);
    return nan;
}

void print_statistics(ModelState& st, const HaloMap<double>& h, const FaceLev& u, const FaceLev& v) {
    double tavg = 0, tmx = 0, tmn = 0, tbavg = 0, tbedavg = 0;
    tstats(st, tavg, tmx, tmn, tbavg, tbedavg, h);
    fio::write_fmt(fio::kStdout, "('Tavg,Tstatmx,Tstatmn,Tbavg,Tr2avg : ',5(F6.2,1X))", {tavg, tmx, tmn, tbavg, tbedavg});
    double wavg = 0, wmx = 0, wmn = 0;
    wstats(st, wavg, wmx, wmn, st.modicew.wadv, h);
    fio::write_list(fio::kStdout, {"wavg,wmx,wmn ", wavg, wmx, wmn});
    double vavg = 0, vmx = 0, vmn = 0;
    std::int32_t imx = 0, jmx = 0;
    vstats(st, vavg, vmx, vmn, v, imx, jmx, h);
    fio::write_fmt(fio::kStdout, "('vavg,vmx,vmn:',3(1X,F7.0),2(1X,I3))", {vavg, vmx, vmn, imx, jmx});
    vstats(st, vavg, vmx, vmn, u, imx, jmx, h);
    fio::write_fmt(fio::kStdout, "('uavg,umx,umn: ',3(1X,F7.0),2(1X,I3))", {vavg, vmx, vmn, imx, jmx});
}

}  // namespace

std::int32_t tempsubsteps(const ModelState& st, const FaceLev& u, const FaceLev& v, const FaceLev& uold,
                          const FaceLev& vold, double dt) {
    double dtlim = dt;
    std::int32_t ntsub = 1;
    for (int j = 1; j <= st.modgridm.nj; ++j) {
        // Level 2 of rows j and j-1 of the faces, cells 1..ni of row j.
        const double *uo = &uold(0, j, 2), *un = &u(0, j, 2);
        const double *vo = &vold(0, j, 2), *vn = &v(0, j, 2), *vom = &vold(0, j - 1, 2), *vnm = &v(0, j - 1, 2);
        const double* dxg = &st.modgridm.dxg(1, j);
        const double* dyg = &st.modgridm.dyg(1, j);
        for (int i = 1; i <= st.modgridm.ni; ++i) {
            const double um = std::max({std::fabs(uo[i]), std::fabs(uo[i - 1]), std::fabs(un[i - 1]), std::fabs(un[i]),
                                        0.001});
            dtlim = std::min(dtlim, dxg[i - 1] / um);
            const double vm =
                std::max({std::fabs(vo[i]), std::fabs(vom[i]), std::fabs(vnm[i]), std::fabs(vn[i]), 0.001});
            dtlim = std::min(dtlim, 1.0 / std::max(0.0001, std::fabs(vm / dyg[i - 1])));
            ntsub = std::max(ntsub, capped_count(dt / dtlim + 0.99999, kMaxSub));
        }
    }
    return std::min(ntsub, kMaxSub);
}

std::int32_t nestedsteps(double H, double T65, double w, double dts) {
    const double dz = H / 64.0;
    const double heatcap = kRhoIce * (152.5 + 7.122 * (T65 + 273.15));
    const double kappa = ice_conductivity(T65) / heatcap;
    const double tdiff = dz * dz / kappa;
    const double dtcol = std::fabs(w) < 1e-20 ? tdiff : std::min(tdiff, dz / std::fabs(w));
    const std::int32_t ntn = capped_count(dts / (10.0 * dtcol) + 0.5, kMaxNested + 1);
    return ntn < 1 ? 1 : ntn;
}

void thermo(ModelState& st, const HaloMap<double>& hp, const HaloMap<double>& h, const HaloMap<double>& a,
            const FaceLev& u, const FaceLev& v, const FaceLev& uold, const FaceLev& vold, double dt,
            const CellMap<double>& /*b*/, const HaloMapK<double>& sealev, std::int32_t ki, std::int32_t iprint,
            std::int32_t icompw, std::int32_t ieq, std::int32_t icheck) {
    if (icheck != 10 && icheck != 11 && icheck != 12) outerr("i11chck error in thermo(), call list bad");
    ThermoSaved& sv = st.saved.thermo;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    if (icheck == 10) {
        record_thickness(sv, h, ni, nj, ki);
        sv.ISTART(ki) = 0;
        return;
    }
    if (sv.ISTART(ki) == 1) {
        record_thickness(sv, h, ni, nj, ki);
        sv.ISTART(ki) = 0;
    }

    TempField& T = st.modicetherm.tit;
    const double rhocb = ieq == 1 ? 2200.0 : 2.2e6;
    BedChain& thin = sv.ROWS.THIN;
    for (int p = 1; p <= NTBZ; ++p) {
        thin.store[p] = st.modbedtherm.dsz(p) * rhocb / dt;
        sv.TDMTRX2(NCZ + p) = st.modtmtrx.tmtr13(NCZ + p) + thin.store[p];
    }
    bed_chain(st.modtmtrx.tmtrx1, sv.TDMTRX2, st.modtmtrx.tmtrx3, thin);
    for (int j = 0; j <= nj + 1; ++j) std::copy_n(&T(0, j, NCZ), ni + 2, &sv.TBDS(0, j));

    const ColumnPath path = column_path(sv);
    const int lanes = path_lanes(path);
    // The vertical velocity is worked out row by row in the first sub-step,
    // just before the row's columns.
    if (icompw == 1) {
        limit_unwritten_w(st);
    } else {
        for (double& w : st.modicew.wadv.flat()) w = w > 100.0 ? 100.0 : (w < -100.0 ? -100.0 : w);
    }

    const std::int32_t ntsub = tempsubsteps(st, u, v, uold, vold, dt);
    StepArgs s{a, h, u, v, uold, vold, dt, dt / static_cast<double>(ntsub), rhocb, ki, ntsub, 0};

    ThickRowWork& rw = sv.ROWS;
    for (std::int32_t& set : rw.LENSET) set = 0;

    bool warned = false;
    for (std::int32_t itsub = 1; itsub <= ntsub; ++itsub) {
        sv.NANKEPT = 0;
        bool rownan = false;
        // The start of the sub-step as a fraction of the step.
        const double fp = static_cast<double>(itsub - 1) / static_cast<double>(ntsub);
        for (int j = 1; j <= nj; ++j) {
            if (itsub == 1 && icompw == 1) vertical_velocity_row(st, h, u, v, dt, ki, path, j);
            if (path == kPathSingle) {
                double fb = 0.0;
                comptcoef(st, st.modtmtrx.tmtrx1, st.modtmtrx.tmtrx2, st.modtmtrx.tmtrx3, sv.TMTRX4, fb, T, a, h, 0.0,
                          u, v, uold, vold, sv.WCOL, dt, 0, 0, 1, 1, j, ki, 0, kTwater);
            } else {
                prepare_window(rw, T, ni, nj, j);
            }
            bool faces = false;  // the face velocities and the row buffers of the row worked out
            for (int i = 1; i <= ni; ++i) {
                const double D = hp(i, j) + sealev(i, j, ki);
                const bool floating = D * kFloatRatio - h(i, j) > 5.0;
                if (h(i, j) <= kThin) {
                    if (itsub == 1) thin_column(st, a, h, D, floating, i, j, ki);
                    continue;
                }
                if (path == kPathSingle) {
                    thick_column(st, s, floating, i, j, itsub, column_nested_steps(st, s, i, j));
                    continue;
                }
                // The thick columns that follow are worked side by side
                // with this one, up to the path's lanes (four, or eight on
                // the AVX-512 path), as long as none of them would write
                // the "ntn too big" line (which must follow the lines of
                // the columns before it).
                bool flt[kMaxGroup] = {floating};
                std::int32_t ntn[kMaxGroup] = {column_nested_steps(st, s, i, j)};
                int count = 1;
                const int nbig = s.nbig + (writes_ntn_too_big(s, ntn[0], h(i, j)) ? 1 : 0);
                while (count < lanes && i + count <= ni && h(i + count, j) > kThin) {
                    const int q = i + count;
                    const std::int32_t nq = column_nested_steps(st, s, q, j);
                    if (nq > kMaxNested && nbig < 2 && h(q, j) > 100.0) break;
                    const double Dq = hp(q, j) + sealev(q, j, ki);
                    flt[count] = Dq * kFloatRatio - h(q, j) > 5.0;
                    ntn[count++] = nq;
                }
                if (!faces) {
                    row_faces(rw, st, s, fp, j);
                    load_row(rw, st, ni, j, itsub == 1 && icompw == 1);
                    plan_prefetch(rw, st, s, j);
                    faces = true;
                }
                thick_group(st, s, path, flt, i, j, itsub, count, ntn);
                i += count - 1;
            }
            if (path != kPathSingle && finish_row(rw, T, h, ni, nj, j)) rownan = true;
        }
        const bool nan = (path == kPathSingle ? limit_and_halo(T, ni, nj) : rownan) || sv.NANKEPT > 0;
        // Once per temperature step, so that a batch job's log shows the fault.
        if (nan && !warned) {
            fio::write_list(fio::kStdout, {"Tit contains NaN(s), resetting"});
            warned = true;
        }
    }

    // The melt rate is at most 0; a rate that is not a number (from a column
    // that went wrong) becomes 0, no melt, and never reaches the net balance.
    for (double& g : st.modgb.gb.flat())
        if (!(g <= 0.0)) g = 0.0;
    if (icheck == 11) record_thickness(sv, h, ni, nj, ki);
    if (iprint == 1) print_statistics(st, h, u, v);
}

void ice_halo_ring(TempField& T, std::int32_t ni, std::int32_t nj) {
    for (int k = 1; k <= NCZ; ++k) {
        for (int j = 1; j <= nj; ++j) {
            T(0, j, k) = T(1, j, k);
            T(ni + 1, j, k) = T(ni, j, k);
        }
        for (int i = 1; i <= ni; ++i) {
            T(i, 0, k) = T(i, 1, k);
            T(i, nj + 1, k) = T(i, nj, k);
        }
    }
}

void storet(ModelState& st, std::int32_t ki) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    for (int k = 1; k <= NCFZ; ++k)
        for (int j = 0; j <= nj + 1; ++j)
            std::copy_n(&st.modicetherm.tit(0, j, k), ni + 2, &st.modicetherm.tcs(0, j, k, ki));
}

void unstoret(ModelState& st, std::int32_t ki) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    for (int k = 1; k <= NCFZ; ++k)
        for (int j = 0; j <= nj + 1; ++j)
            std::copy_n(&st.modicetherm.tcs(0, j, k, ki), ni + 2, &st.modicetherm.tit(0, j, k));
}

}  // namespace ice
