#include "dynamics/icedyn.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dynamics/dosparse.hpp"
#include "dynamics/dosparse_sor.hpp"
#include "dynamics/dotridia.hpp"
#include "dynamics/flowfactor.hpp"
#include "dynamics/icestep.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/schoofgl.hpp"
#include "dynamics/setcoefs.hpp"
#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kRhoG = 8927.1;     // ice weight per metre of thickness, Pa/m
constexpr double kVmax = 40000.0;    // m/yr; limit of every velocity
constexpr double kSsaCrit = 30.0;    // m/yr; sliding speed that makes a face a shelf-flow face
constexpr double kDelCritA = 10.0;   // m/yr; convergence of a velocity iteration
constexpr double kDelCritC = 5.0;    // m; convergence of the outer iteration
// A pass whose largest change is below kDelCritA ends the iteration early, so this is an upper
// limit.
constexpr int kNitera = 2;           // passes of each velocity iteration
constexpr int kNiterc = 2;           // passes of the outer iteration
// Used divided by the step length, so the cut grows as the step shrinks: 1 m for a step of 0.5 yr,
// 20 m for one of 0.025 yr.
constexpr double kThinFloat = 0.5;   // m yr; floating ice thinner than this over the step is removed

void banner(const ModelState& st) {
    const int u = fio::kStdout;
    fio::write_list(u, {"icedyn version mar18/22, hu/v set to avg(Heff,Hgrnd) for reversed slope GL, using maskwater GL"});
    fio::write_list(u, {"icedyn version mar16/22, thetacalc fix"});
    fio::write_list(u, {"using -DSUBGRIDEDGE"});
    fio::write_list(u, {"icedyn version sep24/20, fixed heath"});
    fio::write_list(u, {"threshold for ice dynamics calc: DYNMASKHcut=", 0.0, " m"});
    fio::write_list(u, {"fpin(Gaussian CDF(hw/hbstd)) to 0.295 then (1-(hw/2hbstd))**6"});
    fio::write_list(u, {"POWb:", st.modbeddrag.powb});
    fio::write_fmt(u, "('icedyn start: SSA: -DSSAcritU: ',(F5.1,1X),'m/yr')", {kSsaCrit});
    fio::write_list(u, {"SIA imposed Max |Vb| is 10 km/yr"});
    fio::write_fmt(u, "('delcrita, delcritc:',2(1X,F5.2))", {kDelCritA, kDelCritC});
    fio::write_fmt(u, "('NITERA, NITERC, vmax:',2(1X,I3),1X,F7.0)", {kNitera, kNiterc, kVmax});
    fio::write_list(u, {"HthinFloatingCut=", kThinFloat, "/dt"});
}

// Closes the faces of every partly filled cell towards each neighbour that
// is not a full ice cell with a higher pressure surface; a cell on the
// domain edge is its own neighbour there.
void close_front_faces(ModelState& st, const HaloMap<double>& Hn1, const HaloMap<double>& hdn) {
    // The flags start at 1 and are only ever lowered to 0, so the order in which cells are visited
    // does not matter. A face between two partly filled cells is closed from both sides. icedyn
    // sets the flags once per call, from the thickness and pressure surface it was handed, and
    // both outer passes use them.
    auto& c = st.saved.icedyn;
    const auto& fedge = st.modvaskvardyn.fedge;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    c.MEDGEU.fill(1);
    c.MEDGEV.fill(1);
    const auto feeds = [&](int i, int j, int in, int jn) {
        return fedge(in, jn) == 1.0 && Hn1(in, jn) > 0.0 && hdn(in, jn) > hdn(i, j);
    };
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            // Full cells close nothing themselves; a face between two full cells therefore keeps
            // its 1.
            if (!(fedge(i, j) < 1.0)) continue;
            // At the domain edge the clamped index leads back to the cell itself, whose fedge is
            // below 1, so feeds is false and the edge face closes.
            if (!feeds(i, j, std::max(i - 1, 1), j)) c.MEDGEU(i - 1, j) = 0;
            if (!feeds(i, j, std::min(i + 1, ni), j)) c.MEDGEU(i, j) = 0;
            if (!feeds(i, j, i, std::max(j - 1, 1))) c.MEDGEV(i, j - 1) = 0;
            if (!feeds(i, j, i, std::min(j + 1, nj))) c.MEDGEV(i, j) = 0;
        }
}

