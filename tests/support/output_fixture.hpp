// The position-coded 6 x 4 domain of the output-writer tests: the same
// fields as fixture() of tests/fortran/output_writers.f90, whose gfortran
// records are stored under tests/data/output/, and helpers to collect and
// read back what the writers put on their channels.
#pragma once

#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"

namespace testsupport {

// Single-cell overrides and station positions in fill_output_fixture reach column 6 and row 4, so
// the extents can't shrink without moving them.
inline constexpr int kOutNi = 6, kOutNj = 4;
inline constexpr double kOutTime = -14689.5;

// A uniform square grid of ni x nj cells of dx metres (dx / 10000 degrees)
// with its north-west corner at (xlonmi, ylatma), as domain 1 (so that cdim
// selects it again) and as the current grid.
inline void set_output_grid(ice::ModelState& st, int ni, int nj, double dx, double xlonmi, double ylatma) {
    // The size goes both into the current-grid members and into domain 1's own entries, so the two
    // agree.
    auto& g = st.modgridm;
    g.kices = 1;
    g.ni = g.nxi(1) = ni;
    g.nj = g.nyi(1) = nj;
    g.nip = ni + 1;
    g.njp = nj + 1;
    // The writers' domain has dx = 25000, giving 2.5 degrees a cell: from -10 the east edge is -10
    // + 6 * 2.5 = 5, and from 10 the south edge is 10 - 4 * 2.5 = 0.
    g.dphid = g.dthed = dx / 10000.0;
    g.xlonmi(1) = xlonmi;
    g.xlonma(1) = xlonmi + ni * g.dphid;
    g.ylatma(1) = ylatma;
    // Latitude falls as j grows, so row 1 is the northernmost.
    g.ylatmi(1) = ylatma - nj * g.dthed;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            // Only cells 1..ni by 1..nj are filled; entries outside them keep what they held.
            g.dxg(i, j) = g.dyg(i, j) = g.dxgki(i, j, 1) = g.dygki(i, j, 1) = dx;
            g.darea(i, j) = g.dareaki(i, j, 1) = dx * dx;
        }
}

