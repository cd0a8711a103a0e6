// Build constants: the sizes of every state record and the versions that the
// restart and bed-temperature files carry.
#pragma once

namespace ice {

inline constexpr int NICE = 1;  // ice-sheet domains; last index of every per-domain field

inline constexpr int mNA = 160;    // largest number of grid cells of a domain in x
inline constexpr int mNB = 160;    // ... and in y (at least 5 each way)
inline constexpr int mLLNA = 160;  // columns of the longitude-latitude output grid
inline constexpr int mLLNB = 160;  // rows of the longitude-latitude output grid

inline constexpr int NCZ = 65;           // ice levels, level 1 at the surface, 65 at the base
inline constexpr int NTBZ = 17;          // bed temperature levels, down to 1000 m below the bed
inline constexpr int NCFZ = NCZ + NTBZ;  // temperature levels; 66..82 are the bed
inline constexpr int NLEV = 12;          // layers of the VASK vertical grid (14 levels with surface and base)
inline constexpr int NLEVo2 = NLEV / 2;

inline constexpr int nAexpmx = 10000;  // top index of the rate-factor tables (0.01 K steps)
inline constexpr int nTchngmx = 100;   // capacity of a domain's time-step change table
inline constexpr int NSTATIONS = 4;    // observation sites per domain
inline constexpr int NMONTH = 12;
inline constexpr int NLONEBM = 73;  // energy-balance grid
inline constexpr int NLATEBM = 37;
inline constexpr int MAXdimco2his = 7992;  // capacity of the CO2 history
inline constexpr int MAXdimch4his = 3001;  // capacity of the CH4 history
inline constexpr int NRDOT = 120;          // capacity of the uplift-rate site list (feature off)

inline constexpr int NTIMESMX = 100;    // recorded non-convergence times per domain
inline constexpr int NLAKEMX = 50;      // water bodies of the ocean flood fill
inline constexpr int NPOILAKEMX = 5120; // cells listed per water body
inline constexpr int NRRAD = 16;        // values of the station radiation array
inline constexpr int NDIAGNO = 6;       // values of each ice-volume bookkeeping array
inline constexpr int NTESTCH = 10;      // test channels 241..250

inline constexpr int IUVversion = 7;    // velocity version of the restart file
inline constexpr int iTversion = 2;     // temperature version of the restart file
inline constexpr int IbedTversion = 5;  // version in the last record of the bed-temperature file

// Region indices of the regional rules and diagnostics. Domains are numbered
// from 1, so no domain is a region domain.
inline constexpr int kNA = 0;
inline constexpr int kEA = 0;
inline constexpr int kGRonly = 0;
inline constexpr int kANT = 0;

}  // namespace ice
