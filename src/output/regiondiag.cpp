/*
 * Turns the current ice state into fixed-layout text records for one regional domain. Each
 * time-series writer puts out its heading if still due, stops the run for a domain other than the
 * region, has mskdiagno fill the numbered items m, then scales them into one line. The local
 * statistics instead scan boxes of the thickness and surface maps directly. The dispatcher at the
 * end picks among these writers by rounded model time. Heading flags live in st.saved, one per
 * writer and domain, and the series for the whole region also leave their volume in st.modstats
 * for the summary.
 */
#include "output/regiondiag.hpp"

#include <algorithm>
#include <limits>

#include "fio/fio.hpp"
#include "output/regionstats.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr std::string_view kNeaHeadRegion =
    "#time,vol/e16,ar/e12,meltb/e10,areafracGb,hdmax,xhdmax,yhdmax,Hmax,calvrate/e11,volbouy/e13,voldispl/e15,"
    "precN,precS,Tsum0N,Tsum0S,areaCshlf/e12,areaGrndedIce/e12,hlatmin,hlatminW ";
constexpr std::string_view kNeaHeadOther =
    "#time,vol/e16,ar/e12,meltb/e10,areafracGb,hdmax,xhdmax,yhdmax,Hmax,calvrate/e11,volbouy/e13,voldispl/e15,"
    "precN,precS,Tsum0N,Tsum0S,areaCshlf/e12,areaGrndedIce/e12 ";
constexpr std::string_view kNahHead =
    "#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,hHflx,volbouy/e13,voldispl/e15,"
    "precN,precS,Tsum0N,Tsum0S,uvmx(1:6 :Hstr,Hbay2Bth,McClnk,Lanc*2,Nares),xyuvmx(1:6),H_Hbay,H_Hstrait,"
    "H_FoxBasin,hlatmin,hlatminQueb";
constexpr std::string_view kEahHead =
    "#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx,xhdmx,yhdmx,Hmx,calvrate/e11,volbouy/e13,voldispl/e15,"
    "precN,precS,Tsum0N,Tsum0S,7*Hsite,HlatminFS,HlatminYen";
constexpr std::string_view kSubHead =
    "#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,avcaccum";

// The series writers call this after their heading step, so a call for a wrong domain can still
// leave a heading on the channel before outerr ends the run.
void check_region(i32 ki, i32 region, std::string_view message) {
    if (ki != region) outerr(message);
}

// The header of a time series once per domain, with the echo switch 1.
void header_once(const ModelState& st, DomArr<i32>& inew, i32 ki, i32 iu, std::string_view text) {
    // The flag is cleared only when the heading is really written, so with the echo switch off it
    // stays pending and a later call with the switch on still writes it.
    if (inew(ki) == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(A)", {text});
        inew(ki) = 0;
    }
}

// Item 7 as a share of the area in item 1; with practically no ice the share is 0, which avoids a
// division by zero.
double basal_melt_fraction(const MskdiagnoItems& m) { return m(1) > 1e-10 ? m(7) / m(1) : 0.0; }

// The volumes that the summary takes from the time series.
void store_volumes(ModelState& st, double t, const MskdiagnoItems& m) {
    // Overwritten at each call, so volf ends up as the volume of the latest record, whereas volgm
    // keeps the latest one strictly between -18500 and -17500 years. The sub-region series does
    // not come through here, so its smaller volume cannot replace that of the whole region.
    st.modstats.volf = m(2) / 1e15;
    if (t > -18500.0 && t < -17500.0) st.modstats.volgm = m(2) / 1e15;
}

// Takes the one cell that holds the place, without interpolation, and drops the fraction to suit
// the integer columns: 1234.9 is recorded as 1234.
i32 thickness_at(const ModelState& st, const HaloMap<double>& h, double lon, double lat) {
    return int_trunc(h(ilx(st, lon), jly(st, lat)));
}

}  // namespace

