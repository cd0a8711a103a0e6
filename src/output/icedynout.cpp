#include "output/icedynout.hpp"

#include <cmath>
#include <cstdint>

#include "fio/fio.hpp"
#include "output/regiondiag.hpp"
#include "output/series.hpp"
#include "output/snapshots.hpp"
#include "output/surge.hpp"
#include "output/transects.hpp"
#include "output/writers.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr double kWarmBaseStart = -21000.0;  // yr; the warm-base flags follow the base after this time
constexpr double kWarmBaseThick = 101.0;     // m; thinner ice never counts as warm-based
constexpr double kWarmBaseTemp = -0.01;      // degrees C relative to melting

// The Iceland box of the sub-region series, written for a region domain
// whose east edge lies east of 12 degrees W.
constexpr i32 kIcelandBox = 2;
constexpr double kIcelandBoxEast = -12.0;

// The remainder of the rounded time by a cadence; an interval of 0 (refused
// at start-up) meets no time.
i32 cadence_remainder(i32 itr, i32 interval) { return interval != 0 ? itr % interval : 1; }

// Flags the cells whose base is warm now and, near the end of the run,
// writes the map of every cell's flag, southern row first.
void warmbase(ModelState& st, double t, double tf, i32 ki) {
    const auto& g = st.modgridm;
    const auto& h = st.modicefields.h;
    const auto& tit = st.modicetherm.tit;
    auto& iwarmbase = st.saved.icedynout.iwarmbase;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i)
            if (h(i, j) > kWarmBaseThick && tit(i, j, NCZ) + kPmpSlope * h(i, j) > kWarmBaseTemp) iwarmbase(i, j) = 1;
    if (!(std::abs(t - tf) < 5.0)) return;
    const i32 iu = 105 + ki;
    fio::write_fmt(iu, "('# iwarmbase (if warm basal ice anytime over) last 21kyr ',I3,1X,I3)", {g.ni, g.nj});
    // One flag per line: the layout of one item is used again for each value.
    for (i32 j = g.nj; j >= 1; --j) fio::write_fmt(iu, "(I1)", {iwarmbase.run(1, g.ni, j)});
}

}  // namespace

void icedynout(ModelState& st, IcedynoutContext& ctx, double t, double tf, i32 ki, i32 region) {
    const i32 itr = nint(t);
    const auto& io = st.modioflags;
    const auto& sn = st.modstation;
    const auto& lg = st.modicelegacy;
    auto& f = st.modicefields;
    auto& uv = st.modiceuv;

    if (t > kWarmBaseStart) warmbase(st, t, tf, ki);

    if (io.ijouttran == 1) {
        jouttran(st, sn.njo(ki, 2), f.hd, f.h, uv.u, uv.v, 90 + ki, ki);
        outtran(st, sn.nio(ki, 2), f.hd, f.h, uv.u, uv.v, 92, ki);
        diagnolissq(st, t, tf, ctx.timeinit, f.h, uv.u, 1, ctx.hothr);
    } else if (io.ijouttran == 2 && itr == io.itym2dout) {
        // The one-off north-south transect through station 1.
        outtran(st, sn.nio(ki, 1), f.hd, f.h, uv.u, uv.v, 90 + ki, ki);
    }
    if (io.ivf2out == 1) {
        // The short section through station 2 of the first domain.
        ctx.ivf2i = sn.nio(1, 2);
        ctx.ivf2j = sn.njo(1, 2);
        if (t > -60000.0) {
            const CellMap<double>& agd = st.modmbshare.agd;
            outvf2(st, t, ctx.ivf2i, ctx.ivf2j, f.hd, f.h, uv.u, agd, ctx.agdcopy != nullptr ? *ctx.agdcopy : agd, 122,
                   ki);
        }
    }

    // Remainders keep the sign of the rounded time; only a zero counts. The
    // series run at every call of the window -14689..-13511 years.
    const i32 imap = cadence_remainder(itr, lg.nrec);
    const i32 iser = itr >= -14689 && itr <= -13511 ? 0 : cadence_remainder(itr, lg.nrec2);
    ctx.iflush = itr % 5000;

    // The region domain takes its map snapshots at fixed times, a further
    // fixed-time snapshot at year 0, and its regional series (the gate flux,
    // the region's series and, for a domain reaching east of 12 degrees W,
    // the Iceland box on channel 103) in place of the ice-sheet series.
    const bool isregion = ki == region;
    const bool mapdue = isregion ? itr == -85000 || itr == -65000 || itr == -19000 : imap == 0;
    if (mapdue) outhfs5(st, t, f.hp, f.h, uv.u, uv.v, 127, ki);
    if (itr == -60000 || itr == -40000 || itr == -20000 || (isregion && itr == 0))
        outhf3(st, t, f.hd, f.h, uv.u, uv.v, 121, ki);
    if (iser == 0) {
        if (isregion) {
            streamflux(st, uv.u, uv.v, f.h, ki, region);
            outtvnea(st, t, 123, ki, region);
            if (st.modgridm.xlonma(ki) > kIcelandBoxEast) outtvsubice(st, t, kIcelandBox, 103, ki, region);
        } else {
            outtv(st, t, 123, ki);
        }
        outsite1(st, t, f.h, f.hd, 1, 124, ki);
        output2(st, t, uv.u, uv.v, 20 + ki, ki);
    }
}

}  // namespace ice
