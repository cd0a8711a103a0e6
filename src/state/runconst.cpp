#include "state/runconst.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr std::int32_t kInputChannel = 37;
// Reals whose NINT fits a 32-bit integer lie below this one.
constexpr double kIntRange = 2147483647.5;
// The largest start or end time of a run (years): 1000 times a time of the
// run, and of its end recomputed within 0.001 year, fits a 32-bit integer.
constexpr double kTimeRange = 2147483.0;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Reads the time-step change file of domain ki (already open on the input
// channel): pairs of a change time (hundreds of years) and a new ice time
// step, read into entries 1, 2, ... of the table until a step below
// kTstepEnd (read, not counted) or until the table is full. A step that is
// not finite stops the run: a NaN fails the end test and would be counted,
// and could become the ice time step.
void readtstepfile(ModNewdelt& nd, std::int32_t ki) {
    for (int k = 1; k <= nTchngmx; ++k) {
        fio::read_list(kInputChannel, {nd.itchng(k, ki), nd.tstepnw(k, ki)});
        if (!std::isfinite(nd.tstepnw(k, ki)))
            outerri("iconst: time step not finite in time step change file " + fio::file_name(kInputChannel) +
                        ", entry:",
                    k);
        if (nd.tstepnw(k, ki) < kTstepEnd) break;
        nd.ntchng(ki) += 1;
    }
}

// Station positions of domain 1 from its grid: the preset of the 81 x 81
// grid of 50 km cells on 0..405, else fractions of the domain's extent.
void setstations(ModelState& st) {
    const auto& g = st.modgridm;
    auto& so = st.modstation;
    constexpr int k1 = 1;
    if (std::abs(g.xlonma(k1) - 405.0) < 1.0 && std::abs(g.dxgki(1, 1, k1) - 50000.0) < 1.0) {
        constexpr double xs[NSTATIONS] = {372.5, 392.5, 282.5, 202.5};
        for (int n = 1; n <= NSTATIONS; ++n) {
            so.xobs(k1, n) = xs[n - 1];
            so.yobs(k1, n) = 202.5;
        }
    } else {
        constexpr double fx[NSTATIONS] = {0.92, 0.75, 0.69753, 0.5};
        for (int n = 1; n <= NSTATIONS; ++n) {
            so.xobs(k1, n) = fx[n - 1] * g.xlonma(k1);
            so.yobs(k1, n) = 0.5 * g.ylatma(k1);
        }
    }
}

}  // namespace

