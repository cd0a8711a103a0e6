#include "output/runsummary.hpp"

#include <cstdint>
#include <string_view>

#include "fio/fio.hpp"
#include "output/regiondiag.hpp"
#include "output/runrecords.hpp"
#include "output/series.hpp"
#include "state/gengrid.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr i32 kSummaryChannel = 2;
constexpr i32 kResultsChannel = 101;

constexpr std::string_view kHyphens50 = "--------------------------------------------------";
constexpr std::string_view kHyphens51 = "---------------------------------------------------";
constexpr std::string_view kThreeValues = "(3(3X,F9.4))";
constexpr std::string_view kConvergence = "('avg. convergence #: ',2(2X,F5.2))";
constexpr std::string_view kNoconv = "number of noconv. for ki=1,2: ";

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// The ice-core sites of the region domain's summary: their label line
// layouts and positions (degrees longitude and latitude).
struct CoreSite {
    std::string_view layout;
    double xlon, ylat;
};
constexpr CoreSite kCoreSites[] = {
    {"('#GRIP hd, H, Tb',2(1X,F6.1),1X,F5.1)", -37.64, 72.58},
    {"('#NGRIP hd, H, Tb',2(1X,F6.1),1X,F5.1)", -42.533, 75.017},
    {"('#DYE3 hd, H, Tb',2(1X,F6.1),1X,F5.1)", -43.817, 65.183},
    {"('#CAMPC hd, H, Tb',2(1X,F6.1),1X,F5.1)", -61.133, 77.167},
    {"('#NEEM hd, H, Tb',2(1X,F6.1),1X,F5.1)", -51.1, 77.75},
};

// The surface, thickness and basal temperature of the run's start at the
// ice-core sites: the surface (thickness minus bed depth) and thickness of
// the stored start state on the longitude-latitude grid, and the stored
// basal temperature of domain ki, each interpolated at the site.
void coresites(ModelState& st, i32 ki) {
    const auto& g = st.modgridm;
    const auto& s = st.modicestore;
    auto& w = st.runsummarywork;
    for (i32 j = 1; j <= g.nllj; ++j)
        for (i32 i = 1; i <= g.nlli; ++i) {
            w.hll(i, j) = s.hlls(i, j, ki);
            w.hdll(i, j) = s.hlls(i, j, ki) - s.hplls(i, j, ki);
        }
    const std::span<const double> tb{&st.modicetherm.tcs(0, 0, NCZ, ki), kHaloSheet};
    for (const CoreSite& c : kCoreSites) {
        const double hd = fllinterp(st, w.hdll.flat(), c.xlon, c.ylat, ki);
        const double h = fllinterp(st, w.hll.flat(), c.xlon, c.ylat, ki);
        const double t = finterp(st, tb, c.xlon, c.ylat, ki);
        fio::write_fmt(kResultsChannel, c.layout, {hd, h, t});
    }
}

// The uplift-rate lines of a region domain: the time in thousands of years,
// the rate (mm/yr) at the four stations, and the largest and the smallest
// rate over the longitude-latitude grid with their cells (the first of equal
// values in row-then-column order).
void rdotlines(ModelState& st, i32 ki) {
    const auto& g = st.modgridm;
    const auto& sn = st.modstation;
    const auto& frdot = st.harlinfields.FRDOT;
    fio::write_fmt(kResultsChannel, "('Yk mm/yr:',F8.2)", {st.saved.harlin.tnew * 0.001});
    fio::write_fmt(kResultsChannel, "('#Rdotb',4(1X,F7.2))",
                   {frdot(sn.nio(ki, 1), sn.njo(ki, 1)), frdot(sn.nio(ki, 2), sn.njo(ki, 2)),
                    frdot(sn.nio(ki, 3), sn.njo(ki, 3)), frdot(sn.nio(ki, 4), sn.njo(ki, 4))});
    i32 imx = 1, jmx = 1, imn = 1, jmn = 1;
    for (i32 j = 1; j <= g.nllj; ++j)
        for (i32 i = 1; i <= g.nlli; ++i) {
            if (frdot(i, j) > frdot(imx, jmx)) imx = i, jmx = j;
            if (frdot(i, j) < frdot(imn, jmn)) imn = i, jmn = j;
        }
    fio::write_fmt(kResultsChannel, "('#Rdot1',1X,F7.2,2(1X,I3))", {frdot(imx, jmx), imx, jmx});
    fio::write_fmt(kResultsChannel, "('#Rdot0',1X,F7.2,2(1X,I3))", {frdot(imn, jmn), imn, jmn});
}

}  // namespace

