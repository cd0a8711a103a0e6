/*
 * Sets up the till fields of the bed according to a mode number: a map per domain, a digit mask
 * per domain, uniform till, or none. In both file modes each domain is selected with cdim, its
 * file is read into the shared dbedgl, and the active cells are copied to that domain's slice of
 * cbeddragstore. An end value after the data confirms that the reader consumed exactly what the
 * file holds.
 */
#include "state/till.hpp"

#include "fio/fio.hpp"
#include "state/askf.hpp"
#include "state/errors.hpp"
#include "state/grid.hpp"
#include "state/modelstate.hpp"
#include "state/readers.hpp"

namespace ice {

namespace {

using i32 = std::int32_t;

constexpr i32 kInputChannel = 37;
constexpr i32 kTillEnd = 888;
constexpr std::string_view kEndMessage =
    "pORVinit/dbedgl end of infile error =>header/format/dim mismatch, iINPUTENDcheck:";

void say(std::initializer_list<fio::Out> items) { fio::write_list(fio::kStdout, items); }

// Must follow the last data read: with wrong dimensions or format, the next number is unlikely to
// be 888, and the run stops showing the value found.
void check_end_value() {
    i32 iend = 0;
    fio::read_list(kInputChannel, {iend});
    if (iend != kTillEnd) outerri(kEndMessage, iend);
}

// The till map of the current domain as its sediment fraction; the ring
// keeps its value.
void store_sediment_fraction(ModelState& st, i32 ki) {
    // Relies on cdim having selected ki, and must run before dbedgl is refilled for the next
    // domain.
    const auto& g = st.modgridm;
    auto& bd = st.modbeddrag;
    for (i32 j = 1; j <= g.nj; ++j)
        for (i32 i = 1; i <= g.ni; ++i) bd.cbeddragstore(i, j, ki) = bd.dbedgl(i, j);
}

void read_till_maps(ModelState& st, double rmu) {
    // Only prints; the map values are stored below without scaling by rmu.
    if (st.modflags.ifhead == 1) {
        say({"hw=0 : bed**fbedpow, fbedpow=", st.modinparm.fbedpow});
        say({"hw>0 && dbedgl>0.25 -> min(1.5,2.*dbedg)"});
        say({"hpoS<-2 : Svalbard(hd0>350)=0"});
        say({"tillmodN4e3: further 1.5*bedg:Booth:95:89W,67.8:73.8N"});
        say({"tillmodN4e2: 1.5* Arctic core tillenhancement"});
        say({"TILLDEF parameter: ", rmu});
    }
    auto& dbedgl = st.modbeddrag.dbedgl;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        askofil(kInputChannel, "Bed till map");
        // One map shared by the domains, filled afresh for each.
        double time = 0.0, xlon1 = 0.0, xlon2 = 0.0, ylat1 = 0.0, ylat2 = 0.0;
        inf2(st, dbedgl.flat(), kInputChannel, time, xlon1, xlon2, ylat1, ylat2, 1, 1, 4, kCell.extent(),
             kCell.extent(), st.modgridm.ni, st.modgridm.nj);
        check_end_value();
        fio::close(kInputChannel);
        store_sediment_fraction(st, ki);
    }
}

void read_digit_masks(ModelState& st, double rmu) {
    if (st.modflags.ifhead == 1) say({"ISMIP HEINO ni*nj bedtill input"});
    auto& bd = st.modbeddrag;
    for (i32 ki = 1; ki <= NICE; ++ki) {
        cdim(st, ki);
        const i32 ni = st.modgridm.ni, nj = st.modgridm.nj;
        askofil(kInputChannel, "Bed till map, HEINO format");
        // A read with no items still consumes a record, so this skips six header lines.
        for (int k = 0; k < 6; ++k) fio::read_list(kInputChannel, {});
        for (i32 j = 1; j <= nj; ++j) {
            // One digit per cell without separators, a row of ni cells per read.
            fio::read_fmt(kInputChannel, "(321I1)", {bd.ibedmsk.run(1, ni, j)});
            for (i32 i = 1; i <= ni; ++i) {
                const i32 d = bd.ibedmsk(i, j);
                // Digits 1, 2, 3 become 0.0, 1.0, 2.0; any other digit also gives 2.0.
                bd.dbedgl(i, j) = d == 1 ? 0.0 : d == 2 ? 1.0 : 2.0;
            }
        }
        store_sediment_fraction(st, ki);
        check_end_value();
        fio::close(kInputChannel);
    }
    say({"rmu TILLDEF parameter: ", rmu});
    say({"10kPa linear tilldef velocity is: ", 560.0923032115693 * rmu, " m/yr"});
}

}  // namespace

void inittildef(ModelState& st, i32 iftilldef, [[maybe_unused]] const HaloMapK<double>& hpospd, double rmu) {
    auto& bd = st.modbeddrag;
    const bool echo = st.modflags.ifhead == 1;
    if (iftilldef == 1) {
        read_till_maps(st, rmu);
    } else if (iftilldef == 2) {
        read_digit_masks(st, rmu);
    } else if (iftilldef == 3) {
        if (echo) say({"ISMIP EISMINT linear sliding via tilldef"});
        fio::read_list(fio::kStdin, {});
        bd.dbedgl.fill(1.0);
        bd.cbeddragstore.fill(1.0);
        say({"EISMINT SLIDING(TILLDEF) rmu parameter: ", rmu});
        say({"10kPa linear tilldef velocity is: ", 10.0 * rmu, " m/yr"});
    } else {
        if (echo) say({"NO TillDef"});
        bd.dbedgl.fill(0.0);
        // Consumes one input line, so that the next read from standard input does not take it.
        fio::read_list(fio::kStdin, {});
    }
    bd.hbstd.fill(50.0);
}

}  // namespace ice
