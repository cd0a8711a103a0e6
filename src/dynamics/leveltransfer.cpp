#include "dynamics/leveltransfer.hpp"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "fio/fio.hpp"
#include "state/errors.hpp"
#include "state/modelstate.hpp"
#include "state/numeric.hpp"
#include "state/pairs.hpp"

namespace ice {

namespace {

// A weight outside 0..1, NaN included.
bool bad_weight(double w) { return !(w >= 0.0 && w <= 1.0); }

// Finds for each VASK mid-point the ice level at or just above it and the fraction of the 1/64
// interval below that level. A zeta of 0.3 gives gz = 19.2, so kz = 20 (depth 19/64) and wt = 0.2:
// 0.8 of level 20 plus 0.2 of level 21.
void orv_tables(const ModVaskgrid& g, Orvgrid2vaskSaved& sv) {
    for (int l = 1; l <= NLEV; ++l) {
        const double gz = 64.0 * g.zeta(l);
        const i32 kz = int_trunc(gz) + 1;
        const double wt = gz + 1.0 - static_cast<double>(kz);
        // An ice level outside 1..64 would read past the base (or above the
        // surface): that is a grid out of range as much as a bad weight.
        if (bad_weight(wt) || kz < 1 || kz > NCZ - 1) {
            fio::write_list(fio::kStdout, {"wt error", wt, static_cast<i32>(l)});
            outerr("wt in ORVgrid2vask out of range");
        }
        sv.KZETA(l) = kz;
        sv.WT(l) = wt;
    }
}

void vask_tables(const ModVaskgrid& g, Vaskgrid2orvSaved& sv) {
    for (int k = 2; k <= NCZ - 1; ++k) {
        const double s = static_cast<double>(k - 1) / 64.0;
        // The first level strictly below s; a grid whose base level lies above
        // s takes the base level and fails the weight test.
        int m = 1;
        while (m < NLEV + 1 && !(g.zeta(m) > s)) ++m;
        // For ice levels above the first mid-point m is 1 and the interval starts at zeta(0), so
        // the grid must hold its surface value there. With neighbours at 0.25 and 0.35, k = 20 has
        // s = 0.296875 and wt = 0.46875.
        const double wt = (s - g.zeta(m - 1)) / (g.zeta(m) - g.zeta(m - 1));
        if (bad_weight(wt)) {
            fio::write_list(fio::kStdout, {"wt error", wt, static_cast<i32>(k)});
            fio::write_list(fio::kStdout, {"zeta+,zeta", g.zeta(m), g.zeta(m - 1), s});
            fio::write_list(fio::kStdout, {"zeta", g.zeta.flat()});
            outerr("wt in vaskGRID2ORV out of range");
        }
        sv.KZETAPH(k) = m - 1;
        sv.WT(k) = wt;
    }
}


// d = w1 a + w b over n values.
void blend_row(double* __restrict d, const double* __restrict a, const double* __restrict b, double w1, double w,
               std::size_t n) {
    const D2 v1{w1, w1}, v{w, w};
    std::size_t c = 0;
    for (; c + 2 <= n; c += 2) st2(d + c, v1 * ld2(a + c) + v * ld2(b + c));
    for (; c < n; ++c) d[c] = w1 * a[c] + w * b[c];
}

// The same over a whole level, stored past the caches: the 65 levels of a
// field are far more than the caches hold, and are read again only after
// the other fields have been written.
void blend_level(double* __restrict d, const double* __restrict a, const double* __restrict b, double w1, double w,
                 std::size_t n) {
    std::size_t c = 0;
    if (n > 0 && reinterpret_cast<std::uintptr_t>(d) % 16 != 0) {
        d[0] = w1 * a[0] + w * b[0];
        c = 1;
    }
    const D2 v1{w1, w1}, v{w, w};
    for (; c + 2 <= n; c += 2) _mm_stream_pd(d + c, static_cast<__m128d>(v1 * ld2(a + c) + v * ld2(b + c)));
    for (; c < n; ++c) d[c] = w1 * a[c] + w * b[c];
}

}  // namespace

void orvgrid2vask(ModelState& st, HaloVask& dst, const FArray<double, kHalo, kHalo, kLevT>& src,
                  std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on ORVgrid2vask call, Icheck:", icheck);
    Orvgrid2vaskSaved& sv = st.saved.orvgrid2vask;
    if (sv.ISTART == 1) {
        orv_tables(st.modvaskgrid, sv);
        sv.ISTART = 0;
    }
    const int nip = st.modgridm.nip;
    const int njp = st.modgridm.njp;
    for (int j = 0; j <= njp; ++j)
        for (int i = 0; i <= nip; ++i) {
            dst(i, j, 0) = src(i, j, 1);
            dst(i, j, NLEV + 1) = src(i, j, NCZ);
        }
    for (int l = 1; l <= NLEV; ++l) {
        const int kz = sv.KZETA(l);
        const double w = sv.WT(l);
        const double w1 = 1.0 - w;
        for (int j = 0; j <= njp; ++j)
            for (int i = 0; i <= nip; ++i) dst(i, j, l) = w1 * src(i, j, kz) + w * src(i, j, kz + 1);
    }
}

void vaskgrid2orv(ModelState& st, FArray<double, kFace, kFace, kLevIce>& dst, const FaceVask& src,
                  std::int32_t icheck) {
    if (icheck != 111) outerri("interface error on vaskGRID2ORV call, Icheck:", icheck);
    const int ni = st.modgridm.ni;
    const int nj = st.modgridm.nj;
    for (int j = 0; j <= nj; ++j)
        for (int i = 0; i <= ni; ++i) {
            dst(i, j, 1) = src(i, j, 0);
            dst(i, j, NCZ) = src(i, j, NLEV + 1);
        }
    Vaskgrid2orvSaved& sv = st.saved.vaskgrid2orv;
    if (sv.ISTART == 1) {
        vask_tables(st.modvaskgrid, sv);
        sv.ISTART = 0;
    }
    // Rows of the face grid are contiguous, and so is a whole level when the
    // grid fills the arrays: the interpolation then runs over one stretch per
    // level, two faces at a time.
    const bool whole = ni == kFace.hi && nj == kFace.hi;
    const std::size_t len = whole ? static_cast<std::size_t>(kFace.extent()) * kFace.extent()
                                  : static_cast<std::size_t>(ni + 1);
    const int rows = whole ? 1 : nj + 1;
    for (int k = 2; k <= NCZ - 1; ++k) {
        const int m = sv.KZETAPH(k);
        const double w = sv.WT(k);
        const double w1 = 1.0 - w;
        if (whole) {
            blend_level(&dst(0, 0, k), &src(0, 0, m), &src(0, 0, m + 1), w1, w, len);
        } else {
            for (int j = 0; j < rows; ++j) blend_row(&dst(0, j, k), &src(0, j, m), &src(0, j, m + 1), w1, w, len);
        }
    }
    _mm_sfence();
}

}  // namespace ice
