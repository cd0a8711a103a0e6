// Domain 1's grid set up from a grid script (the bounds line and the spacing
// line) and selected, with the echo switch 0 and the channels reset after.
#pragma once

#include <string>

#include "fio/fio.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"

namespace testsupport {

inline void script_grid(ice::ModelState& st, const std::string& script) {
    st.modflags.ifhead = 0;
    with_console(script, [&] { ice::seticegrid(st); });
    fio::reset();
    ice::cdim(st, 1);
}

}  // namespace testsupport
