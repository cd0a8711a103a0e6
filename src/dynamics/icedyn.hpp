// The core iteration of the hybrid shallow-ice/shallow-shelf dynamics: one
// ice time step of the current domain.
//
// It closes the faces at the sub-grid calving front, builds the masks of the
// faces that carry flow and runs an outer (thickness) iteration of at most 2
// passes. Each pass works out the face thickness and driving stress,
// numbers the faces that get a shallow-shelf unknown (water under both
// cells, or fast sliding), runs a first velocity iteration of the
// shelf-flow equations, applies the grounding-line flux, runs a second
// velocity iteration with the grounding-line velocities blended in, derives
// the basal drag and takes the implicit thickness step from the start
// thickness, to which the net mass balance is added; the second pass uses the
// mean of the start and the new thickness. Afterwards it computes the basal
// frictional heating, removes vanishing and thin floating ice, refreshes the
// ocean mask and the pressure surface and records the mass each cell took.
//
// A shelf-flow solve that still fails after its retry and the fallback
// solver fails the step when the caller allows it (ierr = 1, and the call
// returns at once); unconverged iterations are counted and accepted.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

// The shelf-flow solves the core uses: the sparse solve with its retry
// (flag in: 1 forces GMRES; out: 0 success, 1 failure, 2 failure after a
// failed GMRES solve) and the red-black SOR fallback (flag in: 2 as the
// fallback; out: unchanged on success, else 1 when it was 2, 2 otherwise).
// The arguments follow the velocity fields u, v of the iteration: the
// grounding-line velocities and weights, face thickness and slope, the
// viscosity and drag coefficients, the deformational velocities, the
// unknown numbers, their count (sparse solve only) and the pass numbers of
// the velocity and the outer iteration.
struct ShelfSolvers {
    void (*sparse)(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& USCHOOF,
                   const FaceMap<double>& VSCHOOF, const FaceMap<double>& FSCHOOFU, const FaceMap<double>& FSCHOOFV,
                   const FaceMap<double>& HU, const FaceMap<double>& HV, const FaceMap<double>& DHSU,
                   const FaceMap<double>& DHSV, const CellMap<double>& COEF1, const FaceMap<double>& COEF2,
                   const FaceMap<double>& COEFBU, const FaceMap<double>& COEFBV, const FaceMap<double>& ud,
                   const FaceMap<double>& vd, const FaceMap<std::int32_t>& muind,
                   const FaceMap<std::int32_t>& mvind, std::int32_t n, std::int32_t p, std::int32_t po,
                   std::int32_t& flag);
    void (*sor)(ModelState& st, FaceMap<double>& u, FaceMap<double>& v, const FaceMap<double>& USCHOOF,
                const FaceMap<double>& VSCHOOF, const FaceMap<double>& FSCHOOFU, const FaceMap<double>& FSCHOOFV,
                const FaceMap<double>& HU, const FaceMap<double>& HV, const FaceMap<double>& DHSU,
                const FaceMap<double>& DHSV, const CellMap<double>& COEF1, const FaceMap<double>& COEF2,
                const FaceMap<double>& COEFBU, const FaceMap<double>& COEFBV, const FaceMap<double>& ud,
                const FaceMap<double>& vd, const FaceMap<std::int32_t>& muind, const FaceMap<std::int32_t>& mvind,
                std::int32_t p, std::int32_t po, std::int32_t& flag);
};

// The model's own solves (dosparse and dosparse_sor).
const ShelfSolvers& model_shelf_solvers();

// One core step. Hn1 (thickness) and hdn (pressure surface) in and out;
// uat, vat the depth-averaged face velocities (in: the previous step's; out:
// the new ones); ub, vb, ud, vd, uiz, viz the velocity parts; hb the bed
// elevation; the sea level of domain ki; agd the net mass balance (m/yr);
// time the start of the sub-step; delt the step (yr). ierr out: 0 success,
// 1 a failed shelf-flow solve that the caller allows to fail the step.
// Icheck must be 111.
void icedyn(ModelState& st, HaloMap<double>& Hn1, HaloMap<double>& hdn, FaceMap<double>& uat, FaceMap<double>& vat,
            FaceMap<double>& ub, FaceMap<double>& vb, FaceMap<double>& ud, FaceMap<double>& vd, FaceMap<double>& uiz,
            FaceMap<double>& viz, const HaloMap<double>& hb, const HaloMapK<double>& sealev, std::int32_t ki,
            const CellMap<double>& agd, double time, double delt, std::int32_t& ierr, std::int32_t Icheck,
            const ShelfSolvers& solvers = model_shelf_solvers());

}  // namespace ice
