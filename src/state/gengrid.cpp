#include "state/gengrid.hpp"

#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

void xy2ij(const ModelState& st, double x, double y, std::int32_t& i, std::int32_t& j) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    // Counted from the centre of halo cell (0, 0): the nearest centre wins,
    // a point midway between two goes east (south).
    i = nint((x - g.xcglonllmi(ki)) / g.dphid);
    j = nint((g.ycglatllma(ki) - y) / g.dthed);
    if (i < 0) outerri("ix is <0 in xy2ij", i);
    if (i > g.nip) outerri("ix is >nip in xy2ij", i);
    if (j < 0) outerri("jy is <0 in xy2ij", j);
    if (j > g.njp) outerri("jy is >njp in xy2ij", j);
}

void ij2xy(const ModelState& st, std::int32_t i, std::int32_t j, double& x, double& y) {
    const ModGridm& g = st.modgridm;
    const int ki = g.kices;
    x = g.xlonmi(ki) + (i - 0.5) * g.dphid;
    y = g.ylatma(ki) + (0.5 - j) * g.dthed;
}

}  // namespace ice
