#include "dynamics/basecoef.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kIceOverSea = 0.8852140077821011;  // 910/1028
constexpr double kTbCut = 0.5;         // degrees C; cap of a cell temperature above the melting point
constexpr double kThinIce = 10.0;      // m; thinner cells give no temperature of their own
constexpr double kPmSlope = 0.00087;   // degrees C per metre of ice
constexpr double kGbFactor = 20448.2594182165;  // degrees C per (m/yr of basal balance) yr / (m of ice)

// x clamped to 0..1; a NaN gives 0.
inline double clamp01(double x) {
    const double lo = x > 0.0 ? x : 0.0;
    return lo > 1.0 ? 1.0 : lo;
}

// r^e of the temperature ramp. At the ends of the ramp, a temperate bed
// (r = 1) and a frozen one (r = 0, with a positive exponent), the power is 1
// and 0 exactly, which the power function returns too, at its cost.
inline double ramp_power(double r, double e) {
    if (r == 1.0) return 1.0;
    if (r == 0.0 && e > 0.0) return 0.0;
    return std::pow(r, e);
}

// Grounded fraction of the face between cells 1 and 2 from their thickness,
// water column and bed elevation: 1 when both are grounded, 0 when both
// float, else the position along the face, counted from the grounded cell,
// where the interpolated flotation condition changes sign.
inline double grounded_fraction(double h1, double h2, double w1, double w2, double b1, double b2) {
    if (w1 <= 0.0 && w2 <= 0.0) return 1.0;
    if (w1 > 0.0 && w2 > 0.0) return 0.0;
    double d = kIceOverSea * (h1 - h2) + (w1 + b1) - (w2 + b2);
    const bool first_floats = w1 > 0.0;
    if (first_floats) d = -d;
    const double wf = first_floats ? w1 : w2;
    const double den = d + wf;
    return clamp01(d / (den > 0.1 ? den : 0.1));
}

// A cell's values for its faces; tg, its basal temperature less the
// warming its basal balance stands for, only of a cell thicker than kThinIce.
struct Cell {
    double h, b, w, t0, tg;
};

// Basal temperature of a face relative to pressure melting at the mean
// thickness of its two cells.
inline double face_temperature(const Cell& c1, const Cell& c2, double wtbmn) {
    const double hm = 0.5 * (c1.h + c2.h);
    double sum = 0.0;
    int count = 0;
    double tmin = 0.0;
    bool thick1 = false;
    auto contribution = [&](const Cell& c) -> double {
        double t = c.tg + kPmSlope * hm;
        if (t > 0.0) t = std::min(kTbCut, 0.5 * t);
        return t;
    };
    if (c1.h > kThinIce) {
        const double t = contribution(c1);
        sum += t;
        ++count;
        tmin = t;
        thick1 = true;
    } else if (c1.w > 0.0) {
        ++count;
    }
    if (c2.h > kThinIce) {
        const double t = contribution(c2);
        sum += t;
        ++count;
        // With the first cell thin, 0 takes part in the minimum.
        tmin = thick1 ? std::min(tmin, t) : std::min(0.0, t);
    } else if (c2.w > 0.0) {
        ++count;
    }
    if (count == 0) return 0.5 * (c1.t0 + c2.t0);
    return std::min(0.0, wtbmn * tmin + (1.0 - wtbmn) * sum / static_cast<double>(count));
}

void say(std::string_view text) { fio::write_list(fio::kStdout, {text}); }

}  // namespace

double crhmin(std::int32_t powb) { return 0.002 * ipow(5e-6, powb); }

