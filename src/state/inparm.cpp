#include "state/inparm.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr std::int32_t kInputChannel = 37;
constexpr std::int32_t kResultsChannel = 101;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

}  // namespace

void readparms(ModelState& st, const fio::FString<80>& notes, std::int32_t icalv) {
    auto& pm = st.modinparm;
    const bool echo = st.modflags.ifhead == 1;

    pm.fslid = 0.7;
    pm.fnflow = 5.0;
    pm.fcalvin2 = 0.3;

    fio::read_list(fio::kStdin, {});
    if (echo) say({"fnflow,fcalvin2"});
    fio::read_list(fio::kStdin, {pm.fnflow, pm.fcalvin2});
    if (echo) say({pm.fnflow, pm.fcalvin2});
    // The rate-factor table of the flow law divides by the enhancement factor.
    if (!(pm.fnflow > 0.0) || !std::isfinite(pm.fnflow)) outerr("readparms: flow enhancement factor fnflow must be > 0");
    if (!std::isfinite(pm.fcalvin2)) outerr("readparms: calving factor fcalvin2 of the run script is not finite");

    say({"NOTE, parms file now read with NO header"});

    // The parameter file has no header: line n holds the set to use. Values
    // that a slash leaves unread stay 0.
    askofil(kInputChannel, "ruNparm list");
    std::int32_t nline = 0;
    fio::read_list(fio::kStdin, {nline});
    // k < nline: no line number of the record overflows the count.
    for (std::int32_t k = 1; k < nline; ++k) fio::read_list(kInputChannel, {});
    std::array<double, kNParms + 1> p{};  // p[1] .. p[18]
    fio::read_list(kInputChannel, {std::span<double>(p.data() + 1, kNParms)});
    // Every parameter feeds the dynamics or the climate: a value that is not
    // finite (NaN, an infinity, a number too large for a real) is refused.
    for (int k = 1; k <= kNParms; ++k)
        if (!std::isfinite(p[k]))
            outerri2("readparms: parameter not finite in parameter file " + fio::file_name(kInputChannel) +
                         ", line and parameter number:",
                     std::max(nline, 1), k);
    fio::close(kInputChannel);

    pm.rmu = p[1];
    pm.fslid = p[2];
    pm.rlapserate = -0.01 * p[3];
    pm.rpddmelt = 0.01 * p[4];
    pm.hpre = 0.1 * p[5];
    pm.precref = p[6];
    pm.rtnorth = -10.0 * p[7];
    pm.rtgrad = 0.01 * p[8];
    // The sliding-law exponent is an integer; the set keeps the value used.
    st.modbeddrag.powb = nint(10.0 * p[9]);
    p[9] = 0.1 * static_cast<double>(st.modbeddrag.powb);
    // The dynamics divide by the exponent.
    if (st.modbeddrag.powb < 1)
        outerri("readparms: sliding-law exponent POWb = NINT(10*p9) must be >= 1, POWb:", st.modbeddrag.powb);
    pm.rcfrict = p[10];
    pm.subensztrampf = p[11];
    pm.subenswtbmn = p[12];
    pm.subenscrhnosb = p[13];
    pm.subensdykm = p[14];
    pm.subensexp = 10.0 * p[15];
    pm.hwbcrit = 0.01 * std::pow(10.0, 2.0 * p[16]);
    pm.rbeddrainrate = 0.001 * std::pow(10.0, p[17]);
    pm.rnefffact = 20000.0 * std::pow(10.0, p[18]);

    // Cap of the effective-pressure factor: rmu * rNeffFact / 2e4 stays <= 20.
    if (pm.rmu > 0.0 && pm.rmu * pm.rnefffact / 20000.0 > 20.0) {
        say({"rNeffFact is too high:", pm.rnefffact});
        pm.rnefffact = 400000.0 / pm.rmu;
        say({"WARNING: reducing rNeffFact to preserve rmu * rNeffFact/2e4 < 20, rNeffFact now:", pm.rnefffact});
    }

    if (!echo) return;

    fio::write_fmt(kResultsChannel, "(\"#\",A)", {notes});
    fio::write_fmt(kResultsChannel, "(I1,1X,I2,1X,I2)", {1, kNParms, kNParms});
    fio::write_fmt(kResultsChannel, "(A)", {""});
    fio::write_fmt(kResultsChannel, "(F7.5,1X,F7.5,1X,F7.5)", {pm.rmu, pm.fslid, pm.fnflow});
    fio::write_fmt(kResultsChannel, "(I1,3(1X,F7.5))", {icalv, 0.0, 2.0, pm.fcalvin});
    fio::write_fmt(kResultsChannel, "(18(1X,F7.5))", {std::span<const double>(p.data() + 1, kNParms)});
    fio::flush(kResultsChannel);

    say({"rmu : ", pm.rmu});
    say({"fslid ", pm.fslid});
    say({"rLapseRate K/m: ", pm.rlapserate});
    say({"rPDDmelt m/PDD: ", pm.rpddmelt});
    say({"hpre: ", pm.hpre});
    say({"precRef m/yr:", pm.precref});
    say({"rTnorth K:", pm.rtnorth});
    say({"rTgrad K/km:", pm.rtgrad});
    say({"POWb:", st.modbeddrag.powb});
    say({"subEnszTrampF:", pm.subensztrampf});
    say({"subEnsWTbMN:", pm.subenswtbmn});
    say({"subEnsCRHNOSb:", pm.subenscrhnosb});
    say({"subEnsdykm:", pm.subensdykm});
    say({"subEnsExp:", pm.subensexp});
    say({"hwbCrit, rBedDrainRate :", pm.hwbcrit, pm.rbeddrainrate});
    say({"rNeffFact :", pm.rnefffact});
}

}  // namespace ice
