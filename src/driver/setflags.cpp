/*
 * Reads the opening records of the run script from standard input and stores the answers in the
 * model state, echoing them on the console when the header switch is 1. harlinstartup calls
 * setflags for records A1 to A10 and then runsettings for B1 to B6. The input is one forward
 * sequence, so the order of the reads is the script's format, and a record has to be read even
 * when its value is not used. Echo tests guard text and not reads, so a quiet run consumes the
 * same records.
 */
#include "driver/setflags.hpp"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "dynamics/newdelt.hpp"
#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr std::string_view kHyphens51 = "---------------------------------------------------";

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// A one-digit answer in column 1 of its line; the rest of the line is
// ignored and a blank column reads as 0.
i32 read_digit() {
    i32 v = 0;
    // Only column 1 counts: a line "12" gives 1, and a line " 1" gives 0 because its first column
    // is blank.
    fio::read_fmt(fio::kStdin, "(I1)", {v});
    return v;
}

// Supplies console text only; the option itself is acted on in sealevchoice. The caller leaves out
// negative values, so the default text is reached from 5 upwards.
std::string_view sealev_echo(i32 itypesealev) {
    switch (itypesealev) {
        case 0: return "itypesealev = 0 sealevel = 0";
        case 1: return "itypesealev = 1, scalar sealevel from input, sealevG skipped";
        case 2: return "itypesealev = 2, scalar sealevel from NA or NH, ANT contribution from CO2 input, sealevG active";
        case 3: return "itypesealev = 3, scalar sealevel from input, sealevG active";
        case 4: return "itypesealev = 4, computed sealevel from ice, sealevG active";
        default: return "itypesealev >=5, computed scalar sealevel from ice, sealevG not called";
    }
}

// Options 2 and 3 share a text because both use the CO2 history; setflags adds a second line for
// 3. The default takes 1 and the digits above 4.
std::string_view co2_echo(i32 ico2prop) {
    switch (ico2prop) {
        case 0: return "    ***NO CO2 FORCING***";
        case 2:
        case 3: return " CO2 forcing is log off co2.kvo";
        case 4: return "CO2 forcing is 0.3* april AntSST";
        default: return "     ***CO2 USES VARNE+ VOSTOK core.";
    }
}

// Expects the answer as typed, since setflags later turns 10 into 1 and the restart text could
// then no longer be chosen. The first test takes everything from -2 down, which leaves 2 to 9 and
// 11 upwards for the default.
std::string_view orbit_echo(i32 ihaveorbit) {
    if (ihaveorbit <= -2) return "*NO EBM COUPLING*";
    switch (ihaveorbit) {
        case -1: return "*NO EBM COUPLING* BUT astro and Ssun, special";
        case 0: return "  *** NO ORBITAL FORCING applied except at t0";
        case 1: return " regular Orbital forcing will be applied.";
        case 10: return "regular Orbital forcing will be applied with restart read in of zrhs";
        default: return "*special EBM coupling, see further*";
    }
}

}  // namespace

