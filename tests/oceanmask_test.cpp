// The ocean flood fill against an independent flood fill on random domains,
// its edge cases (interior basins, corner links, cells at flotation), the
// pressure surface with and without level equalisation, the next-to-ocean
// flags, and the calving-front fill: its invariants on random fields and the
// cases of a front fed by grounded or floating ice.
#include "dynamics/oceanmask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "fio/fio.hpp"
#include "support/child.hpp"
#include "support/dyn_grid.hpp"

namespace {

using testsupport::dyn_state;
using testsupport::run_child;

constexpr double kR = 0.8852140077821011;

struct Fields {
    ice::HaloMap<double> h, hb, hdn;
    ice::FaceMap<double> fracgu, fracgv;
};

class OceanMask : public ::testing::Test {
protected:
    void TearDown() override { fio::reset(); }
    std::unique_ptr<ice::ModelState> st = dyn_state(8, 7);
    std::unique_ptr<Fields> f = std::make_unique<Fields>();
    ice::ModVaskvarhydrol& hy() { return st->modvaskvarhydrol; }
    ice::HaloMap<double>& h = f->h;
    ice::HaloMap<double>& hb = f->hb;

    void resize(int ni, int nj) {
        auto& g = st->modgridm;
        g.ni = ni;
        g.nj = nj;
        g.nip = ni + 1;
        g.njp = nj + 1;
    }
    void findwater(int icheck = 111) {
        auto& y = st->modvaskvarhydrol;
        ice::findwater(*st, y.hw, y.maskwater, y.indlake, y.npoilake, y.nlake, f->h, f->hb, st->modcorevar.sealev,
                       icheck);
    }
    void adjustpres(int icheck = 111) {
        auto& y = st->modvaskvarhydrol;
        ice::adjustpres(*st, y.maskwater, y.indlake, y.npoilake, y.nlake, f->h, f->hb, y.hw, f->hdn,
                        st->modcorevar.sealev, icheck);
    }
    void next2o() { ice::next2o(*st, st->modvaskvarhydrol.ifnexo, st->modvaskvarhydrol.maskwater, f->h); }
    void setfhedge(int icheck = 111) {
        auto& y = st->modvaskvarhydrol;
        ice::setfhedge(*st, f->h, f->hb, y.maskwater, y.ifnexo, st->modvaskvardyn.fedge, y.hedge, f->fracgu,
                       f->fracgv, st->modcorevar.sealev, icheck);
    }
    // Every active cell land (bed 100 m above sea level) with no ice.
    void all_land() {
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) hb(i, j) = 100.0;
    }
};

// The ocean by an independent eight-neighbour flood fill from the edge cells
// that pass the flotation test.
std::vector<int> reference_ocean(const ice::ModelState& st, const Fields& f) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    auto water = [&](int i, int j) {
        return st.modcorevar.sealev(i, j, 1) - f.hb(i, j) - kR * f.h(i, j) > 0.0;
    };
    std::vector<int> mask(static_cast<size_t>(ni * nj), 0);
    std::vector<std::pair<int, int>> stack;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if ((i == 1 || i == ni || j == 1 || j == nj) && water(i, j)) stack.emplace_back(i, j);
    while (!stack.empty()) {
        auto [i, j] = stack.back();
        stack.pop_back();
        int& m = mask[static_cast<size_t>((j - 1) * ni + i - 1)];
        if (m) continue;
        m = 1;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int ii = i + di, jj = j + dj;
                if (ii < 1 || ii > ni || jj < 1 || jj > nj) continue;
                if (!mask[static_cast<size_t>((jj - 1) * ni + ii - 1)] && water(ii, jj)) stack.emplace_back(ii, jj);
            }
    }
    return mask;
}

