#include "state/initice.hpp"

#include <initializer_list>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "state/restart.hpp"
#include "state/topo.hpp"

namespace ice {

namespace {

// Ice-to-mantle density ratio of the bed relaxation.
constexpr double kIceToMantle = 0.27575757575757576;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Stored thickness and bed of the section set to the inputs: no ice on the
// input bed.
void to_inputs(ModelState& st, std::int32_t ki) {
    const auto& g = st.modgridm;
    auto& s = st.modicestore;
    for (int j = 0; j <= g.njp; ++j)
        for (int i = 0; i <= g.nip; ++i) {
            s.hps(i, j, ki) = st.modtopo.hpo(i, j, ki);
            s.hs(i, j, ki) = s.hs0(i, j, ki);
        }
}

}  // namespace

void initice(ModelState& st, const DomArr<std::int32_t>& ihpt0, std::int32_t ki) {
    const auto& g = st.modgridm;
    auto& topo = st.modtopo;
    auto& s = st.modicestore;

    // The bed.
    if (topo.itop(ki) == 0) {
        for (int j = kHalo.lo; j <= kHalo.hi; ++j)
            for (int i = kHalo.lo; i <= kHalo.hi; ++i) {
                topo.hpo(i, j, ki) = 0.0;
                topo.hpospd(i, j, ki) = 0.0;
                s.hs0(i, j, ki) = 0.0;
            }
        // The line that would name the hp0 correction file: no correction
        // applies to a flat bed.
        fio::read_list(fio::kStdin, {});
        if (st.modflags.ifhead == 1) say({"itop=0, topo (ie hpo, hposPD) and H set to 0."});
    } else {
        readtopoh0(st, ki);
        adjusttopo(st, ihpt0(ki), ki);
    }

    // The start mode. Everything below works on the section of the halo
    // grid that the domain uses; cells beyond it are never touched.
    const std::int32_t newrun = st.modcorevar.newrun(ki);
    if (newrun == 1) {
        to_inputs(st, ki);
    } else if (newrun <= 0) {
        readrestart(st, ki);
    }

    // The equilibrium bed, from the thickness as it stands (read from the
    // file in the continuation modes, before the reset of mode -1).
    for (int j = 0; j <= g.njp; ++j)
        for (int i = 0; i <= g.nip; ++i) topo.hpiso(i, j, ki) = topo.hpo(i, j, ki) - kIceToMantle * s.hs(i, j, ki);

    if (newrun == -1) {
        say({"newrun(ki)==-1, resetting hps/hs to topo inputs"});
        to_inputs(st, ki);
    }

    for (int j = 0; j <= g.njp; ++j)
        for (int i = 0; i <= g.nip; ++i) {
            s.hplls(i, j, ki) = s.hps(i, j, ki);
            s.hlls(i, j, ki) = s.hs(i, j, ki);
        }

    auto& leg = st.modicelegacy;
    leg.noconv(ki) = 0;
    leg.iyconv(ki) = 0;
    leg.ntiter(ki) = 0;
    leg.cflm(ki) = -1e20;
    leg.ddimm(ki) = -1e20;
    for (int k = 1; k <= NTIMESMX; ++k) leg.times(k, ki) = 0.0;
}

}  // namespace ice
