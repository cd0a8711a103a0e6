// The implicit thickness step: the Thomas algorithm against a dense solve,
// its small-diagonal guard, conservation of the ice volume on random
// fixtures (closed fronts, grounding-line weights, shelf faces, ocean
// cells), the independence of each line from the lines solved with it,
// the segments, implicit upwind advection by a prescribed
// grounding-line velocity against its closed form, the shallow-ice
// velocities against the flow law, and the face flux on a diagonally sloping
// plane against the shallow-ice closed form, with its linearisation against
// finite differences of that flux.
#include "dynamics/icestep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/dyn_grid.hpp"

namespace {

using ice::ModelState;

// The shared dynamics grid of the kernel tests, with the sliding exponent 3.
std::unique_ptr<ModelState> grid_state(int ni, int nj, double dx = 20000.0) {
    auto st = testsupport::dyn_state(ni, nj, dx);
    st->modbeddrag.powb = 3;
    return st;
}

// One thickness step the way the core calls it.
void step(ModelState& st, double delt) {
    auto& c = st.saved.icedyn;
    auto& d = st.modvaskvardyn;
    auto& w = st.domwork;
    ice::icestep(st, c.H0, c.H1, st.modvaskvarhydrol.maskwater, c.HU0, c.HV0, c.DHSU0, c.DHSV0, c.DFU0, c.DFV0,
                 c.LHSU, c.LHSV, c.S1A0, c.S1B0, c.S2A0, c.S2B0, d.siu, d.siv, st.modvaskvarhydrol.crhu,
                 st.modvaskvarhydrol.crhv, w.ud, w.vd, w.uiz, w.viz, w.ub, w.vb, st.modiceuv.uat, st.modiceuv.vat,
                 c.USCHOOF, c.VSCHOOF, c.FSCHOOFU, c.FSCHOOFV, d.masku, d.maskv, d.muind, d.mvind, c.MEDGEU,
                 c.MEDGEV, delt, 40000.0);
}

double volume(const ModelState& st, const ice::HaloMap<double>& H) {
    double v = 0.0;
    for (int j = 1; j <= st.modgridm.nj; ++j)
        for (int i = 1; i <= st.modgridm.ni; ++i) v += st.modgridm.darea(i, j) * H(i, j);
    return v;
}

// Solves the tridiagonal system densely, with partial pivoting.
std::vector<double> dense_solve(const std::vector<double>& sub, const std::vector<double>& diag,
                                const std::vector<double>& sup, const std::vector<double>& rhs) {
    const std::size_t n = diag.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (std::size_t m = 0; m < n; ++m) {
        a[m][m] = diag[m];
        if (m > 0) a[m][m - 1] = sub[m];
        if (m + 1 < n) a[m][m + 1] = sup[m];
        a[m][n] = rhs[m];
    }
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> x(n);
    for (std::size_t m = n; m-- > 0;) {
        double s = a[m][n];
        for (std::size_t k = m + 1; k < n; ++k) s -= a[m][k] * x[k];
        x[m] = s / a[m][m];
    }
    return x;
}

TEST(TridiaI, EqualsDenseSolve) {
    auto st = grid_state(5, 5);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {1, 2, 3, 7, 160}) {
        SCOPED_TRACE(n);
        std::vector<double> sub(n), diag(n), sup(n), rhs(n), x(n);
        for (int m = 0; m < n; ++m) {
            sub[m] = u(rng);
            sup[m] = u(rng);
            diag[m] = 2.5 + u(rng);  // dominant, as the thickness systems of short steps are
            rhs[m] = 1000.0 * u(rng);
        }
        const auto want = dense_solve(sub, diag, sup, rhs);
        ice::tridia_i(*st, n, sub, diag, sup, rhs, x);
        for (int m = 0; m < n; ++m) EXPECT_NEAR(x[m], want[m], 1e-12 * (1.0 + std::fabs(want[m]))) << m;
    }
}

TEST(TridiaI, TinyDiagonalIsRaisedWithAWarning) {
    auto st = grid_state(5, 5);
    struct Case {
        double d;
        double raised;
        const char* line;
    };
    for (const Case& c : {Case{5e-7, 1e-6, " tridia_i warning: a(  2)=  0.00000050\n"},
                          Case{-5e-7, -1e-6, " tridia_i warning: a(  2)= -0.00000050\n"},
                          Case{0.0, 1e-6, " tridia_i warning: a(  2)=  0.00000000\n"}}) {
        std::vector<double> sub{0.0, 0.0}, diag{1.0, c.d}, sup{0.0, 0.0}, rhs{2.0, 3e-6}, x(2);
        std::string out;
        fio::capture_output(fio::kStdout, &out);
        ice::tridia_i(*st, 2, sub, diag, sup, rhs, x);
        fio::capture_output(fio::kStdout, nullptr);
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(diag[1], c.raised);
        EXPECT_DOUBLE_EQ(x[1], 3e-6 / c.raised);
        EXPECT_EQ(x[0], 2.0);
    }
    fio::reset();
}