TEST_F(OceanMask, FloodFillEqualsAnIndependentFill) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> dim(5, 24);
        resize(dim(rng), dim(rng));
        const int ni = st->modgridm.ni, nj = st->modgridm.nj;
        std::uniform_real_distribution<double> bed(-400.0, 250.0), ice(0.0, 800.0), u(0.0, 1.0);
        const double sl = trial % 3 == 0 ? 5.0 : 0.0;
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                hb(i, j) = bed(rng);
                h(i, j) = u(rng) < 0.5 ? 0.0 : ice(rng);
                st->modcorevar.sealev(i, j, 1) = sl;
            }
        // Stale values that the call must clear.
        hy().maskwater(ni + 1, 1) = 1;
        hy().nlake = 7;
        hy().npoilake(3) = 5;
        hy().indlake(2, 3) = 9;
        hy().hw.fill(-1.0);
        findwater();
        const auto ref = reference_ocean(*st, *f);
        int ocean = 0;
        for (int j = 1; j <= 160; ++j)
            for (int i = 1; i <= 160; ++i) {
                const bool active = i <= ni && j <= nj;
                const int want = active ? ref[static_cast<size_t>((j - 1) * ni + i - 1)] : 0;
                ASSERT_EQ(hy().maskwater(i, j), want) << i << "," << j;
                ocean += want;
                if (!active) continue;
                const double w = st->modcorevar.sealev(i, j, 1) - hb(i, j) - kR * h(i, j);
                EXPECT_EQ(hy().hw(i, j), want ? w : 0.0);
            }
        EXPECT_EQ(hy().nlake, 1);
        for (int b = 1; b <= 50; ++b) EXPECT_EQ(hy().npoilake(b), 0);
        EXPECT_EQ(hy().indlake(2, 3), 0);
        if (trial == 0) EXPECT_GT(ocean, 0);
    }
}

TEST_F(OceanMask, FloodFillEdgeCases) {
    // Land all round with a deep interior basin: no ocean.
    all_land();
    for (int j = 3; j <= 5; ++j)
        for (int i = 3; i <= 6; ++i) hb(i, j) = -500.0;
    findwater();
    adjustpres();
    for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(hy().maskwater(i, j), 0);
            EXPECT_EQ(hy().hw(i, j), 0.0);
            EXPECT_EQ(f->hdn(i, j), hb(i, j) + h(i, j));
        }

    // The basin joined to an ocean cell on the edge through a corner.
    hb(2, 2) = -500.0;
    hb(1, 1) = -500.0;
    findwater();
    EXPECT_EQ(hy().maskwater(1, 1), 1);
    EXPECT_EQ(hy().maskwater(2, 2), 1);
    EXPECT_EQ(hy().maskwater(4, 4), 1);
    EXPECT_EQ(hy().maskwater(1, 2), 0);

    // A cell exactly at flotation stops the fill: (2,2) is the only link.
    h(2, 2) = 300.0;
    hb(2, 2) = -(kR * 300.0);
    findwater();
    EXPECT_EQ(hy().maskwater(1, 1), 1);
    EXPECT_EQ(hy().maskwater(2, 2), 0);
    EXPECT_EQ(hy().maskwater(4, 4), 0);
    // A NaN thickness is not ocean either.
    h(2, 2) = std::nan("");
    hb(2, 2) = -500.0;
    findwater();
    EXPECT_EQ(hy().maskwater(2, 2), 0);
    EXPECT_EQ(hy().hw(2, 2), 0.0);
}

TEST_F(OceanMask, PressureSurface) {
    // West half deep ocean, east half land; floating ice, thick ice beyond
    // flotation on an ocean cell, grounded ice on land.
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) hb(i, j) = i <= 4 ? -800.0 : 50.0;
    h(2, 3) = 400.0;
    findwater();
    h(3, 3) = 1000.0;  // thickened to beyond flotation since the fill
    h(6, 3) = 700.0;
    adjustpres();
    EXPECT_EQ(hy().hw(2, 3), 0.0 - (-800.0) - kR * 400.0);
    EXPECT_NEAR(f->hdn(2, 3), (1.0 - kR) * 400.0, 1e-12);
    EXPECT_EQ(hy().hw(3, 3), 0.0);
    EXPECT_EQ(f->hdn(3, 3), -800.0 + 1000.0);
    EXPECT_EQ(f->hdn(6, 3), 750.0);
    EXPECT_EQ(f->hdn(1, 1), 0.0);  // open water: sea level

    // Two land cells listed as water body 2, with water at different levels,
    // are brought to their mean level.
    hy().nlake = 2;
    hy().npoilake(2) = 2;
    hy().indlake(1, 2) = (5 - 1) * 8 + 6;  // cell (6,5)
    hy().indlake(2, 2) = (6 - 1) * 8 + 6;  // cell (6,6)
    hy().hw(6, 5) = 10.0;
    hy().hw(6, 6) = 30.0;
    adjustpres();
    EXPECT_EQ(hy().hw(6, 5), 20.0);
    EXPECT_EQ(hy().hw(6, 6), 20.0);
    EXPECT_EQ(f->hdn(6, 5), 70.0);
    EXPECT_EQ(f->hdn(6, 6), 70.0);
}

