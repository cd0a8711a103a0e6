#include "dynamics/setcoefs.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dynamics/basecoef.hpp"
#include "state/modelstate.hpp"
#include "state/pairs.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kFloatDrag = 0.001;  // Pa yr/m; drag of floating ice, floor of every drag
constexpr double kSpeed2Min = 0.09;   // (m/yr)^2; the drag is taken at 0.3 m/yr at least

// max and min that, like the compiler's MAX and MIN, return the other
// argument when one is NaN.
inline double fmax2(double a, double b) { return std::fmax(a, b); }
inline double fmin2(double a, double b) { return std::fmin(a, b); }


// f2(i) on the pairs i, i+1 of lo..hi in turn, f1(i) on a last index left
// alone.
template <typename F2, typename F1>
inline void pairs(int lo, int hi, F2 f2, F1 f1) {
    int i = lo;
    for (; i + 1 <= hi; i += 2) f2(i);
    for (; i <= hi; ++i) f1(i);
}

}  // namespace

void fracpin(double& fpin, double x, double s) {
    if (x <= 0.0) {
        fpin = 1.0;
    } else if (x < 0.295 * s) {
        const double c = fmin2(1.0, fmax2(0.0, 1.0 - x / (2.0 * s)));
        fpin = ipow(c, 6);
    } else if (x < 3.0 * s) {
        const double y = x / s;
        fpin = fmin2(1.0, fmax2(0.0, 1.0 - 1.0 / (1.0 + std::exp(-(1.5976 + 0.07056 * (y * y)) * y))));
    } else {
        fpin = 0.0;
    }
}

