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

inline constexpr double kIceWeight = 8927.1;  // Pa per m of ice thickness

// u equation at face (i,j), spacing dx across the face and width dy.
struct URow {
    double aE, aW, aS, aN;  // u(i+1,j), u(i-1,j), u(i,j+1), u(i,j-1)
    double bE, bW, cS, cN;  // cross terms through C1(i+1,j), C1(i,j), C2(i,j), C2(i,j-1)
};

inline URow u_row(const ModGridm& g, const ShelfFields& f, int i, int j) {
    const double dx = g.dxu(i, j), dy = g.dyu(i, j);
    const auto& c1 = f.coef1;
    const auto& c2 = f.coef2;
    URow r{};
    r.aE = 2.0 * c1(i + 1, j) / (g.dxg(i + 1, j) * dx);
    r.aW = 2.0 * c1(i, j) / (g.dxg(i, j) * dx);
    r.aS = c2(i, j) / (g.dyc(i, j) * dy);
    r.aN = c2(i, j - 1) / (g.dyc(i, j - 1) * dy);
    r.bE = c1(i + 1, j) / (g.dyg(i + 1, j) * dx);
    r.bW = c1(i, j) / (g.dyg(i, j) * dx);
    r.cS = c2(i, j) / (g.dxc(i, j) * dy);
    r.cN = c2(i, j - 1) / (g.dxc(i, j - 1) * dy);
    return r;
}

// v equation at face (i,j), spacing dy across the face and width dx.
struct VRow {
    double aS, aN, aE, aW;  // v(i,j+1), v(i,j-1), v(i+1,j), v(i-1,j)
    double bS, bN, cE, cW;  // cross terms through C1(i,j+1), C1(i,j), C2(i,j), C2(i-1,j)
};

inline VRow v_row(const ModGridm& g, const ShelfFields& f, int i, int j) {
    const double dy = g.dyv(i, j), dx = g.dxv(i, j);
    const auto& c1 = f.coef1;
    const auto& c2 = f.coef2;
    VRow r{};
    r.aS = 2.0 * c1(i, j + 1) / (g.dyg(i, j + 1) * dy);
    r.aN = 2.0 * c1(i, j) / (g.dyg(i, j) * dy);
    r.aE = c2(i, j) / (g.dxc(i, j) * dx);
    r.aW = c2(i - 1, j) / (g.dxc(i - 1, j) * dx);
    r.bS = c1(i, j + 1) / (g.dxg(i, j + 1) * dy);
    r.bN = c1(i, j) / (g.dxg(i, j) * dy);
    r.cE = c2(i, j) / (g.dyc(i, j) * dx);
    r.cW = c2(i - 1, j) / (g.dyc(i - 1, j) * dx);
    return r;
}

}  // namespace ice