TEST_F(OceanMask, NextToOpenOcean) {
    // All ocean, floating ice everywhere except the ice-free cells (5,2) and (2,6).
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            hb(i, j) = -1000.0;
            h(i, j) = 200.0;
        }
    h(5, 2) = 0.0;
    h(2, 6) = 0.0;
    hb(8, 7) = 100.0;  // a land cell with ice next to open water is not flagged
    h(8, 7) = 200.0;
    h(8, 6) = 0.0;
    findwater();
    next2o();
    EXPECT_EQ(hy().ifnexo(5, 2), 1);  // ice-free
    EXPECT_EQ(hy().ifnexo(5, 1), 1);  // edge neighbour ice-free
    EXPECT_EQ(hy().ifnexo(4, 2), 1);
    EXPECT_EQ(hy().ifnexo(5, 3), 1);
    EXPECT_EQ(hy().ifnexo(4, 3), 0);  // only a diagonal neighbour ice-free
    EXPECT_EQ(hy().ifnexo(3, 4), 0);  // surrounded by floating ice
    EXPECT_EQ(hy().ifnexo(2, 5), 1);
    EXPECT_EQ(hy().ifnexo(1, 6), 1);
    EXPECT_EQ(hy().ifnexo(1, 7), 0);
    EXPECT_EQ(hy().maskwater(8, 7), 0);
    EXPECT_EQ(hy().ifnexo(8, 7), 0);
    EXPECT_EQ(hy().ifnexo(9, 1), 0);  // outside the active grid
}

TEST_F(OceanMask, FrontFillInvariantsOnRandomFields) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> dim(5, 20);
        resize(dim(rng), dim(rng));
        const int ni = st->modgridm.ni, nj = st->modgridm.nj;
        std::uniform_real_distribution<double> bed(-600.0, 200.0), ice(0.0, 600.0), u(0.0, 1.0);
        for (int j = 0; j <= 161; ++j)
            for (int i = 0; i <= 161; ++i) {
                hb(i, j) = bed(rng);
                const double c = u(rng);
                h(i, j) = c < 0.4 ? 0.0 : (c < 0.5 ? 3.0 * u(rng) : ice(rng));
            }
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                f->fracgu(i, j) = u(rng);
                f->fracgv(i, j) = u(rng);
            }
        findwater();
        next2o();
        const auto before = std::make_unique<ice::HaloMap<double>>(h);
        setfhedge();
        const auto& fedge = st->modvaskvardyn.fedge;
        int partial = 0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const double e0 = (*before)(i, j), e = h(i, j);
                if (hy().maskwater(i, j) == 0) {
                    EXPECT_EQ(fedge(i, j), 1.0);
                    EXPECT_EQ(hy().hedge(i, j), e0);
                    EXPECT_EQ(e, e0);
                    continue;
                }
                EXPECT_GE(fedge(i, j), 0.0);
                EXPECT_LE(fedge(i, j), 1.0);
                EXPECT_GE(hy().hedge(i, j), e);
                EXPECT_NEAR(fedge(i, j) * hy().hedge(i, j), e, 1e-12 * (1.0 + e));
                if (e != e0) {  // removed: an edge below 1 m, so a thickness below 1 m
                    EXPECT_EQ(e, 0.0);
                    EXPECT_LT(e0, 1.0);
                    EXPECT_EQ(hy().hedge(i, j), 0.0);
                } else if (e > 0.0) {
                    EXPECT_GE(hy().hedge(i, j), 1.0);
                }
                if (fedge(i, j) > 0.0 && fedge(i, j) < 1.0) ++partial;
            }
        if (trial == 0) EXPECT_GT(partial, 0);
    }
}

