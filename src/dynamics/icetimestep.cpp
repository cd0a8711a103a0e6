#include "dynamics/icetimestep.hpp"

#include <algorithm>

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

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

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

    // Doubling of a lowered factor after a quiet period.
    const std::int32_t n = nd.istp(ki) + 1;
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

std::int32_t setthermotimestep(ModelState& st, std::int32_t nthermr) {
    if (nthermr <= 0) {
        st.modflags.isthermi = 0;
        return 1000;
    }
    st.modflags.isthermi = 1;
    const double delt = st.modcorevar.delt;
    const double x = nthermr * delt;
    std::int32_t ratio = nthermr;
    if (x < 1.0) ratio = nint(1.0 / delt);
    else if (x > 4.0) ratio = nint(4.0 / delt);
    // An ice step above 8 yr would round the ratio to 0 steps: every ice step
    // is then a temperature step.
    ratio = std::max(ratio, 1);
    if (st.modicelegacy.ntice % ratio != 0)
        outerri2("setThermoTimeStep: nthermr does not mod into ntice", st.modicelegacy.ntice, ratio);
    return ratio;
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
