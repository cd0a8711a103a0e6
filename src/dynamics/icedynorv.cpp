#include "dynamics/icedynorv.hpp"

#include <cstdint>
#include <initializer_list>

#include "driver/climsmb.hpp"
#include "dynamics/calctop.hpp"
#include "dynamics/coldstart.hpp"
#include "dynamics/flowfactor.hpp"
#include "dynamics/hybridicestep.hpp"
#include "dynamics/icetimestep.hpp"
#include "dynamics/leveltransfer.hpp"
#include "dynamics/newdelt.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/shallowice.hpp"
#include "dynamics/storeicedyn.hpp"
#include "dynamics/vaskcompuv.hpp"
#include "fio/fio.hpp"
#include "output/icedynout.hpp"
#include "output/series.hpp"
#include "output/surge.hpp"
#include "state/constants.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/stats.hpp"
#include "thermo/initthrm.hpp"
#include "thermo/thermo.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr double kIceFree = 1e-18;      // m; a thinner column counts as no ice
constexpr double kIceHeld = 0.02;       // m; a thicker column makes the domain hold ice
constexpr double kGainHeld = 0.01;      // m/yr; a larger net gain makes the domain hold ice
constexpr double kSpeedLimit = 1e5;     // m/yr; velocities handed to the temperature step
constexpr i32 kSiteChannel = 124;       // base channel of the site series
constexpr i32 kStationChannel = 20;     // base channel of the station series
constexpr i32 kSeriesChannel = 123;     // base channel of the ice-sheet time series
constexpr i32 kRegionalChannel = 103;   // regional series (written by nothing in this system)

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Step 3 of a call: the working geometry from the stored thickness and bed.
void restoregeometry(ModelState& st, i32 ki) {
    auto& f = st.modicefields;
    auto& w = st.domwork;
    const auto& s = st.modicestore;
    const i32 nip = st.modgridm.nip, njp = st.modgridm.njp;
    f.h.fill(0.0);
    for (i32 j = 0; j <= njp; ++j) {
        for (i32 i = 0; i <= nip; ++i) {
            f.h(i, j) = s.hs(i, j, ki);
            f.hp(i, j) = s.hps(i, j, ki);
            f.hd(i, j) = f.h(i, j) - f.hp(i, j);
        }
    }
    for (i32 j = kHalo.lo; j <= kHalo.hi; ++j)
        for (i32 i = kHalo.lo; i <= kHalo.hi; ++i) w.hb(i, j) = -f.hp(i, j);
}

// The temperature step at the end of a sub-step: the flow factor of the VASK
// layers, the three-dimensional velocities and strain heating on the VASK
// levels and their transfer to the 65 ice levels, then the ice and bed
// temperatures over dttherm years.
void temperaturestep(ModelState& st, i32 ki, i32 n, double t, double dttherm) {
    auto& w = st.domwork;
    auto& uv = st.modiceuv;
    auto& sv = st.saved.icedynorv;
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;

    setarh(st, st.modicefields.h, w.tvask);
    vaskcompuv(st, w.heatvask, w.uvask, w.vvask, st.modicefields.h, w.hdn, st.modmbshare.agd, st.modgb.gb, w.ub,
               w.vb, st.modcorevar.delt, 0, sv.ICHECK);
    vaskgrid2orv(st, uv.u, w.uvask, sv.ICHECK);
    vaskgrid2orv(st, uv.v, w.vvask, sv.ICHECK);
    vaskgrid2orv(st, st.modicetherm.heati, w.heatvask, sv.ICHECK);
    // The heating of the base level is that of the middle of the lowest VASK
    // layer: the base level itself carries none.
    for (i32 j = 0; j <= nj; ++j)
        for (i32 i = 0; i <= ni; ++i) st.modicetherm.heati(i, j, kLevIce.hi) = w.heatvask(i, j, NLEV);

    const i32 istat = (n == st.modicelegacy.ntice && ki < 3 && nint(t) % 500 == 0) ? 1 : 0;

    // A runaway speed must not make the temperature step's sub-step count
    // explode; a NaN is left for the result check of the next hybrid step.
    for (auto* f : {&uv.u, &uv.v}) {
        for (double& x : f->flat()) {
            if (x > kSpeedLimit) x = kSpeedLimit;
            else if (x < -kSpeedLimit) x = -kSpeedLimit;
        }
    }

    thermo(st, st.modicefields.hp, st.modicefields.h, w.hdn, uv.u, uv.v, w.uold, w.vold, dttherm, w.hfill,
           st.modcorevar.sealev, ki, istat, 1, 0, 11);

    w.ifnewtvask = 1;
    w.uold = uv.u;
    w.vold = uv.v;
}