// A random marine-like fixture: ice in every inner cell (the core clears the
// outer ring), random masks, shelf unknowns, ocean cells, grounding-line
// weights and calving-front closures. The faces to the empty outer ring
// carry no flow, so every line's segment is the whole line.
void random_fixture(ModelState& st, std::mt19937& rng) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    auto& c = st.saved.icedyn;
    auto& d = st.modvaskvardyn;
    auto& hy = st.modvaskvarhydrol;
    for (int j = 2; j < nj; ++j)
        for (int i = 2; i < ni; ++i) c.H0(i, j) = 50.0 + 2000.0 * u01(rng);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            hy.maskwater(i, j) = u01(rng) < 0.3 ? 1 : 0;
            const double a = 1e-17 * (1.0 + 10.0 * u01(rng));
            c.S1A0(i, j) = 0.25 * a;
            c.S1B0(i, j) = 0.5 * a;
            c.S2A0(i, j) = 0.2 * a;
            c.S2B0(i, j) = 0.333 * a;
        }
    for (int j = 0; j <= nj; ++j)
        for (int i = 0; i <= ni; ++i) {
            const bool uin = i >= 2 && i <= ni - 2 && j >= 2 && j <= nj - 1;
            const bool vin = j >= 2 && j <= nj - 2 && i >= 2 && i <= ni - 1;
            d.masku(i, j) = uin && u01(rng) < 0.9 ? 1 : 0;
            d.maskv(i, j) = vin && u01(rng) < 0.9 ? 1 : 0;
            d.muind(i, j) = d.masku(i, j) && u01(rng) < 0.3 ? 1 : 0;
            d.mvind(i, j) = d.maskv(i, j) && u01(rng) < 0.3 ? 1 : 0;
            c.MEDGEU(i, j) = u01(rng) < 0.15 ? 0 : 1;
            c.MEDGEV(i, j) = u01(rng) < 0.15 ? 0 : 1;
            c.HU0(i, j) = 100.0 + 1500.0 * u01(rng);
            c.HV0(i, j) = 100.0 + 1500.0 * u01(rng);
            c.DHSU0(i, j) = 2e-3 * (u01(rng) - 0.5);
            c.DHSV0(i, j) = 2e-3 * (u01(rng) - 0.5);
            c.DFU0(i, j) = 8927.1 * c.HU0(i, j) * c.DHSU0(i, j);
            c.DFV0(i, j) = 8927.1 * c.HV0(i, j) * c.DHSV0(i, j);
            c.LHSU(i, j) = d.muind(i, j) ? 0.3 * c.DFU0(i, j) : 0.0;
            c.LHSV(i, j) = d.mvind(i, j) ? 0.3 * c.DFV0(i, j) : 0.0;
            d.siu(i, j) = d.muind(i, j) ? 1e10 * u01(rng) : 0.0;
            d.siv(i, j) = d.mvind(i, j) ? 1e10 * u01(rng) : 0.0;
            hy.crhu(i, j) = 1e-15 * u01(rng);
            hy.crhv(i, j) = 1e-15 * u01(rng);
            st.modiceuv.uat(i, j) = 500.0 * (u01(rng) - 0.5);
            st.modiceuv.vat(i, j) = 500.0 * (u01(rng) - 0.5);
            const bool glu = u01(rng) < 0.2, glv = u01(rng) < 0.2;
            c.FSCHOOFU(i, j) = glu ? u01(rng) : 0.0;
            c.FSCHOOFV(i, j) = glv ? u01(rng) : 0.0;
            c.USCHOOF(i, j) = glu ? 800.0 * (u01(rng) - 0.5) : 0.0;
            c.VSCHOOF(i, j) = glv ? 800.0 * (u01(rng) - 0.5) : 0.0;
        }
}

