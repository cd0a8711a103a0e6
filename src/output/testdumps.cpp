/*
 * Writes fields of the current domain as plain text through the formatted writer, one routine per
 * field layout. The single-field and three-field dumps print a title and dimension line under
 * first-call flags kept in st.saved, then loop over the cells; the four-field path keeps no flag
 * and leaves the state untouched. Each dump has a flag set of its own, so two dumps sharing a
 * channel both print their header there. The velocity and temperature dump picks its channel and
 * flag by domain index.
 */
#include "output/testdumps.hpp"

#include <algorithm>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

// Both bounds belong to the range. It also guards the flag array, which is indexed by channel
// number only after this test has passed.
bool test_channel(i32 iu) { return iu >= 241 && iu <= 250; }

// Title and dimension line: at every call on other channels, once per test
// channel.
void header_per_channel(TestChannelFlags& inew, i32 iu, std::string_view title, i32 n1, i32 n2) {
    // Short-circuiting keeps inew from being indexed with a channel outside the range. Channel 30
    // falls through at every call; channel 245 falls through only while its flag is 1.
    if (test_channel(iu) && inew(iu) != 1) return;
    fio::write_fmt(iu, "(A)", {title});
    fio::write_fmt(iu, "(2(I4,1X))", {n1, n2});
    if (test_channel(iu)) inew(iu) = 0;
}

// The single-value format is reused for every value of the run, so each value gets its own line.
// Rows go from the highest index down, the reverse of the three-field and four-field dumps. With
// n2 = 0 nothing is written.
void one_field(const CellMap<double>& field, i32 iu, i32 n1, i32 n2) {
    for (i32 j = n2; j >= 1; --j) fio::write_fmt(iu, "(G11.4)", {field.run(1, n1, j)});
}

// The flag belongs to the calling dump, not to the channel: once it is cleared, a call with a
// different iu writes its rows without a header.
void header_once(i32& inew, const ModelState& st, std::string_view title, i32 iu) {
    if (inew != 1) return;
    fio::write_fmt(iu, "(A)", {title});
    fio::write_fmt(iu, "(2(I4,1X))", {st.modgridm.ni, st.modgridm.nj});
    inew = 0;
}

// fmt must consume exactly three reals, so that each cell makes one record.
void three_fields(const ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2,
                  const CellMap<double>& f3, i32 iu, std::string_view fmt) {
    for (i32 j = 1; j <= st.modgridm.nj; ++j)
        for (i32 i = 1; i <= st.modgridm.ni; ++i) fio::write_fmt(iu, fmt, {f1(i, j), f2(i, j), f3(i, j)});
}

// The four-field dump of a value source get(i, j, k), k = 1..4.
template <typename Get>
void four_fields(const ModelState& st, std::string_view title, i32 iu, Get get) {
    fio::write_fmt(iu, "(A)", {title});
    fio::write_fmt(iu, "(2(I4,1X))", {st.modgridm.ni, st.modgridm.nj});
    for (i32 j = 1; j <= st.modgridm.nj; ++j)
        for (i32 i = 1; i <= st.modgridm.ni; ++i)
            fio::write_fmt(iu, "(4(1X,G11.4))", {get(i, j, 1), get(i, j, 2), get(i, j, 3), get(i, j, 4)});
}

}  // namespace

void outftest(ModelState& st, const CellMap<double>& field, std::string_view title, i32 iu) {
    header_per_channel(st.saved.outftest.INEW, iu, title, st.modgridm.ni, st.modgridm.nj);
    one_field(field, iu, st.modgridm.ni, st.modgridm.nj);
    fio::write_list(fio::kStdout, {"outFtest iu:", iu});
}

void outflltest(ModelState& st, const CellMap<double>& field, std::string_view title, i32 iu) {
    // The limits keep the loops within the index range of a cell map, and a negative count becomes
    // 0. The dimension line below still gets the unlimited counts.
    const i32 n1 = std::clamp(st.modgridm.nlli, 0, kCell.hi), n2 = std::clamp(st.modgridm.nllj, 0, kCell.hi);
    header_per_channel(st.saved.outflltest.INEW, iu, title, st.modgridm.nlli, st.modgridm.nllj);
    one_field(field, iu, n1, n2);
    fio::write_list(fio::kStdout, {"outFLLtest iu:", iu});
}

