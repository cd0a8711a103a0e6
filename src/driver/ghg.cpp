#include "driver/ghg.hpp"

#include <string_view>

#include "fio/fio.hpp"
#include "fio/fstring.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"

namespace ice {

namespace {

constexpr std::int32_t kInputChannel = 37;

// The messages of one history file.
struct HistoryFile {
    std::string_view name;
    std::string_view opened;      // follows the description on the console
    std::string_view spacing;     // a spacing that is not positive
    std::string_view overflow;    // an entry count beyond the integer range
    std::string_view range;       // t0 beyond the file's entries
    std::string_view capacity;    // t0 beyond the history's capacity
    std::int32_t capacity_value;
};

constexpr HistoryFile kCo2File{
    "co2.kvo",
    "is open for CO2 history",
    "co2.kvo time spacing dtco2 is not positive",
    "t0 is beyond co2.kvo range, entry count overflows",
    "t0 is beyond co2.kvo range:",
    "kdim for t0 and co2.kvo is > MAXdimco2his",
    MAXdimco2his,
};

constexpr HistoryFile kCh4File{
    "pCH4.dat",
    "is open for CH4 history",
    "pCH4.dat time spacing dtch4 is not positive",
    "t0 is beyond pCH4.dat range, entry count overflows",
    "t0 is beyond pCH4.dat range:",
    "kdim for pCH4.dat is > MAXdimch4his",
    MAXdimch4his,
};

// Opens the history, reads and reports its description, reads its entry
// count and spacing and returns how many entries reach back from year 0 to
// the start time t0 (the entry nearest to t0 being the last).
std::int32_t open_history(const HistoryFile& f, double t0, double& dt) {
    fio::open_old(kInputChannel, f.name, fio::Form::Formatted);
    fio::FString<80> description;
    fio::read_fmt(kInputChannel, "(A)", {description});
    fio::write_list(fio::kStdout, {description, f.opened});
    std::int32_t n = 0;
    fio::read_list(kInputChannel, {n, dt});
    // A spacing of 0 or below (or not a number) gives no entry count.
    if (!(dt > 0.0)) outerr(f.spacing);
    const double x = -t0 / dt;
    std::int32_t kdim;
    if (x >= 2147483646.5) {
        outerr(f.overflow);
    } else if (x <= -2147483648.5) {
        kdim = 1;  // a start time far after year 0: below any count, clamped to 1 below
    } else {
        kdim = nint(x) + 1;
        if (kdim > n) outerri(f.range, kdim);
    }
    if (kdim < 1) kdim = 1;
    if (kdim > f.capacity_value) outerri(f.capacity, kdim);
    return kdim;
}

// A present-day value outside lo..hi (or not a number) stops the run.
void check_present_day(double v, double lo, double hi, std::string_view message) {
    if (v >= lo && v <= hi) return;
    if (v != v) outerr(message);
    outerri(message, nint(v));
}

}  // namespace

void readghg(ModelState& st, std::int32_t ico2prop) {
    if (ico2prop < 1) return;
    auto& tr = st.modicetrad;
    const double t0 = st.modcorevar.t0;

    const std::int32_t kco2 = open_history(kCo2File, t0, tr.dtco2);
    for (std::int32_t k = 1; k <= kco2; ++k) fio::read_list(kInputChannel, {tr.co2his(k)});
    fio::close(kInputChannel);
    check_present_day(tr.co2his(1), 260.0, 400.0, "co2.kvo co2his(0ka) out of bounds:");

    if (ico2prop != 3) return;
    if (st.modflags.ifhead == 1) fio::write_list(fio::kStdout, {"adding ch4 forcing"});
    const std::int32_t kch4 = open_history(kCh4File, t0, tr.dtch4);
    double first = 0.0;  // the first value of each line is not kept
    for (std::int32_t k = 1; k <= kch4; ++k) fio::read_list(kInputChannel, {first, tr.ch4his(k)});
    fio::close(kInputChannel);
    check_present_day(tr.ch4his(1), 400.0, 1600.0, "pCH4.dat ch4his(0ka) out of bounds:");
}

}  // namespace ice
