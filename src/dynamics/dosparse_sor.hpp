// The red-black SOR fallback of the shelf-flow solve: the equations of the
// sparse solve, with the same grounding-line blend, relaxed point by point
// in place on the velocity fields, the faces swept in two colours.
#pragma once

#include "state/modelstate.hpp"

namespace ice {

// u, v: updated in place at every face with an unknown, also on failure.
// flag: in, 2 when called as the fallback (relaxation 1.4), else relaxation
// 1.55; out, unchanged on convergence, on failure 1 when it was 2, else 2.
// p and po, the passes of the velocity and outer iterations, choose the
// criterion.
void dosparse_sor(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& uschoof,
                  const FaceMap<double>& vschoof, const FaceMap<double>& fschoofu, const FaceMap<double>& fschoofv,
                  const FaceMap<double>& hu, const FaceMap<double>& hv, const FaceMap<double>& dhsu,
                  const FaceMap<double>& dhsv, const CellMap<double>& coef1, const FaceMap<double>& coef2,
                  const FaceMap<double>& coefbu, const FaceMap<double>& coefbv, const FaceMap<double>& ud,
                  const FaceMap<double>& vd, const FaceMap<i32>& muind, const FaceMap<i32>& mvind, i32 p, i32 po,
                  i32& flag);

}  // namespace ice
