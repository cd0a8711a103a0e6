#include "dynamics/icetimestep.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "dynamics/newdelt.hpp"
#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr double kStepFloor = 0.0125;  // yr; shortest step a halving may give
constexpr double kStepMin = 0.001;     // yr; shortest step a long step may run with
constexpr double kCflFactor = 0.85;    // share of the flow-speed limit
constexpr double kCflSlack = 0.99;
constexpr double kSpeedFloor = 10.0;   // m/yr
constexpr double kDoubleBelow = 0.8;   // factors below this are doubled after a quiet period
constexpr double kApplyBelow = 0.98;   // factors below this scale the table step
constexpr double kThermoMin = 1.0;     // yr; shortest temperature step
constexpr double kThermoMax = 4.0;     // yr; longest temperature step
constexpr std::int32_t kIstpMax = std::numeric_limits<std::int32_t>::max();

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Ice steps per temperature step for the run script's ratio n > 0 at the ice
// step delt: changed where needed so that a temperature step lasts 1 to 4 yr.
// An ice step above 8 yr would round the ratio to 0 steps: every ice step is
// then a temperature step.
std::int32_t thermoratio(std::int32_t n, double delt) {
    const double x = n * delt;
    std::int32_t ratio = n;
    if (x < kThermoMin) ratio = nint(kThermoMin / delt);
    else if (x > kThermoMax) ratio = nint(kThermoMax / delt);
    return std::max(ratio, 1);
}

// The number of sub-steps newdelt derives for the step dt from the long step
// (all of a run that fits in one long step), computed the same way; none when
// newdelt would refuse the step because it does not fill the long step.
std::optional<std::int32_t> substeps(const ModelState& st, double dt) {
    const auto& cv = st.modcorevar;
    std::int32_t ntice = nint(cv.dlong / dt);
    if (std::abs(cv.dlong - ntice * dt) > 0.0001) return std::nullopt;
    if (cv.dlong >= cv.tf - cv.t0) ntice = nint((cv.tf - cv.t0) / dt);
    return ntice;
}

// The largest divisor of n >= 1 that is not above cap (at least 1).
std::int32_t largestdivisor(std::int32_t n, std::int32_t cap) {
    for (std::int32_t d = std::min(cap, n); d > 1; --d)
        if (n % d == 0) return d;
    return 1;
}

void resetcontrol(ModNewdelt& nd, std::int32_t ki) {
    say({"stpfact(ki) reset to 1, istp(ki) to 1"});
    nd.stpfact(ki) = 1.0;
    nd.istp(ki) = 1;
}

}  // namespace

void seticetimestep(ModelState& st, std::int32_t ki, double tstart, double& tstmp) {
    auto& nd = st.modnewdelt;
    auto& sv = st.saved.icedynorv;

    // A restart file written with another time-step change file.
    if (nd.ktcur(ki) > nd.ntchng(ki) || nd.ktcur(ki) < 0) {
        say({"warning: ktcur>ktchng for ki:", ki});
        say({"=> restart file from run with different tstep input"});
        say({"ktcur(ki) reset to ntchng(ki)"});
        nd.ktcur(ki) = nd.ntchng(ki);
        nd.stpfact(ki) = 1.0;
        nd.istp(ki) = 1;
    }
    // A step factor or a count of quiet long steps that the step control
    // cannot have left (a corrupted restart file or one of another origin):
    // the table step at factor 1. The factor is 1 divided by a power of 2.
    if (!(nd.stpfact(ki) > 0.0 && nd.stpfact(ki) <= 1.0)) {
        say({"warning: stpfact(ki) not in (0,1] for ki:", ki, nd.stpfact(ki)});
        resetcontrol(nd, ki);
    } else if (nd.istp(ki) < 0) {
        say({"warning: istp(ki) < 0 for ki:", ki, nd.istp(ki)});
        resetcontrol(nd, ki);
    }

    // Doubling of a lowered factor after a quiet period. Only the comparison
    // of the count with istmx (at most 400) matters, so the count stops
    // growing at the largest integer rather than overflow: a restart file
    // may hold any count, while no run reaches that bound.
    const std::int32_t n = nd.istp(ki) < kIstpMax ? nd.istp(ki) + 1 : nd.istp(ki);
    if (n > nd.istmx && nd.stpfact(ki) < kDoubleBelow) {
        nd.stpfact(ki) = 2.0 * nd.stpfact(ki);
        nd.istp(ki) = 0;
        newdelt(st, nd.tstepnw(nd.ktcur(ki), ki) * nd.stpfact(ki), tstart, ki, 1);
    } else {
        nd.istp(ki) = n;
    }

    // A change of the table scheduled for this long step is applied as it
    // stands, whatever the flow speed.
    const std::int32_t c = nint(tstart / 100.0);
    for (std::int32_t k = 1; k <= nd.ntchng(ki); ++k) {
        if (nd.itchng(k, ki) == c) {
            newdelt(st, nd.tstepnw(k, ki), tstart, ki, 1);
            nd.ktcur(ki) = k;
            nd.stpfact(ki) = 1.0;
            tstmp = nd.tstepnw(k, ki);
            return;
        }
    }

    // The table step with its factor.
    const double table = nd.tstepnw(nd.ktcur(ki), ki);
    tstmp = table;
    if (nd.stpfact(ki) < kApplyBelow) tstmp = tstmp * nd.stpfact(ki);
    newdelt(st, tstmp, tstart, ki, 0);

    // Flow-speed limit from the centre cell of the domain and the largest
    // speeds of the previous long step.
    const std::int32_t ic = st.modgridm.ni / 2, jc = st.modgridm.nj / 2;
    auto& umx = sv.UMX(ki);
    auto& vmx = sv.VMX(ki);
    if (!(umx >= kSpeedFloor)) umx = kSpeedFloor;
    if (!(vmx >= kSpeedFloor)) vmx = kSpeedFloor;
    const double dtcfl = kCflFactor * std::min(st.modgridm.dxu(ic, jc) / umx, st.modgridm.dyv(ic, jc) / vmx);
    if (st.saved.seticetimestep.ISTARTCFL == 1) {
        say({"dtCFL reduction factor is ", kCflFactor});
        st.saved.seticetimestep.ISTARTCFL = 0;
    }
    bool halved = false;
    while (tstmp > kCflSlack * dtcfl) {
        if (nd.stpfact(ki) <= nd.stpfmin) {
            say({"stpfact(ki) limit on CFL"});
            break;
        }
        const double f = nd.stpfact(ki) * 0.5;
        const double s = table * f;
        if (s < kStepFloor) {
            say({"CFL tstepmin", s, tstart, ki, dtcfl});
            break;
        }
        nd.stpfact(ki) = f;
        tstmp = s;
        halved = true;
    }
    if (halved) {
        say({"CFL tstmp,dtCFL ", tstmp, dtcfl, umx, vmx});
        newdelt(st, tstmp, tstart, ki, 1);
    }

    if (st.modcorevar.delt < kStepMin) outerr("delt is too small in setIceTimeStep");
}