TEST(Icestep, ConservesTheIceVolumeOnRandomFixtures) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto st = grid_state(9 + static_cast<int>(seed), 12);
        st->modbeddrag.powb = static_cast<int>(seed);  // 1..4: the real exponents (powb-1)/2
        random_fixture(*st, rng);
        const double v0 = volume(*st, st->saved.icedyn.H0);
        step(*st, 0.5);
        const double v1 = volume(*st, st->saved.icedyn.H1);
        EXPECT_NEAR(v1, v0, 1e-12 * v0);
        // Something moved.
        double change = 0.0;
        for (int j = 1; j <= st->modgridm.nj; ++j)
            for (int i = 1; i <= st->modgridm.ni; ++i)
                change += std::fabs(st->saved.icedyn.H1(i, j) - st->saved.icedyn.H0(i, j));
        EXPECT_GT(change, 1.0);
        // Closed faces carry no velocity; shelf faces take the solution (the
        // rows with ice, 2..nj-1; the others keep uat as it was).
        for (int j = 2; j < st->modgridm.nj; ++j)
            for (int i = 1; i < st->modgridm.ni; ++i) {
                if (st->modvaskvardyn.masku(i, j) != 1) continue;
                if (st->saved.icedyn.MEDGEU(i, j) == 0) {
                    EXPECT_EQ(st->modiceuv.uat(i, j), 0.0);
                    EXPECT_EQ(st->domwork.ub(i, j), 0.0);
                    EXPECT_EQ(st->domwork.uiz(i, j), 0.0);
                } else if (st->modvaskvardyn.muind(i, j) > 0) {
                    EXPECT_EQ(st->domwork.ub(i, j), st->modiceuv.uat(i, j));
                    EXPECT_EQ(st->domwork.ud(i, j), 0.0);
                } else {
                    EXPECT_EQ(st->modiceuv.uat(i, j), st->domwork.ub(i, j) + st->domwork.ud(i, j));
                }
            }
    }
}

// The lines of a sweep are solved several at a time, the shorter segments
// padded to the longest. Moving the whole fixture by one cell in both
// directions (an empty row and column in front) gives every line other
// partners and other padding; on the uniform grid each line's system is the
// same, so the new thickness and the face velocities must be the same to
// the bit. The ice of each row ends at a random cell and some rows and
// columns have none, so the segments of partners differ in length.
TEST(Icestep, ALineDoesNotDependOnTheLinesSolvedWithIt) {
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int ni = 13 + static_cast<int>(seed), nj = 11 + 2 * static_cast<int>(seed);
        auto a = grid_state(ni, nj);
        random_fixture(*a, rng);
        auto& H = a->saved.icedyn.H0;
        std::uniform_int_distribution<int> end(1, ni - 1);
        for (int j = 2; j < nj; ++j) {
            const int last = j % 5 == 0 ? 1 : end(rng);
            for (int i = last + 1; i < ni; ++i) H(i, j) = 0.0;
        }
        for (int j = 2; j < nj; ++j) H(ni / 2, j) = 0.0;  // a column without ice
        auto b = grid_state(ni + 1, nj + 1);
        const auto shift = [](auto& dst, const auto& src) {
            using A = std::remove_cvref_t<decltype(src)>;
            for (int j = A::lbound(1); j < A::ubound(1); ++j)
                for (int i = A::lbound(0); i < A::ubound(0); ++i) dst(i + 1, j + 1) = src(i, j);
        };
        auto& ca = a->saved.icedyn;
        auto& cb = b->saved.icedyn;
        shift(cb.H0, ca.H0);
        for (auto m : {&ice::IcedynSaved::HU0, &ice::IcedynSaved::HV0,
                       &ice::IcedynSaved::DHSU0, &ice::IcedynSaved::DHSV0, &ice::IcedynSaved::DFU0,
                       &ice::IcedynSaved::DFV0, &ice::IcedynSaved::LHSU, &ice::IcedynSaved::LHSV,
                       &ice::IcedynSaved::USCHOOF, &ice::IcedynSaved::VSCHOOF, &ice::IcedynSaved::FSCHOOFU,
                       &ice::IcedynSaved::FSCHOOFV})
            shift(cb.*m, ca.*m);
        for (auto m : {&ice::IcedynSaved::S1A0, &ice::IcedynSaved::S1B0, &ice::IcedynSaved::S2A0,
                       &ice::IcedynSaved::S2B0})
            shift(cb.*m, ca.*m);
        shift(cb.MEDGEU, ca.MEDGEU);
        shift(cb.MEDGEV, ca.MEDGEV);
        auto& da = a->modvaskvardyn;
        auto& db = b->modvaskvardyn;
        for (auto m : {&ice::ModVaskvardyn::masku, &ice::ModVaskvardyn::maskv, &ice::ModVaskvardyn::muind,
                       &ice::ModVaskvardyn::mvind})
            shift(db.*m, da.*m);
        shift(db.siu, da.siu);
        shift(db.siv, da.siv);
        shift(b->modvaskvarhydrol.maskwater, a->modvaskvarhydrol.maskwater);
        shift(b->modvaskvarhydrol.crhu, a->modvaskvarhydrol.crhu);
        shift(b->modvaskvarhydrol.crhv, a->modvaskvarhydrol.crhv);
        shift(b->modiceuv.uat, a->modiceuv.uat);
        shift(b->modiceuv.vat, a->modiceuv.vat);
        step(*a, 0.5);
        step(*b, 0.5);
        int moved = 0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                ASSERT_EQ(cb.H1(i + 1, j + 1), ca.H1(i, j)) << i << " " << j;
                moved += ca.H1(i, j) != ca.H0(i, j);
            }
        EXPECT_GT(moved, ni * nj / 4);
        const auto& wa = a->domwork;
        const auto& wb = b->domwork;
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                ASSERT_EQ(wb.ud(i + 1, j + 1), wa.ud(i, j)) << i << " " << j;
                ASSERT_EQ(wb.vd(i + 1, j + 1), wa.vd(i, j)) << i << " " << j;
                ASSERT_EQ(b->modiceuv.vat(i + 1, j + 1), a->modiceuv.vat(i, j)) << i << " " << j;
            }
    }
}

