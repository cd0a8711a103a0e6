#include "dynamics/shallowice.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kSeaIce = 1.1296703296703297;  // flotation thickness per metre of water depth (1028/910)
constexpr double kPmp = 0.00087;                // degrees C per metre of ice
constexpr double kRampWidth = 0.2;              // degrees C; basal-temperature ramp of the sliding
constexpr double kRhoG = 8927.1;                // ice weight per metre of thickness, Pa/m

// The shallow-ice deformation velocity of a column of thickness H under a
// surface slope alpha (m/m) is, at scaled depth zeta below the surface,
//   u(zeta) = 2 E (rho g alpha)^3 H^4 (integral from zeta to 1 of A z^3 dz),
// A the rate factor of the local temperature (modicerheology.arrhen,
// Pa^-3 yr^-1) and E the enhancement modinparm.fnflow. bint integrates
// 2 E (rho g)^3 A z^3 over the 65 levels (spacing 1/64); compuv multiplies
// that by H^4 alpha^3: the edge diffusivity H^5 alpha^2 (H^5 times the
// squared slope of compdm) times the downslope gradient over the face
// thickness. For a uniform slab the surface value is 2 E A (rho g alpha)^3
// H^4/4.
double deformation_factor(const ModelState& st) { return 2.0 * st.modinparm.fnflow * ipow(kRhoG, 3); }

// Index of the rate-factor table for a temperature relative to -80 degrees C,
// truncated and kept inside the table.
int rate_index(double tplus80, double dta) {
    const double x = tplus80 / dta;
    // Written as a negated test so that a NaN, like a negative value, gives index 0. Both range
    // tests must come before the cast, because converting a double that does not fit an int is
    // undefined.
    if (!(x >= 0.0)) return 0;
    if (x >= double(nAexpmx)) return nAexpmx;
    return static_cast<int>(x);
}

// Basal-temperature ramp 0..1 of a cell (temperature relative to the
// pressure-melting point from kRampWidth below it).
double basal_ramp(const ModelState& st, int i, int j, double H) {
    // Level NCZ is the ice base. With H = 1000 m the melting point is -0.87, so a basal
    // temperature of -0.97 gives (0.87 + 0.2 - 0.97) / 0.2 = 0.5; at -1.07 or colder the ramp is
    // 0.
    const double w = (kPmp * H + kRampWidth + st.modicetherm.tit(i, j, NCZ)) / kRampWidth;
    return std::clamp(w, 0.0, 1.0);
}

// Face sizes and the two cells of face (i, j): u faces between (i, j) and
// (i+1, j), v faces between (i, j) and (i, j+1).
struct FaceCells {
    int i2, j2;
};
FaceCells second_cell(int i, int j, int idir) { return idir == 1 ? FaceCells{i, j + 1} : FaceCells{i + 1, j}; }

// Squared surface slope at face (i, j): the difference across the face and
// the centred difference along it, averaged over the two cells.
double face_slope2(const ModGridm& g, const HaloMap<double>& s, int i, int j, int idir) {
    const auto [i2, j2] = second_cell(i, j, idir);
    double along, across;
    if (idir == 1) {
        along = (s(i, j2) - s(i, j)) / g.dyv(i, j);
        // Each of the two cells contributes a difference over two spacings, hence the divisor 4.
        // The stencil reaches one cell beyond the face on both sides, so the corners of the halo
        // of s are used too.
        across = (s(i + 1, j) + s(i + 1, j2) - s(i - 1, j) - s(i - 1, j2)) / (4.0 * g.dxv(i, j));
    } else {
        along = (s(i2, j) - s(i, j)) / g.dxu(i, j);
        across = (s(i, j + 1) + s(i2, j + 1) - s(i, j - 1) - s(i2, j - 1)) / (4.0 * g.dyu(i, j));
    }
    return along * along + across * across;
}

