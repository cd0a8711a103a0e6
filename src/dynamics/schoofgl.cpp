/*
 * Computes the ice flux that a grounding-line formula predicts at places where grounded ice meets
 * ocean, and turns it into velocities and weights imposed on faces. schoofgl clears its outputs,
 * has thetacalc rate the buttressing of the ocean cells, then scans the u faces and after them the
 * v faces for grounding lines. For each one found it gathers both sides into a GlFace, which
 * compare_fluxes weighs against the grid's own flux using calcgl. The result is shared between the
 * grounding-line face and the next face toward the ocean. normcalc stands apart: it finds the mean
 * direction from a face to the flagged cells around it.
 */
#include "dynamics/schoofgl.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kIceOverSea = 0.8852140077821011;   // 910/1028
constexpr double kFloatMove = 0.11478599221789887;  // 1 - 910/1028
constexpr double kFreeShelf = 512.3530155642026;    // 8927.1 (1 - 910/1028)/2, Pa/m
constexpr double kFreeShelf4 = 256.1765077821013;   // 8927.1 (1 - 910/1028)/4, Pa/m

// What the flux comparison of one grounding-line face needs, gathered along
// the row (u faces) or the column (v faces); g is the grounded cell, f the
// floating cell.
struct GlFace {
    double hb_g, hb_f, sl_f;  // bed elevations and the sea level at the floating cell
    double fg;                // grounded fraction of the face
    double crh;               // sliding coefficient
    double arh_g, arh_f;      // depth-averaged stiffness of the two cells
    double theta;             // buttressing factor of the floating cell
    double tau, tperp;        // driving stress less drag, and across the face
    double s2a, s2b;          // sums of the whole-column integrals of the two cells
    double si;                // squared membrane stress
    double H;                 // face thickness
    double hn_g, hn_f;        // thickness of the two cells
    bool unknown;             // the face has a shelf-flow unknown
    double ushelf;            // shelf-flow part of its first-iteration velocity
};

// Weight of the face and the prescribed velocities at the face and at the
// next face downstream (unsigned; the caller gives them the flow direction).
void compare_fluxes(const GlFace& f, std::int32_t powb, double vmax, double& w, double& u_face, double& u_next) {
    const double Cb = std::pow(f.crh, -1.0 / static_cast<double>(powb));
    // The cubes are averaged, not the values: 1 and 3 give 14, while the cube of their mean would
    // give 8.
    const double A = 0.5 * (ipow(f.arh_g, 3) + ipow(f.arh_f, 3));
    double hgl = 0.0, qs = 0.0;
    calcgl(f.hb_g, f.hb_f, A, Cb, f.fg, f.sl_f, f.theta, hgl, qs, powb);

    // The floor affects only the squared stress. Both stress-driven terms below still carry tau as
    // a factor, so they vanish with it.
    const double t2 = std::max(f.tau * f.tau + f.tperp * f.tperp, 0.001);
    const double S = f.s2a * t2 + f.s2b * f.si;
    // The flux of the grid itself, from internal shearing first; it runs against the sign of tau.
    double qg = -S * f.tau * (f.H * f.H);
    // Without a shelf-flow unknown the sliding follows from the drag law: for powb 1 the power is
    // 0 and the factor 1, for powb 2 the factor is the size of the stress. With an unknown, the
    // solved shelf-flow velocity takes its place, so sliding is not counted twice.
    if (!f.unknown) {
        qg += -f.crh * std::pow(t2, (static_cast<double>(powb) - 1.0) / 2.0) * f.tau * f.H;
    } else {
        qg += f.ushelf * f.hn_g;
    }
    // Only the size of the grid flux counts. Equal fluxes give 0.5, and the weight saturates at a
    // difference of 50000: qs 230000 against 200000 gives 0.8, against 280000 gives 0.
    w = std::min(1.0, std::max(0.0, 0.5 + (qs - std::fabs(qg)) / 1e5));
    // The same flux passes through both cells, so the thinner one gets the higher speed: 300000
    // over 600 m is 500 m/yr, over 400 m is 750 m/yr. The 1 m floor prevents division by a
    // vanishing thickness.
    u_face = std::min(vmax, qs / std::max(f.hn_g, 1.0));
    u_next = std::min(vmax, qs / std::max(f.hn_f, 1.0));
}

}  // namespace