TEST(Icestep, AnIceFreeDomainStaysUnchanged) {
    std::mt19937 rng(11);
    auto st = grid_state(8, 8);
    random_fixture(*st, rng);
    st->saved.icedyn.H0.fill(0.0);
    step(*st, 1.0);
    for (int j = 0; j <= 9; ++j)
        for (int i = 0; i <= 9; ++i) EXPECT_EQ(st->saved.icedyn.H1(i, j), 0.0);
}

// One ice cell in the middle spreads only through the faces inside its
// segments: along its row and column to one neighbour each side, and from
// those (through the surface-slope terms of the column sweep) to the corners
// of the 3 x 3 block; nothing reaches further. The ends of a segment carry
// no flux even where the face is active and gets a velocity.
TEST(Icestep, ASingleIceCellSpreadsOnlyWithinItsSegment) {
    auto st = grid_state(9, 9);
    auto& c = st->saved.icedyn;
    auto& d = st->modvaskvardyn;
    c.H0(5, 5) = 1000.0;
    for (int j = 0; j <= 9; ++j)
        for (int i = 0; i <= 9; ++i) {
            c.MEDGEU(i, j) = c.MEDGEV(i, j) = 1;
            d.masku(i, j) = (i >= 1 && i <= 8 && j >= 1) ? 1 : 0;
            d.maskv(i, j) = (j >= 1 && j <= 8 && i >= 1) ? 1 : 0;
            c.HU0(i, j) = c.HV0(i, j) = 500.0;
        }
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) c.S2A0(i, j) = 0.2e-16;
    // Surface falls away from the cell on all four sides, and on beyond the
    // east neighbour.
    c.DHSU0(4, 5) = 0.05;
    c.DHSU0(5, 5) = -0.05;
    c.DHSU0(6, 5) = -0.05;
    c.DHSV0(5, 4) = 0.05;
    c.DHSV0(5, 5) = -0.05;
    for (int j = 0; j <= 9; ++j)
        for (int i = 0; i <= 9; ++i) {
            c.DFU0(i, j) = 8927.1 * c.HU0(i, j) * c.DHSU0(i, j);
            c.DFV0(i, j) = 8927.1 * c.HV0(i, j) * c.DHSV0(i, j);
        }
    step(*st, 1.0);
    EXPECT_NEAR(volume(*st, c.H1), volume(*st, c.H0), 1e-12 * volume(*st, c.H0));
    EXPECT_LT(c.H1(5, 5), 1000.0);
    for (auto [i, j] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_GT(c.H1(i, j), 0.0) << i << "," << j;
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) {
            if (std::abs(i - 5) <= 1 && std::abs(j - 5) <= 1) continue;
            EXPECT_EQ(c.H1(i, j), 0.0) << i << "," << j;
        }
    // Face 6 ends the row segment 4..6: a velocity but no flux into cell 7.
    EXPECT_GT(st->domwork.ud(6, 5), 0.0);
}

