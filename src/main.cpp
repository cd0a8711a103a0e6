// The model executable: reads the run script on standard input and works in
// the current directory. It takes no arguments.
#include <exception>
#include <new>
#include <string>

#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"

int main() {
    // Every computation of the run is done with subnormals flushed to zero.
    fio::set_flush_to_zero();
    try {
        auto st = ice::make_model_state();
        ice::harlin(*st);
    } catch (const std::bad_alloc&) {
        fio::fail("not enough memory for the model state");
    } catch (const std::exception& e) {
        fio::fail(std::string("internal error: ") + e.what());
    } catch (...) {
        fio::fail("internal error");
    }
    fio::stop(0);
}
