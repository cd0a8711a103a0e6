#include "state/gengrid.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

// Nearest integer of p limited to lo..hi. The limit is applied before the
// rounding, so positions far outside the grid never overflow the integer;
// a NaN position still stops the run through the rounding.
std::int32_t nint_clamped(double p, std::int32_t lo, std::int32_t hi) {
    return nint(std::clamp(p, static_cast<double>(lo), static_cast<double>(hi)));
}

// The cell index below a position in cell units, for the warning line:
// limited to the 32-bit range, 0 for a NaN.
std::int32_t floor_for_report(double p) {
    if (!(p == p)) return 0;
    const double lim = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::floor(p), -lim, lim));
}

// One axis of the interpolation: the lower of the two centres used and the
// weight of the upper one, for a position p in cell units with centres
// lo..hi available. A position outside lo..hi is moved to the nearest end.
struct Axis {
    std::int32_t i;
    double w;
    bool inside;
};

Axis axis(double p, std::int32_t lo, std::int32_t hi) {
    Axis a{};
    a.inside = p >= lo && p <= hi;
    if (!(p == p)) {  // no position: the weight stays NaN and so does the value
        a.i = lo;
        a.w = p;
        return a;
    }
    const double pc = std::clamp(p, static_cast<double>(lo), static_cast<double>(hi));
    a.i = std::min(static_cast<std::int32_t>(std::floor(pc)), hi - 1);
    a.w = pc - a.i;
    return a;
}

// Bilinear interpolation on a sheet whose first index runs from `lo` with
// `ld` values per row; centres lo..hix x lo..hiy are available.
double interp(std::span<const double> f, std::size_t need, int lo, int ld, double px, double py, std::int32_t hix,
              std::int32_t hiy, std::string_view label, double x, double y) {
    if (f.size() < need) outerr("interpolation called with a field smaller than its grid");
    const Axis ax = axis(px, lo, hix);
    const Axis ay = axis(py, lo, hiy);
    if (!ax.inside || !ay.inside) {
        const std::string text = std::string(label) + " error x,y,ix,jy,wx,wy: ";
        fio::write_list(fio::kStdout, {std::string_view(text), x, y, floor_for_report(px),
                                       floor_for_report(py), px - std::floor(px), py - std::floor(py)});
    }
    auto at = [&](std::int32_t i, std::int32_t j) {
        return f[static_cast<std::size_t>(i - lo) + static_cast<std::size_t>(j - lo) * static_cast<std::size_t>(ld)];
    };
    const double f00 = at(ax.i, ay.i), f10 = at(ax.i + 1, ay.i);
    const double f01 = at(ax.i, ay.i + 1), f11 = at(ax.i + 1, ay.i + 1);
    // Along x on both rows, then along y: equal corners give their value exactly.
    const double a = f00 + ax.w * (f10 - f00);
    const double b = f01 + ax.w * (f11 - f01);
    const double r = a + ay.w * (b - a);
    const double hi = std::max({f00, f10, f01, f11});
    const double lo_v = std::min({f00, f10, f01, f11});
    if (r > hi || r < lo_v) {
        const std::string text = std::string(label) + " error2 ";
        fio::write_list(fio::kStdout, {std::string_view(text), r, f00, f10, f01, f11});
    }
    return r;
}

void check_domain(std::int32_t ki, std::string_view who) {
    if (ki < 1 || ki > NICE) outerri(std::string(who) + " called with a domain index outside 1..NICE, ki=", ki);
}

}  // namespace

void xy2ij(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    // Counted from the centre of halo cell (0, 0): the nearest centre wins,
    // a point midway between two goes east (south).
    i = nint((x - g.xcglonllmi(ki)) / g.dphid);
    j = nint((g.ycglatllma(ki) - y) / g.dthed);
    if (i < 0) outerri("ix is <0 in xy2ij", i);
    if (i > g.nip) outerri("ix is >nip in xy2ij", i);
    if (j < 0) outerri("jy is <0 in xy2ij", j);
    if (j > g.njp) outerri("jy is >njp in xy2ij", j);
}

void xy2ijb(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    i = nint_clamped((x - g.xcglonllmi(ki)) / g.dphid, 1, g.nlli);
    j = nint_clamped((g.ycglatllma(ki) - y) / g.dthed, 1, g.nllj);
}

std::int32_t ilx(const ModelState& st, double xlon) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    if (xlon > g.xcglonllma(ki)) xlon -= 360.0;
    if (xlon < g.xcglonllmi(ki)) xlon += 360.0;
    return nint_clamped((xlon - g.xcglonllmi(ki)) / g.dphid, 1, g.nlli);
}

std::int32_t jly(const ModelState& st, double ylat) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    return nint_clamped((g.ycglatllma(ki) - ylat) / g.dthed, 1, g.nllj);
}

void ij2xy(const ModelState& st, std::int32_t i, std::int32_t j, double& x, double& y) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    x = g.xlonmi(ki) + (i - 0.5) * g.dphid;
    y = g.ylatma(ki) + (0.5 - j) * g.dthed;
}

double finterp(const ModelState& st, std::span<const double> field, double x, double y, std::int32_t ki) {
    check_domain(ki, "finterp");
    const ModGridm& g = st.modgridm;
    const double px = (x - g.xcglonllmi(ki)) / g.dphid;
    const double py = (g.ycglatllma(ki) - y) / g.dthed;
    return interp(field, kHaloSheet, 0, 162, px, py, g.nxi(ki) + 1, g.nyi(ki) + 1, "finterp", x, y);
}

double fllinterp(const ModelState& st, std::span<const double> field, double xlon, double ylat, std::int32_t ki) {
    check_domain(ki, "fLLinterp");
    const ModGridm& g = st.modgridm;
    const double px = (xlon - g.xcglonllmi(ki)) / g.dphid;
    const double py = (g.ycglatllma(ki) - ylat) / g.dthed;
    return interp(field, kLLSheet, 1, 160, px, py, g.nxill(ki), g.nyjll(ki), "fLLinterp", xlon, ylat);
}

}  // namespace ice