// Outcome of one attempt of the long step.
enum class Attempt { Completed, Retry };

// One attempt: sub-steps 1..ntice with the step in force. Returns Retry when
// a failed hybrid step halved the step (the stored state is then restored);
// tend receives the end time of the last sub-step.
Attempt runattempt(ModelState& st, i32 nthermr, i32 ki, double tstart, double& tend) {
    auto& w = st.domwork;
    auto& sv = st.saved.icedynorv;
    auto& cv = st.modcorevar;
    auto& lg = st.modicelegacy;

    const i32 nratio = setthermotimestep(st, nthermr, ki);
    const double dttherm = nratio * cv.delt;

    auto& hy = st.modvaskvarhydrol;
    findwater(st, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, st.modicefields.h, w.hb, cv.sealev, sv.ICHECK);

    st.modvaskvartherm.ifarhreset = 1;
    w.ifnewtvask = 1;
    w.ifhmxold = 0;

    const i32 ntice = lg.ntice;
    for (i32 n = 1; n <= ntice; ++n) {
        const double delt = cv.delt;
        const double t = substepend(tstart, delt, n);
        w.tnew = t;
        tend = t;

        // a. Surface mass balance at its own cadence.
        const i32 nmb = nmbsteps(cv.mbv, delt);
        if (accumrdue(n, nmb)) accumr(st, ki, t, w.hfill.flat(), nmb * delt);

        // b. The first sub-step of the run: banner, first site record and the
        //    thermodynamics initialisation (a retry of the first long step
        //    repeats the banner and the record; initthrm works once).
        const bool first = sv.ISTART == 1 && n == 1;
        if (first) {
            if (ki == 1 && st.modflags.ifhead == 1) {
                say({"using RivoraDozEdo hybrid SIA/SSA ice dynamics with Quenlar core"});
                outsite1(st, t, st.modicefields.h, st.modicefields.hd, 1, kSiteChannel, ki);
            }
            initthrm(st, cv.newrun, tstart, 3, 1.7, lg.mtype, ki);
        }

        // c. Surface, flotation and the thickness the hybrid step advances.
        calctop(st, st.modicefields.h, w.Hn1, w.hdn);

        // d. Column integrals of the flow factor, kept for the ice cold start,
        // then the cold start itself (a new run with the domain's cold-start
        // switch set; it checks the condition and otherwise does nothing).
        if (first) {
            st.modicedyn.iversioncompdm = 2;
            bint(st, w.bzvcol, w.BZV, st.modicefields.h, w.hdn, 1);
            bint(st, w.bzucol, w.BZU, st.modicefields.h, w.hdn, 0);
            icecoldstart(st, ki);
        }

        // e. Net balance and ice-free test.
        const bool ish0 = icefree(st);

        // f. Bed relaxation, once per attempt with one time step's
        //    coefficients: over a long step the bed moves by one step's worth
        //    of relaxation, deliberately (the relaxation time scale of the bed
        //    is thousands of years, the long step at most a hundred).
        if (n == 1 && st.modflags.iflocalgia == 1) relaxbed(st, ki, w.Hn1, w.hb);

        // g. The hybrid step, or nothing to do on an ice-free domain.
        i32 ierr = 0;
        if (ish0) {
            w.Hn1.fill(0.0);
            st.modmbshare.agd.fill(0.0);
            say({"ish0==1 no ice, skipping icedyn at tnew: ", t});
        } else {
            hybridicestep(st, w, ierr, ki);
        }

        // h. Outcome.
        if (ierr == 0) {
            ++lg.iyconv(ki);
        } else if (icestepfailed(st, ki, tstart, t, ierr, w.tstmp) == FailedStep::Retry) {
            unstoreorvicedyn(st, 1, ki);
            return Attempt::Retry;
        }

        // i. The new thickness becomes the working thickness.
        couran(st, ki);
        calctop(st, w.Hn1, st.modicefields.h, w.hdn);

        // j. Temperature step at its cadence.
        if (n % nratio == 0 && st.modflags.isthermi == 1) temperaturestep(st, ki, n, t, dttherm);
        coldstart_substep(st, n, ki);  // the cold start's mid-step equilibration, when it runs

        // k. Surge diagnostics on whole model years.
        if (nint(1000.0 * t) % 1000 == 0) {
            if (t > sv.TIMEINIT)
                diagnolissq(st, t, cv.tf, sv.TIMEINIT, st.modicefields.h, st.modiceuv.u, 0, sv.HOTHR);
            else
                diagnolissqthr(st, t, sv.TIMEINIT, st.modicefields.h, st.modiceuv.u, sv.HOTHR);
        }
    }
    return Attempt::Completed;
}

}  // namespace

