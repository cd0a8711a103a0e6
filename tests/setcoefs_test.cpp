// Effective viscosity and basal drag: the strain-rate invariants of uniform
// stretching, simple shear and vertical shear worked out by hand, the
// motionless floor, the drag of grounded, floating, pinned and partly
// grounded faces (finite for a sliding coefficient of 0), the faces with a
// shelf-flow unknown, the coefficients that the equations of a few unknowns
// read against those of every face an unknown, the heating of the last pass,
// a second pass, the sliding factors kept between calls, and the pinning
// fraction against the Gaussian tail it approximates.
#include "dynamics/setcoefs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dynamics/basecoef.hpp"
#include "dynamics/shelfrows.hpp"
#include "support/dyn_grid.hpp"

namespace {

using testsupport::dyn_state;

constexpr int kNi = 8, kNj = 7;
constexpr double kDx = 20000.0;

struct Inputs {
    ice::CellMap<double> coef1, heath, arhap, hbsd, hw, sih;
    ice::FaceMap<double> coef2, coefbu, coefbv, ua, va, ud, vd, fracgu, fracgv, uiz, viz, siu, siv, hu, hv, crhu,
        crhv;
    ice::CellMap<ice::i32> maskh;
    ice::FaceMap<ice::i32> masku, maskv, muind, mvind, maskc;
    ice::HaloMap<double> h;
};

class Setcoefs : public ::testing::Test {
protected:
    void SetUp() override {
        // Every cell 1000 m of ice on a grounded bed, every face active.
        auto& x = *in;
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                x.maskh(i, j) = 1;
                x.arhap(i, j) = 4e-6;
                x.h(i, j) = 1000.0;
                x.hbsd(i, j) = 50.0;
            }
        for (int j = 0; j <= 160; ++j)
            for (int i = 0; i <= 160; ++i) {
                x.hu(i, j) = x.hv(i, j) = 1000.0;
                x.crhu(i, j) = x.crhv(i, j) = 1e-9;
                x.fracgu(i, j) = x.fracgv(i, j) = 1.0;
            }
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi - 1; ++i) x.masku(i, j) = 1;
        for (int j = 1; j <= kNj - 1; ++j)
            for (int i = 1; i <= kNi; ++i) x.maskv(i, j) = 1;
        for (int j = 1; j <= kNj - 1; ++j)
            for (int i = 1; i <= kNi - 1; ++i) x.maskc(i, j) = 1;
        every_face_an_unknown(x);
    }
    // Every active face with a shelf-flow unknown: every coefficient is then
    // read by some equation.
    static void every_face_an_unknown(Inputs& x) {
        int n = 0;
        x.muind.fill(0);
        x.mvind.fill(0);
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                if (x.masku(i, j) == 1) x.muind(i, j) = ++n;
                if (x.maskv(i, j) == 1) x.mvind(i, j) = ++n;
            }
    }
    std::unique_ptr<ice::ModelState> st = dyn_state(kNi, kNj, kDx);
    std::unique_ptr<Inputs> in = std::make_unique<Inputs>();
    void run(int pass = 1, bool heating = true) { run_on(*st, *in, pass, heating); }
    // One pass, then (as the core does after its last pass) the heating.
    static void run_on(ice::ModelState& s, Inputs& x, int pass, bool heating = true) {
        ice::setcoefs(s, x.coef1, x.coef2, x.coefbu, x.coefbv, x.maskh, x.arhap, x.h, x.hbsd, x.hw, x.masku, x.maskv,
                      x.ua, x.va, x.ud, x.vd, x.fracgu, x.fracgv, x.uiz, x.viz, x.sih, x.siu, x.siv, x.hu, x.hv,
                      x.crhu, x.crhv, x.muind, x.mvind, x.maskc, pass);
        if (heating) ice::setcoefs_heating(s, x.heath, x.sih, x.maskh, x.arhap);
    }
    const ice::SetcoefsSaved& w() const { return st->saved.setcoefs; }
    // Grounded drag of the sliding law for a sliding speed u.
    double grounded_drag(double crh, double u) const {
        const double p = st->modbeddrag.powb;
        return std::max(std::pow(crh, -1.0 / p) * std::pow(std::max(u * u, 0.09), -(1.0 - 1.0 / p) / 2.0), 0.001);
    }
};

