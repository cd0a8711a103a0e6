// Saved values of the procedures of the model state, configuration and
// initial data: plain structs that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include "fio/fstring.hpp"
#include "state/records.hpp"

namespace ice {

// Header values that inf2 keeps from the last header it read; a call with
// the header switch other than 1 reads its rows with these counts.
struct Inf2Saved {
    fio::FString<80> fdescript;
    std::int32_t ifldc1 = 0;
    std::int32_t iformat = 0;
    std::int32_t niin = 0;
    std::int32_t njin = 0;
};

// The same for in2f2, which keeps a title of its own (60 characters).
struct In2f2Saved {
    fio::FString<60> fdescript;
    std::int32_t iformat = 0;
    std::int32_t niin = 0;
    std::int32_t njin = 0;
};

struct ReadgenmaskijcheckSaved {
    fio::FString<80> fdescript;
};

// Work fields of the hp0 correction, kept for the rest of the run: the
// thickness column of the last correction file (read, not used) and its bed
// column.
struct AdjusttopoSaved {
    CellMap<double> hadj0t;
    CellMap<double> hpadj0t;
};

// Saved value of seticegrid: set until its first call has set the VASK
// vertical grid.
struct SeticegridSaved {
    std::int32_t ifirst = 1;
};

}  // namespace ice