// With weight 1 the shallow-ice fluxes vanish at the face and only the
// prescribed velocity moves ice, upwind and implicitly:
// H_l (1 + dt Us wd / area) = H_l0, and the ice leaving l arrives in r.
TEST(Icestep, PrescribedVelocityAdvectsUpwindImplicitly) {
    for (double Us : {300.0, -300.0}) {
        SCOPED_TRACE(Us);
        auto st = grid_state(8, 8);
        auto& c = st->saved.icedyn;
        auto& d = st->modvaskvardyn;
        const int l = Us > 0 ? 4 : 5, r = Us > 0 ? 5 : 4;
        c.H0(l, 4) = 1000.0;
        c.H0(r, 4) = 200.0;
        for (int j = 0; j <= 8; ++j)
            for (int i = 0; i <= 8; ++i) c.MEDGEU(i, j) = c.MEDGEV(i, j) = 1;
        for (int j = 1; j <= 8; ++j)
            for (int i = 1; i <= 8; ++i) c.S2A0(i, j) = 0.2e-16;
        d.masku(4, 4) = 1;
        c.HU0(4, 4) = 600.0;
        c.DHSU0(4, 4) = -0.01;
        c.DFU0(4, 4) = 8927.1 * 600.0 * -0.01;
        st->modvaskvarhydrol.crhu(4, 4) = 1e-14;
        c.FSCHOOFU(4, 4) = 1.0;
        c.USCHOOF(4, 4) = Us;
        const double dt = 2.0, wd = 20000.0, area = 4e8;
        step(*st, dt);
        const double Hl = 1000.0 / (1.0 + dt * std::fabs(Us) * wd / area);
        EXPECT_NEAR(c.H1(l, 4), Hl, 1e-9);
        EXPECT_NEAR(c.H1(r, 4), 200.0 + (1000.0 - Hl), 1e-9);
        EXPECT_EQ(st->domwork.ub(4, 4), Us);
        EXPECT_EQ(st->domwork.ud(4, 4), 0.0);
    }
}

// A grounded slab of uniform flow factor a = 1e-16 Pa-3 yr-1, 1000 m thick,
// under a driving stress of 1e5 Pa: the deformational depth average of the
// flow law is 2 a tau^3 h / 5 = 40 m/yr against the slope; with the column
// integral of the tables (S2A(0) = 0.19999997 a) to a relative 1.5e-7. The
// sliding law gives crh tau^powb; a weight w scales both by 1 - w and adds
// w times the prescribed velocity.
TEST(Icestep, ShallowIceVelocitiesFollowTheFlowLaw) {
    struct Case {
        int powb;
        double crh, w, Us;
        double want_ud, want_ub;
    };
    const double tau = 1e5;
    auto st = grid_state(6, 6);
    for (const Case& k : {Case{3, 0.0, 0.0, 0.0, -40.0, 0.0}, Case{3, 1e-14, 0.0, 0.0, -40.0, -10.0},
                          Case{1, 1e-4, 0.0, 0.0, -40.0, -10.0}, Case{2, 1e-9, 0.0, 0.0, -40.0, -10.0},
                          Case{3, 1e-14, 0.25, 400.0, -30.0, 0.25 * 400.0 - 0.75 * 10.0}}) {
        SCOPED_TRACE(k.powb);
        st->modbeddrag.powb = k.powb;
        auto& c = st->saved.icedyn;
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 6; ++i) {
                c.H0(i, j) = 1000.0;
                c.S1A0(i, j) = 0.25e-16;
                c.S2A0(i, j) = 0.19999997e-16;
            }
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 6; ++i) c.MEDGEU(i, j) = c.MEDGEV(i, j) = 1;
        st->modvaskvardyn.masku(3, 3) = 1;
        c.HU0(3, 3) = 1000.0;
        c.DHSU0(3, 3) = tau / (8927.1 * 1000.0);
        c.DFU0(3, 3) = tau;
        st->modvaskvarhydrol.crhu(3, 3) = k.crh;
        c.FSCHOOFU(3, 3) = k.w;
        c.USCHOOF(3, 3) = k.Us;
        step(*st, 1.0);
        EXPECT_NEAR(st->domwork.ud(3, 3), k.want_ud, 40.0 * 1.6e-7);
        EXPECT_NEAR(st->domwork.ub(3, 3), k.want_ub, 1e-9);
        EXPECT_DOUBLE_EQ(st->modiceuv.uat(3, 3), st->domwork.ub(3, 3) + st->domwork.ud(3, 3));
        // Surface minus base velocity of the profile: -2 tau h tau^2 S1A.
        EXPECT_NEAR(st->domwork.uiz(3, 3), -2.0 * tau * 1000.0 * tau * tau * 0.25e-16, 1e-9);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The face flux on a plane surface that slopes along a diagonal, so that the
// stress and the slope across the face are not 0: a line of five cells of
// uniform thickness, either one row (u faces, the row sweep) or one column
// (v faces, the column sweep), whose face coefficients the step leaves in
// its line arrays. The flux is checked against the shallow-ice closed form
// and its linearisation against finite differences of that closed form.

