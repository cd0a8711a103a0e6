// Surge diagnostics: the gate flux worked out by hand, the threshold phase,
// the surge-event detector as a table of flux sequences, the running
// statistics against a two-pass computation, the run-statistics block at the
// run end, small grids, and the gate fluxes outside the running paths.
#include "output/surge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "fio/format.hpp"
#include "state/modelstate.hpp"
#include "support/fixtures.hpp"
#include "support/tmpdir.hpp"

namespace {

using ice::DiagnolissqSaved;

constexpr double kTimeinit = -180000.0;

// A model state on a square grid of 10 km cells (1e8 m2), with the channels
// of the surge diagnostics and standard output collected in strings.
class Surge : public testsupport::FreshModel {
protected:
    void SetUp() override {
        FreshModel::SetUp();
        grid(160, 160, 1e4);
        st_->modcorevar.delt = 1.0;
        fio::capture_output(fio::kStdout, &out_);
        fio::capture_output(249, &series_);
        fio::capture_output(101, &results_);
    }
    void TearDown() override {
        fio::capture_output(fio::kStdout, nullptr);
        fio::capture_output(249, nullptr);
        fio::capture_output(101, nullptr);
        FreshModel::TearDown();
    }

    void grid(int ni, int nj, double dx) {
        testsupport::set_current_grid(*st_, ni, nj);
        st_->modgridm.dxg.fill(dx);
        st_->modgridm.dyg.fill(dx);
        st_->modgridm.darea.fill(dx * dx);
    }

    // Ice h (m) with speed u (m/yr, every level) and basal temperature tb
    // over columns i0..i1 and rows j0..j1.
    void ice(int i0, int i1, int j0, int j1, double h, double u, double tb = -10.0) {
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                st_->modicefields.h(i, j) = h;
                st_->modicetherm.tit(i, j, 65) = tb;
                for (int k = 1; k <= 65; ++k) st_->modiceuv.u(i, j, k) = u;
            }
    }
    // The whole box: west part (97..120) and east part (121..144), rows 73..88.
    void box(double hw, double he, double u, double tb = -10.0) {
        ice(97, 120, 73, 88, hw, u, tb);
        ice(121, 144, 73, 88, he, u, tb);
    }

    void thr(double t) {
        ice::diagnolissqthr(*st_, t, kTimeinit, st_->modicefields.h, st_->modiceuv.u, hothr_);
    }
    void call(double t, int flag) {
        ice::diagnolissq(*st_, t, tf_, kTimeinit, st_->modicefields.h, st_->modiceuv.u, flag, hothr_);
    }
    DiagnolissqSaved& sv() { return st_->saved.diagnolissq; }

