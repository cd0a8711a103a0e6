#include "output/surge.hpp"

#include <algorithm>
#include <cmath>

#include "fio/fio.hpp"
#include "state/constants.hpp"
#include "state/gengrid.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

// Fixed geometry of the surge diagnostics (halo-grid indices for the
// thickness, face-grid indices for the velocities).
constexpr int kGateCol = 120;   // flux gate; also the last column of the west part
constexpr int kRowMin = 73;     // gate and box rows
constexpr int kRowMax = 88;
constexpr int kColMin = 97;     // box columns
constexpr int kColMax = 144;    // also the east edge
constexpr int kSpeedRow = 80;   // row of the mean speed

constexpr int kSurgeUnit = 249;   // surge time series
constexpr int kResultUnit = 101;  // run results

constexpr double kMeltSlope = 0.00087;  // degrees C per metre of ice
constexpr double kWarmBase = -0.1;      // degrees C; a base warmer than this counts as warm
constexpr double kFastFlow = 200.0;     // m/yr; a depth-mean speed above this counts as fast

// Plain mean of the 65 level values at a face (m/yr, signed).
double depth_mean(const LevelFaceField& u, int i, int j) {
    double s = 0.0;
    for (int k = 1; k <= NCZ; ++k) s += u(i, j, k);
    return s / 65.0;
}

// The part of the fixed geometry that lies inside the active cells; a
// column or row outside them holds no ice for the diagnostics.
struct Box {
    int imax, jmax;   // last box column and row inside the active grid
    bool gate, east;  // the gate column and the east-edge column are active
    bool speed;       // the speed row is active
    double dx;        // m; cell size
};

Box active_box(const ModGridm& g) {
    Box b;
    b.imax = std::min(kColMax, g.ni);
    b.jmax = std::min(kRowMax, g.nj);
    b.gate = kGateCol <= g.ni;
    b.east = kColMax <= g.ni;
    b.speed = kSpeedRow <= g.nj;
    b.dx = g.dxg(std::min(10, g.ni), std::min(10, g.nj));
    return b;
}

// Flux (km3/yr) through the rows of one column: |depth-mean speed| x
// thickness summed, times the cell size; `ice_only` skips the ice-free cells.
double column_flux(const Box& b, bool active, int i, const HaloMap<double>& thick, const LevelFaceField& u,
                   bool ice_only) {
    double sum = 0.0;
    if (active) {
        for (int j = kRowMin; j <= b.jmax; ++j) {
            if (ice_only && !(thick(i, j) > 0.0)) continue;
            sum += std::fabs(depth_mean(u, i, j)) * thick(i, j);
        }
    }
    return 1e-9 * b.dx * sum;
}

// One step of the single-pass mean and sum of squared deviations, n the
// count including x; returns the deviation from the old mean.
double running_update(double x, int n, double& mean, double& sumsq) {
    const double d = x - mean;
    mean = mean + d / n;
    sumsq = sumsq + d * (x - mean);
    return d;
}

// Basal temperature relative to pressure melting (degrees C); 0 under less
// than 10 m of ice.
double tbp(const ModelState& st, const HaloMap<double>& thick, int i, int j) {
    const double h = thick(i, j);
    return h >= 10.0 ? st.modicetherm.tit(i, j, NCZ) + kMeltSlope * h : 0.0;
}

// What one pass over the ice cells of the box finds.
struct BoxScan {
    int ct = 0;           // ice cells
    double area = 0.0;    // m2
    double vol = 0.0;     // m3
    double hsum = 0.0;    // m
    double tbpsum = 0.0;  // degrees C
    double fluxw = 0.0, fluxe = 0.0;  // m2/yr; |depth-mean speed| x thickness, west and east part
    int nw = 0, ne = 0;               // ice cells of the west and east part
    int warm = 0, fast = 0;           // warm-based cells, fast cells

    double mean_thick() const { return hsum > 0.0 ? hsum / ct : 0.0; }
};

BoxScan scan_box(const ModelState& st, const Box& b, const HaloMap<double>& thick, const LevelFaceField& u) {
    const ModGridm& g = st.modgridm;
    BoxScan s;
    for (int j = kRowMin; j <= b.jmax; ++j) {
        for (int i = kColMin; i <= b.imax; ++i) {
            const double h = thick(i, j);
            if (!(h > 0.0)) continue;
            ++s.ct;
            s.area += g.darea(i, j);
            s.vol += g.darea(i, j) * h;
            s.hsum += h;
            const double tb = tbp(st, thick, i, j);
            s.tbpsum += tb;
            const double um = depth_mean(u, i, j);
            if (i <= kGateCol) {
                s.fluxw += std::fabs(um) * h;
                ++s.nw;
            } else {
                s.fluxe += std::fabs(um) * h;
                ++s.ne;
            }
            if (tb > kWarmBase) ++s.warm;
            if (um > kFastFlow) ++s.fast;
        }
    }
    return s;
}

