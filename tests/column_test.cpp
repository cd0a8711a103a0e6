// The column system of one thick column: its solve against a dense solve of
// the same rows, the pressure-melting limits and what they leave unsolved,
// the cold floor with its rationed warning (lines as gfortran prints them,
// tests/fortran/thermo_lines.f90), the bed-only solve against the steady
// geothermal gradient, the coefficients against exact advection of linear
// fields and the power-law limits, and one nested step against energy
// conservation and the melt that the energy balance gives.
#include "thermo/column.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/child.hpp"
#include "support/reference.hpp"
#include "support/thermo_setup.hpp"

namespace {

using ice::ColumnVec;
using testsupport::ThermoDomain;

// A diagonally dominant system of rows 2..82 with a known solution x: ice
// rows of order 1 (kelvin per year), bed rows of order 1e6 (heat per area).
struct KnownSystem {
    ColumnVec a, b, c, r;
    double x[83] = {};

    KnownSystem(unsigned seed, const std::vector<std::pair<int, double>>& fixed = {}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> off(0.1, 1.0), temp(-40.0, -5.0);
        for (int k = 2; k <= 82; ++k) {
            const double scale = k <= 65 ? 1.0 : 1e6;
            a(k) = -off(rng) * scale;
            c(k) = k < 82 ? -off(rng) * scale : 0.0;
            b(k) = -a(k) - c(k) + off(rng) * scale;
            x[k] = temp(rng);
        }
        for (auto [k, v] : fixed) x[k] = v;
        // The surface term a(2) T(1) stands on the right-hand side already.
        for (int k = 2; k <= 82; ++k) r(k) = row(k, x);
    }
    // Left-hand side of row k for the values y (without the surface term).
    double row(int k, const double* y) const {
        double s = b(k) * y[k];
        if (k > 2) s += a(k) * y[k - 1];
        if (k < 82) s += c(k) * y[k + 1];
        return s;
    }
};

// Gaussian elimination with partial pivoting of the same rows, dense, each
// row first scaled by its diagonal (the ice and bed rows differ by 1e6).
std::vector<double> dense_solve(const KnownSystem& s) {
    constexpr int n = 81;  // levels 2..82
    std::vector<std::vector<double>> A(n, std::vector<double>(n + 1, 0.0));
    for (int k = 2; k <= 82; ++k) {
        const int q = k - 2;
        if (k > 2) A[q][q - 1] = s.a(k) / s.b(k);
        A[q][q] = 1.0;
        if (k < 82) A[q][q + 1] = s.c(k) / s.b(k);
        A[q][n] = s.r(k) / s.b(k);
    }
    for (int col = 0; col < n; ++col) {
        int piv = col;
        for (int q = col + 1; q < n; ++q)
            if (std::fabs(A[q][col]) > std::fabs(A[piv][col])) piv = q;
        std::swap(A[col], A[piv]);
        for (int q = col + 1; q < n; ++q) {
            const double f = A[q][col] / A[col][col];
            for (int e = col; e <= n; ++e) A[q][e] -= f * A[col][e];
        }
    }
    std::vector<double> y(83, 0.0);
    for (int q = n - 1; q >= 0; --q) {
        double s2 = A[q][n];
        for (int e = q + 1; e < n; ++e) s2 -= A[q][e] * y[e + 2];
        y[q + 2] = s2 / A[q][q];
    }
    return y;
}

class ColumnSolve : public ::testing::Test {
protected:
    ThermoDomain dom;
    ice::ModelState& st = dom.state();
    void TearDown() override { fio::reset(); }
    double y(int k) const { return st.modicetherm.tit(3, 4, k); }
    double solved[83] = {};
    void keep() { testsupport::column_of(st, 3, 4, solved); }
};

TEST_F(ColumnSolve, WithoutActiveLimitsEqualsADenseSolve) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        KnownSystem s(seed);
        const ColumnVec r0 = s.r;
        st.modicetherm.tit(3, 4, 1) = 123.0;
        std::int32_t kTpm = -1;
        ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, 50.0, 3, 4, 65);
        const std::vector<double> d = dense_solve(s);
        EXPECT_EQ(kTpm, 0);
        for (int k = 2; k <= 82; ++k) {
            EXPECT_NEAR(y(k), d[k], 1e-11 * std::fabs(d[k])) << "level " << k;
            EXPECT_NEAR(y(k), s.x[k], 1e-10 * std::fabs(s.x[k])) << "level " << k;
        }
        EXPECT_EQ(y(1), 123.0);  // the surface level is not written
        for (int k = 2; k <= 82; ++k) EXPECT_EQ(s.r(k), r0(k));
    }
}