    // The box states of the recorded scenario (tests/data/surge/scenario.in):
    // Z no ice; Q quiet (1000 m west, 400 m east, 100 m/yr, base -1 C);
    // S surging (as Q at 300 m/yr, base -0.9 C: warm under 1000 m); E ebbing
    // (800 m west, 100 m/yr, base -0.9 C); H surging from the east (300 m in
    // columns 97..119, 1000 m in 120..144, 300 m/yr, base -0.9 C).
    void box_state(char s) {
        st_->modicefields.h.fill(0.0);
        switch (s) {
            case 'Q': box(1000.0, 400.0, 100.0, -1.0); break;
            case 'S': box(1000.0, 400.0, 300.0, -0.9); break;
            case 'E': box(800.0, 400.0, 100.0, -0.9); break;
            case 'H':
                box(300.0, 1000.0, 300.0, -0.9);
                ice(120, 120, 73, 88, 1000.0, 300.0, -0.9);
                break;
            default: break;
        }
    }
    // The scenario: each call is the threshold phase ('t'), a flag-0 or a
    // flag-1 call of the event phase, at time t in box state s; the time step
    // is 4 years (5 calls start or end an event) and the run ends at -179860.
    void run_scenario() {
        struct Call {
            char kind;
            int t;
            char s;
        };
        std::vector<Call> calls = {{'1', -180020, 'Z'}, {'t', -180008, 'Q'}, {'t', -180004, 'S'},
                                   {'t', -180000, 'S'}, {'1', -180000, 'S'}};
        const auto run = [&](int t0, int t1, char s) {
            for (int t = t0; t <= t1; t += 4) calls.push_back({'0', t, s});
        };
        run(-179996, -179984, 'S');  // four calls above the threshold, then a drop: no event
        run(-179980, -179980, 'Q');
        calls.push_back({'1', -179980, 'Q'});
        run(-179976, -179960, 'S');  // event 1 starts at the fifth (west origin)
        calls.push_back({'1', -179960, 'S'});
        run(-179956, -179956, 'S');
        run(-179952, -179944, 'E');  // three calls below, then one above: it goes on
        run(-179940, -179940, 'S');
        calls.push_back({'1', -179940, 'S'});
        run(-179936, -179920, 'E');  // and ends at the fifth call below
        calls.push_back({'1', -179920, 'E'});
        run(-179916, -179900, 'H');  // event 2, east origin, 20 years after event 1
        calls.push_back({'1', -179900, 'H'});
        run(-179896, -179880, 'E');
        calls.push_back({'1', -179880, 'E'});
        run(-179876, -179860, 'S');  // event 3 starts at the run end and stays open
        calls.push_back({'1', -179860, 'S'});

        st_->modcorevar.delt = 4.0;
        tf_ = -179860.0;
        for (const Call& c : calls) {
            box_state(c.s);
            if (c.kind == 't') thr(c.t);
            else call(c.t, c.kind - '0');
        }
    }

    double hothr_ = 20.0;
    double tf_ = 0.0;
    std::string out_, series_, results_;
};

// u = 200 m/yr at all 65 levels and h = 1000 m on rows 73..88 of column 120,
// 10 km cells: 1e-9 x 10000 x 16 x 200 x 1000 = 32 km3/yr.
TEST_F(Surge, GateFluxWorkedByHand) {
    ice(120, 120, 73, 88, 1000.0, 200.0);
    ice(120, 120, 72, 72, 5000.0, 900.0);  // outside the gate rows
    ice(119, 119, 73, 88, 5000.0, 900.0);  // outside the gate column
    thr(-200000.0);
    EXPECT_DOUBLE_EQ(st_->saved.diagnolissqthr.RMICFLUX, 32.0);

    // Westward flow counts with its magnitude.
    ice(120, 120, 73, 88, 1000.0, -200.0);
    thr(-199999.0);
    EXPECT_DOUBLE_EQ(st_->saved.diagnolissqthr.RMICFLUX, 32.0);
    EXPECT_EQ(st_->saved.diagnolissqthr.NTSTEP, 2);
}

// NSUC = int(20 / delt), fixed at the first call, at least 1.
TEST_F(Surge, EventCallCountFromTheTimeStep) {
    struct Case {
        double delt;
        int nsuc;
    };
    for (const Case c : {Case{1.0, 20}, Case{0.5, 40}, Case{2.5, 8}, Case{25.0, 1}, Case{3.0, 6}}) {
        sv() = DiagnolissqSaved{};
        st_->modcorevar.delt = c.delt;
        call(-1000.0, 0);
        EXPECT_EQ(sv().NSUC, c.nsuc) << "delt " << c.delt;
        st_->modcorevar.delt = 0.1;  // a later change of the step leaves it
        call(-999.0, 0);
        EXPECT_EQ(sv().NSUC, c.nsuc) << "delt " << c.delt;
    }
}

std::string golden(const std::string& name) {
    return testsupport::read_file(std::string(TEST_DATA_DIR) + "/surge/" + name);
}

