// Fixed-bounds model arrays.
//
// Every model field has index ranges that are known when the model is built
// (halo cells 0..161, faces 0..160, levels 1..65, the domain last, ...).
// FArray keeps those ranges and the column-major layout of the record
// definitions: the first index varies fastest, so a loop over the first index
// walks contiguous memory. Storage is inline, so an FArray inside a record
// that is allocated once on the heap costs no further allocation.
//
// In the checked build (ICESHEET_BOUNDS_CHECK) every index is checked and an
// index outside its range stops the process with a report that names the
// dimension, the index and the range. In the optimised build indexing is a
// plain multiply-add.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

namespace ice {

// One index range lo..hi, inclusive at both ends.
struct Range {
    int lo;
    int hi;
    constexpr int extent() const { return hi - lo + 1; }
};

// The index ranges that the model's fields use.
inline constexpr Range kHalo{0, 161};   // cell fields with the halo ring
inline constexpr Range kFace{0, 160};   // staggered fields at faces and corners
inline constexpr Range kCell{1, 160};   // cell fields without halo

[[noreturn]] inline void farray_out_of_range(int dim, int idx, int lo, int hi) {
    std::fprintf(stderr, "array index out of range: dimension %d index %d outside %d..%d\n",
                 dim, idx, lo, hi);
    std::fflush(stderr);
    std::abort();
}

template <typename T, Range... R>
class FArray {
    static_assert(sizeof...(R) >= 1, "an array has at least one dimension");
    static constexpr std::array<Range, sizeof...(R)> ranges_{R...};

    static constexpr std::size_t total() {
        std::size_t n = 1;
        for (const auto& r : ranges_) n *= static_cast<std::size_t>(r.extent());
        return n;
    }

public:
    using value_type = T;
    static constexpr std::size_t rank = sizeof...(R);
    static constexpr std::size_t size_v = total();

    static constexpr Range range(std::size_t dim) { return ranges_[dim]; }
    static constexpr int lbound(std::size_t dim) { return ranges_[dim].lo; }
    static constexpr int ubound(std::size_t dim) { return ranges_[dim].hi; }
    static constexpr std::size_t size() { return size_v; }

    // Flat offset of an index tuple, first index fastest. The strides are
    // compile-time constants, so in the optimised build this is one
    // multiply-add per index with no loop.
    template <typename... I>
    static constexpr std::size_t offset(I... idx) {
        static_assert(sizeof...(I) == rank, "wrong number of indices");
        return offset_impl(std::make_index_sequence<rank>{}, static_cast<int>(idx)...);
    }

private:
    static constexpr std::array<std::size_t, sizeof...(R)> make_strides() {
        std::array<std::size_t, sizeof...(R)> st{};
        std::size_t stride = 1;
        for (std::size_t d = 0; d < rank; ++d) {
            st[d] = stride;
            stride *= static_cast<std::size_t>(ranges_[d].extent());
        }
        return st;
    }
    static constexpr std::array<std::size_t, sizeof...(R)> strides_ = make_strides();

    template <std::size_t... D, typename... I>
    static constexpr std::size_t offset_impl(std::index_sequence<D...>, I... ix) {
#ifdef ICESHEET_BOUNDS_CHECK
        ((ix < ranges_[D].lo || ix > ranges_[D].hi
              ? farray_out_of_range(static_cast<int>(D) + 1, ix, ranges_[D].lo, ranges_[D].hi)
              : void()),
         ...);
#endif
        return ((static_cast<std::size_t>(ix - ranges_[D].lo) * strides_[D]) + ...);
    }

public:
    template <typename... I>
    T& operator()(I... idx) { return data_[offset(idx...)]; }
    template <typename... I>
    const T& operator()(I... idx) const { return data_[offset(idx...)]; }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::span<T> flat() { return {data_.data(), data_.size()}; }
    std::span<const T> flat() const { return {data_.data(), data_.size()}; }

    // A contiguous run along the first index, from index (lo, rest...) to
    // (hi, rest...): a column of a map, a vertical profile, a row of a file.
    // A run with hi < lo is empty (an extent of 0 from the input gives no
    // values rather than a run over the whole record).
    template <typename... I>
    std::span<T> run(int lo, int hi, I... rest) {
        if (hi < lo) return {};
        const std::size_t a = offset(lo, rest...);
        const std::size_t b = offset(hi, rest...);
        return {data_.data() + a, b - a + 1};
    }
    template <typename... I>
    std::span<const T> run(int lo, int hi, I... rest) const {
        if (hi < lo) return {};
        const std::size_t a = offset(lo, rest...);
        const std::size_t b = offset(hi, rest...);
        return {data_.data() + a, b - a + 1};
    }

    void fill(const T& v) { data_.fill(v); }

private:
    std::array<T, size_v> data_{};
};

}  // namespace ice
