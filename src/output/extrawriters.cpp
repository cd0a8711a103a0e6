/*
 * Prints parts of the model state as fixed-width text on numbered fio channels: solver
 * diagnostics, vertical profiles, values at sites, maps and a section along one row. The map and
 * section writers share one path: they check ki, turn the base channel into the domain's own,
 * write a header while their INEW flag is 1, note the write on standard output and then print the
 * grid point by point. The INEW flags live in st.saved, so they last between calls and must start
 * at 1 for a header to appear. Rows of a map go out from the highest j down to 1.
 */
#include "output/extrawriters.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <cmath>
#include <string_view>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr std::string_view kTimeLine = "(2X,'time(years)= ',F14.1)";

// The melting point falls by kPmpSlope for each unit of ice thickness h, so adding that drop to
// the temperature of level NCZ gives 0 for a base at its melting point and a negative value for
// colder ice.
double basal_rel_melting(const ModelState& st, i32 i, i32 j, double h) {
    return st.modicetherm.tit(i, j, NCZ) + kPmpSlope * h;
}

// Takes u and v at the same index of level NCZ, the ice base, without averaging the two faces to a
// common point. Components 3 and 4 give 5.
double basal_speed(const FaceLev& u, const FaceLev& v, i32 i, i32 j) {
    return std::sqrt(u(i, j, NCZ) * u(i, j, NCZ) + v(i, j, NCZ) * v(i, j, NCZ));
}

// Header blocks: the code line of the fixed-time snapshot with a title and
// the grid line `grid_fmt` (bounds, spacings and the two trailing integers);
// or the code and grid lines of the regular snapshot.
void hf3_block(const ModelState& st, i32 iu, i32 ki, std::string_view title, std::string_view grid_fmt, i32 n2) {
    // grid_fmt must take six reals and then two integers, in the order of the list below. n2 is
    // the second size of the block that follows: the map writers pass nj, while outvf passes NCZ
    // because its section has levels in place of rows.
    const auto& g = st.modgridm;
    fio::write_fmt(iu, "(I4,4(1X,I2))", {0, 0, 0, 2, 2});
    fio::write_list(iu, {title});
    fio::write_fmt(iu, grid_fmt, {g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed, g.ni, n2});
}

void hfs5_block(const ModelState& st, i32 iu, i32 ki) {
    const auto& g = st.modgridm;
    fio::write_fmt(iu, "(2(I2,1X),E9.1)", {6, 3, 0.0});
    fio::write_fmt(iu, "(2(I4,1X),4(F9.3,1X),2(F5.3,1X))",
                   {g.ni, g.nj, g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed});
}

// The writers call this only in their header branch, so the time enters the file once, with the
// header. Later snapshots on the same channel follow without a time line, and the log line of
// written_line tells when each was written.
void column_and_time(i32 iu, std::string_view columns, double t) {
    fio::write_fmt(iu, "(A)", {columns});
    fio::write_fmt(iu, kTimeLine, {t});
}

void written_line(std::string_view label, i32 iu, double t) {
    fio::write_list(fio::kStdout, {label, iu, "written at tnew:", t});
}

// Must run before ki is used as an index: the INEW flags, the grid bounds and the per-domain
// fields are all subscripted with it.
void check_domain(i32 ki, std::string_view who) {
    if (ki < 1 || ki > NICE) {
        const std::string msg = std::string(who) + " called with a domain index outside 1..NICE, ki=";
        outerri(msg, ki);
    }
}

// Four values rounded to the nearest integer, on one line.
void rounded_line(i32 iu, const double (&v)[NSTATIONS]) {
    // The format has room for 16 values, but just four are passed, and the rest of the format
    // stays unused. A change of NSTATIONS needs this list and the two profile lines of outsitestz
    // changed as well.
    fio::write_fmt(iu, "('#',16(1X,I4))", {nint(v[0]), nint(v[1]), nint(v[2]), nint(v[3])});
}

