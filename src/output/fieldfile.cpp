/*
 * Writes one, two or three fields of a caller's array to a text channel, as a header block, a time
 * line and then one point after another. The general writers check the type code and the array
 * extents before they write anything, so a bad call leaves the file untouched. They then pick a
 * number layout from the format code and read the points through Sheet, which applies Fortran
 * subscripts to a flat span. Header lines depend on the caller's inew, except in outf2z, which
 * keeps its own flag for each domain in st.saved. The last two writers take halo fields directly
 * and skip the type tables.
 */
#include "output/fieldfile.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/readers.hpp"

namespace ice {

namespace {

constexpr std::string_view kTimeLine = "(2X,'time(years)= ',F14.1)";

// The names of the field-type codes as one writer keeps them: the common
// entries of the readers' table, codes 6 and 7 of its own, every entry
// `width` characters long.
struct TypeNames {
    std::string_view c6, c7;
    std::size_t width;
};
constexpr TypeNames kOneField{"tymDeglac", "Rdotmm/yr", 9};  // outf2, out2f2b
constexpr TypeNames kTwoFields{"H,hp", "", 6};               // out2f2
constexpr TypeNames kThreeFields{"HhpSLG", "", 6};           // out3f2

// A code below 0 that is not a multiple of 10 has no entry in any table.
void refuse_unnamed_type(std::string_view writer, i32 itype) {
    // The remainder keeps the sign of the code: -7 % 10 is -7 and is refused, while -20 % 10 is 0
    // and passes, to be echoed as undefined.
    if (itype < 0 && itype % 10 != 0) {
        const std::string msg = std::string(writer) + ": field-type code without a name, itype=";
        outerri(msg, itype);
    }
}

void echo_field_type(i32 itype, const TypeNames& names) {
    // Codes 1 to 39 that are not multiples of 10 go on to a name; 0, 10, 20, 30 and everything
    // from 40 up do not. Negative codes without a name must have been stopped by
    // refuse_unnamed_type before this.
    if (itype % 10 == 0 || itype >= 40) {
        fio::write_list(fio::kStdout, {"field type is undefined"});
        return;
    }
    std::string name(itype == 6 ? names.c6 : itype == 7 ? names.c7 : field_type_name(itype, false).trimmed());
    // Brings the name to the writer's fixed width: at width 6, "H,hp" gains two blanks, and a
    // longer name is cut to six characters.
    name.resize(names.width, ' ');
    fio::write_list(fio::kStdout, {"field type is ", std::string_view(name)});
}

// The caller's array seen as Fortran array (nd1, nd2, nd3); the points
// written are columns ilo..ihi, rows jlo..jhi of sheet k, and must lie in it.
struct Sheet {
    std::span<const double> f;
    std::size_t nd1 = 0, base = 0;
    double operator()(i32 i, i32 j) const {
        // The first subscript runs fastest. In an array of 10 by 5 the second sheet has base 50,
        // and its point (3, 2) is element 50 + 2 + 10 = 62. There is no range check here;
        // extent_ok has to pass before the first read.
        return f[base + static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nd1];
    }
};

bool extent_ok(std::size_t size, i32 nd1, i32 nd2, i32 nd3, i32 ilo, i32 ihi, i32 jlo, i32 jhi, i32 k) {
    // Sizes below 1 are refused first, so that the conversions to an unsigned type below never see
    // a negative number.
    if (nd1 < 1 || nd2 < 1 || nd3 < 1 || k < 1 || k > nd3) return false;
    // An empty range passes whatever its start, since no point of it will be read.
    if (ihi >= ilo && (ilo < 1 || ihi > nd1)) return false;
    if (jhi >= jlo && (jlo < 1 || jhi > nd2)) return false;
    // The span must cover all nd3 sheets, not just the one written. The product is formed in
    // size_t because it could exceed the range of i32.
    return size >= static_cast<std::size_t>(nd1) * static_cast<std::size_t>(nd2) * static_cast<std::size_t>(nd3);
}

Sheet sheet(std::span<const double> f, i32 nd1, i32 nd2, i32 k) {
    return {f, static_cast<std::size_t>(nd1),
            static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nd1) * static_cast<std::size_t>(nd2)};
}

[[noreturn]] void dimension_error(std::string_view writer) {
    const std::string msg = std::string(writer) + ", dimension error in subroutine call";
    outerr(msg);
}

// Title, code line, grid line and the empty line of the file header.
void write_header(const ModelState& st, i32 iu, std::string_view title, i32 itype, i32 iformat, i32 nx, i32 ny,
                  double x1, double x2, double y1, double y2) {
    fio::write_fmt(iu, "(A)", {title});
    fio::write_fmt(iu, "(2(I2,1X),E9.1)", {itype, iformat, 0.0});
    fio::write_fmt(iu, "(2(I4,1X),4(F9.3,1X),2(F5.3,1X))",
                   {nx, ny, x1, x2, y1, y2, st.modgridm.dphid, st.modgridm.dthed});
    fio::write_list(iu, {});
}

// Layout of a format code; `ints` writes the reals truncated to integers.
struct Layout {
    std::string_view fmt;  // empty: free-form
    bool ints = false;
};

// The table index is the format code itself. Code 0 and codes outside 1..9 give an empty format,
// which write_reals takes as list-directed output; entry 0 only keeps the numbering.
Layout outf2_layout(i32 code) {
    static constexpr std::array<Layout, 10> k{{{},
                                                {"(F7.1)"},
                                                {"(F6.2)"},
                                                {"(F6.1)"},
                                                {"(F5.2)"},
                                                {"(F4.2)"},
                                                {"(I2)", true},
                                                {"(E11.4)"},
                                                {"(F6.4)"},
                                                {"(I4)", true}}};
    return code >= 1 && code <= 9 ? k[static_cast<std::size_t>(code)] : Layout{};
}

// Codes 2 and 4 to 7 have a single edit descriptor for the two values of a point. By Fortran's
// rules the format then starts again on a new record, so such a point takes two lines. Code 9 is
// free-form here.
Layout out2f2_layout(i32 code) {
    static constexpr std::array<Layout, 10> k{{{},
                                                {"(F7.1,1X,F7.1)"},
                                                {"(F6.2)"},
                                                {"(F5.0,1X,F6.0)"},
                                                {"(F5.2)"},
                                                {"(F4.2)"},
                                                {"(I2)", true},
                                                {"(E15.7)"},
                                                {"(I4,1X,I5)", true},
                                                {}}};
    return code >= 1 && code <= 9 ? k[static_cast<std::size_t>(code)] : Layout{};
}

// The second descriptor is an integer in every entry, as the second field is one. The ints mark
// concerns the real value only.
Layout out2f2b_layout(i32 code) {
    static constexpr std::array<Layout, 10> k{{{},
                                                {"(F7.1,1X,I6)"},
                                                {"(F6.2,1X,I5)"},
                                                {"(F6.1,1X,I4)"},
                                                {"(F5.2,1X,I4)"},
                                                {"(F4.2,1X,I4)"},
                                                {"(I2,1X,I2)", true},
                                                {"(E11.4,1X,I6)"},
                                                {"(F6.4,1X,I5)"},
                                                {"(I4,1X,I4)", true}}};
    return code >= 1 && code <= 9 ? k[static_cast<std::size_t>(code)] : Layout{};
}

// One point's reals in a layout.
void write_reals(i32 iu, const Layout& lay, std::initializer_list<double> v) {
    std::array<fio::Out, 2> items{0.0, 0.0};
    std::size_t n = 0;
    for (double x : v) items[n++] = lay.ints ? fio::Out(int_trunc(x)) : fio::Out(x);
    const std::span<const fio::Out> list(items.data(), n);
    if (lay.fmt.empty())
        fio::write_list(iu, list);
    else
        fio::write_fmt(iu, lay.fmt, list);
}

}  // namespace