TEST_F(Setcoefs, MotionlessFieldTakesTheFloors) {
    in->h(3, 3) = 0.004;  // thinner than 0.01 m, still on the ice mask
    in->maskh(8, 7) = 0;  // a cell off the mask
    run();
    const double gmin = st->modvaskgrid.gmin;
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            if (i == 8 && j == 7) continue;
            EXPECT_EQ(w().VISC(i, j), 0.5 / std::cbrt(gmin));
            const double h = (i == 3 && j == 3) ? 0.01 : 1000.0;
            EXPECT_EQ(in->coef1(i, j), 2.0 * w().VISC(i, j) * h / 4e-6);
            EXPECT_EQ(in->heath(i, j), 0.0);
            EXPECT_EQ(in->sih(i, j), 0.0);
        }
    EXPECT_EQ(in->coef1(8, 7), 0.0);
    EXPECT_EQ(w().VISC(8, 7), 0.0);
    EXPECT_NEAR(in->coef2(5, 5), 0.5 * in->coef1(5, 5), 1e-15 * in->coef1(5, 5));
    EXPECT_EQ(in->coef2(kNi, 1), 0.0);
    const double floor = std::max(std::pow(1e-9, -0.5) * std::pow(0.09, -0.25), 0.001);
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi - 1; ++i) EXPECT_EQ(in->coefbu(i, j), floor);
    EXPECT_EQ(in->coefbv(4, 6), floor);
    EXPECT_EQ(in->coefbu(kNi, 1), 0.0);
    EXPECT_EQ(w().ZPOW2, -0.25);
}

TEST_F(Setcoefs, StrainRateInvariantsWorkedOutByHand) {
    // Uniform stretching u = e x with compression v = -e y: exx = e,
    // eyy = -e, exx^2 + exx eyy + eyy^2 = e^2 in every cell, no shear.
    const double e = 1e-3;
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = e * kDx * i;
            in->va(i, j) = -e * kDx * j;
        }
    run();
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            EXPECT_DOUBLE_EQ(w().G1(i, j), e * e);
            EXPECT_EQ(w().G2(i, j), 0.0);
            EXPECT_DOUBLE_EQ(w().VISC(i, j), 0.5 / std::cbrt(e * e));
            EXPECT_DOUBLE_EQ(in->heath(i, j), 2.0 * std::pow(e * e, 2.0 / 3.0) / 4e-6);
            // Membrane stress 2 nu e / arhap.
            const double tau = 2.0 * w().VISC(i, j) / 4e-6;
            EXPECT_DOUBLE_EQ(in->sih(i, j), e * e * tau * tau);
        }

    // Simple shear u = g y: the squared shear strain rate (g/2)^2 at the
    // corners, and in the cells whose four corners hold ice.
    const double gs = 2e-4;
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = gs * kDx * j;
            in->va(i, j) = 0.0;
        }
    run();
    for (int j = 1; j <= kNj - 1; ++j)
        for (int i = 1; i <= kNi - 1; ++i) EXPECT_DOUBLE_EQ(w().G2C(i, j), 0.25 * gs * gs);
    for (int j = 2; j <= kNj - 1; ++j)
        for (int i = 2; i <= kNi - 1; ++i) {
            EXPECT_EQ(w().G1(i, j), 0.0);
            EXPECT_DOUBLE_EQ(w().G2(i, j), 0.25 * gs * gs);
        }
    EXPECT_DOUBLE_EQ(w().G2(1, 1), 0.25 * 0.25 * gs * gs);  // one corner of four inside the mask

    // Vertical shear: uiz / hu at every u face, so (uiz/h)^2 / 4 in the
    // cells with both u faces active, and half of that mean at the edges.
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = 0.0;
            in->uiz(i, j) = 30.0;
        }
    run();
    const double d = 30.0 / 1000.0;
    EXPECT_DOUBLE_EQ(w().G3(4, 4), 0.25 * d * d);
    EXPECT_DOUBLE_EQ(w().G3(1, 4), 0.25 * (0.5 * d) * (0.5 * d));
    EXPECT_DOUBLE_EQ(w().VISC(4, 4), 0.5 / std::cbrt(0.25 * d * d));
    EXPECT_EQ(in->heath(4, 4), 0.0);  // the heating takes the horizontal strain only
}

