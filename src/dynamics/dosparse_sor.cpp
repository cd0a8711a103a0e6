/*
 * Repeats relaxation sweeps over u and v until the largest relative change of one sweep drops
 * below a criterion chosen from p and po. A sweep updates the u faces in two colours, then the v
 * faces, so the v rows already see the new u. Each update solves its own row for the face's
 * velocity, over-relaxes it and records the change in the shared dmax, which the driver clears
 * before every sweep. The checkerboard, the sweep count and a warning counter stay in the saved
 * state between calls.
 */
#include "dynamics/dosparse_sor.hpp"

#include <algorithm>
#include <cmath>

#include "dynamics/shelfrows.hpp"
#include "fio/fio.hpp"

namespace ice {

namespace {

// Largest relative change of a velocity in one sweep that ends the solve:
// the first velocity pass of the first outer pass, the others, the last pass
// of the last outer pass; and the largest change accepted from a solve that
// has swept long enough.
constexpr double kCritWide = 0.1;
constexpr double kCrit = 0.02;
constexpr double kCritFin = 0.01;
constexpr double kCritPoor = 0.04;
constexpr int kMinSweeps = 10;
constexpr int kMinPoorSweeps = 90;
constexpr int kMaxSweeps = 800;

// Holds references only, so the sweeps write straight into the caller's u and v; dmax is the sole
// result passed between the colour passes.
struct Sweep {
    const ModGridm& g;
    const ShelfFields& f;
    FaceMap<double>& u;
    FaceMap<double>& v;
    double r0;
    double dmax = 0.0;

    // The relaxed, blended update of one velocity. A NaN change becomes the
    // sweep's largest change and stays so whatever finite changes follow in
    // the sweep: it never passes a criterion, so a field with a NaN is never
    // reported converged.
    double relax(double star, double w, double imposed, double old) {
        // The relaxation fades to 1 as the weight w of the imposed velocity grows: at w = 1 the
        // old value drops out and the face takes the imposed velocity exactly. With r0 = 1.55, w =
        // 0, old 100 and star 110 the result is 1.55 * 110 - 0.55 * 100 = 115.5.
        const double r = r0 * (1.0 - w) + w;
        const double unew = r * ((1.0 - w) * star + w * imposed) + (1.0 - r) * old;
        // The floor of 1.0 makes the measure absolute for slow faces, so velocities near zero
        // neither divide by zero nor hold up convergence.
        const double d = std::fabs(unew - old) / std::max(std::fabs(old), 1.0);
        if (!(d <= dmax) && !std::isnan(dmax)) dmax = d;
        return unew;
    }

    void u_faces(const CellMap<i32>& colour, int c) {
        const int nj = g.nj;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= g.ni - 1; ++i) {
                // The four u neighbours have the other colour, so the order of faces within one
                // colour does not affect the result.
                if (f.muind(i, j) <= 0 || colour(i, j) != c) continue;
                const URow a = u_row(g, f, i, j);
                const double beta = f.coefbu(i, j);
                // The row solved for its own velocity: neighbour couplings, cross terms in v,
                // driving stress and drag towards ud, over the sum of the diagonal parts. In row
                // nj the missing neighbour is replaced by the face's own old value.
                const double star =
                    (a.aE * u(i + 1, j) + a.aW * u(i - 1, j) + a.aS * u(i, std::min(j + 1, nj)) + a.aN * u(i, j - 1) +
                     a.bE * (v(i + 1, j) - v(i + 1, j - 1)) - a.bW * (v(i, j) - v(i, j - 1)) +
                     a.cS * (v(i + 1, j) - v(i, j)) - a.cN * (v(i + 1, j - 1) - v(i, j - 1)) -
                     kIceWeight * f.hu(i, j) * f.dhsu(i, j) + beta * f.ud(i, j)) /
                    (beta + a.aE + a.aW + a.aS + a.aN);
                u(i, j) = relax(star, f.fschoofu(i, j), f.uschoof(i, j), u(i, j));
            }
    }

