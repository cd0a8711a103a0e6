// The main program: configures the run from the run script on standard
// input, initialises every domain, walks the output intervals and their long
// steps, applies the restart schedule and ends the run with the
// bed-temperature file, the optional run summary and the closing line.
#pragma once

#include <cstdint>

#include "driver/saved.hpp"
#include "fio/fstring.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;
struct ForcingSettings;
struct HarlinSaved;

// The forcing report's view of the run options and extra run settings.
ForcingSettings forcing_settings(const HarlinSaved& h);

// Time bookkeeping: sets modcorevar.tf, iout, nsub and modicelegacy.nclim
// (nclim + 1 passes of the main loop). Stops through outerr when the run
// length is not a whole number of output intervals or the output interval
// is shorter than a year.
void timebook(ModelState& st);

// True when the restart schedule dumps after a long step ending at tnew.
bool restartdue(std::int32_t itrestartout, double tnew, double tf);

// True when the restart schedule dumps after at least one long step of the
// run (after the time bookkeeping).
bool restartplanned(const ModelState& st);

// Checks at start-up that the files the run will replace can be created or
// replaced: the restart file of every domain when the run will dump, and the
// bed-temperature file of every domain, written at the end of every run.
// Stops with the file layer's report otherwise.
void checkdumptargets(ModelState& st);

// The main program's own switches, fixed for this build (driver/saved.hpp);
// a check of the branches they guard passes other values.
struct HarlinSwitches {
    std::int32_t ifRdotcalc = kIfRdotcalc;  // 1: the uplift-rate field file at the end of the run (channel 118 + 10 ki)
    std::int32_t iHhpout = kIHhpout;        // 1: five thickness, bed and sea-level dumps (channel 119 + 10 ki)
};

// Start-up: the run script up to its last start-up record, every domain
// initialised, the time bookkeeping done, the histories and sea level set.
void harlinstartup(ModelState& st);

// The main loop after the start-up, then the end of the run: the
// bed-temperature file, the summary when asked for, every channel written
// out and closed, and the closing line.
void harlinrun(ModelState& st, const HarlinSwitches& sw = {});

// The whole run, harlinstartup then harlinrun; returns after the closing
// line (the caller exits with 0).
void harlin(ModelState& st, const HarlinSwitches& sw = {});

}  // namespace ice