void outendsum(ModelState& st, const HaloMap<double>& h, i32 ki) {
    const auto& sn = st.modstation;
    const auto& tit = st.modicetherm.tit;
    const i32 i1 = sn.nio(ki, 1), j1 = sn.njo(ki, 1);
    const i32 i2 = sn.nio(ki, 2), j2 = sn.njo(ki, 2);
    // 0.984375 = 63/64: the depth of ice level 64 below the surface.
    fio::write_fmt(fio::kStdout, "(F6.1,2(1X,F7.2),1X,F6.1,1X,F7.2)",
                   {0.984375 * h(i1, j1), tit(i1, j1, NCZ - 1), tit(i1, j1, NCZ), h(i2, j2), tit(i2, j2, NCZ)});
}

void outrunsummary(ModelState& st, i32 ifrdotcalc, i32 region) {
    auto& hs = st.saved.harlin;
    const auto& lg = st.modicelegacy;
    const auto& cv = st.modcorevar;

    hs.AVCONVK(1) = lg.iyconv(1) != 0 ? static_cast<double>(lg.ntiter(1)) / static_cast<double>(lg.iyconv(1)) : 0.0;
    const double sealevsav = hs.sealevsave;  // 0 when no interval lay at -21000 years
    const double volgm = st.modstats.volgm, volf = st.modstats.volf;
    const std::span<const i32> noconv = lg.noconv.flat();

    say({hs.NOTES});
    say({st.modionames.topofn(1), st.modionames.precfn(1)});
    fio::write_fmt(fio::kStdout, "('delt,dphid,dthed: ',3(1X,F6.3))", {cv.delt, st.modgridm.dphid, st.modgridm.dthed});
    say({"tol, relax. param: ", lg.tol, lg.alpha});
    fio::write_fmt(fio::kStdout, "(F4.2,' hf, 80k, ',F4.2,' hf, 30k, ',F4.2,' hf, 14k full')",
                   {hs.hf80k, hs.hf30k, hs.hf14k});
    say({"rlapse: ", st.modclimforce.rlapse});
    say({"-19000 sealev, tf, final sealev, difference:"});
    fio::write_fmt(fio::kStdout, kThreeValues, {sealevsav, cv.sealevsc, cv.sealevsc - sealevsav});
    say({"-19000 N.A. ice vol, final ice vol, diff(e15)"});
    say({"-19k fenno/asia. ice vol, final ice vol, diff(e15)"});
    fio::write_fmt(fio::kStdout, kThreeValues, {volgm, volf, volgm - volf});
    fio::write_fmt(fio::kStdout, kConvergence, {hs.AVCONVK(1), hs.AVCONVK(2)});
    say({kNoconv, noconv});

    fio::write_list(kSummaryChannel, {"-19000 sealev, tf, final sealev, difference:"});
    fio::write_fmt(kSummaryChannel, kThreeValues, {sealevsav, cv.sealevsc, cv.sealevsc - sealevsav});
    fio::write_list(kSummaryChannel, {"-19000 N.A./EA ice vol, 0BP ice vol, diff (1e15)"});
    fio::write_list(kSummaryChannel, {"-19k fen/asia. ice vol, final ice vol, diff(e15)"});
    fio::write_fmt(kSummaryChannel, kThreeValues, {volgm, volf, volgm - volf});
    fio::write_fmt(kSummaryChannel, kConvergence, {hs.AVCONVK(1), hs.AVCONVK(2)});
    fio::write_list(kSummaryChannel, {kNoconv, noconv});

    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        outendsum(st, st.modicefields.h, ki);
        const bool isregion = ki == region;
        // The region domain compares the final state with the start state.
        if (isregion) icediff(st, kResultsChannel, ki);
        const i32 i1 = st.modstation.nio(ki, 1), j1 = st.modstation.njo(ki, 1);
        fio::write_fmt(kResultsChannel, "('#stn1 hd, H, Tb',2(1X,F6.1),1X,F5.1)",
                       {st.modicefields.hd(i1, j1), st.modicefields.h(i1, j1), st.modicetherm.tcs(i1, j1, NCZ, ki)});
        if (!isregion) {
            outtv(st, hs.tnew, kResultsChannel, ki);
            continue;
        }
        coresites(st, ki);
        outtvnea(st, hs.tnew, kResultsChannel, ki, region);
        if (ifrdotcalc == 1)
            rdotlines(st, ki);
        else
            outdiagno(st, kResultsChannel, ki);
    }

    fio::write_list(kSummaryChannel, {kHyphens50});
    say({kHyphens51});
    say({"HARLIN1 DONE."});
    say({kHyphens51});
}

}  // namespace ice