// A view of level k of the temperature field, starting at the halo corner (0, 0) and kHaloSheet
// values long. It owns nothing and relies on a level being stored in one piece, in the layout that
// h.flat() also hands to finterp.
std::span<const double> level_sheet(const ModelState& st, i32 k) {
    return {&st.modicetherm.tit(0, 0, k), kHaloSheet};
}

}  // namespace

void output2b(ModelState& st, i32 iu, i32 ki) {
    auto& lg = st.modicelegacy;
    const double sl = lg.sumtl(ki), sr = lg.sumtr(ki);
    // The difference of the two sums relative to their root sum of squares, in percent: 3 and 4
    // give 1 / 5, or 20.00. Both sums zero would divide 0 by 0, so that case is set to 0. For sums
    // of equal sign the result cannot pass 100, and otherwise not 141.43, so it fits F6.2.
    lg.per = (sl == 0.0 && sr == 0.0) ? 0.0 : std::abs(sl - sr) / std::sqrt(sl * sl + sr * sr) * 100.0;
    // Mean count per iyconv, 0 when iyconv is 0 so that nothing is divided by zero. The casts keep
    // the fraction: 30 over 12 gives 2.5, where integer division would give 2.
    const double avc = lg.iyconv(ki) == 0 ? 0.0 : double(lg.ntiter(ki)) / double(lg.iyconv(ki));
    fio::write_fmt(iu, "('mxcfl:',E13.6,' mxD: ',E13.6,' masscon: ',F6.2,1X,F6.2,' avc ',F4.1,' noc ',I3)",
                   {lg.cflm(ki), lg.ddimm(ki), lg.per, lg.perma(ki), avc, lg.noconv(ki)});
}

void outwz(const FArray<double, kCell, kCell, kLevW>& field, i32 i, i32 j, i32 iu) {
    fio::rewind(iu);
    fio::write_fmt(iu, "('#',2(1X,I3))", {i, j});
    // Every level is a write of its own and so a line of its own, with the level number in front
    // of the value.
    for (i32 k = 2; k <= NCZ; ++k) fio::write_fmt(iu, "((I2,1X),F10.4)", {k, field(i, j, k)});
}

void outthz(const ModelState& st, i32 i, i32 j, i32 iu) {
    fio::rewind(iu);
    fio::write_fmt(iu, "('#',2(1X,I3))", {i, j});
    for (i32 k = 2; k <= NCZ; ++k) fio::write_fmt(iu, "((I2,1X),F8.2)", {k, st.modicetherm.tit(i, j, k)});
}

void outsitestz(const ModelState& st, double t, i32 ki, i32 iu) {
    check_domain(ki, "outSitesTz");
    const auto& so = st.modstation;
    const auto& f = st.modicefields;
    const i32 iv = iu + 1;
    fio::rewind(iu);
    fio::rewind(iv);
    fio::write_fmt(iu, "(2(I2,1X),F7.1,' : N_st, NTZ, tym')", {NSTATIONS, NCZ, t * 0.001});
    fio::write_fmt(iv, "(2(I2,1X),F7.1,' : N_st, NTZ, tym Sinterpolated')", {NSTATIONS, NCZ, t * 0.001});

    // The arrays ending in c hold the value of the station's own cell and go to iu; those ending
    // in i are interpolated at the station's position and go to iv. Stations count from 1 in the
    // tables and from 0 here, hence n - 1.
    double hc[NSTATIONS], hi[NSTATIONS], sc[NSTATIONS], si[NSTATIONS];
    for (int n = 1; n <= NSTATIONS; ++n) {
        const i32 i = so.nio(ki, n), j = so.njo(ki, n);
        const double x = so.xobs(ki, n), y = so.yobs(ki, n);
        hc[n - 1] = f.h(i, j);
        sc[n - 1] = f.h(i, j) - f.hp(i, j);
        hi[n - 1] = finterp(st, f.h.flat(), x, y, ki);
        si[n - 1] = hi[n - 1] - finterp(st, f.hp.flat(), x, y, ki);
    }
    // Both files keep the same order: h on the first rounded line, h minus hp on the second, then
    // the levels. A reader finds the values by position only.
    rounded_line(iu, hc);
    rounded_line(iv, hi);
    rounded_line(iu, sc);
    rounded_line(iv, si);
    for (i32 k = 1; k <= NCZ; ++k) {
        double tc[NSTATIONS], ti[NSTATIONS];
        for (int n = 1; n <= NSTATIONS; ++n) {
            // The bound matches the column: -99.90 fills the six characters of F6.2, and a lower
            // value would not fit.
            tc[n - 1] = limit_below(st.modicetherm.tit(so.nio(ki, n), so.njo(ki, n), k), -99.9);
            ti[n - 1] = limit_below(finterp(st, level_sheet(st, k), so.xobs(ki, n), so.yobs(ki, n), ki), -99.9);
        }
        fio::write_fmt(iu, "(I2,16(1X,F6.2))", {k, tc[0], tc[1], tc[2], tc[3]});
        fio::write_fmt(iv, "(I2,16(1X,F6.2))", {k, ti[0], ti[1], ti[2], ti[3]});
    }
}

