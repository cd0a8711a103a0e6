#include "state/stats.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "state/modelstate.hpp"

namespace ice {

namespace {

// Largest and smallest of the values met. The largest starts at -100 and is
// raised by any value above it; the smallest is the true minimum of the
// values met, or `none` when no value was met.
struct Extremes {
    double hi = -100.0;
    double lo = std::numeric_limits<double>::infinity();
    bool met = false;

    // True when v raised the largest value.
    bool add(double v) {
        if (v < lo) {
            lo = v;
            met = true;
        }
        if (v > hi) {
            hi = v;
            return true;
        }
        return false;
    }
    double smallest(double none) const { return met ? lo : none; }
};

// Distance in elements between two levels of one cell of a 3-D field.
template <typename F>
std::ptrdiff_t level_stride() {
    return static_cast<std::ptrdiff_t>(F::offset(F::lbound(0), F::lbound(1), F::lbound(2) + 1) -
                                       F::offset(F::lbound(0), F::lbound(1), F::lbound(2)));
}

// Visits the cells of the current domain whose ice is thicker than `limit`,
// rows north to south and columns west to east, handing each its area;
// returns the area sum.
template <typename F>
double over_counted(const ModGridm& g, const HaloMap<double>& thick, double limit, F&& cell) {
    double area = 0.0;
    for (int j = 1; j <= g.nj; ++j) {
        for (int i = 1; i <= g.ni; ++i) {
            if (!(thick(i, j) > limit)) continue;
            const double a = g.darea(i, j);
            area += a;
            cell(i, j, a);
        }
    }
    return area;
}

}  // namespace

void tstats(const ModelState& st, double& tavg, double& tmax, double& tmin, double& tbavg,
            double& tbedavg, const HaloMap<double>& thick) {
    using T = decltype(st.modicetherm.tit);
    const ModGridm& g = st.modgridm;
    const T& tit = st.modicetherm.tit;
    const std::ptrdiff_t ks = level_stride<T>();

    double sum = 0.0, sumb = 0.0, sumbed = 0.0;
    Extremes ex;
    const double area = over_counted(g, thick, 100.0, [&](int i, int j, double a) {
        const double* t = &tit(i, j, 1);
        for (int k = 0; k < NCZ; ++k) sum += t[k * ks] * a;
        const double tb = t[(NCZ - 1) * ks];
        sumb += tb * a;
        sumbed += t[NCZ * ks] * a;
        ex.add(tb);
    });
    if (area > 1e-15) {
        tavg = sum / (NCZ * area);
        tbavg = sumb / area;
        tbedavg = sumbed / area;
    } else {
        tavg = 0.0;
        tbavg = 0.0;
        tbedavg = 0.0;
    }
    tmax = ex.hi;
    tmin = ex.smallest(100.0);
}

void vstats(const ModelState& st, double& vavg, double& vmax, double& vmin,
            const FArray<double, kFace, kFace, kLevIce>& vel, std::int32_t& imax, std::int32_t& jmax,
            const HaloMap<double>& thick) {
    using V = std::remove_cvref_t<decltype(vel)>;
    const ModGridm& g = st.modgridm;
    const std::ptrdiff_t ks = level_stride<V>();

    double sum = 0.0;
    Extremes ex;
    imax = 1;
    jmax = 1;
    const double area = over_counted(g, thick, 100.0, [&](int i, int j, double a) {
        const double* v = &vel(i, j, 1);
        for (int k = 0; k < NCZ; ++k) {
            const double s = std::fabs(v[k * ks]);
            sum += s * a;
            if (ex.add(s)) {
                imax = i;
                jmax = j;
            }
        }
    });
    vavg = area > 1e-15 ? sum / (NCZ * area) : 0.0;
    vmax = ex.hi;
    vmin = ex.smallest(1e15);
}

void wstats(const ModelState& st, double& wavg, double& wmax, double& wmin,
            const FArray<double, kCell, kCell, kLevW>& w, const HaloMap<double>& thick) {
    using W = std::remove_cvref_t<decltype(w)>;
    const ModGridm& g = st.modgridm;
    const std::ptrdiff_t ks = level_stride<W>();

    double sum = 0.0;
    Extremes ex;
    const double area = over_counted(g, thick, 70.0, [&](int i, int j, double a) {
        const double* p = &w(i, j, 1);
        for (int k = 0; k < NCZ; ++k) {
            sum += p[k * ks] * a;
            ex.add(p[k * ks]);
        }
    });
    wavg = area > 0.001 ? sum / (NCZ * area) : 0.0;
    wmax = ex.hi;
    wmin = ex.smallest(1e15);
}

}  // namespace ice
