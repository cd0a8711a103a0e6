// Shared set-up of the thermodynamics initialisation tests (initthrm_test,
// bedtherm_test): a fresh model state on a small grid, a run script on
// standard input followed by a sentinel line, and the console, channel 2 and
// channel 165 collected in memory.
//
// The expected console and channel lines are gfortran's own for the same
// list-directed records and values (tests/fortran/thermo_init_lines.f90:
// echo switch 1, flow-law type 2, flow factor 5, exponent 3, domain 1, bed
// conductivity 3 W/m/K).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fio/fio.hpp"
#include "fio/fstring.hpp"
#include "state/modelstate.hpp"
#include "support/tmpdir.hpp"

namespace thermotest {

inline constexpr const char* kSentinel = "SENTINEL";

// A fresh state with the current grid set to ni x nj cells.
inline std::unique_ptr<ice::ModelState> state_on_grid(int ni, int nj) {
    auto st = ice::make_model_state();
    st->modgridm.ni = ni;
    st->modgridm.nj = nj;
    st->modgridm.nip = ni + 1;
    st->modgridm.njp = nj + 1;
    st->modgridm.kices = 1;
    return st;
}

struct Console {
    std::string out;    // standard output
    std::string ch2;    // run header channel
    std::string ch165;  // bed-grid table
    std::string next;   // the run-script line that follows what was read
};

// Runs `body` with `script` and a sentinel line on standard input and
// returns what it wrote and the first word of the line it left unread.
inline Console run_with_script(const std::function<void()>& body, const std::string& script) {
    Console c;
    fio::attach_input_text(fio::kStdin, script + kSentinel + "\n", "run script");
    fio::capture_output(fio::kStdout, &c.out);
    fio::capture_output(2, &c.ch2);
    fio::capture_output(165, &c.ch165);
    body();
    fio::capture_output(fio::kStdout, nullptr);
    fio::capture_output(2, nullptr);
    fio::capture_output(165, nullptr);
    fio::FString<16> word;
    fio::read_list(fio::kStdin, {word});
    c.next = std::string(word.trimmed());
    return c;
}

class ThermoTest : public ::testing::Test {
protected:
    void SetUp() override { fio::reset(); }
    void TearDown() override { fio::reset(); }
    testsupport::TmpDir dir_;
};

// Bed set-up lines of domain 1 on standard output, bed conductivity 3 W/m/K,
// one bed type for the whole domain (no map prompt).
inline const std::string kBedConsole =
    " initializing T_rock for ki =             1  using 3meg rhoc\n"
    " Now using TTOP2 for bedT init IF iTrset == 1\n"
    " Bed thermal conductivity =     3.0000000000000000       in W /m /K\n"
    " now Tbs Tsurf to Tbd scaled(200 m) 4 ice-free marine\n"
    " now using abs(Pec) in advection: ie Patankar A(|Pec|)\n"
    " new dsz(1),fixed dsz(ntbz), Tpass, storeTr\n"
    " C_m =     800.00000000000000     \n"
    " TTOP2 thermo model, NO BED permafrost\n"
    " dz,dsz::::ntbz:           17\n";

// The bed-grid table: dz(m) and dsz(m), m = 1..17, as channel 165 and the
// console both show it.
inline const std::string kBedTable =
    "   5.1067074459489135        11.003422533786125     \n"
    "   11.793430175674422        14.019037117003691     \n"
    "   16.244644058332963        18.580158936124956     \n"
    "   20.915673813916950        23.384177294828838     \n"
    "   25.852680775740723        28.482100466427681     \n"
    "   31.111520157114640        33.935648461629441     \n"
    "   36.759776766144242        39.819502493390729     \n"
    "   42.879228220637209        46.224026829389025     \n"
    "   49.568825438140841        53.258562233514112     \n"
    "   56.948299028887391        61.055411030072634     \n"
    "   65.162523031257876        69.774659031475608     \n"
    "   74.386795031693325        79.610010070740344     \n"
    "   84.833225109787350        90.795845785817818     \n"
    "   96.758466461848272        103.61576795862871     \n"
    "   110.47306945540916        118.41293474529705     \n"
    "   126.35280003518494        135.60256751473290     \n"
    "   144.85233499428085        144.85233499428085     \n";

inline const std::string kBedDtLine =
    " **bed dtThmax=   0.60602242082263402       for dzmin for bed:    5.1067074459489135     \n";

}  // namespace thermotest