void iconst(ModelState& st, DomArr<std::int32_t>& ibcx, DomArr<std::int32_t>& ibcy) {
    auto& cv = st.modcorevar;
    auto& lg = st.modicelegacy;
    auto& nd = st.modnewdelt;
    const bool echo = st.modflags.ifhead == 1;

    if (echo) {
        say({"iconst: run constants, version 1"});
        say({"ICONST STARTED"});
        say({"INT-> NINT for ntice, nclim, ntfac"});
    }
    lg.iti.fill(0);

    // Ice time step and long step.
    if (echo) say({"what is delt and long time climate interval? (years) "});
    fio::read_list(fio::kStdin, {cv.delt, cv.dlong});
    const double delt = cv.delt;
    const double dlong_in = cv.dlong;
    say({"delt, dlong: ", delt, dlong_in});
    // The step counts divide by both; NINT(dlong) >= 1 is dlong >= 0.5.
    if (!(delt > 0.0 && std::isfinite(delt))) outerr("iconst: ice time step delt must be > 0 and finite");
    if (!(dlong_in >= 0.5 && std::isfinite(dlong_in))) outerr("dlong must be >/= 1 year");
    // A long step beyond the integer range cannot even be rounded for the
    // checks below; the one of 100.5 years or more is refused after D16.
    if (!(dlong_in < kIntRange)) outerr("dlong must be </= 100 years");
    // A long step of up to 100 years holds NINT(dlong/delt) ice steps, a
    // 32-bit count (the single long step of a short run holds no more).
    if (!(std::min(std::round(dlong_in), 100.0) / delt < kIntRange))
        outerr("iconst: ice time step delt (run-script record D1) too short: a long step would hold more ice "
               "steps than a 32-bit count holds");

    if (echo) {
        say({"what is the type of model(1,2,3)?"});
        say({" mtype=1, flow law exp=real and melbricht const"});
        say({" mtype=2, flow law exp=intege/kelm const/Glen thermo"});
        say({" mtype=3, flow law exp=real, GBS thermomech"});
    }
    fio::read_list(fio::kStdin, {lg.mtype});
    if (echo) say({"mtype is:", lg.mtype});

    auto& itop = st.modtopo.itop;
    if (echo) say({"what is the type of topography landmask comb.? "});
    fio::read_list(fio::kStdin, {itop.run(1, NICE)});
    if (echo) say({"itop is :", itop.run(1, NICE)});

    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        if (echo) say({"what is the topo filename? in quotes for ice sheet ", ki});
        fio::read_list(fio::kStdin, {st.modionames.topofn(ki)});
    }
    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        if (echo) say({"what is the prec filename? in quotes for ice sheet ", ki});
        fio::read_list(fio::kStdin, {st.modionames.precfn(ki)});
    }

    if (echo) {
        say({" what type of boundary conditions? "});
        say({" 0 for odd bcs everywhere "});
        say({" 2 no flux of h across boundaries (melbricht) "});
        say({"ENTER x direction BCs, ki=1:NICE"});
    }
    fio::read_list(fio::kStdin, {ibcx.run(1, NICE)});
    if (echo) say({"x direction BCs, ki=1:NICE are:", ibcx.run(1, NICE)});
    if (echo) say({"ENTER y direction BCs, ki=1:NICE"});
    fio::read_list(fio::kStdin, {ibcy.run(1, NICE)});
    if (echo) say({"y direction BCs, ki=1:NICE are:", ibcy.run(1, NICE)});

    // Start and end time, start mode of each domain.
    if (echo) {
        say({"what is the starting and ending time (years, - = bp)? "});
        say({"and is this a new run (1) or a continuation (0) for each ice sheet ? "});
    }
    fio::read_list(fio::kStdin, {cv.t0, cv.tf, cv.newrun.run(1, NICE)});
    // Every time of the run must be finite and in the range of the model's
    // times: the domain step counts sub-step end times in thousandths of a
    // year with NINT(1000 t), a 32-bit integer.
    for (const double t : {cv.t0, cv.tf})
        if (!(std::abs(t) <= kTimeRange))
            outerr("iconst: start and end times t0, tf (run-script record D8) must be finite and within "
                   "-2147483 .. 2147483 years");

    if (cv.tf < cv.t0) outerri2("end time tf is < start time t0: t0,tf:", nint(cv.t0), nint(cv.tf));
    if (std::abs(cv.tf - cv.t0) + 0.00001 < dlong_in)
        outerri2("(ABS(tf-t0)<dlong), timef-time0 must be >/= dlong, tf, dlong:", nint(cv.tf), nint(dlong_in));

    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        const char* mode = cv.newrun(ki) == 0    ? "ORV restart for ice sheet"
                           : cv.newrun(ki) == -1 ? "ORV restart with PD H/hb for ice sheet"
                                                 : "ORV cold start for ice sheet";
        say({mode, ki, "script input run t0=", cv.t0, "to", cv.tf, "yr, 2kCE=0"});
    }

    // Output intervals; the output schedule takes remainders by them.
    if (echo) say({"frequency of output for 2-d ice field (integer #) ? "});
    fio::read_list(fio::kStdin, {lg.nrec});
    if (lg.nrec == 0) outerr("iconst: map-snapshot interval nrec must not be 0");
    if (echo) say({"frequency of output for time series (integer #) ?"});
    fio::read_list(fio::kStdin, {lg.nrec2});
    if (lg.nrec2 == 0) outerr("iconst: time-series interval nrec2 must not be 0");
    if (echo) say({"what is the tolerance? "});
    fio::read_list(fio::kStdin, {lg.tol});
    if (echo) say({"what is the relaxation parameter? "});
    fio::read_list(fio::kStdin, {lg.alpha});

    seticegrid(st);

    // Step control of a fresh run; istmx from the long step as read.
    nd.stpfmin = 0.004;
    nd.istmx = int_trunc(200.0 / dlong_in + 0.1);

    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        fio::FString<90> tstepfn;
        if (echo) say({"what is the name of the time step change file"});
        fio::read_list(fio::kStdin, {tstepfn});
        if (echo) say({"tstep file is ", tstepfn});
        fio::open_old(kInputChannel, tstepfn.trimmed(), fio::Form::Formatted);
        nd.tstepnw(0, ki) = delt;
        nd.istp(ki) = 0;
        nd.stpfact(ki) = 1.0;
        nd.ntchng(ki) = 0;
        nd.ktcur(ki) = 0;
        readtstepfile(nd, ki);
        fio::close(kInputChannel);
    }

    if (echo) say({"what is mass balance stepratio"});
    fio::read_list(fio::kStdin, {cv.mbv});
    if (cv.mbv < 1) cv.mbv = 1;
    if (echo) say({"mass balance step ratio ", cv.mbv});

    // Whole-year long step, and the counts of the run. When one long step
    // covers the whole run it becomes ntice ice steps, which need not be a
    // whole number of years.
    cv.dlong = static_cast<double>(nint(dlong_in));
    if (cv.dlong > 100.0) outerr("dlong must be </= 100 years");
    const std::int32_t nclim = nint(cv.tf - cv.t0) / nint(cv.dlong);
    if (cv.dlong < cv.tf - cv.t0) {
        lg.ntice = nint(cv.dlong / delt);
        lg.nclim = nclim;
    } else {
        lg.ntice = nint((cv.tf - cv.t0) / delt);
        cv.dlong = static_cast<double>(lg.ntice) * delt;
        lg.nclim = 1;
        cv.tf = cv.t0 + cv.dlong;
    }
    if (std::abs((cv.tf - cv.t0) - static_cast<double>(lg.nclim) * cv.dlong) > 0.001) {
        say({"factor ERROR: tf,t0,dlong,tfcalc:", cv.tf, cv.t0, cv.dlong,
             cv.t0 + static_cast<double>(lg.nclim) * cv.dlong});
        outerr("dlong does not factor into tf-t0");
    }

    // Stations.
    if (echo) say({"setting station coords"});
    setstations(st);
    auto& so = st.modstation;
    for (std::int32_t ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        for (std::int32_t n = 1; n <= NSTATIONS; ++n) {
            xy2ij(st, so.xobs(ki, n), so.yobs(ki, n), so.nio(ki, n), so.njo(ki, n));
            if (so.nio(ki, n) < 1 || so.nio(ki, n) > st.modgridm.ni)
                outerri2("nio breaks grid range error", so.nio(ki, n), n);
            if (so.njo(ki, n) < 1 || so.njo(ki, n) > st.modgridm.nj)
                outerri2("njo breaks grid range error", so.njo(ki, n), n);
            if (echo) {
                say({"ki =", ki});
                fio::write_fmt(fio::kStdout, "(\"istn, xobs, yobs, nio, njo:\",I2,2(1X,F8.3),2(1X,I3))",
                               {n, so.xobs(ki, n), so.yobs(ki, n), so.nio(ki, n), so.njo(ki, n)});
            }
        }
    }

    // Sliding factor.
    const double fslid = st.modinparm.fslid;
    if (echo) say({fslid, " * sliding law"});
    if (lg.mtype == 0) outerr("wrong mtype=0");
    if (lg.mtype == 2 && echo) say({"40kPa sliding speed: ", 12.8 * fslid});
    if (lg.mtype == 3 && echo) say({"fslid is Hnewweertman GBSsliding: ", fslid});

    if (echo) say({"subroutine iconst complete"});
}

}  // namespace ice