// Console lines, time series and event and run-statistics lines of a whole
// scenario against gfortran's records of the values worked out by hand:
// a record of an ice-free box, a run of NSUC - 1 calls that starts no event,
// an event that a call above the threshold prolongs, one of east origin, the
// first event's 0 time between events, and a run that ends inside an event.
TEST_F(Surge, ScenarioRecordsAsGfortranWritesThem) {
    run_scenario();
    EXPECT_EQ(out_, golden("scenario.out"));
    EXPECT_EQ(series_, golden("scenario.249"));
    EXPECT_EQ(results_, golden("scenario.101"));
    EXPECT_DOUBLE_EQ(hothr_, 112.0 / 3.0);
    EXPECT_EQ(sv().IMICFL, 1);
    EXPECT_EQ(sv().ICOUNT7, 1);
}

// With the echo switch 0 the time series has no header and the two console
// lines of the event phase's start are missing; everything else stays.
TEST_F(Surge, EchoSwitchZeroDropsHeaderAndStartLines) {
    st_->modflags.ifhead = 0;
    run_scenario();
    std::string out = golden("scenario.out");
    const std::size_t a = out.find("diagnoLISsq:  timeinti=");
    const std::size_t b = out.find("Heinrich");
    ASSERT_NE(a, std::string::npos);
    out.erase(a, b - a);
    EXPECT_EQ(out_, out);
    const std::string series = golden("scenario.249");
    EXPECT_EQ(series_, series.substr(series.find('\n') + 1));
    EXPECT_EQ(results_, golden("scenario.101"));
}

// Flux sequences as a table, NSUC = 4 (a 5-year step), one call a year from
// -1000: 'H' above the threshold, 'L' below, '=' exactly at it.
TEST_F(Surge, EventDetectorTable) {
    struct Case {
        const char* seq;
        int npeaks, imicfl, ictrl, irevctrl, icount7, holines;
        double tstart, dur, durbp;  // years
    };
    const Case cases[] = {
        {"HHHL", 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0.0},        // NSUC - 1 calls and a drop
        {"HHHH", 1, 1, 4, 0, 1, 0, -996.0, 0.0, 0.0},     // starts at the NSUC-th call
        {"HHH=H", 0, 0, 1, 0, 0, 0, 0.0, 0.0, 0.0},       // equal breaks the run above
        {"HHHHLLL", 1, 1, 4, 3, 4, 0, -996.0, 0.0, 0.0},  // the start call is counted
        {"HHHHLLL=LLL", 1, 1, 4, 3, 8, 0, -996.0, 0.0, 0.0},  // equal breaks the run below
        {"HHHHLLLL", 1, 0, 0, 4, 0, 1, -996.0, 4.0, 0.0},     // ends at the NSUC-th call below
        {"HHHHLLLLHHHHH", 2, 1, 4, 0, 2, 1, -988.0, 4.0, 4.0},  // 4 years from the end to the next start
    };
    const double below = 10.0, above = 40.0;
    for (const Case& c : cases) {
        sv() = DiagnolissqSaved{};
        results_.clear();
        st_->modcorevar.delt = 5.0;
        // The flux at the threshold: the first sample of the threshold
        // phase's running mean is the gate flux itself.
        ice(120, 120, 73, 88, 1000.0, 125.0);
        st_->saved.diagnolissqthr = ice::DiagnolissqthrSaved{};
        double unused = 0.0;
        ice::diagnolissqthr(*st_, -200000.0, kTimeinit, st_->modicefields.h, st_->modiceuv.u, unused);
        hothr_ = st_->saved.diagnolissqthr.RMICFLUX;
        double t = -1000.0;
        for (const char* p = c.seq; *p; ++p) {
            const double f = *p == 'H' ? above : *p == 'L' ? below : hothr_;
            ice(120, 120, 73, 88, 1000.0, f / 0.16);
            t += 1.0;
            call(t, 0);
        }
        SCOPED_TRACE(c.seq);
        EXPECT_EQ(sv().NPEAKS, c.npeaks);
        EXPECT_EQ(sv().IMICFL, c.imicfl);
        EXPECT_EQ(sv().ICTRL, c.ictrl);
        EXPECT_EQ(sv().IREVCTRL, c.irevctrl);
        EXPECT_EQ(sv().ICOUNT7, c.icount7);
        EXPECT_EQ(std::count(results_.begin(), results_.end(), '\n'), c.holines);
        EXPECT_EQ(sv().TSTART, c.tstart);
        EXPECT_EQ(sv().RMDUR, c.dur);
        EXPECT_EQ(sv().DURBP, c.durbp);
        EXPECT_EQ(sv().NTS, static_cast<int>(std::string(c.seq).size()));
    }
}

