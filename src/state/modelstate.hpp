// The one model-state object: every state record of the run, by value, and
// the saved values that procedures keep from call to call. Procedures take it
// by reference. It is about 170 MB, so it lives on the heap only.
#pragma once

#include <memory>

#include "driver/saved.hpp"
#include "dynamics/saved.hpp"
#include "dynamics/workfields.hpp"
#include "output/saved.hpp"
#include "state/records.hpp"
#include "state/saved.hpp"
#include "thermo/saved.hpp"

namespace ice {

// Values that procedures keep between calls for the whole run (first-call
// flags, the largest speeds of the previous long step, the surge threshold,
// the solver's method counters, ...). Each procedure's saved values are added
// here as a member struct named after the procedure by the change that builds
// that procedure.
struct Saved {
    // Model state, configuration and initial data (state/saved.hpp).
    Inf2Saved inf2;
    In2f2Saved in2f2;
    ReadgenmaskijcheckSaved readgenmaskijcheck;
    AdjusttopoSaved adjusttopo;
    SeticegridSaved seticegrid;

    // Run driver and climate forcing (driver/saved.hpp).
    ForcingSaved forcing;
    CompsealevaSaved compsealeva;
    NivmercSaved nivmerc;
    AccumrSaved accumr;
    HarlinSaved harlin;

    // Ice and bed thermodynamics (thermo/saved.hpp).
    InitthrmSaved initthrm;
    BedtinitSaved bedtinit;
    ThermoSaved thermo;
    ComptcoefSaved comptcoef;
    SolvmtrxSaved solvmtrx;

    // Ice dynamics (dynamics/saved.hpp).
    CalctopSaved calctop;
    FindwaterSaved findwater;
    AdjustpresSaved adjustpres;
    SatableDynSaved satable_dyn;
    SetarhSaved setarh;
    Orvgrid2vaskSaved orvgrid2vask;
    Vaskgrid2orvSaved vaskgrid2orv;
    SetcoefsSaved setcoefs;
    BasecoefSaved basecoef;
    BasespcoefSaved basespcoef;
    IcedynorvSaved icedynorv;
    SeticetimestepSaved seticetimestep;
    CompdmSaved compdm;
    DosparseSaved dosparse;
    DosparseSorSaved dosparse_sor;
    DotridiaSaved dotridia;
    Dotridia2Saved dotridia2;
    IcedynSaved icedyn;
    IcestepSaved icestep;
    IceflowSaved iceflow;
    TridiaISaved tridia_i;
    SchoofglSaved schoofgl;
    VaskcompuvSaved vaskcompuv;
    HybridicestepSaved hybridicestep;

    // Output and diagnostics (output/saved.hpp).
    DiagnolissqthrSaved diagnolissqthr;
    DiagnolissqSaved diagnolissq;
    HudhfluxSaved hudhflux;
    StreamfluxSaved streamflux;
    Outf2zSaved outf2z;
    OuttvSaved outtv;
    Outsite1Saved outsite1;
    Output2Saved output2;
    OuttranSaved outtran;
    JouttranSaved jouttran;
    Outvf2Saved outvf2;
    Outhfs5Saved outhfs5;
    Outhf3Saved outhf3;
    IcedynoutSaved icedynout;
    OuttvneaSaved outtvnea;
    OuttvnahSaved outtvnah;
    OuttveahSaved outtveah;
    OuttvsubiceSaved outtvsubice;
    OutftestSaved outftest;
    OutflltestSaved outflltest;
    Outf3testSaved outf3test;
    Outg3testSaved outg3test;
    Out3dtuvdumpSaved out3dtuvdump;
    IcediffSaved icediff;
    OuthfSaved outhf;
    OutvfSaved outvf;
    OutresfSaved outresf;
    Outhfs6Saved outhfs6;
    OuttbsitesSaved outtbsites;
    Outhfs7Saved outhfs7;
    OuthfmSaved outhfm;
};

struct ModelState {
    // Grid, run control and switches.
    ModGridm modgridm;
    ModCorevar modcorevar;
    ModFlags modflags;
    ModIoflags modioflags;
    ModIonames modionames;
    ModIu modiu;
    ModIcelegacy modicelegacy;
    ModNewdelt modnewdelt;
    ModInparm modinparm;
    ModStation modstation;

    // Ice geometry, velocities, temperatures.
    ModTopo modtopo;
    ModIcestore modicestore;
    ModIcefields modicefields;
    ModLake modlake;
    ModIceuv modiceuv;
    ModIcew modicew;
    ModIcetherm modicetherm;
    ModBedtherm modbedtherm;
    ModTmtrx modtmtrx;
    ModIcerheology modicerheology;
    ModGb modgb;

    // Mass balance and climate.
    ModMbpass modmbpass;
    ModMbshare modmbshare;
    ModTsurf modtsurf;
    ModClimforce modclimforce;
    ModIcetrad modicetrad;
    ModEbm modebm;

    // Sliding and the dynamics core.
    ModBeddrag modbeddrag;
    ModVaskgrid modvaskgrid;
    ModVaskvardyn modvaskvardyn;
    ModVaskvarhydrol modvaskvarhydrol;
    ModVaskvartherm modvaskvartherm;
    ModIcedyn modicedyn;
    ModIceonly modiceonly;

    // Diagnostics.
    ModDiagno moddiagno;
    ModStats modstats;
    ModIcemask modicemask;

    Saved saved;

    // Working fields of the domain step, shared by reference with the
    // hybrid step (dynamics/workfields.hpp).
    DomainWork domwork;

    // Working field of the thermal equilibration of the ice cold start
    // (thermo/saved.hpp).
    ThermequilWork thermequilwork;

    // The main program's uplift-rate field (driver/saved.hpp).
    HarlinFields harlinfields;

    // Working sheets of the region domain's end-of-run summary
    // (output/saved.hpp).
    RunsummaryWork runsummarywork;
};

// Sets the non-zero initial values of the record arrays (the scalars carry
// theirs as member initialisers): the values every run starts from.
void set_initial_values(ModelState& st);

// A fresh state on the heap, zeroed, with the initial values applied.
std::unique_ptr<ModelState> make_model_state();

}  // namespace ice
