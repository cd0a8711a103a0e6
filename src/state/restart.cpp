#include "state/restart.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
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

// Values that are not finite (NaN, an infinity) are never written to the
// restart file and refused when read from it: the model would carry them
// into every field that follows and into every later restart file. The
// first such value of a record is reported with its record and cell (and
// level), in the order of the file.

// The first value of `vals` that is not finite, or vals.size().
std::size_t first_not_finite(std::span<const double> vals) {
    for (std::size_t p = 0; p < vals.size(); ++p)
        if (!std::isfinite(vals[p])) return p;
    return vals.size();
}

// A record of the file for the reports: its number and what it holds.
struct Rec {
    int number;
    std::string_view what;
};

constexpr Rec kRecTime{1, "dump time"};
constexpr Rec kRecHs{3, "stored thickness modicestore.hs"};
constexpr Rec kRecHps{4, "stored bed depth modicestore.hps"};
constexpr Rec kRecSealev{5, "scalar sea level modcorevar.sealevsc"};
constexpr Rec kRecStpfact{6, "step factor modnewdelt.stpfact"};
constexpr Rec kRecUolds{8, "stored x velocities modicestore.uolds"};
constexpr Rec kRecVolds{9, "stored y velocities modicestore.volds"};
constexpr Rec kRecFaces[6] = {{10, "modiceuv.uak"},  {11, "modiceuv.vak"},  {12, "modiceuv.uiak"},
                              {13, "modiceuv.viak"}, {14, "modiceuv.uitk"}, {15, "modiceuv.vitk"}};
constexpr Rec kRecTcs{18, "stored temperatures modicetherm.tcs"};
constexpr Rec kRecGbs{19, "stored basal mass balance modgb.gbs"};

// Stops for the value at position p of a record of section s on `nlev`
// levels (0: a map, -1: a single value), first index fastest.
[[noreturn]] void not_finite_stop(const std::string& head, Rec r, Sect s, int nlev, std::size_t p) {
    const std::string m = head + ", record " + std::to_string(r.number) + " (" + std::string(r.what) + "): ";
    if (nlev < 0) outerr(m + "value not finite");
    const std::size_t ni = static_cast<std::size_t>(s.ihi - s.ilo + 1);
    const std::size_t nj = static_cast<std::size_t>(s.jhi - s.jlo + 1);
    const auto i = static_cast<std::int32_t>(s.ilo + static_cast<int>(p % ni));
    const auto j = static_cast<std::int32_t>(s.jlo + static_cast<int>((p / ni) % nj));
    const std::string level = nlev > 0 ? "level " + std::to_string(1 + p / (ni * nj)) + ", " : "";
    outerri2(m + "first value not finite at " + level + "cell i, j:", i, j);
}

// How the reports name a dump or a read of the restart file of channel iu.
std::string dump_head(std::int32_t iu) { return "restart dump to file " + fio::connect_name(iu); }
std::string read_head(std::int32_t iu) { return "restart file " + fio::file_name(iu); }

void check_value(const std::string& head, Rec r, double v) {
    if (!std::isfinite(v)) not_finite_stop(head, r, {}, -1, 0);
}

// The section of `a` of domain ki on `nlev` levels (0: a map), in the order
// a dump writes it.
template <typename Arr>
void check_section(const std::string& head, Rec r, const Arr& a, Sect s, int nlev, std::int32_t ki) {
    const std::size_t n = s.size();
    for (int k = 1; k <= std::max(nlev, 1); ++k)
        for (int j = s.jlo; j <= s.jhi; ++j) {
            std::span<const double> row;
            if constexpr (Arr::rank == 4) row = a.run(s.ilo, s.ihi, j, k, ki);
            else row = a.run(s.ilo, s.ihi, j, ki);
            const std::size_t p = first_not_finite(row);
            if (p < row.size())
                not_finite_stop(head, r, s, nlev,
                                static_cast<std::size_t>(k - 1) * n +
                                    static_cast<std::size_t>(j - s.jlo) * row.size() + p);
        }
}

// A record just read into `buf`.
void check_read(std::int32_t iu, Rec r, const std::vector<double>& buf, Sect s, int nlev) {
    const std::size_t p = first_not_finite(buf);
    if (p < buf.size()) not_finite_stop(read_head(iu), r, s, nlev, p);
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
void read_map(std::int32_t iu, Rec r, std::vector<double>& buf, Arr& a, Sect s, std::int32_t ki) {
    read_reals(iu, buf, s.size());
    check_read(iu, r, buf, s, 0);
    unpack(buf, 0, a, s, ki);
}

template <typename Arr>
void read_levels(std::int32_t iu, Rec r, std::vector<double>& buf, Arr& a, Sect s, int nlev, std::int32_t ki) {
    read_reals(iu, buf, s.size() * static_cast<std::size_t>(nlev));
    check_read(iu, r, buf, s, nlev);
    std::size_t pos = 0;
    for (int k = 1; k <= nlev; ++k) pos = unpack(buf, pos, a, s, k, ki);
}

// Reads one real record into v.
void read_value(std::int32_t iu, Rec r, double& v) {
    fio::read_unf(iu, {fio::bytes_of(v)});
    check_value(read_head(iu), r, v);
}

}  // namespace