TEST_F(Setcoefs, RowsOfAnOddNumberOfCells) {
    // Neighbours along a row are worked out two by two, the last one of an
    // odd row alone: every cell and face of a 7 x 5 grid, by hand as above.
    constexpr int ni = 7, nj = 5;
    auto s = dyn_state(ni, nj, kDx);
    auto x = std::make_unique<Inputs>();
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            x->maskh(i, j) = 1;
            x->arhap(i, j) = 4e-6;
            x->h(i, j) = 1000.0;
            if (i < ni) x->masku(i, j) = 1;
            if (j < nj) x->maskv(i, j) = 1;
            if (i < ni && j < nj) x->maskc(i, j) = 1;
        }
    const double e = 1e-3, gs = 2e-4;
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            x->ua(i, j) = e * kDx * i + gs * kDx * j;  // stretching and simple shear
            x->va(i, j) = -e * kDx * j;
            x->hu(i, j) = x->hv(i, j) = 1000.0;
            x->uiz(i, j) = x->viz(i, j) = 30.0;
        }
    run_on(*s, *x, 1);
    const auto& w = s->saved.setcoefs;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) EXPECT_DOUBLE_EQ(w.G1(i, j), e * e) << i << "," << j;
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni - 1; ++i) EXPECT_DOUBLE_EQ(w.G2C(i, j), 0.25 * gs * gs) << i << "," << j;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni - 1; ++i) EXPECT_EQ(w.DUIZ(i, j), 30.0 / 1000.0) << i << "," << j;
    for (int j = 1; j <= nj - 1; ++j)
        for (int i = 1; i <= ni; ++i) EXPECT_EQ(w.DVIZ(i, j), 30.0 / 1000.0) << i << "," << j;
    EXPECT_EQ(w.G1(ni + 1, 1), 0.0);
    EXPECT_EQ(w.DUIZ(ni, 1), 0.0);
    EXPECT_EQ(w.DVIZ(1, nj), 0.0);
}

TEST_F(Setcoefs, DragOfGroundedFloatingPinnedAndPartlyGroundedFaces) {
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = 120.0;
            in->ud(i, j) = 20.0;  // sliding 100 m/yr in x
        }
    // Row 2: floating faces with a deep water column; row 3 floating over a
    // shallow one (pinned); row 4 partly grounded over deep water.
    for (int i = 1; i <= kNi; ++i) {
        in->hw(i, 2) = 400.0;
        in->hw(i, 3) = 1e-7;
        in->hw(i, 4) = 400.0;
        in->hw(i, 5) = 50.0;
    }
    for (int i = 1; i <= kNi - 1; ++i) {
        in->fracgu(i, 2) = 0.0;
        in->fracgu(i, 3) = 0.0;
        in->fracgu(i, 4) = 0.3;
        in->fracgu(i, 5) = 0.0;
    }
    in->masku(2, 6) = 0;
    run();
    const double beta = grounded_drag(1e-9, 100.0);
    EXPECT_NEAR(in->coefbu(3, 1), beta, 1e-12 * beta);
    EXPECT_EQ(in->coefbu(3, 2), 0.001);
    EXPECT_NEAR(in->coefbu(3, 3), beta, 1e-5 * beta);  // pinned almost wholly
    EXPECT_LT(in->coefbu(3, 3), in->coefbu(3, 1));
    EXPECT_EQ(in->coefbu(3, 4), in->coefbu(3, 1));
    double fpin = 0.0;
    ice::fracpin(fpin, 50.0, 50.0);
    EXPECT_GT(fpin, 0.1);
    EXPECT_LT(fpin, 0.2);
    EXPECT_NEAR(in->coefbu(3, 5), (1.0 - fpin) * 0.001 + fpin * in->coefbu(3, 1), 1e-12 * beta);
    EXPECT_EQ(in->coefbu(2, 6), 0.0);
    // The v faces see the same sliding speed, from the mean of the four u faces.
    EXPECT_NEAR(in->coefbv(3, 5), in->coefbu(3, 1), 1e-12 * beta);

    // With the sliding exponent 1 the drag is 1/crh at any speed.
    st->modbeddrag.powb = 1;
    run();
    EXPECT_EQ(in->coefbu(3, 1), 1.0 / 1e-9);
    EXPECT_EQ(w().ZPOW2, -0.0);
}