TEST_F(ColumnSolve, HeldLevelsLeaveOnlyTheirOwnRowsUnsatisfied) {
    // A 2000 m column: Tpm = -1.74, the limit of level 33 is -0.87.
    const double Tpm = -0.00087 * 2000.0;
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> fixed;
        int kTpm;
        std::vector<int> unsolved;  // rows whose residual the limits leave
    };
    const std::vector<Case> cases = {
        {"base held", {{65, -1.0}}, 65, {65}},
        {"level 33 and base held", {{65, -1.0}, {33, -0.5}}, 33, {33, 34, 65}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        KnownSystem s(7, cs.fixed);
        const double r66 = s.r(66);
        std::int32_t kTpm = -1;
        ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, Tpm, 3, 4, 65);
        EXPECT_EQ(kTpm, cs.kTpm);
        EXPECT_DOUBLE_EQ(y(65), -1.74);
        if (cs.kTpm == 33) {
            EXPECT_DOUBLE_EQ(y(33), -0.87);
        }
        for (int k = 2; k < 65; ++k) EXPECT_LE(y(k), (k - 1) * Tpm / 64.0 + 1e-12) << "level " << k;
        // The caller's r(66) carries the held base.
        EXPECT_DOUBLE_EQ(s.r(66), r66 - s.a(66) * Tpm);
        s.r(66) = r66;
        keep();
        for (int k = 2; k <= 82; ++k) {
            const bool held = std::find(cs.unsolved.begin(), cs.unsolved.end(), k) != cs.unsolved.end();
            const double scale = std::fabs(s.b(k)) * 40.0;
            const double res = s.row(k, solved) - s.r(k);
            if (held)
                EXPECT_GT(std::fabs(res), 1e-6 * scale) << "level " << k;
            else
                EXPECT_NEAR(res, 0.0, 1e-12 * scale) << "level " << k;
        }
    }
}

// Rows that solve to themselves: b = 1, a = c = 0, r the value.
struct IdentitySystem {
    ColumnVec a, b, c, r;
    explicit IdentitySystem(const std::vector<std::pair<int, double>>& values) {
        for (int k = 2; k <= 82; ++k) {
            b(k) = 1.0;
            r(k) = -10.0;
        }
        for (auto [k, v] : values) r(k) = v;
    }
};

const std::string kColdLine = testsupport::reference_line("thermo_lines/out", 3);

TEST_F(ColumnSolve, ColdLevelsAreRaisedToMinus70) {
    IdentitySystem s({{10, -75.0}, {70, -75.0}, {82, -90.0}});
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    std::int32_t kTpm = -1;
    ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, -1.74, 3, 4, 65);
    fio::capture_output(fio::kStdout, nullptr);
    EXPECT_EQ(y(10), -70.0);
    EXPECT_EQ(y(70), -70.0);
    EXPECT_EQ(y(82), -90.0);  // the bottom level takes no floor
    EXPECT_EQ(y(20), -10.0);
    EXPECT_EQ(kTpm, 0);
    EXPECT_EQ(out, "");  // -75 is not cold enough to warn about
}

TEST_F(ColumnSolve, ColdWarningUsesTheFlooredLevelNearestTheSurface) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> values;
        bool warns;
    };
    const std::vector<Case> cases = {
        {"one level at -90", {{30, -90.0}}, true},
        {"a milder level above it", {{30, -90.0}, {10, -75.0}}, false},
        {"a colder level below it", {{30, -75.0}, {50, -90.0}}, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        st.saved.solvmtrx.IWARN = 0;
        IdentitySystem s(cs.values);
        std::string out;
        fio::capture_output(fio::kStdout, &out);
        std::int32_t kTpm = -1;
        ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, -0.00087 * 2000.0, 3, 4, 65);
        fio::capture_output(fio::kStdout, nullptr);
        EXPECT_EQ(out, cs.warns ? kColdLine : "");
    }
}

