// The first records of the run script: the ten flag records (setflags) and
// the six records of extra run settings that follow them. Both print their
// prompts and echoes on the console while the echo switch modflags.ifhead is
// 1; a few lines are printed whatever the switch holds.
//
// The values that are not state-record fields (the bed-correction switches,
// the till option, the step ratio, the coupling, greenhouse-gas and orbital
// options, the heat-flux settings and the notes line) go to the main
// program's kept values st.saved.harlin.
#pragma once

namespace ice {

struct ModelState;

// Sets the flag defaults and the fixed output switches, then reads records
// A1 to A10: restart schedule, echo, summary and bed-temperature switches;
// sea-level option, hfill0 switch, bed-correction switch per domain, till
// option and bed-type switch; the two summary switches; the thermodynamics
// step ratio; ice coupling (I1); bed relaxation (I1); degmax; CO2 option
// (I1); calving (I1); orbital option.
void setflags(ModelState& st);

// Reads records B1 to B6: dradSea; ohfact, drad; rlapse; tau; itstar and
// the three North-Atlantic heat-flux factors; the notes line.
void runsettings(ModelState& st);

}  // namespace ice
