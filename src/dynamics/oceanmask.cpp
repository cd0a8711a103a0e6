/*
 * Decides which cells belong to the ocean and derives from that the water depth, the pressure
 * surface and the shape of the ice margin. findwater floods inward from the domain edge and leaves
 * maskwater and hw; adjustpres refreshes hw for the thickness it is given and forms hdn; next2o
 * marks the ocean cells at open water; setfhedge uses that mark to give margin cells an edge
 * thickness and a covered fraction. maskwater must therefore be set before the other three run,
 * and ifnexo before setfhedge.
 */
#include "dynamics/oceanmask.hpp"

#include <algorithm>
#include <cmath>

#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

constexpr double kIceOverSea = 0.8852140077821011;  // 910/1028

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Only cells linked to the domain edge by a chain of cells passing the flotation test become
// ocean. A basin below sea level without such a link keeps maskwater 0 and ends with hw = 0.
void findwater(ModelState& st, CellMap<double>& hw, CellMap<i32>& maskwater, LakeCells& indlake,
               LakeCounts& npoilake, i32& nlake, const HaloMap<double>& h, const HaloMap<double>& hb,
               const HaloMapK<double>& sealev, std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on findwater call, Icheck:", icheck);
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const int ki = st.modgridm.kices;
    auto& list = st.saved.findwater.LIST;
    auto& prev = st.saved.findwater.LISTPREV;

    maskwater.fill(0);
    int n = 0;
    // The flotation test: a cell whose water column is positive joins the
    // ocean and the list of the current pass; any other cell (NaN included)
    // stays out and may be tested again from another neighbour.
    auto test = [&](int i, int j) {
        // Water left under the ice once it displaces its own weight. With sea level 0 and the bed
        // at -500 m, 400 m of ice leaves 145.9 m and floats, while 600 m gives -31.1 m and is
        // grounded.
        const double w = sealev(i, j, ki) - hb(i, j) - kIceOverSea * h(i, j);
        if (w > 0.0) {
            maskwater(i, j) = 1;
            hw(i, j) = w;
            list(++n) = (j - 1) * ni + i;
        } else {
            hw(i, j) = 0.0;
        }
    };

    // Seeds: the whole northern and southern rows, the first and last cell of
    // every other row.
    for (int j = 1; j <= nj; ++j) {
        if (j == 1 || j == nj) {
            for (int i = 1; i <= ni; ++i) test(i, j);
        } else {
            test(1, j);
            // In a domain one column wide both ends are the same cell, which must not enter the
            // list twice.
            if (ni > 1) test(ni, j);
        }
    }

    // Breadth-first passes over the eight neighbours (clamped to the domain)
    // of the cells the previous pass added.
    static constexpr int kDi[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    // Diagonal neighbours count, so water also passes between cells that touch only at a corner.
    static constexpr int kDj[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    const long ncells = static_cast<long>(ni) * nj;
    long ipass = 1;
    // Every further pass needs at least one newly added cell, so the cap of ncells passes cannot
    // cut a fill short.
    while (n > 0 && ipass < ncells) {
        ++ipass;
        const int nprev = n;
        // test() refills list from entry 1, so the cells being expanded have to be copied out
        // first.
        for (int m = 1; m <= nprev; ++m) prev(m) = list(m);
        n = 0;
        for (int m = 1; m <= nprev; ++m) {
            // Undoes the numbering (j - 1) * ni + i. With ni = 10, cell (3, 2) is number 13, so c
            // = 12 gives i = 3 and j = 2.
            const int c = prev(m) - 1;
            const int i = c % ni + 1;
            const int j = c / ni + 1;
            for (int q = 0; q < 8; ++q) {
                const int ii = clampi(i + kDi[q], 1, ni);
                const int jj = clampi(j + kDj[q], 1, nj);
                if (maskwater(ii, jj) == 0) test(ii, jj);
            }
        }
    }

    nlake = 1;
    indlake.fill(0);
    npoilake.fill(0);
    // The fill writes hw only where it tested a cell; this clears what the caller's array held in
    // the cells it never reached.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if (maskwater(i, j) != 1) hw(i, j) = 0.0;
}

void adjustpres(ModelState& st, const CellMap<i32>& maskwater, const LakeCells& indlake,
                const LakeCounts& npoilake, i32 nlake, const HaloMap<double>& h, const HaloMap<double>& hb,
                CellMap<double>& hw, HaloMap<double>& hdn, const HaloMapK<double>& sealev, std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on adjustpres call, Icheck:", icheck);
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const int ki = st.modgridm.kices;
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            // The mask may be older than h, so the depth is formed again here and cut at 0 where
            // an ocean cell has since grounded. Other cells keep the hw passed in.
            if (maskwater(i, j) == 1) {
                const double w = sealev(i, j, ki) - hb(i, j) - kIceOverSea * h(i, j);
                hw(i, j) = w > 0.0 ? w : 0.0;
            }
            // For floating ice the bed cancels out, leaving sea level plus about 0.115 h: 400 m of
            // ice gives 45.9 m above it. Without water this is the ice surface, or the bare bed.
            hdn(i, j) = hb(i, j) + hw(i, j) + h(i, j);
        }
    }

    // Level equalisation of the enclosed water bodies 2..nlake: every cell of
    // a body is brought to the body's area-weighted hydrostatic level. The
    // flood fill lists the ocean alone, so this does not run in a model run.
    auto& pres = st.saved.adjustpres.PRES;
    const int nbodies = std::min<int>(nlake, NLAKEMX);
    const int ncells = ni * nj;
    for (int b = 2; b <= nbodies; ++b) {
        const int m = std::clamp<int>(npoilake(b), 0, NPOILAKEMX);
        double sum = 0.0, area = 0.0;
        for (int l = 1; l <= m; ++l) {
            const int c = indlake(l, b);
            if (c < 1 || c > ncells) continue;
            const int i = (c - 1) % ni + 1, j = (c - 1) / ni + 1;
            pres(l) = kIceOverSea * h(i, j) + hb(i, j) + hw(i, j);
            sum += st.modgridm.darea(i, j) * pres(l);
            area += st.modgridm.darea(i, j);
        }
        if (area == 0.0) area = 1e-40;
        const double level = sum / area;
        // pres is indexed by list position, so this loop must skip the same entries as the one
        // above. The change of hw brings each cell's head to the common level, unless that would
        // need a negative depth.
        for (int l = 1; l <= m; ++l) {
            const int c = indlake(l, b);
            if (c < 1 || c > ncells) continue;
            const int i = (c - 1) % ni + 1, j = (c - 1) / ni + 1;
            const double w = level - pres(l) + hw(i, j);
            hw(i, j) = w > 0.0 ? w : 0.0;
            hdn(i, j) = hb(i, j) + hw(i, j) + h(i, j);
        }
    }
}

