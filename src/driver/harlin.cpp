#include "driver/harlin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "driver/forcing.hpp"
#include "driver/ghg.hpp"
#include "driver/sealevel.hpp"
#include "driver/setflags.hpp"
#include "dynamics/icedynorv.hpp"
#include "dynamics/icetimestep.hpp"
#include "fio/fio.hpp"
#include "output/fieldfile.hpp"
#include "output/runsummary.hpp"
#include "state/errors.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/initice.hpp"
#include "state/inparm.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/restart.hpp"
#include "state/runconst.hpp"
#include "state/till.hpp"
#include "state/topo.hpp"
#include "thermo/bedtfile.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr i32 kHeaderChannel = 2;     // run header and summary
constexpr i32 kBedTempChannel = 206;  // bed-temperature file of domain 1

constexpr std::string_view kHyphens50 = "--------------------------------------------------";
constexpr std::string_view kHyphens51 = "---------------------------------------------------";

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Run header on the console and channel 2.
void runheader(ModelState& st) {
    const auto& h = st.saved.harlin;
    say({"   RLAPSE= ", st.modclimforce.rlapse});
    fio::write_list(kHeaderChannel, {kHyphens50});
    fio::write_fmt(kHeaderChannel, "(F4.2,' hf, 80k, ',F4.2,' hf, 30k, ',F4.2,' hf, 14k full')",
                   {h.hf80k, h.hf30k, h.hf14k});
    fio::write_list(kHeaderChannel, {h.NOTES});
    std::vector<fio::Out> names;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        names.emplace_back(st.modionames.topofn(ki));
        names.emplace_back(st.modionames.precfn(ki));
    }
    fio::write_list(kHeaderChannel, std::span<const fio::Out>(names));
    fio::write_fmt(kHeaderChannel, "('delt,dphid,dthed: ',3(1X,F6.3))",
                   {st.modcorevar.delt, st.modgridm.dphid, st.modgridm.dthed});
    fio::write_list(kHeaderChannel, {"tol, relax. param:", st.modicelegacy.tol, st.modicelegacy.alpha});
    co2banner(h.ico2prop);
}

}  // namespace

void harlinstartup(ModelState& st) {
    auto& h = st.saved.harlin;
    st.saved.forcing.hfaca = 1.0;

    setflags(st);
    runsettings(st);
    readparms(st, h.NOTES, st.modmbshare.icalv);
    iconst(st, h.ibcx, h.ibcy);
    if (st.modflags.ifhead == 1) say({"rlapse: ", st.modclimforce.rlapse});
    setghf(st);
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        initice(st, h.ihpt0, ki);
    }
    if (st.modflags.ifhead == 1) say({"NO EBM Temperature calc but still radmo calc if ihaveorbit>-1"});
    inittildef(st, h.ifTillDef, st.modtopo.hpospd, st.modinparm.rmu);
    // No precipitation file is read.
    st.modmbshare.precip.fill(0.0);
    if (st.modflags.ifhead == 1) runheader(st);
    timebook(st);
    // Every entry of the time-step table against the temperature-step ratio,
    // now that the long step is final and before any model year is run.
    if (h.icoupleice != 0) checkthermotable(st, h.stepratio);
    checkdumptargets(st);
    // Nothing fills the lakes.
    st.modlake.hfillb.fill(0.0);
    for (i32 ki = 1; ki <= NICE; ++ki) fio::read_list(fio::kStdin, {});
    readghg(st, h.ico2prop);
    sealevchoice(st, h.ico2prop);
    if (st.modflags.ifhead == 1) {
        say({" NOTE: if there is a seg fault at start, try a larger stack allocation on the job submission"});
        say({"   All pre-initialization done: main loop started."});
        say({kHyphens51});
        fio::flush(fio::kStdout);
    }
}

