// Saved values of the run driver and the climate forcing: plain structs
// that the model-state object holds (Saved in modelstate.hpp). Only state
// headers are included, so the state object never depends on a procedure's
// header.
#pragma once

#include <cstdint>

#include "fio/fstring.hpp"
#include "state/records.hpp"

namespace ice {

// Values the report keeps from one interval to the next. The CO2 value and
// its record number stand at 0 until a CO2 lookup is made.
struct ForcingSaved {
    double hfaca = 1.0;    // North-Atlantic heat-flux factor
    double DELRAD = 0.0;   // W/m2; radiative forcing of the greenhouse-gas option
    std::int32_t ifirst = 1;
    std::int32_t iHeinCnt = 8000;  // surge-cycle counter
    std::int32_t ifHein = 0;       // surge flag
    double co2 = 0.0;      // ppm; latest CO2 history value
    std::int32_t kco2 = 0; // its record number
};

inline constexpr int kMaxSealevTimes = 5000;  // capacity of the sea-level chronology

// Saved values of compsealeva: the chronology (times in ka, oldest first, and
// its values in m), its length and spacing, its description, the ocean area
// of the grid at the start, the input channel and two first-call flags.
struct CompsealevaSaved {
    FArray<double, Range{1, kMaxSealevTimes}> tant;
    FArray<double, Range{1, kMaxSealevTimes}> antsealev;
    std::int32_t ntime = 0;
    double dt = 0.0;  // ka
    fio::FString<70> dnotes;
    double areaoceang0 = 0.0;  // m2
    std::int32_t iu = 37;
    std::int32_t ISTART = 1;
    std::int32_t IFWARN = 1;
};

// Saved values of nivmerc: the ice-volume scale factor and its first-call flag.
struct NivmercSaved {
    double RNHSCALE = 1.0;
    std::int32_t ISTART = 1;
};

// Saved first-call flag of accumr (the first call prints the climate report).
struct AccumrSaved {
    std::int32_t ISTART = 1;
};

// Switches of the main program, fixed for this build: 1 would compute the
// uplift-rate field and write it at the end of the run (ifRdotcalc), and
// write the extra thickness, bed and sea-level dumps (iHhpout).
inline constexpr std::int32_t kIfRdotcalc = 0;
inline constexpr std::int32_t kIHhpout = 0;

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
    FArray<double, Range{1, 2}> AVCONVK;  // mean solver iterations per converged step (run summary; entry 2 stays 0)
};

// The main program's uplift-rate field (mm/yr) on the longitude-latitude
// grid, written at the end of the run when ifRdotcalc is 1. Nothing fills
// it, as there are no uplift-rate sites, so it stays 0. Large, so it is held
// beside the saved values and a reset of HarlinSaved stays cheap.
struct HarlinFields {
    CellMap<double> FRDOT;
};

}  // namespace ice