void calcgl(double hb_grounded, double hb_floating, double A, double Cb, double fg, double sealevel,
            double theta, double& hgl, double& q, std::int32_t powb) {
    // Flotation thickness at the bed interpolated to the grounding line; fg 0 takes the bed of the
    // grounded cell, fg 1 that of the floating one. Beds of -400 and -500 m with fg 0.25 and sea
    // level 0 give -425 m and hgl 480.1 m. A bed above sea level gives 0, and with it no flux.
    hgl = std::max(0.0, (sealevel - ((1.0 - fg) * hb_grounded + fg * hb_floating)) / kIceOverSea);
    // theta must not be negative here, since q takes a fractional power of X; the -1 that marks
    // non-ocean cells would give NaN. hgl enters to the fifth power, so q grows as hgl^3.5 for
    // powb 1 and about hgl^4.33 for powb 2.
    const double X = ipow(theta, 3) * ipow(kFreeShelf4 * hgl, 4) * 4.0 * A * hgl / (Cb * kFloatMove);
    const double p = static_cast<double>(powb);
    q = std::pow(X, p / (p + 1.0)) * hgl;
}

// Buttressing factor per direction: 1 is a freely spreading shelf, smaller values a shelf held
// back by its surroundings. It needs u and v at faces 0 as well, because strain rates are
// differences across the cell.
void thetacalc(ModelState& st, const HaloMap<double>& Hn1, const CellMap<double>& fedge,
               const CellMap<std::int32_t>& maskwater, const CellMap<double>& arhap, const FaceMap<double>& u,
               const FaceMap<double>& v, CellMap<double>& THETAU, CellMap<double>& THETAV) {
    const auto& g = st.modgridm;
    const int ni = g.ni, nj = g.nj;
    const double gmin = st.modvaskgrid.gmin;
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            if (maskwater(i, j) == 0) {
                THETAU(i, j) = -1.0;
                THETAV(i, j) = -1.0;
                continue;
            }
            // Nearly ice-free ocean cells offer no resistance. Leaving them here also keeps the
            // division by the free-shelf stress below away from zero thickness.
            if (Hn1(i, j) < 0.01) {
                THETAU(i, j) = 1.0;
                THETAV(i, j) = 1.0;
                continue;
            }
            const double exx = (u(i, j) - u(i - 1, j)) / g.dxg(i, j);
            const double eyy = (v(i, j) - v(i, j - 1)) / g.dyg(i, j);
            // The floor gmin keeps the viscosity factor finite where the ice does not deform.
            const double nu2 = 1.0 / std::cbrt(std::max(exx * exx + exx * eyy + eyy * eyy, gmin));
            const double free = kFreeShelf * Hn1(i, j);
            // Longitudinal stress relative to that of an unconfined shelf of the same thickness,
            // limited to 0..1.
            const double tx = std::min(1.0, std::max(0.0, std::fabs(2.0 * exx + eyy) * nu2 / arhap(i, j) / free));
            const double ty = std::min(1.0, std::max(0.0, std::fabs(exx + 2.0 * eyy) * nu2 / arhap(i, j) / free));
            double fx = fedge(i, j);
            // At the grid edge the neighbour index falls back on the cell itself, which leaves the
            // minimum unchanged.
            const int iw = std::max(i - 1, 1), ie = std::min(i + 1, ni);
            if (maskwater(iw, j) != 0) fx = std::min(fx, fedge(iw, j));
            if (maskwater(ie, j) != 0) fx = std::min(fx, fedge(ie, j));
            double fy = fedge(i, j);
            const int jn = std::max(j - 1, 1), js = std::min(j + 1, nj);
            if (maskwater(i, jn) != 0) fy = std::min(fy, fedge(i, jn));
            if (maskwater(i, js) != 0) fy = std::min(fy, fedge(i, js));
            // A partly filled cell here or next door moves the factor toward 1: a fill of 0.5 and
            // a stress ratio of 0.6 give 0.5 + 0.3 = 0.8, and an empty one gives 1 whatever the
            // stress.
            THETAU(i, j) = (1.0 - fx) + tx * fx;
            THETAV(i, j) = (1.0 - fy) + ty * fy;
        }
    }
}

