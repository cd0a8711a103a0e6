// The region domain of the regional records' reference program: 160 x 96
// cells of 1 x 0.5 degrees over North America to Scandinavia (east edge 30
// degrees E), the cell area of the reference program, a surface of 500 m
// everywhere and grounded ice cells added one by one.
#pragma once

#include "state/modelstate.hpp"
#include "support/script_grid.hpp"

namespace testsupport {

// Domain 1 selected on that grid, with the echo switch 0 and a 1-year step.
inline void region_reference_domain(ice::ModelState& st) {
    script_grid(st, "-130 30 40 88\n1 0.5\n");
    st.modcorevar.delt = 1.0;
    st.modgridm.darea.fill(5e7);  // exactly the reference program's cell area
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) st.modicefields.hd(i, j) = 500.0;
}

// A grounded cell of thickness h and surface hd on a bed 100 m above sea level.
inline void region_ice_cell(ice::ModelState& st, int i, int j, double h, double hd) {
    st.modicefields.h(i, j) = h;
    st.modicefields.hd(i, j) = hd;
    st.modicefields.hp(i, j) = -100.0;
    st.modtopo.hpo(i, j, 1) = -100.0;
}

}  // namespace testsupport
