/*
 * Sets up velocities and temperatures for a domain that starts cold. icecoldstart has compdedge
 * build edge diffusivities and flux coefficients from cell values, turns them into velocities with
 * compuv and hands these to thermequil. It uses the blended surface and flotation flags that
 * calctop writes, so calctop must have run for the same domain. coldstart_substep and
 * coldstart_end call thermequil again later, with the velocities in modiceuv.
 */
#include "dynamics/coldstart.hpp"

#include <algorithm>

#include "dynamics/shallowice.hpp"
#include "state/modelstate.hpp"
#include "thermo/thermequil.hpp"

namespace ice {

namespace {

constexpr double kSeaIce = 1.1296703296703297;  // flotation thickness per metre of water depth (1028/910)

struct EdgeCell {
    double h, d, c, z, p, s;  // thickness, diffusivity, sliding, pressure surface, bed depth, sea level
    bool floats;
};

struct EdgeCoef {
    double d, c;  // edge diffusivity and flux coefficient
};

EdgeCoef edge_of(const EdgeCell& a, const EdgeCell& b) {
    const double m = (a.d + b.d) / 2.0;
    // Average of the arithmetic and harmonic means: diffusivities 1 and 3 give (2 + 1.5) / 2 =
    // 1.75. The 1e-60 keeps two zeros from dividing 0 by 0.
    const double dmean = m / 2.0 + (a.d * 0.5 * b.d) / (m + 1e-60);
    const double cmean = ((a.h + b.h) / 2.0 * a.c * b.c) / ((a.c + b.c) / 2.0 + 1e-60);
    // Closes the edge when a cell under 20 m thick has its surface more than 20 m above its
    // neighbour's, so such thin ice passes no flux downhill.
    if ((a.h < 20.0 && b.z + 20.0 < a.z) || (b.h < 20.0 && a.z + 20.0 < b.z)) return {0.0, 0.0};
    if (a.h <= 5.0 || b.h <= 5.0) {
        if (a.h <= 5.0 && b.h <= 5.0) return {dmean, cmean};
        // The thicker cell alone sets the flux coefficient; a mean would let the nearly ice-free
        // side pull it down.
        const EdgeCell& t = a.h <= 5.0 ? b : a;  // the thicker cell
        if (t.floats) return {dmean, t.c * kFloatFlux * t.h};
        return {t.d, t.c * t.h};
    }
    if (a.floats && b.floats) return {dmean, kFloatFlux * cmean};
    if (!a.floats && !b.floats) return {dmean, cmean};
    const EdgeCell& g = a.floats ? b : a;
    const EdgeCell& f = a.floats ? a : b;
    // Grounded share of the edge, from the thickness in excess of flotation: 50 m in g and -150 m
    // in f give 50 / 200 = 0.25.
    double q = (g.h - kSeaIce * (g.p + g.s)) / ((g.h - f.h) - ((g.p - f.p) + g.s - f.s) * kSeaIce);
    if (!(q > 0.0)) q = 0.0;  // also a share that is not a number
    else if (q > 1.0) q = 1.0;
    return {dmean, g.c * g.h * q + f.c * kFloatFlux * f.h * (1.0 - q)};
}

}  // namespace

void compdedge(ModelState& st, std::int32_t /*iflag*/) {
    const auto& g = st.modgridm;
    const int ki = g.kices;
    const auto& w = st.domwork;
    const auto& h = st.modicefields.h;
    const auto& hp = st.modicefields.hp;
    const auto& fl = st.moddiagno.iffloat;
    const auto& sl = st.modcorevar.sealev;
    auto cell = [&](int i, int j) {
        return EdgeCell{h(i, j), w.colddm(i, j), w.coldslid(i, j), w.hdn(i, j), hp(i, j), sl(i, j, ki),
                        fl(i, j) == 1};
    };
    auto& d4 = st.modicedyn.d4;
    auto& d3 = st.modicedyn.d3;
    auto& fu = st.domwork.coldfluxu;
    auto& fv = st.domwork.coldfluxv;
    for (int j = 1; j <= g.nj; ++j)
        for (int i = 0; i <= g.ni; ++i) {
            const EdgeCoef e = edge_of(cell(i, j), cell(i + 1, j));
            d4(i, j) = e.d;
            fu(i, j) = e.c;
        }
    for (int j = 0; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) {
            const EdgeCoef e = edge_of(cell(i, j), cell(i, j + 1));
            d3(i, j) = e.d;
            fv(i, j) = e.c;
        }
}

bool icecoldstart(ModelState& st, std::int32_t ki) {
    if (!(st.modcorevar.newrun(ki) > 0 && st.modflags.ifcoldstartice(ki) == 1)) return false;
    auto& w = st.domwork;
    auto& f = st.modicefields;
    st.modiceuv.u.fill(0.0);
    st.modiceuv.v.fill(0.0);
    w.uold.fill(0.0);
    w.vold.fill(0.0);
    st.modbeddrag.dbedgl.fill(0.0);

    const auto mtype = st.modicelegacy.mtype;
    // For types 1 and 3 the edge coefficients are not rebuilt here; compuv takes the stored ones.
    if (mtype != 1 && mtype != 3) {
        compdm(st, f.h, st.saved.calctop.HBLEND, f.hp, st.modcorevar.sealev, w.coldslid, w.colddm, w.coldslope2,
               st.modicedyn.dss, ki);
        compdedge(st, 0);
    }
    compuv(st, w.vold, w.coldfluxv, st.modicedyn.d3, f.h, w.hdn, w.BZV, ki, 1);
    compuv(st, w.uold, w.coldfluxu, st.modicedyn.d4, f.h, w.hdn, w.BZU, ki, 0);

    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    for (int k = kLevIce.lo; k <= kLevIce.hi; ++k)
        for (int j = 0; j <= nj; ++j)
            for (int i = 0; i <= ni; ++i) {
                // Limits each component to 2000 in either direction before thermequil uses it.
                w.uold(i, j, k) = std::clamp(w.uold(i, j, k), -2000.0, 2000.0);
                w.vold(i, j, k) = std::clamp(w.vold(i, j, k), -2000.0, 2000.0);
            }

    thermequil(st, w.uold, w.vold, 1);
    return true;
}

bool coldstart_equilibrates(const ModelState& st, std::int32_t ki) {
    // Stricter than icecoldstart: newrun must be exactly 1, not merely positive.
    return st.saved.icedynorv.ISTART > 0 && st.modcorevar.newrun(ki) == 1 && st.modflags.ifcoldstartice(ki) == 1;
}

void coldstart_substep(ModelState& st, std::int32_t n, std::int32_t ki) {
    // Integer division picks the substep: ntice 10 gives 7, and ntice 1 gives 0.
    if (coldstart_equilibrates(st, ki) && n == (3 * st.modicelegacy.ntice) / 4)
        thermequil(st, st.modiceuv.u, st.modiceuv.v, 1);
}

void coldstart_end(ModelState& st, std::int32_t ki) {
    if (coldstart_equilibrates(st, ki)) thermequil(st, st.modiceuv.u, st.modiceuv.v, ki == 0 ? 4 : 3);
}

}  // namespace ice