void schoofgl(ModelState& st, FaceMap<double>& USCHOOF, FaceMap<double>& VSCHOOF, FaceMap<double>& FSCHOOFU,
              FaceMap<double>& FSCHOOFV, CellMap<double>& THETAU, CellMap<double>& THETAV,
              const HaloMap<double>& Hn1, const HaloMap<double>& hdn, const HaloMap<double>& hb,
              const CellMap<double>& fedge, const CellMap<std::int32_t>& maskwater, const CellMap<double>& arhap,
              const CellMap<double>& S2A0, const CellMap<double>& S2B0, const FaceMap<double>& siu,
              const FaceMap<double>& siv, const FaceMap<double>& LHSU, const FaceMap<double>& LHSV,
              const FaceMap<double>& crhu, const FaceMap<double>& crhv, const FaceMap<double>& DFU,
              const FaceMap<double>& DFV, const FaceMap<double>& HU, const FaceMap<double>& HV,
              const FaceMap<std::int32_t>& masku, const FaceMap<std::int32_t>& maskv,
              const FaceMap<std::int32_t>& muind, const FaceMap<std::int32_t>& mvind,
              const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const FaceMap<double>& UAGRID,
              const FaceMap<double>& VAGRID, const FaceMap<double>& ud, const FaceMap<double>& vd,
              const HaloMapK<double>& sealev, std::int32_t ki, double vmax) {
    auto& sv = st.saved.schoofgl;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const std::int32_t powb = st.modbeddrag.powb;

    USCHOOF.fill(0.0);
    VSCHOOF.fill(0.0);
    FSCHOOFU.fill(0.0);
    FSCHOOFV.fill(0.0);
    // Must precede both scans, which read the factor of the floating cell. That cell is on the
    // ocean mask by the flag conditions, so the -1 marker never reaches calcgl.
    thetacalc(st, Hn1, fedge, maskwater, arhap, UAGRID, VAGRID, THETAU, THETAV);

    // Grounding lines of the u faces, row by row.
    for (int j = 1; j <= nj; ++j) {
        sv.IFGLU.fill(0);
        const auto ocean = [&](int i) { return maskwater(i, j) != 0; };
        // The limits keep i - 1 and i + 2 on the grid, and the next face toward the ocean as well.
        for (int i = 2; i <= ni - 2; ++i) {
            if (masku(i, j) != 1) continue;
            // Three ocean cells in a row are required beyond the grounded one. Two grounding lines
            // facing each other are thus at least three faces apart, and their pairs of faces
            // cannot overlap: one at face 10 writes 10 and 11, the nearest opposite one writes 13
            // and 12.
            if (Hn1(i, j) > 0.0 && !ocean(i) && ocean(i + 1) && ocean(i + 2) && ocean(std::min(i + 3, ni))) {
                sv.IFGLU(i) = 1;
            } else if (Hn1(i + 1, j) > 0.0 && !ocean(i + 1) && ocean(i) && ocean(i - 1) && ocean(std::max(i - 2, 1))) {
                sv.IFGLU(i) = -1;
            }
        }
        for (int i = 2; i <= ni - 2; ++i) {
            const int s = sv.IFGLU(i);
            if (s == 0) continue;
            const int gc = s == 1 ? i : i + 1;
            const int fc = s == 1 ? i + 1 : i;
            // With s = -1 at face 40, cell 41 is grounded, cell 40 floats and the next face toward
            // the ocean is 39.
            const int o = i + s;
            // The pressure surface must fall toward the ocean; a level or rising one, or a NaN,
            // leaves weights and velocities at 0.
            if (!(hdn(gc, j) > hdn(fc, j))) continue;
            GlFace f;
            f.hb_g = hb(gc, j);
            f.hb_f = hb(fc, j);
            f.sl_f = sealev(fc, j, ki);
            f.fg = fracgu(i, j);
            f.crh = crhu(i, j);
            f.arh_g = arhap(gc, j);
            f.arh_f = arhap(fc, j);
            f.theta = THETAU(fc, j);
            f.tau = DFU(i, j) - LHSU(i, j);
            // Mean over the four v faces around this u face, two for each cell; row 1 uses the v
            // faces of row 0.
            f.tperp = 0.25 * ((DFV(fc, j) - LHSV(fc, j)) + (DFV(fc, j - 1) - LHSV(fc, j - 1)) +
                              (DFV(gc, j) - LHSV(gc, j)) + (DFV(gc, j - 1) - LHSV(gc, j - 1)));
            f.s2a = S2A0(fc, j) + S2A0(gc, j);
            f.s2b = S2B0(fc, j) + S2B0(gc, j);
            f.si = siu(i, j);
            f.H = HU(i, j);
            f.hn_g = Hn1(gc, j);
            f.hn_f = Hn1(fc, j);
            f.unknown = muind(i, j) != 0;
            f.ushelf = UAGRID(i, j) - ud(i, j);
            double w = 0.0, uf = 0.0, un = 0.0;
            compare_fluxes(f, powb, vmax, w, uf, un);
            FSCHOOFU(i, j) = w;
            USCHOOF(i, j) = s * uf;
            // The two weights add up to 1: a formula flux well above the grid's acts at the
            // grounding line, one well below it at the next face.
            FSCHOOFU(o, j) = 1.0 - w;
            USCHOOF(o, j) = s * un;
        }
    }

    // Grounding lines of the v faces. A face's outcome reaches only the faces
    // of its own column, each column taken along j, so the faces are taken
    // row by row along the storage; IFGLV keeps the flags of the last column.
    sv.IFGLV.fill(0);
    for (int j = 2; j <= nj - 2; ++j) {
        for (int i = 1; i <= ni; ++i) {
            const auto ocean = [&](int jj) { return maskwater(i, jj) != 0; };
            // The flag can be set and used in the same pass because it depends on masks and
            // thickness alone, which this loop does not change.
            int s = 0;
            if (maskv(i, j) == 1) {
                if (Hn1(i, j) > 0.0 && !ocean(j) && ocean(j + 1) && ocean(j + 2) && ocean(std::min(j + 3, nj)))
                    s = 1;
                else if (Hn1(i, j + 1) > 0.0 && !ocean(j + 1) && ocean(j) && ocean(j - 1) && ocean(std::max(j - 2, 1)))
                    s = -1;
            }
            if (i == ni) sv.IFGLV(j) = s;
            if (s == 0) continue;
            const int gc = s == 1 ? j : j + 1;
            const int fc = s == 1 ? j + 1 : j;
            const int o = j + s;
            if (!(hdn(i, gc) > hdn(i, fc))) continue;
            GlFace f;
            f.hb_g = hb(i, gc);
            f.hb_f = hb(i, fc);
            f.sl_f = sealev(i, fc, ki);
            f.fg = fracgv(i, j);
            f.crh = crhv(i, j);
            f.arh_g = arhap(i, gc);
            f.arh_f = arhap(i, fc);
            f.theta = THETAV(i, fc);
            f.tau = DFV(i, j) - LHSV(i, j);
            f.tperp = 0.25 * ((DFU(i, fc) - LHSU(i, fc)) + (DFU(i - 1, fc) - LHSU(i - 1, fc)) +
                              (DFU(i, gc) - LHSU(i, gc)) + (DFU(i - 1, gc) - LHSU(i - 1, gc)));
            f.s2a = S2A0(i, fc) + S2A0(i, gc);
            f.s2b = S2B0(i, fc) + S2B0(i, gc);
            f.si = siv(i, j);
            f.H = HV(i, j);
            f.hn_g = Hn1(i, gc);
            f.hn_f = Hn1(i, fc);
            f.unknown = mvind(i, j) != 0;
            f.ushelf = VAGRID(i, j) - vd(i, j);
            double w = 0.0, uf = 0.0, un = 0.0;
            compare_fluxes(f, powb, vmax, w, uf, un);
            FSCHOOFV(i, j) = w;
            VSCHOOF(i, j) = s * uf;
            FSCHOOFV(i, o) = 1.0 - w;
            VSCHOOF(i, o) = s * un;
        }
    }
}