void outtbsites(ModelState& st, double t, const HaloMap<double>& h, i32 iu, i32 ki) {
    check_domain(ki, "outTbSites");
    // The count is repeated in the row format as three groups of 18, so a site added to kX and kY
    // needs the format changed too. Entries pair by index: the first site lies at x 13.2272, y
    // 63.39985.
    constexpr int kSites = 18;
    static constexpr double kX[kSites] = {13.2272, 13.47997, 15.0, 30.60867, 29.06528, 35.42756, 23.0, 17.5, 18.8,
                                          21.483,  36.1667,  15.9, 14.5,     34.5,     21.4,     18.2, 21.15, 16.7};
    static constexpr double kY[kSites] = {63.39985, 63.31967, 61.1508, 69.39622, 62.7174, 67.56832,
                                          54.0,     52.1,     53.0,    61.233,   63.25,   67.1,
                                          58.2,     62.1,     61.15,   60.4,     55.9,    57.4};
    // One flag serves all domains, and ifhead is not asked: the header goes out with the first
    // call of the run, whatever its ki.
    auto& inew = st.saved.outtbsites.INEW;
    if (inew == 1) {
        fio::write_fmt(iu, "('#time, Tb, H, ifwater, for ',I5,' sites')", {kSites});
        inew = 0;
    }
    // The sheet of domain ki, starting at its halo corner like the temperature sheets, so that
    // finterp can read it in the same way.
    const std::span<const double> fill{&st.modlake.hfillb(0, 0, ki), kHaloSheet};
    std::array<double, kSites> tb{}, hh{};
    std::array<i32, kSites> water{};
    for (int n = 0; n < kSites; ++n) {
        tb[n] = finterp(st, level_sheet(st, NCZ), kX[n], kY[n], ki);
        hh[n] = finterp(st, h.flat(), kX[n], kY[n], ki);
        // The flag is set from the interpolated fill, not from a single cell: 5.0 gives 1 and 4.9
        // gives 0.
        water[n] = finterp(st, fill, kX[n], kY[n], ki) >= 5.0 ? 1 : 0;
    }
    // Each span supplies its 18 values in turn, so a line holds the time in thousands, then all
    // temperatures, all thicknesses and all flags, not site by site.
    fio::write_fmt(iu, "(F6.1,18(1X,F7.3),18(1X,F5.0),18(1X,I1))",
                   {t * 0.001, std::span<const double>(tb), std::span<const double>(hh), std::span<const i32>(water)});
}

