/*
 * Ends the run with a message quoting the real that an integer conversion rejected.
 */
#include "state/numeric.hpp"

#include <cstdio>
#include <string>

#include "state/errors.hpp"

namespace ice {

namespace {

[[noreturn]] void refuse(const char* what, double x) {
    char buf[128];
    // 17 significant digits keep even neighbouring doubles distinct in the message.
    std::snprintf(buf, sizeof buf, "%s of %.17g: not a number or outside the integer range", what, x);
    outerr(buf);
}

}  // namespace

void nint_refused(double x) { refuse("nint", x); }
void int_trunc_refused(double x) { refuse("int", x); }

}  // namespace ice