void setflags(ModelState& st) {
    auto& fl = st.modflags;
    auto& io = st.modioflags;
    auto& h = st.saved.harlin;

    // Fixed switches: transects on, no short vertical section, no one-off
    // transect, the built-in station preset.
    io.ijouttran = 1;
    io.ivf2out = 0;
    io.itym2dout = 0;
    fl.iobs = 25;
    // This value and the four after it are starting values: records A1 and A2 read into the same
    // fields.
    fl.itrestartout = 1;
    fl.ifsetthermbedtype = -1;
    fl.iintbed = 0;
    fl.itypesealev = 0;
    h.ifTillDef = 0;

    // A1. The echo switch is still at its initial 1 here.
    if (fl.ifhead == 1) say({"enter itRestartOut, ifHEAD, ifENDOUT, iinTbed"});
    fio::read_list(fio::kStdin, {fl.itrestartout, fl.ifhead, fl.ifendout, fl.iintbed});
    // Taken after A1 has replaced the switch, so the script's own answer governs the rest of the
    // echo. Only 1 turns it on; 2 is as quiet as 0.
    const bool echo = fl.ifhead == 1;
    if (echo) {
        say({fl.itrestartout, fl.ifhead, fl.ifendout, fl.iintbed});
        say({" itypesealev (3 full forcing, 4 if computed with ANT/Gr forcing), ifGENhfill0,  ihpt0(1:NICE) flags"});
        say({"ifGENhfill0=1 if generating hfill0 dataset, otherwise =0"});
        say({"ihpt0 has value 0 if no initial isostatic disequilibrium correction field idHhp0.nn*, else =1"});
    }

    // A2.
    fio::read_list(fio::kStdin, {fl.itypesealev, fl.ifgenhfill0, h.ihpt0.run(1, NICE), h.ifTillDef,
                                 fl.ifsetthermbedtype});
    if (echo) {
        // A negative option prints nothing, as the default text would wrongly report it as 5 or
        // more.
        if (fl.itypesealev >= 0) say({sealev_echo(fl.itypesealev)});
        say({"ifSumIncept, ifSumMIS3 flags for inception, MIS3 summary out to IUNN"});
    }

    // A3.
    fio::read_list(fio::kStdin, {fl.ifsumincept, fl.ifsummis3});
    if (echo) {
        say({"setflags: run-script flags of the ice-sheet model, version 1"});
        say({"harlin: glacial-cycle run driver, version 1"});
        say({"***FLAG INITIALIZATIONS***:"});
        say({"IFLAG set = ", 0});
        say({"ivpre,ivtemp,iinpre,iinGHF: ", 0, 0, 0, 0});
        say({"iinTbed,ifTillDef,itypesealev,iGricediff,iobs: ", fl.iintbed, h.ifTillDef, fl.itypesealev, 0, fl.iobs});
        say({"ijouttran,iVF2out,iHhpout,itRestartOut: ", io.ijouttran, io.ivf2out, 0, fl.itrestartout});
        say({kHyphens51});
        say({" ****** ORV init START: ******* "});
        say({kHyphens51});
        say({"-DNOdrain : surface drainage not computed"});
        say({"thermo coupling? (no=0, ELSE enter stepratio)"});
    } else {
        // Depends on the echo switch alone, so it also appears on a new run with the header off.
        say({" ****** ORV RESTART (ifHEAD==0, does not check newrun flag) ******** "});
    }

    // A4.
    fio::read_list(fio::kStdin, {h.stepratio});
    if (echo) {
        if (h.stepratio == 0)
            say({"   *NO THERMO coupling*"});
        else
            say({" thermo coupling, with ", h.stepratio, " stepratio_0"});
        say({"        Do you want to couple ice model?[0/1]"});
    }

    // A5.
    h.icoupleice = read_digit();
    // With 0, longstep skips icedynorv for every domain and harlinstartup skips the time-step
    // table check; any other digit counts as coupled.
    if (echo) {
        if (h.icoupleice == 0) say({"   *Ice sheet Model NOT incorporated.*"});
        say({"  do you want visco-elastic (VE) GIA coupling?[0,1]"});
    }

    // A6.
    const i32 igia = read_digit();
    // Only 2 selects the local relaxing bed. Answers 0 and 1 both store 0 here and differ just in
    // the echoed text. runsettings uses this flag to decide whether tau is checked.
    fl.iflocalgia = igia == 2 ? 1 : 0;
    if (echo) {
        if (igia == 2)
            say({" using simple bedrock, no seaiter calc"});
        else if (igia == 1)
            say({"***Full visco-elastic (VE) GIA is coupled, enter degmax"});
        else
            say({"*** NO GIA. Bed has constant elevation"});
    }

    // A7: the spherical-harmonic degree of the visco-elastic bed, not used.
    i32 degmax = 0;
    // The read keeps the sequence aligned: without it, A8 would take the degree's line as its CO2
    // digit.
    fio::read_list(fio::kStdin, {degmax});
    if (echo) say({" Do you want to change co2?[0/1/2]"});

    // A8.
    h.ico2prop = read_digit();
    if (echo) {
        say({co2_echo(h.ico2prop)});
        if (h.ico2prop == 3) say({"  ***CO2 logVOSTOK + CH4***"});
    }

    // A9.
    st.modmbshare.icalv = read_digit();
    if (echo) {
        say({st.modmbshare.icalv == 0 ? "        Calving param. NOT used." : "        *CALVING PARAM. used.*"});
        say({"         Do you wish to have orbital forcing?[0/1]"});
    }

    // A10.
    fio::read_list(fio::kStdin, {h.ihaveorbit});
    if (echo) say({orbit_echo(h.ihaveorbit)});
    // Must follow the echo, which tells 10 from 1. Left at 10, the value would fail the "below 4"
    // test in longstep, and the station radiation line would be printed in the first pass only.
    if (h.ihaveorbit == 10) h.ihaveorbit = 1;
}