bool icefree(ModelState& st) {
    auto& h = st.modicefields.h;
    auto& agd = st.modmbshare.agd;
    const auto& agdm = st.modmbpass.agdm;
    const auto& gb = st.modgb.gb;
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    bool holds = false;
    for (i32 j = 1; j <= nj; ++j) {
        for (i32 i = 1; i <= ni; ++i) agd(i, j) = agdm(i, j) + gb(i, j);
        for (i32 i = 1; i <= ni; ++i) {
            if (h(i, j) < kIceFree && agd(i, j) <= 0.0) {
                if (h(i - 1, j) < kIceFree && h(i, j - 1) < kIceFree && h(i, j + 1) < kIceFree &&
                    h(i + 1, j) < kIceFree)
                    h(i, j) = 0.0;
            } else if (h(i, j) > kIceHeld || agd(i, j) > kGainHeld) {
                holds = true;
            }
        }
    }
    return !holds;
}

void icedynorv(ModelState& st, i32 nthermr, [[maybe_unused]] const DomArr<i32>& ibcx,
               [[maybe_unused]] const DomArr<i32>& ibcy, i32 ki, double tstart) {
    auto& w = st.domwork;
    auto& sv = st.saved.icedynorv;
    auto& lg = st.modicelegacy;

    // 1-5. Start of the call: restore, then the ice time step of the long step.
    st.modvaskvardyn.ifspsdiagsumout = 1;
    setbed(lg.rk1, lg.rk2, lg.rk3, lg.rk4, lg.tau, st.modcorevar.delt, st.modtopo.itop, 0, ki);
    restoregeometry(st, ki);
    unstoreorvicedyn(st, 0, ki);
    seticetimestep(st, ki, tstart, w.tstmp);

    // 6-9. Attempts until one runs all its sub-steps.
    double tend = tstart;
    while (runattempt(st, nthermr, ki, tstart, tend) == Attempt::Retry) {
    }

    // The cold start's closing equilibration, when it runs.
    coldstart_end(st, ki);

    // 10. The largest speeds, for the flow-speed limit of the next call.
    double avg = 0.0, vmin = 0.0;
    i32 imax = 0, jmax = 0;
    vstats(st, avg, sv.UMX(ki), vmin, st.modiceuv.u, imax, jmax, st.modicefields.h);
    vstats(st, avg, sv.VMX(ki), vmin, st.modiceuv.v, imax, jmax, st.modicefields.h);

    // 11-12. Output schedule, then the store.
    // The schedule hands the surge diagnostics the domain step's surge start
    // time and threshold and sets the flush marker.
    IcedynoutContext out;
    out.timeinit = sv.TIMEINIT;
    out.hothr = sv.HOTHR;
    icedynout(st, out, tend, st.modcorevar.tf, ki);
    storeorvicedyn(st, ki);

    // 13. Every 5000 model years the series channels go to disk.
    if (out.iflush == 0) {
        fio::flush(kStationChannel + ki);
        fio::flush(kSeriesChannel + 10 * (ki - 1));
        fio::flush(kRegionalChannel);
    }

    // 14.
    if (ki == NICE) sv.ISTART = 0;
}

}  // namespace ice
