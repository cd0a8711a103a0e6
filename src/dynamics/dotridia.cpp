#include "dynamics/dotridia.hpp"

#include "dynamics/icestep.hpp"
#include "dynamics/shelfrows.hpp"
#include "state/errors.hpp"

namespace ice {

namespace {

// One line of faces: face m (1..faces) is u face (m, 1) along a row or v
// face (1, m) along a column, between cells m and m + 1 of the line.
struct Line {
    bool along_x;
    FaceMap<double>& vel;
    const FaceMap<double>& imposed;
    const FaceMap<double>& weight;
    const FaceMap<double>& h;
    const FaceMap<double>& slope;
    const CellMap<double>& c1;
    const FaceMap<double>& drag;
    const FaceMap<double>& sia;
    const FaceMap<i32>& num;

    int i(int m) const { return along_x ? m : 1; }
    int j(int m) const { return along_x ? 1 : m; }
};

void solve_line(ModelState& st, TridiaRows& t, const Line& ln, i32 n) {
    const auto& g = st.modgridm;
    t.ATRI.fill(0.0);
    t.BTRI.fill(0.0);
    t.CTRI.fill(0.0);
    t.RTRI.fill(0.0);
    t.VTRI.fill(0.0);
    if (n > kTridiaNmax) tridia_i(st, n, {}, {}, {}, {}, {});  // stops the run
    if (n > TridiaRows::kRows) outerri("dotridia: more unknowns than faces of a line, n=", n);

    const int faces = (ln.along_x ? g.ni : g.nj) - 1;
    for (int m = 1; m <= faces; ++m) {
        const int i = ln.i(m), j = ln.j(m);
        const i32 k = ln.num(i, j);
        if (k <= 0) continue;
        // Forward and backward couplings: 2 C1 of the next and of the face's
        // own cell over the cell size and the spacing across the face.
        const double sp = ln.along_x ? g.dxu(i, j) : g.dyv(i, j);
        const double next_size = ln.along_x ? g.dxg(i + 1, j) : g.dyg(i, j + 1);
        const double own_size = ln.along_x ? g.dxg(i, j) : g.dyg(i, j);
        const double ap = 2.0 * ln.c1(ln.i(m + 1), ln.j(m + 1)) / (next_size * sp);
        const double am = 2.0 * ln.c1(i, j) / (own_size * sp);
        const double beta = ln.drag(i, j);
        const double d = -(ap + am) - beta;
        double r = kIceWeight * ln.h(i, j) * ln.slope(i, j) - ln.sia(i, j) * beta;
        double b = 0.0, c = 0.0;
        // A neighbour face without an unknown: its velocity times the
        // coupling goes to the right-hand side.
        if (ln.num(ln.i(m + 1), ln.j(m + 1)) > 0) {
            b = ap;
        } else {
            r = r - ap * ln.vel(ln.i(m + 1), ln.j(m + 1));
        }
        if (ln.num(ln.i(m - 1), ln.j(m - 1)) > 0) {
            c = am;
        } else {
            r = r - am * ln.vel(ln.i(m - 1), ln.j(m - 1));
        }
        if (const double w = ln.weight(i, j); w > 0.0) {
            b = b * (1.0 - w);
            c = c * (1.0 - w);
            r = (1.0 - w) * r + w * ln.imposed(i, j) * d;
        }
        t.ATRI(k) = d;
        t.BTRI(k) = b;
        t.CTRI(k) = c;
        t.RTRI(k) = r;
    }

    tridia_i(st, n, t.CTRI.run(1, n), t.ATRI.run(1, n), t.BTRI.run(1, n), t.RTRI.run(1, n), t.VTRI.run(1, n));
    for (int m = 1; m <= faces; ++m)
        if (const i32 k = ln.num(ln.i(m), ln.j(m)); k > 0) ln.vel(ln.i(m), ln.j(m)) = t.VTRI(k);
}

}  // namespace

void dotridia(ModelState& st, FaceMap<double>& u, const FaceMap<double>& uschoof, const FaceMap<double>& fschoofu,
              const FaceMap<double>& hu, const FaceMap<double>& dhsu, const CellMap<double>& coef1,
              const FaceMap<double>& coefbu, const FaceMap<double>& ud, const FaceMap<i32>& muind, i32 n) {
    solve_line(st, st.saved.dotridia, {true, u, uschoof, fschoofu, hu, dhsu, coef1, coefbu, ud, muind}, n);
}

void dotridia2(ModelState& st, FaceMap<double>& v, const FaceMap<double>& vschoof, const FaceMap<double>& fschoofv,
               const FaceMap<double>& hv, const FaceMap<double>& dhsv, const CellMap<double>& coef1,
               const FaceMap<double>& coefbv, const FaceMap<double>& vd, const FaceMap<i32>& mvind, i32 n) {
    solve_line(st, st.saved.dotridia2, {false, v, vschoof, fschoofv, hv, dhsv, coef1, coefbv, vd, mvind}, n);
}

}  // namespace ice