// Open water means an ocean cell with h exactly 0, the value setfhedge writes when it removes thin
// ice. Here only the four edge neighbours count, unlike in the flood fill.
void next2o(ModelState& st, CellMap<i32>& ifnexo, const CellMap<i32>& maskwater, const HaloMap<double>& h) {
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    ifnexo.fill(0);
    auto open_water = [&](int i, int j) { return maskwater(i, j) == 1 && h(i, j) == 0.0; };
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            if (maskwater(i, j) != 1) continue;
            if (h(i, j) == 0.0) {
                ifnexo(i, j) = 1;
            } else if (h(i, j) > 0.0) {
                // At the domain edge the clamped index gives the cell itself, which holds ice, so
                // the border does not count as open water.
                if (open_water(std::max(i - 1, 1), j) || open_water(std::min(i + 1, ni), j) ||
                    open_water(i, std::max(j - 1, 1)) || open_water(i, std::min(j + 1, nj)))
                    ifnexo(i, j) = 1;
            }
        }
    }
}

// Keeps fedge times hedge equal to the mean thickness h: a margin cell is seen as partly covered
// by thicker ice instead of fully covered by thin ice.
void setfhedge(ModelState& st, HaloMap<double>& h, const HaloMap<double>& hb, const CellMap<i32>& maskwater,
               const CellMap<i32>& ifnexo, CellMap<double>& fedge, CellMap<double>& hedge,
               const FaceMap<double>& fracgu, const FaceMap<double>& fracgv, const HaloMapK<double>& sealev,
               std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on setfhedge call, Icheck:", icheck);
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    const int ki = st.modgridm.kices;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if (maskwater(i, j) == 0) {
                fedge(i, j) = 1.0;
                hedge(i, j) = h(i, j);
            }

    // Ratio of the edge thickness of a full margin cell to that of the ice feeding it. It falls as
    // dd0 grows: 0.67 for dd0 = 40000, and the floor of 0.3 from about 120400 on.
    const double r = std::max(0.3, std::exp(-st.modvaskgrid.dd0 / 100000.0));
    // The four edge neighbours: west, east, north, south.
    static constexpr int kIsh[4] = {-1, 1, 0, 0};
    static constexpr int kJsh[4] = {0, 0, -1, 1};
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            if (maskwater(i, j) != 1) continue;
            const double e = h(i, j);
            if (e > 0.0 && ifnexo(i, j) == 0) {
                // Floating ice away from open water fills its cell.
                hedge(i, j) = e;
                fedge(i, j) = 1.0;
            } else {
                // The thickness each neighbour would feed into the cell; the
                // largest edge thickness it gives decides.
                bool fed = false;
                double gmax = 0.0;
                for (int q = 0; q < 4; ++q) {
                    const int ii = clampi(i + kIsh[q], 1, ni);
                    const int jj = clampi(j + kJsh[q], 1, nj);
                    // Clamping turned a neighbour beyond the domain into the cell itself, which
                    // must not feed itself.
                    if (ii == i && jj == j) continue;
                    const double hn = h(ii, jj);
                    double E = 0.0;
                    if (maskwater(ii, jj) == 0 && hn > 0.0) {
                        // Flotation thickness at the face, bed interpolated to
                        // the grounding position.
                        const double F = q < 2 ? fracgu(std::min(i, ii), j) : fracgv(i, std::min(j, jj));
                        // F = 0 takes the bed of the grounded neighbour and F = 1 that of this
                        // cell. Dividing the water depth there by the density ratio gives the
                        // thickness that just floats: 177 m of water gives about 200 m.
                        E = (sealev(ii, jj, ki) - (1.0 - F) * hb(ii, jj) - F * hb(i, j)) / kIceOverSea;
                    } else if (maskwater(ii, jj) == 1 && hn > 0.0 && ifnexo(ii, jj) == 0) {
                        E = hn;
                    }
                    if (E > 0.0) {
                        fed = true;
                        // The edge thins linearly from E for an empty cell to E * r once e reaches
                        // that value. With E = 200, r = 0.67 and e = 67, g is 0.5 and G is 167, so
                        // the cell is about 0.4 covered.
                        const double g = std::min(1.0, e / (E * r));
                        const double G = E * (1.0 - g) + E * r * g;
                        gmax = std::max(gmax, G);
                    }
                }
                if (fed) {
                    // Taking at least e keeps the fraction at or below 1, and gmax is above 0
                    // whenever a neighbour fed the cell, so the division is defined.
                    hedge(i, j) = std::max(gmax, e);
                    fedge(i, j) = e / hedge(i, j);
                } else if (e > 0.0) {
                    hedge(i, j) = e;
                    fedge(i, j) = 1.0;
                } else if (e == 0.0) {
                    hedge(i, j) = 0.0;
                    fedge(i, j) = 0.0;
                }
            }
            // Ocean ice with an edge thinner than 1 m is removed. h changes in place, so the
            // eastern and southern neighbours, handled later, already see the 0, while ifnexo
            // still describes the thickness before the cut.
            if (hedge(i, j) < 1.0) {
                h(i, j) = 0.0;
                fedge(i, j) = 0.0;
                hedge(i, j) = 0.0;
            }
        }
    }
}

}  // namespace ice