void outhf(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
           const FaceLev& v, const HaloMap<double>& unused, i32 iubase, i32 ki) {
    (void)unused;
    check_domain(ki, "outHF");
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outhf.INEW(ki);
    // While ifhead is not 1 the flag stays at 1, so the header is put off to the first call that
    // finds ifhead set, not lost.
    if (inew == 1 && st.modflags.ifhead == 1) {
        hf3_block(st, iu, ki, "NHEismint Hf fields", "(4(F8.3,1X),2(F6.3,1X),I3,1X,I3)", g.nj);
        column_and_time(iu, "#hd,H,hpd,Tb-Tpm,T_s,abl,acc,Uc(2),Vc(2),Vs,agd,iagd", t);
        inew = 0;
    }
    written_line("outHF unit", iu, t);
    // The third column is the input bed less the present one, the present bed being thickness
    // minus surface: h 1000 and hd 700 give 300, and with hpo 280 the column shows -20. v is
    // written with its sign turned, while the basal speed is unaffected by sign.
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i)
            fio::write_fmt(iu, "(3(F7.1,1X),3(F6.2,1X),F4.2,1X,3(F7.1,1X),F7.2,1X,I3)",
                           {hd(i, j), h(i, j), st.modtopo.hpo(i, j, ki) - (h(i, j) - hd(i, j)),
                            basal_rel_melting(st, i, j, h(i, j)), st.modtsurf.tsurf(i, j), st.modmbpass.smelt(i, j),
                            st.modmbpass.saccu(i, j), u(i, j, 1), -v(i, j, 1), basal_speed(u, v, i, j),
                            st.modmbshare.agd(i, j), st.modmbshare.iagd(i, j)});
}

void outvf(ModelState& st, double t, i32 j, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
           const FaceLev& v, i32 iubase, i32 ki) {
    check_domain(ki, "outVF");
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    // The row comes from the caller and indexes g.s and every field below, so it is checked before
    // the first of those reads.
    if (j < 1 || j > g.nj) outerri("outVF called with a row outside the grid, j=", j);
    i32& inew = st.saved.outvf.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        hf3_block(st, iu, ki, "NHEISMINT3 transect", "(4(F8.3,1X),2(F6.3,1X),I3,1X,I2)", NCZ);
        column_and_time(iu, "#,x,z,u_+,v_+,w,T", t);
        inew = 0;
    }
    written_line("outVF unit", iu, t);
    for (i32 i = 1; i <= g.ni; ++i) {
        // Distance along the row in metres: the spacing in degrees at 10 km per degree.
        const double x = i * g.dphid * 10000.0 * g.s(j);
        for (i32 k = 1; k <= NCZ; ++k) {
            // Relative depth in the ice column: 0 at level 1, 0.5 at level 33 and 1 at level 65.
            // The height hd - zeta * h thus runs from the surface to the base, and the temperature
            // is corrected for the melting point under the ice above that level. The divisor 64 is
            // NCZ - 1 and must change with it.
            const double zeta = (k - 1) / 64.0;
            fio::write_fmt(iu, "(5(E13.6,1X),F10.4)",
                           {x, hd(i, j) - zeta * h(i, j), u(i, j, k), -v(i, j, k), st.modicew.wadv(i, j, k),
                            st.modicetherm.tit(i, j, k) + kPmpSlope * zeta * h(i, j)});
        }
    }
}

void outresf(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, const CellMap<double>& resid, const FaceMap<double>& d1, const FaceMap<double>& d2,
             i32 iubase, i32 ki) {
    check_domain(ki, "outresF");
    for (i32 unit : {fio::kStdout, 2}) fio::write_fmt(unit, "('residue for ice sheet ',I1,' at time ',F10.1)", {ki, t});
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outresf.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        hf3_block(st, iu, ki, "NHEismint Hf fields", "(4(F8.3,1X),2(F6.3,1X),I3,1X,I3)", g.nj);
        column_and_time(iu, "#hd,H,T_b-Tpm,T_s,ablat,accum,Uc(2),Vc(2),Vs,agd,resid, d1,d2", t);
        inew = 0;
    }
    written_line("outresF unit", iu, t);
    // Keeps the largest absolute value and its cell. The comparison is strict, so the first cell
    // met wins a tie: -7 followed by 7 leaves 7 at the cell of the -7. A field of zeros reports 0
    // at cell (1, 1).
    struct Largest {
        double v = 0.0;
        i32 i = 1, j = 1;
        void take(double x, i32 ii, i32 jj) {
            if (std::abs(x) > v) {
                v = std::abs(x);
                i = ii;
                j = jj;
            }
        }
    } uc, vc, rc;
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i) {
            fio::write_fmt(iu, "(2(F9.1,1X),2(F8.1,1X),F8.1,1X,F5.1,1X,3(F8.1,1X),F8.1,3(1X,E12.5))",
                           {hd(i, j), h(i, j), basal_rel_melting(st, i, j, h(i, j)), st.modtsurf.tsurf(i, j),
                            st.modmbpass.smelt(i, j), st.modmbpass.saccu(i, j), u(i, j, 1), -v(i, j, 1),
                            basal_speed(u, v, i, j), st.modmbshare.agd(i, j), resid(i, j), d1(i, j), d2(i, j)});
            // Taken in the same pass as the printing, from the unrounded values. The sign turned
            // for v in the file does not matter here, since take compares absolute values.
            uc.take(u(i, j, 1), i, j);
            vc.take(v(i, j, 1), i, j);
            rc.take(resid(i, j), i, j);
        }
    fio::write_list(fio::kStdout, {"ucmx,i,j: ", uc.v, uc.i, uc.j});
    fio::write_list(fio::kStdout, {"vcmx,i,j: ", vc.v, vc.i, vc.j});
    fio::write_list(fio::kStdout, {"resmx,i,j: ", rc.v, rc.i, rc.j});
}

