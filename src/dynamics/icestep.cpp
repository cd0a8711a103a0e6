#include "dynamics/icestep.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/pairs.hpp"

namespace ice {

namespace {

constexpr double kRhoG = 8927.1;                 // ice weight per metre of thickness, Pa/m
constexpr double kFloatMove = 0.11478599221789887;  // 1 - 910/1028

// What the flux of one face depends on, gathered from the u or the v fields.
struct FaceData {
    double h;      // face thickness
    double dx;     // distance between the two cell centres
    double wd;     // face width
    double w;      // grounding-line weight
    double tau;    // stress along the face normal
    double tperp;  // stress across it, averaged from the four faces around
    double sperp;  // surface slope across it, likewise
    double S1A, S1B, S2A, S2B;  // column integrals averaged to the face
    double si;     // squared membrane stress
    double crh;    // sliding coefficient
    double Us;     // prescribed grounding-line velocity
    double dhs0;   // surface slope along the normal at the start of the step
    int l, r;      // cells before and after the face along the line
    bool unknown;  // the face carries a shelf-flow unknown
    bool open;     // not closed by the calving front
};

// Velocities that the face computation sets at its face.
struct FaceVel {
    double& ud;
    double& ub;
    double& uat;
    double& uiz;
};

// t2 raised to an exponent of the sliding law. The exponents 1 and 0 of the
// cubic law (powb = 3) give t2 itself and 1, what the power function
// returns for them bit for bit, without its cost.
inline double slide_power(double t2, double e) {
    if (e == 0.0) return 1.0;
    if (e == 1.0 && !std::isnan(t2)) return t2;
    return std::pow(t2, e);
}

// Face k carries no flux.
inline void zero_face(IcestepSaved& s, int k) {
    s.E(k) = 0.0;
    s.F(k) = 0.0;
    s.G(k) = 0.0;
    s.FLUX(k) = 0.0;
    s.UBSP(k) = 0.0;
    s.UBSM(k) = 0.0;
}

// Coefficients of face k of the line (E, F, G, FLUX, UBSP, UBSM) and its
// velocities: the linearised deformational flux, plus the linearised
// sliding flux with the upwind grounding-line flux, or the upwind flux of
// the shelf-flow velocity. The late divisions by the face spacing and by
// the face thickness go two at a time.
[[gnu::always_inline]] inline void face_coefficients(IcestepSaved& s, int k, const FaceData& f, double e1, double e2,
                                                     double vmax, FaceVel v) {
    const double h = f.h;
    const double tau = f.tau;
    const double wp = f.wd * (1.0 - f.w);
    const double t2 = std::max(tau * tau + f.tperp * f.tperp, 0.001);
    const double D = t2 * f.S2A + f.S2B * f.si;

    const double qd = 2.0 * D * (h * h) * tau;
    const double dq = (2.0 * D + 4.0 * (tau * tau) * f.S2A) * (h * h);
    const double cr = 4.0 * (h * h) * tau * f.tperp * f.S2A * f.sperp;
    const double eh = 4.0 * tau * h * D;
    const double gs = f.dhs0 + (s.FACFLOAT(f.r) * s.HOLD1(f.r) - s.FACFLOAT(f.l) * s.HOLD1(f.l)) / f.dx;
    const double hm = std::max(h, 1e-20);
    double E = ((-gs * dq - cr) * h * kRhoG - h * eh) * wp;
    double F = ((f.dhs0 * dq + cr) * kRhoG + eh) * wp;
    double G;
    double FLUX = -qd * wp;
    double UBSP, UBSM;

    if (!f.unknown) {
        // Shallow-ice sliding u = -crh |tau|^(powb-1) tau with |tau|^2 = t2.
        const double p1 = slide_power(t2, e1);
        const double p2 = slide_power(t2, e2);
        const double cs = f.crh * p1;
        const double ds = (e1 * (tau * tau) * 2.0 * f.crh * p2 + cs) * h;
        const double cxs = f.sperp * e1 * h * tau * f.tperp * 2.0 * f.crh * p2;
        const double qs = tau * h * cs;
        // The deformational and the sliding G over the spacing, the
        // deformational and the sliding speed over the thickness.
        const D2 q1 = D2{dq * h * kRhoG, ds * h * kRhoG} / D2{f.dx, f.dx};
        const D2 q2 = D2{-qd * (1.0 - f.w), (1.0 - f.w) * qs} / D2{hm, hm};
        G = q1[0] * wp;
        G += q1[1] * wp;
        E += ((-gs * ds - cxs) * h * kRhoG - h * cs * tau) * wp;
        F += ((f.dhs0 * ds + cxs) * kRhoG + cs * tau) * wp;
        FLUX += -qs * wp;
        UBSP = std::max(f.Us, 0.0) * f.w * f.wd;
        UBSM = std::min(f.Us, 0.0) * f.w * f.wd;
        v.ub = f.w * f.Us - q2[1];
        v.ud = std::min(vmax, std::max(-vmax, q2[0]));
        v.uat = v.ub + v.ud;
    } else {
        // The shelf-flow solution moves ice upwind; its deformational flux
        // stays in the system.
        G = (dq * h * kRhoG / f.dx) * wp;
        v.ub = v.uat;
        UBSP = std::max(v.ub, 0.0) * f.wd;
        UBSM = std::min(v.ub, 0.0) * f.wd;
    }

    if (!f.open) {
        zero_face(s, k);
        v.uat = 0.0;
        v.ub = 0.0;
        v.ud = 0.0;
        v.uiz = 0.0;
    } else {
        s.E(k) = E;
        s.F(k) = F;
        s.G(k) = G;
        s.FLUX(k) = FLUX;
        s.UBSP(k) = UBSP;
        s.UBSM(k) = UBSM;
        v.uiz = -2.0 * tau * h * (t2 * f.S1A + f.si * f.S1B);
    }
}

// The segment of a line that can hold ice: from one cell before the first
// cell with ice (or inflow) to one cell after the last, within 1..n; 1..1
// for a line without such a cell.
template <typename HasIce>
void segment(int n, HasIce has_ice, int& klo, int& khi) {
    int first = 0, last = 0;
    for (int k = 1; k <= n; ++k) {
        if (has_ice(k)) {
            if (first == 0) first = k;
            last = k;
        }
    }
    if (first == 0) {
        klo = 1;
        khi = 1;
        return;
    }
    klo = std::max(first - 1, 1);
    khi = std::min(last + 1, n);
}

// No flux leaves the segment through its end faces.
void close_ends(IcestepSaved& s, int klo, int khi) {
    zero_face(s, klo - 1);
    zero_face(s, khi);
}

// The systems of up to four lines of a sweep that are solved together, lane
// L the L-th line of the group: row m of a system at entry m - 1.
constexpr int kLineMax = LineCells::size();
struct LineGroup {
    int klo[4], khi[4];
    double sub[4][kLineMax], diag[4][kLineMax], sup[4][kLineMax], rhs[4][kLineMax], x[4][kLineMax];
    D2 R[kLineMax], Y[kLineMax];    // the elimination of lanes 0 and 1
    D2 R2[kLineMax], Y2[kLineMax];  // and of lanes 2 and 3
};

// Rows klo..khi of the tridiagonal system of a line: each cell's thickness
// plus delt/area times its net outflux equals its start thickness plus delt
// times the source rate. Row k goes to entry k of sub, diag, sup and rhs.
template <typename Out>
inline void system_rows(const LineCells& HOLD1, const LineCells& FACFLOAT, const LineFaces& E, const LineFaces& F,
                        const LineFaces& G, const LineFaces& FLUX, const LineFaces& UBSP, const LineFaces& UBSM,
                        const LineCells& PCONV1, const LineCells& DAREA1, int klo, int khi, int n, double delt,
                        Out sub, Out diag, Out sup, Out rhs) {
    const double t = delt;
    for (int k = klo; k <= khi; ++k) {
        const double ta = t / DAREA1(k);
        const int km = std::max(k - 1, 1);
        const int kp = std::min(k + 1, n);
        diag(k) = 1.0 + ta * (FACFLOAT(k) * (G(k - 1) + G(k)) + 0.5 * (F(k - 1) - F(k)) + UBSP(k) - UBSM(k - 1));
        sub(k) = ta * (0.5 * F(k - 1) - UBSP(k - 1) - FACFLOAT(km) * G(k - 1));
        sup(k) = ta * (-0.5 * F(k) + UBSM(k) - FACFLOAT(kp) * G(k));
        rhs(k) = HOLD1(k) + t * PCONV1(k) + ta * ((E(k) - E(k - 1)) + (FLUX(k - 1) - FLUX(k)));
    }
}

// The system of cells klo..khi of the current line into lane L of the
// group, row m of the system at entry m - 1.
void build_system(const IcestepSaved& s, int klo, int khi, int n, double delt, LineGroup& p, int L) {
    p.klo[L] = klo;
    p.khi[L] = khi;
    const auto lane = [&](double (*a)[kLineMax]) {
        double* base = a[L] - klo;
        return [base](int k) -> double& { return base[k]; };
    };
    system_rows(s.HOLD1, s.FACFLOAT, s.E, s.F, s.G, s.FLUX, s.UBSP, s.UBSM, s.PCONV1, s.DAREA1, klo, khi, n, delt,
                lane(p.sub), lane(p.diag), lane(p.sup), lane(p.rhs));
}

// The diagonal guard of the Thomas algorithm on the rows of one lane.
void guard_diagonal(int n, double* a) {
    for (int m = 1; m <= n; ++m) {
        if (std::fabs(a[m - 1]) < 1e-6) {
            fio::write_fmt(fio::kStdout, "(' tridia_i warning: a(',I3,')=',F12.8)", {m, a[m - 1]});
            a[m - 1] = a[m - 1] < 0.0 ? -1e-6 : 1e-6;
        }
    }
}

// The Thomas algorithm on the systems of lanes 0 and 1 at once, lane by lane
// the operations of one system. The shorter system is padded with rows
// x = 0 up to the length of the longer; at its own last row its back
// substitution starts afresh.
void tridia_pair(LineGroup& p) {
    const int n0 = p.khi[0] - p.klo[0] + 1;
    const int n1 = p.khi[1] - p.klo[1] + 1;
    guard_diagonal(n0, p.diag[0]);
    guard_diagonal(n1, p.diag[1]);
    const int N = std::max(n0, n1);
    const int sh = n0 < n1 ? 0 : 1;  // the shorter lane
    const int ns = std::min(n0, n1);
    for (int m = ns; m < N; ++m) {
        p.sub[sh][m] = 0.0;
        p.diag[sh][m] = 1.0;
        p.sup[sh][m] = 0.0;
        p.rhs[sh][m] = 0.0;
    }
    const auto ld = [&](const double (*a)[kLineMax], int m) { return D2{a[0][m], a[1][m]}; };
    D2 S = ld(p.diag, 0);
    D2 R = ld(p.sup, 0) / S;
    D2 Y = ld(p.rhs, 0) / S;
    p.R[0] = R;
    p.Y[0] = Y;
    for (int m = 1; m < N - 1; ++m) {
        const D2 c = ld(p.sub, m);
        S = ld(p.diag, m) - c * R;
        R = ld(p.sup, m) / S;
        Y = (ld(p.rhs, m) - c * Y) / S;
        p.R[m] = R;
        p.Y[m] = Y;
    }
    if (N >= 2) {
        const D2 c = ld(p.sub, N - 1);
        S = ld(p.diag, N - 1) - c * R;
        Y = (ld(p.rhs, N - 1) - c * Y) / S;
        p.Y[N - 1] = Y;
    }
    const auto store = [&](int m, D2 v) {
        p.x[0][m] = v[0];
        p.x[1][m] = v[1];
    };
    D2 x = p.Y[N - 1];
    store(N - 1, x);
    int m = N - 2;
    if (ns < N) {
        // Down to the last row of the shorter lane, where its own
        // substitution starts.
        for (; m >= ns; --m) {
            x = p.Y[m] - p.R[m] * x;
            store(m, x);
        }
        const D2 y = p.Y[m];
        const D2 v = y - p.R[m] * x;
        x = sh == 0 ? D2{y[0], v[1]} : D2{v[0], y[1]};
        store(m, x);
        --m;
    }
    for (; m >= 0; --m) {
        x = p.Y[m] - p.R[m] * x;
        store(m, x);
    }
}

// tridia_pair on four systems, lanes 0 and 1 in one vector and lanes 2
// and 3 in another: two independent chains of divisions in flight. A
// system shorter than the longest starts its back substitution afresh at
// its own last row.
void tridia_quad(LineGroup& p) {
    int n[4];
    for (int L = 0; L < 4; ++L) n[L] = p.khi[L] - p.klo[L] + 1;
    for (int L = 0; L < 4; ++L) guard_diagonal(n[L], p.diag[L]);
    const int N = std::max({n[0], n[1], n[2], n[3]});
    for (int L = 0; L < 4; ++L) {
        for (int m = n[L]; m < N; ++m) {
            p.sub[L][m] = 0.0;
            p.diag[L][m] = 1.0;
            p.sup[L][m] = 0.0;
            p.rhs[L][m] = 0.0;
        }
    }
    const auto lo = [&](const double (*a)[kLineMax], int m) { return D2{a[0][m], a[1][m]}; };
    const auto hi = [&](const double (*a)[kLineMax], int m) { return D2{a[2][m], a[3][m]}; };
    D2 S = lo(p.diag, 0), S2 = hi(p.diag, 0);
    D2 R = lo(p.sup, 0) / S, R2 = hi(p.sup, 0) / S2;
    D2 Y = lo(p.rhs, 0) / S, Y2 = hi(p.rhs, 0) / S2;
    p.R[0] = R;
    p.R2[0] = R2;
    p.Y[0] = Y;
    p.Y2[0] = Y2;
    for (int m = 1; m < N - 1; ++m) {
        const D2 c = lo(p.sub, m), c2 = hi(p.sub, m);
        S = lo(p.diag, m) - c * R;
        S2 = hi(p.diag, m) - c2 * R2;
        R = lo(p.sup, m) / S;
        R2 = hi(p.sup, m) / S2;
        Y = (lo(p.rhs, m) - c * Y) / S;
        Y2 = (hi(p.rhs, m) - c2 * Y2) / S2;
        p.R[m] = R;
        p.R2[m] = R2;
        p.Y[m] = Y;
        p.Y2[m] = Y2;
    }
    if (N >= 2) {
        const D2 c = lo(p.sub, N - 1), c2 = hi(p.sub, N - 1);
        S = lo(p.diag, N - 1) - c * R;
        S2 = hi(p.diag, N - 1) - c2 * R2;
        Y = (lo(p.rhs, N - 1) - c * Y) / S;
        Y2 = (hi(p.rhs, N - 1) - c2 * Y2) / S2;
        p.Y[N - 1] = Y;
        p.Y2[N - 1] = Y2;
    }
    const auto store = [&](int m, D2 v, D2 v2) {
        p.x[0][m] = v[0];
        p.x[1][m] = v[1];
        p.x[2][m] = v2[0];
        p.x[3][m] = v2[1];
    };
    D2 x = p.Y[N - 1], x2 = p.Y2[N - 1];
    store(N - 1, x, x2);
    for (int m = N - 2; m >= 0; --m) {
        x = p.Y[m] - p.R[m] * x;
        x2 = p.Y2[m] - p.R2[m] * x2;
        if (m == n[0] - 1) x = D2{p.Y[m][0], x[1]};
        if (m == n[1] - 1) x = D2{x[0], p.Y[m][1]};
        if (m == n[2] - 1) x2 = D2{p.Y2[m][0], x2[1]};
        if (m == n[3] - 1) x2 = D2{x2[0], p.Y2[m][1]};
        store(m, x, x2);
    }
}

// The lines 1..nl of a sweep, four at a time, then two, the last one alone
// when one is left.
template <typename Prepare, typename Finish>
void sweep_lines(ModelState& st, LineGroup& p, int nl, Prepare prepare, Finish finish) {
    int l = 1;
    for (; l + 3 <= nl; l += 4) {
        for (int L = 0; L < 4; ++L) prepare(l + L, L);
        tridia_quad(p);
        for (int L = 0; L < 4; ++L) finish(l + L, L);
    }
    for (; l + 1 <= nl; l += 2) {
        prepare(l, 0);
        prepare(l + 1, 1);
        tridia_pair(p);
        finish(l, 0);
        finish(l + 1, 1);
    }
    if (l <= nl) {
        prepare(l, 0);
        const int n = p.khi[0] - p.klo[0] + 1;
        const auto sz = static_cast<std::size_t>(n);
        tridia_i(st, n, {p.sub[0], sz}, {p.diag[0], sz}, {p.sup[0], sz}, {p.rhs[0], sz}, {p.x[0], sz});
        finish(l, 0);
    }
}

}  // namespace

void icestep(ModelState& st, const HaloMap<double>& H0, HaloMap<double>& H1, const CellMap<std::int32_t>& maskwater,
             const FaceMap<double>& HU0, const FaceMap<double>& HV0, const FaceMap<double>& DHSU0,
             const FaceMap<double>& DHSV0, const FaceMap<double>& DFU0, const FaceMap<double>& DFV0,
             const FaceMap<double>& LHSU, const FaceMap<double>& LHSV, const CellMap<double>& S1A0,
             const CellMap<double>& S1B0, const CellMap<double>& S2A0, const CellMap<double>& S2B0,
             const FaceMap<double>& siu, const FaceMap<double>& siv, const FaceMap<double>& crhu,
             const FaceMap<double>& crhv, FaceMap<double>& ud, FaceMap<double>& vd, FaceMap<double>& uiz,
             FaceMap<double>& viz, FaceMap<double>& ub, FaceMap<double>& vb, FaceMap<double>& uat,
             FaceMap<double>& vat, const FaceMap<double>& USCHOOF, const FaceMap<double>& VSCHOOF,
             const FaceMap<double>& FSCHOOFU, const FaceMap<double>& FSCHOOFV, const FaceMap<std::int32_t>& masku,
             const FaceMap<std::int32_t>& maskv, const FaceMap<std::int32_t>& muind,
             const FaceMap<std::int32_t>& mvind, const FaceMap<std::int32_t>& MEDGEU,
             const FaceMap<std::int32_t>& MEDGEV, double delt, double vmax) {
    IcestepSaved& s = st.saved.icestep;
    const auto& g = st.modgridm;
    const int ni = g.ni;
    const int nj = g.nj;

    H1 = H0;
    ud.fill(0.0);
    vd.fill(0.0);
    uiz.fill(0.0);
    viz.fill(0.0);
    ub.fill(0.0);
    vb.fill(0.0);
    const double e1 = (static_cast<double>(st.modbeddrag.powb) - 1.0) / 2.0;
    const double e2 = e1 - 1.0;
    // The row sweep writes every cell of the rate when both sweeps run.
    if (ni <= 1 || nj <= 1) s.PCONV.fill(0.0);

    // Four lines at a time: the faces and the system of each in turn, then
    // the systems solved together (their eliminations are independent
    // chains of divisions), then the results of each in turn.
    LineGroup p;  // every entry that is read is written first

    // Row sweep: the x-convergence as a rate.
    if (ni > 1) {
        const auto prepare = [&](int j, int L) {
            int klo = 1, khi = 1;
            // The rate is still 0 in the row sweep.
            segment(ni, [&](int i) { return H0(i, j) + 0.0 * delt > 0.0; }, klo, khi);
            // The cells that the faces and the system of the segment read.
            for (int i = std::max(klo - 1, 1); i <= std::min(khi + 1, ni); ++i) {
                s.HOLD1(i) = H0(i, j);
                s.PCONV1(i) = 0.0;
                s.DAREA1(i) = g.darea(i, j);
                s.FACFLOAT(i) = maskwater(i, j) != 0 ? kFloatMove : 1.0;
            }
            if (klo < khi) {
                // The masks carry flow only at the faces 1..ni-1 between two
                // active cells.
                for (int i = std::max(klo - 1, 1); i <= std::min(khi, ni - 1); ++i) {
                    if (masku(i, j) != 1) {
                        zero_face(s, i);
                        continue;
                    }
                    FaceData f;
                    f.l = std::max(i, 1);
                    f.r = std::min(i + 1, ni);
                    f.h = HU0(i, j);
                    f.dx = g.dxu(i, j);
                    f.wd = g.dyu(i, j);
                    f.w = FSCHOOFU(i, j);
                    f.tau = DFU0(i, j) - LHSU(i, j);
                    f.tperp = 0.25 * ((DFV0(i, j) - LHSV(i, j)) + (DFV0(i + 1, j) - LHSV(i + 1, j)) +
                                      (DFV0(i, j - 1) - LHSV(i, j - 1)) + (DFV0(i + 1, j - 1) - LHSV(i + 1, j - 1)));
                    f.sperp = 0.25 * (DHSV0(i, j) + DHSV0(i + 1, j) + DHSV0(i, j - 1) + DHSV0(i + 1, j - 1));
                    f.S1A = 0.5 * (S1A0(f.l, j) + S1A0(f.r, j));
                    f.S1B = 0.5 * (S1B0(f.l, j) + S1B0(f.r, j));
                    f.S2A = 0.5 * (S2A0(f.l, j) + S2A0(f.r, j));
                    f.S2B = 0.5 * (S2B0(f.l, j) + S2B0(f.r, j));
                    f.si = siu(i, j);
                    f.crh = crhu(i, j);
                    f.Us = USCHOOF(i, j);
                    f.dhs0 = DHSU0(i, j);
                    f.unknown = muind(i, j) > 0;
                    f.open = MEDGEU(i, j) != 0;
                    face_coefficients(s, i, f, e1, e2, vmax, FaceVel{ud(i, j), ub(i, j), uat(i, j), uiz(i, j)});
                }
            }
            close_ends(s, klo, khi);
            build_system(s, klo, khi, ni, delt, p, L);
        };
        const auto finish = [&](int j, int L) {
            const int klo = p.klo[L], khi = p.khi[L];
            const double* x = p.x[L];
            for (int i = klo; i <= khi; ++i) s.HNEW1(i) = x[i - klo];
            if (nj == 1) {
                for (int i = klo; i <= khi; ++i) H1(i, j) = s.HNEW1(i);
            } else {
                for (int i = 1; i < klo; ++i) s.PCONV(i, j) = 0.0;
                for (int i = klo; i <= khi; ++i) s.PCONV(i, j) = (s.HNEW1(i) - H0(i, j)) / delt;
                for (int i = khi + 1; i <= ni; ++i) s.PCONV(i, j) = 0.0;
            }
        };
        sweep_lines(st, p, nj, prepare, finish);
    }

    // Column sweep with the row sweep's rate as a source: the new thickness.
    if (nj > 1) {
        const auto prepare = [&](int i, int L) {
            int klo = 1, khi = 1;
            segment(nj, [&](int j) { return H0(i, j) + std::max(s.PCONV(i, j), 0.0) * delt > 0.0; }, klo, khi);
            for (int j = std::max(klo - 1, 1); j <= std::min(khi + 1, nj); ++j) {
                s.HOLD1(j) = H0(i, j);
                s.PCONV1(j) = s.PCONV(i, j);
                s.DAREA1(j) = g.darea(i, j);
                s.FACFLOAT(j) = maskwater(i, j) != 0 ? kFloatMove : 1.0;
            }
            if (klo < khi) {
                for (int j = std::max(klo - 1, 1); j <= std::min(khi, nj - 1); ++j) {
                    if (maskv(i, j) != 1) {
                        zero_face(s, j);
                        continue;
                    }
                    FaceData f;
                    f.l = std::max(j, 1);
                    f.r = std::min(j + 1, nj);
                    f.h = HV0(i, j);
                    f.dx = g.dyv(i, j);
                    f.wd = g.dxv(i, j);
                    f.w = FSCHOOFV(i, j);
                    f.tau = DFV0(i, j) - LHSV(i, j);
                    f.tperp = 0.25 * ((DFU0(i, j) - LHSU(i, j)) + (DFU0(i, j + 1) - LHSU(i, j + 1)) +
                                      (DFU0(i - 1, j) - LHSU(i - 1, j)) + (DFU0(i - 1, j + 1) - LHSU(i - 1, j + 1)));
                    f.sperp = 0.25 * (DHSU0(i, j) + DHSU0(i, j + 1) + DHSU0(i - 1, j) + DHSU0(i - 1, j + 1));
                    f.S1A = 0.5 * (S1A0(i, f.l) + S1A0(i, f.r));
                    f.S1B = 0.5 * (S1B0(i, f.l) + S1B0(i, f.r));
                    f.S2A = 0.5 * (S2A0(i, f.l) + S2A0(i, f.r));
                    f.S2B = 0.5 * (S2B0(i, f.l) + S2B0(i, f.r));
                    f.si = siv(i, j);
                    f.crh = crhv(i, j);
                    f.Us = VSCHOOF(i, j);
                    f.dhs0 = DHSV0(i, j);
                    f.unknown = mvind(i, j) > 0;
                    f.open = MEDGEV(i, j) != 0;
                    face_coefficients(s, j, f, e1, e2, vmax, FaceVel{vd(i, j), vb(i, j), vat(i, j), viz(i, j)});
                }
            }
            close_ends(s, klo, khi);
            build_system(s, klo, khi, nj, delt, p, L);
        };
        const auto finish = [&](int i, int L) {
            const int klo = p.klo[L], khi = p.khi[L];
            const double* x = p.x[L];
            for (int j = klo; j <= khi; ++j) s.HNEW1(j) = x[j - klo];
            for (int j = klo; j <= khi; ++j) H1(i, j) = s.HNEW1(j);
        };
        sweep_lines(st, p, ni, prepare, finish);
    }
}

void iceflow(ModelState& st, const LineCells& HOLD1, LineCells& HNEW1, const LineCells& FACFLOAT,
             const LineFaces& E, const LineFaces& F, const LineFaces& G, const LineFaces& FLUX,
             const LineFaces& UBSP, const LineFaces& UBSM, const LineCells& PCONV1, const LineCells& DAREA1,
             int klo, int khi, int n, double delt) {
    IceflowSaved& c = st.saved.iceflow;
    const auto out = [](LineCells& a) { return [&a](int k) -> double& { return a(k); }; };
    system_rows(HOLD1, FACFLOAT, E, F, G, FLUX, UBSP, UBSM, PCONV1, DAREA1, klo, khi, n, delt, out(c.C), out(c.A),
                out(c.B), out(c.FORC));
    const int nrow = khi - klo + 1;
    const auto sz = static_cast<std::size_t>(nrow);
    const auto at = [&](LineCells& a) { return std::span<double>(&a(klo), sz); };
    tridia_i(st, nrow, at(c.C), at(c.A), at(c.B), at(c.FORC), at(HNEW1));
}

void tridia_i(ModelState& st, int n, std::span<const double> sub, std::span<double> diag,
              std::span<const double> sup, std::span<const double> rhs, std::span<double> x) {
    if (n > kTridiaNmax) {
        fio::write_list(fio::kStdout, {"*** Error in tridia_i: Too many points.", "   NMAX=", kTridiaNmax, "   n=", n});
        outerr("*** Error in tridia_i: Too many points.");
    }
    if (n < 1) return;
    TridiaISaved& t = st.saved.tridia_i;
    // Row m of the system is entry m - 1 of the spans.
    const auto a = [&](int m) -> double& { return diag[static_cast<std::size_t>(m - 1)]; };
    const auto b = [&](int m) { return sup[static_cast<std::size_t>(m - 1)]; };
    const auto c = [&](int m) { return sub[static_cast<std::size_t>(m - 1)]; };
    const auto f = [&](int m) { return rhs[static_cast<std::size_t>(m - 1)]; };
    for (int m = 1; m <= n; ++m) {
        if (std::fabs(a(m)) < 1e-6) {
            fio::write_fmt(fio::kStdout, "(' tridia_i warning: a(',I3,')=',F12.8)", {m, a(m)});
            a(m) = a(m) < 0.0 ? -1e-6 : 1e-6;
        }
    }
    // The eliminated diagonal with the super-diagonal ratio and the
    // eliminated right-hand side, row by row in one pass: the two divisions
    // of a row do not wait for each other.
    t.S(1) = a(1);
    t.R(1) = b(1) / t.S(1);
    t.Y(1) = f(1) / t.S(1);
    for (int m = 2; m <= n - 1; ++m) {
        t.S(m) = a(m) - c(m) * t.R(m - 1);
        t.R(m) = b(m) / t.S(m);
        t.Y(m) = (f(m) - c(m) * t.Y(m - 1)) / t.S(m);
    }
    if (n >= 2) {
        t.S(n) = a(n) - c(n) * t.R(n - 1);
        t.Y(n) = (f(n) - c(n) * t.Y(n - 1)) / t.S(n);
    }
    x[static_cast<std::size_t>(n - 1)] = t.Y(n);
    for (int m = n - 1; m >= 1; --m) {
        x[static_cast<std::size_t>(m - 1)] = t.Y(m) - t.R(m) * x[static_cast<std::size_t>(m)];
    }
}

}  // namespace ice
