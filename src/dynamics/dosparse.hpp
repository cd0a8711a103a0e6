// The shallow-shelf velocity solve: the membrane-stress equations of every
// face that carries an unknown, assembled into one sparse system and solved
// by the SSOR-preconditioned BiCGSTAB or GMRES of the solver layer, with a
// history between calls that picks the accelerator and the relaxation.
#pragma once

#include "state/modelstate.hpp"

namespace ice {

// One solve of the n unknowns numbered in muind, mvind. u, v: in, the
// initial guess and the fixed values at faces without an unknown; out, the
// solution at every face with an unknown when flag is 0. flag: in, 1 forces
// GMRES; out, 0 success, 1 failure (u and v untouched), 2 failure while the
// previous GMRES solve had failed too. p and po, the passes of the velocity
// and of the outer iteration, choose the tolerance.
void dosparse(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& uschoof,
              const FaceMap<double>& vschoof, const FaceMap<double>& fschoofu, const FaceMap<double>& fschoofv,
              const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& dhsu,
              const FaceMap<double>& dhsv, const CellMap<double>& coef1, const FaceMap<double>& coef2,
              const FaceMap<double>& coefbu, const FaceMap<double>& coefbv, const FaceMap<double>& ud,
              const FaceMap<double>& vd, const FaceMap<i32>& muind, const FaceMap<i32>& mvind, i32 n, i32 p,
              i32 po, i32& flag);

}  // namespace ice