void outtvnea(ModelState& st, double t, i32 iu, i32 ki, i32 region) {
    // With iu 123 and domain 2 the record goes to channel 133; 101 stays 101 for each domain.
    const i32 ju = iu == 101 ? iu : iu + 10 * (ki - 1);
    auto& inew = st.saved.outtvnea.INEW;
    if (inew(ki) == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(ju, "(A)", {ki == region ? kNeaHeadRegion : kNeaHeadOther});
        inew(ki) = 0;
        // Channel 101 has no domain offset, so a heading written there also settles the one due
        // for domain 1.
        if (ju == 101) inew(1) = 0;
    }
    check_region(ki, region, "outTVNEA called with ki/=kEA AND /=kNA AND /=kGRonly AND /=kANT");

    MskdiagnoItems m;
    mskdiagno(st, m, ki, 3, region);
    store_volumes(st, t, m);
    // Values are matched to the heading and the format by position alone, so a new column must be
    // added to all three. Time goes out in thousands of years, -20000 as -20.00, and a volume item
    // of 2.5e16 as 2.5000. The cap of 999.99 keeps large melt values within F7.3. Grounded area is
    // item 1 less item 15, not less the shelf area of item 20 printed before it.
    fio::write_fmt(ju,
                   "(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,I4,1X,F7.2,1X,F6.2,1X,I4,1X,F8.3,1X,F6.2,3(1X,F5.3),"
                   "2(1X,F5.1),2(1X,F7.4),2(1X,F5.2))",
                   {t / 1000.0, m(2) * 1e-16, m(1) * 1e-12, std::min(m(6) * 1e-10, 999.99), basal_melt_fraction(m),
                    int_trunc(m(8)), m(9), m(10), int_trunc(m(11)), m(5) * 1e-11, m(13) * 1e-13, m(14) * 1e-15,
                    m(16), m(17), m(18), m(19), m(20) * 1e-12, (m(1) - m(15)) * 1e-12, m(21), m(22)});
}

void outtvnah(ModelState& st, double t, const HaloMap<double>& h, i32 iu, i32 ki, i32 region) {
    const i32 ju = iu + 10 * (ki - 1);
    header_once(st, st.saved.outtvnah.INEW, ki, ju, kNahHead);
    check_region(ki, region, "outTVNAh called with ki/=kNA");

    MskdiagnoItems m;
    mskdiagno(st, m, ki, 0, region);
    store_volumes(st, t, m);
    GateValues speed, pos;
    uvnastreamcheck(st, speed, pos, ki);
    // Elements 17 to 22 and 23 to 28 are placeholders for the six gate speeds and six gate
    // positions, filled in below. The speeds are integers and the positions reals because the
    // format reads them as I5 and F5.1.
    std::array<fio::Out, 34> v{
        t / 1000.0,     m(2) * 1e-16,  m(1) * 1e-12,
        std::min(m(6) * 1e-10, 999.99), basal_melt_fraction(m), m(8), m(9), m(10), m(11), m(5) * 1e-11,
        std::min(st.modiceonly.hhflux, 9999.99), m(13) * 1e-13, m(14) * 1e-15, m(16), m(17), m(18), m(19),
        0, 0, 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
        thickness_at(st, h, -83.5, 61.75), thickness_at(st, h, -72.5, 62.75), thickness_at(st, h, -79.5, 66.75),
        m(21), m(22)};
    // Gates count from 1, so gate 1 lands in elements 17 and 23 and gate 6 in 22 and 28. The cap
    // at 99999 is the largest value that I5 can hold.
    for (int n = 1; n <= 6; ++n) {
        v[16 + n] = int_trunc(std::min(speed(n), 99999.0));
        v[22 + n] = pos(n);
    }
    fio::write_fmt(ju,
                   "(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F7.3,1X,F7.2,1X,F5.2,"
                   "3(1X,F5.3),2(1X,F5.1),6(1X,I5),6(1X,F5.1),3(1X,I4),2(1X,F6.2))",
                   v);
}