TEST_F(ColumnSolve, ColdWarningIsRationedByTheCallCounter) {
    IdentitySystem s({{30, -90.0}});
    std::string out;
    fio::capture_output(fio::kStdout, &out);
    std::vector<int> warned;
    for (int call = 1; call <= 300; ++call) {
        const std::size_t before = out.size();
        std::int32_t kTpm = -1;
        ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, -0.00087 * 2000.0, 3, 4, 65);
        if (out.size() != before) {
            EXPECT_EQ(out.substr(before), kColdLine);
            warned.push_back(call);
        }
    }
    fio::capture_output(fio::kStdout, nullptr);
    EXPECT_EQ(warned, (std::vector<int>{1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 192, 292}));

    // Past a million the counter starts again at 1001.
    st.saved.solvmtrx.IWARN = 1000000;
    std::int32_t kTpm = -1;
    ice::solvmtrx(st, st.modicetherm.tit, kTpm, s.a, s.b, s.c, s.r, -1.74, 3, 4, 65);
    EXPECT_EQ(st.saved.solvmtrx.IWARN, 1001);
}

// The test systems show what they are named after: the cold floor with its
// warning on the first call, a bed level the solve makes NaN kept, the base
// held, a level and the base held.
TEST_F(ColumnSolve, TheTestSystemsHoldWhatTheyAreNamedAfter) {
    const double Tpm = -0.00087 * 2000.0;
    KnownSystem base(7, {{65, -1.0}}), capped(7, {{65, -1.0}, {33, -0.5}});
    IdentitySystem cold({{30, -90.0}, {70, -75.0}});
    IdentitySystem nanbed({{70, std::nan("")}});
    auto& T = st.modicetherm.tit;
    auto start = [&](int iwarn) {
        for (int i = 1; i <= 5; ++i)
            for (int k = 1; k <= 82; ++k) T(i, 4, k) = -20.0 + 0.1 * k + i;
        st.saved.solvmtrx.IWARN = iwarn;
    };
    // The systems show what they are named after.
    start(0);
    std::int32_t k = -1;
    std::string out;
    ColumnVec r = cold.r;
    fio::capture_output(fio::kStdout, &out);
    ice::solvmtrx(st, T, k, cold.a, cold.b, cold.c, r, Tpm, 3, 4, 65);
    fio::capture_output(fio::kStdout, nullptr);
    EXPECT_EQ(out, kColdLine);
    r = nanbed.r;
    EXPECT_EQ(ice::solvmtrx(st, T, k, nanbed.a, nanbed.b, nanbed.c, r, Tpm, 3, 4, 65), 17);
    r = base.r;
    ice::solvmtrx(st, T, k, base.a, base.b, base.c, r, Tpm, 3, 4, 65);
    EXPECT_EQ(k, 65);
    r = capped.r;
    ice::solvmtrx(st, T, k, capped.a, capped.b, capped.c, r, Tpm, 3, 4, 65);
    EXPECT_EQ(k, 33);
}

TEST_F(ColumnSolve, BedOnlySolveKeepsTheSteadyGeothermalGradient) {
    // Under a fixed top, the linear profile that carries the geothermal
    // flux is steady: one implicit step of any length leaves it unchanged.
    const auto& bt = st.modbedtherm;
    const double G = bt.ghf(3, 4, 1);
    auto& T = st.modicetherm.tit;
    T(3, 4, 65) = -5.0;
    double depth = 0.0;
    for (int m = 1; m <= 17; ++m) {
        depth += bt.dz(m);
        T(3, 4, 65 + m) = -5.0 + depth * G / bt.tkb;
    }
    for (double dt : {0.5, 40.0, 5000.0}) {
        SCOPED_TRACE(dt);
        ColumnVec D, r;
        for (int p = 1; p <= 17; ++p) {
            D(65 + p) = st.modtmtrx.tmtr13(65 + p) + bt.dsz(p) * 2.2e6 / dt;
            r(65 + p) = bt.dsz(p) * 2.2e6 / dt * T(3, 4, 65 + p);
        }
        r(82) += G;
        double before[83];
        testsupport::column_of(st, 3, 4, before);
        ice::solvbmtrx(T, st.modtmtrx.tmtrx1, D, st.modtmtrx.tmtrx3, r, 3, 4);
        for (int k = 65; k <= 82; ++k) EXPECT_NEAR(T(3, 4, k), before[k], 1e-10) << "level " << k;
    }
    EXPECT_NEAR(T(3, 4, 82) - T(3, 4, 65), 1000.0 * G / bt.tkb, 1e-9);
}

