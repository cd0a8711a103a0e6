/*
 * Sets up a domain's bed, its zero starting thickness and the geothermal heat flux from files and
 * the run script. The topography read fills the bed and its copy, and the correction then changes
 * the bed alone, so the copy keeps the values as read. Both steps use channel 37 in turn, each
 * closing it when done. Run-script records are taken in sequence, so the order of calls must match
 * the script.
 */
#include "state/topo.hpp"

#include <cmath>

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/readers.hpp"

namespace ice {

namespace {

constexpr std::int32_t kInputChannel = 37;
constexpr double kSecondsPerYear = 31556926.0;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

}  // namespace

void readtopoh0(ModelState& st, std::int32_t ki) {
    const auto& g = st.modgridm;
    fio::open_old(kInputChannel, st.modionames.topofn(ki).view(), fio::Form::Formatted);
    if (st.modflags.ifhead == 1) {
        say({"ki= ", ki});
        say({"ni,nj,nip ", g.ni, g.nj, g.nip});
        say({"about to open basal topo file"});
    }

    // The file covers the halo ring: its position 1 is cell 0.
    auto& hpo = st.modtopo.hpo;
    double time = 0.0, xlon1 = 0.0, xlon2 = 0.0, ylat1 = 0.0, ylat2 = 0.0;
    inf2(st, hpo.flat(), kInputChannel, time, xlon1, xlon2, ylat1, ylat2, ki, 1, 3, kHalo.extent(), kHalo.extent(),
         g.ni + 2, g.nj + 2);

    std::int32_t iend = 0;
    fio::read_list(kInputChannel, {iend});
    if (iend != 111)
        outerri("pORVinit/readTopoH0 hpo endFile Check Error => header/format/dimension mismatch, iINPUTENDcheck:",
                iend);
    fio::close(kInputChannel);

    auto& pd = st.modtopo.hpospd;
    auto& hs0 = st.modicestore.hs0;
    // Runs over the whole halo extent, not just ni by nj, so cells beyond the current grid are set
    // too.
    for (int j = kHalo.lo; j <= kHalo.hi; ++j)
        for (int i = kHalo.lo; i <= kHalo.hi; ++i) {
            pd(i, j, ki) = hpo(i, j, ki);
            hs0(i, j, ki) = 0.0;
        }
    st.modflags.ifcoldstartice(ki) = 0;
}

void adjusttopo(ModelState& st, std::int32_t ihpt0, std::int32_t ki) {
    const bool echo = st.modflags.ifhead == 1;
    const auto& g = st.modgridm;
    auto& sv = st.saved.adjusttopo;
    std::int32_t iorder = 0;

    if (ihpt0 == 1) {
        askofil(kInputChannel, "hp0 correction topo");
        fio::read_list(kInputChannel, {iorder});
        if (echo) say({"hp0 correction order: ", iorder});
        double time = 0.0, xlon1 = 0.0, xlon2 = 0.0, ylat1 = 0.0, ylat2 = 0.0;
        in2f2(st, sv.hadj0t.flat(), sv.hpadj0t.flat(), kInputChannel, time, xlon1, xlon2, ylat1, ylat2, 1, 6,
              kCell.extent(), kCell.extent(), g.ni, g.nj, 1);
        fio::close(kInputChannel);
        if (echo) say({"hp0 correction time ", time});
    } else {
        // The empty read still moves past one line; without it the next reader would take this
        // record as its own.
        fio::read_list(fio::kStdin, {});
        if (echo) say({"NO hpadj0t correction"});
    }

    if (ihpt0 == 1) {
        auto& hpo = st.modtopo.hpo;
        // With iorder 1, a bed of 100 and a correction field of 90 give 2 * 100 - 90 = 110; with
        // iorder 0 the result is 10.
        const double f = static_cast<double>(iorder) + 1.0;
        // The halo ring keeps its uncorrected file values.
        for (int j = 1; j <= g.nj; ++j)
            for (int i = 1; i <= g.ni; ++i) hpo(i, j, ki) = f * hpo(i, j, ki) - sv.hpadj0t(i, j);
    }
}

void setghf(ModelState& st) {
    say({"ENTER QBAR0 W/m^2"});
    double qbar0 = 0.0;
    fio::read_list(fio::kStdin, {qbar0});
    if (!std::isfinite(qbar0)) outerr("setghf: geothermal heat flux Qbar0 (run-script record E1) is not finite");
    // Watts are joules per second, so 0.05 W/m2 becomes about 1.578e6 J m-2 yr-1.
    st.modbedtherm.ghf.fill(qbar0 * kSecondsPerYear);
    say({"GHF set to Qbar0 = ", qbar0 * 1000.0, "mW/m^2"});
}

}  // namespace ice
