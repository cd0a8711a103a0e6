#include "dynamics/dosparse.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "dynamics/shelfrows.hpp"
#include "fio/fio.hpp"
#include "solver/krylov.hpp"
#include "state/errors.hpp"

namespace ice {

namespace {

// Tolerances on the relative true residual: the first velocity pass of the
// first outer pass, the last pass of the last outer pass, the others, and
// the largest stopping value accepted from a solve that ran out of
// iterations.
constexpr double kTolWide = 4e-5;
constexpr double kTolMid = 2e-5;
constexpr double kTolFin = 1e-5;
constexpr double kTolPoor = 5e-5;
constexpr i32 kItmax = 160;
constexpr i32 kLowOmegaSolves = 32;  // solves of a GMRES period
constexpr i32 kHardSolve = 100;      // iterations above which a solve counts as hard
constexpr double kOmegaBicgstab = 1.55;
constexpr double kOmegaGmres = 1.45;
constexpr double kOmegaAfterFailure = 1.37;

// The storage holds the largest system the grid allows, with the work space
// of its deepest accelerator.
static_assert(solver::workspace_size(NNDIM, kShelfEntries,
                                     {solver::Accelerator::gmres, kItmax, kTolFin, kShelfGmresDepth, 1.0}) <=
              static_cast<std::size_t>(kShelfWorkReals));
static_assert(solver::workspace_size(NNDIM, kShelfEntries, {solver::Accelerator::bicgstab, kItmax, kTolFin, 0, 1.0}) <=
              static_cast<std::size_t>(kShelfWorkReals));
static_assert(solver::index_workspace_size(NNDIM, kShelfEntries) <= static_cast<std::size_t>(kShelfWorkInts));

// Row k of the system: the diagonal and right-hand side, then each coupling
// in its entry m, stored when the neighbour face has an unknown, else taken
// into the right-hand side with the neighbour's current value.
struct RowBuilder {
    DosparseSaved& s;
    int k;
    double r;
    void couple(int m, double coef, i32 col, double current) {
        if (col > 0) {
            s.COEF(k, m) = coef;
            s.JCOEF(k, m) = col;
        } else {
            r = r - coef * current;
        }
    }
    // The grounding-line blend with weight w: the row becomes
    // (1 - w) (its equation) + w D (u - imposed), so w = 1 imposes the velocity.
    void finish(double d, double w, double imposed) {
        s.COEF(k, 1) = d;
        s.JCOEF(k, 1) = k;
        if (w > 0.0) {
            r = (1.0 - w) * r + w * imposed * d;
            for (int m = 2; m <= kShelfEntries; ++m)
                if (s.JCOEF(k, m) != 0) s.COEF(k, m) = s.COEF(k, m) * (1.0 - w);
        }
        s.RHS(k) = r;
    }
};

// A neighbour face beyond the face grid (the v face east of column 160, the
// u face south of row 160) has no unknown and no velocity: its coupling
// adds nothing. The hybrid core never numbers faces on the outer ring, so a
// run does not meet it.
struct Faces {
    const FaceMap<i32>& num;
    const FaceMap<double>& vel;
    i32 unknown(int i, int j) const { return i > kFace.hi || j > kFace.hi ? 0 : num(i, j); }
    double value(int i, int j) const { return i > kFace.hi || j > kFace.hi ? 0.0 : vel(i, j); }
};

// Each row also takes its initial guess: the current velocity of its face
// (the result of the previous pass or step), whatever its grounding-line
// weight.
void assemble(ModelState& st, const FaceMap<double>& u, const FaceMap<double>& v, const ShelfFields& f) {
    DosparseSaved& s = st.saved.dosparse;
    const auto& g = st.modgridm;
    const Faces fu{f.muind, u}, fv{f.mvind, v};
    for (int j = 1; j <= g.nj; ++j) {
        for (int i = 1; i <= g.ni; ++i) {
            if (const i32 k = f.muind(i, j); k > 0) {
                s.VECU(k) = u(i, j);
                const URow a = u_row(g, f, i, j);
                const double beta = f.coefbu(i, j);
                const double d = -(a.aE + a.aW + a.aS + a.aN) - beta;
                RowBuilder b{s, k, kIceWeight * f.hu(i, j) * f.dhsu(i, j) - f.ud(i, j) * beta};
                auto cu = [&](int m, double c, int ii, int jj) { b.couple(m, c, fu.unknown(ii, jj), fu.value(ii, jj)); };
                auto cv = [&](int m, double c, int ii, int jj) { b.couple(m, c, fv.unknown(ii, jj), fv.value(ii, jj)); };
                cu(2, a.aE, i + 1, j);
                cu(3, a.aW, i - 1, j);
                cu(4, a.aS, i, j + 1);
                cu(5, a.aN, i, j - 1);
                cv(6, a.bE + a.cS, i + 1, j);
                cv(7, -(a.bE + a.cN), i + 1, j - 1);
                cv(8, -(a.cS + a.bW), i, j);
                cv(9, a.cN + a.bW, i, j - 1);
                b.finish(d, f.fschoofu(i, j), f.uschoof(i, j));
            }
            if (const i32 k = f.mvind(i, j); k > 0) {
                s.VECU(k) = v(i, j);
                const VRow a = v_row(g, f, i, j);
                const double beta = f.coefbv(i, j);
                const double d = -(a.aS + a.aN + a.aE + a.aW) - beta;
                RowBuilder b{s, k, kIceWeight * f.hv(i, j) * f.dhsv(i, j) - f.vd(i, j) * beta};
                auto cu = [&](int m, double c, int ii, int jj) { b.couple(m, c, fu.unknown(ii, jj), fu.value(ii, jj)); };
                auto cv = [&](int m, double c, int ii, int jj) { b.couple(m, c, fv.unknown(ii, jj), fv.value(ii, jj)); };
                cv(2, a.aS, i, j + 1);
                cv(3, a.aN, i, j - 1);
                cv(4, a.aE, i + 1, j);
                cv(5, a.aW, i - 1, j);
                cu(6, a.bS + a.cE, i, j + 1);
                cu(7, -(a.bS + a.cW), i - 1, j + 1);
                cu(8, -(a.cE + a.bN), i, j);
                cu(9, a.cW + a.bN, i - 1, j);
                b.finish(d, f.fschoofv(i, j), f.vschoof(i, j));
            }
        }
    }
}

void banner() {
    fio::write_list(fio::kStdout, {"init of NSPCG solver"});
    fio::write_list(fio::kStdout,
                    {"NSPCG: TOLwide=", kTolWide, ", TOLm=", kTolMid, ", TOLfin=", kTolFin, "TOLpoor=", kTolPoor});
    fio::write_list(fio::kStdout, {"MaxITERLowOmega: ", kLowOmegaSolves, kOmegaGmres, kOmegaBicgstab});
    fio::write_list(fio::kStdout, {"NSCPG to low SORfactor  if > 100 iterations"});
}

void workspace_line() {
    fio::write_list(fio::kStdout, {"real,Int workspace sizes ", kShelfWorkReals, kShelfWorkInts});
}

// The solver layer's statuses map onto the cases this routine tells apart:
//   kConverged                       converged
//   kNotConverged                    not converged within the iteration limit;
//                                    accepted when the stopping value is small
//   kBadDiagonal, kNonFiniteInput,   not converged, never accepted: a system
//   kBreakdown, kNonFiniteIterate    the state has made unsolvable (a NaN
//                                    thickness or velocity, a face with neither
//                                    viscosity nor drag) fails like a poor solve,
//                                    so that the retry, the SOR fallback and the
//                                    step's retry with a shorter step follow
//   kBadArgument, kWorkTooSmall      an error of the storage or its sizes, which
//                                    no state can cause: the run stops
// The layer never warns, so the warning branch (a status above 1) cannot be
// reached with it; it is kept for a solver that does.
bool unusable_system(i32 status) {
    return status == solver::kBadDiagonal || status == solver::kNonFiniteInput || status == solver::kBreakdown ||
           status == solver::kNonFiniteIterate;
}

ShelfSolveOutcome run_solver(DosparseSaved& s, const ShelfSolveRequest& rq) {
    if (s.solve_hook) return s.solve_hook(rq, s);
    solver::Settings set;
    set.accelerator = rq.gmres == 1 ? solver::Accelerator::gmres : solver::Accelerator::bicgstab;
    set.itmax = rq.itmax;
    set.zeta = rq.zeta;
    set.ns1 = rq.ns1;
    set.omega = rq.omega;
    const std::size_t n = rq.n > 0 ? static_cast<std::size_t>(rq.n) : 0;
    const solver::PrimaryMatrix a{NNDIM, rq.n, kShelfEntries, s.COEF.data(), s.JCOEF.data()};
    const solver::Result r = solver::solve(a, std::span<const double>(s.RHS.data(), n),
                                           std::span<double>(s.VECU.data(), n), set, s.WKSP.flat(),
                                           s.IWKSP.flat());
    return {r.status, r.iterations, r.stop_value};
}

// Zeroes rows 1..rows of the matrix, the right-hand side and the solution.
void clear_rows(DosparseSaved& s, i32 rows) {
    if (rows < 1) return;
    for (int m = 1; m <= kShelfEntries; ++m) {
        std::ranges::fill(s.COEF.run(1, rows, m), 0.0);
        std::ranges::fill(s.JCOEF.run(1, rows, m), 0);
    }
    std::ranges::fill(s.RHS.run(1, rows), 0.0);
    std::ranges::fill(s.VECU.run(1, rows), 0.0);
}

bool solution_finite(const DosparseSaved& s, i32 n, double stop) {
    if (!std::isfinite(stop)) return false;
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(s.VECU(k))) return false;
    return true;
}

}  // namespace

