// The model executable: reads the run script on standard input and works in
// the current directory. It takes no arguments.
#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"

int main() {
    // Every computation of the run is done with subnormals flushed to zero.
    fio::set_flush_to_zero();
    auto st = ice::make_model_state();
    ice::harlin(*st);
    fio::stop(0);
}
