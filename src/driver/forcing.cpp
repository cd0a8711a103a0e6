/*
 * Works out the greenhouse-gas forcing and heat-flux factor for one output interval and prints
 * them with a few temperatures. Results stay in the saved forcing state, so the CO2 value, the
 * forcing and the counter carry over between calls. The gas lookup runs before the final choice of
 * heat-flux factor, because one option derives that factor from the CO2 just looked up.
 */
#include "driver/forcing.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Heat-flux factor of the North-Atlantic schedule at time tym: 1 before
// -115 ka and after -14 ka, the three window factors in between (each window
// includes its upper end).
double heatflux_window(const ForcingSettings& set, double tym) {
    if (tym <= -115000.0) return 1.0;
    if (tym <= -80000.0) return set.hf80k;
    if (tym <= -30000.0) return set.hf30k;
    if (tym <= -14000.0) return set.hf14k;
    return 1.0;
}

// Greenhouse-gas forcing of the option, with the CO2 lookup of options 1 to 3.
double greenhouse_forcing(ModelState& st, const ForcingSettings& set, ForcingSaved& s, double tym) {
    const auto& tr = st.modicetrad;
    const auto& temmo = st.modebm.temmo;
    switch (set.ico2prop) {
        case 1:
        case 2:
        case 3: {
            // With a spacing of 1000 years, year -21000 gives k = 21 and so entry 22; times after
            // year 0 fall back to entry 1.
            const i32 k = nint(-tym / tr.dtco2);
            s.kco2 = k + 1;
            s.co2 = tr.co2his(std::max(k, 0) + 1);
            // Option 1 refreshes the CO2 value and record number but returns the stored forcing
            // unchanged.
            if (set.ico2prop == 1) return s.DELRAD;
            // Zero at 300 ppm; 200 ppm gives about -2.43.
            double delrad = 6.0 * std::log(s.co2 / 300.0);
            if (set.ico2prop == 3) {
                const i32 j = std::max(0, nint(-tym / tr.dtch4));
                delrad = delrad + ch4(tr.ch4his(j + 1));
            }
            return delrad;
        }
        case 4:
            // The inner maximum keeps the root real, so the result is never positive: temperatures
            // of -10 and -5 give -0.8 * 5 = -4.
            return -0.8 * std::sqrt(std::max(-2.0 * temmo(31, 31, 10) - temmo(30, 8, 4), 0.0));
        case 0:
            return 0.0;
        default:
            return s.DELRAD;
    }
}

}  // namespace

void forcingreport(ModelState& st, const ForcingSettings& set, double tym) {
    auto& s = st.saved.forcing;
    const auto& temmo = st.modebm.temmo;

    if (s.ifirst == 1) {
        if (set.ico2prop == 4)
            say({"delrad=-0.8*SQRT(MAX(-2*temmo(31,31,10)-temmo(30,8,4),0)) : ANT ocean off RF and S of GIN"});
        if (set.ohfact > 20.0) {
            say({"1kyrHeinMax (hfac<0.5), 1kyr HeinwarmMIN (0.8-> >0.7), 5kyr non-Hein Min (>0.6);"});
            say({"hfaca= 1 -MIN( 0.7, 0.25*SQRT(MAX(0.,-temmo(30,9,4))) ) S of GIN Seas"});
        }
    }

    // Resetting from the schedule on each call keeps the multiplication below from compounding
    // over intervals.
    if (set.ohfact < 10.1) s.hfaca = heatflux_window(set, tym);
    if (set.ohfact > 0.0 && set.ohfact < 20.0)
        s.hfaca = set.ohfact * s.hfaca;
    else if (set.ohfact <= 0.0)
        s.hfaca = -set.ohfact;

    const double delrad = greenhouse_forcing(st, set, s, tym);
    s.DELRAD = delrad;

    // A sea level of -121 m contributes exactly -dradSea.
    const double delradsea = st.modcorevar.sealevsc * set.dradSea / 121.0;

    say({"temmo(5,9,4)", temmo(5, 9, 4), tym});
    say({"temmo(5,9,5)", temmo(5, 9, 5), tym});
    say({"temmo(31,31,10)", temmo(31, 31, 10), tym});

    if (set.ohfact > 20.0) {
        // The factor stays between 0.3 and 1: -4 gives 0.5, and -7.84 or colder gives 0.3.
        s.hfaca = 1.0 - std::min(0.7, 0.25 * std::sqrt(std::max(0.0, -temmo(30, 9, 4))));
        s.iHeinCnt = s.iHeinCnt + 1;
        say({"iHeinCnt,ifHein: ", s.iHeinCnt, s.ifHein, tym, static_cast<double>(s.iHeinCnt) * st.modcorevar.dlong});
    } else if (set.ohfact > 10.0) {
        // Linear in CO2: 1 at 280 ppm and hf14k at 190 ppm. This replaces whatever the steps above
        // stored.
        s.hfaca = ((s.co2 - 280.0) / 90.0) * (1.0 - set.hf14k) + 1.0;
    }

    if (st.modflags.ifhead == 1 && set.ihaveorbit >= 1 && set.ihaveorbit <= 3)
        say({"delrad,#,co2,hfaca ", delrad - set.drad + delradsea, s.kco2, s.co2, s.hfaca});

    s.ifirst = 0;
}

void write2s(std::string_view message) {
    fio::write_list(fio::kStdout, {message});
    fio::write_list(2, {message});
}

void co2banner(i32 ico2prop) {
    switch (ico2prop) {
        case 0: write2s("***NO CO2 FORCING***"); break;
        case 1: write2s("**CO2, VARNE prop to VOSTOK core."); break;
        case 2: write2s("log, CO2 prop to VOSTOK core."); break;
        default: break;
    }
}

double ch4(double p) {
    // p must be positive for the logarithm; 1000 ppb gives x = 6 and a term of about -0.082.
    const double x = 9.0 - std::log10(p);
    const double f = ((0.158 * x - 1.39) * x - 1.65) * x + 25.73;
    fio::write_list(fio::kStdout, {"rpCH4, daradch4 ", p, f});
    return f;
}

}  // namespace ice