// ---------------------------------------------------------------------------
// Coefficients

class ColumnCoefficients : public ::testing::Test {
protected:
    ThermoDomain dom;
    ice::ModelState& st = dom.state();
    ColumnVec& A = st.modtmtrx.tmtrx1;
    ColumnVec& B = st.modtmtrx.tmtrx2;
    ColumnVec& C = st.modtmtrx.tmtrx3;
    ColumnVec& R = st.saved.thermo.TMTRX4;
    ice::WColumn w;
    double fb = 0.0;
    void TearDown() override { fio::reset(); }

    void prepare_rows(int upto) {
        for (int j = 1; j <= upto; ++j) call(0, 0, 1, 1, j, 0.0);
    }
    void call(int n, int m, int M, int i, int j, double dt, int floating = 0, double Hold = 1000.0) {
        ice::ModelState& s = st;
        ice::comptcoef(s, A, B, C, R, fb, s.modicetherm.tit, *dom.a, s.modicefields.h, Hold, s.modiceuv.u,
                       s.modiceuv.v, *dom.uold, *dom.vold, w, dt, n, m, M, i, j, 1, floating, -1.0);
    }
};

TEST_F(ColumnCoefficients, LinearFieldsAreAdvectedExactly) {
    // Second-order upwind face values are exact on a linear field, so away
    // from the domain edge (where the window repeats the edge cells) the
    // horizontal advection of a cell is its gradient times the mean of the
    // velocities of its two faces, whatever their direction. The velocities
    // differ from face to face, so each column must see its own east, west,
    // south and north faces (the south faces of one row being the north faces
    // of the next).
    const int n = 9;
    ThermoDomain d(n, n);
    ice::ModelState& s = d.state();
    d.set_ice_everywhere(1000.0);
    auto& T = s.modicetherm.tit;
    const double gx = 0.3, gy = -0.2, dx = 50000.0;  // K per cell
    for (int k = 1; k <= 82; ++k)
        for (int j = 0; j <= n + 1; ++j)
            for (int i = 0; i <= n + 1; ++i) T(i, j, k) = -20.0 + gx * i + gy * j + 0.1 * k;
    auto coef = [&](int nstep, int m, int M, int i, int j, double dt) {
        ice::comptcoef(s, A, B, C, R, fb, T, *d.a, s.modicefields.h, 1000.0, s.modiceuv.u, s.modiceuv.v, *d.uold,
                       *d.vold, w, dt, nstep, m, M, i, j, 1, 0, -1.0);
    };
    struct Case {
        double U, V;
    };
    for (const Case cs : {Case{200.0, 150.0}, Case{-200.0, 150.0}, Case{200.0, -150.0}, Case{-200.0, -150.0}}) {
        SCOPED_TRACE(testing::Message() << "u " << cs.U << " v " << cs.V);
        // x face i and y face j at the start of the second of two sub-steps:
        // halfway from the previous step's velocities to the present ones.
        auto uface = [&](int i) { return cs.U + 20.0 * i; };
        auto vface = [&](int j) { return cs.V + 10.0 * j; };
        for (int k = 1; k <= 65; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    (*d.uold)(i, j, k) = uface(i) - 50.0;
                    s.modiceuv.u(i, j, k) = uface(i) + 50.0;
                    (*d.vold)(i, j, k) = vface(j) + 30.0;
                    s.modiceuv.v(i, j, k) = vface(j) - 30.0;
                }
        const double dt = 10.0;  // nested step 1 of 1 in sub-step 2 of 2: dtn = 5
        // Rows 3..7 away from the edge, but row 5 without a column to solve:
        // row 6 cannot take its north faces from the row before.
        for (int j = 1; j <= n - 2; ++j) {
            coef(0, 0, 1, 1, j, 0.0);
            for (int i = 3; j >= 3 && j != 5 && i <= n - 2; ++i) {
                SCOPED_TRACE(testing::Message() << "column " << i << "," << j);
                coef(1, 2, 2, i, j, dt);
                const double adv = gx * (uface(i) + uface(i - 1)) / (2.0 * dx) +
                                   gy * (vface(j) + vface(j - 1)) / (2.0 * dx);
                for (int k = 2; k <= 64; ++k)
                    EXPECT_NEAR(R(k), T(i, j, k) / 5.0 - adv, 1e-12 * std::fabs(T(i, j, k) / 5.0)) << "level " << k;
                EXPECT_NEAR(R(65), (0.25 * T(i, j, 64) + 0.75 * T(i, j, 65)) / 5.0 - adv, 1e-12 * 4.0);
                EXPECT_EQ(fb, 0.0);  // no frictional heating
            }
        }
    }
}