// Edge diffusivity and sliding part of the alternative flow law on the faces
// of one direction.
void alternative_law(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
                     const HaloMapK<double>& sealev, const FaceMap<double>& vel, const FaceMap<double>& rate,
                     FaceMap<double>& diff, FaceMap<double>& slide, double c0, double csl, std::int32_t ki, int idir) {
    const auto& g = st.modgridm;
    const bool thermal = st.modflags.isthermi == 1;
    // The direction along which faces are counted starts at 0, the face between the halo cell and
    // cell 1; the other direction starts at 1.
    const int ilo = idir == 1 ? 1 : 0, jlo = idir == 1 ? 0 : 1;
    for (int j = jlo; j <= g.nj; ++j) {
        for (int i = ilo; i <= g.ni; ++i) {
            const auto [i2, j2] = second_cell(i, j, idir);
            const double m = face_slope2(g, s, i, j, idir);
            const double hf = 0.5 * (H(i, j) + H(i2, j2));
            const double shape = std::pow(m, 0.35) * std::pow(hf, 3.7);
            diff(i, j) = shape * (thermal ? rate(i, j) : c0);
            // Zeroed before the early exit, so that faces without ice, or runs without the
            // temperature steps, do not keep a sliding value from an earlier call.
            slide(i, j) = 0.0;
            if (!thermal || hf <= 0.0) continue;
            double r;
            // A positive velocity points from (i, j) to the second cell, so the first cell is
            // upstream; a negative one makes the second cell upstream.
            if (vel(i, j) > 0.0) r = basal_ramp(st, i, j, H(i, j));
            else if (vel(i, j) < 0.0) r = basal_ramp(st, i2, j2, H(i2, j2));
            else r = 0.5 * (basal_ramp(st, i, j, H(i, j)) + basal_ramp(st, i2, j2, H(i2, j2)));
            const double depth = 0.5 * (hp(i, j) + sealev(i, j, ki) + hp(i2, j2) + sealev(i2, j2, ki));
            // For a face 1000 m thick in 500 m of water this is 1000 - 564.8 = 435.2 m. The floor
            // of 10 m keeps the squared weight positive for floating ice, where the difference is
            // negative.
            const double hab = std::max(hf - kSeaIce * depth, 10.0);
            const double sed = 0.5 * (st.modbeddrag.cbeddragstore(i, j, ki) + st.modbeddrag.cbeddragstore(i2, j2, ki));
            slide(i, j) = csl * r * sed * m * hab * hab;
        }
    }
}

// ds (face thickness)^3.5 (squared slope)^0.75 on the faces of one direction.
void edge_diffusivity(ModelState& st, FaceMap<double>& d, int idir) {
    const auto& g = st.modgridm;
    const auto& h = st.modicefields.h;
    const auto& s = st.modicefields.hd;
    const double ds = st.modicedyn.ds;
    const int ilo = idir == 1 ? 1 : 0, jlo = idir == 1 ? 0 : 1;
    for (int j = jlo; j <= g.nj; ++j) {
        for (int i = ilo; i <= g.ni; ++i) {
            const auto [i2, j2] = second_cell(i, j, idir);
            const double m = face_slope2(g, s, i, j, idir);
            const double hf = 0.5 * (h(i, j) + h(i2, j2));
            d(i, j) = (hf == 0.0 || m == 0.0) ? 0.0 : ds * std::pow(hf, 3.5) * std::pow(m, 0.75);
        }
    }
}

}  // namespace