void outtveah(ModelState& st, double t, const HaloMap<double>& h, i32 iu, i32 ki, i32 region) {
    const i32 ju = iu + 10 * (ki - 1);
    header_once(st, st.saved.outtveah.INEW, ki, ju, kEahHead);
    check_region(ki, region, "outTVEAh called with ki/=kEA");

    MskdiagnoItems m;
    mskdiagno(st, m, ki, 3, region);
    store_volumes(st, t, m);
    const auto& so = st.modstation;
    // Of the seven thickness samples the first four are looked up by longitude and latitude, while
    // sites 1, 3 and 4 use the grid column and row already stored for this domain.
    fio::write_fmt(ju,
                   "(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,F6.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F8.3,1X,F5.2,"
                   "3(1X,F5.3),2(1X,F5.1),7(1X,I4),2(1X,F5.2))",
                   {t / 1000.0, m(2) * 1e-16, m(1) * 1e-12, std::min(m(6) * 1e-10, 999.99), basal_melt_fraction(m),
                    m(8), m(9), m(10), m(11), m(5) * 1e-11, m(13) * 1e-13, m(14) * 1e-15, m(16), m(17), m(18),
                    m(19), thickness_at(st, h, 19.5, 58.75), thickness_at(st, h, 12.5, 55.25),
                    thickness_at(st, h, 38.5, 74.75), thickness_at(st, h, 83.5, 80.2),
                    int_trunc(h(so.nio(ki, 1), so.njo(ki, 1))), int_trunc(h(so.nio(ki, 3), so.njo(ki, 3))),
                    int_trunc(h(so.nio(ki, 4), so.njo(ki, 4))), m(21), m(22)});
}

void outtvsubice(ModelState& st, double t, i32 code, i32 iu, i32 ki, i32 region) {
    // The heading flag is kept per domain and not per sub-region code, so two codes written for
    // the same domain would share a single heading.
    header_once(st, st.saved.outtvsubice.INEW, ki, iu, kSubHead);
    check_region(ki, region, "outTVsubIce called with ki/=kNA");

    MskdiagnoItems m;
    mskdiagno(st, m, ki, code, region);
    fio::write_fmt(iu,
                   "(F8.2,1X,F6.4,1X,F7.4,1X,F6.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F7.3,1X,F4.1)",
                   {t / 1000.0, m(2) * 1e-16, m(1) * 1e-12, m(6) * 1e-10, basal_melt_fraction(m), m(8), m(9),
                    m(10), m(11), m(5) * 1e-11, m(3)});
}

