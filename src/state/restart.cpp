/*
 * Writes one domain's ice state to its restart channel as a sequence of unformatted records and
 * reads it back into the stored arrays. The writing and reading sides share the section and buffer
 * helpers, so a change of record order, section or level count on one side needs the same change
 * on the other. Six records hold time, grid size, thickness, bed, sea level and step control;
 * velocities, temperatures and basal balance follow when isthermi is 1. Section sizes come from
 * the current-domain fields of modgridm, so domain ki must be the selected one before a dump or a
 * restart.
 */
#include "state/restart.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

static_assert(std::endian::native == std::endian::little,
              "the restart file holds little-endian values written as they lie in memory");

namespace {

// Constants of the file's layout, written as fixed values.
constexpr std::int32_t kUvLevels = NCZ;          // record 7
// The writer stores these constants and the reader compares against them, so a layout change that
// keeps the dimensions can still be told apart by its version number.
constexpr std::int32_t kUvVersion = IUVversion;  // record 7
constexpr std::int32_t kThermSwitch = 1;         // record 16
constexpr std::int32_t kTVersion = iTversion;    // record 16
constexpr std::int32_t kTLevels = NCFZ;          // record 17

constexpr std::string_view kVersionMismatch = "restart file has version mismatch, likely dimension mismatch";

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// A section of a map: columns ilo..ihi of rows jlo..jhi.
struct Sect {
    int ilo, ihi, jlo, jhi;
    // Both bounds are inclusive, hence the +1: with ni = nj = 160 the halo section 0..161 gives
    // 162 * 162 = 26244 reals.
    std::size_t size() const {
        return static_cast<std::size_t>(ihi - ilo + 1) * static_cast<std::size_t>(jhi - jlo + 1);
    }
};

// The sections of the file on the current grid.
Sect halo_sect(const ModGridm& g) { return {0, g.nip, 0, g.njp}; }
Sect face_sect(const ModGridm& g) { return {0, g.ni, 0, g.nj}; }
Sect cell_sect(const ModGridm& g) { return {1, g.ni, 1, g.nj}; }

// Appends the section of `a` at the trailing indices `rest` (level, domain
// or domain alone) to `buf`, first index fastest.
template <typename Arr, typename... Rest>
void pack(std::vector<double>& buf, const Arr& a, Sect s, Rest... rest) {
    // Row by row, because only the first index is contiguous over a section narrower than the
    // array; cells beyond the active grid are not stored.
    for (int j = s.jlo; j <= s.jhi; ++j) {
        const auto row = a.run(s.ilo, s.ihi, j, rest...);
        buf.insert(buf.end(), row.begin(), row.end());
    }
}

// Copies the section of `a` at `rest` from `buf`, starting at `pos`; returns
// the position after it.
template <typename Arr, typename... Rest>
std::size_t unpack(const std::vector<double>& buf, std::size_t pos, Arr& a, Sect s, Rest... rest) {
    for (int j = s.jlo; j <= s.jhi; ++j) {
        const auto row = a.run(s.ilo, s.ihi, j, rest...);
        // The buffer must hold at least pos plus the section size, as nothing is checked here.
        // Array cells outside the section keep their old values.
        std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(pos), row.size(), row.begin());
        pos += row.size();
    }
    return pos;
}

void write_reals(std::int32_t iu, const std::vector<double>& buf) {
    fio::write_unf(iu, {std::as_bytes(std::span<const double>(buf))});
}

// Reads one record of n reals into `buf`.
void read_reals(std::int32_t iu, std::vector<double>& buf, std::size_t n) {
    // The length asked for comes from the current grid, not from the file, so the grid and level
    // checks have to precede the array records that depend on them.
    buf.resize(n);
    fio::read_unf(iu, {std::as_writable_bytes(std::span<double>(buf))});
}

// One map record of domain ki: the section on one sheet.
template <typename Arr>
void write_map(std::int32_t iu, std::vector<double>& buf, const Arr& a, Sect s, std::int32_t ki) {
    buf.clear();
    pack(buf, a, s, ki);
    write_reals(iu, buf);
}

// One record of a field on `nlev` levels: the section of every level.
template <typename Arr>
void write_levels(std::int32_t iu, std::vector<double>& buf, const Arr& a, Sect s, int nlev, std::int32_t ki) {
    buf.clear();
    for (int k = 1; k <= nlev; ++k) pack(buf, a, s, k, ki);
    write_reals(iu, buf);
}