void outhfs6(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, i32 iubase, i32 ki) {
    check_domain(ki, "outHFs6");
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outhfs6.INEW(ki);
    if (inew == 1 && st.modflags.ifhead == 1) {
        hfs5_block(st, iu, ki);
        column_and_time(iu, "#H,hp,U2,V2,Ub,Vb,Gb(cm/yr),Tb", t);
        inew = 0;
    }
    written_line("outHFs6 unit", iu, t);
    // The limits are the extremes that the columns can hold: -99999. fills F7.0, 99.99 fills F5.2
    // and -99.99 fills F6.2. The factor -100 turns gb into the cm/yr of the heading with the
    // opposite sign, so a gb of -0.05 prints as 5.00.
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i)
            fio::write_fmt(iu, "(F5.0,1X,F6.0,4(1X,F7.0),1X,F5.2,1X,F6.2)",
                           {h(i, j), hp(i, j), limit_below(u(i, j, 2), -99999.0), limit_below(-v(i, j, 2), -99999.0),
                            limit_below(u(i, j, NCZ), -99999.0), limit_below(-v(i, j, NCZ), -99999.0),
                            limit_above(-100.0 * st.modgb.gb(i, j), 99.99),
                            limit_below(basal_rel_melting(st, i, j, h(i, j)), -99.99)});
}

void outhfs7(ModelState& st, double t, const HaloMap<double>& hp, const HaloMap<double>& h, const FaceLev& u,
             const FaceLev& v, i32 iubase, i32 ki) {
    check_domain(ki, "outHFs7");
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    i32& inew = st.saved.outhfs7.INEW;
    // This writer has a single flag for the whole run and does not look at ifhead, so only the
    // first call writes the header, on the channel of that call's domain.
    if (inew == 1) {
        hfs5_block(st, iu, ki);
        column_and_time(iu, "#H,hp,Ub,Vb,Gb(cm/yr),Tb,hfill", t);
        inew = 0;
    }
    written_line("outHFs7 unit", iu, t);
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i)
            fio::write_fmt(iu, "(F5.0,1X,F6.0,2(1X,F7.0),1X,F5.2,1X,F6.2,1X,I4)",
                           {h(i, j), hp(i, j), limit_below(u(i, j, NCZ), -99999.0),
                            limit_below(-v(i, j, NCZ), -99999.0), limit_above(-100.0 * st.modgb.gb(i, j), 99.99),
                            limit_below(basal_rel_melting(st, i, j, h(i, j)), -99.99),
                            int_trunc(st.modlake.hfillb(i, j, ki))});
}

