// The state records of the model: plain storage, one record per role, each
// sized by the build constants and living for the whole run inside the one
// ModelState (modelstate.hpp).
//
// Shapes follow the model's index ranges, first index fastest: the halo grid
// (0..161 each way, cell fields with a one-cell ring), the face grid (0..160,
// staggered fields at faces and corners) and the cell grid (1..160). A
// per-domain field carries the domain index 1..NICE as its last index; a
// per-domain scalar is an array over the domains. Heights are depths in m,
// positive below sea level; velocities in m/yr; temperatures in degrees C;
// heat fluxes in J m-2 yr-1.
//
// Every field starts at 0 (blanks for text) unless its initialiser says
// otherwise; the non-zero initial values of arrays are set by
// set_initial_values (modelstate.hpp).
#pragma once

#include <cstdint>

#include "fio/fstring.hpp"
#include "state/constants.hpp"
#include "state/farray.hpp"

namespace ice {

static_assert(kHalo.lo == 0 && kHalo.hi == mNA + 1 && mNA == mNB, "halo grid is 0..mNA+1");
static_assert(kFace.lo == 0 && kFace.hi == mNA, "face grid is 0..mNA");
static_assert(kCell.lo == 1 && kCell.hi == mNA, "cell grid is 1..mNA");

inline constexpr Range kDom{1, NICE};        // domain index
inline constexpr Range kLevIce{1, NCZ};      // the 65 ice levels
inline constexpr Range kLevT{1, NCFZ};       // the 82 temperature levels
inline constexpr Range kLevW{1, NCZ + 1};    // the 66 vertical-velocity interfaces
inline constexpr Range kLevBed{1, NTBZ};     // the 17 bed levels
inline constexpr Range kLayVask{1, NLEV};    // the 12 VASK layers
inline constexpr Range kLevVask{0, NLEV + 1}; // the 14 VASK levels: 0 surface, 1..12 layer mid-points, 13 base
inline constexpr Range kStation{1, NSTATIONS};

using i32 = std::int32_t;
using Text80 = fio::FString<80>;

template <typename T> using DomArr = FArray<T, kDom>;
template <typename T> using HaloMap = FArray<T, kHalo, kHalo>;
template <typename T> using HaloMapK = FArray<T, kHalo, kHalo, kDom>;
template <typename T> using FaceMap = FArray<T, kFace, kFace>;
template <typename T> using FaceMapK = FArray<T, kFace, kFace, kDom>;
template <typename T> using CellMap = FArray<T, kCell, kCell>;
template <typename T> using CellMapK = FArray<T, kCell, kCell, kDom>;

// Fields on the VASK vertical grid of the hybrid core.
using HaloVask = FArray<double, kHalo, kHalo, kLevVask>;  // halo grid x 14 levels (temperatures)
using FaceVask = FArray<double, kFace, kFace, kLevVask>;  // face grid x 14 levels (velocities, heating)
using CellVask = FArray<double, kCell, kCell, kLevVask>;  // cell grid x 14 levels (vertical integrals)
using CellLay = FArray<double, kCell, kCell, kLayVask>;   // cell grid x 12 layers (flow factors)

// ---------------------------------------------------------------------------
// Grid, run control and switches

// Grid geometry. The per-domain fields (suffix ki, or indexed by domain) are
// set once by the grid set-up; the current-domain fields are the copies that
// the domain selection cdim makes, and every computation reads those.
struct ModGridm {
    i32 kices{};  // current domain
    i32 ni{}, nj{};    // active cells of the current domain, 5..160
    i32 nip{}, njp{};  // ni+1, nj+1
    CellMap<double> dxg, dyg;  // m; cell sizes
    CellMap<double> dysg;      // m; y size times the metric factor
    CellMap<double> darea;     // m2
    FaceMap<double> dxu, dyu;  // m; spacings at the u faces (between columns)
    FaceMap<double> dxv, dyv;  // m; spacings at the v faces (between rows)
    FaceMap<double> dxc, dyc;  // m; spacings at the cell corners
    FArray<double, kFace> sinp;  // metric factor at the v faces of each row (1 on the square grid)
    FArray<double, kHalo> s;     // row metric factor of the writers outside the schedule