TEST_F(Setcoefs, NoSlidingCoefficientGivesAFiniteDrag) {
    in->crhu(1, 1) = 0.0;
    in->crhu(2, 1) = -3.0;
    in->crhu(3, 1) = std::numeric_limits<double>::quiet_NaN();
    in->crhu(4, 1) = ice::crhmin(2);
    for (int i = 1; i <= kNi; ++i) in->hw(i, 1) = 10.0;  // with a floating face among them
    in->fracgu(1, 1) = 0.0;
    in->crhv(1, 1) = 0.0;
    run();
    const double cmin = grounded_drag(ice::crhmin(2), 0.0);
    EXPECT_TRUE(std::isfinite(cmin));
    EXPECT_EQ(in->coefbu(4, 1), cmin);
    EXPECT_EQ(in->coefbu(2, 1), cmin);
    EXPECT_EQ(in->coefbu(3, 1), cmin);
    EXPECT_EQ(in->coefbv(1, 1), cmin);
    double fpin = 0.0;
    ice::fracpin(fpin, 10.0, 50.0);
    EXPECT_EQ(in->coefbu(1, 1), (1.0 - fpin) * 0.001 + fpin * cmin);
}

TEST_F(Setcoefs, MembraneStressAtShelfFlowFacesOnly) {
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) in->ua(i, j) = 1e-3 * kDx * i * i;  // stretching that grows eastward
    in->muind.fill(0);
    in->mvind.fill(0);
    in->muind(3, 2) = 1;
    in->mvind(3, 2) = 2;
    run();
    EXPECT_GT(in->sih(3, 2), 0.0);
    EXPECT_EQ(in->siu(3, 2), 0.5 * (in->sih(3, 2) + in->sih(4, 2)));
    EXPECT_EQ(in->siv(3, 2), 0.5 * (in->sih(3, 2) + in->sih(3, 3)));
    EXPECT_EQ(in->siu(4, 2), 0.0);
    EXPECT_EQ(in->siv(3, 3), 0.0);
}

// A flow field with stretching, shear, vertical shear and sliding that
// differ from cell to cell and face to face, over floating, pinned and
// grounded faces.
void varied_flow(Inputs& x) {
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            x.ua(i, j) = 30.0 * i + 4.0 * j * j - 0.7 * i * j;
            x.va(i, j) = -12.0 * j + 1.5 * i * i + 0.3 * i * j;
            x.ud(i, j) = 0.1 * x.ua(i, j);
            x.vd(i, j) = 0.2 * x.va(i, j);
            x.uiz(i, j) = 3.0 + (i * 7 + j * 3) % 5;
            x.viz(i, j) = -2.0 + (i * 5 + j) % 4;
        }
    for (int i = 1; i <= kNi; ++i) {
        x.hw(i, 5) = 400.0;
        x.hw(i, 6) = 20.0;
    }
    for (int i = 1; i <= kNi - 1; ++i) x.fracgu(i, 5) = x.fracgu(i, 6) = 0.0;
    for (int i = 1; i <= kNi; ++i) x.fracgv(i, 5) = 0.0;
}

