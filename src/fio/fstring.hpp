// Fixed-length texts: a character field of exactly N characters, padded
// with blanks, as the record layouts and the run script define them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace fio {

template <std::size_t N>
struct FString {
    std::array<char, N> c;

    FString() { c.fill(' '); }
    FString(std::string_view s) { assign(s); }

    // Longer texts are cut to N characters, shorter ones padded with blanks.
    void assign(std::string_view s) {
        c.fill(' ');
        const std::size_t n = s.size() < N ? s.size() : N;
        for (std::size_t k = 0; k < n; ++k) c[k] = s[k];
    }
    // The whole field, trailing blanks included.
    std::string_view view() const { return {c.data(), N}; }
    // The field without its trailing blanks.
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && c[n - 1] == ' ') --n;
        return {c.data(), n};
    }
    std::span<char> chars() { return {c.data(), N}; }
    static constexpr std::size_t size() { return N; }
    bool operator==(const FString&) const = default;
};

}  // namespace fio
