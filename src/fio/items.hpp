// Data items of a read or write statement.
//
// A write takes a list of Out items (integers, reals, texts, or contiguous
// runs of integers or reals that stand for an implied loop); a read takes a
// list of In items that refer to the variables being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fio/fstring.hpp"

namespace fio {

struct Out {
    enum class Kind { Int, Real, Text, IntRun, RealRun };
    Kind kind;
    std::int32_t i = 0;
    double r = 0.0;
    std::string_view s{};
    std::span<const std::int32_t> iv{};
    std::span<const double> rv{};

    Out(std::int32_t v) : kind(Kind::Int), i(v) {}
    Out(double v) : kind(Kind::Real), r(v) {}
    Out(std::string_view v) : kind(Kind::Text), s(v) {}
    Out(const char* v) : kind(Kind::Text), s(v) {}
    template <std::size_t N>
    Out(const FString<N>& v) : kind(Kind::Text), s(v.view()) {}
    Out(std::span<const std::int32_t> v) : kind(Kind::IntRun), iv(v) {}
    Out(std::span<const double> v) : kind(Kind::RealRun), rv(v) {}
    Out(std::span<std::int32_t> v) : kind(Kind::IntRun), iv(v) {}
    Out(std::span<double> v) : kind(Kind::RealRun), rv(v) {}

    // Number of scalar values this item stands for.
    std::size_t count() const {
        switch (kind) {
            case Kind::IntRun: return iv.size();
            case Kind::RealRun: return rv.size();
            default: return 1;
        }
    }
};

struct In {
    enum class Kind { Int, Real, Text, IntRun, RealRun };
    Kind kind;
    std::int32_t* i = nullptr;
    double* r = nullptr;
    std::span<char> s{};
    std::span<std::int32_t> iv{};
    std::span<double> rv{};

    In(std::int32_t& v) : kind(Kind::Int), i(&v) {}
    In(double& v) : kind(Kind::Real), r(&v) {}
    In(std::span<char> v) : kind(Kind::Text), s(v) {}
    template <std::size_t N>
    In(FString<N>& v) : kind(Kind::Text), s(v.chars()) {}
    In(std::span<std::int32_t> v) : kind(Kind::IntRun), iv(v) {}
    In(std::span<double> v) : kind(Kind::RealRun), rv(v) {}

    std::size_t count() const {
        switch (kind) {
            case Kind::IntRun: return iv.size();
            case Kind::RealRun: return rv.size();
            default: return 1;
        }
    }
};

}  // namespace fio
