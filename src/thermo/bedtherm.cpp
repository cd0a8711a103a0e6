#include "thermo/bedtherm.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/readers.hpp"
#include "thermo/ipow.hpp"

namespace ice {

namespace {

constexpr double kSecondsPerYear = 31556926.0;
constexpr double kBedHeatCapacity = 2.2e6;  // J m-3 K-1
constexpr double kSeaFloat = 1.1296703296703297;  // 1028/910: ice floated per metre of water
constexpr int kBedTop = NCZ;  // the ice base, the top of every bed column

// One run-script line consumed and ignored.
void skip_line() { fio::read_list(fio::kStdin, std::span<const fio::In>{}); }

// Record I1 and its echo.
void read_conductivity(ModelState& st, bool head) {
    auto& bt = st.modbedtherm;
    fio::read_list(fio::kStdin, {bt.tkbs});
    // Every bed coefficient and the geothermal gradient divide by it.
    if (!(std::isfinite(bt.tkbs) && bt.tkbs > 0.0))
        outerr("bedtinit: bed thermal conductivity must be a positive number (W/m/K)");
    if (!head) return;
    fio::write_list(fio::kStdout, {"Now using TTOP2 for bedT init IF iTrset == 1"});
    fio::write_list(fio::kStdout, {"Bed thermal conductivity =  ", bt.tkbs, " in W /m /K"});
    fio::write_list(fio::kStdout, {"now Tbs Tsurf to Tbd scaled(200 m) 4 ice-free marine"});
    fio::write_list(fio::kStdout, {"now using abs(Pec) in advection: ie Patankar A(|Pec|)"});
    fio::write_list(fio::kStdout, {"new dsz(1),fixed dsz(ntbz), Tpass, storeTr"});
    fio::write_list(2, {"new dsz(1),fixed dsz(ntbz), Tpass, storeTr"});
    fio::write_list(fio::kStdout, {"C_m =  ", 800.0});
}

// Records I2 to I4: the bed-type map of the domain, or one bed type for all.
void set_bed_types(ModelState& st, i32 ki, bool head) {
    auto& ibedt = st.modbedtherm.ibedt;
    const i32 ni = st.modgridm.ni;
    const i32 nj = st.modgridm.nj;
    const i32 itype = st.modflags.ifsetthermbedtype;
    if (itype < 0) {
        askofil(37, "thermo Bed type map for TTOP, 1 where sediment, else 0");
        std::vector<i32> mask(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj));
        readgenmaskijcheck(st, 37, ni, nj, mask, 1, 1888);
        for (i32 j = 1; j <= nj; ++j)
            for (i32 i = 1; i <= ni; ++i)
                ibedt(i, j, ki) = mask[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ni];
    } else {
        skip_line();
        std::fill_n(&ibedt(1, 1, ki), CellMap<i32>::size(), itype);
    }
    skip_line();
    skip_line();
    if (head) fio::write_list(fio::kStdout, {"TTOP2 thermo model, NO BED permafrost"});
}

// The bed grid: 17 spacings growing with depth and adding up to 1000 m, and
// the control-volume thickness of each bed level.
void set_bed_grid(ModelState& st, bool head) {
    auto& bt = st.modbedtherm;
    double d[NTBZ + 1];
    d[1] = 1.5;
    for (int m = 2; m <= NTBZ; ++m) d[m] = static_cast<double>(m) + ipow(1.21, m);
    double dsum = 0.0;
    for (int m = 1; m <= NTBZ; ++m) dsum = dsum + d[m];
    for (int m = 1; m <= NTBZ; ++m) bt.dz(m) = d[m] * 1000.0 / dsum;
    bt.dsz(1) = bt.dz(1) + bt.dz(2) / 2.0;
    for (int m = 2; m <= NTBZ - 1; ++m) bt.dsz(m) = (bt.dz(m) + bt.dz(m + 1)) / 2.0;
    bt.dsz(NTBZ) = bt.dz(NTBZ);
    bt.dzbf = bt.dz(1);
    if (!head) return;
    fio::write_list(fio::kStdout, {"dz,dsz::::ntbz: ", static_cast<i32>(NTBZ)});
    for (int m = 1; m <= NTBZ; ++m) {
        fio::write_list(165, {bt.dz(m), bt.dsz(m)});
        fio::write_list(fio::kStdout, {bt.dz(m), bt.dsz(m)});
    }
    const double dtthmax = kBedHeatCapacity / bt.tkb * (bt.dz(1) * bt.dz(1));
    fio::write_list(fio::kStdout, {"**bed dtThmax= ", dtthmax, " for dzmin for bed: ", bt.dz(1)});
}

// Initial bed temperatures: from the permafrost-top temperature of the basal
// temperature (or -1.8 under open sea), at least -50, downwards along the
// geothermal gradient. The halo ring of the bed levels is left alone.
void set_bed_temperatures(ModelState& st, i32 ki) {
    const auto& bt = st.modbedtherm;
    const auto& h = st.modicefields.h;
    const auto& hp = st.modicefields.hp;
    const auto& sealev = st.modcorevar.sealev;
    auto& tit = st.modicetherm.tit;
    for (i32 j = 1; j <= st.modgridm.nj; ++j) {
        for (i32 i = 1; i <= st.modgridm.ni; ++i) {
            double tt;
            if ((hp(i, j) + sealev(i, j, ki)) * kSeaFloat - h(i, j) > 3.0)
                tt = -1.8;  // open sea
            else
                tt = TTOP(tit(i, j, kBedTop), bt.ibedt(i, j, ki));
            tt = std::max(tt, -50.0);
            const double ghf = bt.ghf(i, j, ki);
            double above = tt;
            for (int m = 1; m <= NTBZ; ++m) {
                above = above + bt.dz(m) * ghf / bt.tkb;
                tit(i, j, kBedTop + m) = above;
            }
        }
    }
}

}  // namespace

