#include "state/grid.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kMetresPerRad = 572957.7951308233;  // 10 km per degree

// Layer thicknesses of the VASK grid from the surface down; the thinnest
// layers lie at the bed.
constexpr double kDzeta[NLEV] = {0.05, 0.1, 0.1, 0.15, 0.2, 0.15, 0.1, 0.0522, 0.04, 0.03, 0.02, 0.0078};

// The number of cells that a width of `span` degrees holds at spacing `d`,
// refused when the quotient is not a number or too large for any count.
std::int32_t cell_count(double span, double d, std::int32_t ki) {
    const double q = span / d;
    if (!(std::fabs(q) < 2147483647.0)) outerri("seticegrid: grid bounds give a cell count out of range, ki:", ki);
    return nint(q);
}

// Copies a table of domain ki over i0..ni by j0..nj into its current-grid copy.
template <typename Cur, typename Dom>
void copy_active(Cur& cur, const Dom& dom, int i0, int ni, int j0, int nj, int ki) {
    for (int j = j0; j <= nj; ++j) {
        const auto src = dom.run(i0, ni, j, ki);
        std::copy(src.begin(), src.end(), cur.run(i0, ni, j).begin());
    }
}

// Sets a table of domain ki to v over i0..ni by j0..nj.
template <typename Dom>
void fill_active(Dom& dom, double v, int i0, int ni, int j0, int nj, int ki) {
    for (int j = j0; j <= nj; ++j) {
        const auto dst = dom.run(i0, ni, j, ki);
        std::fill(dst.begin(), dst.end(), v);
    }
}

}  // namespace

void seticegrid(ModelState& st) {
    ModGridm& g = st.modgridm;
    const bool echo = st.modflags.ifhead == 1;

    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        if (echo) fio::write_list(fio::kStdout, {"what is xlmi,xlma,ylmi,ylatm for ice sheet ", ki});
        fio::read_list(fio::kStdin, {g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki)});
        g.xlonllmi(ki) = g.xlonmi(ki);
        g.xlonllma(ki) = g.xlonma(ki);
        g.ylatllmi(ki) = g.ylatmi(ki);
        g.ylatllma(ki) = g.ylatma(ki);
    }

    if (echo) fio::write_list(fio::kStdout, {"what is dphid,dthed in degrees? "});
    fio::read_list(fio::kStdin, {g.dphid, g.dthed});
    if (echo) fio::write_list(fio::kStdout, {"dphid,dthed:", g.dphid, g.dthed});

    // A spacing that is not a number would pass the size test and spoil
    // every count and metric after it.
    if (!std::isfinite(g.dphid) || !std::isfinite(g.dthed)) outerr("seticegrid: dphid or dthed not finite");
    if (g.dphid < 0.001 || g.dthed < 0.001) outerr("seticegrid: dphid or dthed too small");

    g.dphi = g.dphid * kRadPerDeg;
    g.dthe = g.dthed * kRadPerDeg;
    g.s2.fill(1.0);
    g.s.fill(1.0);

    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        if (!std::isfinite(g.xlonmi(ki)) || !std::isfinite(g.xlonma(ki)) || !std::isfinite(g.ylatmi(ki)) ||
            !std::isfinite(g.ylatma(ki)))
            outerri("seticegrid: grid bounds not finite, ki:", ki);

        g.xcglonllmi(ki) = g.xlonllmi(ki) - g.dphid / 2.0;
        g.ycglatllma(ki) = g.ylatllma(ki) + g.dthed / 2.0;
        // Centre of the eastern halo column: the eastern limit of a longitude
        // before it is taken 360 degrees west.
        g.xcglonllma(ki) = g.xlonllma(ki) + g.dphid / 2.0;
        g.nxi(ki) = cell_count(g.xlonma(ki) - g.xlonmi(ki), g.dphid, ki);
        g.nyi(ki) = cell_count(g.ylatma(ki) - g.ylatmi(ki), g.dthed, ki);
        g.nxill(ki) = g.nxi(ki);
        g.nyjll(ki) = g.nyi(ki);

        if (g.nxi(ki) < 5 || g.nxi(ki) > mNA || g.nyi(ki) < 5 || g.nyi(ki) > mNB) {
            fio::write_list(fio::kStdout, {"xlonmi(ki),xlonma(ki)", g.xlonmi(ki), g.xlonma(ki)});
            fio::write_list(fio::kStdout, {"ylatmi(ki),ylatma(ki) ", g.ylatmi(ki), g.ylatma(ki)});
            fio::write_list(fio::kStdout, {"active grid dimensions too small"});
            fio::write_list(fio::kStdout, {"mNA, mNB: ", std::int32_t{mNA}, std::int32_t{mNB}});
            fio::write_list(fio::kStdout, {"nxi ", g.nxi(ki), " nyi ", g.nyi(ki), " ki: ", ki});
            outerri("pORVinit/seticegrid, mNA or mNB not large enough, reset in modcore, ki:", ki);
        }

        // Selects the domain for its counts; the metric copies made here are
        // of the still unfilled tables.
        cdim(st, ki);
        const int ni = g.ni;
        const int nj = g.nj;

        fio::write_list(fio::kStdout, {"IgridType(ki)==0 and defined SQgrid: dx= 10.0 km *dphid"});
        const double dx = g.dphi * kMetresPerRad;
        const double dy = g.dthe * kMetresPerRad;
        fio::write_list(fio::kStdout, {"dx,dy:", dx, dy});

        for (auto* t : {&g.dxuki, &g.dxvki, &g.dxcki}) fill_active(*t, dx, 0, ni, 0, nj, ki);
        for (auto* t : {&g.dyuki, &g.dyvki, &g.dycki}) fill_active(*t, dy, 0, ni, 0, nj, ki);
        fill_active(g.dxgki, dx, 1, ni, 1, nj, ki);
        fill_active(g.dygki, dy, 1, ni, 1, nj, ki);
        fill_active(g.dysgki, dy, 1, ni, 1, nj, ki);
        fill_active(g.dareaki, dx * dy, 1, ni, 1, nj, ki);

        st.modvaskgrid.dd0 = dx;
        const double q = 0.01 / dx;
        st.modvaskgrid.gmin = q * q;

        if (st.saved.seticegrid.ifirst != 0) {
            setvaskkzgrid(st);
            st.saved.seticegrid.ifirst = 0;
        }

        if (echo) {
            fio::write_list(fio::kStdout, {"for ki=", ki, "ORV icedyn grid ni, nj:", g.nxi(ki), g.nyi(ki)});
            fio::write_list(fio::kStdout, {"for ki=", ki, "ni_LL, nj_LL:", g.nxill(ki), g.nyjll(ki)});
        }
    }
}

