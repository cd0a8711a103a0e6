// The grid of the dynamics benchmarks: domain 1 on n x n square cells of dx
// metres with its face and cell metrics and the VASK vertical grid.
#pragma once

#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace bench {

inline void square_grid(ice::ModelState& s, int n, double dx) {
    auto& g = s.modgridm;
    g.kices = 1;
    g.ni = g.nj = n;
    g.nip = g.njp = n + 1;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            g.dxg(i, j) = g.dyg(i, j) = dx;
            g.darea(i, j) = dx * dx;
        }
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) g.dxu(i, j) = g.dyu(i, j) = g.dxv(i, j) = g.dyv(i, j) = g.dxc(i, j) = g.dyc(i, j) = dx;
    s.modvaskgrid.dd0 = dx;
    s.modvaskgrid.gmin = (0.01 / dx) * (0.01 / dx);
    ice::setvaskkzgrid(s);
}

}  // namespace bench