TEST_F(ColumnCoefficients, PowerLawWeightsOfConductionAndStrongFlow) {
    dom.set_ice_everywhere(1000.0);
    auto& T = st.modicetherm.tit;
    for (int k = 1; k <= 65; ++k) T(3, 3, k) = -30.0 + 0.3 * k;
    const int k = 30;
    const double dz = 1000.0 / 64.0, dtn = 2.0;
    const double k29 = ice::ice_conductivity(T(3, 3, 29)), k30 = ice::ice_conductivity(T(3, 3, 30)),
                 k31 = ice::ice_conductivity(T(3, 3, 31));
    const double heat = 910.0 * ice::ice_cp(T(3, 3, 30)) * dz * dz;
    const double Dup = 2.0 * k30 * k29 / (k30 + k29) / heat;
    const double Ddn = 2.0 * k31 * k30 / (k31 + k30) / heat;
    struct Case {
        const char* what;
        double w;  // at every interface, m/yr, positive up
        double a, c;
    };
    const std::vector<Case> cases = {
        {"conduction only", 0.0, -Dup, -Ddn},
        {"strong downward flow: upwind from above", -1000.0, -1000.0 / dz, 0.0},
        {"strong upward flow: upwind from below", 1000.0, 0.0, -1000.0 / dz},
    };
    prepare_rows(3);
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        for (int q = 1; q <= 66; ++q) w(q) = cs.w;
        call(1, 1, 1, 3, 3, dtn);
        EXPECT_NEAR(A(k), cs.a, 1e-13 * std::fabs(Dup));
        EXPECT_NEAR(C(k), cs.c, 1e-13 * std::fabs(Ddn));
        EXPECT_DOUBLE_EQ(B(k), 1.0 / dtn - A(k) - C(k));
    }
}