// Largest thickness over the whole halo grid.
double largest_thickness(const HaloMap<double>& thick) {
    double hmx = thick(kHalo.lo, kHalo.lo);
    for (int j = kHalo.lo; j <= kHalo.hi; ++j)
        for (int i = kHalo.lo; i <= kHalo.hi; ++i) hmx = std::max(hmx, thick(i, j));
    return hmx;
}

// Mean southern extent (rows): over the columns of the halo grid whose
// southernmost ice lies beyond row 5, the mean row of that ice; 0 when no
// column has such ice.
double southern_extent(const HaloMap<double>& thick) {
    int sum = 0, n = 0;
    for (int i = kHalo.lo; i <= kHalo.hi; ++i) {
        int jlast = 0;
        for (int j = kHalo.hi; j >= kHalo.lo; --j) {
            if (thick(i, j) > 0.0) {
                jlast = j;
                break;
            }
        }
        if (jlast > 5) {
            sum += jlast;
            ++n;
        }
    }
    return n > 0 ? static_cast<double>(sum) / n : 0.0;
}

// Mean depth-mean speed of the ice cells of the box on the speed row; 0
// unless their sum is positive (mean eastward flow).
double row_speed(const Box& b, const HaloMap<double>& thick, const LevelFaceField& u) {
    double sum = 0.0;
    int n = 0;
    if (b.speed) {
        for (int i = kColMin; i <= b.imax; ++i) {
            if (!(thick(i, kSpeedRow) > 0.0)) continue;
            sum += depth_mean(u, i, kSpeedRow);
            ++n;
        }
    }
    return sum > 0.0 ? sum / n : 0.0;
}

// First value (first) or update of a pair of extremes: a value below the
// smallest replaces it, otherwise the largest takes the larger of the two.
void extremes(double x, bool first, double& mx, double& mn) {
    if (first) {
        mx = x;
        mn = x;
    } else if (x < mn) {
        mn = x;
    } else {
        mx = std::max(mx, x);
    }
}

constexpr const char* kHoLine =
    "('#HO properties:  npeaks=',1X,I3,1X,'tstart(kyr)=',1X,F7.2,1X,'nHBorg=',1X,I3,1X,'nHSorg=',1X,I3,1X,"
    "'dur(kyr)=',1X,F6.3,1X,'durbp(kyr)=',1X,F6.3,1X,'HOSmh(m)=',1X,F8.2,1X,'HOAh(m)=',1X,F8.2,1X,"
    "'HOSvol(km3)=',1X,F12.2,1X,'HOAvol(km3)=',1X,F12.2,1X,'HOmeanicflux(km3/yr)=',1X,F14.5,1X,"
    "'HOmXicflux(km3/yr)=',1X,F14.5,1X,'evaVolmidHS(km3/yr)=',1X,F14.5,1X,'evaVolEeHS(km3/yr)=',1X,F14.5,1X,"
    "'ricvelMxHO(m/yr)=',1X,F14.5,1X,'ricvelAveHO(m/yr)=',1X,F14.5,1X,'warmArHOS(km2)=',1X,F13.2,1X,"
    "'warmArHOE(km2)=',1X,F13.2,1X,'surgHOS(km2)=',1X,F13.2,1X,'surgHOE(km2)=',1X,F13.2)";

// Start of a surge event at time t: the time since the previous event, the
// event count, the box at the start and the event's origin.
void event_start(DiagnolissqSaved& sv, double t, const BoxScan& box, double dx) {
    sv.IMICFL = 1;
    sv.IREVCTRL = 0;
    sv.TSTART = t;
    if (sv.TEND != 0.0) {
        sv.DURBP = std::fabs(t - sv.TEND);
        running_update(sv.DURBP, sv.NPEAKS, sv.RMDURBP, sv.RMVARBP);
    }
    sv.NPEAKS = sv.NPEAKS + 1;
    if (box.hsum > 0.0) sv.HOSMH = box.hsum / box.ct;
    sv.HOSVOL = box.vol;
    const double west = box.nw > 0 ? box.fluxw / box.nw : 0.0;
    const double east = box.ne > 0 ? box.fluxe / box.ne : 0.0;
    if (west > east) ++sv.NHBORG;
    else if (east > west) ++sv.NHSORG;
    fio::write_fmt(fio::kStdout, "('diagnoLISsq: HBorgicflux= ',F15.2,', HSorgicflux= ',F15.2)", {west, east});
    sv.WARMARHOS = box.warm * dx * dx;
    sv.SURGHOS = box.fast * dx * dx;
}