void outf2(const ModelState& st, double t, std::span<const double> field, std::string_view title, i32 inew,
           i32 itype, i32 iformat, i32 ndim1, i32 ndim2, i32 ndim3, i32 nx, i32 ny, double x1, double x2, double y1,
           double y2, i32 iu, i32 k) {
    refuse_unnamed_type("outF2", itype);
    if (!extent_ok(field.size(), ndim1, ndim2, ndim3, 1, nx, 1, ny, k)) dimension_error("outF2");

    // The header carries the format code as passed; the default for code 0 is chosen after it. The
    // channel is not rewound, so a new header is added at the current position.
    if (inew == 1) write_header(st, iu, title, itype, iformat, nx, ny, x1, x2, y1, y2);
    if (st.modflags.ifhead == 1) echo_field_type(itype, kOneField);
    fio::write_fmt(iu, kTimeLine, {t});

    i32 code = iformat;
    // Code 0 leaves the choice to the field type: type 1 gets I4 with truncated values, type 2
    // gets F7.1, and other types stay free-form.
    if (code == 0 && itype == 1) code = 9;
    if (code == 0 && itype == 2) code = 1;
    const Layout lay = outf2_layout(code);
    const Sheet f = sheet(field, ndim1, ndim2, k);
    for (i32 j = ny; j >= 1; --j)
        for (i32 i = 1; i <= nx; ++i) write_reals(iu, lay, {f(i, j)});
}