TEST_F(ColumnCoefficients, RowPreparationOutsideColumnOneStops) {
    const auto r = testsupport::run_child([&] { call(0, 0, 1, 2, 1, 0.0); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out, " ERROR:::itn = 0, but i>1\n");
}

// ---------------------------------------------------------------------------
// One nested step of a motionless column, assembled, completed and solved
// the way the temperature step does it.

class ColumnStep : public ColumnCoefficients {
protected:
    double Told[83] = {}, Tnew[83] = {};
    std::int32_t kTpm = -1;

    void solve(double H, double Ts, double dtn, int floating = 0) {
        prepare_rows(3);
        testsupport::column_of(st, 3, 3, Told);
        call(1, 1, 1, 3, 3, dtn, floating, H);
        ice::completetmtrx(st, A, B, R, st.modicetherm.tit, Ts, dtn, 2.2e6, 3, 3, 1);
        ice::solvmtrx(st, st.modicetherm.tit, kTpm, A, B, C, R, -0.00087 * H, 3, 3, 65);
        st.modicetherm.tit(3, 3, 1) = Ts;
        testsupport::column_of(st, 3, 3, Tnew);
    }
    void profile(double H, double Ts, double Tbase, double curve) {
        dom.set_ice_everywhere(H);
        auto& T = st.modicetherm.tit;
        T(3, 3, 1) = Ts;
        for (int k = 2; k <= 65; ++k) {
            const double z = (k - 1) / 64.0;
            T(3, 3, k) = Ts + (Tbase - Ts) * (z + curve * z * (1.0 - z));
        }
        for (int m = 1; m <= 17; ++m) T(3, 3, 65 + m) = Tbase + 0.5 * m - 0.01 * m * m;
    }
};

TEST_F(ColumnStep, ConservesEnergyWithoutSourcesOrAdvection) {
    profile(1000.0, -30.0, -8.0, 0.7);
    const double dtn = 5.0, H = 1000.0;
    solve(H, -25.0, dtn);
    ASSERT_EQ(kTpm, 0);
    const double S = testsupport::column_storage(st, Told, Tnew, H);
    const double G = st.modbedtherm.ghf(3, 3, 1);
    const double q = testsupport::surface_inflow(Told, Tnew, -25.0, H);
    EXPECT_NEAR(S, dtn * (q + G), 1e-9 * (std::fabs(dtn * q) + dtn * G));
    EXPECT_GT(std::fabs(S), 1e-3 * dtn * G);  // the step does change the column
}

TEST_F(ColumnStep, HeldBaseMeltsAtTheRateOfTheEnergyBalance) {
    // 2000 m of grounded ice whose base is at its melting point (-1.74) and
    // gets more heat from the bed and from friction than the ice conducts
    // away: the base stays held and the heat it cannot take melts ice.
    profile(2000.0, -20.0, -2.5, 0.0);
    auto& T = st.modicetherm.tit;
    T(3, 3, 65) = -0.00087 * 2000.0;
    double depth = 0.0;
    for (int m = 1; m <= 17; ++m) {
        depth += st.modbedtherm.dz(m);
        T(3, 3, 65 + m) = T(3, 3, 65) + depth * st.modbedtherm.ghf(3, 3, 1) / st.modbedtherm.tkb;
    }
    st.modvaskvardyn.heatb(3, 3) = 4.0e6;
    st.modvaskvardyn.heath(3, 3) = 500.0;
    for (int k = 1; k <= 65; ++k) st.modicetherm.heati(3, 3, k) = 300.0 + 10.0 * k;
    const double dtn = 20.0, H = 2000.0, dz = H / 64.0;
    solve(H, -20.0, dtn);
    ASSERT_EQ(kTpm, 65);
    EXPECT_DOUBLE_EQ(Tnew[65], -1.74);
    const double melt = ice::basalmelt(A, B, C, R, st.modicetherm.tit, 3, 3, H, kTpm);

    double sources = st.modvaskvardyn.heatb(3, 3);
    for (int k = 2; k <= 64; ++k) sources += (st.modicetherm.heati(3, 3, k) + 500.0) * dz;
    sources += (st.modicetherm.heati(3, 3, 65) + 500.0) * dz / 2.0;
    const double S = testsupport::column_storage(st, Told, Tnew, H);
    const double q = testsupport::surface_inflow(Told, Tnew, -20.0, H);
    const double balance = (S / dtn - q - st.modbedtherm.ghf(3, 3, 1) - sources) / (910.0 * 335000.0);
    EXPECT_LT(melt, 0.0);
    EXPECT_NEAR(melt, balance, 1e-6 * std::fabs(balance));
}

TEST_F(ColumnStep, FloatingBaseHeldAtItsLimitMeltsByTheHalfCellResidual) {
    struct Case {
        double H;
        int kTpm;
    };
    for (const Case cs : {Case{1000.0, 0}, Case{2000.0, 65}}) {
        SCOPED_TRACE(cs.H);
        profile(cs.H, -20.0, -5.0, 0.0);
        solve(cs.H, -20.0, 10.0, 1);
        EXPECT_EQ(kTpm, cs.kTpm);
        if (cs.kTpm == 0) {
            EXPECT_DOUBLE_EQ(Tnew[65], -1.0);  // the water temperature, below -0.87
            continue;
        }
        EXPECT_DOUBLE_EQ(Tnew[65], -1.74);
        const double melt = ice::basalmelt(A, B, C, R, st.modicetherm.tit, 3, 3, cs.H, kTpm);
        EXPECT_NEAR(melt, cs.H * 0.5 * ice::ice_cp(-1.74) * (-1.74 - -1.0) / (335000.0 * 64.0), 1e-15);
    }
}

TEST_F(ColumnStep, TemperateColumnWithAColdSurfaceMeltsByTheEnergyBalanceWorkedByHand) {
    // Every ice level at its cap (k-1) Tpm/64, the surface at -20 degrees,
    // the bed on the steady geothermal gradient below the base, and a strong
    // internal heating: every level is held again, the topmost held level is
    // 2, nothing stores heat, and the melt is what the energy balance of the
    // column leaves: the heating of 63.5 level spacings plus the geothermal
    // flux G, less what the ice conducts out through its surface,
    //   q = K12 (T2 - Ts)/dz, K12 the harmonic mean of K(Ts) and K(T2),
    // over the latent heat of a cubic metre of ice.
    const double H = 1000.0, Ts = -20.0, dtn = 10.0, dz = H / 64.0, Tpm = -0.00087 * H, heat = 1e7;
    dom.set_ice_everywhere(H);
    auto& T = st.modicetherm.tit;
    T(3, 3, 1) = Ts;
    for (int k = 2; k <= 65; ++k) T(3, 3, k) = (k - 1) * Tpm / 64.0;
    const double G = st.modbedtherm.ghf(3, 3, 1), kb = st.modbedtherm.tkb;
    double depth = 0.0;
    for (int m = 1; m <= 17; ++m) {
        depth += st.modbedtherm.dz(m);
        T(3, 3, 65 + m) = Tpm + depth * G / kb;
    }
    for (int k = 1; k <= 65; ++k) st.modicetherm.heati(3, 3, k) = heat;
    solve(H, Ts, dtn);
    ASSERT_EQ(kTpm, 2);
    for (int k = 2; k <= 65; ++k) ASSERT_DOUBLE_EQ(Tnew[k], Told[k]) << "level " << k;

    const double K1 = ice::ice_conductivity(Ts), K2 = ice::ice_conductivity(Tpm / 64.0);
    const double q = 2.0 * K1 * K2 / (K1 + K2) * (Tpm / 64.0 - Ts) / dz;
    const double expected = -(heat * 63.5 * dz + G - q) / (910.0 * 335000.0);
    const double melt = ice::basalmelt(A, B, C, R, T, 3, 3, H, kTpm);
    EXPECT_NEAR(melt, expected, 1e-6 * std::fabs(expected));
    // The surface term of row 2 counted twice would be off by cp a(2) Ts dz/L,
    // far beyond the tolerance.
    EXPECT_GT(std::fabs(ice::ice_cp(Told[2]) * A(2) * Ts * dz / 335000.0), 1e-3 * std::fabs(expected));
}

TEST_F(ColumnCoefficients, RowsPreparedOutOfOrderStop) {
    prepare_rows(2);
    call(0, 0, 1, 1, 1, 0.0);  // a new sub-step starts again at row 1
    call(0, 0, 1, 1, 2, 0.0);
    const auto r = testsupport::run_child([&] { call(0, 0, 1, 1, 4, 0.0); });
    EXPECT_EQ(r.status, 154);
    EXPECT_EQ(r.out,
              " ERROR:::comptcoef: rows prepared out of order (from row 1 on), row and row before:           4"
              "           2\n");
}

TEST(IceMaterial, HeatCapacityAndConductivity) {
    EXPECT_NEAR(ice::ice_conductivity(-20.0), 73264306.8, 0.1);
    EXPECT_NEAR(ice::ice_cp(-20.0), 1955.434, 5e-4);
    EXPECT_NEAR(ice::ice_conductivity(-20.0) / (910.0 * ice::ice_cp(-20.0)), 41.17, 0.005);
    EXPECT_NEAR(ice::ice_conductivity(0.0), 65370660.7, 0.1);
    EXPECT_NEAR(ice::ice_cp(0.0), 2097.874, 5e-4);
}

}  // namespace
