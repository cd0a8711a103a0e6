#include "thermo/thermo.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/stats.hpp"
#include "thermo/thickgroup.hpp"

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

// Vertical fluxes of ice below each level through the faces i0..i1 of one
// row of a face field (velocity vel, summed thickness S of the two cells of
// each face), accumulated from the base upwards; faces with 100 m of ice or
// less carry none.
void face_fluxes(FArray<double, kFace, kLevW>& VK, const double* S, const FaceLev& vel, int jrow, int i0, int i1,
                 const double* DZ) {
    for (int i = i0; i <= i1; ++i) VK(i, NCZ + 1) = 0.0;
    for (int k = NCZ; k >= 2; --k) {
        const double* vr = &vel(0, jrow, k);
        double* out = &VK(0, k);
        const double* up = &VK(0, k + 1);
        for (int i = i0; i <= i1; ++i) out[i] = S[i] > 100.0 ? DZ[k] * vr[i] * S[i] + up[i] : 0.0;
    }
}

// The same through the y faces between rows jf and jf+1, columns 1..ni.
void yface_fluxes(FArray<double, kFace, kLevW>& VKy, const HaloMap<double>& h, const FaceLev& v, int ni, int jf,
                  const double* DZ) {
    double S[mNA + 2];
    for (int i = 1; i <= ni; ++i) S[i] = h(i, jf) + h(i, jf + 1);
    face_fluxes(VKy, S, v, jf, 1, ni, DZ);
}

