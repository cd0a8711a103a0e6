// Records of the regional ice sheets of the Northern Hemisphere: time series
// of the North-American and Eurasian ice sheets and of a sub-region, two
// records of local statistics of the North-American ice sheet, and the
// dispatcher that writes them at fixed model times. They serve only the
// region domain (the domain whose index equals the build's region index,
// passed last, the build's by default); for any other domain they stop the
// run. Headers are written once per domain when the echo switch is 1.
#pragma once

#include <cstdint>

#include "state/constants.hpp"
#include "state/records.hpp"

namespace ice {

struct ModelState;

// Time series of the region domain (region code 3) on channel iu + 10 (ki - 1),
// channel 101 never offset. For another domain it writes the short header and
// stops.
void outtvnea(ModelState& st, double t, std::int32_t iu, std::int32_t ki, std::int32_t region = kNA);

// North-American time series with the ice-stream gates (region code 0); `h`
// is the thickness field whose sample cells are recorded.
void outtvnah(ModelState& st, double t, const HaloMap<double>& h, std::int32_t iu, std::int32_t ki,
              std::int32_t region = kNA);

// Eurasian time series (region code 3) with thickness samples of `h` at four
// places and at observation sites 1, 3 and 4.
void outtveah(ModelState& st, double t, const HaloMap<double>& h, std::int32_t iu, std::int32_t ki,
              std::int32_t region = kNA);

// Time series of the sub-region of a region code, on channel iu as passed.
void outtvsubice(ModelState& st, double t, std::int32_t code, std::int32_t iu, std::int32_t ki,
                 std::int32_t region = kNA);

// Two records of local statistics (domes, rims and reliefs, thickness
// extremes of boxes, basin depth, southern limits, sample thicknesses) on
// channel iu as passed.
void outnastats(ModelState& st, std::int32_t iu, std::int32_t ki, std::int32_t region = kNA);

// Writes outtvnea and outnastats records at the fixed model times of the
// schedule switches; the time is taken to the nearest ten years.
void outnnsum(ModelState& st, double t, std::int32_t iu, std::int32_t ki, std::int32_t region = kNA);

}  // namespace ice