// End of a surge event at time t: its duration into the running statistics,
// its line of properties on the results channel, and the event sums reset.
void event_end(DiagnolissqSaved& sv, double t, const BoxScan& box, double dx) {
    sv.TEND = t;
    const double dur = std::fabs(t - sv.TSTART);
    running_update(dur, sv.NPEAKS, sv.RMDUR, sv.RMVAR);
    sv.IMICFL = 0;
    sv.ICTRL = 0;
    const double hend = box.mean_thick();
    const double vend = box.vol;
    fio::write_fmt(kResultUnit, kHoLine,
                   {sv.NPEAKS, sv.TSTART / 1000.0, sv.NHBORG, sv.NHSORG, dur / 1000.0, sv.DURBP / 1000.0, sv.HOSMH,
                    sv.HOSMH - hend, sv.HOSVOL / 1e9, (sv.HOSVOL - vend) / 1e9, sv.RICFLUXCUM / sv.ICOUNT7,
                    sv.HOMXICFLUX, sv.RICFLUXCUM, sv.RICFLUXEECUM, sv.RICVELMXHO, sv.RICVELAVEHO / sv.ICOUNT7,
                    sv.WARMARHOS / 1e6, box.warm * dx * dx / 1e6, sv.SURGHOS / 1e6, box.fast * dx * dx / 1e6});
    sv.HOSMH = 0.0;
    sv.HOSVOL = 0.0;
    sv.HOMXICFLUX = 0.0;
    sv.RICFLUXCUM = 0.0;
    sv.RICFLUXEECUM = 0.0;
    sv.ICOUNT7 = 0;
    sv.RICVELMXHO = 0.0;
    sv.RICVELAVEHO = 0.0;
    sv.WARMARHOS = 0.0;
    sv.SURGHOS = 0.0;
}

// The run statistics: six lines on the results channel.
void run_statistics(const DiagnolissqSaved& sv, double dx) {
    fio::write_fmt(kResultUnit, "('#     ',1X,A7,2(1X,A13),3(1X,A15))",
                   {"hap(m)", "volMx(km3)", "arMn(km2)", "uMx(m/yr)", "fluxMx(km3/yr)", "btpap(degreeC)"});
    fio::write_fmt(kResultUnit, "('#HOhap',1X,F7.2,2(1X,F13.2),3(1X,F15.3))",
                   {sv.RMXICD - sv.RMNICD, sv.RMXVOL / 1e9, sv.RMNAR / 1e6, sv.RMXUAV, sv.RMXICF,
                    sv.RMXBTP - sv.RMNBTP});
    fio::write_fmt(kResultUnit, "('#    ',1X,A6,4(1X,A8),1X,A12)",
                   {"npeaks", "rmdur", "stddur", "rmdurbp", "stddurbp", "all in [kyr]"});
    const double stddur = sv.NPEAKS > 0 ? std::sqrt(sv.RMVAR / sv.NPEAKS) / 1000.0 : 0.0;
    const double stdbp = sv.NPEAKS > 1 ? std::sqrt(sv.RMVARBP / (sv.NPEAKS - 1)) / 1000.0 : 0.0;
    fio::write_fmt(kResultUnit, "('#HOnp',1X,I6,4(1X,F8.3))",
                   {sv.NPEAKS, sv.RMDUR / 1000.0, stddur, sv.RMDURBP / 1000.0, stdbp});
    const double stdflux = sv.NTS > 0 ? std::sqrt(sv.RMICFLUXVAR / sv.NTS) : std::sqrt(sv.RMICFLUXVAR);
    fio::write_fmt(kResultUnit, "('#nts rmicflux(km3/yr) rmicfluxStd(km3/yr):',1X,I6,1X,F12.3,1X,F10.3)",
                   {sv.NTS, sv.RMICFLUX, stdflux});
    fio::write_fmt(kResultUnit, "('#nHBorg nHSorg rMxSext(km) hmax(m):',2(1X,I3),2(1X,F8.2))",
                   {sv.NHBORG, sv.NHSORG, sv.RMXSEXT * dx / 1000.0, sv.HMAX});
}

// Column and rows of the longitude-latitude gate of hudhflux and streamflux.
struct LlGate {
    std::int32_t i = 0, j1 = 0, j2 = 0;
};

constexpr double kLlGateLon = -71.5, kLlGateLatN = 62.75, kLlGateLatS = 61.75;

