// Whole coupled runs of the model in process on small grids: the inputs of a
// coupled run, a small continent that grows an ice sheet with a shelf, the
// run script of each and the run itself, for the tests of the domain step
// and of what its sub-steps do.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/harlin.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/console.hpp"
#include "support/gridfile.hpp"
#include "support/runscript.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

// The console lines that start with `prefix`.
inline std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// A one-digit bed mask of ni x nj cells, digit(i, j) per cell.
template <typename F>
std::string mask_file(int ni, int nj, F digit) {
    std::string s = "test bed mask\n1 hard bed, 2 till, 0 open ocean\nrows from the north\n" + std::to_string(ni) +
                    " " + std::to_string(nj) + "\nmade by the test\n--\n";
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) s += static_cast<char>('0' + digit(i, j));
        s += '\n';
    }
    return s + "888\n";
}

// Inputs of a coupled run on a 10 x 10 grid of 5-degree cells.
inline void write_common_inputs() {
    write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 0.3 2.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    write_file("tsteps.txt", "-100 1.0\n0 0.0\n");
}

inline Script coupled_script() {
    Script s;
    s.a4 = "2";
    s.a5 = "1";
    s.tail = {"2.0", "skipped I2", "skipped I3", "skipped I4", "skipped I5"};
    return s;
}

// A small continent of 12 x 10 cells of 50 km: land 300 m high in the west
// (columns 1..7), a shelf sea 400 m deep in columns 8..10 and open ocean held
// ice-free by the mass balance in columns 11..12; till under the shelf sea
// and the coastal lowland, hard bed inland. Cold enough to grow ice.
inline void write_continent() {
    write_common_inputs();
    // Snowfall of about 1 m/yr at the start (4 m/yr at the melting point, a
    // reference temperature of -15 C), so that a few hundred years grow a thick
    // ice sheet.
    write_file("parms.txt", "1.0 0.5 0.65 0.8 0.7 4.0 1.5 0.5 0.25 1.0 0.5 0.2 25.0 0.9 0.3 -0.5 0.0 0.0\n");
    GridHeader gh;
    gh.code = "3 0 0.0";
    gh.niin = 14;
    gh.njin = 12;
    gh.spacing = "5.0 5.0";
    write_file("topo.dat", grid_header(gh) + grid_rows(0, 13, 0, 11, [](int i, int) {
                               return std::string(i <= 7 ? "-300.0" : "400.0");
                           }) + "111\n");
    write_file("till.dat", mask_file(12, 10, [](int i, int) { return i >= 11 ? 0 : (i >= 6 ? 2 : 1); }));
}

// The continent's run script: ice steps of 5 yr in long steps of 100 yr,
// times and new-run switch `d8`.
inline Script continent_script(const std::string& d8) {
    Script s = coupled_script();
    s.a1 = "4 0 0 0";
    s.a2 = "0 0 0 2 1";
    s.a6 = "2";  // bed relaxation
    s.d3 = "1";
    s.g1 = "'till.dat'";
    s.d1 = "5.0 100.0";
    s.d8 = d8;
    s.d13 = "0.0 60.0 0.0 50.0";
    return s;
}

// The run of script s in a fresh model state, which `prepare` may change
// before the run starts; returns the console.
inline std::string run_in_process(const Script& s, std::unique_ptr<ice::ModelState>& st,
                                  const std::function<void(ice::ModelState&)>& prepare = {}) {
    fio::reset();
    st = ice::make_model_state();
    if (prepare) prepare(*st);
    std::string out = with_console(s.text(), [&] { ice::harlin(*st); });
    fio::reset();
    return out;
}

}  // namespace testsupport