namespace {

// Long step isub (1-based) of the output interval starting at tym, in pass
// iclim of nclim + 1: the domain steps, the step end time, the restart
// schedule.
void longstep(ModelState& st, i32 iclim, i32 isub) {
    auto& h = st.saved.harlin;
    const auto& cv = st.modcorevar;
    const i32 nclim = st.modicelegacy.nclim;
    const double tstart = cv.dlong * static_cast<double>(isub - 1) + h.tym;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        if (h.icoupleice == 0) continue;
        if (iclim == 1) say({"preicedyn", fio::cpu_time(), ki});
        icedynorv(st, h.stepratio, h.ibcx, h.ibcy, ki, tstart);
        if (isub == 1 && h.ihaveorbit >= 0 && (h.ihaveorbit < 4 || iclim == 1))
            fio::write_fmt(fio::kStdout, "('stn 1 rad JJA: ',F7.1,1X,F6.1)", {tstart / 1000.0, st.modstation.rrad(1)});
        if (iclim == 1 || iclim == nclim) say({"posticedyn", fio::cpu_time(), ki});
    }
    h.tnew = tstart + cv.dlong;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        if (restartdue(st.modflags.itrestartout, h.tnew, cv.tf)) restartdump(st, h.tnew, ki);
    }
}

// The extra dumps: at five passes of the main loop (the run's start, the
// passes nearest to each quarter of the run and its end) the stored
// thickness, bed depth and the lat-lon sea level of every domain, one
// snapshot per pass after the file header of the first, on channel
// 119 + 10 ki. The lat-lon grid is the domain's grid, so the halo-grid fields
// are written from their cell 1 (position 2) on.
void hhpdumps(ModelState& st, i32 iclim) {
    constexpr i32 kDumps = 5;
    const i32 nclim = st.modicelegacy.nclim;
    const auto& g = st.modgridm;
    for (i32 k = 0; k < kDumps; ++k) {
        const i32 npass = nint(static_cast<double>(k) * static_cast<double>(nclim) / (kDumps - 1));
        if (npass != iclim - 1) continue;
        for (i32 ki = 1; ki <= NICE; ++ki) {
            cdim(st, ki);
            const std::span<const double> hs{&st.modicestore.hs(0, 0, ki), kHaloSheet};
            const std::span<const double> hps{&st.modicestore.hps(0, 0, ki), kHaloSheet};
            const std::span<const double> sl{&st.modcorevar.sealevll(0, 0, ki), kHaloSheet};
            out3f2(st, st.saved.harlin.tym, hs, hps, sl, "ice thickness, bed depth, sea level", k == 0 ? 1 : 0, 6, 0,
                   kHalo.hi + 1, kHalo.hi + 1, g.nlli, g.nllj, 2, g.xlonllmi(ki), g.xlonllma(ki), g.ylatllmi(ki),
                   g.ylatllma(ki), 119 + 10 * ki);
        }
    }
}

// The uplift-rate field of every domain on the lat-lon grid, on channel
// 118 + 10 ki.
void rdotfile(ModelState& st) {
    const auto& g = st.modgridm;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        outf2(st, st.saved.harlin.tnew, st.harlinfields.FRDOT.flat(), "interped dR/dt", 1, 7, 2, mLLNA, mLLNB, 1,
              g.nlli, g.nllj, g.xlonllmi(ki), g.xlonllma(ki), g.ylatllmi(ki), g.ylatllma(ki), 118 + 10 * ki, ki);
    }
}

}  // namespace

ForcingSettings forcing_settings(const HarlinSaved& h) {
    ForcingSettings s;
    s.ico2prop = h.ico2prop;
    s.ihaveorbit = h.ihaveorbit;
    s.dradSea = h.dradSea;
    s.ohfact = h.ohfact;
    s.drad = h.drad;
    s.hf80k = h.hf80k;
    s.hf30k = h.hf30k;
    s.hf14k = h.hf14k;
    return s;
}