LlGate ll_gate(const ModelState& st) {
    LlGate gt;
    std::int32_t i2 = 0;
    xy2ij(st, kLlGateLon, kLlGateLatN, gt.i, gt.j1);
    xy2ij(st, kLlGateLon, kLlGateLatS, i2, gt.j2);
    return gt;
}

// Depth-mean speed (signed, or its absolute value) times thickness summed
// over the gate's rows, scaled by the row spacing. Only active cells count:
// the gate indices may reach the halo ring, where the run computes no
// velocities.
double ll_gate_flux(const ModelState& st, const LlGate& gt, const LevelFaceField& u, const HaloMap<double>& thick,
                    bool absolute) {
    const ModGridm& g = st.modgridm;
    double sum = 0.0;
    if (gt.i >= 1 && gt.i <= g.ni) {
        for (int j = std::max(gt.j1, 1); j <= std::min(gt.j2, g.nj); ++j) {
            const double um = depth_mean(u, gt.i, j);
            sum += (absolute ? std::fabs(um) : um) * thick(gt.i, j);
        }
    }
    return sum * g.dthe * 5.729577951308233e-05;
}

}  // namespace

void diagnolissqthr(ModelState& st, double t, double timeinit, const HaloMap<double>& thick,
                    const LevelFaceField& u, double& hothr) {
    DiagnolissqthrSaved& sv = st.saved.diagnolissqthr;
    const Box b = active_box(st.modgridm);
    // A long step that is redone after a failed sub-step feeds the same
    // model years again; nothing is rolled back, so they count twice.
    const int n = sv.NTSTEP + 1;
    sv.NTSTEP = n;
    const double flux = column_flux(b, b.gate, kGateCol, thick, u, false);
    running_update(flux, n, sv.RMICFLUX, sv.RMVAR);

    if (int_trunc(t) >= int_trunc(timeinit) && sv.HEAD == 0) {
        hothr = sv.RMICFLUX < 20.0 ? 20.0 : std::min(sv.RMICFLUX, 100.0);
        fio::write_fmt(fio::kStdout,
                       "('Heinrich Oscillation Threshold: HOthr',1X,F7.2,1X,'ntstep',1X,I6,1X,' rmicflux/e9',1X,"
                       "F12.3,1X,'stdicflux/e9',1X,F12.3)",
                       {hothr, n, sv.RMICFLUX, std::sqrt(sv.RMVAR / n)});
        fio::write_fmt(fio::kStdout, "('diagnoLISsqThr dim:',1X,'  jmin=',1X,I3,1X,'  jmax=',1X,I3,1X,'iicflp=',1X,I3)",
                       {kRowMin, kRowMax, kGateCol});
        sv.HEAD = 1;
    }
}

