/*
 * Builds the text records of the run's time series from the shared model state, which the record
 * code only reads apart from the per-domain INEW flags in st.saved. Such a flag starts a header
 * when it is 1 and is cleared once the header is out, so a header switched off at first can still
 * appear before a later record. The domain totals come from two passes over the active cells, the
 * extremes first and the area sums second; the station records pick single cells through the index
 * tables in modstation. Values are scaled or rounded to fit fixed-width fields, so each format
 * must match its value list in order and type.
 */
#include "output/series.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "fio/fio.hpp"
#include "state/gengrid.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr i32 kResultsChannel = 101;
constexpr double kFloatRatio = 1028.0 / 910.0;  // sea water over ice density

constexpr std::string_view kTvHeader =
    "#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,avcaccum";
constexpr std::string_view kTvFormat =
    "(F8.2,1X,F6.4,1X,F7.4,1X,F6.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F7.2,1X,F5.0,1X,F6.3,1X,F4.1)";

constexpr std::string_view kSiteHeader = "#,time, hd, H, Tb, Tsurf, saccu, Habovebouy";
// The last field (Habovebouy) is left without a value.
constexpr std::string_view kSiteFormat = "(F8.2,2(1X,F8.2),2(1X,F7.3),1X,E12.5,1X,I5)";

constexpr std::string_view kStnHeader =
    "stn,melt,accum, agd,  Gb,        T_surf*4,         T_b,T_b-1,Qb(cW/m^2), w,  u_surf, v_surf,  |V|_b,   hd,"
    "   dhp,     H, Hdisp,Tsurf, sealev";
// The 22 fields pair one to one with the values in output2. The only integers are the station
// number and the rounded Hdisp, so a new column needs a change in the header, here and in the
// value list.
constexpr std::string_view kStnFormat =
    "(I2,1X,F5.2,1X,F4.2,1X,F7.2,F6.3,7F6.1,1X,F6.1,1X,4F8.1,2F7.1,I6,F6.1,F7.1)";

// NINT of a written integer; a NaN or a value beyond the 32-bit range gives
// the most negative integer, which no field of the records can hold, so it
// is written as asterisks.
i32 nint_written(double x) {
    // The range test is negated so that a NaN, which fails both comparisons, is caught too. It
    // must come before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (!(x > -2147483648.5 && x < 2147483647.5)) return std::numeric_limits<i32>::min();
    i32 n = static_cast<i32>(x);
    const double frac = x - static_cast<double>(n);
    // The cast cuts toward zero, so halves are moved away from zero here: 2.5 gives n = 2 and frac
    // = 0.5, hence 3, and -2.5 gives -3.
    if (frac >= 0.5) ++n;
    else if (frac <= -0.5) --n;
    return n;
}

}  // namespace

void outtv(ModelState& st, double t, i32 iubase, i32 ki) {
    const i32 iu = domain_channel(iubase, ki);
    i32& inew = st.saved.outtv.INEW(ki);
    // On channel 101 the flag stays 1, so a later call for the same domain on another channel
    // still gets its header.
    if (inew == 1 && iu != kResultsChannel && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(A)", {kTvHeader});
        inew = 0;
    }

    const auto& g = st.modgridm;
    const auto& h = st.modicefields.h;
    const auto& hd = st.modicefields.hd;
    const auto& gb = st.modgb.gb;
    const auto& saccu = st.modmbpass.saccu;
    const auto& agd = st.modmbshare.agd;
    const auto& iagd = st.modmbshare.iagd;

    // Highest surface (first in scan order on ties) and thickest ice.
    double hmx = 0.0, hdmx = -1e20;
    i32 ihdmx = 0, jhdmx = 0;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) {
            if (h(i, j) > hmx) hmx = h(i, j);
            // Only cells with more than 0.1 m of ice compete, so bare high ground can't be taken
            // for the ice summit; hmx above has no such limit.
            if (hd(i, j) > hdmx && h(i, j) > 0.1) {
                hdmx = hd(i, j);
                ihdmx = i;
                jhdmx = j;
            }
        }
    double xhdmx = 0.0, yhdmx = 0.0;
    ij2xy(st, ihdmx, jhdmx, xhdmx, yhdmx);
    // Also clears the -1e20 start value: if no cell passed the 0.1 m test, hmx is at most 0.1 and
    // the record shows 0. The map position is not reset and then comes from indices 0, 0.
    if (hmx < 0.5) hdmx = 0.0;

    double area = 0.0, areamelt = 0.0, bmelt = 0.0, accum = 0.0, calv = 0.0;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) {
            // Cells with 0.01 m of ice or less add nothing to area, melt, accumulation or calving.
            if (!(h(i, j) > 0.01)) continue;
            const double a = g.darea(i, j);
            area += a;
            if (gb(i, j) < 0.0) {
                areamelt += a;
                // Negative gb is melt, so the sign is turned to make the total positive: -0.02
                // over 1e8 adds 2e6.
                bmelt += -gb(i, j) * a;
            }
            accum += saccu(i, j) * a;
            if (iagd(i, j) > 0) calv += -agd(i, j) * a;
        }
    double vol = 0.0;
    if (area != 0.0) {
        // Turns the area-weighted sum into a mean. The volume loop below has no thickness floor,
        // so thin cells left out of the area still count in it.
        if (area > 2.0) accum = accum / area;
        for (i32 j = 1; j <= g.nj; ++j)
            for (i32 i = 1; i <= g.ni; ++i) vol += h(i, j) * g.darea(i, j);
    } else {
        accum = 0.0;
    }
    const double frac = area > 1e-10 ? areamelt / area : 0.0;

    fio::write_fmt(iu, kTvFormat,
                   {t * 0.001, vol * 1e-16, area * 1e-12, bmelt * 1e-10, frac, hdmx, xhdmx, yhdmx, hmx, calv * 1e-11,
                    accum});
}