// The fields of the reference program, value for value.
inline void fill_output_fixture(ice::ModelState& st) {
    set_output_grid(st, kOutNi, kOutNj, 25000.0, -10.0, 10.0);
    st.modbedtherm.tkbs = 3.3;
    st.modbedtherm.dzbf = 5.0;
    auto& sn = st.modstation;
    // Read in pairs, the stations sit in cells (2,3), (5,1), (3,4) and (6,2).
    const int nio[4] = {2, 5, 3, 6}, njo[4] = {3, 1, 4, 2};
    for (int n = 1; n <= 4; ++n) {
        sn.nio(1, n) = nio[n - 1];
        sn.njo(1, n) = njo[n - 1];
        sn.smm(1, n) = 0.1 * n;
        sn.saa(1, n) = 0.05 * n;
        for (int k = 1; k <= 4; ++k) sn.ttem(1, n, k) = -n - 0.1 * k;
    }
    auto& f = st.modicefields;
    auto& uv = st.modiceuv;
    auto& tit = st.modicetherm.tit;
    for (int j = 1; j <= kOutNj; ++j)
        for (int i = 1; i <= kOutNi; ++i) {
            // Six of the 24 cells get zero, such as (2,2) and (6,2); the others are
            // position-coded, (1,1) being 100 + 37 + 0.25 = 137.25.
            f.h(i, j) = (i + j) % 4 == 0 ? 0.0 : (100 * j + 37 * i) + 0.25;
            f.hp(i, j) = (100 * j + i) / 7.0 - 300.0;
            // Needs h and hp of this cell, so it follows both.
            f.hd(i, j) = f.h(i, j) - f.hp(i, j);
            st.modtopo.hpo(i, j, 1) = f.hp(i, j) - 1.5 * i;
            for (int k = 1; k <= ice::NCZ; ++k) {
                // The factor i - 3.5 changes sign between columns 3 and 4 without reaching zero,
                // while j - 2.0 makes v zero all along row 2.
                uv.u(i, j, k) = (i - 3.5) * (j + 0.5) * k * 1.25;
                uv.v(i, j, k) = (j - 2.0) * (i + 0.25) * k * 0.75;
            }
            st.modicetherm.heati(i, j, 65) = 1.5e5 * i * j;
            tit(i, j, 65) = -12.5 + 1.7 * i - 2.3 * j;
            // Levels 64 and 66 and tcs derive from level 65, which must be set first.
            tit(i, j, 64) = tit(i, j, 65) - 0.4;
            tit(i, j, 66) = tit(i, j, 65) + 0.3;
            st.modicetherm.tcs(i, j, 65, 1) = tit(i, j, 65) - 1.0;
            st.modgb.gb(i, j) = -(static_cast<double>(i * j) / 40.0);
            st.modmbpass.smelt(i, j) = 0.37 * i * j;
            st.modmbpass.saccu(i, j) = 0.05 * i + 0.11 * j;
            st.modmbpass.agdm(i, j) = st.modmbpass.saccu(i, j) - st.modmbpass.smelt(i, j);
            st.modtsurf.tsurf(i, j) = -30.0 + 2.1 * i + 0.7 * j;
            st.modicew.wadv(i, j, 1) = -0.31 * i;
            st.modicew.wadv(i, j, 2) = -0.29 * i + 0.01 * j;
            st.modicew.wadv(i, j, 64) = 0.02 * j;
            st.moddiagno.tsumsea(i, j) = 5.0 + 0.5 * i;
            st.moddiagno.precyrt(i, j) = 0.25 * i * j - 1.0;
            st.modvaskvardyn.heath(i, j) = 12345.678 * i - 30000.0 * j;
            st.modvaskvardyn.heatb(i, j) = 3.2e-3 * i * j * j;
            st.modicelegacy.resid(i, j) = 1.25e-3 * (i - j);
        }
    // Single-cell exceptions come after the loop, which would overwrite them. Values already
    // derived stay as they were: hd(6, 4) is no longer h - hp.
    f.h(6, 4) = 0.05;
    f.hd(6, 4) = 5000.0;
    uv.u(2, 3, 65) = -150000.0;
    uv.u(4, 2, 1) = 123456.0;
    uv.u(5, 1, 1) = -20000.0;
    uv.v(3, 2, 1) = 25000.0;
    st.modgb.gb(5, 4) = -2.0;
    st.modgb.gb(1, 1) = 0.003;
    // The neighbouring levels keep values from the old -9.7, namely -10.1 and -9.4.
    tit(3, 1, 65) = -150.0;
    // agdm(6, 4) still holds 0.74 - 8.88 = -8.14, from the smelt before this change.
    st.modmbpass.smelt(6, 4) = 150.0;
    st.moddiagno.precyrt(2, 2) = 20.0;
    st.moddiagno.precyrt(1, 1) = -3.0;
    st.modicetherm.heati(1, 1, 65) = 0.0;
    // A second pass, so that agd takes in the gb exceptions above: agd(5, 4) = -6.71 - 2.0 =
    // -8.71, and budgcons there is -8.71 - 2.5 = -11.21.
    for (int j = 1; j <= kOutNj; ++j)
        for (int i = 1; i <= kOutNi; ++i) {
            st.modmbshare.agd(i, j) = st.modmbpass.agdm(i, j) + st.modgb.gb(i, j);
            st.modvaskvardyn.budgcons(i, j) = st.modmbshare.agd(i, j) - 0.5 * i;
        }
    // Set last, since the loop above assigns this cell too.
    st.modvaskvardyn.budgcons(1, 4) = -5000.0;
}

// Collects what the given channels write, for the lifetime of the object.
class ChannelCapture {
public:
    explicit ChannelCapture(std::initializer_list<int> units) {
        for (int u : units) {
            auto& s = sinks_[u];
            s = std::make_unique<std::string>();
            fio::capture_output(u, s.get());
        }
    }
    // Detaches each channel while its string still exists; the members are destroyed only after
    // this body.
    ~ChannelCapture() {
        for (auto& [u, s] : sinks_) fio::capture_output(u, nullptr);
    }
    ChannelCapture(const ChannelCapture&) = delete;
    ChannelCapture& operator=(const ChannelCapture&) = delete;
    // Throws std::out_of_range for a unit not given to the constructor. The reference is valid
    // only as long as this object.
    const std::string& operator[](int unit) const { return *sinks_.at(unit); }

private:
    // Each string has its own heap address, which stays fixed while the map grows.
    std::map<int, std::unique_ptr<std::string>> sinks_;
};

// Newlines are dropped and empty lines kept: "a\n\nb\n" gives "a", "", "b".
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Reads in binary, so the bytes come back unaltered; a file that can't be opened gives an empty
// string.
inline std::string golden_output(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/output/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
