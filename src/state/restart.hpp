// The restart file of a domain: sequential unformatted records on the
// domain's restart channel modiu.iurestrt (31), never opened by name.
//
//   1  model time of the dump                       real
//   2  ni, nj                                       2 integers
//   3  modicestore.hs   i = 0..ni+1, j = 0..nj+1    reals
//   4  modicestore.hps  same section                reals
//   5  modcorevar.sealevsc                          real
//   6  stpfact, istp, ktcur of the domain           real, 2 integers
//  -- records 7 to 20 only when modflags.isthermi is 1 at the dump --
//   7  65, 7 (levels, velocity-record version)      2 integers
//   8  modicestore.uolds  i = 0..ni, j = 0..nj, 65 levels
//   9  modicestore.volds  same section
//  10..15  modiceuv.uak, vak, uiak, viak, uitk, vitk   i = 0..ni, j = 0..nj
//  16  1, 2 (thermal switch, thermal-record version) 2 integers
//  17  82 (temperature levels)                      integer
//  18  modicetherm.tcs  i = 0..ni+1, j = 0..nj+1, 82 levels
//  19  modgb.gbs        i = 1..ni, j = 1..nj
//  20  ni, nj, ki                                   3 integers
//
// Each record is framed by 4-byte little-endian byte counts; integers are
// 4-byte and reals 8-byte little-endian; arrays are one record each with the
// first index fastest, then the second, then the level. A 5 x 5 grid gives
// 72528 bytes with 20 records and 872 with 6; 160 x 160 gives 46043048 and
// 419992.
#pragma once

#include <cstdint>

#include "state/records.hpp"

namespace ice {

struct ModelState;

using StoredLevels = FArray<double, kFace, kFace, kLevIce, kDom>;

// Writes the records of domain ki on channel iu, at the channel's current
// position: records 1 to 6 always, 7 to 20 when modflags.isthermi is 1. The
// current grid must be the domain's (cdim). Neither rewinds nor flushes.
// A value to be written that is not finite stops the run through outerri2
// (or outerr for a single value) before anything is written, naming the
// record, its field and the first such cell (and level).
void restunf(ModelState& st, double tym, const HaloMapK<double>& hs, const HaloMapK<double>& hps,
             const StoredLevels& uolds, const StoredLevels& volds, std::int32_t iu, std::int32_t ki);

// One restart dump of domain ki at time tnew: the dump replaces the file of
// the domain's restart channel only once it is whole and on disk (it is
// written beside it under a temporary name and renamed over it), so a run
// that dies during a dump leaves the previous restart file intact. The
// current grid must be the domain's.
void restartdump(ModelState& st, double tnew, std::int32_t ki);

// The restart read of the domain initialisation: reads the records of domain
// ki from the current position of its restart channel into the stored state
// (hs, hps, sealevsc, the step-control state and, while modflags.isthermi is
// 1, the stored velocities, temperatures and basal melt), printing the
// restart lines, and stops through outerr when the file does not fit the
// current grid or the record versions, or holds no thermal records although
// they are expected, and when a real of records 1, 3 to 5 or 8 to 19 is not
// finite (naming the file, the record, its field and the first such cell).
void readrestart(ModelState& st, std::int32_t ki);

}  // namespace ice
