#include "state/modelstate.hpp"

namespace ice {

void set_initial_values(ModelState& st) {
    st.modcorevar.newrun.fill(1);  // every domain a new run until the run constants say otherwise
    st.modiu.iurestrt.fill(31);    // the restart file is the file of channel 31
    for (int k = 1; k <= NTESTCH; ++k) st.modiu.iutest(k) = 240 + k;
}

std::unique_ptr<ModelState> make_model_state() {
    // Value-initialised: every field is zeroed, then the member initialisers
    // and set_initial_values put in the run's start values.
    auto st = std::make_unique<ModelState>();
    set_initial_values(*st);
    return st;
}

}  // namespace ice
