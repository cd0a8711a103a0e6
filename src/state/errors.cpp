#include "state/errors.hpp"

#include <initializer_list>

#include "fio/fio.hpp"

namespace ice {

namespace {

[[noreturn]] void report(std::initializer_list<fio::Out> items) {
    fio::write_list(fio::kStdout, items);
    fio::flush(fio::kStdout);
    fio::stop(666);
}

}  // namespace

void outerr(std::string_view message) { report({"ERROR:::", message}); }

void outerri(std::string_view message, std::int32_t value) { report({"ERROR:::", message, value}); }

void outerri2(std::string_view message, std::int32_t value1, std::int32_t value2) {
    report({"ERROR:::", message, value1, value2});
}

}  // namespace ice