// Each direction is guarded because on a grid of a single row or column the first and last lines
// are the whole domain, and clearing them would remove all ice.
void clear_outer_ring(HaloMap<double>& H, int ni, int nj) {
    if (ni > 1)
        for (int j = 1; j <= nj; ++j) {
            H(1, j) = 0.0;
            H(ni, j) = 0.0;
        }
    if (nj > 1)
        for (int i = 1; i <= ni; ++i) {
            H(i, 1) = 0.0;
            H(i, nj) = 0.0;
        }
}

// Face thickness, slope of the pressure surface and driving stress at the
// faces that carry flow; where the surface rises from a grounded cell
// towards an ocean cell the face takes the mean of the grounded thickness
// and the other cell's surface above the grounded bed.
void driving_stress(ModelState& st, const HaloMap<double>& Hn1, const HaloMap<double>& hdn,
                    const HaloMap<double>& hb) {
    // Writes the faces with mask 1 and leaves the others alone; they hold 0 because icedyn fills
    // these fields before the outer loop. hdn has to match Hn1 here, which is why adjustpres runs
    // just before.
    auto& c = st.saved.icedyn;
    const auto& g = st.modgridm;
    const auto& d = st.modvaskvardyn;
    const auto& mw = st.modvaskvarhydrol.maskwater;
    const int ni = g.ni, nj = g.nj;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            if (d.masku(i, j) != 1) continue;
            const double A = hdn(i, j), B = hdn(i + 1, j);
            c.HU(i, j) = (Hn1(i, j) + Hn1(i + 1, j)) / 2.0;
            // Example: grounded ice 600 m thick on a bed at -500 m has its surface at 100 m. If
            // the ocean cell's surface is at 110 m, the thickness counted for it is 110 + 500 =
            // 610 m and the face gets 605 m, whatever the ocean cell's own thickness.
            if (B > A && mw(i, j) == 0 && mw(i + 1, j) == 1) {
                c.HU(i, j) = (Hn1(i, j) + B - hb(i, j)) / 2.0;
            } else if (B < A && mw(i, j) == 1 && mw(i + 1, j) == 0) {
                c.HU(i, j) = (Hn1(i + 1, j) + A - hb(i + 1, j)) / 2.0;
            }
            c.DHSU(i, j) = (B - A) / g.dxu(i, j);
            // Positive where the surface rises with i, so the flow it drives has the opposite
            // sign. A slope of 0.001 under 1000 m of ice gives 8927.1 Pa.
            c.DFU(i, j) = kRhoG * c.HU(i, j) * c.DHSU(i, j);
        }
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (d.maskv(i, j) != 1) continue;
            const double A = hdn(i, j), B = hdn(i, j + 1);
            c.HV(i, j) = (Hn1(i, j) + Hn1(i, j + 1)) / 2.0;
            if (B > A && mw(i, j) == 0 && mw(i, j + 1) == 1) {
                c.HV(i, j) = (Hn1(i, j) + B - hb(i, j)) / 2.0;
            } else if (B < A && mw(i, j) == 1 && mw(i, j + 1) == 0) {
                c.HV(i, j) = (Hn1(i, j + 1) + A - hb(i, j + 1)) / 2.0;
            }
            c.DHSV(i, j) = (B - A) / g.dyv(i, j);
            c.DFV(i, j) = kRhoG * c.HV(i, j) * c.DHSV(i, j);
        }
}

// Numbers the shelf-flow unknowns row by row from the north, west to east,
// the u face of a position before its v face: faces with water under both
// cells or a local sliding speed crh |driving stress|^powb above 30 m/yr.
// Only faces that carry flow qualify, so the count stays within the
// system's capacity NNDIM (saved.hpp) on every grid.
std::int32_t number_unknowns(ModelState& st) {
    // Index 0 in muind or mvind means the face is not an unknown; the others run from 1 to the
    // returned count without gaps. Reads DFU and DFV, so driving_stress must have run for the same
    // pass. A face can change sides between outer passes as its driving stress changes.
    auto& c = st.saved.icedyn;
    auto& d = st.modvaskvardyn;
    const auto& hy = st.modvaskvarhydrol;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const std::int32_t powb = st.modbeddrag.powb;
    d.muind.fill(0);
    d.mvind.fill(0);
    std::int32_t n = 0;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            // Example for the sliding test with powb 2 and crhu 2e-9: a stress of 1e5 Pa gives 20
            // m/yr and the face stays shallow-ice, while 1.5e5 Pa gives 45 m/yr and makes it
            // shelf-flow.
            if (d.masku(i, j) == 1 && ((hy.hw(i, j) > 0.0 && hy.hw(std::min(i + 1, ni), j) > 0.0) ||
                                       hy.crhu(i, j) * ipow(std::fabs(c.DFU(i, j)), powb) > kSsaCrit)) {
                d.muind(i, j) = ++n;
            }
            if (d.maskv(i, j) == 1 && ((hy.hw(i, j) > 0.0 && hy.hw(i, std::min(j + 1, nj)) > 0.0) ||
                                       hy.crhv(i, j) * ipow(std::fabs(c.DFV(i, j)), powb) > kSsaCrit)) {
                d.mvind(i, j) = ++n;
            }
        }
    return n;
}

