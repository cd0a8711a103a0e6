#include "output/regionstats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

constexpr double kSeaOverIce = 1028.0 / 910.0;  // flotation ratio

// A block of cells, columns i0..i1 and rows j0..j1.
struct Box {
    i32 i0, i1, j0, j1;
};

Box box_xy2ij(const ModelState& st, double x0, double y0, double x1, double y1) {
    Box b{};
    xy2ij(st, x0, y0, b.i0, b.j0);
    xy2ij(st, x1, y1, b.i1, b.j1);
    return b;
}

Box box_xy2ijb(const ModelState& st, double x0, double y0, double x1, double y1) {
    Box b{};
    xy2ijb(st, x0, y0, b.i0, b.j0);
    xy2ijb(st, x1, y1, b.i1, b.j1);
    return b;
}

bool floats(const ModelState& st, i32 i, i32 j, i32 ki) {
    return (st.modicefields.hp(i, j) + st.modcorevar.sealev(i, j, ki)) * kSeaOverIce > st.modicefields.h(i, j);
}

// The highest surface among the cells of a box thicker than hmin (first of
// equal values in row-then-column order), with its cell (0, 0 when none);
// the thickest ice from 0 and the largest bed lowering from dhp0.
struct BoxExtremes {
    double hdmax = -999.0;
    i32 ihd = 0, jhd = 0;
    double hmax = 0.0;
    double dhpmax;
};

BoxExtremes box_extremes(const ModelState& st, const Box& b, double hmin, double dhp0, i32 ki) {
    const auto& f = st.modicefields;
    BoxExtremes e{};
    e.dhpmax = dhp0;
    for (i32 j = b.j0; j <= b.j1; ++j)
        for (i32 i = b.i0; i <= b.i1; ++i) {
            if (f.h(i, j) > hmin && f.hd(i, j) > e.hdmax) {
                e.hdmax = f.hd(i, j);
                e.ihd = i;
                e.jhd = j;
            }
            e.hmax = std::max(e.hmax, f.h(i, j));
            e.dhpmax = std::max(e.dhpmax, f.hp(i, j) - st.modtopo.hpo(i, j, ki));
        }
    return e;
}

// Items 8 to 12 from the extremes.
template <typename Items>
void put_extremes(const ModelState& st, const BoxExtremes& e, Items& out) {
    double x = 0.0, y = 0.0;
    ij2xy(st, e.ihd, e.jhd, x, y);
    out(8) = e.hmax < 0.5 ? 0.0 : e.hdmax;
    out(9) = x;
    out(10) = y;
    out(11) = e.hmax;
    out(12) = e.dhpmax;
}

// Area-weighted mean of a field over a box's cells with a surface at most
// 100 m, or the weighted sum when the area taken is 10 m2 or less; `area`
// gets the area taken.
double low_cell_mean(const ModelState& st, const CellMap<double>& f, const Box& b, double& area) {
    double sum = 0.0;
    area = 0.0;
    for (i32 j = b.j0; j <= b.j1; ++j)
        for (i32 i = b.i0; i <= b.i1; ++i)
            if (st.modicefields.hd(i, j) <= 100.0) {
                sum += f(i, j) * st.modgridm.darea(i, j);
                area += st.modgridm.darea(i, j);
            }
    return area > 10.0 ? sum / area : sum;
}

// Area-weighted mean of a field over every cell of a box, the area taken at
// least 1 m2.
double box_mean(const ModelState& st, const CellMap<double>& f, const Box& b) {
    double sum = 0.0, area = 0.0;
    for (i32 j = b.j0; j <= b.j1; ++j)
        for (i32 i = b.i0; i <= b.i1; ++i) {
            sum += f(i, j) * st.modgridm.darea(i, j);
            area += st.modgridm.darea(i, j);
        }
    return sum / std::max(area, 1.0);
}

// Latitude of the southernmost cell with more than 10 m of ice in columns
// i0..i1 (rows scanned from the south, columns from the west), 90 when none.
double southern_limit(const ModelState& st, i32 i0, i32 i1) {
    for (i32 j = st.modgridm.nj; j >= 1; --j)
        for (i32 i = i0; i <= i1; ++i)
            if (st.modicefields.h(i, j) > 10.0) {
                double x = 0.0, y = 0.0;
                ij2xy(st, i, j, x, y);
                return y;
            }
    return 90.0;
}

