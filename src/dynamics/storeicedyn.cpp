/*
 * Copies one domain's fields between the working arrays, which hold a single domain, and stored
 * arrays whose last index is the domain number ki. unstoreorvicedyn loads the working arrays and
 * storeorvicedyn writes them back, so the two have to pair the same fields. The restore is
 * ordered: geometry, velocities and lake fill come before the call of thermo, which takes them as
 * arguments, and unstoret comes last so that a cold-start retry can return before it.
 */
#include "dynamics/storeicedyn.hpp"

#include "fio/fio.hpp"
#include "state/constants.hpp"
#include "state/modelstate.hpp"
#include "thermo/thermo.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

// Face fields of the current domain and their stored copies of domain ki:
// restored over the whole face grid, stored over faces 0..ni, 0..nj.
void restoreface(FaceMap<double>& work, const FaceMapK<double>& stored, i32 ki) {
    for (i32 j = kFace.lo; j <= kFace.hi; ++j)
        for (i32 i = kFace.lo; i <= kFace.hi; ++i) work(i, j) = stored(i, j, ki);
}

// The destination comes first here as in restoreface, so the two array types swap places. Faces
// outside 0..ni, 0..nj keep what the stored copy held.
void storeface(FaceMapK<double>& stored, const FaceMap<double>& work, i32 ni, i32 nj, i32 ki) {
    for (i32 j = 0; j <= nj; ++j)
        for (i32 i = 0; i <= ni; ++i) stored(i, j, ki) = work(i, j);
}

}  // namespace

void unstoreorvicedyn(ModelState& st, i32 flag, i32 ki) {
    auto& f = st.modicefields;
    auto& w = st.domwork;
    auto& s = st.modicestore;
    auto& uv = st.modiceuv;
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const i32 nip = st.modgridm.nip, njp = st.modgridm.njp;

    if (flag == 1) {
        for (i32 j = 0; j <= njp; ++j) {
            for (i32 i = 0; i <= nip; ++i) {
                f.h(i, j) = s.hs(i, j, ki);
                f.hp(i, j) = s.hps(i, j, ki);
                // hd has no stored copy and is worked out from the two values just restored: h
                // 1000 and hp 200 give hd 800, and hb below becomes -200.
                f.hd(i, j) = f.h(i, j) - f.hp(i, j);
            }
        }
        // Only the bed relaxation moves the bed: without it hb is still right.
        if (st.modflags.iflocalgia == 1)
            for (i32 j = 0; j <= njp; ++j)
                for (i32 i = 0; i <= nip; ++i) w.hb(i, j) = -f.hp(i, j);
    }

    for (i32 k = kLevIce.lo; k <= kLevIce.hi; ++k) {
        for (i32 j = 0; j <= nj; ++j) {
            for (i32 i = 0; i <= ni; ++i) {
                w.uold(i, j, k) = s.uolds(i, j, k, ki);
                w.vold(i, j, k) = s.volds(i, j, k, ki);
            }
        }
    }
    // Unlike gb, the lake fill has no counterpart in storeorvicedyn: hfillb is read here and not
    // written back.
    for (i32 j = 1; j <= nj; ++j) {
        for (i32 i = 1; i <= ni; ++i) {
            st.modgb.gb(i, j) = st.modgb.gbs(i, j, ki);
            w.hfill(i, j) = st.modlake.hfillb(i, j, ki);
        }
    }
    restoreface(uv.uat, uv.uak, ki);
    restoreface(uv.vat, uv.vak, ki);
    restoreface(w.ud, uv.uiak, ki);
    restoreface(w.vd, uv.viak, ki);
    restoreface(w.uiz, uv.uitk, ki);
    restoreface(w.viz, uv.vitk, ki);

    // With flag 0 this runs only if ISTART is 1 and newrun(ki) is 0 or less, so a domain with
    // newrun 1 skips it.
    if (flag == 1 || (st.saved.icedynorv.ISTART == 1 && st.modcorevar.newrun(ki) <= 0)) {
        thermo(st, f.hp, f.h, w.hdn, uv.u, uv.v, w.uold, w.vold, st.modcorevar.delt, w.hfill, st.modcorevar.sealev,
               ki, 0, 1, 0, 10);
    }
    // A retry of the first long step of a cold-started new run keeps the
    // temperatures equilibrated so far: the new attempt skips the first-call
    // initialisation (ISTART 2) but still equilibrates.
    auto& istart = st.saved.icedynorv.ISTART;
    if (flag == 1 && istart == 1 && st.modcorevar.newrun(ki) > 0 && st.modflags.ifcoldstartice(ki) == 1) {
        // The return leaves out unstoret, which would replace the working temperatures; the other
        // fields are already restored by now. ISTART is a single value, not one per ki.
        if (ki == 1) {
            istart = 2;
            fio::write_list(fio::kStdout, {"istart=1 convergence failure reloop, retains completed thermo init"});
            return;
        }
        fio::write_list(fio::kStdout,
                        {"istart==1 .AND. newrun(ki) > 0 .AND. ifColdStartIce(ki)==1 convergence failure",
                         " for ki<NICE, code can't handle this, so exiting, resubmit with smaller first icedyn "
                         "timestep for ki ",
                         ki});
        fio::stop(1);
    }
    unstoret(st, ki);
}

void storeorvicedyn(ModelState& st, i32 ki) {
    const auto& f = st.modicefields;
    const auto& w = st.domwork;
    auto& s = st.modicestore;
    auto& uv = st.modiceuv;
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const i32 nip = st.modgridm.nip, njp = st.modgridm.njp;

    for (i32 j = 0; j <= njp; ++j)
        for (i32 i = 0; i <= nip; ++i) s.hs(i, j, ki) = f.h(i, j);
    // When this is skipped, hps keeps its earlier values, and a retry still restores hp from them.
    if (st.modflags.iflocalgia == 1)
        for (i32 j = 0; j <= njp; ++j)
            for (i32 i = 0; i <= nip; ++i) s.hps(i, j, ki) = f.hp(i, j);
    for (i32 k = kLevIce.lo; k <= kLevIce.hi; ++k) {
        for (i32 j = 0; j <= nj; ++j) {
            for (i32 i = 0; i <= ni; ++i) {
                s.uolds(i, j, k, ki) = w.uold(i, j, k);
                s.volds(i, j, k, ki) = w.vold(i, j, k);
            }
        }
    }
    for (i32 j = 1; j <= nj; ++j)
        for (i32 i = 1; i <= ni; ++i) st.modgb.gbs(i, j, ki) = st.modgb.gb(i, j);
    storet(st, ki);
    // The pairs must match those in unstoreorvicedyn: ud goes with uiak and uiz with uitk.
    // Crossing them would exchange velocity parts at the next restore.
    storeface(uv.uak, uv.uat, ni, nj, ki);
    storeface(uv.vak, uv.vat, ni, nj, ki);
    storeface(uv.uiak, w.ud, ni, nj, ki);
    storeface(uv.viak, w.vd, ni, nj, ki);
    storeface(uv.uitk, w.uiz, ni, nj, ki);
    storeface(uv.vitk, w.viz, ni, nj, ki);
}

}  // namespace ice
