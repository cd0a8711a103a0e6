// Unformatted records as gfortran frames them (a 4-byte length marker before
// and after the payload, little-endian), and one-integer records read and
// written through the file layer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fio/fio.hpp"

namespace testsupport {

// One unformatted record of 32-bit integers.
inline std::string unf_record(std::initializer_list<std::int32_t> values) {
    std::string payload;
    for (const std::int32_t v : values)
        for (int k = 0; k < 4; ++k) payload.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xff));
    std::string marker;
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int k = 0; k < 4; ++k) marker.push_back(static_cast<char>((n >> (8 * k)) & 0xff));
    return marker + payload + marker;
}

inline std::int32_t read_int(int unit) {
    std::int32_t v = 0;
    fio::read_unf(unit, {fio::bytes_of(v)});
    return v;
}

inline void write_int(int unit, std::int32_t v) { fio::write_unf(unit, {fio::bytes_of(v)}); }

}  // namespace testsupport