// Angle in radians, 0 along increasing i and positive toward increasing j. iflag 1 selects a u
// face, any other value a v face.
void normcalc(const ModelState& st, std::int32_t iuc, std::int32_t juc, const CellMap<std::int32_t>& mask,
              double& angle, std::int32_t iflag) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const double dd0 = st.modvaskgrid.dd0;
    // Half-width of the box in cells, at least 3: dd0 of 5000 gives 3, 2500 gives 6.
    const int nr = std::max(3, nint(15000.0 / dd0));
    // Centre of the face and the box around it, shifted by half a cell
    // along the face normal.
    const bool ux = iflag == 1;
    const double ic = ux ? iuc + 0.5 : iuc;
    const double jc = ux ? juc : juc + 0.5;
    // An even number of cells along the normal keeps the box centred on the face: iuc 10 with nr 3
    // spans columns 8..13 about 10.5.
    const int ilo = ux ? iuc - nr + 1 : iuc - nr, ihi = iuc + nr;
    const int jlo = ux ? juc - nr : juc - nr + 1, jhi = juc + nr;
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int jj = jlo; jj <= jhi; ++jj) {
        for (int ii = ilo; ii <= ihi; ++ii) {
            // Beyond the grid the edge cells are repeated, so the box keeps its full size near the
            // margin.
            if (mask(std::clamp(ii, 1, ni), std::clamp(jj, 1, nj)) == 0) continue;
            const double dx = (ii - ic) * dd0;
            const double dy = (jj - jc) * dd0;
            // Never 0, as the centre lies half a cell off the cell centres.
            const double r = std::sqrt(dx * dx + dy * dy);
            // The 1/r weight cancels the distance, so each flagged cell adds a unit vector and
            // near and far cells count alike.
            sx += dx / r;
            sy += dy / r;
            sw += 1.0 / r;
        }
    }
    // With no flagged cell in the box there is no direction, and the division below would be 0/0.
    if (sw == 0.0) {
        fio::write_fmt(fio::kStdout, "(A,2I6)", {"Error (normcalc): zava=0. iuc,juc=", iuc, juc});
        outerr("Error (normcalc): zava=0.");
    }
    angle = std::atan2(sy / sw, sx / sw);
}

}  // namespace ice
