/*
 * Appends profiles of ice geometry, temperature, velocity and mass balance along one grid line to
 * text channels, one record per cell. The callers pass the geometry and velocities, while
 * temperatures, vertical velocity and most surface fields come from the model state. Per-domain
 * flags in st.saved decide when a header is due, and for the station section they also decide when
 * its column range is fixed. Each format string must match its value list in number and order.
 */
#include "output/transects.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

// Twelve labels for the twelve values in outtran; the last one is v at level NCZ, the lowest.
constexpr std::string_view kNsHeader =
    "#,theta_d,  hd,      H, T_b-Tpm,    T_s, ablat, accum,     U(2),      V(2),    w(2),   -Gb(mm/a) V_s";
constexpr std::string_view kNsFormat =
    "((F7.2,1X),2(F7.1,1X),2(F7.3,1X),2(F6.3,1X),2(F10.4,1X),F8.4,1X,F6.2,1X,F10.4)";
// Eleven labels for the values in jouttran. The first value is the integer column number, which is
// why the format starts with I3.
constexpr std::string_view kEwHeader =
    "##,phi_d, hd,     H,     hp, T_b-Tpm,   T_s,     U(2),       V(2),   w(2), -Gb(mm/a)  m";
constexpr std::string_view kEwFormat = "((I3,1X),3(F7.1,1X),2(F7.3,1X),2(F10.4,1X),F8.4,1X,F6.2,1X,F7.2)";
constexpr std::string_view kVf2Format = "(2(F7.1,1X),F6.2,1X,2(F7.1,1X),2(F6.1,1X),F5.1,1X,E13.6,1X,F9.1)";

// Writes the header line on channel iu before the first profile of domain
// ki when the echo switch is 1.
void header_once(const ModelState& st, i32& inew, i32 iu, std::string_view header) {
    // With the switch off the flag stays 1, so the header can still come before a later profile.
    if (inew == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(A)", {header});
        inew = 0;
    }
}

}  // namespace

void outtran(ModelState& st, i32 i, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, i32 iu, i32 ki) {
    header_once(st, st.saved.outtran.INEW(ki), iu, kNsHeader);
    const auto& g = st.modgridm;
    const auto& tit = st.modicetherm.tit;
    for (i32 j = 1; j <= g.nj; ++j) {
        // Latitude of the row's centre, counted down from the north edge: with dthed = 0.5 and
        // ylatma = 80, row 1 gives 79.75 and row 2 gives 79.25.
        const double y = (0.5 - j) * g.dthed + g.ylatma(ki);
        // The slope term lifts the basal temperature by the melting-point drop under the ice: at
        // 3000 m it adds 2.61, so -2.61 is written as 0. The factor -1000 turns metres into
        // millimetres and flips the sign.
        fio::write_fmt(iu, kNsFormat,
                       {y, hd(i, j), h(i, j), tit(i, j, NCZ) + kPmpSlope * h(i, j), st.modtsurf.tsurf(i, j),
                        st.modmbpass.smelt(i, j), st.modmbpass.saccu(i, j), u(i, j, 2), v(i, j, 2),
                        st.modicew.wadv(i, j, 2), -1000.0 * st.modgb.gb(i, j), v(i, j, NCZ)});
    }
}

void jouttran(ModelState& st, i32 j, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
              const FaceLev& v, i32 iu, i32 ki) {
    header_once(st, st.saved.jouttran.INEW(ki), iu, kEwHeader);
    const auto& g = st.modgridm;
    const auto& tit = st.modicetherm.tit;
    for (i32 i = 1; i <= g.ni; ++i) {
        // The fourth value, hd - h, is what remains of hd once the ice thickness is taken off.
        fio::write_fmt(iu, kEwFormat,
                       {i, hd(i, j), h(i, j), hd(i, j) - h(i, j), tit(i, j, NCZ) + kPmpSlope * h(i, j),
                        st.modtsurf.tsurf(i, j), u(i, j, 2), v(i, j, 2), st.modicew.wadv(i, j, 2),
                        -1000.0 * st.modgb.gb(i, j), st.modmbpass.agdm(i, j)});
    }
}

void outvf2(ModelState& st, double t, i32 i, i32 j, const HaloMap<double>& hd, const HaloMap<double>& h,
            const FaceLev& u, const CellMap<double>& agd, const CellMap<double>& agdcopy, i32 iubase, i32 ki) {
    const i32 iu = domain_channel(iubase, ki);
    auto& sv = st.saved.outvf2;
    const auto& g = st.modgridm;
    // The section is fixed from the station's column while the first-call
    // flag stands, whatever the echo switch is, and kept inside the grid, so
    // every record reads cells of the domain.
    if (sv.INEW(ki) == 1) {
        // With dphid = 0.5 the section reaches 14 columns west and 4 east; a station at i = 10 is
        // cut to start at column 1.
        sv.imin(ki) = std::max(1, i - nint(7.0 / g.dphid));
        sv.imax(ki) = std::min(g.ni, i + nint(2.0 / g.dphid));
        if (st.modflags.ifhead == 1) {
            // The number of records in each profile, written once; it is 0 when the station lies
            // so far outside that the range is empty.
            fio::write_list(iu, {std::max(0, sv.imax(ki) - sv.imin(ki) + 1)});
            // Until this happens the range is worked out again from i at every call; afterwards a
            // different i has no effect.
            sv.INEW(ki) = 0;
        }
    }
    const auto& tit = st.modicetherm.tit;
    // Only the column range is kept between calls; the row j is taken from the current call.
    for (i32 ii = sv.imin(ki); ii <= sv.imax(ki); ++ii) {
        fio::write_fmt(iu, kVf2Format,
                       {hd(ii, j), h(ii, j), tit(ii, j, NCZ) + kPmpSlope * h(ii, j), u(ii, j, 1), u(ii, j, NCZ),
                        agd(ii, j), agdcopy(ii, j), st.modicew.wadv(ii, j, NCZ - 1), st.modicelegacy.resid(ii, j),
                        t});
    }
}

}  // namespace ice