namespace {

// Depths of the top and the bottom of the frozen bed (below 0 degrees C)
// under cell (i, j), by linear interpolation between the bed levels at
// depths zb; 0 and 0 when the bed is not frozen.
void frozen_bed(const ModelState& st, const FArray<double, kLevBed>& zb, i32 i, i32 j, double& top, double& bottom) {
    const auto& tit = st.modicetherm.tit;
    // The bed levels follow the ice levels in the same array: bed level 1 is tit level NCZ + 1.
    auto temp = [&](i32 k) { return tit(i, j, NCZ + k); };
    top = 0.0;
    bottom = 0.0;
    i32 k = 1;
    while (k <= NTBZ && temp(k) >= 0.0) ++k;
    // No bed level is below zero, so both depths keep the 0 set above.
    if (k > NTBZ) return;
    // The zero crossing between the last unfrozen level and the first frozen one. With 2 degrees
    // at 10 m and -3 at 20 m it lies at 10 + 10 * 2 / 5 = 14 m. The divisor cannot be 0, as one
    // value is at least 0 and the other below it. A bed already frozen at level 1 has no level
    // above to interpolate from and takes zb(1).
    top = k == 1 ? zb(1) : zb(k - 1) + (zb(k) - zb(k - 1)) * temp(k - 1) / (temp(k - 1) - temp(k));
    while (k <= NTBZ && temp(k) < 0.0) ++k;
    // The scan goes on from the top of the frozen layer, so only the uppermost layer is measured
    // and a deeper one is passed over. When frost reaches the last level, its depth is the bottom.
    bottom = k > NTBZ ? zb(NTBZ) : zb(k - 1) + (zb(k) - zb(k - 1)) * temp(k - 1) / (temp(k - 1) - temp(k));
}

}  // namespace

void outhfm(ModelState& st, double t, const HaloMap<double>& hd, const HaloMap<double>& h, const HaloMap<double>& wd,
            const HaloMapK<double>& hk, i32 iubase, i32 ki) {
    check_domain(ki, "outHFm");
    const i32 iu = domain_channel(iubase, ki);
    const auto& g = st.modgridm;
    auto& sv = st.saved.outhfm;
    // The first call also fills sv.zb, which every later call reads in frozen_bed. The depths are
    // running sums of dz: 5, 10 and 20 give 5, 15 and 35. A later change of dz is not picked up.
    if (sv.INEW == 1) {
        // Depths of the bed levels below the ice base.
        double z = 0.0;
        for (i32 k = 1; k <= NTBZ; ++k) {
            z += st.modbedtherm.dz(k);
            sv.zb(k) = z;
        }
        fio::write_fmt(iu, "(4(F8.3,1X),2(F6.3,1X),2(I3,1X))",
                       {g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed, g.ni, g.nj});
        column_and_time(iu, "#h, icethick, subglacmelt(cm/yr), T_b-Tpm, waterdepth,  depth_Pfrost*2, Tsurf; dt=20kyr",
                        t);
        sv.INEW = 0;
    }
    written_line("outHFm unit", iu, t);
    constexpr double kWaterAsIce = 1.028 / 0.91;
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i) {
            // The melting point under the ice and the water above its base,
            // the water taken as ice of the same weight.
            double water = wd(i, j);
            // Only cells with iffloat 1 count hk; elsewhere wd alone presses on the base. With wd
            // 50 and hk 50 the 100 m of water weigh as much as about 113 m of ice. The depth
            // column below still shows wd alone.
            if (st.moddiagno.iffloat(i, j) == 1) water += hk(i, j, ki);
            const double tbpm = st.modicetherm.tit(i, j, NCZ) + kPmpSlope * (h(i, j) + water * kWaterAsIce);
            double top = 0.0, bottom = 0.0;
            frozen_bed(st, sv.zb, i, j, top, bottom);
            // Basal melt is held within 0 to 999.9, so a positive gb prints as 0.0. The lower
            // limits -999 and -99.9 are the lowest values that I4 and F5.1 can hold.
            fio::write_fmt(iu, "(2(I4,1X),F5.1,1X,F6.2,3(1X,I4),1X,F5.1)",
                           {int_trunc(limit_below(hd(i, j), -999.0)), int_trunc(h(i, j)),
                            std::clamp(-100.0 * st.modgb.gb(i, j), 0.0, 999.9), tbpm, int_trunc(wd(i, j)),
                            int_trunc(top), int_trunc(bottom), limit_below(st.modtsurf.tsurf(i, j), -99.9)});
        }
}

}  // namespace ice