void outsite1(ModelState& st, double t, const HaloMap<double>& h, const HaloMap<double>& hd, i32 n, i32 iubase,
              i32 ki) {
    const i32 iu = domain_channel(iubase, ki);
    // The flag belongs to the domain, not the station, so a second station of the same domain gets
    // no header of its own.
    i32& inew = st.saved.outsite1.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(A)", {kSiteHeader});
        inew = 0;
    }
    const i32 i = st.modstation.nio(ki, n);
    const i32 j = st.modstation.njo(ki, n);
    fio::write_fmt(iu, kSiteFormat,
                   {t * 0.001, hd(i, j), h(i, j), st.modicetherm.tit(i, j, NCZ), st.modtsurf.tsurf(i, j),
                    st.modmbpass.saccu(i, j)});
}

void output2(ModelState& st, double t, const FaceLev& u, const FaceLev& v, i32 iu, i32 ki) {
    const auto& sn = st.modstation;
    i32& inew = st.saved.output2.INEW(ki);
    if (inew == 1) {
        fio::write_list(iu, {kStnHeader});
        fio::write_fmt(iu, "('# nio:',4I4,' njo: ',4I4)",
                       {sn.nio(ki, 1), sn.nio(ki, 2), sn.nio(ki, 3), sn.nio(ki, 4), sn.njo(ki, 1), sn.njo(ki, 2),
                        sn.njo(ki, 3), sn.njo(ki, 4)});
        inew = 0;
    }
    fio::write_list(iu, {"tym ", t});

    const auto& tit = st.modicetherm.tit;
    const auto& bt = st.modbedtherm;
    for (i32 n = 1; n <= NSTATIONS; ++n) {
        const i32 i = sn.nio(ki, n);
        const i32 j = sn.njo(ki, n);
        const double tb = tit(i, j, NCZ);
        const double tb1 = tit(i, j, NCZ + 1);
        // Positive when the level below the ice base is warmer than the base, that is, when heat
        // flows up into the ice. The factor 100 gives the centiwatts of the header.
        const double qb = 100.0 * bt.tkbs * (tb1 - tb) / bt.dzbf;
        const double ub = u(i, j, NCZ), vb = v(i, j, NCZ);
        const double hh = st.modicefields.h(i, j);
        const double dhp = st.modicefields.hp(i, j) - st.modtopo.hpo(i, j, ki);
        const double sealev = st.modcorevar.sealev(i, j, ki);
        // With hh = 1000, dhp = 500 and sealev = 100 this is 1000 - 600 * 1.12967 = 322.2, written
        // as 322.
        const i32 hdisp = nint_written(hh - (dhp + sealev) * kFloatRatio);
        fio::write_fmt(iu, kStnFormat,
                       {n, sn.smm(ki, n), sn.saa(ki, n), st.modmbshare.agd(i, j), -st.modgb.gb(i, j),
                        sn.ttem(ki, n, 1), sn.ttem(ki, n, 2), sn.ttem(ki, n, 3), sn.ttem(ki, n, 4), tb, tb1, qb,
                        st.modicew.wadv(i, j, 1), u(i, j, 1), v(i, j, 1), std::sqrt(ub * ub + vb * vb),
                        st.modicefields.hd(i, j), dhp, hh, hdisp, st.modtsurf.tsurf(i, j), sealev});
    }
}

}  // namespace ice
