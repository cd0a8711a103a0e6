// The reference restart dump of a 5 x 5 domain: the position-coded stored
// state that tests/fortran/restart_golden.f90 writes with gfortran into
// tests/data/restart_golden_5x5.bin, and helpers to take such a file apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/modelstate.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

inline constexpr int kGoldenN = 5;  // ni = nj = 5
inline constexpr double kGoldenTime = -12345.5;
inline constexpr std::size_t kGoldenBytes = 72528;  // 20 records
inline constexpr std::size_t kGoldenBytes6 = 872;   // records 1 to 6

// The values of the reference dump, as restart_golden.f90 computes them.
inline double golden_hs(int i, int j) { return static_cast<double>(100 * j + i) / 3.0; }
inline double golden_hps(int i, int j) { return -(static_cast<double>(100 * j + i) / 7.0); }
inline double golden_uolds(int i, int j, int k) { return static_cast<double>(10000 * k + 100 * j + i) + 0.5; }
inline double golden_volds(int i, int j, int k) { return -static_cast<double>(10000 * k + 100 * j + i) - 0.5; }
inline double golden_uv(int m, int i, int j) { return static_cast<double>(m * (100 * j + i)) + 0.125; }
inline double golden_tcs(int i, int j, int k) { return static_cast<double>(10000 * k + 100 * j + i) / 9.0; }
inline double golden_gbs(int i, int j) { return static_cast<double>(100 * j + i) / 11.0; }
inline const double kGoldenSealev = -1.0 / 3.0;
inline constexpr double kGoldenStpfact = 0.25;
inline constexpr std::int32_t kGoldenIstp = 3, kGoldenKtcur = 2;

// The six stored face fields in the order of records 10 to 15.
template <typename State>
auto stored_faces(State& st) {
    auto& uv = st.modiceuv;
    return std::array{&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk};
}

// Puts the reference values into the sections that a dump of domain 1 on
// the 5 x 5 grid writes (the rest of each array is left as it is).
inline void fill_golden(ice::ModelState& st) {
    const int n = kGoldenN;
    auto& s = st.modicestore;
    for (int j = 0; j <= n + 1; ++j)
        for (int i = 0; i <= n + 1; ++i) {
            s.hs(i, j, 1) = golden_hs(i, j);
            s.hps(i, j, 1) = golden_hps(i, j);
            for (int k = 1; k <= ice::NCFZ; ++k) st.modicetherm.tcs(i, j, k, 1) = golden_tcs(i, j, k);
        }
    const auto faces = stored_faces(st);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            for (int k = 1; k <= ice::NCZ; ++k) {
                s.uolds(i, j, k, 1) = golden_uolds(i, j, k);
                s.volds(i, j, k, 1) = golden_volds(i, j, k);
            }
            for (int m = 1; m <= 6; ++m) (*faces[m - 1])(i, j, 1) = golden_uv(m, i, j);
        }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) st.modgb.gbs(i, j, 1) = golden_gbs(i, j);
    st.modcorevar.sealevsc = kGoldenSealev;
    st.modnewdelt.stpfact(1) = kGoldenStpfact;
    st.modnewdelt.istp(1) = kGoldenIstp;
    st.modnewdelt.ktcur(1) = kGoldenKtcur;
}

// Checks that the stored fields that records 5 and 8 to 19 fill hold the
// reference values on their sections (thickness and bed are checked by the
// callers, which know what the start mode made of them).
inline void expect_golden_thermal_and_control(const ice::ModelState& st) {
    const int n = kGoldenN;
    const auto& s = st.modicestore;
    EXPECT_EQ(st.modcorevar.sealevsc, kGoldenSealev);
    EXPECT_EQ(st.modnewdelt.stpfact(1), kGoldenStpfact);
    EXPECT_EQ(st.modnewdelt.istp(1), kGoldenIstp);
    EXPECT_EQ(st.modnewdelt.ktcur(1), kGoldenKtcur);
    const auto faces = stored_faces(st);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            for (int k = 1; k <= ice::NCZ; ++k) {
                ASSERT_EQ(s.uolds(i, j, k, 1), golden_uolds(i, j, k)) << i << "," << j << "," << k;
                ASSERT_EQ(s.volds(i, j, k, 1), golden_volds(i, j, k)) << i << "," << j << "," << k;
            }
            for (int m = 1; m <= 6; ++m) ASSERT_EQ((*faces[m - 1])(i, j, 1), golden_uv(m, i, j)) << m;
        }
    for (int j = 0; j <= n + 1; ++j)
        for (int i = 0; i <= n + 1; ++i)
            for (int k = 1; k <= ice::NCFZ; ++k)
                ASSERT_EQ(st.modicetherm.tcs(i, j, k, 1), golden_tcs(i, j, k)) << i << "," << j << "," << k;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) ASSERT_EQ(st.modgb.gbs(i, j, 1), golden_gbs(i, j));
}

inline std::string golden_restart_bytes() { return read_file(TEST_DATA_DIR "/restart_golden_5x5.bin"); }

// Offsets of the payloads of the records of an unformatted file: entry r-1
// for record r.
inline std::vector<std::size_t> record_payloads(const std::string& bytes) {
    std::vector<std::size_t> offs;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        std::uint32_t len = 0;
        std::memcpy(&len, bytes.data() + pos, 4);
        offs.push_back(pos + 4);
        pos += 8 + len;
    }
    return offs;
}

inline void put_int(std::string& bytes, std::size_t off, std::int32_t v) { std::memcpy(bytes.data() + off, &v, 4); }

}  // namespace testsupport