TEST_F(Setcoefs, EquationsOfAFewUnknownsReadTheCoefficientsOfEveryFaceAnUnknown) {
    varied_flow(*in);
    in->maskh(6, 3) = 0;  // an empty cell beside some of the faces
    // Its faces carry no flow, but for the one out of the ice west of it.
    in->masku(6, 3) = in->maskv(6, 3) = in->maskv(6, 2) = 0;
    in->maskc(5, 2) = in->maskc(6, 2) = in->maskc(5, 3) = in->maskc(6, 3) = 0;
    every_face_an_unknown(*in);
    auto all = std::make_unique<Inputs>(*in);
    auto sall = dyn_state(kNi, kNj, kDx);
    run_on(*sall, *all, 1);
    struct Face {
        bool u;
        int i, j;
    };
    struct Case {
        const char* what;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {"one u face", {{true, 3, 4}}},
        {"one v face", {{false, 4, 3}}},
        {"faces on the first and last rows and columns", {{true, 1, 1}, {false, 1, 1}, {true, kNi - 1, kNj},
                                                          {false, kNi, kNj - 1}, {true, 1, kNj}, {false, kNi, 1}}},
        {"faces next to the empty cell", {{true, 5, 3}, {true, 6, 2}, {false, 5, 3}, {true, 5, 4}, {false, 7, 3}}},
        {"a floating and pinned patch", {{true, 2, 5}, {true, 3, 5}, {false, 2, 5}, {false, 3, 5}, {true, 2, 6},
                                         {true, 3, 6}, {false, 3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto x = std::make_unique<Inputs>(*in);
        x->muind.fill(0);
        x->mvind.fill(0);
        int n = 0;
        for (const auto& f : c.faces) (f.u ? x->muind : x->mvind)(f.i, f.j) = ++n;
        auto s = dyn_state(kNi, kNj, kDx);
        // A first pass with other velocities, so that nothing of it may
        // stay behind in the second.
        for (double& u : x->ua.flat()) u *= -0.5;
        run_on(*s, *x, 1, false);
        x->ua = in->ua;
        run_on(*s, *x, 2);
        const auto& g = s->modgridm;
        const ice::ShelfFields fx{x->ua,   x->va,     x->fracgu, x->fracgv, x->hu, x->hv,
                                  x->hu,   x->hv,     x->coef1,  x->coef2,  x->coefbu, x->coefbv,
                                  x->ud,   x->vd,     x->muind,  x->mvind};
        const ice::ShelfFields fa{all->ua, all->va,   all->fracgu, all->fracgv, all->hu, all->hv,
                                  all->hu, all->hv,   all->coef1,  all->coef2,  all->coefbu, all->coefbv,
                                  all->ud, all->vd,   all->muind,  all->mvind};
        for (const auto& f : c.faces) {
            SCOPED_TRACE(testing::Message() << (f.u ? "u " : "v ") << f.i << "," << f.j);
            if (f.u) {
                const ice::URow a = ice::u_row(g, fx, f.i, f.j), b = ice::u_row(g, fa, f.i, f.j);
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
                EXPECT_EQ(x->coefbu(f.i, f.j), all->coefbu(f.i, f.j));
                EXPECT_EQ(x->siu(f.i, f.j), all->siu(f.i, f.j));
            } else {
                const ice::VRow a = ice::v_row(g, fx, f.i, f.j), b = ice::v_row(g, fa, f.i, f.j);
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
                EXPECT_EQ(x->coefbv(f.i, f.j), all->coefbv(f.i, f.j));
                EXPECT_EQ(x->siv(f.i, f.j), all->siv(f.i, f.j));
            }
        }
        // The drag only at the faces with an unknown, the viscosity only
        // next to them.
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                if (x->muind(i, j) == 0) {
                    EXPECT_EQ(x->coefbu(i, j), 0.0) << i << "," << j;
                }
                if (x->mvind(i, j) == 0) {
                    EXPECT_EQ(x->coefbv(i, j), 0.0) << i << "," << j;
                }
                bool next = false;
                for (const auto& f : c.faces)
                    next = next || (f.u ? (i >= f.i && i <= f.i + 1 && std::abs(j - f.j) <= 1)
                                        : (j >= f.j && j <= f.j + 1 && std::abs(i - f.i) <= 1));
                if (!next) {
                    EXPECT_EQ(x->coef1(i, j), 0.0) << i << "," << j;
                }
            }
        // Heating and membrane stress of every cell as with every face an
        // unknown.
        EXPECT_EQ(std::memcmp(&x->heath, &all->heath, sizeof x->heath), 0);
        EXPECT_EQ(std::memcmp(&x->sih, &all->sih, sizeof x->sih), 0);
        EXPECT_EQ(std::memcmp(&s->saved.setcoefs.VISC, &sall->saved.setcoefs.VISC, sizeof(ice::CellMap<double>)), 0);
    }
}

TEST_F(Setcoefs, SecondPassEqualsAFreshFirstPass) {
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = 5.0 * i + j;
            in->va(i, j) = -2.0 * j + 0.5 * i * i;
            in->uiz(i, j) = i % 3;
        }
    in->maskh(4, 4) = 0;
    in->maskc(3, 3) = in->maskc(4, 3) = in->maskc(3, 4) = in->maskc(4, 4) = 0;
    // The heating is worked out after the second pass only: it is that of
    // the second pass's velocities.
    run(1, false);
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = 7.0 * i - 3.0 * j;
            in->va(i, j) = 1.5 * j;
        }
    run(2);
    auto fresh = dyn_state(kNi, kNj, kDx);
    auto again = std::make_unique<Inputs>(*in);
    run_on(*fresh, *again, 1);
    EXPECT_EQ(std::memcmp(&fresh->saved.setcoefs, &st->saved.setcoefs, sizeof(ice::SetcoefsSaved)), 0);
    EXPECT_EQ(std::memcmp(again.get(), in.get(), sizeof(Inputs)), 0);
}