void basespcoef(ModelState& st, double crhmin, double ztramp) {
    BasespcoefSaved& sp = st.saved.basespcoef;
    const i32 powb = st.modbeddrag.powb;
    if (sp.ISTART == 1) {
        if (st.modflags.ifhead == 1) {
            fio::write_list(fio::kStdout, {"weight of zTmn (adjacent minimum Tb) for basal sliding Tramp: WTbMN=",
                                           st.modinparm.subenswtbmn});
            say("-DTbpmGbI limiting of TbpmI contributions to MIN(TbpmGbCut,0.5*Tbf,Tbf), "
                "Tbf=Tbadj+dT(Gb_adj)+BetaP*H_interf)");
            say("Tbpm_interface=WTbMN*MIN(TbpmI_adj) + (1-WTbMN)*avg(TbpmI_adj)");
            fio::write_list(fio::kStdout, {"TbpmGbCut=", kTbCut, "using interpolated H for Tb sliding activation"});
            fio::write_list(fio::kStdout, {"zTramp =", ztramp});
            say("basal sliding Tramp=MAX(1,0.02*hbsd), fract=MAX(0,MIN(1,(T+Tramp)/Tramp))**28");
        }
        sp.ZCRHSED = 3000.0 * st.modinparm.rmu / ipow(30000.0, powb);
        sp.ZCRHSLID = 200.0 * st.modinparm.fslid / ipow(100000.0, powb);
        fio::write_list(fio::kStdout, {"single basal power law, icedyn basal sliding exponent:", powb});
        fio::write_list(fio::kStdout,
                        {"hORV hard bed 100kPa sliding speed: ", sp.ZCRHSLID * ipow(100000.0, powb), " m/yr"});
        fio::write_list(fio::kStdout,
                        {"hORV till bed 10kPa sliding speed: ", sp.ZCRHSED * ipow(10000.0, powb), " m/yr"});
        say("smooth hard to soft transition: Ub= (Usoft/Uhard)**SedFraction * Uhard");
        fio::write_list(fio::kStdout, {"SEDCUT: ", 0.5});
    }

    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const int ki = st.modgridm.kices;
    HaloMap<double>& fsed = st.modvaskvardyn.fsed;
    for (int j = 0; j <= kHalo.hi; ++j)
        for (int i = 0; i <= kHalo.hi; ++i) fsed(i, j) = st.modbeddrag.cbeddragstore(i, j, ki);
    st.modvaskvarhydrol.crhu.fill(crhmin);
    st.modvaskvarhydrol.crhv.fill(crhmin);

    // The face coefficient hard (till/hard)^s, s the geometric mean of the
    // two sediment fractions (at least 1e-10). A hard-bed coefficient of 0
    // (no hard-bed sliding, fslid = 0, or a sliding exponent so large that
    // 100000^powb overflows) makes the ratio infinite, or undefined when
    // the till coefficient is 0 as well, and the product not a number; the
    // same blend written hard^(1-s) till^s gives there its limit: 0, or the
    // till coefficient where both cells are all till (s = 1).
    const double hard = sp.ZCRHSLID, till = sp.ZCRHSED;
    auto blend = [&](double f1, double f2) {
        const double s = std::sqrt(f1 * f2 + 1e-20);
        if (hard == 0.0) return std::pow(hard, 1.0 - s) * std::pow(till, s);
        return hard * std::pow(till / hard, s);
    };
    BasecoefSaved& bc = st.saved.basecoef;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) bc.CRHUS(i, j) = blend(fsed(i, j), fsed(i + 1, j));
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) bc.CRHVS(i, j) = blend(fsed(i, j), fsed(i, j + 1));
    sp.ISTART = 0;
}