    DomArr<i32> nxi, nyi;  // cells in x and y of each domain
    CellMapK<double> dxgki, dygki, dysgki, dareaki;
    FaceMapK<double> dxuki, dyuki, dxvki, dyvki, dxcki, dycki;
    FArray<double, kFace, kDom> s2;  // source of sinp

    // Domain edges in degrees (10 km per degree); cell centre
    // x = (i - 0.5) dphid + xlonmi, y = (0.5 - j) dthed + ylatma (row 1 northern).
    DomArr<double> xlonmi, xlonma, ylatmi, ylatma;
    double dphid{}, dthed{};  // degrees; grid spacings in x and y
    double dphi{}, dthe{};    // radians

    // Longitude-latitude output grid of each domain.
    DomArr<double> xcglonllmi, xcglonllma, ycglatllma;  // origins of its column and row numbering
    DomArr<double> xlonllmi, xlonllma, ylatllmi, ylatllma;
    DomArr<i32> nxill, nyjll;
    i32 nlli{}, nllj{};  // columns and rows of the current domain's lat-lon grid

    DomArr<i32> igridtype;  // 0: the square grid
};

// Run times, step lengths, new-run switches and sea level.
struct ModCorevar {
    double t0{};     // yr; start of the run (negative before present, year 0 = 2000 CE)
    double tf{};     // yr; end of the run
    double dlong{};  // yr; one long step
    double delt{};   // yr; current ice time step
    i32 mbv{};       // ice time steps per surface-mass-balance update
    DomArr<i32> newrun;  // start mode: 1 new run, <=0 restart (-1 resetting to the inputs), >=2 keep (initial 1)
    double sealevsc{};       // m; scalar sea level
    HaloMapK<double> sealev;    // m; two-dimensional sea level, 0 throughout a run
    HaloMapK<double> sealevll;  // m; sea level on the lat-lon grid, never assigned
};

// Run switches, set by the run-script flag records except isthermi and ifcoldstartice.
struct ModFlags {
    i32 ifhead{1};  // echo switch: 1 prints prompts, echoes, banners and headers
    i32 itrestartout{};
    i32 ifendout{1};  // 1 writes the end-of-run summary
    i32 iintbed{};    // >=1 reads the bed-temperature file on a new run
    i32 itypesealev{};
    i32 ifsetthermbedtype{-1};  // <0 reads the bed-type map, else fills it with this value
    i32 iflocalgia{};           // 1: local bed relaxation
    i32 iobs{};                 // station preset
    i32 isthermi{1};            // 1 while the temperatures are stepped; restart dumps carry them then
    DomArr<i32> ifcoldstartice;
    i32 ifgenhfill0{}, ifsumincept{}, ifsummis3{};
};

// Output switches of the output schedule.
struct ModIoflags {
    i32 ijouttran{};  // transect output switch
    i32 itym2dout{};  // yr; time of the one-off transect
    i32 ivf2out{};    // short vertical-section switch
};

// File names from the run script.
struct ModIonames {
    DomArr<Text80> topofn;  // bed-topography file of each domain
    DomArr<Text80> precfn;  // precipitation file, only reported
};

// Channel numbers.
struct ModIu {
    DomArr<i32> iurestrt;  // restart channel of each domain (initial 31)
    i32 iurestrt2{111};     // second restart channel, unused
    FArray<i32, Range{1, NTESTCH}> iutest;  // test channels (initial 241..250)
};

// Run constants and counters of the ice scheme.
struct ModIcelegacy {
    i32 mtype{};          // flow-law type, 2 in this system
    i32 nrec{}, nrec2{};  // yr; intervals of the map snapshots and of the time series
    double tol{}, alpha{};  // only reported
    i32 ntice{};  // ice time steps per long step
    i32 nclim{};  // long steps of the run
    double tau{};  // yr; bed relaxation time
    double rk1{}, rk2{}, rk3{}, rk4{};  // bed-relaxation coefficients for the current step
    DomArr<i32> iyconv, noconv, ntiter;  // converged / failed dynamics steps, solver iterations
    DomArr<i32> iti;                      // recorded non-convergence times
    FArray<double, Range{1, NTIMESMX}, kDom> times;  // yr; first non-convergence times
    i32 niter{};
    DomArr<double> cflm, ddimm;  // running maxima of the Courant diagnostic
    // Courant and mass-conservation diagnostics of the older shallow-ice kernels.
    double cfl{}, ddim{}, per{}, suml{}, sumr{}, sumd1{};
    DomArr<double> perma, sumtl, sumtr;
    CellMap<double> resid;
};

// Ice time-step control.
struct ModNewdelt {
    FArray<i32, Range{1, nTchngmx}, kDom> itchng;     // hundreds of years; times of the step changes
    FArray<double, Range{0, nTchngmx}, kDom> tstepnw;  // yr; step table, entry 0 the run-script step
    DomArr<i32> ntchng;   // entries of the change file
    i32 istmx{};          // good long steps before the step factor is doubled
    double stpfmin{};     // smallest step factor
    DomArr<double> stpfact;  // step factor (1 = table step)
    DomArr<i32> istp;        // long steps since the last change of the step factor
    DomArr<i32> ktcur;       // current entry of the step table
};

// Run parameters, set once by the parameter reader.
struct ModInparm {
    double rmu{};    // till sliding parameter
    double fslid{0.7};  // hard-bed sliding factor
    double rlapserate{};  // K/m
    double rpddmelt{};    // m per degree-year
    double hpre{};        // 1/K; precipitation temperature factor
    double precref{};     // m/yr
    double rtnorth{};     // degrees C
    double subensztrampf{}, subenswtbmn{}, subensexp{};  // basal-temperature ramp of the sliding law
    double subensdykm{};  // km; length scale of the mass balance
    double fnflow{5.0};   // flow enhancement factor
    // Reported only.
    double rtgrad{}, rcfrict{1.0}, subenscrhnosb{}, hwbcrit{}, rbeddrainrate{}, rnefffact{};
    double fcalvin2{0.3};
    double fcalvin{}, fbedpow{};
};

// The observation sites of each domain.
struct ModStation {
    FArray<double, Range{0, NICE}, kStation> xobs, yobs;  // degrees (10 km each); domain slot 0 unused
    FArray<i32, kDom, kStation> nio, njo;                  // column and row of each site
    FArray<double, Range{1, NRRAD}> rrad;
    FArray<double, kDom, kStation> smm, saa;  // melt and accumulation at the sites, never set
    FArray<double, kDom, kStation, Range{1, 4}> ttem;  // four surface temperatures per site, never set
};

// ---------------------------------------------------------------------------
// Topography and ice geometry

// Bed topography of each domain.
struct ModTopo {
    DomArr<i32> itop;          // topography switch: 0 no topography file
    HaloMapK<double> hpo;      // m; input bed depth after the correction
    HaloMapK<double> hpospd;   // m; present-day bed depth, before the correction
    HaloMapK<double> hpiso;    // m; equilibrium bed of the bed relaxation
    HaloMapK<double> hpo0pd;   // m; present-day bed with embedded ice, never assigned
};

// Stored ice state of each domain, kept between long steps and in the restart file.
struct ModIcestore {
    HaloMapK<double> hs, hps;  // m; stored thickness and bed depth
    FArray<double, kFace, kFace, kLevIce, kDom> uolds, volds;  // m/yr; previous-step velocities
    HaloMapK<double> hs0;        // m; initial thickness of a new run
    HaloMapK<double> hlls, hplls;  // m; hs and hps at the end of the domain initialisation
};

// Working geometry of the current domain.
struct ModIcefields {
    HaloMap<double> h;   // m; ice thickness
    HaloMap<double> hp;  // m; bed depth
    HaloMap<double> hd;  // m; surface elevation
};

// Lake fill level, 0 throughout a run.
struct ModLake {
    HaloMapK<double> hfillb;
};

// ---------------------------------------------------------------------------
// Velocities

struct ModIceuv {
    FArray<double, kFace, kFace, kLevIce> u, v;  // face velocities on the 65 levels, current domain
    FaceMap<double> uat, vat;                     // depth-averaged total, current domain
    FaceMapK<double> uak, vak;                    // stored uat, vat
    FaceMapK<double> uiak, viak, uitk, vitk;      // stored velocity parts of the hybrid step
};

// Vertical velocity relative to the scaled levels, positive up: entry 1 unused,
// 2..65 the interfaces between levels k-1 and k, 66 the ice base.
struct ModIcew {
    FArray<double, kCell, kCell, kLevW> wadv;
};

// ---------------------------------------------------------------------------
// Temperatures and the bed

struct ModIcetherm {
    FArray<double, kHalo, kHalo, kLevT> tit;        // current domain; 1..65 ice, 66..82 bed
    FArray<double, kHalo, kHalo, kLevT, kDom> tcs;  // stored temperatures
    FArray<double, kFace, kFace, kLevIce> heati;    // J m-3 yr-1; deformation heating
    double tmax{};  // upper limit of the surface temperature in the temperature step
};

// The 17-level bed thermal model and the geothermal heat flux.
struct ModBedtherm {
    FArray<double, kLevBed> dz;   // m; bed-level spacings (sum 1000 m)
    FArray<double, kLevBed> dsz;  // m; control-volume thicknesses
    double dzbf{};  // m; top bed layer, dz(1)
    double tkbs{};  // W m-1 K-1; bed conductivity
    double tkb{};   // J m-1 K-1 yr-1
    CellMapK<i32> ibedt;     // bed type: 1 sediment, else rock
    CellMapK<double> ghf;    // J m-2 yr-1; geothermal heat flux
};

// Coefficient columns of the 82-level column matrix of the temperature solve.
struct ModTmtrx {
    FArray<double, kLevT> tmtrx1, tmtrx2, tmtrx3, tmtr13;
};

// Flow-law rate-factor tables; entry i belongs to -80 + 0.01 i degrees C.
struct ModIcerheology {
    FArray<double, Range{0, nAexpmx}> aexp;    // with the flow-law prefactor
    FArray<double, Range{0, nAexpmx}> arrhen;  // without it
    double dta{};  // K; table step
};

// Basal mass balance (m/yr of ice, negative = melting).
struct ModGb {
    CellMap<double> gb;    // current domain
    CellMapK<double> gbs;  // stored
};

// ---------------------------------------------------------------------------
// Mass balance and climate (m/yr of ice)

struct ModMbpass {
    CellMap<double> agdm;   // surface mass balance
    CellMap<double> saccu;  // accumulation
    CellMap<double> smelt;  // melt
};

struct ModMbshare {
    CellMap<double> agd;      // net balance, surface plus basal
    i32 icalv{};              // calving switch, only reported
    CellMapK<double> precip;  // m/yr; 0 throughout a run
    CellMap<i32> iagd;        // calving-cell flag, never assigned
};

struct ModTsurf {
    CellMap<double> tsurf;  // surface temperature of the current domain
};

struct ModClimforce {
    double rlapse{};  // K/km; run-script lapse rate, only reported
};

// Greenhouse-gas histories from 0 ka backwards; entry k is (k-1) spacings before year 0.
struct ModIcetrad {
    FArray<double, Range{1, MAXdimco2his}> co2his;  // ppm
    FArray<double, Range{1, MAXdimch4his}> ch4his;  // ppb
    double dtco2{}, dtch4{};                          // yr
};

// Energy-balance temperatures; never assigned.
struct ModEbm {
    FArray<double, Range{1, NLONEBM}, Range{1, NLATEBM}, Range{1, NMONTH}> temmo;
};

// ---------------------------------------------------------------------------
// Sliding inputs

struct ModBeddrag {
    CellMap<double> dbedgl;            // till map as set up by the till option
    HaloMapK<double> cbeddragstore;    // sediment fraction, 0 hard rock .. 1 till
    CellMap<i32> ibedmsk;              // one-digit bed mask
    CellMapK<double> hbstd;            // m; sub-grid standard deviation of the bed
    i32 powb{2};                       // exponent of the sliding law
};

// ---------------------------------------------------------------------------
// The VASK dynamics core

// Vertical grid in scaled depth (0 surface, 1 base) and two horizontal constants.
struct ModVaskgrid {
    FArray<double, kLayVask> dzeta;                // layer thicknesses (sum 1)
    FArray<double, kLevVask> zeta;                 // mid-layer levels, 0 and 1 at the ends
    FArray<double, Range{0, NLEV}> zetah;          // layer interfaces
    double dd0{20000.0};  // m; horizontal grid spacing
    double gmin{2.5e-13}; // 1/yr2; floor of the squared strain rate
};

struct ModVaskvardyn {
    FaceMap<i32> masku, maskv;   // active-face masks of the shelf solve
    FaceMap<i32> muind, mvind;   // unknown numbers of the sparse velocity system (0 = none)
    FaceMap<double> dbu, dbv;    // Pa; basal drag coefficients
    FaceMap<double> siu, siv;    // vertical shear integrals
    CellMap<double> sih;
    CellMap<double> heatb;       // J m-2 yr-1; basal frictional heating
    CellMap<double> heath;       // J m-3 yr-1; horizontal-shear heating
    CellMap<double> fedge;       // sub-grid fill fraction of calving-front cells
    HaloMap<double> fsed;        // sediment fraction of the basal coefficients
    CellMap<double> hbsd;        // sub-grid bed relief
    CellMap<double> budgcons;    // m/yr; mass balance plus the removed negative thickness
    i32 ifspsdiagsumout{}, idiea{}, idiec{}, idies{}, iletfail{};
};

struct ModVaskvarhydrol {
    FaceMap<double> crhu, crhv;      // basal sliding coefficients
    FaceMap<double> fracgu, fracgv;  // grounded fractions
    FaceMap<double> hgu, hgv;        // m; grounding-line thicknesses
    CellMap<double> hw;              // m; water depth under floating ice
    CellMap<i32> maskwater;          // water mask of the ocean flood fill
    i32 nlake{};
    FArray<i32, Range{1, NLAKEMX}> npoilake;                      // cells of each water body
    FArray<i32, Range{1, NPOILAKEMX}, Range{1, NLAKEMX}> indlake;  // cell lists of the water bodies
    CellMap<i32> ifnexo;             // next to open ocean
    CellMap<double> hedge;           // m; sub-grid ice-front thickness
    FaceMap<double> uw, vw, fsedu, fsedv;  // never assigned
};

struct ModVaskvartherm {
    CellLay arh;                                 // flow-law rate factor on the 12 layers
    CellMap<double> arhap;                       // its depth average
    i32 ifarhreset{1};
};

// Edge diffusivities and constants of the older shallow-ice kernels.
struct ModIcedyn {
    FaceMap<double> d1, d2, d3, d4;
    double ds{}, dss{};  // flow and sliding constants
    i32 iversioncompdm{};
};

struct ModIceonly {
    double dsba{};    // margin sliding constant
    double hhflux{};  // flux through the flux gate
};

// ---------------------------------------------------------------------------
// Diagnostics

struct ModDiagno {
    FArray<double, Range{1, NDIAGNO}> ticf0, ticf1, tsicf0, tsicf1;  // ice-volume bookkeeping
    CellMap<double> precyrt, tsumsea;  // work fields of one map snapshot
    HaloMap<i32> iffloat;              // 1 on floating ice or open water
    double margtac{}, margtab{};
};

struct ModStats {
    double volf{}, volgm{};  // ice volumes of the run summary
    // Ice volume per domain; two entries at least, which its writer resets together.
    FArray<double, Range{1, (NICE > 2 ? NICE : 2)}> volrune16;
};

struct ModIcemask {
    CellMap<i32> imgrnlnd;  // region mask, never set
};

}  // namespace ice
