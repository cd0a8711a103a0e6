/*
 * Steps the column temperatures forward under fixed thickness and face velocities until they stop
 * changing. thermo first records the thickness, then a step length is chosen, and each pass copies
 * the temperatures to TPREV, lets thermo advance them in place and compares the two. The new
 * temperatures stay in the model state; the result only tells how the loop ended.
 */
#include "thermo/thermequil.hpp"

#include <cmath>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "thermo/thermo.hpp"

namespace ice {

namespace {

// Largest change of the temperatures of the active cells (all 82 levels)
// since TPREV; a level that is not a number counts as an infinite change.
double largest_change(const ModelState& st) {
    const auto& T = st.modicetherm.tit;
    const auto& P = st.thermequilwork.TPREV;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    double d = 0.0;
    for (int k = kLevT.lo; k <= kLevT.hi; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const double c = std::fabs(T(i, j, k) - P(i, j, k));
                // The negated test also lets a NaN through, which a plain c > d would skip.
                if (!(c <= d)) d = std::isnan(c) ? HUGE_VAL : c;
            }
    return d;
}

}  // namespace

ThermequilResult thermequil(ModelState& st, const FaceLev& u, const FaceLev& v, std::int32_t mode) {
    if (mode != 1 && mode != 3 && mode != 4)
        outerri("thermequil: mode must be 1, 3 or 4, but is", mode);
    const std::int32_t ki = st.modgridm.kices;
    auto& f = st.modicefields;
    auto& w = st.domwork;

    // Hold the geometry: the present thickness becomes the previous one.
    thermo(st, f.hp, f.h, w.hdn, u, v, u, v, 1.0, w.hfill, st.modcorevar.sealev, ki, 0, 1, 1, 10);

    ThermequilResult r;
    // tempsubsteps caps its count at 100, so 100 can hide a larger need. If the cap persists,
    // halving ends at 5000/8192, about 0.61 years.
    r.dt = kEquilStepMax;
    while (r.dt > kEquilStepMin && tempsubsteps(st, u, v, u, v, r.dt) >= 100) r.dt *= 0.5;

    auto& P = st.thermequilwork.TPREV;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    while (r.steps < kEquilMaxSteps) {
        for (int k = kLevT.lo; k <= kLevT.hi; ++k)
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i) P(i, j, k) = st.modicetherm.tit(i, j, k);
        thermo(st, f.hp, f.h, w.hdn, u, v, u, v, r.dt, w.hfill, st.modcorevar.sealev, ki, 0, 1, 1, 11);
        ++r.steps;
        r.change = largest_change(st) / r.dt;
        // At 5000 years a step, 1e-7 allows just under 0.0005 degrees of change.
        if (r.change < kEquilTol) {
            r.converged = true;
            break;
        }
    }
    if (!r.converged)
        fio::write_list(fio::kStdout, {"thermequil: columns not at rest, mode, steps, dt, largest dT/dt: ", mode,
                                       r.steps, r.dt, r.change});
    return r;
}

}  // namespace ice