// Vertical velocity relative to the scaled levels (m/yr, positive up) at the
// interfaces 2..65 and the base (66) of every thick column: the basal melt
// rate, minus the part of the thickness change below the interface, minus
// the divergence of the horizontal ice flux below it. Thin columns get 0 at
// levels 2..65 and keep their basal value.
void vertical_velocity(ModelState& st, const HaloMap<double>& h, const FaceLev& u, const FaceLev& v, double dt,
                       int ki) {
    ThermoSaved& sv = st.saved.thermo;
    auto& wadv = st.modicew.wadv;
    const auto& gb = st.modgb.gb;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    // Half the scaled thickness of the layer of each level, and the share of
    // the column below each interface.
    double DZ[NCZ + 1];
    double below[NCZ + 1];
    for (int k = 2; k <= NCZ; ++k) {
        DZ[k] = k == NCZ ? 1.0 / 256.0 : 1.0 / 128.0;
        below[k] = 1.0 - (static_cast<double>(k) - 1.5) / 64.0;
    }

    auto* north = &sv.VKY0;  // y faces between rows j-1 and j
    auto* south = &sv.VKY1;  // y faces between rows j and j+1
    yface_fluxes(*north, h, v, ni, 0, DZ);
    auto& VK = sv.VK;
    for (int j = 1; j <= nj; ++j) {
        // Cells 1..ni of the row, at index i - 1 of the row pointers.
        const double* dxg = &st.modgridm.dxg(1, j);
        const double* dysg = &st.modgridm.dysg(1, j);
        const double* g = &gb(1, j);
        bool thick[mNA + 1];
        double dh[mNA + 1];
        for (int i = 1; i <= ni; ++i) {
            thick[i] = h(i, j) > kThin;
            dh[i] = h(i, j) - sv.HOLD(i, j, ki);
        }

        // x part: faces i = 0..ni between cells i and i+1.
        double S[mNA + 2];
        for (int i = 0; i <= ni; ++i) S[i] = h(i, j) + h(i + 1, j);
        face_fluxes(VK, S, u, j, 0, ni, DZ);
        for (int k = 2; k <= NCZ; ++k) {
            double* w = &wadv(1, j, k);
            const double* vk = &VK(0, k);
            for (int i = 1; i <= ni; ++i) w[i - 1] = thick[i] ? (vk[i] - vk[i - 1]) / dxg[i - 1] : 0.0;
        }

        // y part, and the whole of the thick columns.
        yface_fluxes(*south, h, v, ni, j, DZ);
        const double sj = st.modgridm.sinp(j), sjm = st.modgridm.sinp(j - 1);
        {
            double* w = &wadv(1, j, NCZ + 1);
            for (int i = 1; i <= ni; ++i)
                if (thick[i]) w[i - 1] = g[i - 1];
        }
        for (int k = NCZ; k >= 2; --k) {
            double* w = &wadv(1, j, k);
            const double* vs = &(*south)(0, k);
            const double* vn = &(*north)(0, k);
            for (int i = 1; i <= ni; ++i)
                if (thick[i])
                    w[i - 1] = g[i - 1] - below[k] * dh[i] / dt - (vs[i] * sj - vn[i] * sjm) / dysg[i - 1] - w[i - 1];
        }
        std::swap(north, south);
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

// Which build of the thick-group kernel runs: the AVX2 one where the
// processor has it, unless the state asks for another (ThermoSaved::COLUMNS).
enum ColumnPath : i32 { kPathAuto = 0, kPathSingle = 1, kPathPortable = 2, kPathAvx2 = 3 };

ColumnPath column_path(ThermoSaved& sv) {
    if (sv.COLUMNS == kPathAuto) sv.COLUMNS = thick_group_avx2_available() ? kPathAvx2 : kPathPortable;
    if (sv.COLUMNS == kPathAvx2 && !thick_group_avx2_available()) sv.COLUMNS = kPathPortable;
    return static_cast<ColumnPath>(sv.COLUMNS);
}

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

// Row r of the temperatures at the start of the sub-step into its slot of
// the window: levels 2..65 of columns 0..ni+1, level 65 the mean of the
// basal half cell.
void load_window_row(ThickRowWork& rw, const TempField& T, int r, int ni) {
    RowBuffer& X = rw.WIN[r % 5];
    for (int k = 2; k <= NCZ; ++k) {
        const double* src = &T(0, r, k);
        double* dst = X[k - 2] + 2;
        for (int c = 0; c <= ni + 1; ++c) dst[c] = src[c];
    }
    double* x65 = X[NCZ - 2] + 2;
    const double* x64 = X[NCZ - 3] + 2;
    for (int c = 0; c <= ni + 1; ++c) x65[c] = 0.75 * x65[c] + 0.25 * x64[c];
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
    RowBuffer& X = rw.WIN[j % 5];
    for (int k = 2; k <= NCZ; ++k) {
        double* x = X[k - 2] + 2;
        x[-1] = x[0] = T(1, j, k);
        x[ni + 1] = x[ni + 2] = T(ni, j, k);
    }
    for (const int c : {0, ni + 1}) X[NCZ - 2][c + 2] = 0.75 * X[NCZ - 2][c + 2] + 0.25 * X[NCZ - 3][c + 2];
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
    for (int k = 2; k <= kb; ++k) {
        const double *uo = &s.uold(0, j, k), *un = &s.u(0, j, k);
        double* d = rw.UF[k - 2] + 2;
        for (int f = 0; f <= ni; ++f) d[f] = gp * uo[f] + fp * un[f];
    }
    {
        double* d = rw.UF[kb - 2] + 2;
        const double* d64 = rw.UF[kb - 3] + 2;
        for (int f = 0; f <= ni; ++f) d[f] = 0.75 * d[f] + 0.25 * d64[f];
    }
    auto yfaces = [&](int half, int jf) {
        const double sf = st.modgridm.sinp(jf);
        for (int k = 2; k <= kb - 1; ++k) {
            const double *vo = &s.vold(0, jf, k), *vn = &s.v(0, jf, k);
            double* d = rw.VF[half][k - 2] + 2;
            for (int f = 1; f <= ni; ++f) d[f] = (gp * vo[f] + fp * vn[f]) * sf;
        }
        const double *vo = &s.vold(0, jf, kb), *vn = &s.v(0, jf, kb);
        double* d = rw.VF[half][kb - 2] + 2;
        const double* d64 = rw.VF[half][kb - 3] + 2;
        for (int f = 1; f <= ni; ++f) d[f] = 0.75 * ((gp * vo[f] + fp * vn[f]) * sf) + 0.25 * d64[f];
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

// Thick columns i..i+count-1 of row j in sub-step itsub (count 1..4; ntn
// nested steps before the cap; only the first may write the "ntn too big"
// line), worked side by side by the thick-group kernel: their nested steps
// advance together, and the lines and counters that follow from their
// solves come afterwards in column order, as from thick_column for each in
// turn. The columns share nothing within the sub-step: all read the row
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
    jb.full = count == kMaxGroup;
    for (int q = 0; q < kMaxGroup; ++q) {
        const int l = q < count ? q : 0;  // lanes past count stand in for lane 0
        const int c = i + l;
        jb.ntn[q] = ntc[l];
        jb.floating[q] = floating[l] ? 1 : 0;
        jb.H[q] = s.h(c, j);
        jb.Hold[q] = sv.HOLD(c, j, s.ki);
        jb.ts[q] = ts[l];
        jb.ts0[q] = sv.TSURFO(c, j);
        jb.heath[q] = st.modvaskvardyn.heath(c, j);
        jb.heatb[q] = st.modvaskvardyn.heatb(c, j);
        jb.ghf[q] = st.modbedtherm.ghf(c, j, s.ki);
        jb.dxg[q] = st.modgridm.dxg(c, j);
        jb.dysg[q] = st.modgridm.dysg(c, j);
        jb.len[q] = &step_length(st, rw, ntc[l], s);
        jb.tcol[q] = &T(c, j, 1);
        jb.heati[q] = &st.modicetherm.heati(c, j, 1);
        jb.wcol[q] = &st.modicew.wadv(c, j, 1);
    }
    const int nj = st.modgridm.nj;
    for (int d = -2; d <= 2; ++d) jb.win[d + 2] = &rw.WIN[std::clamp(j + d, 1, nj) % 5];
    jb.uf = &rw.UF;
    jb.vfs = &rw.VF[rw.VS];
    jb.vfn = &rw.VF[1 - rw.VS];
    jb.tmtrx1 = &st.modtmtrx.tmtrx1(1);
    jb.tmtrx3 = &st.modtmtrx.tmtrx3(1);
    jb.tkb = st.modbedtherm.tkb;
    jb.dzbf = st.modbedtherm.dzbf;

    if (path == kPathAvx2)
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

constexpr double kNanReset = -80.0;  // what a temperature that is not a number becomes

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

    if (icompw == 1) vertical_velocity(st, h, u, v, dt, ki);
    for (double& w : st.modicew.wadv.flat()) w = w > 100.0 ? 100.0 : (w < -100.0 ? -100.0 : w);

    const std::int32_t ntsub = tempsubsteps(st, u, v, uold, vold, dt);
    StepArgs s{a, h, u, v, uold, vold, dt, dt / static_cast<double>(ntsub), rhocb, ki, ntsub, 0};

    const ColumnPath path = column_path(sv);
    ThickRowWork& rw = sv.ROWS;
    for (std::int32_t& set : rw.LENSET) set = 0;

    bool warned = false;
    for (std::int32_t itsub = 1; itsub <= ntsub; ++itsub) {
        sv.NANKEPT = 0;
        // The start of the sub-step as a fraction of the step.
        const double fp = static_cast<double>(itsub - 1) / static_cast<double>(ntsub);
        for (int j = 1; j <= nj; ++j) {
            if (path == kPathSingle) {
                double fb = 0.0;
                comptcoef(st, st.modtmtrx.tmtrx1, st.modtmtrx.tmtrx2, st.modtmtrx.tmtrx3, sv.TMTRX4, fb, T, a, h, 0.0,
                          u, v, uold, vold, sv.WCOL, dt, 0, 0, 1, 1, j, ki, 0, kTwater);
            } else {
                prepare_window(rw, T, ni, nj, j);
            }
            bool faces = false;  // the face velocities of the row worked out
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
                // with this one, up to four, as long as none of them would
                // write the "ntn too big" line (which must follow the lines
                // of the columns before it).
                bool flt[kMaxGroup] = {floating};
                std::int32_t ntn[kMaxGroup] = {column_nested_steps(st, s, i, j)};
                int count = 1;
                const int nbig = s.nbig + (writes_ntn_too_big(s, ntn[0], h(i, j)) ? 1 : 0);
                while (count < kMaxGroup && i + count <= ni && h(i + count, j) > kThin) {
                    const int q = i + count;
                    const std::int32_t nq = column_nested_steps(st, s, q, j);
                    if (nq > kMaxNested && nbig < 2 && h(q, j) > 100.0) break;
                    const double Dq = hp(q, j) + sealev(q, j, ki);
                    flt[count] = Dq * kFloatRatio - h(q, j) > 5.0;
                    ntn[count++] = nq;
                }
                if (!faces) {
                    row_faces(rw, st, s, fp, j);
                    faces = true;
                }
                thick_group(st, s, path, flt, i, j, itsub, count, ntn);
                i += count - 1;
            }
        }
        const bool nan = limit_and_halo(T, ni, nj) || sv.NANKEPT > 0;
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