void diagnolissq(ModelState& st, double t, double tf, double timeinit, const HaloMap<double>& thick,
                 const LevelFaceField& u, std::int32_t flag, double hothr) {
    DiagnolissqSaved& sv = st.saved.diagnolissq;
    const Box b = active_box(st.modgridm);

    if (sv.INEW == 1) {
        fio::write_list(fio::kStdout, {st.modcorevar.delt});
        // At least one call (a step above 20 years would give 0): with 0 the
        // tests ICTRL >= NSUC and IREVCTRL >= NSUC hold at every call, so each
        // flag-0 call would start an event, whatever the flux, and end it in
        // the same call.
        sv.NSUC = std::max(int_trunc(sv.NSUC / st.modcorevar.delt), 1);
    }

    const BoxScan box = scan_box(st, b, thick, u);
    const double hm = box.ct > 0 ? box.hsum / box.ct : 0.0;
    const double bm = box.ct > 0 ? box.tbpsum / box.ct : 0.0;
    sv.HMAX = std::max(sv.HMAX, largest_thickness(thick));
    const double sext = southern_extent(thick);
    sv.RMXSEXT = std::max(sv.RMXSEXT, sext);
    const double uav = row_speed(b, thick, u);
    const double flux = column_flux(b, b.gate, kGateCol, thick, u, true);
    const double fluxe = column_flux(b, b.east, kColMax, thick, u, true);

    if (flag == 0) {
        // A long step that is redone after a failed sub-step feeds the same
        // model years again; nothing is rolled back, so they count twice.
        sv.NTS = sv.NTS + 1;
        sv.RICDELTA = running_update(flux, sv.NTS, sv.RMICFLUX, sv.RMICFLUXVAR);

        const bool first = sv.KAP == 1;
        extremes(hm, first, sv.RMXICD, sv.RMNICD);
        extremes(box.vol, first, sv.RMXVOL, sv.RMNVOL);
        extremes(box.area, first, sv.RMXAR, sv.RMNAR);
        extremes(uav, first, sv.RMXUAV, sv.RMNUAV);
        extremes(flux, first, sv.RMXICF, sv.RMNICF);
        extremes(bm, first, sv.RMXBTP, sv.RMNBTP);
        sv.KAP = 0;

        if (sv.IMICFL == 0) {
            sv.ICTRL = flux > hothr ? sv.ICTRL + 1 : 0;
            if (sv.ICTRL >= sv.NSUC) event_start(sv, t, box, b.dx);
        }
        if (sv.IMICFL == 1) {
            sv.HOMXICFLUX = std::max(sv.HOMXICFLUX, flux);
            sv.RICFLUXCUM += flux;
            sv.RICFLUXEECUM += fluxe;
            sv.RICVELMXHO = std::max(sv.RICVELMXHO, uav);
            sv.RICVELAVEHO += uav;
            sv.ICOUNT7 += 1;
            sv.IREVCTRL = flux < hothr ? sv.IREVCTRL + 1 : 0;
            if (sv.IREVCTRL >= sv.NSUC) event_end(sv, t, box, b.dx);
        }
    }

    if (sv.INEW == 1) {
        if (st.modflags.ifhead == 1) {
            fio::write_fmt(kSurgeUnit, "(A7,1X,A4,3(1X,A10),4(1X,A11))",
                           {"#t(kyr)", "ct", "vol/e16", "ar/e12", "ricdav", "ricflux/e9", "uav", "btpav", "rmSext"});
            fio::write_fmt(fio::kStdout, "('diagnoLISsq:  timeinti= ',F7.2,', nsuc= ',I3)",
                           {timeinit / 1000.0, sv.NSUC});
            fio::write_fmt(fio::kStdout,
                           "('diagnoLISsq dim:',1X,'  imin=',1X,I3,1X,'  imax=',1X,I3,1X,'  jmin=',1X,I3,1X,"
                           "'  jmax=',1X,I3,1X,'iicflp=',1X,I3,1X,'   jup=',1X,I3)",
                           {kColMin, kColMax, kRowMin, kRowMax, kGateCol, kSpeedRow});
        }
        sv.INEW = 0;
    }

    if (flag == 1) {
        fio::write_fmt(kSurgeUnit, "(F7.2,1X,I4,2(1X,F10.6),1X,F10.5,4(1X,G11.3))",
                       {t / 1000.0, box.ct, box.vol / 1e16, box.area / 1e12, hm, flux, uav, bm,
                        sext * b.dx / 1000.0});
        // The end time of the last long step is a sum of steps and can miss
        // the run end by an ulp (-999.9999999999999 for -1000, whose whole-year
        // part is -999), so the end of the run is recognised by the nearest
        // whole year.
        if (nint(t) == nint(tf)) run_statistics(sv, b.dx);
    }
}

void hudhflux(ModelState& st, const LevelFaceField& u, const LevelFaceField& /*v*/, const HaloMap<double>& thick,
              std::int32_t flag) {
    HudhfluxSaved& sv = st.saved.hudhflux;
    const LlGate gt = ll_gate(st);
    if (sv.ISTART == 1 && st.modflags.ifhead == 1)
        fio::write_list(fio::kStdout,
                        {"1.e-10*Uhudflux (m^3/yr): ", kLlGateLon, kLlGateLatN, kLlGateLatS, gt.i, gt.j1, gt.j2});
    st.modiceonly.hhflux = ll_gate_flux(st, gt, u, thick, true);
    if (flag == 1) sv.ISTART = 0;
}

void streamflux(ModelState& st, const LevelFaceField& u, const LevelFaceField& /*v*/, const HaloMap<double>& thick,
                std::int32_t ki, std::int32_t region) {
    StreamfluxSaved& sv = st.saved.streamflux;
    if (ki != region) {
        if (st.modflags.ifhead == 1)
            fio::write_list(fio::kStdout, {"NO streamflux diagnostic bounds defined for ki=", ki});
        return;
    }
    const LlGate gt = ll_gate(st);
    st.modiceonly.hhflux = ll_gate_flux(st, gt, u, thick, false);
    if (sv.ISTART == 1) {
        if (st.modflags.ifhead == 1)
            fio::write_list(fio::kStdout, {"icesheet # ", ki, "fx 1.e-5*streamflux out: ", kLlGateLon, kLlGateLatN,
                                           kLlGateLatS, gt.i, gt.j1, gt.j2});
        sv.ISTART = 0;
    }
}

}  // namespace ice