// The origin of an event from the mean cell flux of the box's two parts at
// its start (ice-free cells not counted): west greater counts "HB", east
// greater "HS", equal neither.
TEST_F(Surge, EventOriginClass) {
    struct Case {
        double hw, he;  // m; west part apart from the gate column, east part
        int hb, hs;
    };
    for (const Case c : {Case{1000.0, 400.0, 1, 0}, Case{0.0, 2000.0, 0, 1}, Case{1000.0, 1000.0, 0, 0},
                         Case{0.0, 1000.0, 0, 0}}) {
        sv() = DiagnolissqSaved{};
        st_->modcorevar.delt = 20.0;  // one call starts an event
        st_->modicefields.h.fill(0.0);
        box(c.hw, c.he, 300.0);
        ice(120, 120, 73, 88, 1000.0, 300.0);
        call(-500.0, 0);
        EXPECT_EQ(sv().NPEAKS, 1);
        EXPECT_EQ(sv().NHBORG, c.hb) << c.hw << " " << c.he;
        EXPECT_EQ(sv().NHSORG, c.hs) << c.hw << " " << c.he;
    }
}

// Two-pass mean and variance of a list of samples.
struct TwoPass {
    double mean, sumsq;
};
TwoPass two_pass(const std::vector<double>& x) {
    long double m = 0.0L;
    for (const double v : x) m += v;
    m /= static_cast<long double>(x.size());
    long double q = 0.0L;
    for (const double v : x) q += (v - m) * (v - m);
    return {static_cast<double>(m), static_cast<double>(q)};
}

// The single-pass running statistics of the gate flux (both phases) and of
// the event durations and the times between events, against a two-pass
// computation of the same samples.
TEST_F(Surge, RunningStatisticsMatchTwoPass) {
    std::vector<double> flux;
    unsigned seed = 12345u;
    const auto next_speed = [&] {
        seed = seed * 1103515245u + 12345u;
        return 150.0 + 200.0 * static_cast<double>((seed >> 8) % 100000u) / 100000.0;
    };
    for (int k = 0; k < 60; ++k) {
        const double u = next_speed();
        ice(120, 120, 73, 88, 1000.0, u);
        flux.push_back(1e-5 * 16.0 * u * 1000.0);
        thr(-200000.0 + k);
        call(-100000.0 + k, 0);
    }
    hothr_ = 1e6;  // no event: the statistics only
    const TwoPass ref = two_pass(flux);
    const auto& th = st_->saved.diagnolissqthr;
    EXPECT_NEAR(th.RMICFLUX, ref.mean, 1e-12 * ref.mean);
    EXPECT_NEAR(th.RMVAR, ref.sumsq, 1e-12 * ref.sumsq);
    EXPECT_NEAR(sv().RMICFLUX, ref.mean, 1e-12 * ref.mean);
    EXPECT_NEAR(sv().RMICFLUXVAR, ref.sumsq, 1e-12 * ref.sumsq);
    EXPECT_EQ(sv().NTS, 60);

    // Events of 4, 7 and 13 years with 3 and 8 years between them (NSUC 1).
    sv() = DiagnolissqSaved{};
    st_->modcorevar.delt = 20.0;
    hothr_ = 20.0;
    const struct {
        double t;
        double f;
    } seq[] = {{-990.0, 40.0}, {-986.0, 10.0}, {-983.0, 40.0}, {-976.0, 10.0}, {-968.0, 40.0}, {-955.0, 10.0}};
    for (const auto& c : seq) {
        ice(120, 120, 73, 88, 1000.0, c.f / 0.16);
        call(c.t, 0);
    }
    const TwoPass dur = two_pass({4.0, 7.0, 13.0});
    const TwoPass bp = two_pass({3.0, 8.0});
    EXPECT_EQ(sv().NPEAKS, 3);
    EXPECT_NEAR(sv().RMDUR, dur.mean, 1e-12 * dur.mean);
    EXPECT_NEAR(sv().RMVAR, dur.sumsq, 1e-12 * dur.sumsq);
    EXPECT_NEAR(sv().RMDURBP, bp.mean, 1e-12 * bp.mean);
    EXPECT_NEAR(sv().RMVARBP, bp.sumsq, 1e-12 * bp.sumsq);
}

