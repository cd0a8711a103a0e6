// Shared set-up of the thermodynamics tests.
//
// For the initialisation tests (initthrm_test, bedtherm_test): a fresh model
// state on a small grid, a run script on standard input followed by a
// sentinel line, and the console, channel 2 and channel 165 collected in
// memory. The expected console and channel lines are gfortran's own for the
// same list-directed records and values (tests/fortran/thermo_init_lines.f90,
// stored in tests/data/thermo_init_lines:
// echo switch 1, flow-law type 2, flow factor 5, exponent 3, domain 1, bed
// conductivity 3 W/m/K).
//
// For the temperature-step tests (thermo_test, column_test): a small domain
// set up the way the domain step hands it to the temperature step: the
// current grid, the bed thermal model (through its own set-up, with the
// run-script record of the bed conductivity), the geothermal flux, the
// surface-temperature limit, the previous-step velocities that the domain
// step keeps and its lake fill. Also the energy bookkeeping of one column
// that the conservation and melt tests use.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "fio/fstring.hpp"
#include "state/modelstate.hpp"
#include "support/reference.hpp"
#include "support/tmpdir.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/column.hpp"
#include "thermo/thermo.hpp"

namespace testsupport {

inline constexpr double kSecondsPerYear = 31556926.0;

// Steady temperature (degrees C) at depth z (m) below the surface of an ice
// column that conducts the geothermal flux G (J m-2 yr-1) to its surface at
// Ts, with the ice conductivity K0 exp(-b (T + 273.15)) of the temperature
// step: the integral of K dT = G dz.
inline double steady_conduction(double Ts, double G, double z) {
    const double K0 = 310141468.728, b = 0.0057;
    return -273.15 - std::log(std::exp(-b * (Ts + 273.15)) - b * G * z / K0) / b;
}

// A fresh state with the current grid set to ni x nj cells.
inline std::unique_ptr<ice::ModelState> state_on_grid(int ni, int nj) {
    auto st = ice::make_model_state();
    st->modgridm.ni = ni;
    st->modgridm.nj = nj;
    st->modgridm.nip = ni + 1;
    st->modgridm.njp = nj + 1;
    st->modgridm.kices = 1;
    return st;
}

struct ThermoDomain {
    std::unique_ptr<ice::ModelState> st;
    std::unique_ptr<ice::FaceLev> uold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::FaceLev> vold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::HaloMap<double>> a = std::make_unique<ice::HaloMap<double>>();
    std::unique_ptr<ice::CellMap<double>> hfill = std::make_unique<ice::CellMap<double>>();  // lake fill, 0

    // ni x nj cells of dx metres, rock bed of conductivity tkbs (W/m/K),
    // geothermal flux ghf (W/m2), no ice, temperatures 0.
    ThermoDomain(int ni = 5, int nj = 5, double dx = 50000.0, double tkbs = 3.0, double ghf = 0.05)
        : st(state_on_grid(ni, nj)) {
        fio::reset();
        ice::ModelState& s = *st;
        auto& g = s.modgridm;
        for (int j = 1; j <= ice::mNB; ++j)
            for (int i = 1; i <= ice::mNA; ++i) {
                g.dxg(i, j) = dx;
                g.dyg(i, j) = dx;
                g.dysg(i, j) = dx;
                g.darea(i, j) = dx * dx;
            }
        for (int j = 0; j <= ice::mNB; ++j) g.sinp(j) = 1.0;
        s.modflags.ifhead = 0;
        s.modflags.ifsetthermbedtype = 0;  // rock everywhere, no map
        for (int j = 1; j <= ice::mNB; ++j)
            for (int i = 1; i <= ice::mNA; ++i) s.modbedtherm.ghf(i, j, 1) = ghf * kSecondsPerYear;
        fio::attach_input_text(fio::kStdin, std::to_string(tkbs) + "\n\n\n\n", "run script");
        ice::bedtinit(s, 1, 0);
        s.modicetherm.tmax = 0.0;
    }

    ice::ModelState& state() { return *st; }

    // Ice of thickness H on a bed at depth hp in cell (i,j) (halo cells
    // included), with its grounded surface elevation.
    void set_ice(int i, int j, double H, double hp = 0.0) {
        st->modicefields.h(i, j) = H;
        st->modicefields.hp(i, j) = hp;
        (*a)(i, j) = H - hp;
    }
    void set_ice_everywhere(double H, double hp = 0.0) {
        for (int j = 0; j <= st->modgridm.nj + 1; ++j)
            for (int i = 0; i <= st->modgridm.ni + 1; ++i) set_ice(i, j, H, hp);
    }

