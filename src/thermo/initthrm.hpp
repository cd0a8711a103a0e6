// Thermodynamics initialisation of one domain, on the first sub-step of the
// run: the flow-law rate-factor tables (shared by all domains, built with
// domain 1), the initial ice temperatures of a new run, the bed set-up with
// its initial bed temperatures, optionally the bed temperatures of a
// bed-temperature file, and the store of the result as the domain's stored
// temperatures. It reads the five thermodynamics records of the run script
// (I1 on domain 1 only, I2 to I5 for every domain), in that order.
#pragma once

#include <cstdint>

#include "state/records.hpp"
#include "thermo/bedtherm.hpp"

namespace ice {

struct ModelState;

// newrun: the start mode of every domain (modcorevar.newrun); time and rexp
// are not used; n is the integer flow-law exponent; mtype the flow-law type,
// of which only Glen's law (2) is set up. A second call for a domain returns
// at once.
void initthrm(ModelState& st, const DomArr<i32>& newrun, double time, std::int32_t n, double rexp,
              std::int32_t mtype, std::int32_t ki);

}  // namespace ice
