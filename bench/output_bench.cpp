// Time of one regular map snapshot (outhfs5) of a full 160 x 160 domain:
// 25600 data lines appended to the snapshot file through the buffered
// channel output, with varied values so that every field form is exercised.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "fio/fio.hpp"
#include "output/snapshots.hpp"
#include "state/modelstate.hpp"

namespace {

// Fills a model state with a synthetic dome and smoothly varying fields, then times the writing of
// one snapshot from it to channel 127. The channel is directed to a file in a temporary directory
// named after the process id, so parallel runs do not collide. Between iterations the file is
// rewound and the captured console text dropped; at the end the capture is released and the
// directory deleted.
struct Domain {
    std::unique_ptr<ice::ModelState> st = ice::make_model_state();
    Domain() {
        ice::ModelState& s = *st;
        const int n = 160;
        auto& g = s.modgridm;
        g.kices = 1;
        g.ni = g.nj = n;
        g.nip = g.njp = n + 1;
        // Spacing, cell count and bounds belong together: 160 cells of 2.0 span 0 to 320.
        g.dphid = g.dthed = 2.0;
        g.xlonmi(1) = 0.0;
        g.xlonma(1) = 320.0;
        g.ylatmi(1) = 0.0;
        g.ylatma(1) = 320.0;
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                const double r = std::hypot(i - 80.5, j - 80.5) / 80.0;
                // The test on r keeps the square root real: cell (1, 1) has r of about 1.41 and
                // gets no ice, while (80, 80) gets about 2987 m.
                s.modicefields.h(i, j) = r < 1.0 ? 3000.0 * std::sqrt(1.0 - r) : 0.0;
                s.modicefields.hp(i, j) = -200.0 + 3.0 * i - 2.0 * j;
                s.modiceuv.u(i, j, 65) = 250.0 * r * std::cos(0.1 * j);
                s.modiceuv.v(i, j, 65) = -180.0 * r * std::sin(0.1 * i);
                s.modgb.gb(i, j) = -0.004 * r;
                s.modicetherm.tit(i, j, 65) = -20.0 + 18.0 * r;
                s.modicetherm.heati(i, j, 65) = 1.0e4 * r * i;
                s.modvaskvardyn.heath(i, j) = 3.0e3 * r * j;
                s.modvaskvardyn.heatb(i, j) = 2.0e5 * r * r;
            }
    }
};

void BM_outhfs5_160x160(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("output_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "fort.127").string();
    ::setenv("FORT127", file.c_str(), 1);
    fio::reset();
    Domain d;
    ice::ModelState& s = *d.st;
    std::string console;
    fio::capture_output(fio::kStdout, &console);
    for (auto _ : state) {
        ice::outhfs5(s, -20000.0, s.modicefields.hp, s.modicefields.h, s.modiceuv.u, s.modiceuv.v, 127, 1);
        state.PauseTiming();
        // Rewinding with the clock stopped makes every snapshot start at the top of the file, so
        // its size does not grow with the iteration count.
        fio::rewind(127);
        console.clear();
        state.ResumeTiming();
    }
    // console is a local string, so the capture has to end before the function returns.
    fio::capture_output(fio::kStdout, nullptr);
    fio::reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_outhfs5_160x160)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