    // One temperature step as the domain step makes it (check value 11),
    // with the previous-step velocities copied afterwards.
    void step(double dt, int iprint = 0, int icompw = 1, int icheck = 11) {
        ice::ModelState& s = *st;
        ice::thermo(s, s.modicefields.hp, s.modicefields.h, *a, s.modiceuv.u, s.modiceuv.v, *uold, *vold, dt,
                    *hfill, s.modcorevar.sealev, 1, iprint, icompw, 0, icheck);
        *uold = s.modiceuv.u;
        *vold = s.modiceuv.v;
    }
};

// Energy per unit area (J/m2) that one implicit step of a motionless column
// stores: the ice levels 2..64 (heat capacity at the old temperature), the
// basal half cell (0.25 T64 + 0.75 T65) and the bed levels.
inline double column_storage(const ice::ModelState& s, const double* Told, const double* Tnew, double H,
                             double rhocb = 2.2e6) {
    const double dz = H / 64.0;
    double S = 0.0;
    for (int k = 2; k <= 64; ++k) S += 910.0 * ice::ice_cp(Told[k]) * dz * (Tnew[k] - Told[k]);
    S += 910.0 * ice::ice_cp(Told[65]) * dz / 2.0 * (0.75 * (Tnew[65] - Told[65]) + 0.25 * (Tnew[64] - Told[64]));
    for (int p = 1; p <= 17; ++p) S += rhocb * s.modbedtherm.dsz(p) * (Tnew[65 + p] - Told[65 + p]);
    return S;
}

// Heat flux (J m-2 yr-1) into the column through its surface at the end of
// a step from the surface value Ts: the harmonic mean of the conductivities
// of levels 1 and 2 at the start of the step, over one level spacing.
inline double surface_inflow(const double* Told, const double* Tnew, double Ts, double H) {
    const double k1 = ice::ice_conductivity(Told[1]), k2 = ice::ice_conductivity(Told[2]);
    return 2.0 * k1 * k2 / (k1 + k2) * (Ts - Tnew[2]) / (H / 64.0);
}

// Copies the 82 levels of column (i,j) into p[1..82].
inline void column_of(const ice::ModelState& s, int i, int j, double* p) {
    for (int k = 1; k <= 82; ++k) p[k] = s.modicetherm.tit(i, j, k);
}

// ---------------------------------------------------------------------------
// Initialisation harness

inline constexpr const char* kSentinel = "SENTINEL";

struct ThermoConsole {
    std::string out;    // standard output
    std::string ch2;    // run header channel
    std::string ch165;  // bed-grid table
    std::string next;   // the run-script line that follows what was read
};

// Runs `body` with `script` and a sentinel line on standard input and
// returns what it wrote and the first word of the line it left unread.
inline ThermoConsole run_with_script(const std::function<void()>& body, const std::string& script) {
    ThermoConsole c;
    fio::attach_input_text(fio::kStdin, script + kSentinel + "\n", "run script");
    fio::capture_output(fio::kStdout, &c.out);
    fio::capture_output(2, &c.ch2);
    fio::capture_output(165, &c.ch165);
    body();
    fio::capture_output(fio::kStdout, nullptr);
    fio::capture_output(2, nullptr);
    fio::capture_output(165, nullptr);
    fio::FString<16> word;
    fio::read_list(fio::kStdin, {word});
    c.next = std::string(word.trimmed());
    return c;
}

class ThermoInitTest : public ::testing::Test {
protected:
    void SetUp() override { fio::reset(); }
    void TearDown() override { fio::reset(); }
    TmpDir dir_;
};

// gfortran's lines of the thermodynamics initialisation and the bed set-up
// (tests/data/thermo_init_lines: out is the console, unit2.txt channel 2,
// unit165.txt channel 165).
inline const std::string kThermoInitRef = "thermo_init_lines/out";

// Bed set-up lines of domain 1 on standard output, bed conductivity 3 W/m/K,
// one bed type for the whole domain (no map prompt).
inline const std::string kBedConsole = reference_lines(kThermoInitRef, 29, 37);

// The bed-grid table: dz(m) and dsz(m), m = 1..17, as channel 165 and the
// console both show it.
inline const std::string kBedTable = reference_lines(kThermoInitRef, 38, 54);

inline const std::string kBedDtLine = reference_line(kThermoInitRef, 55);

}  // namespace testsupport