void out2f2(const ModelState& st, double t, std::span<const double> field1, std::span<const double> field2,
            std::string_view title, i32 inew, i32 itype, i32 iformat, i32 ndim1, i32 ndim2, i32 ndim3, i32 nx, i32 ny,
            i32 is, double x1, double x2, double y1, double y2, i32 iu, i32 k) {
    refuse_unnamed_type("out2F2", itype);
    // The window starts at the same index in both directions, which lets a caller leave out a
    // border: is 2 with nx 5 writes columns 2 to 6.
    const i32 ihi = is + nx - 1, jhi = is + ny - 1;
    if (!extent_ok(std::min(field1.size(), field2.size()), ndim1, ndim2, ndim3, is, ihi, is, jhi, k))
        dimension_error("out2F2");

    // The default is settled before the header is written, so the header names the code in use:
    // type 6 with code 0 is announced and written as 3.
    i32 code = iformat;
    if (code == 0 && itype == 6) code = 3;
    if (code == 0 && itype == 7) code = 1;
    if (inew == 1) {
        // A new header starts the file afresh, so what the channel held before is replaced. Calls
        // with another inew add to it.
        fio::rewind(iu);
        write_header(st, iu, title, itype, code, nx, ny, x1, x2, y1, y2);
    }
    if (st.modflags.ifhead == 1) echo_field_type(itype, kTwoFields);
    fio::write_fmt(iu, kTimeLine, {t});

    const Layout lay = out2f2_layout(code);
    const Sheet f1 = sheet(field1, ndim1, ndim2, k), f2 = sheet(field2, ndim1, ndim2, k);
    for (i32 j = jhi; j >= is; --j)
        for (i32 i = is; i <= ihi; ++i) write_reals(iu, lay, {f1(i, j), f2(i, j)});
}

void out2f2b(const ModelState& st, double t, std::span<const double> rfield, std::span<const i32> ifield,
             std::string_view title, i32 inew, i32 itype, i32 iformat, i32 ndim1, i32 ndim2, i32 nx, i32 ny,
             double x1, double x2, double y1, double y2, i32 iu) {
    refuse_unnamed_type("out2F2b", itype);
    // Both fields share one set of dimensions, so the shorter span decides whether the call is
    // valid.
    if (!extent_ok(std::min(rfield.size(), ifield.size()), ndim1, ndim2, 1, 1, nx, 1, ny, 1))
        dimension_error("out2F2b");

    if (inew == 1) {
        fio::rewind(iu);
        write_header(st, iu, title, itype, iformat, nx, ny, x1, x2, y1, y2);
    }
    // This echo does not depend on ifhead, and so appears on standard output at every call.
    echo_field_type(itype, kOneField);
    fio::write_fmt(iu, kTimeLine, {t});

    i32 code = iformat;
    if (code == 0 && itype == 1) code = 9;
    if (code == 0 && itype == 2) code = 1;
    const Layout lay = out2f2b_layout(code);
    const Sheet rf = sheet(rfield, ndim1, ndim2, 1);
    const auto nd1 = static_cast<std::size_t>(ndim1);
    for (i32 j = ny; j >= 1; --j)
        for (i32 i = 1; i <= nx; ++i) {
            const double r = rf(i, j);
            // Sheet reads doubles only, so the integer field repeats its subscript formula here,
            // for the first sheet. The two must stay the same for the values of a point to belong
            // together.
            const i32 n = ifield[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nd1];
            if (lay.fmt.empty())
                fio::write_list(iu, {r, n});
            else if (lay.ints)
                fio::write_fmt(iu, lay.fmt, {int_trunc(r), n});
            else
                fio::write_fmt(iu, lay.fmt, {r, n});
        }
}

