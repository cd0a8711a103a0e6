/*
 * Decides whether a hybrid step's result can be used and reports on it. vaskconvcheck scans the
 * new thickness once for its maximum and sum, then runs a chain of tests in which the first
 * failure prints its reason and sets ierr to 2. The maximum is kept in w for the jump test of the
 * next call. The summary table follows only at whole centuries, built from row_stats and
 * write_row.
 */
#include "dynamics/vaskconvcheck.hpp"

#include <algorithm>
#include <cmath>

#include "dynamics/workfields.hpp"
#include "fio/fio.hpp"
#include "state/modelstate.hpp"

namespace ice {

namespace {

constexpr double kHmxBnd = 6500.0;  // m; largest thickness allowed
// The message of the jump test spells out 300m, so change both together.
constexpr double kHmxJump = 300.0;  // m; largest rise of the largest thickness between checks

// Mean, maximum, minimum and sum of one row of the summary table.
struct RowStats {
    double mean = 0.0, mx = 0.0, mn = 0.0, sum = 0.0;
};

// Over cells (or faces) 1..ni, 1..nj, first index fastest; the mean of the
// absolute values when `abs_mean`, else of the values.
template <typename Field>
RowStats row_stats(const Field& f, int ni, int nj, bool abs_mean) {
    // Starts from element (1, 1), so ni and nj must be at least 1.
    RowStats r;
    r.mx = f(1, 1);
    r.mn = f(1, 1);
    double sabs = 0.0;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            const double x = f(i, j);
            r.sum += x;
            sabs += std::fabs(x);
            // std::max and std::min keep the old value when x is NaN, so a later NaN shows in the
            // sum and mean but not in the extremes.
            r.mx = std::max(r.mx, x);
            r.mn = std::min(r.mn, x);
        }
    // abs_mean changes the mean alone: values 3 and -5 give mean 4 but sum -2.
    r.mean = (abs_mean ? sabs : r.sum) / (static_cast<double>(ni) * nj);
    return r;
}

void write_row(const char* label, const RowStats& r) {
    fio::write_fmt(fio::kStdout, "(A4,4F16.2)", {label, r.mean, r.mx, r.mn, r.sum});
}

// One NaN makes the whole sum NaN, so the caller needs a single test per field. Faces with index 0
// are not covered.
double face_sum(const FaceMap<double>& f, int ni, int nj) {
    double s = 0.0;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) s += f(i, j);
    return s;
}

}  // namespace

void vaskconvcheck(ModelState& st, DomainWork& w, const FaceMap<double>& uat, const FaceMap<double>& vat,
                   std::int32_t& ierr, std::int32_t ki) {
    const int ni = st.modgridm.ni, nj = st.modgridm.nj;
    const double t = w.tnew;
    bool tested_ok = false;

    if (ierr == 0) {
        // Largest thickness, at the first cell holding it (i fastest), and the sum.
        double hmx = w.Hn1(1, 1);
        int imx = 1, jmx = 1;
        double hsum = 0.0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const double h = w.Hn1(i, j);
                hsum += h;
                if (h > hmx) {
                    hmx = h;
                    imx = i;
                    jmx = j;
                }
            }
        // Stays true unless the chain reaches its last branch. NaN is tested first because
        // comparisons with NaN are false and would let it pass the limits. The jump test looks at
        // rises only: from 3000, 3350 fails, while 3300 or any drop passes.
        bool failed = true;
        if (std::isnan(hsum)) {
            fio::write_list(fio::kStdout, {"Hn1 contains NaN(s): exit at time = ", t});
        } else if (hmx > kHmxBnd) {
            fio::write_list(fio::kStdout, {"MAXVAL(Hn1)>HmxBND: exit at time = ", t});
            fio::write_list(fio::kStdout, {"Hn1 Max value at i,j:", imx, jmx, hmx});
        } else if (w.ifhmxold == 1 && hmx - w.hmxold > kHmxJump) {
            fio::write_list(fio::kStdout, {"Hmx Jump > 300m: exit at time = ", t});
            fio::write_list(fio::kStdout, {"Hmx, old Hmx:", hmx, w.hmxold});
            fio::write_list(fio::kStdout, {"Hn1 Max value at i,j:", imx, jmx});
        } else if (std::isnan(face_sum(uat, ni, nj))) {
            fio::write_list(fio::kStdout, {"uat contains NaN(s): exit at time = ", t});
        } else if (std::isnan(face_sum(vat, ni, nj))) {
            fio::write_list(fio::kStdout, {"vat contains NaN(s): exit at time = ", t});
        } else {
            failed = false;
        }
        if (failed) ierr = 2;
        tested_ok = !failed;
        // Kept after a failed test too, so the next check compares with this value while ifhmxold
        // is 1.
        w.hmxold = hmx;
        w.ifhmxold = 1;
    }

    // Needs an exact multiple: 1200 qualifies, 1200.5 does not.
    const bool whole_century = std::fmod(t, 100.0) == 0.0;
    if (!whole_century) return;
    // A failed or skipped test suppresses the table unless the step is already small: with stpfmin
    // 0.01, a delt of 0.02 still prints.
    if (!(tested_ok || st.modcorevar.delt < 3.0 * st.modnewdelt.stpfmin)) return;

    fio::write_list(fio::kStdout, {" "});
    fio::write_list(fio::kStdout, {"timeice, dtimeice:", t, st.modcorevar.delt});
    const auto& d = st.modvaskvardyn;
    const auto mu = std::max_element(d.muind.flat().begin(), d.muind.flat().end());
    const auto mv = std::max_element(d.mvind.flat().begin(), d.mvind.flat().end());
    fio::write_list(fio::kStdout, {"SSA grid points - muind, mvind, ki: ", *mu, *mv, ki});
    fio::write_list(fio::kStdout, {"Variable |   Mean |           Max |", "           Min |           Sum |"});
    write_row("Hn1", row_stats(w.Hn1, ni, nj, false));
    write_row("hdn", row_stats(w.hdn, ni, nj, false));
    {
        // All 14 levels of every cell, the level outermost.
        RowStats r;
        r.mx = w.tvask(1, 1, 0);
        r.mn = w.tvask(1, 1, 0);
        for (int k = 0; k <= NLEV + 1; ++k)
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i) {
                    const double x = w.tvask(i, j, k);
                    r.sum += x;
                    r.mx = std::max(r.mx, x);
                    r.mn = std::min(r.mn, x);
                }
        // 14 is the number of levels 0..NLEV + 1 and has to follow NLEV.
        r.mean = r.sum / (14.0 * ni * nj);
        write_row("T", r);
    }
    // Velocities of opposite sign would cancel in a plain mean, hence the absolute values.
    write_row("uat", row_stats(uat, ni, nj, true));
    write_row("vat", row_stats(vat, ni, nj, true));
    fio::flush(fio::kStdout);
}

}  // namespace ice
