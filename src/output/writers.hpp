// Shared pieces of the output writers: the field shapes they take, their
// channel numbering and the limits of written values.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

using FaceLev = FArray<double, kFace, kFace, kLevIce>;  // face velocities on the 65 ice levels

// The channel of domain ki for a per-domain file with base channel iubase.
inline std::int32_t domain_channel(std::int32_t iubase, std::int32_t ki) { return iubase + 10 * (ki - 1); }

// A written value limited below at lo (above at hi). The comparison is false
// for a NaN, which is therefore written as the limit.
inline double limit_below(double x, double lo) { return x >= lo ? x : lo; }
inline double limit_above(double x, double hi) { return x <= hi ? x : hi; }

// Pressure-melting slope, degrees per metre of ice: the basal temperature
// relative to melting is the level-65 temperature plus this times the thickness.
inline constexpr double kPmpSlope = 0.00087;

}  // namespace ice