namespace {

// A box of the lat-lon grid from the column and row of its north-west corner
// to those of its south-east corner.
struct LLBox {
    i32 i0, i1, j0, j1;
};

// Rows count from north to south, so the western longitude and the northern latitude must come
// first; swapped limits give an empty range and the loops over the box would visit nothing.
LLBox llbox(const ModelState& st, double lon0, double lon1, double lat0, double lat1) {
    return {ilx(st, lon0), ilx(st, lon1), jly(st, lat0), jly(st, lat1)};
}

// Highest surface among the cells of a block with more than 10 m of ice
// (the first of equal values), -999 when none.
struct Dome {
    double hd = -999.0;
    i32 i = 0, j = 0;
};

void take_highest(const ModelState& st, i32 i, i32 j, Dome& d) {
    if (st.modicefields.h(i, j) > 10.0 && st.modicefields.hd(i, j) > d.hd) {
        d.hd = st.modicefields.hd(i, j);
        d.i = i;
        d.j = j;
    }
}

struct DomeResult {
    double height, relief, lon, lat;
};

// Rim cells are offered to both searches, so the relief cannot be negative, and it is 0 when the
// highest cell itself lies on the rim. With west_rim_only the relief is measured against the
// western column alone.
DomeResult dome_of(const ModelState& st, const LLBox& b, bool west_rim_only) {
    Dome dome, rim;
    for (i32 j = b.j0; j <= b.j1; ++j)
        for (i32 i = b.i0; i <= b.i1; ++i) {
            take_highest(st, i, j, dome);
            const bool on_rim = west_rim_only ? i == b.i0 : (i == b.i0 || i == b.i1 || j == b.j0 || j == b.j1);
            if (on_rim) take_highest(st, i, j, rim);
        }
    // A rim still at its starting -999 had no cell with more than 10 m of ice; the relief is then
    // set to 0 rather than to a false height difference. A dome at 2500 with a highest rim cell at
    // 1800 gives 700.
    DomeResult r{dome.hd, rim.hd <= -998.0 ? 0.0 : dome.hd - rim.hd, 0.0, 0.0};
    // A relief above 1 also proves that a dome cell was found, so its column and row are valid
    // here; otherwise the position stays 0, 0.
    if (r.relief > 1.0) {
        const auto& g = st.modgridm;
        // Cell centres, counted from the western and northern edges of domain kices. With spacings
        // of 1 and 0.5 degrees and edges at -120 and 80, column 3 and row 3 give -117.5 and 78.75.
        r.lon = (dome.i - 0.5) * g.dphid + g.xlonmi(g.kices);
        r.lat = (0.5 - dome.j) * g.dthed + g.ylatma(g.kices);
    }
    return r;
}

// Ice-free cells count here, unlike in the dome search, so one bare cell brings the minimum down
// to its own thickness.
void thickness_extremes(const ModelState& st, const LLBox& b, double& hmin, double& hmax) {
    hmin = 5000.0;
    hmax = -999.0;
    for (i32 j = b.j0; j <= b.j1; ++j)
        for (i32 i = b.i0; i <= b.i1; ++i) {
            hmin = std::min(hmin, st.modicefields.h(i, j));
            hmax = std::max(hmax, st.modicefields.h(i, j));
        }
}

// The deepest closed basin of the surface among 25 windows of 5 by 2.5
// degrees: how far the lowest surface inside lies below the lowest of the
// frame of cells around the window, at most 999 m.
i32 basin_depth(const ModelState& st) {
    const auto& hd = st.modicefields.hd;
    constexpr double kBig = std::numeric_limits<double>::infinity();
    i32 depth = 0;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) {
            // The north-west corners step 2 degrees east and 1 degree south, so the windows
            // overlap; the last one runs from -71.9 to -66.9 and from 53.0 to 50.5.
            const double x0 = -79.9 + 2.0 * a, y0 = 57.0 - 1.0 * b;
            const LLBox w = llbox(st, x0, x0 + 5.0, y0, y0 - 2.5);
            double inside = kBig, frame = kBig;
            for (i32 j = w.j0 - 1; j <= w.j1 + 1; ++j)
                for (i32 i = w.i0 - 1; i <= w.i1 + 1; ++i) {
                    // The loops reach one cell beyond the window on each side; those outer cells,
                    // corners included, form the frame.
                    const bool in = i >= w.i0 && i <= w.i1 && j >= w.j0 && j <= w.j1;
                    (in ? inside : frame) = std::min(in ? inside : frame, hd(i, j));
                }
            // A single frame cell as low as the lowest inside cell means the window is not closed
            // and adds nothing. A frame minimum of 850.6 over an inside minimum of 812.2 gives 38,
            // and the limit of 999 fits the I3 column.
            if (frame > inside) depth = std::max(depth, std::min(int_trunc(frame - inside), 999));
        }
    return depth;
}

}  // namespace