void compdm(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
            const HaloMapK<double>& sealev, HaloMap<double>& slid, HaloMap<double>& dm, CellMap<double>& slope2,
            double dss, std::int32_t ki) {
    auto& sv = st.saved.compdm;
    // The flag is kept in the state, so the version check runs on the first call and is then
    // skipped.
    if (sv.ISTART == 1) {
        if (st.modicedyn.iversioncompdm != 2)
            outerri("wrong pORVicedynSGhyps, its iVersionCompdm should be 2, but is", st.modicedyn.iversioncompdm);
        sv.ISTART = 0;
    }
    const auto& g = st.modgridm;
    const int ni = g.ni, nj = g.nj;
    const double dsba = st.modiceonly.dsba;
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            const double sx = (s(i + 1, j) - s(i - 1, j)) / g.dxg(i, j);
            const double sy = (s(i, j + 1) - s(i, j - 1)) / g.dyg(i, j);
            // The differences above span two cells but are divided by one spacing; the factor 0.25
            // is the square of the missing one half.
            const double m = 0.25 * (sx * sx + sy * sy);
            const double h = H(i, j);
            double v = 0.0;
            // Ice of 30 m or less and practically flat cells get no sliding term, while dm and
            // slope2 are still set for them below.
            if (m > 1e-25 && h > 30.0) {
                double w = (kPmp * h + kRampWidth + st.modicetherm.tit(i, j, NCZ)) / kRampWidth;
                double F = 0.0;
                if (w > 0.0) {
                    w = std::min(w, 1.0);
                    F = dss * m * h * h * w;
                    const double till = st.modbeddrag.dbedgl(i, j);
                    // The till value acts as a lower bound scaled by the same ramp, so it too
                    // vanishes at a cold base: a till value of 10 with w = 0.5 raises F to at
                    // least 5.
                    if (till > 0.0 && till * w > F) F = till * w;
                }
                // Margin of the column above flotation (lake cells: above the lake level).
                const double fill = st.modlake.hfillb(i, j, ki);
                // Here e is the flotation thickness minus h, so it is negative for ice standing
                // above flotation. With a fill of 91 m the flotation thickness is 100 m, and h =
                // 102.5 gives e = -2.5.
                const double e = fill >= 1.0 ? fill / 0.91 - h : (hp(i, j) + sealev(i, j, ki)) * kSeaIce - h;
                // The margin term grows linearly from 0 at e = -10 to the full dsba at e = 5 and
                // stays there; e = -2.5 gives half of dsba.
                const double I = std::min((e + 10.0) / 15.0, 1.0) * dsba;
                v = (e > -10.0 && I > F) ? I : F;
            }
            slid(i, j) = v;
            dm(i, j) = ipow(h, 5) * m;
            slope2(i, j) = m;
        }
    }
    // The side columns must be filled before the rows: the second loop runs over i = 0 to ni + 1
    // and takes the corner values from these columns.
    for (int j = 1; j <= nj; ++j) {
        slid(0, j) = slid(1, j);
        slid(ni + 1, j) = slid(ni, j);
        dm(0, j) = dm(1, j);
        dm(ni + 1, j) = dm(ni, j);
    }
    for (int i = 0; i <= ni + 1; ++i) {
        slid(i, 0) = slid(i, 1);
        slid(i, nj + 1) = slid(i, nj);
        dm(i, 0) = dm(i, 1);
        dm(i, nj + 1) = dm(i, nj);
    }
}

void compuv(ModelState& st, FaceMapIce<double>& vel, const FaceMap<double>& crh, const FaceMap<double>& d,
            const HaloMap<double>& H, const HaloMap<double>& s, const FaceMapIce<double>& bz, std::int32_t /*ki*/,
            std::int32_t idir) {
    const auto& g = st.modgridm;
    const int ilo = idir == 1 ? 1 : 0, jlo = idir == 1 ? 0 : 1;
    for (int j = jlo; j <= g.nj; ++j) {
        for (int i = ilo; i <= g.ni; ++i) {
            const auto [i2, j2] = second_cell(i, j, idir);
            const double hsum = H(i, j) + H(i2, j2);
            if (hsum > 100.0) {
                const double dist = idir == 1 ? g.dyv(i, j) : g.dxu(i, j);
                const double grad = -(s(i2, j2) - s(i, j)) / dist;
                const double deform = d(i, j) * grad / (0.5 * hsum);
                const double slide = crh(i, j) * grad;
                for (int k = 1; k <= NCZ; ++k) vel(i, j, k) = bz(i, j, k) * deform + slide;
            } else {
                for (int k = 1; k <= NCZ; ++k) vel(i, j, k) = 0.0;
            }
        }
    }
}

