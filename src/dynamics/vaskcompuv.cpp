/*
 * Turns basal velocities, drag and flow-factor integrals into velocities at faces and strain
 * heating in cells, level by level. vaskcompuv first has satable_dyn work on the integral tables
 * in st.saved.vaskcompuv, which the later loops read, then zeroes the outputs, fills the u faces,
 * the v faces and the heating. With iw 1 it ends with vertical_velocity, which needs the same
 * tables and the finished horizontal velocities, and leaves its results in that saved record.
 */
#include "dynamics/vaskcompuv.hpp"

#include <algorithm>

#include "dynamics/flowfactor.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

constexpr int kTop = 0;
constexpr int kBase = NLEV + 1;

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

    // Faces 0 and ni, and faces without ice, are not written and keep the zero that vaskcompuv
    // filled in, so the divergence below counts no flux through the grid edge.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            const double h = (H(i, j) + H(i + 1, j)) / 2.0;
            if (h <= 0.0) continue;
            const bool plug = hw(i, j) > 0.0 && hw(i + 1, j) > 0.0;
            // The cross component of the drag is the mean of the four v faces around this u face.
            // With dbu 3 and all four dbv 4, tau2 is 9 + 16 = 25.
            const double tp = 0.25 * (d.dbv(i, j) + d.dbv(i + 1, j) + d.dbv(i, j - 1) + d.dbv(i + 1, j - 1));
            const double tau2 = d.dbu(i, j) * d.dbu(i, j) + tp * tp;
            const double c = 2.0 * h * d.dbu(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                if (plug) {
                    // The part of the column below the level moves at ub: h 1000, zeta 0.25 and ub
                    // 40 give 0.75 * 1000 * 40 = 30000.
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
            // Written as a negated test so that a NaN thickness is skipped too.
            if (!(H(i, j) > 0.0)) continue;
            s.DHDT(i, j) = agd(i, j);
            // Clamped so that the slopes of the outermost cells do not read the halo ring.
            const int im = std::max(i - 1, 1), ip = std::min(i + 1, ni);
            const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nj);
            const double sx = g.dxu(i - 1, j) + g.dxu(i, j);
            const double sy = g.dyv(i, j - 1) + g.dyv(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                const double zk = zeta(k);
                // Net outflow through the four faces over the cell area: UH 30000 out and 20000 in
                // across faces 10000 long, with an area of 1e8 and no v flux, add 1 to W.
                s.W(i, j, k) = (1.0 - zk) * agd(i, j) - gb(i, j) +
                               (s.UH(i, j, k) * g.dyu(i, j) - s.UH(i - 1, j, k) * g.dyu(i - 1, j) +
                                s.VH(i, j, k) * g.dxv(i, j) - s.VH(i, j - 1, k) * g.dxv(i, j - 1)) /
                                   g.darea(i, j);
                // A level lies at hdn - zk * H, so its slope is the difference of that: hdn rising
                // by 10 and H by 4 give 8 at zk 0.5.
                const double slx = ((hdn(ip, j) - hdn(im, j)) - zk * (H(ip, j) - H(im, j))) / sx;
                const double sly = ((hdn(i, jp) - hdn(i, jm)) - zk * (H(i, jp) - H(i, jm))) / sy;
                const double ua = 0.5 * (uvask(i - 1, j, k) + uvask(i, j, k));
                const double va = 0.5 * (vvask(i, j - 1, k) + vvask(i, j, k));
                // Takes W before it is scaled by the thickness two statements down; swapping them
                // would mix units.
                s.WA(i, j, k) = (1.0 - zk) * s.DHDT(i, j) - s.W(i, j, k) + ua * slx + va * sly;
                // Limits the scaled W to half a thickness per step: with delt 0.5 the bound is 1,
                // so W 300 in ice 100 thick gives 3 and is cut to 1. A negative delt would reverse
                // the bounds, which std::clamp does not allow.
                const double wlim = 0.5 / delt;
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
    satable_dyn(st, s.S1A, s.S2A, s.S3A, s.S1B, s.S2B, s.S3B, st.modvaskvartherm.arh);

    // The loops below skip edge faces, ice-free places and cells over water, so these zeros are
    // the result there.
    uvask.fill(0.0);
    vvask.fill(0.0);
    heatvask.fill(0.0);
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

    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            const double h = (H(i, j) + H(i + 1, j)) / 2.0;
            if (h <= 0.0) continue;
            if (hw(i, j) > 0.0 && hw(i + 1, j) > 0.0) {
                for (int k = kTop; k <= kBase; ++k) uvask(i, j, k) = ub(i, j);
                continue;
            }
            const double tp = 0.25 * (d.dbv(i, j) + d.dbv(i + 1, j) + d.dbv(i, j - 1) + d.dbv(i + 1, j - 1));
            const double tau2 = d.dbu(i, j) * d.dbu(i, j) + tp * tp;
            const double c = 2.0 * h * d.dbu(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                // Drag against the flow makes c negative and the ice above the base faster: h 1000
                // and dbu -2 give c -4000, and with a bracket of 0.01 a ub of 100 becomes 140.
                // vertical_velocity repeats this form with S2A and S2B, so both must change
                // together.
                uvask(i, j, k) = ub(i, j) - c * (0.5 * (s.S1A(i, j, k) + s.S1A(i + 1, j, k)) * tau2 +
                                                 0.5 * (s.S1B(i, j, k) + s.S1B(i + 1, j, k)) * d.siu(i, j));
            }
        }

    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) {
            const double h = (H(i, j) + H(i, j + 1)) / 2.0;
            if (h <= 0.0) continue;
            if (hw(i, j) > 0.0 && hw(i, j + 1) > 0.0) {
                for (int k = kTop; k <= kBase; ++k) vvask(i, j, k) = vb(i, j);
                continue;
            }
            const double tp = 0.25 * (d.dbu(i, j) + d.dbu(i - 1, j) + d.dbu(i - 1, j + 1) + d.dbu(i, j + 1));
            const double tau2 = d.dbv(i, j) * d.dbv(i, j) + tp * tp;
            const double c = 2.0 * h * d.dbv(i, j);
            for (int k = kTop; k <= kBase; ++k) {
                vvask(i, j, k) = vb(i, j) - c * (0.5 * (s.S1A(i, j, k) + s.S1A(i, j + 1, k)) * tau2 +
                                                 0.5 * (s.S1B(i, j, k) + s.S1B(i, j + 1, k)) * d.siv(i, j));
            }
        }

    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            // Water under this one cell is enough to drop its heating, whereas a face moves as a
            // plug only with water on both sides.
            if (!(H(i, j) > 0.0) || hw(i, j) > 0.0) continue;
            const double bx = 0.5 * (d.dbu(i, j) + d.dbu(i - 1, j));
            const double by = 0.5 * (d.dbv(i, j) + d.dbv(i, j - 1));
            const double tc2 = bx * bx + by * by;
            // Heating belongs to layers, so the surface and base entries stay 0.
            for (int k = 1; k <= NLEV; ++k) {
                heatvask(i, j, k) = 2.0 * tc2 * (s.S3A(i, j, k) * tc2 + s.S3B(i, j, k) * d.sih(i, j));
            }
        }

    if (iw == 1) vertical_velocity(st, uvask, vvask, H, hdn, agd, gb, ub, vb, delt);
}

}  // namespace ice