bool implausible_precip(double p) { return p > 9.9 || p < -10.0 || std::isnan(p); }

// The sums of items 1 to 7, 13 and 14 over the cells taken.
struct Sums {
    double area = 0, vol = 0, accu = 0, melt = 0, calv = 0, bmelt = 0, bmarea = 0, volf = 0, voldis = 0;
};

// Adds a counted cell to the area, accumulation, melt, calving and basal
// melt sums.
void add_counted(const ModelState& st, i32 i, i32 j, Sums& s) {
    const double h = st.modicefields.h(i, j), da = st.modgridm.darea(i, j);
    s.area += da;
    s.accu += st.modmbpass.saccu(i, j) * da;
    s.melt += std::min(st.modmbpass.smelt(i, j), h / st.modcorevar.delt) * da;
    if (st.modmbshare.iagd(i, j) > 0) s.calv -= st.modmbshare.agd(i, j) * da;
    if (st.modgb.gb(i, j) < 0.0) {
        s.bmelt -= st.modgb.gb(i, j) * da;
        s.bmarea += da;
    }
}

// Items 1 to 14; the means of items 3 and 4 need more than `amean` m2 of ice.
template <typename Items>
void put_items(const ModelState& st, const Sums& s, const BoxExtremes& e, double amean, Items& out) {
    out(1) = s.area;
    out(2) = s.vol;
    out(3) = s.area > amean ? s.accu / s.area : s.accu;
    out(4) = s.area > amean ? s.melt / s.area : s.melt;
    out(5) = s.calv;
    out(6) = s.bmelt;
    out(7) = s.bmarea;
    put_extremes(st, e, out);
    out(13) = s.volf;
    out(14) = kSeaOverIce * s.voldis;
}

}  // namespace

void diagno(const ModelState& st, DiagnoItems& out, i32 ki) {
    const auto& g = st.modgridm;
    Sums s;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) {
            const double h = st.modicefields.h(i, j), da = g.darea(i, j);
            s.vol += h * da;
            if (floats(st, i, j, ki))
                s.volf += h * da;
            else if (st.modtopo.hpo(i, j, ki) > 1.0 && h > 1.0)
                s.voldis += st.modtopo.hpo(i, j, ki) * da;
            if (h > 0.01) add_counted(st, i, j, s);
        }
    const BoxExtremes e = box_extremes(st, Box{1, g.ni, 1, g.nj}, 0.1, -1e20, ki);
    if (s.area == 0.0) s.vol = s.volf = s.voldis = 0.0;
    put_items(st, s, e, 2.0, out);
}

