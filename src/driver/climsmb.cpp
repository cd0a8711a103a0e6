#include "driver/climsmb.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr double kMetresPerRadian = 572957.7951308233;  // 10 km per degree
constexpr double kFixedTsurf = 0.1;    // degrees C on the cells fixed by the till input
constexpr double kFixedBalance = -100.0;  // m/yr on those cells
constexpr double kRingBalance = -200.0;   // m/yr on the outer ring of the domain

void report_grid(const ModelState& st) {
    const auto& g = st.modgridm;
    fio::write_list(fio::kStdout, {"LISsq Temp/massbal config"});
    fio::write_list(fio::kStdout, {"LISsq Clim grid check: ", g.dphi * kMetresPerRadian, g.dthe * kMetresPerRadian,
                                   g.dphi, g.dthe, 0.001 * st.modinparm.subensdykm * g.dyg(g.ni / 2, g.nj / 2)});
}

// The cells marked by the till input get a fixed temperature and balance:
// code 0 of the one-digit mask when the mask holds any code above 0 in the
// active area, else the till-map value 2.
void fix_till_cells(ModelState& st) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const auto& mask = st.modbeddrag.ibedmsk;
    const auto& till = st.modbeddrag.dbedgl;
    auto& tsurf = st.modtsurf.tsurf;
    auto& agdm = st.modmbpass.agdm;
    bool use_mask = false;
    for (i32 j = 1; j <= nj && !use_mask; ++j)
        for (i32 i = 1; i <= ni; ++i)
            if (mask(i, j) > 0) {
                use_mask = true;
                break;
            }
    for (i32 j = 1; j <= nj; ++j)
        for (i32 i = 1; i <= ni; ++i) {
            const bool fixed = use_mask ? mask(i, j) == 0 : till(i, j) == 2.0;
            if (fixed) {
                tsurf(i, j) = kFixedTsurf;
                agdm(i, j) = kFixedBalance;
            }
        }
}

// The outer ring: columns 1 and ni over all rows of the cell grid, rows 1
// and nj over all its columns.
void set_ring(ModelState& st) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    auto& agdm = st.modmbpass.agdm;
    for (i32 j = kCell.lo; j <= kCell.hi; ++j) {
        agdm(1, j) = kRingBalance;
        agdm(ni, j) = kRingBalance;
    }
    for (i32 i = kCell.lo; i <= kCell.hi; ++i) {
        agdm(i, 1) = kRingBalance;
        agdm(i, nj) = kRingBalance;
    }
}

}  // namespace

void accumr(ModelState& st, [[maybe_unused]] i32 ki, double t, [[maybe_unused]] std::span<double> work,
            [[maybe_unused]] double dtmb) {
    const auto& p = st.modinparm;
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const auto& h = st.modicefields.h;
    auto& tsurf = st.modtsurf.tsurf;
    auto& mb = st.modmbpass;

    // V-shaped reference temperature: rtnorth + 5 at year 0, its minimum
    // rtnorth - 5 at -133 333 years.
    const double tn = p.rtnorth + 5.0 * (std::fabs(3.0 * t / 200000.0 + 2.0) - 1.0);
    for (i32 j = 1; j <= nj; ++j)
        for (i32 i = 1; i <= ni; ++i) {
            const double temp = h(i, j) * p.rlapserate + tn;
            tsurf(i, j) = temp;
            const double accu = temp < 0.0 ? p.precref * std::exp(p.hpre * temp) : 0.0;
            // Melt starts at -10 degrees.
            const double melt = p.rpddmelt * std::max(0.0, 100.0 * (temp + 10.0));
            mb.saccu(i, j) = accu;
            mb.smelt(i, j) = melt;
            mb.agdm(i, j) = accu - melt;
        }

    auto& s = st.saved.accumr;
    if (s.ISTART == 1) {
        report_grid(st);
        s.ISTART = 0;
    }
    fix_till_cells(st);
    set_ring(st);
}

i32 nmbsteps(i32 mbv, double delt) {
    i32 nmb = mbv;
    // INT(mbv delt + 0.01) > 20: an interval reaching 21 years is cut to 20.
    if (mbv * delt + 0.01 >= 21.0) nmb = int_trunc(20.0 / delt + 0.1);
    if (nmb * delt + 0.001 < 1.0) nmb = nint(1.0 / delt);
    // An ice step above about 22 years leaves no whole sub-step in 20 years:
    // the balance is then computed on every sub-step.
    return std::max(nmb, 1);
}

bool accumrdue(i32 n, i32 nmb) { return nmb <= 1 || n % nmb == 1; }

}  // namespace ice
