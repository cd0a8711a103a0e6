// The model's fatal-error reporters. Each writes one list-directed line on
// standard output ("ERROR:::", the message exactly as given, trailing blanks
// included, then the integer values), flushes standard output and stops the
// run with code 666 (exit status 154). Nothing after the report runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace ice {

[[noreturn]] void outerr(std::string_view message);
[[noreturn]] void outerri(std::string_view message, std::int32_t value);
[[noreturn]] void outerri2(std::string_view message, std::int32_t value1, std::int32_t value2);

}  // namespace ice