void timebook(ModelState& st) {
    auto& cv = st.modcorevar;
    auto& lg = st.modicelegacy;
    auto& h = st.saved.harlin;
    cv.tf = cv.t0 + static_cast<double>(lg.nclim) * cv.dlong;
    const i32 nlen = nint(cv.tf - cv.t0);
    h.iout = std::min({nlen, nint(cv.dlong), 100});
    // The run constants keep the long step at 1 year or more; a shorter one
    // leaves no whole output interval.
    if (h.iout < 1) outerri("output interval iout of the run is below 1 year in main, iout:", h.iout);
    lg.nclim = nlen / h.iout;
    const double covered = static_cast<double>(static_cast<std::int64_t>(lg.nclim) * h.iout);
    if (std::abs((cv.tf - cv.t0) - covered) > 0.001) outerr("nclim factor problem in main");
    h.nsub = 10 * h.iout / nint(10.0 * cv.dlong);
}

bool restartdue(i32 itrestartout, double tnew, double tf) {
    if (itrestartout == 1) return true;
    if (itrestartout == 4) return std::abs(tnew - tf) < 2.0;
    if (itrestartout <= 0) {
        // 100 times the answer can exceed a 32-bit integer.
        const double tdump = static_cast<double>(std::int64_t{100} * itrestartout);
        return std::abs(tnew - tdump) < 2.0;
    }
    return false;
}

bool restartplanned(const ModelState& st) {
    const i32 it = st.modflags.itrestartout;
    if (it == 1) return true;
    if (it != 4 && it > 0) return false;
    // The end times of the long steps as the main loop computes them.
    const auto& h = st.saved.harlin;
    const auto& cv = st.modcorevar;
    for (i32 iclim = 1; iclim <= st.modicelegacy.nclim; ++iclim) {
        const double tym = static_cast<double>(static_cast<std::int64_t>(iclim - 1) * h.nsub) * cv.dlong + cv.t0;
        for (i32 isub = 1; isub <= h.nsub; ++isub) {
            const double tnew = (cv.dlong * static_cast<double>(isub - 1) + tym) + cv.dlong;
            if (restartdue(it, tnew, cv.tf)) return true;
        }
    }
    return false;
}

void checkdumptargets(ModelState& st) {
    // A file that cannot be written would otherwise be found only when it is
    // written, after the work of the run up to it.
    if (restartplanned(st))
        for (i32 ki = 1; ki <= NICE; ++ki) fio::check_replaceable(st.modiu.iurestrt(ki));
    for (i32 ki = 1; ki <= NICE; ++ki) fio::check_replaceable(kBedTempChannel + ki - 1);
}

void harlinrun(ModelState& st, const HarlinSwitches& sw) {
    auto& h = st.saved.harlin;
    const auto& cv = st.modcorevar;

    const ForcingSettings forcing = forcing_settings(h);
    // The number of passes is fixed here; the last-pass test reads the count
    // of long steps as it stands.
    const i32 npass = st.modicelegacy.nclim + 1;
    for (i32 iclim = 1; iclim <= npass; ++iclim) {
        const std::int64_t steps_done = static_cast<std::int64_t>(iclim - 1) * h.nsub;
        h.tym = static_cast<double>(steps_done) * cv.dlong + cv.t0;
        say({"tym,imodth", h.tym, nint(h.tym) % 20});
        if (h.ihaveorbit >= 0) forcingreport(st, forcing, h.tym);
        if (h.tym > -21001.0 && h.tym < -20999.0) {
            h.sealevsave = cv.sealevsc;
            h.sealevsaved = true;
        }
        fio::write_fmt(fio::kStdout, "('tym, ',F9.0)", {h.tym});
        if (sw.iHhpout == 1) hhpdumps(st, iclim);
        if (iclim == st.modicelegacy.nclim + 1) continue;
        for (i32 isub = 1; isub <= h.nsub; ++isub) longstep(st, iclim, isub);
    }

    if (sw.ifRdotcalc == 1) rdotfile(st);
    outtbed0(st, h.tnew, kBedTempChannel);
    if (st.modflags.ifendout == 1) outrunsummary(st, sw.ifRdotcalc);
    // Every file written and closed first: the closing line reports a run
    // whose files are all whole.
    fio::close_all();
    say({"********** ORV successful end of RUN EXIT **************"});
}

void harlin(ModelState& st, const HarlinSwitches& sw) {
    harlinstartup(st);
    harlinrun(st, sw);
}

}  // namespace ice
