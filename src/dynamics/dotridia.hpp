// The shelf-flow solve of a grid of a single row (dotridia: the u faces) or
// a single column (dotridia2: the v faces): the equations of the sparse
// solve along the line, without the cross terms and the corner terms, form
// one tridiagonal system, solved directly.
#pragma once

#include "state/modelstate.hpp"

namespace ice {

// u at the faces of row 1 with an unknown (numbered 1..n in muind) is
// replaced by the solution; the other faces keep their values.
void dotridia(ModelState& st, FaceMap<double>& u, const FaceMap<double>& uschoof, const FaceMap<double>& fschoofu,
              const FaceMap<double>& hu, const FaceMap<double>& dhsu, const CellMap<double>& coef1,
              const FaceMap<double>& coefbu, const FaceMap<double>& ud, const FaceMap<i32>& muind, i32 n);

// The same for v at the faces of column 1 (numbered in mvind).
void dotridia2(ModelState& st, FaceMap<double>& v, const FaceMap<double>& vschoof, const FaceMap<double>& fschoofv,
               const FaceMap<double>& hv, const FaceMap<double>& dhsv, const CellMap<double>& coef1,
               const FaceMap<double>& coefbv, const FaceMap<double>& vd, const FaceMap<i32>& mvind, i32 n);

}  // namespace ice
