#include "state/readers.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Reads one line and ignores it.
void skip_line(i32 iu) { fio::read_list(iu, {}); }

// Reads one list-directed record; a record that is bad or missing stops the
// run through outerri with `message` and the file layer's status, or, when
// `message` is empty, with the file layer's own report.
void read_list_or_stop(i32 iu, std::initializer_list<fio::In> items, std::string_view message) {
    if (message.empty()) {
        fio::read_list(iu, items);
        return;
    }
    const int ios = fio::read_list_status(iu, items);
    if (ios != fio::kIoOk) outerri(message, ios);
}

// Values of a gridded file that are not finite (NaN, or Infinity, which a
// number too large for a real also reads as) are refused: the model would
// carry them into every field that follows and into the restart file.
// Finite values keep their meaning, however large. The header's grid line
// and time are only echoed and compared (a spacing that is not a number
// only warns), and are left as they are.
std::string not_finite(std::string_view who, std::string_view what, i32 iu) {
    return std::string(who) + ": " + std::string(what) + " not finite in file " + fio::file_name(iu);
}

void finite_or_stop(double v, std::string_view who, std::string_view what, i32 iu) {
    if (!std::isfinite(v)) outerr(not_finite(who, what, iu));
}

// A data row (r-th in the file) after its read, and again after the scale
// factor when there is one.
void row_finite_or_stop(std::span<const double> vals, std::string_view who, std::string_view what, i32 iu, i32 r) {
    for (std::size_t k = 0; k < vals.size(); ++k)
        if (!std::isfinite(vals[k]))
            outerri2(not_finite(who, what, iu) + ", data row and value number:", r, static_cast<i32>(k + 1));
}

// Lines 3 and 4 of a header: the grid line into the kept counts and the
// bounds (a bad grid line stops as read_list_or_stop says), with its echo
// and the spacing warning (exact comparison: a NaN counts as different) when
// the echo switch is 1; the counts must be ni, nj.
void read_grid_lines(const ModelState& st, i32 iu, i32& niin, i32& njin, double& xlon1, double& xlon2,
                     double& ylat1, double& ylat2, i32 ni, i32 nj, std::string_view count_message,
                     std::string_view read_message) {
    double dphidin = 0.0, dthedin = 0.0;
    read_list_or_stop(iu, {niin, njin, xlon1, xlon2, ylat1, ylat2, dphidin, dthedin}, read_message);
    if (st.modflags.ifhead == 1) {
        say({"xlon1,xlon2,ylat1,ylat2,dphidin,dthedin"});
        say({xlon1, xlon2, ylat1, ylat2, dphidin, dthedin});
        const auto& g = st.modgridm;
        if (g.dthed != dthedin || g.dphid != dphidin) {
            say({"WRONG grid size on input field"});
            say({"dphid,dphidin,dthed,dthedin: ", g.dphid, dphidin, g.dthed, dthedin});
        }
    }
    if (ni != niin || nj != njin) {
        say({"wrong # of points in input field: "});
        say({"ni,niin,nj,njin: ", ni, niin, nj, njin});
        outerr(count_message);
    }
    skip_line(iu);
}

void echo_field_type(i32 ifldcode, bool pair_table) {
    if (ifldcode >= 1 && ifldcode <= 39 && ifldcode % 10 != 0)
        say({"field type is ", field_type_name(ifldcode, pair_table)});
    else
        say({"field type is undefined"});
}

}  // namespace

fio::FString<6> field_type_name(i32 code, bool pair_table) {
    struct Named {
        i32 code;
        std::string_view name;
    };
    static constexpr std::array<Named, 20> kNames{{
        {1, "H"},      {2, "hp"},     {3, "hpo"},   {4, "bedtyp"}, {5, "h_surf"},
        {11, "|v|_0"}, {12, "|v|_sl"}, {13, "U_0"}, {14, "U_sl"},  {15, "V_0"},
        {16, "V_sl"},  {17, "w"},      {21, "precip"}, {22, "accum"}, {23, "ablat"},
        {24, "Gb"},    {31, "T_0"},    {32, "T_b"},  {33, "T_b-1"}, {34, "GHF"},
    }};
    if (pair_table && code == 6) return fio::FString<6>("H,hp");
    for (const auto& n : kNames)
        if (n.code == code) return fio::FString<6>(n.name);
    return {};
}