void cdim(ModelState& st, std::int32_t ki) {
    if (ki > NICE) outerr("ki>NICE in subrout. cdim");
    if (ki < 1) outerr("ki<1 in subrout. cdim");
    ModGridm& g = st.modgridm;

    g.kices = ki;
    g.ni = g.nxi(ki);
    g.nj = g.nyi(ki);
    g.nip = g.ni + 1;
    g.njp = g.nj + 1;
    g.nlli = g.nxill(ki);
    g.nllj = g.nyjll(ki);
    const int ni = g.ni;
    const int nj = g.nj;

    const auto s2 = g.s2.run(kFace.lo, kFace.hi, ki);
    std::copy(s2.begin(), s2.end(), g.sinp.flat().begin());

    copy_active(g.dxg, g.dxgki, 1, ni, 1, nj, ki);
    copy_active(g.dysg, g.dysgki, 1, ni, 1, nj, ki);
    copy_active(g.dyg, g.dygki, 1, ni, 1, nj, ki);
    copy_active(g.darea, g.dareaki, 1, ni, 1, nj, ki);

    copy_active(g.dxv, g.dxvki, 0, ni, 0, nj, ki);
    copy_active(g.dyu, g.dyuki, 0, ni, 0, nj, ki);
    copy_active(g.dxu, g.dxuki, 0, ni, 0, nj, ki);
    copy_active(g.dyv, g.dyvki, 0, ni, 0, nj, ki);
    copy_active(g.dxc, g.dxcki, 0, ni, 0, nj, ki);
    copy_active(g.dyc, g.dycki, 0, ni, 0, nj, ki);
}

void setvaskkzgrid(ModelState& st) {
    ModVaskgrid& v = st.modvaskgrid;
    for (int k = 1; k <= NLEV; ++k) v.dzeta(k) = kDzeta[k - 1];

    // Running sums: zetah(NLEV) is 1 only to rounding and stays so.
    v.zetah(0) = 0.0;
    for (int k = 1; k <= NLEV; ++k) v.zetah(k) = v.zetah(k - 1) + v.dzeta(k);

    v.zeta(0) = 0.0;
    v.zeta(1) = v.dzeta(1) / 2.0;
    for (int k = 2; k <= NLEV; ++k) v.zeta(k) = v.zeta(k - 1) + (v.dzeta(k - 1) + v.dzeta(k)) / 2.0;
    v.zeta(NLEV + 1) = 1.0;
}

}  // namespace ice