TEST_F(Setcoefs, KeptSlidingFactorsFollowTheCoefficientsAndTheExponent) {
    // The sliding factors kept from one call to the next: after a change of
    // some coefficients (to another value, to 0, to not a number, and back)
    // or of the exponent, the drag is bit for bit that of a fresh state.
    for (int j = 0; j <= 160; ++j)
        for (int i = 0; i <= 160; ++i) {
            in->ua(i, j) = 40.0 + 3.0 * i;
            in->va(i, j) = -10.0 + 2.0 * j;
            in->crhu(i, j) = 1e-9 * (1 + (i + j) % 4);
            in->crhv(i, j) = 2e-9 * (1 + (i * j) % 3);
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Change {
        const char* what;
        int face;  // 0 u, 1 v
        int i, j;
        double crh;
        int powb;
    };
    const Change changes[] = {{"another coefficient", 0, 3, 2, 7e-9, 2},      {"no sliding", 1, 2, 2, 0.0, 2},
                              {"not a number", 0, 5, 3, nan, 2},              {"not a number again", 0, 5, 3, nan, 2},
                              {"back from not a number", 0, 5, 3, 1e-9, 2},  {"the exponent", 0, 3, 2, 7e-9, 3},
                              {"the exponent back", 1, 4, 4, 5e-9, 2}};
    run(1);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        (c.face == 0 ? in->crhu : in->crhv)(c.i, c.j) = c.crh;
        st->modbeddrag.powb = c.powb;
        run(1);
        auto fresh = dyn_state(kNi, kNj, kDx);
        fresh->modbeddrag.powb = c.powb;
        auto again = std::make_unique<Inputs>(*in);
        run_on(*fresh, *again, 1);
        EXPECT_EQ(std::memcmp(&again->coefbu, &in->coefbu, sizeof(in->coefbu)), 0);
        EXPECT_EQ(std::memcmp(&again->coefbv, &in->coefbv, sizeof(in->coefbv)), 0);
    }
}

TEST(Fracpin, BranchesAndTheGaussianTail) {
    double f = -1.0;
    ice::fracpin(f, 0.0, 50.0);
    EXPECT_EQ(f, 1.0);
    ice::fracpin(f, -3.0, 50.0);
    EXPECT_EQ(f, 1.0);
    ice::fracpin(f, 150.0, 50.0);
    EXPECT_EQ(f, 0.0);
    ice::fracpin(f, 1.0, 0.0);  // no relief
    EXPECT_EQ(f, 0.0);
    ice::fracpin(f, 10.0, 50.0);
    EXPECT_DOUBLE_EQ(f, std::pow(0.9, 6));
    // The two forms meet at 0.295 s, near 0.3839.
    double below = 0.0, above = 0.0;
    ice::fracpin(below, std::nextafter(0.295 * 50.0, 0.0), 50.0);
    ice::fracpin(above, 0.295 * 50.0, 50.0);
    EXPECT_NEAR(below, 0.3839, 5e-4);
    EXPECT_NEAR(above, 0.3839, 5e-4);
    // Beyond, the upper tail of a Gaussian of deviation s, decreasing.
    double prev = 1.0;
    for (double y = 0.295; y < 3.0; y += 0.05) {
        ice::fracpin(f, y * 50.0, 50.0);
        EXPECT_NEAR(f, 0.5 * std::erfc(y / std::sqrt(2.0)), 2e-4) << y;
        EXPECT_LT(f, prev);
        prev = f;
    }
}

}  // namespace