void out3f2(const ModelState& st, double t, std::span<const double> field1, std::span<const double> field2,
            std::span<const double> field3, std::string_view title, i32 inew, i32 itype, i32 iformat, i32 ndim1,
            i32 ndim2, i32 nx, i32 ny, i32 is, double x1, double x2, double y1, double y2, i32 iu) {
    refuse_unnamed_type("out3F2", itype);
    const i32 ihi = is + nx - 1, jhi = is + ny - 1;
    if (!extent_ok(std::min({field1.size(), field2.size(), field3.size()}), ndim1, ndim2, 1, is, ihi, is, jhi, 1))
        dimension_error("out3F2");

    // This default reaches the header only. The points below are free-form unless the caller
    // passes 8.
    i32 code = iformat;
    if (code == 0 && itype == 6) code = 3;
    if (code == 0 && itype == 7) code = 1;
    if (inew == 1) write_header(st, iu, title, itype, code, nx, ny, x1, x2, y1, y2);
    if (st.modflags.ifhead == 1) echo_field_type(itype, kThreeFields);
    fio::write_fmt(iu, kTimeLine, {t});

    // The layout follows the format code as passed. The third value is
    // capped before it is truncated, so a value beyond the integer range
    // writes 999 too.
    const bool ints = iformat == 8;
    const Sheet f1 = sheet(field1, ndim1, ndim2, 1), f2 = sheet(field2, ndim1, ndim2, 1);
    const Sheet f3 = sheet(field3, ndim1, ndim2, 1);
    // Rows go out from the highest j down, so the first line of points belongs to the last row of
    // the window.
    for (i32 j = jhi; j >= is; --j)
        for (i32 i = is; i <= ihi; ++i) {
            if (ints)
                fio::write_fmt(iu, "(I4,1X,I5,1X,I3)",
                               {int_trunc(f1(i, j)), int_trunc(f2(i, j)), int_trunc(std::min(f3(i, j), 999.0))});
            else
                fio::write_list(iu, {f1(i, j), f2(i, j), f3(i, j)});
        }
}

void outf2z(ModelState& st, const HaloMapK<double>& field, double t, i32 ih1, i32 ih2, i32 ih3, i32 iformat, i32 iu,
            i32 ki) {
    if (ki < 1 || ki > NICE) outerri("outF2z called with a domain index outside 1..NICE, ki=", ki);
    const ModGridm& g = st.modgridm;
    auto& inew = st.saved.outf2z.INEW;
    // The flag is cleared only when the header has really been written, so with ifhead off it
    // waits for a later call. Each domain has its own flag.
    if (inew(ki) == 1 && st.modflags.ifhead == 1) {
        fio::write_fmt(iu, "(I4,4(1X,I2))", {ih1, ih2, ih3, iformat, 2});
        fio::write_list(iu, {});
        fio::write_fmt(iu, "(4(F8.3,1X),2(F6.3,1X))",
                       {g.xlonmi(ki), g.xlonma(ki), g.ylatmi(ki), g.ylatma(ki), g.dphid, g.dthed});
        fio::write_list(iu, {});
        inew(ki) = 0;
    }
    fio::write_fmt(iu, kTimeLine, {t});
    // Only codes 1 and 3 have a layout. With another code the call ends after the header, if due,
    // and the time line, and no values follow.
    const std::string_view fmt = iformat == 1 ? "(8E15.7)" : iformat == 3 ? "(18F7.1)" : "";
    if (fmt.empty()) return;
    // Rows run upwards from the border row 0 to njp, the reverse of the map writers above. Each
    // row is a write of its own and starts a new line; the format then breaks it up, so 20 values
    // under code 1 take lines of 8, 8 and 4.
    for (i32 j = 0; j <= g.njp; ++j) fio::write_fmt(iu, fmt, {field.run(0, g.nip, j, ki)});
}

void outf2gcm(const ModelState& st, const HaloMap<double>& f1, const HaloMap<double>& f2, const HaloMap<double>& f3,
              const HaloMap<double>& f4, std::string_view title, double v1, double v2, i32 iu) {
    const ModGridm& g = st.modgridm;
    // The lat-lon grid lies inside the halo grid of the same domain.
    if (g.nlli > kHalo.hi || g.nllj > kHalo.hi) outerr("outF2gcm, dimension error in subroutine call");
    fio::write_list(iu, {"#", title});
    fio::write_list(iu, {v1, v2, g.nlli, g.nllj});
    for (i32 j = g.nllj; j >= 1; --j)
        for (i32 i = 1; i <= g.nlli; ++i)
            fio::write_fmt(iu, "(4(1X,F7.1))", {f1(i, j), f2(i, j), f3(i, j), f4(i, j)});
}

}  // namespace ice