void inf2(ModelState& st, std::span<double> field, i32 iu, double& time, double& xlon1, double& xlon2, double& ylat1,
          double& ylat2, i32 ki, i32 ihead, i32 ifldcode, i32 nd1, i32 nd2, i32 ni, i32 nj) {
    auto& sv = st.saved.inf2;
    const bool echo = st.modflags.ifhead == 1;
    double scale = 0.0;  // belongs to this call only

    if (ihead == 1) {
        fio::read_fmt(iu, "(A)", {sv.fdescript});
        if (echo) say({"opening ", sv.fdescript});

        fio::read_list(iu, {sv.ifldc1, sv.iformat, scale});
        finite_or_stop(scale, "inF2", "scale factor", iu);
        if (echo) {
            if (sv.ifldc1 > 99) {
                say({"Data has grid-centered region def in header"});
                sv.ifldc1 -= 100;
            }
            if (scale != 0.0) say({"scaling input field by ", scale});
            echo_field_type(ifldcode, false);
            if (sv.ifldc1 != ifldcode) say({"**warning : ifieldcode in, ifldcode called: ", sv.ifldc1, ifldcode});
        }

        read_grid_lines(st, iu, sv.niin, sv.njin, xlon1, xlon2, ylat1, ylat2, ni, nj,
                        "pORVinit/inF2, input dimensions do not match active dimensions", {});
    }

    fio::read_fmt(iu, "(15X,F14.1)", {time});

    const i32 niin = sv.niin, njin = sv.njin;
    if (niin <= 0) {
        // No values per row: each row record still takes its line.
        for (i32 r = 1; r <= njin; ++r) skip_line(iu);
        return;
    }
    // The rows must lie inside the caller's sheet of domain ki.
    const std::size_t sheet = static_cast<std::size_t>(nd1) * static_cast<std::size_t>(nd2);
    if (niin > nd1 || njin > nd2 || ki < 1 || static_cast<std::size_t>(ki) * sheet > field.size())
        outerr("pORVinit/inF2, dimension error in subroutine call");

    const std::size_t base = static_cast<std::size_t>(ki - 1) * sheet;
    for (i32 r = 1; r <= njin; ++r) {
        const i32 row = njin + 1 - r;
        const std::span<double> vals = field.subspan(base + static_cast<std::size_t>(row - 1) * nd1, niin);
        fio::read_list(iu, {vals});
        row_finite_or_stop(vals, "inF2", "value", iu, r);
        if (scale != 0.0) {
            for (double& v : vals) v *= scale;
            row_finite_or_stop(vals, "inF2", "value after the scale factor", iu, r);
        }
    }
}