namespace plane {

constexpr double kRhoG = 8927.1;
constexpr double kFloatMove = 0.11478599221789887;  // 1 - 910/1028
constexpr double kH = 1000.0;                       // m, every cell
constexpr double kA = 1e-16;                        // Pa-3 yr-1, uniform flow factor
constexpr double kDx = 20000.0;
constexpr int kFace = 2;  // the face looked at, between cells 2 and 3 of the line
constexpr int kPowb = 2;

// One face of the fixture: the slopes along and across it, and what else
// meets there.
struct FaceCase {
    const char* name;
    bool vface;     // the v face of a column, else the u face of a row
    double along;   // surface slope along the face normal
    double across;  // surface slope across it
    double crh;     // sliding coefficient (shallow-ice faces)
    double w, Us;   // grounding-line weight and prescribed velocity
    bool ocean_r;   // the cell after the face is an ocean cell
    bool unknown;   // the face carries a shelf-flow unknown...
    double si;      // ...with this squared membrane stress (Pa2)
    double ushelf;  // ...and this shelf-flow velocity
};

// The shallow-ice flux per unit width along the face normal (m2/yr) of a
// column of thickness h under the surface slopes (sx along, sy across), for
// the flow law of exponent 3, eps = A (tau_e^2 + si) tau, of a uniform
// factor A, integrated over the depth:
//   q = -(2A/5) (rho g)^3 h^5 |grad s|^2 sx - (2A/3) si rho g h^3 sx,
// plus the sliding flux h u_b with u_b = -crh |tau_b|^(p-1) tau_bx and
// tau_b = rho g h grad s; all scaled by 1 - w.
double sia_flux(const FaceCase& c, double h, double sx, double sy) {
    const double g2 = sx * sx + sy * sy;
    const double def = -(2.0 * kA / 5.0) * std::pow(kRhoG, 3) * std::pow(h, 5) * g2 * sx -
                       (2.0 * kA / 3.0) * c.si * kRhoG * std::pow(h, 3) * sx;
    const double slide = c.unknown ? 0.0 : -c.crh * std::pow(kRhoG * h, kPowb) * std::pow(g2, (kPowb - 1) / 2.0) * sx * h;
    return (1.0 - c.w) * (def + slide);
}

// The whole flux through the face (m3/yr) when the two cells hold Hl and
// Hr: the face thickness is their mean, the slope along the face moves by
// the surface change (all of a thickness change on land, 1 - 910/1028 of it
// on an ocean cell) and the slope across stays; the upwind part carries the
// prescribed or the shelf-flow velocity.
double face_flux(const FaceCase& c, double Hl, double Hr) {
    const double fr = c.ocean_r ? kFloatMove : 1.0;
    const double h = 0.5 * (Hl + Hr);
    const double sx = c.along + (fr * (Hr - kH) - (Hl - kH)) / kDx;
    const double uup = c.unknown ? c.ushelf : c.w * c.Us;
    return kDx * (sia_flux(c, h, sx, c.across) + (uup > 0.0 ? uup * Hl : uup * Hr));
}

// The five-cell line with every face of the plane: thickness, slopes and
// driving stress at all faces of both directions (the four faces around a
// face give its stress and slope across).
std::unique_ptr<ModelState> line_state(const FaceCase& c) {
    auto st = c.vface ? testsupport::dyn_state(1, 5, kDx) : testsupport::dyn_state(5, 1, kDx);
    st->modbeddrag.powb = kPowb;
    auto& s = st->saved.icedyn;
    auto& d = st->modvaskvardyn;
    const double sxu = c.vface ? c.across : c.along;  // slope along i
    const double syv = c.vface ? c.along : c.across;  // slope along j
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i) {
            s.HU0(i, j) = s.HV0(i, j) = kH;
            s.DHSU0(i, j) = sxu;
            s.DHSV0(i, j) = syv;
            s.DFU0(i, j) = kRhoG * kH * sxu;
            s.DFV0(i, j) = kRhoG * kH * syv;
            s.MEDGEU(i, j) = s.MEDGEV(i, j) = 1;
            st->modvaskvarhydrol.crhu(i, j) = st->modvaskvarhydrol.crhv(i, j) = c.crh;
        }
    for (int k = 1; k <= 5; ++k) {
        const int i = c.vface ? 1 : k, j = c.vface ? k : 1;
        s.H0(i, j) = kH;
        // Column integrals of a uniform factor: int_z^1 zeta^3 = (1 - z^4)/4,
        // int_z^1 zeta = (1 - z^2)/2, and over the column 1/4, 1/2, 1/5, 1/3.
        s.S1A0(i, j) = kA / 4.0;
        s.S1B0(i, j) = kA / 2.0;
        s.S2A0(i, j) = kA / 5.0;
        s.S2B0(i, j) = kA / 3.0;
        if (k <= 4) (c.vface ? d.maskv(i, j) : d.masku(i, j)) = 1;
    }
    const int fi = c.vface ? 1 : kFace, fj = c.vface ? kFace : 1;
    if (c.ocean_r) st->modvaskvarhydrol.maskwater(c.vface ? 1 : kFace + 1, c.vface ? kFace + 1 : 1) = 1;
    (c.vface ? s.FSCHOOFV : s.FSCHOOFU)(fi, fj) = c.w;
    (c.vface ? s.VSCHOOF : s.USCHOOF)(fi, fj) = c.Us;
    if (c.unknown) {
        (c.vface ? d.mvind : d.muind)(fi, fj) = 1;
        (c.vface ? d.siv : d.siu)(fi, fj) = c.si;
        (c.vface ? st->modiceuv.vat : st->modiceuv.uat)(fi, fj) = c.ushelf;
    }
    return st;
}

