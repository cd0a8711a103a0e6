// A fresh model state for the dynamics kernels: domain 1 current on a small
// square grid of ni x nj cells of dx metres with its metric fields, the VASK
// vertical grid and its horizontal constants, the way the grid set-up leaves
// them. Also the reference console lines of the kernels.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

inline std::unique_ptr<ice::ModelState> dyn_state(int ni, int nj, double dx = 20000.0) {
    auto st = ice::make_model_state();
    auto& g = st->modgridm;
    g.kices = 1;
    g.ni = ni;
    g.nj = nj;
    g.nip = ni + 1;
    g.njp = nj + 1;
    for (int j = 1; j <= 160; ++j)
        for (int i = 1; i <= 160; ++i) {
            g.dxg(i, j) = g.dyg(i, j) = dx;
            g.darea(i, j) = dx * dx;
        }
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            g.dxu(i, j) = g.dyu(i, j) = g.dxv(i, j) = g.dyv(i, j) = dx;
            g.dxc(i, j) = g.dyc(i, j) = dx;
        }
    st->modvaskgrid.dd0 = dx;
    st->modvaskgrid.gmin = (0.01 / dx) * (0.01 / dx);
    ice::setvaskkzgrid(*st);
    return st;
}

// gfortran's console lines of one case (tests/fortran/dynamics_kernel_lines.f90).
inline std::string kernel_lines(const std::string& name) {
    return read_file(std::string(TEST_DATA_DIR) + "/dynamics_kernels/" + name + ".out");
}

}  // namespace testsupport