// The largest velocity change of a pass over the faces 0..ni, 0..nj. A NaN
// change is passed over, as the running maximum of the faces one by one
// does; two faces of a row are taken at a time.
double velocity_change(const FaceMap<double>& u, const FaceMap<double>& v, const FaceMap<double>& uprev,
                       const FaceMap<double>& vprev, int ni, int nj) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d mu = _mm_setzero_pd(), mv = _mm_setzero_pd();
    double d = 0.0;
    const int n = ni + 1;
    for (int j = 0; j <= nj; ++j) {
        const double* pu = &u(0, j);
        const double* pv = &v(0, j);
        const double* qu = &uprev(0, j);
        const double* qv = &vprev(0, j);
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            // max(x, m) keeps m where x is NaN.
            mu = _mm_max_pd(_mm_and_pd(_mm_sub_pd(_mm_loadu_pd(pu + i), _mm_loadu_pd(qu + i)), magnitude), mu);
            mv = _mm_max_pd(_mm_and_pd(_mm_sub_pd(_mm_loadu_pd(pv + i), _mm_loadu_pd(qv + i)), magnitude), mv);
        }
        for (; i < n; ++i) d = std::max({d, std::fabs(pu[i] - qu[i]), std::fabs(pv[i] - qv[i])});
    }
    alignas(16) double lanes[4];
    _mm_store_pd(lanes, mu);
    _mm_store_pd(lanes + 2, mv);
    return std::max({d, lanes[0], lanes[1], lanes[2], lanes[3]});
}

// Every velocity limited to +-vmax; a NaN stays.
void clamp_velocities(FaceMap<double>& u, FaceMap<double>& v, int ni, int nj) {
    const __m128d hi = _mm_set1_pd(kVmax), lo = _mm_set1_pd(-kVmax);
    for (auto* f : {&u, &v})
        for (int j = 1; j <= nj; ++j) {
            double* p = &(*f)(1, j);
            int i = 0;
            // max(lo, x) and min(hi, x) return x where x is NaN.
            for (; i + 2 <= ni; i += 2) _mm_storeu_pd(p + i, _mm_min_pd(hi, _mm_max_pd(lo, _mm_loadu_pd(p + i))));
            for (; i < ni; ++i) p[i] = std::clamp(p[i], -kVmax, kVmax);
        }
}

// The thickness of the next pass, the mean of the start and the new
// thickness, and the largest change of the new thickness from the previous
// pass (a NaN change passed over, as the running maximum cell by cell
// does); two cells of a row at a time.
double mean_thickness(HaloMap<double>& Hn1, const HaloMap<double>& H1, const HaloMap<double>& H0,
                      const HaloMap<double>& H1prev, int ni, int nj) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d two = _mm_set1_pd(2.0);
    __m128d m = _mm_setzero_pd();
    double d = 0.0;
    for (int j = 1; j <= nj; ++j) {
        double* h = &Hn1(1, j);
        const double* h1 = &H1(1, j);
        const double* h0 = &H0(1, j);
        const double* hp = &H1prev(1, j);
        int i = 0;
        for (; i + 2 <= ni; i += 2) {
            const __m128d a = _mm_loadu_pd(h1 + i);
            _mm_storeu_pd(h + i, _mm_div_pd(_mm_add_pd(a, _mm_loadu_pd(h0 + i)), two));
            m = _mm_max_pd(_mm_and_pd(_mm_sub_pd(a, _mm_loadu_pd(hp + i)), magnitude), m);
        }
        for (; i < ni; ++i) {
            h[i] = (h1[i] + h0[i]) / 2.0;
            d = std::max(d, std::fabs(h1[i] - hp[i]));
        }
    }
    alignas(16) double lanes[2];
    _mm_store_pd(lanes, m);
    return std::max({d, lanes[0], lanes[1]});
}