// The threshold is fixed once, at the surge start time, from the running
// mean limited to 20..100 km3/yr.
TEST_F(Surge, ThresholdFixedOnceWithinLimits) {
    struct Case {
        double flux, hothr;
    };
    for (const Case c : {Case{10.0, 20.0}, Case{32.0, 32.0}, Case{160.0, 100.0}}) {
        st_->saved.diagnolissqthr = ice::DiagnolissqthrSaved{};
        hothr_ = 20.0;
        out_.clear();
        ice(120, 120, 73, 88, 1000.0, c.flux / 0.16);
        thr(-180001.0);
        EXPECT_EQ(hothr_, 20.0);
        EXPECT_EQ(out_, "");
        thr(-180000.0);
        EXPECT_NEAR(hothr_, c.hothr, 1e-12 * c.hothr);
        ice(120, 120, 73, 88, 1000.0, 2.0 * c.flux / 0.16);
        thr(-180000.0);  // a redone long step: counted again, the threshold stays
        EXPECT_NEAR(hothr_, c.hothr, 1e-12 * c.hothr);
        EXPECT_EQ(st_->saved.diagnolissqthr.NTSTEP, 3);
        EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 2);
    }
}

// The run statistics come from the flag-1 call at the run end, recognised
// by the nearest whole year: the end time of the last long step may miss it
// by an ulp. A flag-0 call at the run end or a flag-1 call a year before
// writes none.
TEST_F(Surge, RunStatisticsAtTheRunEnd) {
    tf_ = -1000.0;
    call(-1001.0, 1);
    call(-1000.0, 0);
    EXPECT_EQ(results_, "");
    call(-999.9999999999999, 1);
    EXPECT_EQ(results_,
              "#       hap(m)    volMx(km3)     arMn(km2)       uMx(m/yr)  fluxMx(km3/yr)  btpap(degreeC)\n"
              "#HOhap    0.00          0.00          0.00           0.000           0.000           0.000\n"
              "#     npeaks    rmdur   stddur  rmdurbp stddurbp all in [kyr]\n"
              "#HOnp      0    0.000    0.000    0.000    0.000\n"
              "#nts rmicflux(km3/yr) rmicfluxStd(km3/yr):      1        0.000      0.000\n"
              "#nHBorg nHSorg rMxSext(km) hmax(m):   0   0     0.00     0.00\n");
}

