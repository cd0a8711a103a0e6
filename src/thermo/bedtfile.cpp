#include "thermo/bedtfile.hpp"

#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr i32 kInputChannel = 37;
// The bed grid that the file's temperatures belong to: 17 levels of
// thickness m + 1.21^m scaled to 1000 m.
constexpr i32 kBedLevels = NTBZ;
constexpr double kBedScale = 1.21;
constexpr double kBedDepth = 1000.0;
constexpr i32 kBedTop = NCZ + 1;  // first bed level of the temperature levels
constexpr i32 kBedBottom = NCFZ;

// Bed temperatures of the current grid in file order: i = 0..ni+1 fastest,
// then j = 0..nj+1, then the bed levels.
std::size_t bed_values(const ModelState& st) {
    return static_cast<std::size_t>(st.modgridm.ni + 2) * static_cast<std::size_t>(st.modgridm.nj + 2) * kBedLevels;
}

void gather_bed(const ModelState& st, i32 ki, std::vector<double>& buf) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const auto& tcs = st.modicetherm.tcs;
    std::size_t n = 0;
    for (i32 k = kBedTop; k <= kBedBottom; ++k)
        for (i32 j = 0; j <= nj + 1; ++j) {
            const auto row = tcs.run(0, ni + 1, j, k, ki);
            for (const double v : row) buf[n++] = v;
        }
}

void scatter_bed(ModelState& st, i32 ki, const std::vector<double>& buf) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    auto& tcs = st.modicetherm.tcs;
    auto& tit = st.modicetherm.tit;
    std::size_t n = 0;
    for (i32 k = kBedTop; k <= kBedBottom; ++k)
        for (i32 j = 0; j <= nj + 1; ++j)
            for (i32 i = 0; i <= ni + 1; ++i) {
                tcs(i, j, k, ki) = buf[n];
                tit(i, j, k) = buf[n];
                ++n;
            }
}

// A bed temperature that is not finite (NaN, an infinity) is never written:
// a later run would start from it. The first one, in the order of the file,
// stops the run before the file is touched.
void check_bed(const ModelState& st, i32 ki, i32 iu) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    const auto& tcs = st.modicetherm.tcs;
    for (i32 k = kBedTop; k <= kBedBottom; ++k)
        for (i32 j = 0; j <= nj + 1; ++j)
            for (i32 i = 0; i <= ni + 1; ++i)
                if (!std::isfinite(tcs(i, j, k, ki)))
                    outerri2("bed-temperature dump to file " + fio::connect_name(iu) +
                                 ", record 3 (stored temperatures modicetherm.tcs): first value not finite at level " +
                                 std::to_string(k) + ", cell i, j:",
                             i, j);
}

}  // namespace

void outtbed0(ModelState& st, double time, i32 base) {
    std::vector<double> buf;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const auto& g = st.modgridm;
        const i32 iu = base + ki - 1;
        const i32 nlev = kBedLevels, nip2 = g.ni + 2, njp2 = g.nj + 2, version = IbedTversion;
        const double scale = kBedScale, depth = kBedDepth;
        check_bed(st, ki, iu);
        // The file is replaced whole: a run killed while writing it leaves
        // the previous one as it was.
        fio::replace_begin(iu);
        fio::write_unf(iu, {fio::bytes_of(nlev), fio::bytes_of(scale), fio::bytes_of(depth)});
        fio::write_unf(iu, {fio::bytes_of(nip2), fio::bytes_of(njp2), fio::bytes_of(g.xlonmi(ki)),
                            fio::bytes_of(g.xlonma(ki)), fio::bytes_of(g.ylatmi(ki)), fio::bytes_of(g.ylatma(ki)),
                            fio::bytes_of(g.dphid), fio::bytes_of(g.dthed)});
        buf.resize(bed_values(st));
        gather_bed(st, ki, buf);
        fio::write_unf(iu, {std::as_bytes(std::span<const double>(buf))});
        fio::write_unf(iu, {fio::bytes_of(version)});
        fio::replace_commit(iu);
        if (st.modflags.ifhead == 1) fio::write_list(fio::kStdout, {"T_rock written for ki= ", ki, "at time", time});
    }
}

void intbed0(ModelState& st, i32 ki) {
    const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
    askofilunf(kInputChannel, "T_rock input file");

    i32 nlev = 0, nip2 = 0, njp2 = 0;
    double scale = 0.0, depth = 0.0;
    fio::read_unf(kInputChannel, {fio::bytes_of(nlev), fio::bytes_of(scale), fio::bytes_of(depth)});
    // Only the grid size of the second record is compared: a file of
    // another domain of the same size is accepted.
    fio::read_unf(kInputChannel, {fio::bytes_of(nip2), fio::bytes_of(njp2)});
    // Exact comparisons: a value that is not a number never matches.
    const bool same = nip2 == ni + 2 && njp2 == nj + 2 && nlev == kBedLevels && depth == kBedDepth &&
                      scale == kBedScale;
    if (!same) {
        fio::write_list(fio::kStdout, {"nip2,nin,njp2,njn: ", ni + 2, nip2, nj + 2, njp2});
        fio::write_list(fio::kStdout, {"ninNTBZ,NTBZ: ", nlev, kBedLevels});
        fio::write_list(fio::kStdout, {"rinbedscale,RbedSCALE:", scale, kBedScale});
        fio::write_list(fio::kStdout, {"rinBEDTdepth,BEDTdepth:", depth, kBedDepth});
        outerr("ni,nj or BED mismatch for GF??.dat");
    }
    if (st.modflags.ifhead == 1) fio::write_list(fio::kStdout, {"T_rock input passes dimension, bed scale check"});

    std::vector<double> buf(bed_values(st));
    fio::read_unf(kInputChannel, {std::as_writable_bytes(std::span<double>(buf))});
    scatter_bed(st, ki, buf);

    i32 version = 0;
    fio::read_unf(kInputChannel, {fio::bytes_of(version)});
    fio::close(kInputChannel);
    if (version != IbedTversion) outerr("IbedTversion mismatch, binary read error in inTbed0");
    if (st.modflags.ifhead == 1) fio::write_list(fio::kStdout, {"Tr read in complete for ki= ", ki});
}

}  // namespace ice