// One call's state of the shelf-flow solves.
struct SolveCall {
    ModelState& st;
    const ShelfSolvers& solvers;
    FaceMap<double>& ud;
    FaceMap<double>& vd;
    // Unknowns of the current outer pass; icedyn sets it from number_unknowns before any solve of
    // that pass.
    std::int32_t n = 0;
    std::int32_t flag = 0;  // 0 at the start of the call; 2 after a fallback

    // Solves for u, v; false when the failure fails the step.
    bool solve(FaceMap<double>& u, FaceMap<double>& v, std::int32_t p, std::int32_t po) {
        // Tries the sparse solver, then the sparse solver again, then the SOR solver, each writing
        // into the same u and v. flag is both input and result of the solvers and is kept between
        // solves, so a fallback in one solve is still visible to the next one of the call.
        auto& c = st.saved.icedyn;
        const auto& d = st.modvaskvardyn;
        const auto sparse = [&] {
            solvers.sparse(st, u, v, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.HU, c.HV, c.DHSU, c.DHSV,
                           c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, ud, vd, d.muind, d.mvind, n, p, po, flag);
        };
        const auto sor = [&] {
            solvers.sor(st, u, v, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.HU, c.HV, c.DHSU, c.DHSV,
                        c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, ud, vd, d.muind, d.mvind, p, po, flag);
        };
        // A grid of a single row or column is one tridiagonal system (the
        // grid set-up accepts no such grid).
        if (st.modgridm.nj == 1) {
            // With one row no v face carries flow, so n counts u faces alone. This path sets no
            // flag and cannot fail the step.
            dotridia(st, u, c.USCHOOF, c.FSCHOOFU, c.HU, c.DHSU, c.COEF1, c.COEFBU, ud, d.muind, n);
            return true;
        }
        if (st.modgridm.ni == 1) {
            dotridia2(st, v, c.VSCHOOF, c.FSCHOOFV, c.HV, c.DHSV, c.COEF1, c.COEFBV, vd, d.mvind, n);
            return true;
        }
        sparse();
        if (flag == 0) return true;
        if (flag == 1) {
            sparse();  // flag 1 makes it use GMRES
            if (flag == 0) return true;
        }
        // Reached when the sparse solver has not ended with flag 0. From here on 1 alone means
        // failure, so any other value after the SOR call is taken as success.
        flag = 2;
        sor();
        if (flag != 1) return true;
        ++c.ICNTSFAIL;
        // The failure is counted in every case, but stops the step only if both switches are 1.
        // hybridicestep sets iletfail to 0 for candidate steps under 0.025 yr; the run then goes
        // on with the velocities the solvers left.
        if (st.modvaskvardyn.idies == 1 && st.modvaskvardyn.iletfail == 1) return false;
        flag = 2;
        return true;
    }
};

}  // namespace

// The pair lives as long as the program, so the reference can be kept. icedyn takes the solvers as
// an argument, which lets a caller put in others without touching SolveCall.
const ShelfSolvers& model_shelf_solvers() {
    static constexpr ShelfSolvers kModel{&dosparse, &dosparse_sor};
    return kModel;
}