void basecoef(ModelState& st, const HaloMap<double>& hn1, const HaloMap<double>& hb, const HaloVask& tbase,
              const HaloVask& tsurf, const HaloMapK<double>& /*sealev*/, double delt, std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on basecoef call, Icheck:", icheck);
    ModVaskvarhydrol& hy = st.modvaskvarhydrol;
    hy.fracgu.fill(1.0);
    hy.fracgv.fill(1.0);
    const i32 powb = st.modbeddrag.powb;
    const double cmin = crhmin(powb);
    const double ztramp = st.modinparm.subensztrampf * st.modvaskgrid.dd0 / 50000.0;
    BasecoefSaved& bc = st.saved.basecoef;
    if (bc.KIS != st.modgridm.kices) basespcoef(st, cmin, ztramp);

    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const double wtbmn = st.modinparm.subenswtbmn;
    const double rexp = st.modinparm.subensexp;
    const CellMap<double>& gb = st.modgb.gb;
    const CellMap<double>& hw = hy.hw;
    auto cell = [&](int i, int j) {
        const double h = hn1(i, j);
        const double tg = h > kThinIce ? tbase(i, j, NLEV + 1) - gb(i, j) * kGbFactor * delt / h : 0.0;
        return Cell{h, hb(i, j), hw(i, j), tsurf(i, j, 0), tg};
    };
    // Sliding coefficient of a face: the blend, ramped down towards cold beds
    // at fully grounded faces.
    auto face = [&](const Cell& c1, const Cell& c2, double crhs, double& frac, double& crh) {
        const double f = grounded_fraction(c1.h, c2.h, c1.w, c2.w, c1.b, c2.b);
        frac = f;
        double c = crhs;
        if (f >= 1.0) {
            const double tb = face_temperature(c1, c2, wtbmn);
            const double r = clamp01((tb + ztramp) / ztramp);
            const double ramped = c * ramp_power(r, rexp);
            c = ramped > cmin ? ramped : cmin;
        }
        crh = c;
    };
    // Row by row, each cell's values taken once: the u faces of row j, then
    // the v faces between rows j - 1 and j.
    std::array<Cell, kHalo.hi + 1> rows[2];
    for (int j = 1; j <= nj; ++j) {
        auto& cur = rows[j % 2];
        const auto& prev = rows[(j + 1) % 2];
        for (int i = 1; i <= ni; ++i) cur[i] = cell(i, j);
        for (int i = 1; i <= ni - 1; ++i) face(cur[i], cur[i + 1], bc.CRHUS(i, j), hy.fracgu(i, j), hy.crhu(i, j));
        if (j > 1)
            for (int i = 1; i <= ni; ++i)
                face(prev[i], cur[i], bc.CRHVS(i, j - 1), hy.fracgv(i, j - 1), hy.crhv(i, j - 1));
    }
    bc.KIS = st.modgridm.kices;
}

void fracg(ModelState& st, FaceMap<double>& fracgu, FaceMap<double>& fracgv, FaceMap<double>& hgu,
           FaceMap<double>& hgv, const HaloMap<double>& hn1, const HaloMap<double>& hb, const CellMap<double>& hw,
           const HaloMapK<double>& sealev) {
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const int ki = st.modgridm.kices;
    fracgu.fill(1.0);
    fracgv.fill(1.0);
    hgu.fill(0.0);
    hgv.fill(0.0);
    // Flotation thickness at the grounding position f of a face with exactly
    // one floating cell; g is the grounded cell, l the floating one.
    auto hgl = [&](double f, int ig, int jg, int il, int jl) {
        const double s = (1.0 - f) * sealev(ig, jg, ki) + f * sealev(il, jl, ki);
        const double b = (1.0 - f) * hb(ig, jg) + f * hb(il, jl);
        return (s - b) / kIceOverSea;
    };
    auto one_floats = [&](double w1, double w2) { return (w1 > 0.0) != (w2 > 0.0); };
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            const double w1 = hw(i, j), w2 = hw(i + 1, j);
            const double f = grounded_fraction(hn1(i, j), hn1(i + 1, j), w1, w2, hb(i, j), hb(i + 1, j));
            fracgu(i, j) = f;
            if (one_floats(w1, w2)) hgu(i, j) = w1 > 0.0 ? hgl(f, i + 1, j, i, j) : hgl(f, i, j, i + 1, j);
        }
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) {
            const double w1 = hw(i, j), w2 = hw(i, j + 1);
            const double f = grounded_fraction(hn1(i, j), hn1(i, j + 1), w1, w2, hb(i, j), hb(i, j + 1));
            fracgv(i, j) = f;
            if (one_floats(w1, w2)) hgv(i, j) = w1 > 0.0 ? hgl(f, i, j + 1, i, j) : hgl(f, i, j, i, j + 1);
        }
}

}  // namespace ice