void outf3test(ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               std::string_view title, i32 iu) {
    header_once(st.saved.outf3test.ISTART, st, title, iu);
    three_fields(st, f1, f2, f3, iu, "(3(1X,F10.3))");
}

void outg3test(ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               std::string_view title, i32 iu) {
    header_once(st.saved.outg3test.ISTART, st, title, iu);
    three_fields(st, f1, f2, f3, iu, "(3(1X,G11.4))");
}

void outf4test(const ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               const CellMap<double>& f4, std::string_view title, i32 iu) {
    // References cannot form an array, hence the pointers; k counts from 1, so k = 1 selects f[0].
    // The lambda captures this local array by reference, which holds because four_fields finishes
    // before the return.
    const CellMap<double>* f[4] = {&f1, &f2, &f3, &f4};
    four_fields(st, title, iu, [&](i32 i, i32 j, int k) { return (*f[k - 1])(i, j); });
}

void outg4test(const ModelState& st, const CellMap<double>& f1, const CellMap<double>& f2, const CellMap<double>& f3,
               const CellMap<double>& f4, std::string_view title, i32 iu) {
    outf4test(st, f1, f2, f3, f4, title, iu);
}

void uvwout(const ModelState& st, const HaloMap<double>& h) {
    const auto& u = st.modiceuv.u;
    const auto& v = st.modiceuv.v;
    const auto& w = st.modicew.wadv;
    // The value source mixes levels and fields by column: k = 1 to 3 read level NCZ or NCZ - 1,
    // while k = 4 is the thickness, which has no level.
    four_fields(st, "flux ub,u(NTZ-1),wk(NTZ),H", 242, [&](i32 i, i32 j, int k) {
        return k == 1 ? u(i, j, NCZ) : k == 2 ? u(i, j, NCZ - 1) : k == 3 ? w(i, j, NCZ) : h(i, j);
    });
    four_fields(st, "flux vb,v,wk(NTZ-1),v", 243, [&](i32 i, i32 j, int k) {
        return k == 1 ? v(i, j, NCZ) : k == 2 ? v(i, j, NCZ - 1) : k == 3 ? w(i, j, NCZ - 1) : v(i, j, NCZ - 2);
    });
}

void out3dtuvdump(ModelState& st, double t, const FArray<double, kFace, kFace, kLevIce>& u,
                  const FArray<double, kFace, kFace, kLevIce>& v, i32 iu, i32 ki) {
    // Tested before ki indexes the per-domain flags and map limits below.
    if (ki < 1 || ki > NICE) outerri("out3DTUVdump called with a domain index outside 1..NICE, ki=", ki);
    const auto& g = st.modgridm;
    const i32 ju = iu + 10 * (ki - 1);
    auto& inew = st.saved.out3dtuvdump.INEW;
    // The flag is cleared only when the header is really written, so with the switch off it stays
    // pending for a later call.
    if (inew(ki) == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(ju, "(2(I2,1X),E9.1)", {6, 3, 0.0});
        fio::write_fmt(ju, "(2(I4,1X),4(F9.3,1X),2(F5.3,1X))",
                       {g.ni, g.nj, g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed});
        fio::write_fmt(ju, "(A)", {"#U, V, T, dt=50 years"});
        fio::write_fmt(ju, "(2X,'time(years)= ',F14.1)", {t});
        inew(ki) = 0;
    }
    const auto& tit = st.modicetherm.tit;
    // Levels run fastest, then columns, then rows. The sign of v is turned before the limit, so v
    // = 2000000 becomes -2000000 and is written as -999999. That limit just fills F8.0: sign, six
    // digits and the point.
    for (i32 j = g.nj; j >= 1; --j)
        for (i32 i = 1; i <= g.ni; ++i)
            for (i32 k = 1; k <= NCZ; ++k)
                fio::write_fmt(ju, "(2(1X,F8.0),F6.1)",
                               {std::max(u(i, j, k), -999999.0), std::max(-v(i, j, k), -999999.0), tit(i, j, k)});
}

}  // namespace ice