void dosparse(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& uschoof,
              const FaceMap<double>& vschoof, const FaceMap<double>& fschoofu, const FaceMap<double>& fschoofv,
              const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& dhsu,
              const FaceMap<double>& dhsv, const CellMap<double>& coef1, const FaceMap<double>& coef2,
              const FaceMap<double>& coefbu, const FaceMap<double>& coefbv, const FaceMap<double>& ud,
              const FaceMap<double>& vd, const FaceMap<i32>& muind, const FaceMap<i32>& mvind, i32 n, i32 p,
              i32 po, i32& flag) {
    DosparseSaved& s = st.saved.dosparse;
    const auto& g = st.modgridm;
    const ShelfFields f{uschoof, vschoof, fschoofu, fschoofv, hu,     hv,     dhsu,  dhsv,
                        coef1,   coef2,   coefbu,   coefbv,   ud,     vd,     muind, mvind};

    // Only the rows of the previous call can hold values: rows beyond them
    // are 0 already, so clearing these leaves the whole storage zeroed.
    clear_rows(s, s.NROWS);
    s.NROWS = std::clamp(n, 0, NNDIM);

    // The history restarts when the grid changes (at the first call).
    if (s.NJOLD != g.nj) {
        s.IFGMRESFAIL = 0;
        s.NJOLD = g.nj;
        s.IFLOWOMEGACNT = kLowOmegaSolves;
    }
    i32 low = s.IFLOWOMEGACNT;
    const i32 gfail = s.IFGMRESFAIL;

    if (n > NNDIM) outerri("increase NNDIM in SUBROUTINE dosparse to ", n + 1);

    assemble(st, u, v, f);

    if (s.ISTART == 1) {
        banner();
        s.OMEGA = 1.35;
        s.ISTART = 0;
    }

    ShelfSolveRequest rq;
    rq.n = n;
    rq.itmax = kItmax;
    rq.zeta = (po == 1 && p == 1) ? kTolWide : (po == 2 && p == 2) ? kTolFin : kTolMid;
    s.NS1 = 5;
    if (low < kLowOmegaSolves) {
        if (s.OMEGA == kOmegaAfterFailure) s.NS1 = 10;
        s.OMEGA = kOmegaGmres;
    } else {
        s.OMEGA = kOmegaBicgstab;
    }
    if (gfail == 1) {
        s.OMEGA = kOmegaAfterFailure;
        s.NS1 = 10;
    }
    rq.ns1 = s.NS1;
    rq.omega = s.OMEGA;
    rq.gmres = (flag == 1 || low < kLowOmegaSolves) ? 1 : 0;

    const ShelfSolveOutcome r = run_solver(s, rq);

    auto& dyn = st.modvaskvardyn;
    if (dyn.ifspsdiagsumout == 1) {
        fio::write_list(fio::kStdout, {"SPS avg iter, avg totIter, totFail", s.ICNTSPSITER / s.ICNTSPS,
                                       (s.ICNTSPSITER + 200 * s.ICNTSPSFAIL) / s.ICNTSPS, s.ICNTSPSFAIL});
        s.ICNTSPSITER = 0;
        s.ICNTSPSFAIL = 0;
        s.ICNTSPS = 0;
        dyn.ifspsdiagsumout = 0;
    }
    s.ICNTSPS += 1;

    const bool unusable = unusable_system(r.ier);
    if (r.ier < 0 && !unusable) {
        fio::write_list(fio::kStdout, {"NSPCG error: ", r.ier});
        workspace_line();
        fio::write_list(fio::kStdout, {"jcoef", s.JCOEF.flat()});
        outerr("pORVicedynSGhyps/icedynORV, matrix solver failure ");
    }
    if (r.ier > 1) workspace_line();

    // A solve that ran out of iterations is accepted when its residual is
    // small enough. An unsolvable system, a non-finite stopping value or a
    // non-finite solution is never accepted, whatever the status: it fails
    // like a poor solve.
    const bool notconv = r.ier == solver::kNotConverged || unusable;
    const bool failed = unusable || (r.ier == solver::kNotConverged && !(r.stop_value <= kTolPoor)) ||
                        !solution_finite(s, n, r.stop_value);
    if (notconv || failed) {
        low = 0;
        s.IFLOWOMEGACNT = 0;
        if (failed) {
            flag = gfail == 1 ? 2 : 1;
            s.ICNTSPSFAIL += 1;
            if (rq.gmres == 1) s.IFGMRESFAIL = 1;
            return;
        }
    }

    for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) {
            if (const i32 k = muind(i, j); k > 0) u(i, j) = s.VECU(k);
            if (const i32 k = mvind(i, j); k > 0) v(i, j) = s.VECU(k);
        }
    s.IFLOWOMEGACNT = r.iterations > kHardSolve ? 1 : low + 1;
    flag = 0;
    s.ICNTSPSITER += r.iterations;
    s.IFGMRESFAIL = 0;
}

}  // namespace ice
