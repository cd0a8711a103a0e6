#include "driver/sealevel.hpp"

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr double kOceanArea = 3.61059e14;           // m2; global ocean
constexpr double kFloatRatio = 1028.0 / 910.0;      // sea water over ice density
constexpr double kAntFactor = -1.2;                 // chronology value to sea level
constexpr double kNhScale = 1.38;                   // ice-volume scale of the CO2 sea level

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Reads the chronology and sets the ocean area of the grid at the start.
void read_chronology(ModelState& st, CompsealevaSaved& s) {
    askofil(s.iu, "AnT -1*sealevel chronology");
    fio::read_fmt(s.iu, "(A)", {s.dnotes});
    if (st.modflags.ifhead == 1) say({"using 1.2*ANT sealev: ", s.dnotes});
    fio::read_list(s.iu, {s.ntime});
    if (s.ntime < 2 || s.ntime > kMaxSealevTimes) outerr("ANTsealev input dimension/range problem in compsealevA");
    for (i32 k = 1; k <= s.ntime; ++k) fio::read_list(s.iu, {s.tant(k), s.antsealev(k)});
    s.dt = s.tant(2) - s.tant(1);
    // The entry of a time is found by dividing by the spacing: a spacing of
    // 0 or below (or not a number) cannot place any time.
    if (!(s.dt > 0.0))
        outerr("AnT -1*sealevel chronology time spacing is not positive in compsealevA, file " +
               fio::file_name(s.iu));
    fio::close(s.iu);
    say({"ntime, tAnt(ntime)", s.ntime, s.tant(s.ntime)});
    if (st.modflags.ifhead == 1) {
        say({"compsealevA->sealevSc now accounts for change in ocean area within grid,"});
        say({"  floating ice (both for ice vol and ocean area), and PD ice vol"});
    }
    double area = 0.0;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const auto& g = st.modgridm;
        for (i32 j = 1; j <= g.nj; ++j)
            for (i32 i = 1; i <= g.ni; ++i)
                if (st.modtopo.hpo0pd(i, j, ki) * kFloatRatio > st.modicestore.hs0(i, j, ki))
                    area += g.dareaki(i, j, ki);
    }
    s.areaoceang0 = area;
}

}  // namespace

void compsealeva(ModelState& st, double t, double& sealev) {
    auto& s = st.saved.compsealeva;
    if (s.ISTART == 1) {
        read_chronology(st, s);
        s.ISTART = 0;
        if (st.modcorevar.newrun(1) == 0) return;  // a continuation keeps its restart value
    }

    // Nearest chronology entry: itime = nint(x) + 1, found by comparing x
    // first, so that a time far outside the chronology needs no integer.
    const double x = (0.001 * t - s.tant(1)) / s.dt;
    if (!(x > -0.5)) outerr("ANT sealev itime is <1, ie before input data set in compsealevA");
    i32 itime;
    if (x >= s.ntime - 0.5) {
        if (s.IFWARN == 1) say({"WARNING: itime > ntime in compsealevA, setting itime to ntime (probably 0ka)"});
        s.IFWARN = 0;
        itime = s.ntime;
    } else {
        itime = nint(x) + 1;
    }

    // Ocean area and grounded ice volume of the stored state.
    double area = 0.0, vol = 0.0;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const auto& g = st.modgridm;
        const auto& hs = st.modicestore.hs;
        for (i32 j = 1; j <= g.nj; ++j)
            for (i32 i = 1; i <= g.ni; ++i) {
                if ((st.modicestore.hps(i, j, ki) + st.modcorevar.sealev(i, j, ki)) * kFloatRatio > hs(i, j, ki))
                    area += g.dareaki(i, j, ki);
                else if (hs(i, j, ki) > 0.0)
                    vol += hs(i, j, ki) * g.dareaki(i, j, ki);
            }
    }
    sealev = kAntFactor * s.antsealev(itime) - vol * 910.0 / ((kOceanArea - s.areaoceang0 + area) * 1000.0);
    say({"time, sealev, seaSH, Ant time ", t, sealev, s.antsealev(itime), s.tant(itime)});
}

void nivmerc(ModelState& st, double t, double pco2) {
    auto& s = st.saved.nivmerc;
    const double sco2 = (pco2 - 280.0) * 16.0 / 87.0;
    double vol = 0.0;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const auto& g = st.modgridm;
        const auto& hs = st.modicestore.hs;
        for (i32 j = 1; j <= g.nj; ++j)
            for (i32 i = 1; i <= g.ni; ++i)
                if (hs(i, j, ki) > 0.0) vol += hs(i, j, ki) * g.dareaki(i, j, ki);
    }
    if (s.ISTART == 1) {
        say({"warning you are using itypesealev==2, nivermc sealevSc calc with no NA, sealevel calc will be out to lunch"});
        say({"kGR==0, NHscale += 0.05 for nivmerc sealevSc calc"});
        say({"kEA==0: sealevSc (scalar mean) calc using rNHscale on NAvol =:", kNhScale});
        s.RNHSCALE = kNhScale;
        s.ISTART = 0;
    }
    st.modcorevar.sealevsc = sco2 - vol * 0.91 / kOceanArea * s.RNHSCALE;
    fio::write_fmt(fio::kStdout, "('timeka, sealevSc, sea3(pCO2) contribution for ANT: ',F9.2,2(1X,F6.1))",
                   {t / 1000.0, st.modcorevar.sealevsc, sco2});
}

void sealevchoice(ModelState& st, i32 ico2prop) {
    auto& cv = st.modcorevar;
    const i32 itype = st.modflags.itypesealev;
    if (itype < 4)
        fio::read_list(fio::kStdin, {});
    else
        compsealeva(st, cv.t0, cv.sealevsc);
    if (itype == 2) {
        if (ico2prop <= 0) outerr("ico2prop must be >0 for itypesealev==2, nivmerc");
        // The history reader has checked the spacing and read up to this entry.
        i32 k = nint(-cv.t0 / st.modicetrad.dtco2);
        if (k < 0) k = 0;
        nivmerc(st, cv.t0, st.modicetrad.co2his(k + 1));
    }
    say({"init sealevel set to ", cv.sealevsc});
}

}  // namespace ice
