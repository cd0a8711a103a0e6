// Saved values of the procedures of the ice dynamics: plain structs, one per
// procedure and named after it, that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

}  // namespace ice
