// The main program: configures the run from the run script on standard
// input, initialises every domain, walks the output intervals and their long
// steps, applies the restart schedule and ends the run with the
// bed-temperature file, the optional run summary and the closing line.
#pragma once

#include <cstdint>

#include "fio/fstring.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;
struct ForcingSettings;

// Values the main program keeps for the whole run: the run options and extra
// run settings of the run script (records A2, A4, A5, A8, A10, B1, B2, B5,
// B6), the boundary-condition codes filled by iconst and the time
// bookkeeping. The forcing report, the greenhouse-gas histories, the sea
// level and the run summary read them.
struct HarlinSaved {
    fio::FString<80> NOTES;             // run notes line (B6)
    std::int32_t stepratio = 0;         // thermodynamics step ratio (A4)
    DomArr<std::int32_t> ibcx, ibcy;    // boundary-condition codes per domain (iconst)
    DomArr<std::int32_t> ihpt0;         // bed-correction switch per domain (A2)
    std::int32_t ifTillDef = 0;         // till option (A2)
    double ohfact = 0.0;                // heat-flux factor option (B2)
    double drad = 0.0;                  // radiative offset (B2)
    double dradSea = 0.0;               // sea-level radiative coefficient (B1)
    double hf80k = 0.0, hf30k = 0.0, hf14k = 0.0;  // North-Atlantic heat-flux factors (B5)
    std::int32_t ico2prop = 0;          // greenhouse-gas option (A8)
    std::int32_t icoupleice = 0;        // ice-coupling answer (A5)
    std::int32_t ihaveorbit = 0;        // forcing-report switch (A10; 10 stored as 1)
    std::int32_t itstar = 0;            // one-digit value, only echoed (B5)
    double tym = 0.0;                   // years; start of the current output interval
    double tnew = 0.0;                  // years; end of the latest long step
    double sealevsave = 0.0;            // m; sea level of the pass at year -21000
    bool sealevsaved = false;           // true once sealevsave has been set
    std::int32_t iout = 0;              // output interval, years
    std::int32_t nsub = 0;              // long steps per output interval
};

// The forcing report's view of the run options and extra run settings.
ForcingSettings forcing_settings(const HarlinSaved& h);

// Time bookkeeping: sets modcorevar.tf, iout, nsub and modicelegacy.nclim
// (nclim + 1 passes of the main loop). Stops through outerr when the run
// length is not a whole number of output intervals or the output interval
// is shorter than a year.
void timebook(ModelState& st);

// True when the restart schedule dumps after a long step ending at tnew.
bool restartdue(std::int32_t itrestartout, double tnew, double tf);

// The whole run; returns after the closing line (the caller exits with 0).
void harlin(ModelState& st);

}  // namespace ice