template <typename Arr>
void read_map(std::int32_t iu, std::vector<double>& buf, Arr& a, Sect s, std::int32_t ki) {
    read_reals(iu, buf, s.size());
    unpack(buf, 0, a, s, ki);
}

template <typename Arr>
void read_levels(std::int32_t iu, std::vector<double>& buf, Arr& a, Sect s, int nlev, std::int32_t ki) {
    read_reals(iu, buf, s.size() * static_cast<std::size_t>(nlev));
    std::size_t pos = 0;
    // The returned position carries over to the next level: on a 160 x 160 grid a face section has
    // 161 * 161 = 25921 reals, so level 2 starts at position 25921.
    for (int k = 1; k <= nlev; ++k) pos = unpack(buf, pos, a, s, k, ki);
}

}  // namespace

// The thickness, bed and previous-step velocities come in as arguments, while all else is taken
// from st. The channel must already be open for writing, since nothing is opened or closed here.
void restunf(ModelState& st, double tym, const HaloMapK<double>& hs, const HaloMapK<double>& hps,
             const StoredLevels& uolds, const StoredLevels& volds, std::int32_t iu, std::int32_t ki) {
    const auto& g = st.modgridm;
    const auto& nd = st.modnewdelt;
    const auto& uv = st.modiceuv;
    const Sect halo = halo_sect(g), face = face_sect(g), cell = cell_sect(g);

    // One buffer for every array record, sized for the largest (record 18).
    std::vector<double> buf;
    // At ni = nj = 160 this is 26244 * 82 = 2152008 reals, more than the 25921 * 65 of a velocity
    // record, so the buffer never regrows.
    buf.reserve(halo.size() * static_cast<std::size_t>(NCFZ));

    fio::write_unf(iu, {fio::bytes_of(tym)});
    fio::write_unf(iu, {fio::bytes_of(g.ni), fio::bytes_of(g.nj)});
    write_map(iu, buf, hs, halo, ki);
    write_map(iu, buf, hps, halo, ki);
    fio::write_unf(iu, {fio::bytes_of(st.modcorevar.sealevsc)});
    fio::write_unf(iu, {fio::bytes_of(nd.stpfact(ki)), fio::bytes_of(nd.istp(ki)), fio::bytes_of(nd.ktcur(ki))});
    // With the temperature steps off the dump ends after record 6; readrestart recognises such a
    // file by its early end.
    if (st.modflags.isthermi != 1) return;

    fio::write_unf(iu, {fio::bytes_of(kUvLevels), fio::bytes_of(kUvVersion)});
    write_levels(iu, buf, uolds, face, NCZ, ki);
    write_levels(iu, buf, volds, face, NCZ, ki);
    // Records 10 to 15 have equal lengths, so a swapped order would pass unnoticed on reading; the
    // list in readrestart must match this one.
    for (const FaceMapK<double>* f : {&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk})
        write_map(iu, buf, *f, face, ki);
    fio::write_unf(iu, {fio::bytes_of(kThermSwitch), fio::bytes_of(kTVersion)});
    fio::write_unf(iu, {fio::bytes_of(kTLevels)});
    write_levels(iu, buf, st.modicetherm.tcs, halo, NCFZ, ki);
    write_map(iu, buf, st.modgb.gbs, cell, ki);
    fio::write_unf(iu, {fio::bytes_of(g.ni), fio::bytes_of(g.nj), fio::bytes_of(ki)});
}

// Begin and commit enclose the whole dump, so the commit comes only after restunf has written its
// last record.
void restartdump(ModelState& st, double tnew, std::int32_t ki) {
    const std::int32_t iu = st.modiu.iurestrt(ki);
    auto& s = st.modicestore;
    fio::replace_begin(iu);
    restunf(st, tnew, s.hs, s.hps, s.uolds, s.volds, iu, ki);
    fio::replace_commit(iu);
}

