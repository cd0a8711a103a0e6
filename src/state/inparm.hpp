// The run parameters: readparms sets modinparm (and the sliding-law exponent
// modbeddrag.powb) from a few defaults, two run-script values and one
// parameter set of 18 values taken from a chosen line of the parameter file.
// Called once during start-up, after the run-script flags and the extra run
// settings; nothing changes the parameters afterwards.
#pragma once

#include <cstdint>

#include "fio/fstring.hpp"

namespace ice {

struct ModelState;

// Number of values of one parameter set (one line of the parameter file).
inline constexpr int kNParms = 18;

// Reads, from the run script: a skipped line; fnflow and fcalvin2; the
// parameter-file name (file prompt on channel 37); the line number of the
// parameter set. Derives the parameters, caps the effective-pressure factor
// with a warning, and with the echo switch on echoes them on channel 101 and
// on standard output. `notes` (the run notes line) and `icalv` (the calving
// switch) are only echoed.
//
// Stops the run (stop code 666) for a flow enhancement factor that is not
// positive, since the rate-factor table divides by it, and for a sliding-law
// exponent below 1, since the dynamics divide by it.
void readparms(ModelState& st, const fio::FString<80>& notes, std::int32_t icalv);

}  // namespace ice