void setcoefs(ModelState& st, CellMap<double>& coef1, FaceMap<double>& coef2, FaceMap<double>& coefbu,
              FaceMap<double>& coefbv, const CellMap<i32>& maskh, const CellMap<double>& arhap,
              const HaloMap<double>& hn1, const CellMap<double>& hbsd, const CellMap<double>& hw,
              const FaceMap<i32>& masku, const FaceMap<i32>& maskv, const FaceMap<double>& ua,
              const FaceMap<double>& va, const FaceMap<double>& ud, const FaceMap<double>& vd,
              const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const FaceMap<double>& uiz,
              const FaceMap<double>& viz, CellMap<double>& sih, FaceMap<double>& siu, FaceMap<double>& siv,
              const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& crhu,
              const FaceMap<double>& crhv, const FaceMap<i32>& muind, const FaceMap<i32>& mvind,
              const FaceMap<i32>& maskc, std::int32_t pass) {
    SetcoefsSaved& w = st.saved.setcoefs;
    const i32 powb = st.modbeddrag.powb;
    if (pass == 1) {
        coef1.fill(0.0);
        coef2.fill(0.0);
        w.VISC.fill(0.0);
        w.G1.fill(0.0);
        w.G2.fill(0.0);
        w.G3.fill(0.0);
        w.DUIZ.fill(0.0);
        w.DVIZ.fill(0.0);
        w.G2C.fill(0.0);
        sih.fill(0.0);
        siu.fill(0.0);
        siv.fill(0.0);
        w.ZPOW2 = -(1.0 - 1.0 / static_cast<double>(powb)) * 0.5;
    }
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const ModGridm& g = st.modgridm;
    const double gmin = st.modvaskgrid.gmin;

    // The cells and corners whose coefficients the equations of the
    // unknowns use: the u equation at face (i,j) those of cells i, i+1 of
    // rows j-1..j+1 through the corners (i,j-1) and (i,j), the v equation
    // likewise across the column. The unknowns are numbered once for a set
    // of passes, so these are found at its first pass and kept for the rest.
    if (pass == 1) {
        w.NEEDH.fill(0);
        w.NEEDC.fill(0);
        const auto cells = [&](int i1, int i2, int j1, int j2) {
            for (int jj = std::max(j1, 1); jj <= std::min(j2, nj); ++jj)
                for (int ii = std::max(i1, 1); ii <= std::min(i2, ni); ++ii) w.NEEDH(ii, jj) = 1;
        };
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                if (muind(i, j) > 0) {
                    w.NEEDC(i, j) = 1;
                    w.NEEDC(i, j - 1) = 1;
                    cells(i, i + 1, j - 1, j + 1);
                }
                if (mvind(i, j) > 0) {
                    w.NEEDC(i, j) = 1;
                    w.NEEDC(i - 1, j) = 1;
                    cells(i - 1, i + 1, j, j + 1);
                }
            }
    }

    // Normal strain rates of the cells, shear strain rates at the corners,
    // vertical-shear rates at the faces: two neighbours along a row side by
    // side, each value kept where its mask is on.
    const auto keep = [](double& to, bool on, double v) {
        if (on) to = v;
    };
    for (int j = 1; j <= nj; ++j)
        pairs(1, ni, [&](int i) {
            const bool on0 = maskh(i, j) == 1, on1 = maskh(i + 1, j) == 1;
            if (!on0 && !on1) return;
            const D2 exx = (ld2(&ua(i, j)) - ld2(&ua(i - 1, j))) / ld2(&g.dxg(i, j));
            const D2 eyy = (ld2(&va(i, j)) - ld2(&va(i, j - 1))) / ld2(&g.dyg(i, j));
            const D2 r = (exx + eyy) * exx + eyy * eyy;
            keep(w.G1(i, j), on0, r[0]);
            keep(w.G1(i + 1, j), on1, r[1]);
        }, [&](int i) {
            if (maskh(i, j) != 1) return;
            const double exx = (ua(i, j) - ua(i - 1, j)) / g.dxg(i, j);
            const double eyy = (va(i, j) - va(i, j - 1)) / g.dyg(i, j);
            w.G1(i, j) = (exx + eyy) * exx + eyy * eyy;
        });
    for (int j = 1; j <= nj - 1; ++j)
        pairs(1, ni - 1, [&](int i) {
            const bool on0 = maskc(i, j) != 0, on1 = maskc(i + 1, j) != 0;
            if (!on0 && !on1) return;
            const D2 e = (ld2(&ua(i, j + 1)) - ld2(&ua(i, j))) / ld2(&g.dyc(i, j)) +
                         (ld2(&va(i + 1, j)) - ld2(&va(i, j))) / ld2(&g.dxc(i, j));
            const D2 r = splat2(0.25) * (e * e);
            keep(w.G2C(i, j), on0, r[0]);
            keep(w.G2C(i + 1, j), on1, r[1]);
        }, [&](int i) {
            if (maskc(i, j) == 0) return;
            const double e = (ua(i, j + 1) - ua(i, j)) / g.dyc(i, j) + (va(i + 1, j) - va(i, j)) / g.dxc(i, j);
            w.G2C(i, j) = 0.25 * (e * e);
        });
    for (int j = 1; j <= nj; ++j)
        pairs(1, ni - 1, [&](int i) {
            const bool on0 = masku(i, j) == 1, on1 = masku(i + 1, j) == 1;
            if (!on0 && !on1) return;
            const D2 r = ld2(&uiz(i, j)) / ld2(&hu(i, j));
            keep(w.DUIZ(i, j), on0, r[0]);
            keep(w.DUIZ(i + 1, j), on1, r[1]);
        }, [&](int i) {
            if (masku(i, j) == 1) w.DUIZ(i, j) = uiz(i, j) / hu(i, j);
        });
    for (int j = 1; j <= nj - 1; ++j)
        pairs(1, ni, [&](int i) {
            const bool on0 = maskv(i, j) == 1, on1 = maskv(i + 1, j) == 1;
            if (!on0 && !on1) return;
            const D2 r = ld2(&viz(i, j)) / ld2(&hv(i, j));
            keep(w.DVIZ(i, j), on0, r[0]);
            keep(w.DVIZ(i + 1, j), on1, r[1]);
        }, [&](int i) {
            if (maskv(i, j) == 1) w.DVIZ(i, j) = viz(i, j) / hv(i, j);
        });

    // Cell values: shear and vertical-shear invariants of every ice cell
    // (the heating of the last call is worked out from them); viscosity,
    // viscosity coefficient and membrane stress where the equations use
    // them.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (maskh(i, j) != 1) continue;
            w.G2(i, j) = 0.25 * (w.G2C(i - 1, j - 1) + w.G2C(i, j - 1) + w.G2C(i - 1, j) + w.G2C(i, j));
            const double du = 0.5 * (w.DUIZ(i - 1, j) + w.DUIZ(i, j));
            const double dv = 0.5 * (w.DVIZ(i, j - 1) + w.DVIZ(i, j));
            w.G3(i, j) = 0.25 * (du * du + dv * dv);
            if (w.NEEDH(i, j) == 0) continue;
            const double g12 = w.G1(i, j) + w.G2(i, j);
            const double visc = 0.5 / std::cbrt(fmax2(g12 + w.G3(i, j), gmin));
            w.VISC(i, j) = visc;
            const double ap = arhap(i, j);
            coef1(i, j) = 2.0 * visc * fmax2(hn1(i, j), 0.01) / ap;
            const double t = 2.0 * visc / ap;
            sih(i, j) = g12 * (t * t);
        }

    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni - 1; ++i)
            if (maskc(i, j) != 0 && w.NEEDC(i, j) != 0)
                coef2(i, j) = 0.125 * (coef1(i, j) + coef1(i + 1, j) + coef1(i, j + 1) + coef1(i + 1, j + 1));

    // Basal drag of the faces with an unknown. A sliding coefficient of 0
    // or less (no sliding, or an unusable value) is taken as the smallest of
    // a grounded face, so that the drag stays finite.
    const double zpow2 = w.ZPOW2;
    // The exponents -1/powb and -(1 - 1/powb)/2 are real quotients.
    const double rpow = -1.0 / static_cast<double>(powb);
    const double cmin = crhmin(powb);
    // The sliding factor crh^rpow of a face, worked out again only when the
    // face's coefficient is not the one of the kept factor (a coefficient
    // that is not a number never matches, and is worked out every time).
    SlideFactors& sf = st.domwork.slide;
    if (sf.powb != powb) {
        sf.crhu.fill(std::numeric_limits<double>::quiet_NaN());
        sf.crhv.fill(std::numeric_limits<double>::quiet_NaN());
        sf.powb = powb;
    }
    auto slidefactor = [&](FaceMap<double>& factor, FaceMap<double>& key, int i, int j, double crh) {
        if (!(key(i, j) == crh)) {
            factor(i, j) = std::pow(crh > 0.0 ? crh : cmin, rpow);
            key(i, j) = crh;
        }
        return factor(i, j);
    };
    auto drag = [&](double fracg, double hw1, double hw2, double rel1, double rel2, FaceMap<double>& factor,
                    FaceMap<double>& key, int i, int j, double crh, double ub, double vb) {
        // The pinned fraction weighs the drag of floating faces only.
        double fpin = 0.0;
        if (fracg == 0.0) {
            fracpin(fpin, 0.5 * (hw1 + hw2), 0.5 * (rel1 + rel2));
            if (fpin == 0.0) return kFloatDrag;
        }
        const double beta = fmax2(slidefactor(factor, key, i, j, crh) *
                                      std::pow(fmax2(ub * ub + vb * vb, kSpeed2Min), zpow2),
                                  kFloatDrag);
        return fracg != 0.0 ? beta : (1.0 - fpin) * kFloatDrag + fpin * beta;
    };
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            if (masku(i, j) != 1 || muind(i, j) <= 0) {
                coefbu(i, j) = 0.0;
            } else {
                const double ub = ua(i, j) - ud(i, j);
                const double vb = 0.25 * ((va(i, j) - vd(i, j)) + (va(i + 1, j) - vd(i + 1, j)) +
                                          (va(i, j - 1) - vd(i, j - 1)) + (va(i + 1, j - 1) - vd(i + 1, j - 1)));
                coefbu(i, j) = drag(fracgu(i, j), hw(i, j), hw(i + 1, j), hbsd(i, j), hbsd(i + 1, j), sf.u, sf.crhu,
                                    i, j, crhu(i, j), ub, vb);
            }
            siu(i, j) = muind(i, j) > 0 ? 0.5 * (sih(i, j) + sih(i + 1, j)) : 0.0;
        }
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (maskv(i, j) != 1 || mvind(i, j) <= 0) {
                coefbv(i, j) = 0.0;
            } else {
                const double vb = va(i, j) - vd(i, j);
                const double ub = 0.25 * ((ua(i, j) - ud(i, j)) + (ua(i, j + 1) - ud(i, j + 1)) +
                                          (ua(i - 1, j) - ud(i - 1, j)) + (ua(i - 1, j + 1) - ud(i - 1, j + 1)));
                coefbv(i, j) = drag(fracgv(i, j), hw(i, j), hw(i, j + 1), hbsd(i, j), hbsd(i, j + 1), sf.v, sf.crhv,
                                    i, j, crhv(i, j), ub, vb);
            }
            siv(i, j) = mvind(i, j) > 0 ? 0.5 * (sih(i, j) + sih(i, j + 1)) : 0.0;
        }
}

void setcoefs_heating(ModelState& st, CellMap<double>& heath, CellMap<double>& sih, const CellMap<i32>& maskh,
                      const CellMap<double>& arhap) {
    SetcoefsSaved& w = st.saved.setcoefs;
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const double gmin = st.modvaskgrid.gmin;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            if (maskh(i, j) != 1) {
                heath(i, j) = 0.0;
                continue;
            }
            const double g12 = w.G1(i, j) + w.G2(i, j);
            const double ap = arhap(i, j);
            heath(i, j) = 2.0 * std::pow(g12, 2.0 / 3.0) / ap;
            // The cells the last call's equations used have theirs already.
            if (w.NEEDH(i, j) != 0) continue;
            const double visc = 0.5 / std::cbrt(fmax2(g12 + w.G3(i, j), gmin));
            w.VISC(i, j) = visc;
            const double t = 2.0 * visc / ap;
            sih(i, j) = g12 * (t * t);
        }
}

}  // namespace ice