std::int32_t setthermotimestep(ModelState& st, std::int32_t nthermr, std::int32_t ki) {
    if (nthermr <= 0) {
        st.modflags.isthermi = 0;
        return 1000;
    }
    st.modflags.isthermi = 1;
    const std::int32_t ntice = st.modicelegacy.ntice;
    const std::int32_t ratio = thermoratio(nthermr, st.modcorevar.delt);
    if (ntice % ratio == 0) return ratio;
    // A factor of 0.98 or more is not applied by the step choice, and a
    // scheduled change sets it to 1: the step in force is then a table entry
    // as it stands, and a ratio that does not divide its sub-steps is the run
    // script's own choice, which the start-up check refuses before the first
    // long step. A lower factor means that the step control halved the step
    // (flow-speed limit or a failed sub-step) or doubled a halved factor; the
    // run goes on with the longest temperature step that divides the long
    // step and is not longer than the rule asks for.
    if (st.modnewdelt.stpfact(ki) >= kApplyBelow)
        outerri2("setThermoTimeStep: nthermr does not mod into ntice", ntice, ratio);
    const std::int32_t used = largestdivisor(ntice, ratio);
    say({"setThermoTimeStep: nthermr does not mod into ntice of the halved or doubled step, using the largest"
         " divisor of ntice not above it; ntice, nthermr, used:",
         ntice, ratio, used});
    return used;
}

void checkthermotable(const ModelState& st, std::int32_t nthermr) {
    if (nthermr <= 0) return;
    const auto& nd = st.modnewdelt;
    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        for (std::int32_t k = 0; k <= nd.ntchng(ki); ++k) {
            const double dt = nd.tstepnw(k, ki);
            // newdelt refuses a step that does not fill the long step, with
            // its own message, when that step comes into force.
            const auto ntice = substeps(st, dt);
            if (!ntice) continue;
            const std::int32_t ratio = thermoratio(nthermr, dt);
            if (*ntice % ratio != 0) outerri2("setThermoTimeStep: nthermr does not mod into ntice", *ntice, ratio);
        }
    }
}

FailedStep icestepfailed(ModelState& st, std::int32_t ki, double tstart, double t, std::int32_t ierr,
                         double& tstmp) {
    auto& nd = st.modnewdelt;
    auto& sv = st.saved.icedynorv;
    nd.istp(ki) = 0;
    if (nd.stpfact(ki) > nd.stpfmin) {
        const double before = nd.stpfact(ki);
        nd.stpfact(ki) = before * 0.5;
        tstmp = nd.tstepnw(nd.ktcur(ki), ki) * nd.stpfact(ki);
        if (tstmp >= kStepFloor) {
            newdelt(st, tstmp, tstart, ki, 1);
            return FailedStep::Retry;
        }
        if (ierr == 2) outerr("minimum timestep failure with NaN, exiting run");
        // The step in force stays; the failed sub-step is accepted.
        nd.stpfact(ki) = before;
        ++sv.ICNTTSTEPMIN;
        if (sv.ICNTTSTEPMIN < 100 || sv.ICNTTSTEPMIN % 100 == 0) say({"tstepmin", tstmp, tstart, ki});
    } else {
        // At the minimum factor. A NaN or runaway result is never accepted:
        // it would reach the stored state and the next restart dump.
        if (ierr == 2) outerr("minimum timestep failure with NaN, exiting run");
        ++sv.ICNTMINSTEPFAIL;
        if (sv.ICNTMINSTEPFAIL > 100) outerr(">100 icedyn convergence failures at min timestep");
    }
    auto& lg = st.modicelegacy;
    ++lg.noconv(ki);
    if (lg.noconv(ki) < 100) {
        ++lg.iti(ki);
        lg.times(lg.iti(ki), ki) = t;
    }
    return FailedStep::Accept;
}

}  // namespace ice
