#include "output/runsummary.hpp"

#include <cstdint>
#include <string_view>

#include "fio/fio.hpp"
#include "output/series.hpp"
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

void outrunsummary(ModelState& st) {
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
        // The region domains' start-state comparison and ice-core site lines
        // would come here; no domain of this build is a region domain.
        const i32 i1 = st.modstation.nio(ki, 1), j1 = st.modstation.njo(ki, 1);
        fio::write_fmt(kResultsChannel, "('#stn1 hd, H, Tb',2(1X,F6.1),1X,F5.1)",
                       {st.modicefields.hd(i1, j1), st.modicefields.h(i1, j1), st.modicetherm.tcs(i1, j1, NCZ, ki)});
        outtv(st, hs.tnew, kResultsChannel, ki);
    }

    fio::write_list(kSummaryChannel, {kHyphens50});
    say({kHyphens51});
    say({"HARLIN1 DONE."});
    say({kHyphens51});
}

}  // namespace ice