void outnastats(ModelState& st, i32 iu, i32 ki, i32 region) {
    check_region(ki, region, "outNAstats called with ki/=kNA");
    const auto& g = st.modgridm;
    const auto& h = st.modicefields.h;

    const LLBox a = llbox(st, -83.5, -68.5, 69.75, 64.75);
    const LLBox b = llbox(st, -114.5, -96.5, 67.25, 56.25);
    const LLBox d = llbox(st, -92.5, -78.5, 66.25, 55.25);
    const LLBox f = llbox(st, -92.5, -80.3, 66.25, 55.25);
    const LLBox e = llbox(st, -77.7, -72.2, 54.9, 52.1);
    const LLBox q = llbox(st, -80.5, -68.5, 56.25, 49.25);

    // The third box takes its relief from its western column only, the other two from their whole
    // outline.
    const DomeResult da = dome_of(st, a, false), db = dome_of(st, b, false), dq = dome_of(st, q, true);
    double bmin, bmax, dmin, dmax, qmin, qmax, emin, emax, fmin, fmax;
    thickness_extremes(st, b, bmin, bmax);
    thickness_extremes(st, d, dmin, dmax);
    thickness_extremes(st, q, qmin, qmax);
    thickness_extremes(st, e, emin, emax);
    thickness_extremes(st, f, fmin, fmax);
    const i32 basin = basin_depth(st);

    // Southern limits of the bands west of 105 W and from 105 W to 50 W.
    const i32 iw = ilx(st, -105.0), ie = ilx(st, -50.0);
    // Rows are scanned southward and later hits overwrite earlier ones, leaving the southernmost
    // row with more than 0.1 m of ice. A band without ice keeps row 0, which the record shows as a
    // latitude half a cell north of the grid's edge.
    i32 jw = 0, je = 0;
    for (i32 j = 1; j <= g.nj; ++j) {
        for (i32 i = 1; i <= iw; ++i)
            if (h(i, j) > 0.1) jw = j;
        for (i32 i = iw; i <= ie; ++i)
            if (h(i, j) > 0.1) je = j;
    }
    const double ylatma = g.ylatma(g.kices);
    fio::write_fmt(iu, "(2(F6.3,1X),11(F5.0,1X),F5.0,1X,I3,1X,I4)",
                   {(0.5 - jw) * g.dthed + ylatma, (0.5 - je) * g.dthed + ylatma, bmin, dmin, bmax, dmax, qmax,
                    db.height, dq.height, da.height, db.relief, dq.relief, da.relief, emin, basin, int_trunc(fmin)});

    // Dome positions in this second record read 0, 0 where the relief in the first record is at
    // most 1 m.
    auto hat = [&](double lon, double lat) { return h(ilx(st, lon), jly(st, lat)); };
    fio::write_fmt(iu, "(5(F5.0,1X),F5.0,2(1X,F5.2),3(1X,F6.1,1X,F5.2))",
                   {hat(-86.5, 60.15), hat(-72.5, 62.75), hat(-69.5, 79.75), hat(-115.5, 65.25), hat(-95.5, 74.25),
                    hat(-80.5, 66.25), st.moddiagno.margtac, st.moddiagno.margtab, db.lon, db.lat, dq.lon, dq.lat,
                    da.lon, da.lat});
}

void outnnsum(ModelState& st, double t, i32 iu, i32 ki, i32 region) {
    if (ki != region || iu < 90) {
        fio::write_list(fio::kStdout, {"kiu outnnsum testerror, k,iu,kEA,kNA,kGRonly,kANT ", ki, iu, kEA, kNA,
                                       kGRonly, kANT});
        outerr("pORVout/outnnsum config error, not setup for current ice sheet");
    }
    // Rounding to tens lets a step that misses the exact year still match: -20003 becomes -20000,
    // but -20006 becomes -20010. A run stepping finer than ten years can therefore match one
    // listed time more than once.
    const i32 kt = 10 * nint(t / 10.0);
    auto one_of = [kt](std::initializer_list<i32> times) {
        return std::find(times.begin(), times.end(), kt) != times.end();
    };
    // No time stands in more than one of the lists below, so a call writes one group of records at
    // most; a time added to two lists would be written twice.
    if (st.modflags.ifsumincept == 1) {
        if (one_of({-127000, -125000, -124000, -120000, -115000})) outtvnea(st, t, iu, ki, region);
        if (one_of({-110000, -100000, -90000})) {
            outtvnea(st, t, iu, ki, region);
            outnastats(st, iu, ki, region);
        }
    }
    if (st.modflags.ifsummis3 == 1) {
        if (one_of({-45000, -39000})) outtvnea(st, t, iu, ki, region);
        if (kt == -35000) {
            outtvnea(st, t, iu, ki, region);
            outnastats(st, iu, ki, region);
            return;
        }
    }
    if (one_of({-85000, -65000, -30000, -25000, -23000})) {
        outtvnea(st, t, iu, ki, region);
        outnastats(st, iu, ki, region);
    } else if (one_of({-60000, -56000, -26000, -17000, -15000, -12000, -9000, -6000})) {
        outtvnea(st, t, iu, ki, region);
    } else if (kt == -20000) {
        outtvnea(st, t, iu, ki, region);
        outnastats(st, iu, ki, region);
        // A second copy for channel 2, which outtvnea still offsets by domain, so domain 2 writes
        // to 12. It carries no heading, because the flag is shared with the call just above.
        outtvnea(st, t, 2, ki, region);
    }
}

}  // namespace ice