void restunf(ModelState& st, double tym, const HaloMapK<double>& hs, const HaloMapK<double>& hps,
             const StoredLevels& uolds, const StoredLevels& volds, std::int32_t iu, std::int32_t ki) {
    const auto& g = st.modgridm;
    const auto& nd = st.modnewdelt;
    const auto& uv = st.modiceuv;
    const Sect halo = halo_sect(g), face = face_sect(g), cell = cell_sect(g);

    // Every value to be written is checked before anything is written.
    const std::string head = dump_head(iu);
    check_value(head, kRecTime, tym);
    check_section(head, kRecHs, hs, halo, 0, ki);
    check_section(head, kRecHps, hps, halo, 0, ki);
    check_value(head, kRecSealev, st.modcorevar.sealevsc);
    check_value(head, kRecStpfact, nd.stpfact(ki));
    if (st.modflags.isthermi == 1) {
        check_section(head, kRecUolds, uolds, face, NCZ, ki);
        check_section(head, kRecVolds, volds, face, NCZ, ki);
        const FaceMapK<double>* faces[6] = {&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk};
        for (int m = 0; m < 6; ++m) check_section(head, kRecFaces[m], *faces[m], face, 0, ki);
        check_section(head, kRecTcs, st.modicetherm.tcs, halo, NCFZ, ki);
        check_section(head, kRecGbs, st.modgb.gbs, cell, 0, ki);
    }

    // One buffer for every array record, sized for the largest (record 18).
    std::vector<double> buf;
    buf.reserve(halo.size() * static_cast<std::size_t>(NCFZ));

    fio::write_unf(iu, {fio::bytes_of(tym)});
    fio::write_unf(iu, {fio::bytes_of(g.ni), fio::bytes_of(g.nj)});
    write_map(iu, buf, hs, halo, ki);
    write_map(iu, buf, hps, halo, ki);
    fio::write_unf(iu, {fio::bytes_of(st.modcorevar.sealevsc)});
    fio::write_unf(iu, {fio::bytes_of(nd.stpfact(ki)), fio::bytes_of(nd.istp(ki)), fio::bytes_of(nd.ktcur(ki))});
    if (st.modflags.isthermi != 1) return;

    fio::write_unf(iu, {fio::bytes_of(kUvLevels), fio::bytes_of(kUvVersion)});
    write_levels(iu, buf, uolds, face, NCZ, ki);
    write_levels(iu, buf, volds, face, NCZ, ki);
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
    read_value(iu, kRecTime, tym);
    say({"restart time from restart file: tymRestartFile= ", tym, " ki= ", ki});
    if (tym != st.modcorevar.t0) say({"NOTE: t0,t0in for restart are different: ", st.modcorevar.t0, tym});

    std::int32_t nirst = 0, njrst = 0;
    fio::read_unf(iu, {fio::bytes_of(nirst), fio::bytes_of(njrst)});
    if (nirst != g.ni || njrst != g.nj) {
        say({"nirst,ni,njrst,nj: ", nirst, g.ni, njrst, g.nj});
        outerr("restart file has ni,nj mismatch");
    }

    read_map(iu, kRecHs, buf, s.hs, halo, ki);
    read_map(iu, kRecHps, buf, s.hps, halo, ki);
    read_value(iu, kRecSealev, st.modcorevar.sealevsc);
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
    read_levels(iu, kRecUolds, buf, s.uolds, face, NCZ, ki);
    read_levels(iu, kRecVolds, buf, s.volds, face, NCZ, ki);
    FaceMapK<double>* faces[6] = {&uv.uak, &uv.vak, &uv.uiak, &uv.viak, &uv.uitk, &uv.vitk};
    for (int m = 0; m < 6; ++m) read_map(iu, kRecFaces[m], buf, *faces[m], face, ki);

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
    read_levels(iu, kRecTcs, buf, st.modicetherm.tcs, halo, NCFZ, ki);
    read_map(iu, kRecGbs, buf, st.modgb.gbs, cell, ki);

    std::int32_t krst = 0;
    fio::read_unf(iu, {fio::bytes_of(nirst), fio::bytes_of(njrst), fio::bytes_of(krst)});
    if (nirst != g.ni || njrst != g.nj) {
        say({"therm restart tail nirst,ni,njrst,nj,krst,ki: ", nirst, g.ni, njrst, g.nj, krst, ki});
        outerr("therm restart file tail has ni or nj mismatch");
    }
}

}  // namespace ice