const FaceCase kCases[] = {
    {"u face, sliding", false, 2.0e-3, -1.5e-3, 1e-9, 0.0, 0.0, false, false, 0.0, 0.0},
    {"v face, sliding", true, -1.2e-3, 2.5e-3, 1e-9, 0.0, 0.0, false, false, 0.0, 0.0},
    {"u face, grounding line", false, -1.8e-3, 1.1e-3, 2e-9, 0.3, -250.0, true, false, 0.0, 0.0},
    {"v face, grounding line", true, 1.4e-3, -2.2e-3, 2e-9, 0.3, 250.0, true, false, 0.0, 0.0},
    {"u face, shelf flow", false, 1.5e-3, 2.0e-3, 0.0, 0.0, 0.0, false, true, 4e9, 180.0},
    {"v face, shelf flow", true, -2.0e-3, -1.0e-3, 0.0, 0.0, 0.0, true, true, 4e9, -180.0},
};

}  // namespace plane

// The six cases stepped once (dt = 1 yr) for both tests.
class IcestepPlane : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const plane::FaceCase& c : plane::kCases) {
            states().push_back(plane::line_state(c));
            step(*states().back(), kDt);
        }
    }
    static void TearDownTestSuite() { states().clear(); }
    static std::vector<std::unique_ptr<ModelState>>& states() {
        static std::vector<std::unique_ptr<ModelState>> s;
        return s;
    }
    static constexpr double kDt = 1.0;
};

TEST_F(IcestepPlane, FaceFluxIsTheShallowIceClosedForm) {
    using namespace plane;
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
        const FaceCase& c = kCases[n];
        SCOPED_TRACE(c.name);
        ModelState* st = states()[n].get();
        const auto& s = st->saved.icestep;
        // The flux of the face's coefficients at the start thickness: the
        // linear terms vanish there, what is left is the start flux.
        const double f_l = s.FACFLOAT(kFace), f_r = s.FACFLOAT(kFace + 1);
        const double Hl = s.HOLD1(kFace), Hr = s.HOLD1(kFace + 1);
        const double flux = s.FLUX(kFace) - s.E(kFace) - 0.5 * s.F(kFace) * (Hl + Hr) -
                            s.G(kFace) * (f_r * Hr - f_l * Hl) + s.UBSP(kFace) * Hl + s.UBSM(kFace) * Hr;
        const double want = face_flux(c, kH, kH);
        EXPECT_NEAR(flux, want, 1e-12 * std::fabs(want));
        EXPECT_NEAR(s.FLUX(kFace), kDx * sia_flux(c, kH, c.along, c.across),
                    1e-12 * std::fabs(kDx * sia_flux(c, kH, c.along, c.across)));
        EXPECT_EQ(f_r, c.ocean_r ? kFloatMove : 1.0);

        // The face velocities: the deformational part is the flux over the
        // thickness; the sliding part the sliding law blended with the
        // prescribed velocity, or the shelf-flow velocity; the surface
        // minus base velocity of the profile, -(A/2) (rho g h)^3 |grad s|^2
        // sx h - A si rho g h^2 sx, the vertical integral of the shear rate
        // 2 A (tau_e^2 + si) tau_xz.
        const int fi = c.vface ? 1 : kFace, fj = c.vface ? kFace : 1;
        const auto& w = st->domwork;
        const double ud = c.vface ? w.vd(fi, fj) : w.ud(fi, fj);
        const double ub = c.vface ? w.vb(fi, fj) : w.ub(fi, fj);
        const double uiz = c.vface ? w.viz(fi, fj) : w.uiz(fi, fj);
        const double uat = c.vface ? st->modiceuv.vat(fi, fj) : st->modiceuv.uat(fi, fj);
        const double g2 = c.along * c.along + c.across * c.across;
        const double tx = kRhoG * kH * c.along;
        const double def = -(2.0 * kA / 5.0) * std::pow(kRhoG, 3) * std::pow(kH, 4) * g2 * c.along -
                           (2.0 * kA / 3.0) * c.si * kRhoG * kH * kH * c.along;
        const double want_uiz = -0.5 * kA * std::pow(kRhoG * kH, 3) * g2 * c.along * kH - kA * c.si * tx * kH;
        EXPECT_NEAR(uiz, want_uiz, 1e-12 * std::fabs(want_uiz));
        if (c.unknown) {
            EXPECT_EQ(ud, 0.0);
            EXPECT_EQ(ub, c.ushelf);
            EXPECT_EQ(uat, c.ushelf);
        } else {
            const double slide = -c.crh * std::pow(kRhoG * kH, kPowb) * std::pow(g2, (kPowb - 1) / 2.0) * c.along;
            EXPECT_NEAR(ud, (1.0 - c.w) * def, 1e-12 * std::fabs(def));
            EXPECT_NEAR(ub, (1.0 - c.w) * slide + c.w * c.Us, 1e-12 * (std::fabs(slide) + std::fabs(c.Us)));
            EXPECT_DOUBLE_EQ(uat, ub + ud);
        }
    }
}

