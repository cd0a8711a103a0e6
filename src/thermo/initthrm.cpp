#include "thermo/initthrm.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "thermo/bedtfile.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/ipow.hpp"
#include "thermo/thermo.hpp"

namespace ice {

namespace {

// Entry i of the rate-factor tables belongs to 193.15 + 0.01 i kelvin; entry
// 8000 is 0 degrees C, the warmest ice (the surface-temperature limit).
constexpr int kTableMelt = 8000;
constexpr double kTableStep = 0.01;  // K
// Glen's law: rate factor A1c exp(-Q1/RT) below -10 C, A2c exp(-Q2/RT) from
// -10 C up; the prefactor s carries the flow factor and the scalings to the
// model's units (ice weight per metre, seconds and pascals).
constexpr double kWarmFrom = 263.15;  // K
constexpr double kQ1overR = 7216.742843396681;
constexpr double kQ2overR = 13832.090449843638;

void say(std::string_view text) { fio::write_list(fio::kStdout, {text}); }

// The start-up lines of the thermodynamics, echo switch 1, domain 1.
void startup_lines(const ModelState& st, std::int32_t mtype) {
    static constexpr std::string_view kHead[] = {
        "compTcoef now also vertically interpolates T, u, v for basal cell horizontal advection",
        "compwk now computes wadv at vertical cell interface",
        "apr4/22: fx:Tijmo/m2o save",
        "using VASK deformation heating for ice thermodynamics",
        "using VASK basal fricting heating",
        "using upwinded divergence form of horizontal T advection -DdivAdvectT or -DoldTadvect",
        "using new Patankar consistent Finite Vol 3 pt upwind horizontal T advect -DnewFVCadvectT",
        "now using analytic profile for T_ice init, (z/H)**2 for ANT, **5 for rest",
        "ANT: Tice init Tsurf Tcool=-1.0C, GR: -5C, rest= -4C",
    };
    static constexpr std::string_view kTail[] = {
        "apr30/16 added full powerlaw vertical advect to kz=NTZ",
        "fx Gb jul30/09, before was non-zero for floating thiNICE",
        "apr26/09: floating Tb=marine/lake T for all ice",
        "ieq acceleration for THERMO, THERMO call is longer",
        "tit(NTZ)=TTOP(T_air) from plot of KestonandVairow02",
        "version NNTTOP2:  + IbedT",
        "version NNTTOP2c: + (hfill/0.91)/sea thin/0 ice bypasses",
        "    plus symmetric thin ice thermo",
        "THERMO, version NN, fx:Tijm2o, solvmtrx>=-55. cut",
        "dtzt = 10*dtzt in ntn loop set, ntnmx=1000",
        "True horizontal upw, 2nd order: xbiTAR2.NNHc",
        " compwk, relative w, + upwards",
    };
    for (std::string_view line : kHead) say(line);
    fio::write_list(fio::kStdout, {"TB0 set for ANT:", -4.0, ", for rest:", -6.0});
    say("Tbd= -1.0 (-1.8) except still = -1.8 for init (assume less chance of perennial sea ice), Feb8/18");
    say("THERMO column model: 65 ice levels over 17 bed levels, v1.0");
    fio::write_list(fio::kStdout, {"INITTHERM,ieq. aeTmin,dtA,dzet,NTZ: ", -80.0, 0.01, 0.015625,
                                   static_cast<std::int32_t>(NCZ)});
    for (std::string_view line : kTail) say(line);
    if (mtype == 2) {
        say("AR2xbi1TG,10dtw,upwTbd,fxpwr3pt adv,hybrbasl, Za");
        fio::write_list(2, {"AR2xbi1TG,10dtw,upwTbd,fxpwr3pt adv,hybrbasl, Za"});
    } else {
        say("AR2xbi1TG: flow law other than Glen (mtype/=2) is not set up");
        fio::write_list(2, {"AR2xbi1TG: flow law other than Glen (mtype/=2) is not set up"});
    }
    fio::write_list(fio::kStdout, {"flowfactor  =  ", st.modinparm.fnflow});
}

// The rate-factor tables aexp (with the prefactor) and arrhen (without it).
// Entry 0 (-80 C) stays 0; entries above 0 C repeat the 0 C value.
void rate_tables(ModelState& st, std::int32_t n, std::int32_t mtype, bool head) {
    if (mtype != 2) outerr("RivoraDozEdo only setup for Glen flow law (mtype=2)");
    auto& rh = st.modicerheology;
    const double s = 2.0 * st.modinparm.fnflow * ipow(8927.1, n) * ipow(572957.7951308233, -(n + 1));
    const double a1c = 8.9836e-06 * s;
    const double a2c = 743377.0 * s;
    if (head) fio::write_list(fio::kStdout, {"A1c,A2c,nAexpmx ", a1c, a2c, static_cast<std::int32_t>(nAexpmx)});
    for (int i = 1; i <= kTableMelt; ++i) {
        const double t = 193.15 + kTableStep * static_cast<double>(i);
        rh.aexp(i) = t < kWarmFrom ? a1c * std::exp(-kQ1overR / t) : a2c * std::exp(-kQ2overR / t);
    }
    for (int i = kTableMelt + 1; i <= nAexpmx; ++i) rh.aexp(i) = rh.aexp(kTableMelt);
    for (int i = 0; i <= nAexpmx; ++i) rh.arrhen(i) = rh.aexp(i) / s;
}

// A new run starts without ice: every column takes 4 degrees above its
// surface temperature, at most 0, at all ice levels; the halo ring copies
// its neighbours (corners and bed levels untouched). No basal melt yet.
void new_run_temperatures(ModelState& st) {
    const i32 ni = st.modgridm.ni;
    const i32 nj = st.modgridm.nj;
    const auto& tsurf = st.modtsurf.tsurf;
    auto& tit = st.modicetherm.tit;
    st.modgb.gb.fill(0.0);
    for (int k = 1; k <= NCZ; ++k)
        for (i32 j = 1; j <= nj; ++j)
            for (i32 i = 1; i <= ni; ++i) tit(i, j, k) = std::min(tsurf(i, j) + 4.0, 0.0);
    ice_halo_ring(tit, ni, nj);
}

}  // namespace

void initthrm(ModelState& st, const DomArr<i32>& newrun, double /*time*/, std::int32_t n, double /*rexp*/,
              std::int32_t mtype, std::int32_t ki) {
    auto& istart = st.saved.initthrm.ISTART;
    if (istart(ki) != 1) {
        istart(ki) = 0;
        return;
    }
    const i32 mode = newrun(ki);
    const bool head = st.modflags.ifhead == 1;

    st.modicetherm.tmax = 0.0;
    st.modicerheology.dta = kTableStep;
    if (head && ki == 1) startup_lines(st, mtype);
    if (ki == 1) rate_tables(st, n, mtype, head);

    if (mode >= 1) new_run_temperatures(st);
    bedtinit(st, ki, mode >= 1 ? 1 : 0);
    if (st.modflags.iintbed >= 1 && mode == 1)
        intbed0(st, ki);
    else
        fio::read_list(fio::kStdin, std::span<const fio::In>{});
    if (mode != 0) storet(st, ki);  // the domain's stored temperatures, halo ring included
    istart(ki) = 0;
}

}  // namespace ice
