// Saved values of the procedures of the ice dynamics: plain structs, one per
// procedure and named after it, that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

// Saved values of the domain step, kept for the whole run.
struct IcedynorvSaved {
    std::int32_t ISTART = 1;  // first call of the run; cleared at the end of the call for the last domain
    DomArr<double> UMX, VMX;  // m/yr; largest x and y speeds of the previous long step (initial 1000)
    std::int32_t ICNTTSTEPMIN = 0;     // failed sub-steps accepted because the halved step was too short
    std::int32_t ICNTMINSTEPFAIL = 0;  // failed sub-steps accepted at the minimum step factor
    double TIMEINIT = -180000.0;  // yr; start time of the surge diagnostics
    double HOTHR = 20.0;          // km3/yr; surge threshold
    std::int32_t ICHECK = 111;    // check value of the level transfers and 3-D velocities
    // The vertical flow-factor integrals BZU, BZV that the domain step keeps
    // for the run are large: they live with its working fields (DomainWork),
    // so that this struct stays small enough to reset by value.

    IcedynorvSaved() {
        UMX.fill(1000.0);
        VMX.fill(1000.0);
    }
};

// First-call switch of the flow-speed limit of the time-step choice: 1 until
// its banner has been printed.
struct SeticetimestepSaved {
    std::int32_t ISTARTCFL = 1;
};

// First-call switch of compdm's version check.
struct CompdmSaved {
    std::int32_t ISTART = 1;
};

}  // namespace ice
