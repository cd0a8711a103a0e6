// The coefficients of one shelf-flow (membrane stress) equation at a face,
// shared by the sparse solve and the SOR fallback.
//
// The u equation at face (i,j) is the discrete form of
//   d/dx(C1 (2 du/dx + dv/dy)) + d/dy(C2 (du/dy + dv/dx)) - beta (u - ud) = 8927.1 H dS/dx
// with the cell coefficient C1, the corner coefficient C2, the drag beta and
// the pressure surface S; the v equation is its y twin. a* couple the face to
// its same-component neighbours, b* and c* to the other component through
// the cell and the corner coefficients.
#pragma once

#include "state/records.hpp"

namespace ice {

// The fields of the shelf-flow equations of the current velocity pass.
struct ShelfFields {
    const FaceMap<double>& uschoof;   // m/yr; velocities imposed by the grounding-line flux
    const FaceMap<double>& vschoof;
    const FaceMap<double>& fschoofu;  // their weights, 0..1
    const FaceMap<double>& fschoofv;
    const FaceMap<double>& hu;        // m; face thickness
    const FaceMap<double>& hv;
    const FaceMap<double>& dhsu;      // slope of the pressure surface across the face
    const FaceMap<double>& dhsv;
    const CellMap<double>& coef1;     // cell viscosity coefficient
    const FaceMap<double>& coef2;     // corner viscosity coefficient
    const FaceMap<double>& coefbu;    // basal drag coefficients
    const FaceMap<double>& coefbv;
    const FaceMap<double>& ud;        // m/yr; shallow-ice part of the velocity
    const FaceMap<double>& vd;
    const FaceMap<i32>& muind;        // unknown of each face (0 = none)
    const FaceMap<i32>& mvind;
};

namespace shelfrows_detail {
// Two doubles side by side, worked on lane by lane with the same operations
// as one double.
using V2 = double __attribute__((vector_size(16)));
}  // namespace shelfrows_detail

inline constexpr double kIceWeight = 8927.1;  // Pa per m of ice thickness

// u equation at face (i,j), spacing dx across the face and width dy.
struct URow {
    double aE, aW, aS, aN;  // u(i+1,j), u(i-1,j), u(i,j+1), u(i,j-1)
    double bE, bW, cS, cN;  // cross terms through C1(i+1,j), C1(i,j), C2(i,j), C2(i,j-1)
};

inline URow u_row(const ModGridm& g, const ShelfFields& f, int i, int j) {
    using shelfrows_detail::V2;
    const double dx = g.dxu(i, j), dy = g.dyu(i, j);
    const auto& c1 = f.coef1;
    const auto& c2 = f.coef2;
    // The eight quotients in pairs (west and east, south and north), each
    // pair in one division of two lanes.
    const V2 c1we{c1(i, j), c1(i + 1, j)};
    const V2 c2sn{c2(i, j), c2(i, j - 1)};
    const V2 dxx{dx, dx}, dyy{dy, dy};
    const V2 awe = 2.0 * c1we / (V2{g.dxg(i, j), g.dxg(i + 1, j)} * dxx);
    const V2 bwe = c1we / (V2{g.dyg(i, j), g.dyg(i + 1, j)} * dxx);
    const V2 asn = c2sn / (V2{g.dyc(i, j), g.dyc(i, j - 1)} * dyy);
    const V2 csn = c2sn / (V2{g.dxc(i, j), g.dxc(i, j - 1)} * dyy);
    URow r{};
    r.aE = awe[1];
    r.aW = awe[0];
    r.aS = asn[0];
    r.aN = asn[1];
    r.bE = bwe[1];
    r.bW = bwe[0];
    r.cS = csn[0];
    r.cN = csn[1];
    return r;
}

// v equation at face (i,j), spacing dy across the face and width dx.
struct VRow {
    double aS, aN, aE, aW;  // v(i,j+1), v(i,j-1), v(i+1,j), v(i-1,j)
    double bS, bN, cE, cW;  // cross terms through C1(i,j+1), C1(i,j), C2(i,j), C2(i-1,j)
};

inline VRow v_row(const ModGridm& g, const ShelfFields& f, int i, int j) {
    using shelfrows_detail::V2;
    const double dy = g.dyv(i, j), dx = g.dxv(i, j);
    const auto& c1 = f.coef1;
    const auto& c2 = f.coef2;
    const V2 c1ns{c1(i, j), c1(i, j + 1)};
    const V2 c2we{c2(i - 1, j), c2(i, j)};
    const V2 dxx{dx, dx}, dyy{dy, dy};
    const V2 ans = 2.0 * c1ns / (V2{g.dyg(i, j), g.dyg(i, j + 1)} * dyy);
    const V2 bns = c1ns / (V2{g.dxg(i, j), g.dxg(i, j + 1)} * dyy);
    const V2 awe = c2we / (V2{g.dxc(i - 1, j), g.dxc(i, j)} * dxx);
    const V2 cwe = c2we / (V2{g.dyc(i - 1, j), g.dyc(i, j)} * dxx);
    VRow r{};
    r.aS = ans[1];
    r.aN = ans[0];
    r.aE = awe[1];
    r.aW = awe[0];
    r.bS = bns[1];
    r.bN = bns[0];
    r.cE = cwe[1];
    r.cW = cwe[0];
    return r;
}

}  // namespace ice
