// The forcing report of each output interval: the greenhouse-gas radiative
// forcing, the North-Atlantic heat-flux factor and the surge-cycle counter
// implied by the run's options, the greenhouse-gas histories and the
// interval's start time. What it works out reaches only the console log; no
// ice, temperature, mass-balance or output field depends on it. Also the
// CO2-option banner of the run header.
#pragma once

#include <cstdint>
#include <string_view>

namespace ice {

struct ModelState;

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

// The run options and extra run settings the report reads (run script
// records A8, A10, B1, B2 and B5).
struct ForcingSettings {
    std::int32_t ico2prop = 0;    // greenhouse-gas option
    std::int32_t ihaveorbit = 0;  // forcing-report switch
    double dradSea = 0.0;         // sea-level radiative coefficient
    double ohfact = 0.0;          // heat-flux factor option
    double drad = 0.0;            // radiative offset
    double hf80k = 0.0, hf30k = 0.0, hf14k = 0.0;  // North-Atlantic heat-flux factors
};

// The report for the output interval starting at tym (years).
void forcingreport(ModelState& st, const ForcingSettings& set, double tym);

// The CO2-option banner of the run header, on the console and channel 2.
void co2banner(std::int32_t ico2prop);

// Writes one message list-directed on the console, then on channel 2.
void write2s(std::string_view message);

// Radiative term of a CH4 concentration p (ppb), W/m2; prints p and the term.
double ch4(double p);

}  // namespace ice
