/*
 * Reduces the model state to short text records on the run log and numbered channels, and to one
 * ice volume per domain. Procedures that loop over the grid call cdim first and read the bounds
 * from modgridm after it, so the last domain they select stays selected on return. The rest only
 * print, except that outdiagno rescales the times it writes.
 */
#include "output/runrecords.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace ice {

void icediff(ModelState& st, i32 iu, i32 ki) {
    st.saved.icediff.UVTOTI = 0.0;
    st.saved.icediff.UVTOTM = 0.0;
    cdim(st, ki);
    const auto& g = st.modgridm;
    const auto& f = st.modicefields;
    const auto& hs0 = st.modicestore.hs0;
    i32 n = 0;
    double area = 0.0, dmax = 0.0, dmin = 0.0, sumd2 = 0.0, sumh2 = 0.0, hdmax = -5000.0;
    i32 imax = 0, jmax = 0;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) {
            // Cells whose ice has since vanished still count; clipping at 0 stops a negative start
            // value from cancelling present ice.
            if (!(std::max(hs0(i, j, ki), 0.0) + f.h(i, j) > 0.1)) continue;
            const double da = g.darea(i, j);
            ++n;
            area += da;
            // hpospd is positive downward, so adding it subtracts a height: hd 1200 with hpospd
            // -300 gives 900.
            const double d = f.hd(i, j) + st.modtopo.hpospd(i, j, ki);
            // Both extremes start at 0, so dmax is never negative and dmin never positive.
            dmax = std::max(dmax, d);
            dmin = std::min(dmin, d);
            sumd2 += d * d * da;
            const double dh = f.h(i, j) - hs0(i, j, ki);
            sumh2 += dh * dh * da;
            // Needs ice now, unlike the sums; if no cell passes, hdmax stays -5000 and the cell
            // stays (0, 0).
            if (f.h(i, j) > 0.1 && f.hd(i, j) > hdmax) {
                hdmax = f.hd(i, j);
                imax = i;
                jmax = j;
            }
        }
    double rmsd = 0.0, rmsh = 0.0;
    if (n > 0) {
        const double a = std::max(area, 1.0);
        rmsd = std::sqrt(sumd2 / a);
        rmsh = std::sqrt(sumh2 / a);
    }
    double x = 0.0, y = 0.0;
    ij2xy(st, imax, jmax, x, y);
    fio::write_list(fio::kStdout, {"hdmax,x,y: ", hdmax, x, y});
    fio::write_list(fio::kStdout, {"Mstdev, mx/mn diff: ", rmsd, dmax, dmin});
    fio::write_list(fio::kStdout, {"stdevH:", rmsh});
    fio::write_fmt(iu, "('#hdmax,x,y',3(1X,F7.2))", {hdmax, x, y});
    fio::write_fmt(iu, "('#Mstdev, mx/mn diff:',3(1X,F9.3))", {rmsd, dmax, dmin});
    fio::write_fmt(iu, "('#stdevH:',3(1X,F9.3))", {rmsh});
}

void outdiagno(ModelState& st, i32 iu, i32 ki) {
    (void)ki;
    auto& d = st.moddiagno;
    // The scaling stays in the state, so a second call would shrink the times again: 21000 becomes
    // 21, then 0.021.
    for (double& v : d.ticf0.flat()) v *= 0.001;
    for (double& v : d.ticf1.flat()) v *= 0.001;
    fio::write_fmt(iu, "('#tglac',6(1X,F7.2))", {d.ticf0.flat()});
    fio::write_fmt(iu, "('#tdglc',6(1X,F7.2))", {d.ticf1.flat()});
    fio::write_fmt(iu, "('#Tglac',6(1X,F5.1))", {d.tsicf0.flat()});
    fio::write_fmt(iu, "('#Tdglc',6(1X,F5.1))", {d.tsicf1.flat()});
}

void outrdot(ModelState& st, const RdotSites& a1, const RdotSites& a2, const RdotSites& a3,
             const DomArr<i32>& nsites) {
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const i32 n = nsites(ki);
        // Checked before the loop because n bounds the site index of the three arrays; 0 is valid
        // and leaves just the header lines.
        if (n < 0 || n > NRDOT) outerri("outRdot: number of uplift-rate sites outside 0..120, nsites=", n);
        const i32 iu = 170 + ki;
        fio::write_list(fio::kStdout, {n, " Rdot sites to be output"});
        fio::write_list(iu, {"ORV Rdot site output for ki=", ki});
        fio::write_list(iu, {n});
        // The third array is printed before the second.
        for (i32 k = 1; k <= n; ++k)
            fio::write_fmt(iu, "(I3,1X,F5.2,1X,F5.2,1X,F7.2)", {k, a1(k, ki), a3(k, ki), a2(k, ki)});
        fio::close(iu);
    }
}

void calcvolrun(ModelState& st) {
    auto& vol = st.modstats.volrune16;
    // The loop overwrites these for each domain up to NICE; with NICE 1, element 2 keeps -2.
    vol(1) = -2.0;
    vol(2) = -2.0;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const auto& g = st.modgridm;
        const auto& hs = st.modicestore.hs;
        double sum = 0.0;
        for (i32 j = 1; j <= g.nj; ++j)
            for (i32 i = 1; i <= g.ni; ++i)
                if (hs(i, j, ki) > 0.01) sum += g.dareaki(i, j, ki) * hs(i, j, ki);
        vol(ki) = 1e-16 * sum;
    }
}

void initout(std::string_view title, i32 n) {
    fio::write_fmt(fio::kStdout, "('# ',A)", {title});
    // For n = 2 the channels are 106, 121, 128, then 107, 122, 129; n = 0 writes the run log
    // alone.
    for (i32 k = 1; k <= n; ++k)
        for (i32 base : {105, 120, 127}) fio::write_fmt(base + k, "('# ',A)", {title});
}

}  // namespace ice
