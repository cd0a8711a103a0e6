// Thermal equilibration of the ice and bed columns of the current domain for
// the ice cold start. The temperature step is repeated with the geometry of
// the moment and the given face velocities held (as the velocities of both
// ends of every step) until the temperatures come to rest:
//   - the thickness is recorded first as the temperature step's previous
//     thickness, so the columns neither thicken nor thin while they settle;
//   - the bed takes the small heat capacity of the equilibration flag, which
//     changes the time the bed needs to settle but not where it settles;
//   - every step lasts kEquilStepMax years, halved until the horizontal
//     advection needs fewer than the temperature step's 100 sub-steps;
//   - the columns are at rest when no temperature of an active cell (ice and
//     bed levels) changes by more than kEquilTol degrees C per year over a
//     step; after kEquilMaxSteps steps the equilibration stops with a warning
//     line and the run goes on with the temperatures reached.
// The strain and frictional heating are those the state holds.
#pragma once

#include <cstdint>

#include "thermo/column.hpp"

namespace ice {

struct ModelState;

inline constexpr double kEquilStepMax = 5000.0;  // yr; longest equilibration step
inline constexpr double kEquilStepMin = 1.0;     // yr; the halving stops here
inline constexpr double kEquilTol = 1e-7;        // degrees C per year
inline constexpr int kEquilMaxSteps = 1000;

struct ThermequilResult {
    std::int32_t steps = 0;   // temperature steps made
    double dt = 0.0;          // yr; their length
    double change = 0.0;      // degrees C per year; largest change over the last step
    bool converged = false;
};

// Equilibrates the temperatures of the current domain with the x and y face
// velocities u, v (m/yr, 65 levels). mode 1 (the initial columns, and three
// quarters through the first long step), 3 (after the last sub-step of the
// first long step) or 4 (the same for the region domain) all equilibrate
// alike; any other mode stops the run through the error reporters.
ThermequilResult thermequil(ModelState& st, const FaceLev& u, const FaceLev& v, std::int32_t mode);

}  // namespace ice
