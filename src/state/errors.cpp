#include "state/errors.hpp"

#include <initializer_list>

#include "fio/fio.hpp"

namespace ice {

namespace {

// The stop writes out standard output (the report and everything before
// it) and every open channel; a console that cannot take them does not
// keep the run from ending with the fatal-error status.
[[noreturn]] void report(std::initializer_list<fio::Out> items) {
    fio::write_list(fio::kStdout, items);
    fio::stop(666);
}

}  // namespace

void outerr(std::string_view message) { report({"ERROR:::", message}); }

void outerri(std::string_view message, std::int32_t value) { report({"ERROR:::", message, value}); }

void outerri2(std::string_view message, std::int32_t value1, std::int32_t value2) {
    report({"ERROR:::", message, value1, value2});
}

}  // namespace ice