void bint(ModelState& st, FaceMap<double>& col, FaceMapIce<double>& bz, const HaloMap<double>& H,
          const HaloMap<double>& s, std::int32_t idir) {
    const auto& g = st.modgridm;
    const auto& rh = st.modicerheology;
    const auto& T = st.modicetherm.tit;
    const double flow = deformation_factor(st);
    const int ilo = idir == 1 ? 1 : 0, jlo = idir == 1 ? 0 : 1;
    std::array<double, NCZ + 1> ATV{};  // flow factor times the cubed scaled depth, levels 1..65
    for (int j = jlo; j <= g.nj; ++j) {
        for (int i = ilo; i <= g.ni; ++i) {
            const auto [i2, j2] = second_cell(i, j, idir);
            const double hsum = H(i, j) + H(i2, j2);
            if (hsum <= 10.0) {
                for (int k = 1; k <= NCZ; ++k) bz(i, j, k) = 0.0;
                col(i, j) = flow * rh.arrhen(nAexpmx) / 5.0;
                continue;
            }
            // The temperatures of the cell with the higher surface.
            const int ic = s(i2, j2) > s(i, j) ? i2 : i;
            const int jc = s(i2, j2) > s(i, j) ? j2 : j;
            const double hf = 0.5 * hsum;
            for (int k = 1; k <= NCZ; ++k) {
                const double zeta = double(k - 1) / 64.0;
                const int n = rate_index(T(ic, jc, k) + 80.0 + kPmp * hf * zeta, rh.dta);
                ATV[k] = flow * rh.arrhen(n) * (zeta * zeta * zeta);
            }
            bz(i, j, NCZ) = 0.0;
            for (int k = NCZ - 1; k >= 1; --k) bz(i, j, k) = bz(i, j, k + 1) + (ATV[k] + ATV[k + 1]) * 0.5 / 64.0;
            double sum = ATV[1] + ATV[NCZ];
            for (int k = 2; k <= NCZ - 1; ++k) sum += (k % 2 == 0 ? 4.0 : 2.0) * ATV[k];
            col(i, j) = sum * 4.0690104166666664e-05;
        }
    }
}

void couran(ModelState& st, std::int32_t ki) {
    const auto& g = st.modgridm;
    const auto& d1 = st.modicedyn.d1;
    const auto& d2 = st.modicedyn.d2;
    double dmax = -1e20;
    // The faces with index 0 are left out of this maximum.
    for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) dmax = std::max({dmax, d1(i, j), d2(i, j)});
    auto& lg = st.modicelegacy;
    // The spacing of row 1 stands for the whole grid in the Courant number.
    const double sdphi = g.s(1) * g.dphi;
    lg.cfl = (1.0 / (g.dthe * g.dthe) + 1.0 / (sdphi * sdphi)) * st.modcorevar.delt * dmax;
    lg.ddim = 328280635001.17444 * dmax;
    lg.cflm(ki) = std::max(lg.cflm(ki), std::abs(lg.cfl));
    lg.ddimm(ki) = std::max(lg.ddimm(ki), std::abs(lg.ddim));
}

void conser(ModelState& st, double /*unused*/, std::int32_t ki) {
    auto& lg = st.modicelegacy;
    lg.sumd1 = lg.suml - lg.sumr;
    // The test avoids 0/0 when both sums are zero. Sums of 3 and 4 give 1 / 5 * 100 = 20 percent.
    lg.per = (lg.suml == 0.0 && lg.sumr == 0.0)
                 ? 0.0
                 : std::abs(lg.sumd1) / std::sqrt(lg.suml * lg.suml + lg.sumr * lg.sumr) * 100.0;
    lg.perma(ki) = std::max(lg.perma(ki), lg.per);
    // These totals grow on every call, so a second call with the same suml and sumr would count
    // them twice.
    lg.sumtl(ki) += lg.suml;
    lg.sumtr(ki) += lg.sumr;
}

void compgim(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
             const HaloMapK<double>& sealev, const FaceMap<double>& uvel, const FaceMap<double>& rate,
             FaceMap<double>& diff, FaceMap<double>& slide, double c0, double csl, std::int32_t ki) {
    alternative_law(st, H, s, hp, sealev, uvel, rate, diff, slide, c0, csl, ki, 0);
}

void compgjm(ModelState& st, const HaloMap<double>& H, const HaloMap<double>& s, const HaloMap<double>& hp,
             const HaloMapK<double>& sealev, const FaceMap<double>& vvel, const FaceMap<double>& rate,
             FaceMap<double>& diff, FaceMap<double>& slide, double c0, double csl, std::int32_t ki) {
    alternative_law(st, H, s, hp, sealev, vvel, rate, diff, slide, c0, csl, ki, 1);
}

void compd3rm(ModelState& st, std::int32_t /*ki*/) { edge_diffusivity(st, st.modicedyn.d3, 1); }

void compd4rm(ModelState& st, std::int32_t /*ki*/) { edge_diffusivity(st, st.modicedyn.d4, 0); }

}  // namespace ice