void mskdiagno(ModelState& st, MskdiagnoItems& out, i32 ki, i32 code, i32 region) {
    const auto& g = st.modgridm;
    const auto& f = st.modicefields;
    const bool is_region = ki == region;

    Box b{2, g.ni - 1, 2, g.nj - 1};
    if (code == 0 && is_region) b = box_xy2ij(st, -124.5, 74.85, -60.2, 41.15);
    else if (code == 1) b = box_xy2ijb(st, -60.0, 86.0, -23.1, 59.8);
    else if (code == 2) b = box_xy2ijb(st, -23.9, 67.1, -11.1, 63.1);
    else if (code == 3 && is_region) b = Box{2, g.ni, 2, std::min(jly(st, 50.1), g.nj)};

    Sums s;
    double areaf = 0.0;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) {
            const double h = f.h(i, j), da = g.darea(i, j);
            if (!(h > 0.01) || !(is_region || st.modicemask.imgrnlnd(i, j) == code)) continue;
            add_counted(st, i, j, s);
            s.vol += h * da;
            const double depth = f.hp(i, j) + st.modcorevar.sealev(i, j, ki);
            if (floats(st, i, j, ki)) {
                s.volf += h * da;
                if (h > 1.0) areaf += da;
            } else if (depth > 1.0 && h > 1.0) {
                s.voldis += depth * da;
            }
        }
    const BoxExtremes e = box_extremes(st, b, 500.0, -9000.0, ki);
    put_items(st, s, e, 10.0, out);
    st.modstats.volrune16(ki) = s.vol * 1e-16;

    if (!is_region) outerri("mskdiagno is only setup for kNA, kEA, and/or kGRonly and/or kANT, ki=", ki);

    out(15) = areaf;

    // North box: the low cells only, with warnings on implausible values.
    const Box north{ilx(st, -120.0), ilx(st, -70.0), jly(st, 80.0), jly(st, 55.0)};
    double area_n = 0.0;
    out(16) = low_cell_mean(st, st.moddiagno.precyrt, north, area_n);
    if (out(16) > 9.9 || out(16) < -0.9 || std::isnan(out(16)))
        fio::write_list(fio::kStdout, {"mskdiagno WARN: precN,area:", out(16), area_n});
    i32 iw = 0, jw = 0;
    for (i32 j = north.j0; j <= north.j1; ++j)
        for (i32 i = north.i0; i <= north.i1; ++i)
            if (f.hd(i, j) <= 100.0 && implausible_precip(st.moddiagno.precyrt(i, j))) {
                iw = i;
                jw = j;
            }
    if (iw != 0) {
        fio::write_list(fio::kStdout, {"MSKdiagno WARN precyrt:", st.moddiagno.precyrt(iw, jw), iw, jw});
        fio::write_list(fio::kStdout, {"darea,H", g.darea(iw, jw), f.h(iw, jw)});
        fio::write_list(fio::kStdout, {"hd,hp", f.hd(iw, jw), f.hp(iw, jw)});
    }

    Box south{};
    xy2ij(st, -110.0, 55.0, south.i0, south.j0);
    south.i1 = ilx(st, -70.0);
    south.j1 = jly(st, 47.2);
    out(17) = box_mean(st, st.moddiagno.precyrt, south);
    double area_t = 0.0;
    out(18) = low_cell_mean(st, st.moddiagno.tsumsea, north, area_t);
    out(19) = box_mean(st, st.moddiagno.tsumsea, south);

    const Box shelf = box_xy2ij(st, 2.2, 69.8, 19.8, 60.1);
    double ashelf = 0.0;
    for (i32 j = shelf.j0; j <= shelf.j1; ++j)
        for (i32 i = shelf.i0; i <= shelf.i1; ++i) {
            const double pd = st.modtopo.hpospd(i, j, ki);
            if (f.h(i, j) < 1.0 && pd > 1.0 && pd < 401.0) ashelf += g.darea(i, j);
        }
    out(20) = ashelf;
    out(21) = southern_limit(st, ilx(st, -100.0), ilx(st, -70.0));
    const i32 iq = ilx(st, -69.7);
    out(22) = southern_limit(st, iq, iq);
}

void uvnastreamcheck(const ModelState& st, GateValues& speed, GateValues& position, i32 ki) {
    (void)ki;
    const auto& g = st.modgridm;
    const auto& uv = st.modiceuv;
    const i32 kcur = g.kices;
    struct Gate {
        bool north_south;  // a section along one column
        double fixed, from, to;  // the column's longitude (row's latitude), then the section's ends
    };
    static constexpr Gate kGates[6] = {
        {true, -75.5, 63.8, 62.2},  {false, 67.2, -88.5, -86.5}, {true, -94.5, 72.8, 68.3},
        {false, 72.8, -91.5, -89.5}, {true, -86.5, 74.3, 73.8},  {false, 78.8, -74.5, -72.5},
    };
    for (int n = 1; n <= 6; ++n) {
        const Gate& gt = kGates[n - 1];
        const i32 fixed = gt.north_south ? ilx(st, gt.fixed) : jly(st, gt.fixed);
        const i32 a = gt.north_south ? jly(st, gt.from) : ilx(st, gt.from);
        const i32 b = gt.north_south ? jly(st, gt.to) : ilx(st, gt.to);
        double vmax = -1.0, hmin = std::numeric_limits<double>::infinity();
        i32 kmax = a;
        for (i32 k = a; k <= b; ++k) {
            const i32 i = gt.north_south ? fixed : k, j = gt.north_south ? k : fixed;
            const double s = std::sqrt(uv.u(i, j, 1) * uv.u(i, j, 1) + uv.v(i, j, 1) * uv.v(i, j, 1));
            if (s > vmax) {
                vmax = s;
                kmax = k;
            }
            if (k > a && k < b) hmin = std::min(hmin, st.modicefields.h(i, j));
        }
        speed(n) = hmin > 30.0 ? std::max(vmax, 0.0) : 0.0;
        position(n) = gt.north_south ? (0.5 - kmax) * g.dthed + g.ylatllma(kcur)
                                     : (kmax - 0.5) * g.dphid + g.xlonllmi(kcur);
    }
}

}  // namespace ice