void in2f2(ModelState& st, std::span<double> a1, std::span<double> a2, i32 iu, double& time, double& xlon1,
           double& xlon2, double& ylat1, double& ylat2, i32 ihead, i32 ifldcode, i32 nd1, i32 nd2, i32 ni, i32 nj,
           i32 nij0) {
    auto& sv = st.saved.in2f2;
    const bool echo = st.modflags.ifhead == 1;

    if (ihead == 1) {
        fio::read_fmt(iu, "(A)", {sv.fdescript});
        if (echo) say({"opening ", sv.fdescript});

        i32 ifieldcode = 0;
        double scale = 0.0;  // read and not used
        read_list_or_stop(iu, {ifieldcode, sv.iformat, scale}, "SUBROUTINE in2F2 has header line# 2 IOSTAT=");
        if (echo) echo_field_type(ifldcode, true);
        if (ifieldcode != ifldcode) {
            say({"ifieldcode in, ifldcode called: ", ifieldcode, ifldcode});
            outerr("wrong field code");
        }

        read_grid_lines(st, iu, sv.niin, sv.njin, xlon1, xlon2, ylat1, ylat2, ni, nj,
                        "pORVinit/in2F2, input dimensions do not match active dimensions",
                        "SUBROUTINE in2F2 has header line# 3 IOSTAT=");
    }

    if (const int ios = fio::read_fmt_status(iu, "(15X,F14.1)", {time}); ios != fio::kIoOk)
        outerri("SUBROUTINE in2F2 has header line# 5 IOSTAT=", ios);

    const i32 ilast = ni - 1 + nij0;
    const i32 jlast = nj - 1 + nij0;
    const std::size_t need = static_cast<std::size_t>(nd1) * static_cast<std::size_t>(nd2);
    if (nd1 < ilast || nd2 < jlast || nij0 < 1 || a1.size() < need || a2.size() < need) {
        say({"overdimension error in in2F2"});
        say({"nd1, nip, nd2, njp, nij0 ", nd1, ilast, nd2, jlast, nij0});
        outerr("pORVinit/in2F2, dimension error in subroutine call");
    }

    // One record per row: the pairs go through a buffer that starts with the
    // arrays' own values, so that items a slash leaves unread keep them.
    std::array<double, 2 * 162> pairs{};
    const i32 n = ilast - nij0 + 1;
    if (n <= 0) {
        for (i32 j = jlast; j >= nij0; --j) skip_line(iu);
        return;
    }
    if (static_cast<std::size_t>(2 * n) > pairs.size()) outerr("pORVinit/in2F2, dimension error in subroutine call");
    const std::span<double> buf(pairs.data(), static_cast<std::size_t>(2 * n));
    for (i32 j = jlast; j >= nij0; --j) {
        const std::size_t row = static_cast<std::size_t>(j - 1) * nd1;
        const i32 r = jlast + 1 - j;
        for (i32 i = nij0; i <= ilast; ++i) {
            const std::size_t k = 2 * static_cast<std::size_t>(i - nij0);
            buf[k] = a1[row + i - 1];
            buf[k + 1] = a2[row + i - 1];
        }
        fio::read_list(iu, {buf});
        row_finite_or_stop(buf, "in2F2", "value", iu, r);
        for (i32 i = nij0; i <= ilast; ++i) {
            const std::size_t k = 2 * static_cast<std::size_t>(i - nij0);
            a1[row + i - 1] = buf[k];
            a2[row + i - 1] = buf[k + 1];
        }
    }
}

void readgenmaskijcheck(ModelState& st, i32 iu, i32 ni, i32 nj, std::span<i32> mask, i32 ihead, i32 iendval) {
    auto& sv = st.saved.readgenmaskijcheck;
    if (ihead == 1) {
        fio::read_fmt(iu, "(A)", {sv.fdescript});
        if (st.modflags.ifhead == 1) say({"opening ", sv.fdescript});
        skip_line(iu);
        i32 nin = 0, njn = 0;
        fio::read_list(iu, {nin, njn});
        if (ni != nin || nj != njn) {
            say({"ni,nin,nj,njn:", ni, nin, nj, njn});
            outerr("ni or nj mismatch in inithfill");
        }
        skip_line(iu);
        skip_line(iu);
    }

    if (ni > 0 && nj > 0 && mask.size() < static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj))
        outerr("readGenMaskijcheck: mask array smaller than ni x nj");
    for (i32 j = nj; j >= 1; --j)
        for (i32 i = 1; i <= ni; ++i)
            fio::read_list(iu, {mask[static_cast<std::size_t>(j - 1) * ni + (i - 1)]});

    if (iendval > 0) {
        i32 iend = 0;
        fio::read_list(iu, {iend});
        fio::close(iu);
        if (iend != iendval) {
            say({"for ", sv.fdescript});
            outerri("end of infile error => header/format/dim mismatch, iINPUTENDcheck:", iend);
        }
    }
    say({"readGenMaskijcheck completed for", sv.fdescript});
}

}  // namespace ice
