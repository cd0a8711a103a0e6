// The result check of the hybrid step: whether the new thickness and
// depth-averaged velocities are usable (no NaN, largest thickness at most
// 6500 m, no rise of the largest thickness by more than 300 m since the
// previous check of the same attempt), and at whole hundreds of model years
// the summary table of the step's fields on standard output.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;
struct DomainWork;

// Raises ierr to 2 when a test fails (the tests run only when ierr is 0 on
// entry). Reads the domain step's thickness, pressure surface, VASK
// temperatures and sub-step end time from w and keeps its largest thickness
// in w.hmxold / w.ifhmxold for the next check of the attempt.
void vaskconvcheck(ModelState& st, DomainWork& w, const FaceMap<double>& uat, const FaceMap<double>& vat,
                   std::int32_t& ierr, std::int32_t ki);

}  // namespace ice
