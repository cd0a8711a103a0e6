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
