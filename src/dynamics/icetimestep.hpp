// The ice time-step control of the domain step: the step of a long step from
// the time-step table, the step factor and the flow-speed limit; the number
// of ice steps per temperature step; and the decision after a failed
// sub-step (redo the long step with half the step, accept the sub-step, or
// stop the run). Every change of the step goes through newdelt.
#pragma once

#include <cstdint>

namespace ice {

struct ModelState;

// Chooses the ice time step of the long step starting at tstart on domain ki,
// in this order: a table index beyond the table (a restart from a run with
// another time-step change file) is reset to the last entry at factor 1, and
// a step factor outside (0, 1] or a negative count of quiet long steps (a
// corrupted restart file) to factor 1 and count 1, each with a warning; a
// factor below 0.8 is doubled after istmx quiet long steps; a table entry
// scheduled for the rounded start time is applied as it stands; otherwise the
// table step times the factor, halved while it exceeds the flow-speed limit
// of the previous long step's largest speeds (icedynorv.UMX, VMX, raised to
// at least 10 m/yr) and the halved step stays at least 0.0125 yr. tstmp
// receives the candidate step. A step below 0.001 yr (not after a scheduled
// change) stops the run.
void seticetimestep(ModelState& st, std::int32_t ki, double tstart, double& tstmp);

// The ice time steps per temperature step for the run script's ratio nthermr
// and the current step of domain ki, and modflags.isthermi. A ratio of 0 or
// less turns the temperature steps off (isthermi 0, ratio 1000). Otherwise
// the ratio is changed so that a temperature step lasts 1 to 4 yr (at least
// one ice step) and must divide modicelegacy.ntice. When it does not and the
// step in force is a table entry as it stands, the table and the run script
// disagree and the run stops; when the step control halved or doubled the
// step, the largest divisor of ntice not above the ratio is used instead,
// with a console line saying so.
std::int32_t setthermotimestep(ModelState& st, std::int32_t nthermr, std::int32_t ki);

// Start-up check of the time-step table of every domain against the run
// script's temperature-step ratio nthermr, for a run with the ice model
// coupled: each entry 0..ntchng as it stands, with the number of ice steps
// newdelt derives for it from the long step, must take a temperature-step
// ratio that divides that number; the first that does not stops the run as
// the step control would stop it when that entry came into force. Nothing to
// check when nthermr is 0 or less (no temperature steps).
void checkthermotable(const ModelState& st, std::int32_t nthermr);

// End time of sub-step n (1..ntice) of the long step starting at tstart:
// (tstart + delt) + (n - 1) delt, in that order, which the model's sub-step
// times and everything keyed to them (output, surge diagnostics) follow.
inline double substepend(double tstart, double delt, std::int32_t n) { return (tstart + delt) + (n - 1) * delt; }

enum class FailedStep {
    Retry,   // the step was halved (newdelt called): restore the stored state and redo the long step
    Accept,  // the failed sub-step is accepted and counted; the sub-step goes on
};

// The decision after a hybrid step of the long step starting at tstart failed
// with ierr > 0 in the sub-step ending at t. A NaN or runaway failure
// (ierr 2) that cannot be retried with a shorter step stops the run, and so
// does the 101st failure at the minimum step factor. tstmp receives the
// halved candidate step when the factor was above its minimum.
FailedStep icestepfailed(ModelState& st, std::int32_t ki, double tstart, double t, std::int32_t ierr,
                         double& tstmp);

}  // namespace ice