// Reads from where the channel stands, which must be the first record of a dump. Values go
// straight into the stored arrays as each record arrives, so a stop at a later check leaves them
// partly replaced.
void readrestart(ModelState& st, std::int32_t ki) {
    const auto& g = st.modgridm;
    const std::int32_t iu = st.modiu.iurestrt(ki);
    auto& s = st.modicestore;
    auto& nd = st.modnewdelt;
    auto& uv = st.modiceuv;
    const Sect halo = halo_sect(g), face = face_sect(g), cell = cell_sect(g);
    std::vector<double> buf;
    buf.reserve(halo.size() * static_cast<std::size_t>(NCFZ));

    double tym = 0.0;
    fio::read_unf(iu, {fio::bytes_of(tym)});
    say({"restart time from restart file: tymRestartFile= ", tym, " ki= ", ki});
    // A differing time is only reported: t0 stays as the run set it, and the file's time is not
    // kept.
    if (tym != st.modcorevar.t0) say({"NOTE: t0,t0in for restart are different: ", st.modcorevar.t0, tym});

    std::int32_t nirst = 0, njrst = 0;
    fio::read_unf(iu, {fio::bytes_of(nirst), fio::bytes_of(njrst)});
    // Record length alone could not reveal swapped dimensions: 100 x 80 and 80 x 100 cells both
    // give halo sections of 102 * 82 = 8364 reals.
    if (nirst != g.ni || njrst != g.nj) {
        say({"nirst,ni,njrst,nj: ", nirst, g.ni, njrst, g.nj});
        outerr("restart file has ni,nj mismatch");
    }

    read_map(iu, buf, s.hs, halo, ki);
    read_map(iu, buf, s.hps, halo, ki);
    // The sea level is one scalar for all domains, so each domain's restart overwrites it and the
    // last one read stays.
    fio::read_unf(iu, {fio::bytes_of(st.modcorevar.sealevsc)});
    say({"restart file sealevSc is ", st.modcorevar.sealevsc});
    fio::read_unf(iu, {fio::bytes_of(nd.stpfact(ki)), fio::bytes_of(nd.istp(ki)), fio::bytes_of(nd.ktcur(ki))});
    if (st.modflags.isthermi != 1) return;

    // A dump made while the temperature steps were off ends here; its stored
    // velocities, temperatures and basal melt cannot be made up.
    if (fio::at_end(iu))
        outerr("restart file holds no thermal records (it was dumped with the temperature steps off)");

    std::int32_t ncz = 0, iuv = 0;
    fio::read_unf(iu, {fio::bytes_of(ncz), fio::bytes_of(iuv)});
    if (ncz != kUvLevels || iuv != kUvVersion) {
        say({"initice: restart file check error for NCZ/in or IUVversion/in: ", kUvLevels, ncz, kUvVersion, iuv});
        outerr(kVersionMismatch);
    }
    read_levels(iu, buf, s.uolds, face, NCZ, ki);
    read_levels(iu, buf, s.volds, face, NCZ, ki);
    for (FaceMapK<double>* f : {&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk})
        read_map(iu, buf, *f, face, ki);

    say({"Tc restart about to read in Tcs and Gbs"});
    std::int32_t ificethermrest = 0, itv = 0;
    fio::read_unf(iu, {fio::bytes_of(ificethermrest), fio::bytes_of(itv)});
    if (ificethermrest != kThermSwitch || itv != kTVersion) {
        say({"Thermo restart error: ificethermrest, iTversion: ", ificethermrest, itv});
        outerr(kVersionMismatch);
    }
    std::int32_t ncfzrst = 0;
    fio::read_unf(iu, {fio::bytes_of(ncfzrst)});
    if (ncfzrst != kTLevels) {
        say({"ncfzrst, NCFZ:", ncfzrst, kTLevels});
        outerr("restart file has NCFZ mismatch");
    }
    read_levels(iu, buf, st.modicetherm.tcs, halo, NCFZ, ki);
    read_map(iu, buf, st.modgb.gbs, cell, ki);

    std::int32_t krst = 0;
    fio::read_unf(iu, {fio::bytes_of(nirst), fio::bytes_of(njrst), fio::bytes_of(krst)});
    if (nirst != g.ni || njrst != g.nj) {
        say({"therm restart tail nirst,ni,njrst,nj,krst,ki: ", nirst, g.ni, njrst, g.nj, krst, ki});
        outerr("therm restart file tail has ni or nj mismatch");
    }
}

}  // namespace ice
