// Saved values of the procedures of the output and diagnostics: plain structs, one per
// procedure and named after it, that the model-state object holds (Saved in
// modelstate.hpp). Only state headers are included, so the state object
// never depends on a procedure's header.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

// Threshold phase of the surge diagnostics: the running statistics of the
// gate flux (km3/yr) until the surge start time, and whether the threshold
// has been fixed.
struct DiagnolissqthrSaved {
    std::int32_t NTSTEP = 0;  // calls so far
    double RMICFLUX = 0.0;    // running mean of the gate flux
    double RMVAR = 0.0;       // running sum of squared deviations
    std::int32_t HEAD = 0;    // 1 once the threshold is fixed
};

// Event phase of the surge diagnostics: run-wide statistics of the box and
// the gate, and the state of the surge-event detector. Shared by all
// domains; not carried by the restart file.
struct DiagnolissqSaved {
    std::int32_t INEW = 1;   // 1 until the first call
    std::int32_t NSUC = 20;  // consecutive calls that start or end an event; int(20/delt) from the first call
    std::int32_t KAP = 1;    // 1 until the extremes hold a first value
    std::int32_t NTS = 0;    // statistics calls (flag 0)
    double RMICFLUX = 0.0, RMICFLUXVAR = 0.0, RICDELTA = 0.0;  // gate flux: running mean, squared deviations, last deviation
    double RMXICD = 0.0, RMNICD = 0.0;  // m; mean box thickness, largest and smallest
    double RMXVOL = 0.0, RMNVOL = 0.0;  // m3; box volume
    double RMXAR = 0.0, RMNAR = 0.0;    // m2; ice-covered box area
    double RMXUAV = 0.0, RMNUAV = 0.0;  // m/yr; row-80 mean speed
    double RMXICF = 0.0, RMNICF = 0.0;  // km3/yr; gate flux
    double RMXBTP = 0.0, RMNBTP = 0.0;  // degrees C; mean basal temperature relative to melting
    double HMAX = 0.0;     // m; largest thickness seen
    double RMXSEXT = 0.0;  // rows; largest mean southern extent
    std::int32_t IMICFL = 0;    // 0 quiet, 1 in an event
    std::int32_t ICTRL = 0;     // consecutive quiet calls above the threshold
    std::int32_t IREVCTRL = 0;  // consecutive in-event calls below the threshold
    std::int32_t NPEAKS = 0;    // events started
    std::int32_t NHBORG = 0, NHSORG = 0;  // events of west and of east origin
    double TSTART = 0.0, TEND = 0.0;  // yr; start of the current or last event, end of the last finished one
    double DURBP = 0.0;               // yr; time from the previous event's end to this one's start
    double RMDUR = 0.0, RMVAR = 0.0;      // event durations: running mean, squared deviations
    double RMDURBP = 0.0, RMVARBP = 0.0;  // times between events: the same
    double HOSMH = 0.0, HOSVOL = 0.0;        // m, m3; box mean thickness and volume at the event start
    double WARMARHOS = 0.0, SURGHOS = 0.0;   // m2; warm-based and fast box area at the event start
    std::int32_t ICOUNT7 = 0;                // calls counted in the current event
    double RICFLUXCUM = 0.0, RICFLUXEECUM = 0.0;  // km3/yr; gate and east-edge flux summed over the event
    double HOMXICFLUX = 0.0;                      // km3/yr; largest gate flux of the event
    double RICVELMXHO = 0.0, RICVELAVEHO = 0.0;   // m/yr; largest and summed row-80 speed of the event
};

// First-call switch of the longitude-latitude gate flux (its console line).
struct HudhfluxSaved {
    std::int32_t ISTART = 1;
};

// First-call switch of the regional stream flux (its console line).
struct StreamfluxSaved {
    std::int32_t ISTART = 1;
};

// First-call flag of a writer, per domain: 1 while its header lines are
// still to be written.
inline DomArr<std::int32_t> all_domains_one() {
    DomArr<std::int32_t> a;
    a.fill(1);
    return a;
}

struct WriterInew {
    DomArr<std::int32_t> INEW = all_domains_one();
};

// The gridded halo-field writer: 1 while the header of a domain is still to
// be written.
struct Outf2zSaved : WriterInew {};

struct OuttvSaved : WriterInew {};
struct Outsite1Saved : WriterInew {};
struct Output2Saved : WriterInew {};
struct OuttranSaved : WriterInew {};
struct JouttranSaved : WriterInew {};
struct Outhfs5Saved : WriterInew {};
struct Outhf3Saved : WriterInew {};

// The short east-west section keeps the columns it fixed on its first call.
struct Outvf2Saved : WriterInew {
    DomArr<std::int32_t> imin, imax;
};

// Warm-base flags of the output schedule: 1 where the base has been warm at
// any call after -21000 years; one set for the whole process.
struct IcedynoutSaved {
    CellMap<std::int32_t> iwarmbase;
};

// First-call flags of the regional time series, one per domain.
struct OuttvneaSaved : WriterInew {};
struct OuttvnahSaved : WriterInew {};
struct OuttveahSaved : WriterInew {};
struct OuttvsubiceSaved : WriterInew {};

// One first-call flag per test channel 241..250, each starting at 1.
using TestChannelFlags = FArray<i32, Range{241, 250}>;
inline TestChannelFlags test_channel_flags() {
    TestChannelFlags a;
    a.fill(1);
    return a;
}

// Header flags of the one-field test dumps, per test channel.
struct OutftestSaved {
    TestChannelFlags INEW = test_channel_flags();
};
struct OutflltestSaved {
    TestChannelFlags INEW = test_channel_flags();
};

// Header flags of the three-field test dumps.
struct Outf3testSaved {
    i32 ISTART = 1;
};
struct Outg3testSaved {
    i32 ISTART = 1;
};

// Header flag of the three-dimensional dump, per domain.
struct Out3dtuvdumpSaved : WriterInew {};

// Two totals that the ice-difference record resets at every call.
struct IcediffSaved {
    double UVTOTI = 0.0;
    double UVTOTM = 0.0;
};

// Header flags of the snapshot writers outside the schedule: per domain, or
// once per run for the fixed-site line, outhfs7 and outhfm.
struct OuthfSaved : WriterInew {};
struct OutvfSaved : WriterInew {};
struct OutresfSaved : WriterInew {};
struct Outhfs6Saved : WriterInew {};
struct OuttbsitesSaved {
    i32 INEW = 1;
};
struct Outhfs7Saved {
    i32 INEW = 1;
};
// outhfm also keeps the depths of the 17 bed levels, set on its first call.
struct OuthfmSaved {
    i32 INEW = 1;
    FArray<double, kLevBed> zb;
};

// Working sheets of the end-of-run summary of a region domain: the stored
// start surface and thickness on the longitude-latitude grid, which the
// ice-core site lines interpolate. Large, so held beside the saved values.
struct RunsummaryWork {
    CellMap<double> hdll, hll;  // m
};

}  // namespace ice