TEST_F(OceanMask, FrontFedByGroundedIce) {
    // Ocean cell (3,3), ice-free, with grounded ice on land to the west and
    // open water elsewhere; the grounding line lies 0.4 of the way across.
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) hb(i, j) = -1000.0;
    for (int j = 1; j <= 7; ++j) {
        hb(1, j) = hb(2, j) = 10.0;
        h(1, j) = h(2, j) = 500.0;
    }
    f->fracgu(2, 3) = 0.4;
    findwater();
    next2o();
    setfhedge();
    const double E = (0.0 - 0.6 * 10.0 - 0.4 * -1000.0) / kR;
    EXPECT_EQ(hy().hedge(3, 3), E);
    EXPECT_EQ(st->modvaskvardyn.fedge(3, 3), 0.0);
    EXPECT_EQ(hy().hedge(4, 3), 0.0);  // open water beyond
    EXPECT_EQ(st->modvaskvardyn.fedge(4, 3), 0.0);

    // A feeding thickness below 1 m gives no edge.
    f->fracgu(2, 3) = 0.0;
    hb(2, 3) = -0.5;
    h(2, 3) = 500.0;
    findwater();
    ASSERT_EQ(hy().maskwater(2, 3), 0);
    next2o();
    setfhedge();
    EXPECT_EQ(hy().hedge(3, 3), 0.0);
    EXPECT_EQ(st->modvaskvardyn.fedge(3, 3), 0.0);
}

TEST_F(OceanMask, FrontFedByFloatingIce) {
    // All ocean; floating ice of 300 m in the west columns 1..3, the front
    // cells in column 4 with less ice, open water east of them.
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) {
            hb(i, j) = -1000.0;
            h(i, j) = i <= 3 ? 300.0 : 0.0;
        }
    const double r = std::exp(-20000.0 / 100000.0);
    h(4, 2) = 250.0;        // at least r E: full
    h(4, 4) = 100.0;        // partly filled
    h(4, 6) = 0.5;          // thinner than 1 m at the front, fed: keeps its ice in a thicker edge
    h(1, 4) = 0.5;          // thin ice at the domain edge inside the shelf
    findwater();
    next2o();
    ASSERT_EQ(hy().ifnexo(4, 4), 1);
    ASSERT_EQ(hy().ifnexo(3, 4), 0);
    ASSERT_EQ(hy().ifnexo(1, 4), 0);
    setfhedge();
    const auto& fe = st->modvaskvardyn.fedge;
    EXPECT_EQ(fe(4, 2), 1.0);
    EXPECT_EQ(hy().hedge(4, 2), 250.0);
    const double g = 100.0 / (300.0 * r);
    const double G = 300.0 * (1.0 - g) + 300.0 * r * g;
    EXPECT_EQ(hy().hedge(4, 4), G);
    EXPECT_EQ(fe(4, 4), 100.0 / G);
    EXPECT_GT(hy().hedge(4, 6), 1.0);
    EXPECT_EQ(h(4, 6), 0.5);
    // Floating ice thinner than 1 m away from open water is removed.
    EXPECT_EQ(h(1, 4), 0.0);
    EXPECT_EQ(fe(1, 4), 0.0);
    EXPECT_EQ(hy().hedge(1, 4), 0.0);
    // Floating ice away from open water fills its cell.
    EXPECT_EQ(fe(2, 3), 1.0);
    EXPECT_EQ(hy().hedge(2, 3), 300.0);
}

TEST_F(OceanMask, NegativeThicknessKeepsTheFrontValues) {
    for (int j = 0; j <= 161; ++j)
        for (int i = 0; i <= 161; ++i) hb(i, j) = -1000.0;
    findwater();
    next2o();
    h(3, 3) = -2.0;  // after the mask: an undefined thickness in an ice-free sea
    st->modvaskvardyn.fedge(3, 3) = 0.25;
    hy().hedge(3, 3) = 40.0;
    setfhedge();
    EXPECT_EQ(st->modvaskvardyn.fedge(3, 3), 0.25);
    EXPECT_EQ(hy().hedge(3, 3), 40.0);
    EXPECT_EQ(h(3, 3), -2.0);
}

TEST_F(OceanMask, WrongCheckValueStops) {
    struct Case {
        const char* line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {" ERROR:::interface error on findwater call, Icheck:         110\n", [&] { findwater(110); }},
        {" ERROR:::interface error on adjustpres call, Icheck:           1\n", [&] { adjustpres(1); }},
        {" ERROR:::interface error on setfhedge call, Icheck:        -111\n", [&] { setfhedge(-111); }},
    };
    for (const auto& c : cases) {
        const auto r = run_child(c.call);
        EXPECT_EQ(r.status, 154);
        EXPECT_EQ(r.out, c.line);
    }
}

}  // namespace
