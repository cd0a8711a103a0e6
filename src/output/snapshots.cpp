/*
 * Writes grid maps as fixed-width text, one record per active cell, for the basal fields and for
 * the surface fields. Both writers take the channel from domain_channel, put out a header block
 * while their own INEW flag is 1 and the echo switch is on, log the call, then loop over the
 * cells. Values that could outgrow their field are limited first, since a number too wide would
 * print as asterisks. The limits touch only the written copy, except for precyrt, which is changed
 * in the model state.
 */
#include "output/snapshots.hpp"

#include <cstdint>
#include <string_view>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr std::string_view kTimeLine = "(2X,'time(years)= ',F14.1)";

constexpr std::string_view kHfs5Fields = "#H,hp,Ub,Vb,Gb(cm/yr),Tbpm,heati(J/m3/y),heath(J/yr/m^3),heatb(J/yr/m^3)";
constexpr std::string_view kHfs5Format = "(F5.0,1X,F6.0,2(1X,F7.0),1X,F5.2,1X,F6.2,3(1X,G11.3))";

constexpr std::string_view kHf3Fields = "#hd,H,smelt,Uc(1),Vc,agdC,iagd,Tb-Tpm,T_s,Tjja_0m,prec";
constexpr std::string_view kHf3Format = "(2(F7.1,1X),F5.2,1X,2(F6.0,1X),F7.2,1X,I1,3(1X,F6.2),1X,F4.2)";

// A surface speed limited to the field: below at -9999, then above at 99999.
double limit_speed(double x) { return limit_above(limit_below(x, -9999.0), 99999.0); }

}  // namespace

void outhfs5(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, i32 iubase, i32 ki) {
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outhfs5.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(2(I2,1X),E9.1)", {6, 3, 0.0});
        fio::write_fmt(iu, "(2(I4,1X),4(F9.3,1X),2(F5.3,1X))",
                       {g.ni, g.nj, g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed});
        fio::write_fmt(iu, "(A)", {kHfs5Fields});
        // The time goes out with the header block only. Later snapshots follow on the channel
        // without a time line, and their times appear just on standard output.
        fio::write_fmt(iu, kTimeLine, {t});
        inew = 0;
    }
    fio::write_list(fio::kStdout, {"outHFs5 unit", iu, "written at tnew:", t});

    const auto& tit = st.modicetherm.tit;
    const auto& heati = st.modicetherm.heati;
    const auto& vd = st.modvaskvardyn;
    const auto& gb = st.modgb.gb;
    // Row numbers grow southward, so counting down from nj starts in the north only if the grid is
    // flipped; the order must stay in step with the sign change of v below.
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i) {
            // Level NCZ is the ice base. Melt is negative gb, so -0.05 is written as 5.00 cm/yr.
            // Adding kPmpSlope times the thickness gives the temperature relative to pressure
            // melting.
            fio::write_fmt(iu, kHfs5Format,
                           {h(i, j), hp(i, j), limit_below(u(i, j, NCZ), -99999.0),
                            limit_below(-v(i, j, NCZ), -99999.0), limit_above(-100.0 * gb(i, j), 99.99),
                            limit_below(tit(i, j, NCZ) + kPmpSlope * h(i, j), -99.99), heati(i, j, NCZ),
                            vd.heath(i, j), vd.heatb(i, j)});
        }
}

void outhf3(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
            const FaceLev& v, i32 iubase, i32 ki) {
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outhf3.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(I4,4(1X,I2))", {0, 0, 0, 2, 2});
        fio::write_list(iu, {"NN7 Hf fields"});
        fio::write_fmt(iu, "(4(F9.3,1X),2(F6.3,1X),I3,1X,I3)",
                       {g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed, g.ni, g.nj});
        fio::write_fmt(iu, "(A)", {kHf3Fields});
        fio::write_fmt(iu, kTimeLine, {t});
        inew = 0;
    }
    fio::write_list(fio::kStdout, {"outHF3 idat1?1 unit", iu, "written at tnew:", t});

    auto& precyrt = st.moddiagno.precyrt;
    // Runs over the whole array before the cell loop, which limits only the low side: 12.0 becomes
    // 9.99, the most F4.2 can hold, and stays so for later readers.
    for (double& p : precyrt.flat()) p = limit_above(p, 9.99);

    const auto& tit = st.modicetherm.tit;
    const auto& vd = st.modvaskvardyn;
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i) {
            // Level 1 is the ice surface, while the temperature is still taken at the base, level
            // NCZ. The iagd field is one digit wide, so a value outside 0 to 9 would print as an
            // asterisk.
            fio::write_fmt(iu, kHf3Format,
                           {hd(i, j), h(i, j), limit_above(st.modmbpass.smelt(i, j), 99.99), limit_speed(u(i, j, 1)),
                            limit_speed(-v(i, j, 1)), limit_below(vd.budgcons(i, j), -999.99),
                            st.modmbshare.iagd(i, j), tit(i, j, NCZ) + kPmpSlope * h(i, j), st.modtsurf.tsurf(i, j),
                            st.moddiagno.tsumsea(i, j), limit_below(precyrt(i, j), -0.99)});
        }
}

}  // namespace ice