void icedyn(ModelState& st, HaloMap<double>& Hn1, HaloMap<double>& hdn, FaceMap<double>& uat, FaceMap<double>& vat,
            FaceMap<double>& ub, FaceMap<double>& vb, FaceMap<double>& ud, FaceMap<double>& vd, FaceMap<double>& uiz,
            FaceMap<double>& viz, const HaloMap<double>& hb, const HaloMapK<double>& sealev, std::int32_t ki,
            const CellMap<double>& agd, double time, double delt, std::int32_t& ierr, std::int32_t Icheck,
            const ShelfSolvers& solvers) {
    auto& c = st.saved.icedyn;
    auto& d = st.modvaskvardyn;
    auto& hy = st.modvaskvarhydrol;
    const auto& arhap = st.modvaskvartherm.arhap;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const int out = fio::kStdout;

    ierr = 0;
    SolveCall sc{st, solvers, ud, vd};
    if (nint(100.0 * std::fabs(time)) % 5000 == 0) {
        fio::write_fmt(out, "('icntAfail, icntSfail, icntCfail: ',3(1X,I8))", {c.ICNTAFAIL, c.ICNTSFAIL, c.ICNTCFAIL});
    }
    if (Icheck != 111) outerri("interface error on icedyn call, Icheck:", Icheck);
    if (c.ISTART == 1) {
        if (st.modflags.ifhead == 1) banner(st);
        c.ISTART = 0;
    }

    close_front_faces(st, Hn1, hdn);
    d.heath.fill(0.0);
    d.siu.fill(0.0);
    d.siv.fill(0.0);
    d.sih.fill(0.0);

    // Of the vertical integral tables the core reads only the whole-column
    // values.
    satable_dyn_columns(st, c.S1A0, c.S1B0, c.S2A0, c.S2B0, st.modvaskvartherm.arh);

    clear_outer_ring(Hn1, ni, nj);
    int nice = 0;
    c.MASKH.fill(0);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if (Hn1(i, j) > 0.0) {
                c.MASKH(i, j) = 1;
                ++nice;
            }
    c.MASKC.fill(0);
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni - 1; ++i)
            c.MASKC(i, j) = c.MASKH(i, j) * c.MASKH(i + 1, j) * c.MASKH(i, j + 1) * c.MASKH(i + 1, j + 1);

    // Faces that carry flow: both cells with ice, or ice flowing out of its
    // cell into an empty one with a strictly lower pressure surface.
    const auto carries = [&](int i1, int j1, int i2, int j2) {
        const int m1 = c.MASKH(i1, j1), m2 = c.MASKH(i2, j2);
        if (m1 == 1 && m2 == 1) return true;
        if (m1 == 1 && m2 == 0) return hdn(i1, j1) > hdn(i2, j2);
        if (m1 == 0 && m2 == 1) return hdn(i2, j2) > hdn(i1, j1);
        return false;
    };
    d.masku.fill(0);
    d.maskv.fill(0);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) d.masku(i, j) = carries(i, j, i + 1, j) ? 1 : 0;
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) d.maskv(i, j) = carries(i, j, i, j + 1) ? 1 : 0;

    c.HU.fill(0.0);
    c.HV.fill(0.0);
    c.DHSU.fill(0.0);
    c.DHSV.fill(0.0);
    c.LHSU.fill(0.0);
    c.LHSV.fill(0.0);
    c.DFU.fill(0.0);
    c.DFV.fill(0.0);
    d.dbu.fill(0.0);
    d.dbv.fill(0.0);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (d.masku(i, j) == 0) {
                uat(i, j) = 0.0;
                ud(i, j) = 0.0;
                uiz(i, j) = 0.0;
                ub(i, j) = 0.0;
            }
            if (d.maskv(i, j) == 0) {
                vat(i, j) = 0.0;
                vd(i, j) = 0.0;
                viz(i, j) = 0.0;
                vb(i, j) = 0.0;
            }
        }
    // The first velocity iteration starts from the closed velocities.
    c.UAGRID = uat;
    c.VAGRID = vat;

    auto& mw = hy.maskwater;
    if (nice == 0) {
        // No ice: the net balance alone, negative results clipped.
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const double hnew = Hn1(i, j) + agd(i, j) * delt;
                if (hnew < 0.0) {
                    c.BUDGNEG(i, j) = -hnew / delt;
                    Hn1(i, j) = 0.0;
                } else {
                    c.BUDGNEG(i, j) = 0.0;
                    Hn1(i, j) = hnew;
                }
            }
    } else {
        findwater(st, hy.hw, mw, hy.indlake, hy.npoilake, hy.nlake, Hn1, hb, sealev, 111);
        double dU = 0.0, dH = 0.0;
        int qpasses = 0;  // passes of the last second velocity iteration
        // The membrane heating and stress of every ice cell are read after
        // the core only as the last setcoefs call leaves them: they are
        // worked out once, for that call, on every way out of the iteration.
        bool coefs_set = false;
        const auto heating = [&] {
            if (coefs_set) setcoefs_heating(st, d.heath, d.sih, c.MASKH, arhap);
        };
        for (int po = 1; po <= kNiterc; ++po) {
            adjustpres(st, mw, hy.indlake, hy.npoilake, hy.nlake, Hn1, hb, hy.hw, hdn, sealev, 111);
            driving_stress(st, Hn1, hdn, hb);
            if (po == 1) {
                c.H0 = Hn1;
                c.H1 = Hn1;
                c.HU0 = c.HU;
                c.HV0 = c.HV;
                c.DHSU0 = c.DHSU;
                c.DHSV0 = c.DHSV;
                c.DFU0 = c.DFU;
                c.DFV0 = c.DFV;
            }
            c.H1PREV = c.H1;
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i)
                    if (mw(i, j) == 1 && Hn1(i, j) < kThinFloat / delt) Hn1(i, j) = 0.0;

            sc.n = number_unknowns(st);
            c.USCHOOF.fill(0.0);
            c.VSCHOOF.fill(0.0);
            c.FSCHOOFU.fill(0.0);
            c.FSCHOOFV.fill(0.0);
            c.THETAU.fill(-1.0);
            c.THETAV.fill(-1.0);
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni - 1; ++i)
                    if (d.muind(i, j) == 0) c.UAGRID(i, j) = uat(i, j);
            for (int j = 1; j <= nj - 1; ++j)
                for (int i = 1; i <= ni; ++i)
                    if (d.mvind(i, j) == 0) c.VAGRID(i, j) = vat(i, j);

            // First velocity iteration, on UAGRID / VAGRID.
            if (sc.n > 0) {
                for (int p = 1; p <= kNitera; ++p) {
                    c.UAPREV = c.UAGRID;
                    c.VAPREV = c.VAGRID;
                    setcoefs(st, c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, c.MASKH, arhap, Hn1, d.hbsd, hy.hw, d.masku,
                             d.maskv, c.UAGRID, c.VAGRID, ud, vd, hy.fracgu, hy.fracgv, uiz, viz, d.sih, d.siu, d.siv,
                             c.HU, c.HV, hy.crhu, hy.crhv, d.muind, d.mvind, c.MASKC, p);
                    coefs_set = true;
                    if (!sc.solve(c.UAGRID, c.VAGRID, p, po)) {
                        heating();
                        ierr = 1;
                        fio::write_list(out, {"sparse 1 ITERASCH fail"});
                        return;
                    }
                    clamp_velocities(c.UAGRID, c.VAGRID, ni, nj);
                    dU = velocity_change(c.UAGRID, c.VAGRID, c.UAPREV, c.VAPREV, ni, nj);
                    if (dU < kDelCritA) break;
                }
            }

            schoofgl(st, c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, c.THETAU, c.THETAV, Hn1, hdn, hb, d.fedge, mw,
                     arhap, c.S2A0, c.S2B0, d.siu, d.siv, c.LHSU, c.LHSV, hy.crhu, hy.crhv, c.DFU, c.DFV, c.HU, c.HV,
                     d.masku, d.maskv, d.muind, d.mvind, hy.fracgu, hy.fracgv, c.UAGRID, c.VAGRID, ud, vd, sealev,
                     ki, kVmax);

            // Second velocity iteration, on uat / vat, with the grounding-line
            // velocities blended in.
            if (sc.n > 0) {
                for (int q = 1; q <= kNitera; ++q) {
                    qpasses = q;
                    c.UAPREV = uat;
                    c.VAPREV = vat;
                    setcoefs(st, c.COEF1, c.COEF2, c.COEFBU, c.COEFBV, c.MASKH, arhap, Hn1, d.hbsd, hy.hw, d.masku,
                             d.maskv, uat, vat, ud, vd, hy.fracgu, hy.fracgv, uiz, viz, d.sih, d.siu, d.siv, c.HU,
                             c.HV, hy.crhu, hy.crhv, d.muind, d.mvind, c.MASKC, q);
                    coefs_set = true;
                    if (!sc.solve(uat, vat, q, po)) {
                        heating();
                        ierr = 1;
                        fio::write_list(out, {"sparse 2 ITERA fail"});
                        return;
                    }
                    clamp_velocities(uat, vat, ni, nj);
                    dU = velocity_change(uat, vat, c.UAPREV, c.VAPREV, ni, nj);
                    if (dU < kDelCritA) break;
                }
                if (!(dU < kDelCritA)) {
                    ++c.ICNTAFAIL;
                    if (d.idiea == 1 && d.iletfail == 1) {
                        heating();
                        ierr = 1;
                        fio::write_fmt(out, "('convA: ',F7.2,2(1X,F9.3),2(1X,I2))", {time / 1000.0, dU, dH, kNitera, po});
                        return;
                    }
                }
            }

            // Basal drag: the driving stress at shallow-ice faces, the drag of
            // the shelf-flow solution at shelf-flow faces.
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni - 1; ++i) {
                    if (d.muind(i, j) == 0) {
                        d.dbu(i, j) = d.masku(i, j) == 1 ? c.DFU(i, j) : 0.0;
                        c.LHSU(i, j) = 0.0;
                    } else {
                        d.dbu(i, j) = -(uat(i, j) - ud(i, j)) * c.COEFBU(i, j);
                        c.LHSU(i, j) = c.DFU(i, j) - d.dbu(i, j);
                    }
                }
            for (int j = 1; j <= nj - 1; ++j)
                for (int i = 1; i <= ni; ++i) {
                    if (d.mvind(i, j) == 0) {
                        d.dbv(i, j) = d.maskv(i, j) == 1 ? c.DFV(i, j) : 0.0;
                        c.LHSV(i, j) = 0.0;
                    } else {
                        d.dbv(i, j) = -(vat(i, j) - vd(i, j)) * c.COEFBV(i, j);
                        c.LHSV(i, j) = c.DFV(i, j) - d.dbv(i, j);
                    }
                }

            icestep(st, c.H0, c.H1, mw, c.HU0, c.HV0, c.DHSU0, c.DHSV0, c.DFU0, c.DFV0, c.LHSU, c.LHSV, c.S1A0,
                    c.S1B0, c.S2A0, c.S2B0, d.siu, d.siv, hy.crhu, hy.crhv, ud, vd, uiz, viz, ub, vb, uat, vat,
                    c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, d.masku, d.maskv, d.muind, d.mvind, c.MEDGEU,
                    c.MEDGEV, delt, kVmax);

            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i) {
                    c.H1(i, j) = c.H1(i, j) + agd(i, j) * delt;
                    if (c.H1(i, j) < 0.0) {
                        c.BUDGNEG(i, j) = -c.H1(i, j) / delt;
                        c.H1(i, j) = 0.0;
                    } else {
                        c.BUDGNEG(i, j) = 0.0;
                    }
                }
            clear_outer_ring(c.H1, ni, nj);
            dH = mean_thickness(Hn1, c.H1, c.H0, c.H1PREV, ni, nj);
            if (dH < kDelCritC) break;
            if (po == kNiterc) {
                ++c.ICNTCFAIL;
                if (d.idiec == 1 && d.iletfail == 1) {
                    heating();
                    ierr = 1;
                    fio::write_fmt(out, "('convC: ',F7.2,2(1X,F9.4),2(1X,I2))", {time / 1000.0, dU, dH, qpasses, kNiterc});
                    return;
                }
            }
        }

        heating();
        Hn1 = c.H1;

        // Basal frictional heating, except where water lies under both cells.
        c.HEATBU.fill(0.0);
        c.HEATBV.fill(0.0);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni - 1; ++i)
                if (d.masku(i, j) == 1 && !(hy.hw(i, j) > 0.0 && hy.hw(i + 1, j) > 0.0))
                    c.HEATBU(i, j) = std::fabs(d.dbu(i, j) * ub(i, j));
        for (int j = 1; j <= nj - 1; ++j)
            for (int i = 1; i <= ni; ++i)
                if (d.maskv(i, j) == 1 && !(hy.hw(i, j) > 0.0 && hy.hw(i, j + 1) > 0.0))
                    c.HEATBV(i, j) = std::fabs(d.dbv(i, j) * vb(i, j));
        d.heatb.fill(0.0);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i)
                if (c.MASKH(i, j) == 1)
                    d.heatb(i, j) = (c.HEATBU(i - 1, j) + c.HEATBU(i, j) + c.HEATBV(i, j - 1) + c.HEATBV(i, j)) / 2.0;
    }

    // The end of both paths: vanishing ice removed, the ocean mask and the
    // pressure surface of the new thickness, thin floating ice removed and
    // the mass each cell took.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if (Hn1(i, j) < 1e-10) Hn1(i, j) = 0.0;
    findwater(st, hy.hw, mw, hy.indlake, hy.npoilake, hy.nlake, Hn1, hb, sealev, 111);
    adjustpres(st, mw, hy.indlake, hy.npoilake, hy.nlake, Hn1, hb, hy.hw, hdn, sealev, 111);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (mw(i, j) == 1 && Hn1(i, j) < kThinFloat / delt) Hn1(i, j) = 0.0;
            d.budgcons(i, j) = agd(i, j) + c.BUDGNEG(i, j);
        }
}

}  // namespace ice