// On a grid smaller than the box only the active cells count: the velocities
// beyond them (never computed, NaN here) are not read, the east edge lies
// outside, the box is cut to 97..130 x 73..80, and the extent still counts the
// halo ring. On a 5 x 5 grid the cell size is that of cell (5, 5).
TEST_F(Surge, SmallGridsReadOnlyActiveCells) {
    grid(130, 80, 1e4);
    auto& u = st_->modiceuv.u;
    u.fill(std::numeric_limits<double>::quiet_NaN());
    ice(97, 131, 73, 81, 1000.0, 200.0, -1.0);
    for (int j = 73; j <= 88; ++j)
        for (int i = 97; i <= 144; ++i)
            if (i > 130 || j > 80)
                for (int k = 1; k <= 65; ++k) u(i, j, k) = std::numeric_limits<double>::quiet_NaN();
    tf_ = -100.0;
    hothr_ = 10.0;
    for (int k = 0; k < 20; ++k) call(-120.0 + k, 0);  // an event starts at the 20th call
    call(-100.0, 1);
    EXPECT_EQ(series_.substr(series_.find('\n') + 1),
              "  -0.10  272   0.002720   0.027200 1000.00000    16.0        200.      -0.130        810.    \n");
    EXPECT_EQ(sv().NPEAKS, 1);
    EXPECT_EQ(sv().RICFLUXEECUM, 0.0);
    EXPECT_EQ(sv().RICFLUXCUM, sv().HOMXICFLUX);
    EXPECT_EQ(results_.find("NaN"), std::string::npos);
    EXPECT_EQ(out_.find("NaN"), std::string::npos);

    // Fresh saved values of the surge diagnostics (the whole Saved struct is
    // too large for a temporary on the stack).
    st_->saved.diagnolissq = ice::DiagnolissqSaved{};
    st_->saved.diagnolissqthr = ice::DiagnolissqthrSaved{};
    series_.clear();
    grid(5, 5, 1e4);
    st_->modgridm.dxg(5, 5) = 2e4;
    st_->modicefields.h.fill(0.0);
    ice(3, 3, 6, 6, 50.0, 0.0);  // ice on the halo ring's southern row
    call(-100.0, 1);
    EXPECT_EQ(series_.substr(series_.find('\n') + 1),
              "  -0.10    0   0.000000   0.000000    0.00000    0.00        0.00        0.00        120.    \n");
}

// The longitude-latitude gate: column 10, rows 7 and 8 of 1-degree cells; a
// westward 200 m/yr under 1000 m on row 7 and an eastward 300 m/yr on row 8.
// hudhflux takes magnitudes (5e5 m2/yr), streamflux signs (1e5), each times
// the row spacing in radians and 180/pi x 1e-6.
TEST_F(Surge, LonLatGateFluxes) {
    auto& g = st_->modgridm;
    grid(20, 20, 1e4);
    g.kices = 1;
    g.dphid = 1.0;
    g.dthed = 1.0;
    g.dthe = 0.017453292519943295;
    g.xcglonllmi(1) = -81.5;
    g.ycglatllma(1) = 70.0;
    ice(10, 10, 7, 7, 1000.0, -200.0);
    ice(10, 10, 8, 8, 1000.0, 300.0);
    ice(10, 10, 9, 9, 1000.0, 900.0);  // outside the gate
    const auto& u = st_->modiceuv.u;
    const auto& h = st_->modicefields.h;

    std::string line;
    fio::list_write(line, std::vector<fio::Out>{"1.e-10*Uhudflux (m^3/yr): ", -71.5, 62.75, 61.75, 10, 7, 8});
    for (const int flag : {0, 0, 1, 0}) ice::hudhflux(*st_, u, u, h, flag);
    EXPECT_NEAR(st_->modiceonly.hhflux, 0.5, 1e-15);
    EXPECT_EQ(out_, line + line + line);  // every call up to the first with flag 1

    out_.clear();
    ice::streamflux(*st_, u, u, h, 1);
    EXPECT_NEAR(st_->modiceonly.hhflux, 0.5, 1e-15);  // unchanged
    std::string other;
    fio::list_write(other, std::vector<fio::Out>{"NO streamflux diagnostic bounds defined for ki=", 1});
    EXPECT_EQ(out_, other);
    out_.clear();
    ice::streamflux(*st_, u, u, h, 0);
    ice::streamflux(*st_, u, u, h, 0);
    EXPECT_NEAR(st_->modiceonly.hhflux, 0.1, 1e-15);
    std::string once;
    fio::list_write(once, std::vector<fio::Out>{"icesheet # ", 0, "fx 1.e-5*streamflux out: ", -71.5, 62.75, 61.75,
                                                10, 7, 8});
    EXPECT_EQ(out_, once);

    // A gate on the halo ring of a full grid reads no velocities there.
    grid(160, 20, 1e4);
    g.xcglonllmi(1) = -71.5 - 161.0;
    ice::hudhflux(*st_, u, u, h, 1);
    EXPECT_EQ(st_->modiceonly.hhflux, 0.0);
}

}  // namespace