double TTOP(double T, std::int32_t ibedtype) {
    if (ibedtype == 1) {  // sediment
        if (T > 4.118) return T - 1.0;
        if (T < -17.0) return T;
        return (0.583269 - 0.0286538 * T) * T + 1.2;
    }
    if (T > 7.375) return T;  // rock
    if (T < -17.14) return T;
    return (0.72829 - 0.0278275 * T) * T + 3.51751;
}

void bedtinit(ModelState& st, std::int32_t ki, std::int32_t iTrset) {
    auto& istart = st.saved.bedtinit.ISTART;
    const bool head = st.modflags.ifhead == 1;
    if (head) fio::write_list(fio::kStdout, {"initializing T_rock for ki =  ", ki, " using 3meg rhoc"});
    if (istart(1) == 1) read_conductivity(st, head);
    st.modbedtherm.tkb = st.modbedtherm.tkbs * kSecondsPerYear;
    if (istart(ki) == 1) set_bed_types(st, ki, head);
    if (istart(1) == 1) set_bed_grid(st, head);
    if (iTrset == 1) set_bed_temperatures(st, ki);
    comptbrmtrx(st, st.modbedtherm.dz, st.modbedtherm.tkb);
    istart(ki) = 0;
}

void comptbrmtrx(ModelState& st, const FArray<double, kLevBed>& dz, double tkb) {
    auto& mx = st.modtmtrx;
    for (int m = 1; m <= NTBZ; ++m) mx.tmtrx1(kBedTop + m) = -tkb / dz(m);
    for (int m = 1; m <= NTBZ - 1; ++m) {
        mx.tmtrx3(kBedTop + m) = -tkb / dz(m + 1);
        mx.tmtr13(kBedTop + m) = tkb / dz(m) + tkb / dz(m + 1);
    }
    mx.tmtr13(NCFZ) = tkb / dz(NTBZ);
}

}  // namespace ice