    void v_faces(const CellMap<i32>& colour, int c) {
        const int ni = g.ni;
        for (int j = 1; j <= g.nj - 1; ++j)
            for (int i = 1; i <= ni; ++i) {
                if (f.mvind(i, j) <= 0 || colour(i, j) != c) continue;
                const VRow a = v_row(g, f, i, j);
                const double beta = f.coefbv(i, j);
                // Mirror of the u row with the axes exchanged; here the clamp acts on the last
                // column, ni.
                const double star =
                    (a.aS * v(i, j + 1) + a.aN * v(i, j - 1) + a.aE * v(std::min(i + 1, ni), j) + a.aW * v(i - 1, j) +
                     a.bS * (u(i, j + 1) - u(i - 1, j + 1)) - a.bN * (u(i, j) - u(i - 1, j)) +
                     a.cE * (u(i, j + 1) - u(i, j)) - a.cW * (u(i - 1, j + 1) - u(i - 1, j)) -
                     kIceWeight * f.hv(i, j) * f.dhsv(i, j) + beta * f.vd(i, j)) /
                    (beta + a.aS + a.aN + a.aE + a.aW);
                v(i, j) = relax(star, f.fschoofv(i, j), f.vschoof(i, j), v(i, j));
            }
    }
};

}  // namespace

void dosparse_sor(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& uschoof,
                  const FaceMap<double>& vschoof, const FaceMap<double>& fschoofu, const FaceMap<double>& fschoofv,
                  const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& dhsu,
                  const FaceMap<double>& dhsv, const CellMap<double>& coef1, const FaceMap<double>& coef2,
                  const FaceMap<double>& coefbu, const FaceMap<double>& coefbv, const FaceMap<double>& ud,
                  const FaceMap<double>& vd, const FaceMap<i32>& muind, const FaceMap<i32>& mvind, i32 p, i32 po,
                  i32& flag) {
    auto& s = st.saved.dosparse_sor;
    const auto& g = st.modgridm;
    // Filled by position from many maps of the same type, so a swapped pair would go unnoticed by
    // the compiler.
    const ShelfFields f{uschoof, vschoof, fschoofu, fschoofv, hu,     hv,     dhsu,  dhsv,
                        coef1,   coef2,   coefbu,   coefbv,   ud,     vd,     muind, mvind};
    const double r0 = flag == 2 ? 1.4 : 1.55;

    if (s.ISTART == 1) {
        fio::write_list(fio::kStdout, {"dosparse_sor first call: rfacSOR:", r0, ",NITERSURMAX:", kMaxSweeps});
        fio::write_fmt(fio::kStdout, "('dosparse_sor DUCRITw, DUCRIT, DUCRITfin, DUCRITpoor:',4(1X,F5.3))",
                       {kCritWide, kCrit, kCritFin, kCritPoor});
        // Cell (1,1) gets colour 0 and (2,1) colour 1. The pattern is built once, over the ni by
        // nj cells of the first call.
        for (int j = 1; j <= g.nj; ++j)
            for (int i = 1; i <= g.ni; ++i) s.MCHECK(i, j) = (i + j) % 2;
        s.ISTART = 0;
    }

    const double crit = (po == 1 && p == 1) ? kCritWide : (po == 2 && p == 2) ? kCritFin : kCrit;
    const bool final_stage = po == 2 && p == 2;
    Sweep sw{g, f, u, v, r0};
    double dprev = 0.0;
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        s.ITERSUR = sweep;
        dprev = sw.dmax;
        // Must restart at zero, or an earlier large change would hide that this sweep has
        // converged.
        sw.dmax = 0.0;
        sw.u_faces(s.MCHECK, 0);
        sw.u_faces(s.MCHECK, 1);
        sw.v_faces(s.MCHECK, 0);
        sw.v_faces(s.MCHECK, 1);
        const double dmax = sw.dmax;
        if (dmax < crit) {
            // A small change in the first sweeps is not trusted: the test has to hold at sweep 10
            // or later.
            if (sweep >= kMinSweeps) return;
            continue;
        }
        // With the criterion 0.02, a change of 0.03 is accepted from sweep 90 on, and flag stays
        // as for full convergence. NaN fails both comparisons and runs on to the failure exit.
        if (crit != kCritWide && dmax < kCritPoor && sweep >= kMinPoorSweeps) {
            if (final_stage) {
                // Counts across calls, so only every twentieth poor final solve is reported.
                s.ICONVWARN += 1;
                if (s.ICONVWARN >= 20) {
                    fio::write_fmt(fio::kStdout, "('doSPARSE poor convergence: zdumax, itersur:',F5.3,1X,I3)",
                                   {dmax, sweep});
                    s.ICONVWARN = 0;
                }
            }
            return;
        }
    }
    if (po == 2)
        fio::write_fmt(fio::kStdout, "('sparse_sor fail: DUCRIT,zdumax2, zdumax0, zdumax,rFacSOR ',4(G11.4,1X),F4.2)",
                       {kCrit, dprev, sw.dmax, sw.dmax, r0});
    flag = flag == 2 ? 1 : 2;
}

}  // namespace ice
