// A small domain set up the way the domain step hands it to the temperature
// step: the current grid, the bed thermal model (through its own set-up, with
// the run-script record of the bed conductivity), the geothermal flux, the
// surface-temperature limit, and the previous-step velocities that the domain
// step keeps. Also the energy bookkeeping of one column that the
// conservation and melt tests use.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "thermo/bedtherm.hpp"
#include "thermo/column.hpp"
#include "thermo/thermo.hpp"

namespace testsupport {

inline constexpr double kSecondsPerYear = 31556926.0;

struct ThermoDomain {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    std::unique_ptr<ice::FaceLev> uold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::FaceLev> vold = std::make_unique<ice::FaceLev>();
    std::unique_ptr<ice::HaloMap<double>> a = std::make_unique<ice::HaloMap<double>>();

    // ni x nj cells of dx metres, rock bed of conductivity tkbs (W/m/K),
    // geothermal flux ghf (W/m2), no ice, temperatures 0.
    ThermoDomain(int ni = 5, int nj = 5, double dx = 50000.0, double tkbs = 3.0, double ghf = 0.05) {
        fio::reset();
        ice::ModelState& s = *st;
        auto& g = s.modgridm;
        g.ni = ni;
        g.nj = nj;
        g.nip = ni + 1;
        g.njp = nj + 1;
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
                    s.modlake.hfillb, s.modcorevar.sealev, 1, iprint, icompw, 0, icheck);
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

}  // namespace testsupport
