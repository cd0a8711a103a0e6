// What the output schedule shares with the domain step that calls it: the
// flush marker it sets for the domain step, and the domain step's surge
// start time and threshold that it hands to the surge diagnostics. The
// domain step owns it: it puts its saved surge start time and threshold in
// before a call (the schedule only reads them) and reads the flush marker of
// its end-of-step call afterwards.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct IcedynoutContext {
    // Rounded time of the latest call modulo 5000: 0 asks the domain step to
    // flush the station and ice-sheet series channels and channel 103 at the
    // end of its long step.
    std::int32_t iflush = 1;
    double timeinit = -180000.0;  // yr; start time of the surge diagnostics
    double hothr = 20.0;          // km3/yr; surge threshold
    // The short-section branch (switch modioflags.ivf2out 1): station 2's
    // column and row as last copied, and the domain step's copy of the total
    // mass balance (modmbshare.agd is used when none is given).
    std::int32_t ivf2i = 0, ivf2j = 0;
    const CellMap<double>* agdcopy = nullptr;
};

}  // namespace ice
