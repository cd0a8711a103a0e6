#include "dynamics/hybridicestep.hpp"

#include "dynamics/basecoef.hpp"
#include "dynamics/flowfactor.hpp"
#include "dynamics/icedyn.hpp"
#include "dynamics/leveltransfer.hpp"
#include "dynamics/oceanmask.hpp"
#include "dynamics/vaskconvcheck.hpp"
#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "output/icedynout.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

// The opening pass of a new run through the output schedule of the long
// step, at the start time t of the first hybrid step, with the domain
// step's surge start time and threshold.
void opening_output_pass(ModelState& st, double t, std::int32_t ki) {
    IcedynoutContext ctx;
    ctx.timeinit = st.saved.icedynorv.TIMEINIT;
    ctx.hothr = st.saved.icedynorv.HOTHR;
    icedynout(st, ctx, t, st.modcorevar.tf, ki);
}

}  // namespace

void hybridicestep(ModelState& st, DomainWork& w, std::int32_t& ierr, std::int32_t ki) {
    auto& s = st.saved.hybridicestep;
    auto& d = st.modvaskvardyn;
    auto& hy = st.modvaskvarhydrol;
    const auto& sealev = st.modcorevar.sealev;
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const std::int32_t icheck = s.ICHECK;

    if (s.ISTARTHYB == 1) {
        setvaskkzgrid(st);
        fio::write_list(fio::kStdout, {"dd0 =", st.modvaskgrid.dd0});
    }

    // Only a shelf-flow solve that fails after the core's fallbacks fails the
    // step, and only on steps of 0.025 yr or more.
    d.idiea = 0;
    d.idies = 1;
    d.idiec = 0;
    d.iletfail = w.tstmp >= 0.025 ? 1 : 0;

    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) d.hbsd(i, j) = st.modbeddrag.hbstd(i, j, ki);

    if (w.ifnewtvask == 1) {
        orvgrid2vask(st, w.tvask, st.modicetherm.tit, icheck);
        w.ifnewtvask = 0;
    }

    findwater(st, hy.hw, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, sealev, icheck);
    adjustpres(st, hy.maskwater, hy.indlake, hy.npoilake, hy.nlake, w.Hn1, w.hb, hy.hw, w.hdn, sealev, icheck);
    setarh(st, w.Hn1, w.tvask);
    basecoef(st, w.Hn1, w.hb, w.tvask, w.tvask, sealev, st.modcorevar.delt, icheck);
    next2o(st, hy.ifnexo, hy.maskwater, w.Hn1);
    setfhedge(st, w.Hn1, w.hb, hy.maskwater, hy.ifnexo, d.fedge, hy.hedge, hy.fracgu, hy.fracgv, sealev, icheck);

    const double tstart = w.tnew - st.modcorevar.delt;
    if (s.ISTARTKIHYB(ki) == 1) {
        if (st.modcorevar.newrun(ki) == 1) opening_output_pass(st, tstart, ki);
        s.ISTARTHYB = 0;
        s.ISTARTKIHYB(ki) = 0;
    }

    auto& uv = st.modiceuv;
    icedyn(st, w.Hn1, w.hdn, uv.uat, uv.vat, w.ub, w.vb, w.ud, w.vd, w.uiz, w.viz, w.hb, sealev, ki,
           st.modmbshare.agd, tstart, st.modcorevar.delt, ierr, icheck);
    vaskconvcheck(st, w, uv.uat, uv.vat, ierr, ki);

    // Basal and depth-averaged velocities into levels 65 and 2, whatever
    // the outcome.
    for (int j = 0; j <= nj; ++j)
        for (int i = 0; i <= ni; ++i) {
            uv.u(i, j, NCZ) = w.ub(i, j);
            uv.v(i, j, NCZ) = w.vb(i, j);
            uv.u(i, j, 2) = uv.uat(i, j);
            uv.v(i, j, 2) = uv.vat(i, j);
        }
}

}  // namespace ice