// Needs setflags to have run, because it uses the header switch from A1 and the bed flag from A6.
// It must also precede readparms, which is handed the notes line filled by B6.
void runsettings(ModelState& st) {
    auto& h = st.saved.harlin;
    const bool echo = st.modflags.ifhead == 1;

    // B1.
    if (echo) say({"dradSea :delradsea=dradSea*sealevSc/-120"});
    fio::read_list(fio::kStdin, {h.dradSea});
    if (echo) {
        fio::write_fmt(fio::kStdout, "('dRadSea: ',F4.1,'W/m^2')", {h.dradSea});
        say({"   enter ohfact,drad"});
    }

    // B2.
    fio::read_list(fio::kStdin, {h.ohfact, h.drad});
    if (echo) {
        fio::write_fmt(fio::kStdout, "('ohfact,drad: ',F7.2,1X,F4.2)", {h.ohfact, h.drad});
        say({"   using Gaussian dist for rain/snow fraction"});
        say({"using pdd ablation with T dependent coefficients"});
    }

    // B3.
    fio::read_list(fio::kStdin, {st.modclimforce.rlapse});
    if (echo) fio::write_fmt(fio::kStdout, "('rlapse: ',F4.1)", {st.modclimforce.rlapse});

    // B4.
    fio::read_list(fio::kStdin, {st.modicelegacy.tau});
    // The tau record is read for every bed option, but its value is reported and checked only for
    // the local relaxing bed.
    if (st.modflags.iflocalgia == 1) {
        // Printed before the check and regardless of the echo switch, so a rejected tau is on the
        // console ahead of the error message.
        fio::write_fmt(fio::kStdout, "('tau relaxing bed: ',F8.0)", {st.modicelegacy.tau});
        // A bed relaxing with a time of 0 or below moves away from its
        // equilibrium (or gets no finite coefficients at all).
        if (!relaxtimeok(st.modicelegacy.tau)) outerr(kTauMessage);
    }
    if (echo) {
        say({"   using pd rain/snow"});
        say({"using pdd ablation with T dependent coefficients"});
    }

    // B5.
    fio::read_list(fio::kStdin, {h.itstar, h.hf80k, h.hf30k, h.hf14k});
    // Not tied to the echo switch: a quiet run still shows its heat-flux factors here, while
    // runheader, which writes them to channel 2, is called only with the header on.
    fio::write_fmt(fio::kStdout, "('NAHF(time):',F4.2,' hf, 80k, ',F4.2,' hf, 30k, ',F4.2,' hf, 14k full')",
                   {h.hf80k, h.hf30k, h.hf14k});
    if (echo) {
        fio::write_fmt(fio::kStdout, "('tstar?: ',I1)", {h.itstar});
        say({"    enter comments/notes/outname"});
    }

    // B6.
    fio::read_list(fio::kStdin, {h.NOTES});
    if (echo) {
        say({h.NOTES});
        say({kHyphens51});
    }
}

}  // namespace ice