// The linearisation of the face flux in the thickness of its two cells
// (through the face thickness, with the stress across the face growing with
// it, and through the slope along the face) against central differences of
// the closed form; the new thickness of the line satisfies the flux form
// of its coefficients.
TEST_F(IcestepPlane, LinearisationIsTheDerivativeOfTheFaceFlux) {
    using namespace plane;
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
        const FaceCase& c = kCases[n];
        SCOPED_TRACE(c.name);
        const ModelState* st = states()[n].get();
        const double dt = kDt;
        const auto& s = st->saved.icestep;
        const double f_l = s.FACFLOAT(kFace), f_r = s.FACFLOAT(kFace + 1);
        const double dflux_l = -0.5 * s.F(kFace) + f_l * s.G(kFace) + s.UBSP(kFace);
        const double dflux_r = -0.5 * s.F(kFace) - f_r * s.G(kFace) + s.UBSM(kFace);
        const double d = 1e-3;
        const double fd_l = (face_flux(c, kH + d, kH) - face_flux(c, kH - d, kH)) / (2.0 * d);
        const double fd_r = (face_flux(c, kH, kH + d) - face_flux(c, kH, kH - d)) / (2.0 * d);
        const double scale = std::fabs(fd_l) + std::fabs(fd_r);
        EXPECT_NEAR(dflux_l, fd_l, 1e-8 * scale);
        EXPECT_NEAR(dflux_r, fd_r, 1e-8 * scale);
        // The slope terms dominate, but the face-thickness terms are
        // resolved: some 1e-2 of the derivatives, 1e6 times the tolerance.
        EXPECT_GT(0.5 * std::fabs(s.F(kFace)), 1e-3 * scale);

        // Each cell k of the line: H(k) + dt/a (flux(k) - flux(k-1)) equals
        // its start thickness, with the flux of the coefficients at the new
        // thickness (faces 0 and 5 close the segment).
        const auto flux_at = [&](int k) {
            if (k < 1 || k > 4) return 0.0;
            const double Hl = s.HNEW1(k), Hr = s.HNEW1(k + 1);
            return s.FLUX(k) - s.E(k) - 0.5 * s.F(k) * (Hl + Hr) - s.G(k) * (s.FACFLOAT(k + 1) * Hr - s.FACFLOAT(k) * Hl) +
                   s.UBSP(k) * Hl + s.UBSM(k) * Hr;
        };
        for (int k = 1; k <= 5; ++k) {
            const double lhs = s.HNEW1(k) + dt / (kDx * kDx) * (flux_at(k) - flux_at(k - 1));
            EXPECT_NEAR(lhs, kH, 1e-9) << k;
            const int i = c.vface ? 1 : k, j = c.vface ? k : 1;
            EXPECT_EQ(st->saved.icedyn.H1(i, j), s.HNEW1(k)) << k;
        }
    }
}
