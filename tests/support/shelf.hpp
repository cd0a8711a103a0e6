// Shelf-flow systems for the tests of the sparse solve and its fallbacks: a
// uniform grid, the fields of the membrane-stress equations set directly,
// the faces with an unknown numbered as the hybrid core numbers them (row by
// row from the north, west to east, the u face of a position before its v
// face), and the calls of the solves on those fields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "dynamics/dosparse.hpp"
#include "dynamics/dosparse_sor.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"

namespace testsupport {

using ice::CellMap;
using ice::FaceMap;
using ice::i32;

struct ShelfCase {
    FaceMap<double> u, v;
    FaceMap<double> uschoof, vschoof, fschoofu, fschoofv;
    FaceMap<double> hu, hv, dhsu, dhsv;
    CellMap<double> coef1;
    FaceMap<double> coef2, coefbu, coefbv, ud, vd;
    i32 n = 0;
};

inline std::unique_ptr<ShelfCase> make_shelf_case() { return std::make_unique<ShelfCase>(); }

// ni x nj cells of dx metres each way.
inline void set_uniform_grid(ice::ModelState& st, int ni, int nj, double dx) {
    set_current_grid(st, ni, nj);
    auto& g = st.modgridm;
    for (auto* a : {&g.dxg, &g.dyg}) a->fill(dx);
    for (auto* a : {&g.dxu, &g.dyu, &g.dxv, &g.dyv, &g.dxc, &g.dyc}) a->fill(dx);
}

// Numbers the u faces (i = 1..ni-1) and v faces (j = 1..nj-1) for which
// `has_u` / `has_v` hold, at most `limit` of them.
inline void number_faces(ice::ModelState& st, ShelfCase& c, const std::function<bool(int, int)>& has_u,
                         const std::function<bool(int, int)>& has_v, int limit = ice::NNDIM + 10) {
    auto& mu = st.modvaskvardyn.muind;
    auto& mv = st.modvaskvardyn.mvind;
    mu.fill(0);
    mv.fill(0);
    c.n = 0;
    const auto& g = st.modgridm;
    for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) {
            if (i < g.ni && c.n < limit && has_u(i, j)) mu(i, j) = ++c.n;
            if (j < g.nj && c.n < limit && has_v(i, j)) mv(i, j) = ++c.n;
        }
}

// Random positive viscosities, drags in [0, beta_max] (0: floating), face
// thickness and slopes, shallow-ice velocities and current velocities.
inline void random_fields(ShelfCase& c, unsigned seed, double beta_max = 100.0) {
    std::mt19937 rng(seed);
    auto uni = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            c.coef2(i, j) = uni(0.5e10, 2e10);
            c.coefbu(i, j) = uni(0.0, beta_max);
            c.coefbv(i, j) = uni(0.0, beta_max);
            c.hu(i, j) = uni(100.0, 1000.0);
            c.hv(i, j) = uni(100.0, 1000.0);
            c.dhsu(i, j) = uni(-1e-3, 1e-3);
            c.dhsv(i, j) = uni(-1e-3, 1e-3);
            c.ud(i, j) = uni(-50.0, 50.0);
            c.vd(i, j) = uni(-50.0, 50.0);
            c.u(i, j) = uni(-100.0, 100.0);
            c.v(i, j) = uni(-100.0, 100.0);
            if (i >= 1 && j >= 1) c.coef1(i, j) = uni(0.5e10, 2e10);
        }
    c.uschoof.fill(0.0);
    c.vschoof.fill(0.0);
    c.fschoofu.fill(0.0);
    c.fschoofv.fill(0.0);
}

// An irregular shelf: cells where a sum of a few random waves is above 0
// hold floating ice; the faces between two such cells get an unknown.
inline std::function<bool(int, int)> irregular_cells(unsigned seed) {
    std::mt19937 rng(seed);
    auto uni = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    struct Wave {
        double kx, ky, ph, amp;
    };
    std::vector<Wave> w;
    for (int q = 0; q < 6; ++q) w.push_back({uni(-0.4, 0.4), uni(-0.4, 0.4), uni(0.0, 6.3), uni(0.5, 1.0)});
    const double bias = uni(0.2, 0.5);
    return [w, bias](int i, int j) {
        double s = bias;
        for (const auto& x : w) s += x.amp * std::sin(x.kx * i + x.ky * j + x.ph);
        return s > 0.0;
    };
}

inline void run_dosparse(ice::ModelState& st, ShelfCase& c, i32 p, i32 po, i32& flag) {
    ice::dosparse(st, c.u, c.v, c.uschoof, c.vschoof, c.fschoofu, c.fschoofv, c.hu, c.hv, c.dhsu, c.dhsv, c.coef1,
                  c.coef2, c.coefbu, c.coefbv, c.ud, c.vd, st.modvaskvardyn.muind, st.modvaskvardyn.mvind, c.n, p, po,
                  flag);
}

inline void run_sor(ice::ModelState& st, ShelfCase& c, i32 p, i32 po, i32& flag) {
    ice::dosparse_sor(st, c.u, c.v, c.uschoof, c.vschoof, c.fschoofu, c.fschoofv, c.hu, c.hv, c.dhsu, c.dhsv,
                      c.coef1, c.coef2, c.coefbu, c.coefbv, c.ud, c.vd, st.modvaskvardyn.muind,
                      st.modvaskvardyn.mvind, p, po, flag);
}

}  // namespace testsupport
