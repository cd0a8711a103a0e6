// The body of the temperature step's kernels (thermokernel.hpp), included
// by each of their three builds inside an anonymous namespace after that
// build's vector layer:
//   L            the lanes of a vector (4 or 8, at most kGroupLanes)
//   V, VM        L doubles and L lane masks (all bits set = true)
//   vld, vst     unaligned load and store of L doubles
//   vsplat       one value in every lane
//   vsel(m,a,b)  a where m is set, else b
//   vabs         |x| by clearing the sign bit
//   vlane, vset  read and write one lane
// with the arithmetic operators, comparisons and mask operators of the
// lanes. Everything here has internal linkage: the builds never share
// a function. Every value of a lane is computed with exactly the operations,
// in exactly the order, of the same value of a column solved on its own
// (column.cpp), so the builds and that solve agree bit for bit, whatever
// their lane count.

static_assert(L >= 1 && L <= kGroupLanes, "a group's job holds every lane of the vector layer");
static_assert(sizeof(V) == L * sizeof(double), "the vector layer has L lanes");

constexpr double kRhoIce_ = 910.0;
constexpr double kCold_ = -70.0;
constexpr double kMeltSlope_ = -0.00087;
constexpr double kTwater_ = -1.0;
constexpr double kLatent64_ = 335000.0 * 64.0;

// Level strides of the face fields and of the vertical velocities (cell
// grid).
constexpr long kFStride = static_cast<long>(kFace.extent()) * kFace.extent();
constexpr long kWStride = static_cast<long>(kCell.extent()) * kCell.extent();

inline V vmax0(V x) {
    const V z = vsplat(0.0);
    return vsel(x < z, z, x);
}

// Patankar's power-law weight: (1 - 0.1 P)^5 below 10, else 0, the fifth
// power as (t^2 t) t^2.
inline V vpowerlaw(V P) {
    const V t = vsplat(1.0) - vsplat(0.1) * P;
    const V t2 = t * t;
    const V p = (t2 * t) * t2;
    return vsel(P < vsplat(10.0), p, vsplat(0.0));
}

// Lanes 0..L-1 of a per-lane value of the job.
inline V vfrom(const double (&x)[kGroupLanes]) { return vld(x); }

// Basal melt rate of lane q from its system as completed and solved and its
// temperatures after the solve (levels by index), topmost held level kTpm.
double lane_basalmelt(const V* A, const V* B, const V* C, const V* R, const V* T, int q, double H, int kTpm) {
    auto t = [&](int k) { return vlane(T[k], q); };
    auto cp = [](double x) { return 152.5 + 7.122 * (x + 273.15); };
    const int kb = NCZ;
    double E = 0.5 * cp(t(kb)) *
               (vlane(A[kb], q) * t(kb - 1) + vlane(B[kb], q) * t(kb) + vlane(C[kb], q) * t(kb + 1) - vlane(R[kb], q));
    for (int k = kTpm; k <= kb - 1; ++k) {
        const double a = vlane(A[k], q), b = vlane(B[k], q), c = vlane(C[k], q), r = vlane(R[k], q);
        const double resid = k == 2 ? b * t(k) + c * t(k + 1) - r : a * t(k - 1) + b * t(k) + c * t(k + 1) - r;
        E = E + cp(t(k)) * resid;
    }
    return H * E / kLatent64_;
}

void run_group(ThickGroupJob& jb) {
    // Per level (by index) and lane: temperatures, internal plus shear
    // heating, vertical velocities, horizontal advection of the sub-step.
    V TG[NCFZ + 1];
    V HS[NCZ + 1];
    V WG[NCZ + 2];
    V AX[NCZ + 1], AY[NCZ + 1];
    const int c0 = jb.i + 2;  // column i in the row buffers
    // The ice levels 2..65 from the window's current row, which holds them
    // as they stood at the start of the sub-step, the others from the row.
    for (int k = 1; k <= NCFZ; ++k) TG[k] = vld((k == 1 || k > NCZ ? jb.trow[k - 1] : (*jb.win[2])[k - 2]) + c0);
    for (int k = 2; k <= NCZ; ++k) HS[k] = vld(jb.hrow[k - 2] + c0);
    for (int k = 2; k <= NCZ + 1; ++k) WG[k] = vld(jb.wrow[k - 2] + c0);

    const V H = vfrom(jb.H), Hold = vfrom(jb.Hold), ts = vfrom(jb.ts), ts0 = vfrom(jb.ts0);
    const V heatb = vfrom(jb.heatb), ghf = vfrom(jb.ghf), dxg = vfrom(jb.dxg), dysg = vfrom(jb.dysg);
    VM floating;
    {
        double fl[L];
        for (int q = 0; q < L; ++q) fl[q] = jb.floating[q] == 1 ? 1.0 : 0.0;
        floating = vld(fl) == vsplat(1.0);
    }
    const V tkb2 = vsplat(2.0 * jb.tkb), dzbf = vsplat(jb.dzbf);
    const bool last = jb.itsub == jb.ntsub;

    int nmax = 0;
    for (int q = 0; q < jb.count; ++q) nmax = jb.ntn[q] > nmax ? jb.ntn[q] : nmax;
    double tsi1[L] = {};
    for (int q = 0; q < L; ++q) {
        jb.gb[q] = 0.0;
        jb.ktpm[q] = 0;
    }
    jb.kept = 0;

    for (int n = 1; n <= nmax; ++n) {
        // Lanes whose column takes this nested step; the others (and the
        // stand-ins) repeat their last one and keep nothing.
        bool act[L];
        double mq[L], Mq[L], dtnq[L], rdtnq[L], q75q[L], q25q[L];
        for (int q = 0; q < L; ++q) {
            const int src = q < jb.count ? q : 0;
            const int ntn = jb.ntn[src];
            act[q] = q < jb.count && n <= ntn;
            const int nq = n <= ntn ? n : ntn;
            if (ntn == 1) {
                mq[q] = static_cast<double>(jb.itsub);
                Mq[q] = static_cast<double>(jb.ntsub);
            } else {
                mq[q] = static_cast<double>((jb.itsub - 1) * ntn + nq);
                Mq[q] = static_cast<double>(ntn * jb.ntsub);
            }
            const StepLength& sl = *jb.len[q];
            dtnq[q] = sl.dtn;
            rdtnq[q] = sl.rdtn;
            q75q[q] = sl.q75;
            q25q[q] = sl.q25;
        }
        const V f = vld(mq) / vld(Mq);
        const V omf = vsplat(1.0) - f;
        const V dtn = vld(dtnq), rdtn = vld(rdtnq);
        const V dz = (omf * Hold + f * H) / vsplat(64.0);
        const V dz2 = dz * dz;
        const V Tsi = f * ts + omf * ts0;
        const V Tpm = vsplat(kMeltSlope_) * (f * H + omf * Hold);
        if (n == 1)
            for (int q = 0; q < L; ++q) tsi1[q] = vlane(Tsi, q);

        // Heat capacity and conductivity of each level from its current
        // temperature; the exponentials one lane at a time.
        V cp[NCZ + 1], kc[NCZ + 1];
        {
            double ea[NCZ + 1][L];
            for (int k = 1; k <= NCZ; ++k) {
                const V tk = TG[k] + vsplat(273.15);
                cp[k] = vsplat(152.5) + vsplat(7.122) * tk;
                vst(ea[k], vsplat(-0.0057) * tk);
            }
            for (int k = 1; k <= NCZ; ++k)
                for (int q = 0; q < L; ++q) ea[k][q] = act[q] ? std::exp(ea[k][q]) : 1.0;
            for (int k = 1; k <= NCZ; ++k) kc[k] = vsplat(310141468.728) * vld(ea[k]);
        }
        V CIR[NCZ + 1], TK[NCZ + 1];
        for (int k = 2; k <= NCZ; ++k) {
            CIR[k] = vsplat(kRhoIce_) * cp[k] * dz2;
            TK[k] = vsplat(2.0) * kc[k] * kc[k - 1] / (kc[k] + kc[k - 1]);
        }

        if (n == 1) {
            // Horizontal advection from the row window and the face
            // velocities: second-order upwind face values minus the cell's
            // own window value.
            const V half = vsplat(2.0), w15 = vsplat(1.5), w05 = vsplat(0.5), zero = vsplat(0.0);
            for (int k = 2; k <= NCZ; ++k) {
                const int kk = k - 2;
                const int kw = k == NCZ ? kRowLevels : kk;  // the window's level 65 as the half cell's mean
                const double* X = (*jb.win[2])[kw] + c0;
                const V Xm2 = vld(X - 2), Xm1 = vld(X - 1), X0 = vld(X), Xp1 = vld(X + 1), Xp2 = vld(X + 2);
                const V Ym2 = vld((*jb.win[0])[kw] + c0), Ym1 = vld((*jb.win[1])[kw] + c0);
                const V Yp1 = vld((*jb.win[3])[kw] + c0), Yp2 = vld((*jb.win[4])[kw] + c0);
                const V Y0 = X0;
                const V ut = vld((*jb.uf)[kk] + c0), utm = vld((*jb.uf)[kk] + c0 - 1);
                const V vs = vld((*jb.vfs)[kk] + c0), vn = vld((*jb.vfn)[kk] + c0);
                const V dE = vsel(ut >= zero, (X0 - Xm1) / half, w15 * Xp1 - w05 * Xp2 - X0);
                const V dW = vsel(utm >= zero, w15 * Xm1 - w05 * Xm2 - X0, (X0 - Xp1) / half);
                const V dS = vsel(vs >= zero, (Y0 - Ym1) / half, w15 * Yp1 - w05 * Yp2 - Y0);
                const V dN = vsel(vn >= zero, w15 * Ym1 - w05 * Ym2 - Y0, (Y0 - Yp1) / half);
                AX[k] = (ut * dE - utm * dW) / dxg;
                AY[k] = (vs * dS - vn * dN) / dysg;
            }
        }

        // Interface velocities per level spacing, positive downwards.
        V wl[NCZ + 1];
        for (int k = 2; k <= NCZ; ++k) wl[k] = -WG[k] / dz;

        // The rows of the system, each eliminated as soon as it is assembled
        // (the elimination is a chain from row to row; the assembly of the
        // next rows does not wait for it).
        V A[NCFZ + 1], B[NCFZ + 1], C[NCFZ + 1], R[NCFZ + 1];
        V g[NCFZ + 1], y[NCFZ + 1];
        auto eliminate = [&](int k) {
            if (k == 2) {
                g[2] = C[2] / B[2];
                y[2] = R[2] / B[2];
                return;
            }
            const V p = B[k] - g[k - 1] * A[k];
            g[k] = C[k] / p;
            y[k] = (R[k] - A[k] * y[k - 1]) / p;
        };
        const V rho = vsplat(kRhoIce_);
        for (int k = 2; k <= NCZ - 1; ++k) {
            const V wup = wl[k], wdn = wl[k + 1];
            const V Dup = TK[k] / CIR[k];
            const V Ddn = TK[k + 1] / CIR[k];
            const V Pup = vabs(wup) / Dup;
            const V Pdn = vabs(wdn) / Ddn;
            const V ak = -Dup * vpowerlaw(Pup) - vmax0(wup);
            const V ck = -Ddn * vpowerlaw(Pdn) - vmax0(-wdn);
            A[k] = ak;
            C[k] = ck;
            B[k] = rdtn - ak - ck;
            R[k] = TG[k] / dtn + HS[k] / (rho * cp[k]) - AX[k] - AY[k];
            // Completion of the row of level 2: the surface value.
            if (k == 2) R[2] = R[2] - A[2] * Tsi;
            eliminate(k);
        }
        {
            // The basal half cell: held at the water temperature under a
            // floating column, else conduction to the bed below it.
            const int kb = NCZ;
            const V cp65 = cp[kb];
            const V r65 = (vsplat(0.25) * TG[kb - 1] + vsplat(0.75) * TG[kb]) / dtn + HS[kb] / (rho * cp65) +
                          vsplat(2.0) * heatb / (rho * cp65 * dz) - AX[kb] - AY[kb];
            const V Dup = vsplat(2.0) * TK[kb] / (rho * cp65 * dz2);
            const V wu = vsplat(-2.0) * WG[kb] / dz;
            const V Pup = vabs(wu) / Dup;
            const V ap = -Dup * vpowerlaw(Pup) - vmax0(wu);
            const V Dbed = tkb2 / (rho * cp65 * dz * dzbf);
            const V Pdn = vabs(vsplat(-2.0) * WG[kb + 1] / dz) / Dbed;
            const V c65 = -Dbed * vpowerlaw(Pdn);
            const V b65 = vld(q75q) - ap - c65;
            const V a65 = vld(q25q) + ap;
            A[kb] = vsel(floating, vsplat(0.0), a65);
            B[kb] = vsel(floating, vsplat(1.0), b65);
            C[kb] = vsel(floating, vsplat(0.0), c65);
            R[kb] = vsel(floating, vsplat(kTwater_), r65);
            eliminate(kb);
        }

        // Completion of the bed rows: the heat storage of the bed levels, the
        // geothermal flux at the bottom.
        for (int p = 1; p <= NTBZ; ++p) {
            const int k = NCZ + p;
            double s[L], b[L];
            for (int q = 0; q < L; ++q) {
                s[q] = jb.len[q]->store[p];
                b[q] = jb.len[q]->bedb[k];
            }
            A[k] = vsplat(jb.tmtrx1[k - 1]);
            C[k] = vsplat(k < NCFZ ? jb.tmtrx3[k - 1] : 0.0);
            B[k] = vld(b);
            R[k] = vld(s) * TG[k];
            if (k == NCFZ) R[NCFZ] = R[NCFZ] + ghf;
            if (k < NCFZ) eliminate(k);
        }
        y[NCFZ] = (R[NCFZ] - A[NCFZ] * y[NCFZ - 1]) / (B[NCFZ] - g[NCFZ - 1] * A[NCFZ]);
        // Back substitution down to the base, floored.
        const V cold = vsplat(kCold_);
        for (int k = NCFZ - 1; k >= NCZ; --k) {
            const V t = y[k] - g[k] * y[k + 1];
            y[k] = vsel(t < cold, cold, t);
        }
        // A base above its limit is held there and the bed below it is
        // solved again (its pivots and multipliers from the step length).
        double held[L];
        for (int q = 0; q < L; ++q) {
            held[q] = 0.0;
            const double tpm = vlane(Tpm, q);
            if (!act[q] || !(vlane(y[NCZ], q) > tpm)) continue;
            const StepLength& sl = *jb.len[q];
            const int kp = NCZ;
            const double r66 = vlane(R[kp + 1], q) - jb.tmtrx1[kp] * tpm;
            vset(R[kp + 1], q, r66);
            vset(y[kp], q, tpm);
            double ys[NCFZ + 1];
            double yl = r66 / sl.bedb[kp + 1];
            ys[kp + 1] = yl;
            for (int k = kp + 2; k <= NCFZ - 1; ++k) {
                yl = (vlane(R[k], q) - jb.tmtrx1[k - 1] * yl) / sl.heldp[k];
                ys[k] = yl;
            }
            ys[NCFZ] = (vlane(R[NCFZ], q) - jb.tmtrx1[NCFZ - 1] * yl) / sl.heldp[NCFZ];
            for (int k = NCFZ - 1; k >= kp + 1; --k) ys[k] = ys[k] - sl.heldg[k] * ys[k + 1];
            for (int k = kp + 1; k <= NCFZ; ++k) vset(y[k], q, ys[k]);
            held[q] = static_cast<double>(kp);
        }
        // Upwards from the base, each level capped at its share of the limit,
        // (k-1) Tpm / 64 (the division by 64 as the exact product with 1/64).
        V kTpm = vld(held);
        V Tlow = vsplat(10.0);
        for (int k = NCZ - 1; k >= 2; --k) {
            const V cap = vsplat(static_cast<double>(k - 1)) * Tpm * vsplat(1.0 / 64.0);
            const V t = y[k] - g[k] * y[k + 1];
            const VM over = t > cap;
            const VM under = t < cold;
            y[k] = vsel(over, cap, vsel(under, cold, t));
            kTpm = vsel(over, vsplat(static_cast<double>(k)), kTpm);
            Tlow = vsel(over, Tlow, vsel(under, t, Tlow));
        }

        // The solved levels into the lanes that took the step; a bed level
        // the solve made NaN keeps its value from before, the last finite one.
        double actd[L];
        for (int q = 0; q < L; ++q) actd[q] = act[q] ? 1.0 : 0.0;
        const VM actm = vld(actd) == vsplat(1.0);
        for (int k = 2; k <= NCZ; ++k) TG[k] = vsel(actm, y[k], TG[k]);
        for (int k = NCZ + 1; k <= NCFZ; ++k) {
            const VM isnan = y[k] != y[k];
            TG[k] = vsel(actm & ~isnan, y[k], TG[k]);
            for (int q = 0; q < L; ++q)
                if (act[q] && __builtin_isnan(vlane(y[k], q))) ++jb.kept;
        }
        for (int q = 0; q < L; ++q) {
            if (!act[q]) continue;
            const int kt = static_cast<int>(vlane(kTpm, q));
            jb.tlow[n - 1][q] = vlane(Tlow, q);
            jb.ktpms[n - 1][q] = kt;
            jb.tpm[n - 1][q] = vlane(Tpm, q);
            jb.ktpm[q] = kt;
            // The basal melt from the last solve of the temperature step.
            if (last && n == jb.ntn[q] && kt >= 2 && kt <= NCZ)
                jb.gb[q] = lane_basalmelt(A, B, C, R, TG, q, jb.H[q], kt);
        }
    }

    // Level 1: the surface value of a single nested step, else the limited
    // surface temperature; in the last sub-step a base held below its
    // pressure-melting temperature where it melts is put back on it.
    for (int q = 0; q < jb.count; ++q) {
        vset(TG[1], q, jb.ntn[q] == 1 ? tsi1[q] : jb.ts[q]);
        const int kt = jb.ktpm[q];
        if (last && kt >= 2 && kt <= NCZ) {
            jb.theld[q] = vlane(TG[kt], q);
            jb.t66[q] = vlane(TG[NCZ + 1], q);
            const double tb = kMeltSlope_ * jb.H[q];
            if (vlane(TG[NCZ], q) < tb && jb.gb[q] < 0.0) vset(TG[NCZ], q, tb);
        }
    }
    if (jb.count == L) {
        for (int k = 1; k <= NCFZ; ++k) vst(jb.trow[k - 1] + c0, TG[k]);
    } else {
        for (int q = 0; q < jb.count; ++q)
            for (int k = 1; k <= NCFZ; ++k) jb.trow[k - 1][c0 + q] = vlane(TG[k], q);
    }
}

// Up to L values from p (n of them, the rest 0) and back.
inline V vldn(const double* p, int n) {
    if (n == L) return vld(p);
    double x[L] = {};
    for (int q = 0; q < n; ++q) x[q] = p[q];
    return vld(x);
}
inline void vstn(double* p, V v, int n) {
    if (n == L) {
        vst(p, v);
        return;
    }
    double x[L];
    vst(x, v);
    for (int q = 0; q < n; ++q) p[q] = x[q];
}

// x limited to -100..100.
inline V vlimit100(V x) {
    const V hi = vsplat(100.0), lo = vsplat(-100.0);
    return vsel(x > hi, hi, vsel(x < lo, lo, x));
}

// Vertical fluxes of ice below each level through the faces first..last of
// a row (velocities vel at face 0, level 1; thickness of the two cells of
// face f at ha[f] and hb[f]), accumulated from the base upwards, a level
// at a time.
void face_fluxes(FluxBuffer& F, const double* ha, const double* hb, const double* vel, int first, int last,
                 const double* DZ) {
    VM carries[kRowCols / L];
    V S[kRowCols / L];
    int nc = 0;
    for (int f0 = first; f0 <= last; f0 += L, ++nc) {
        const int n = last - f0 + 1 < L ? last - f0 + 1 : L;
        S[nc] = vldn(ha + f0, n) + vldn(hb + f0, n);
        carries[nc] = S[nc] > vsplat(100.0);
        vst(F[NCZ - 1] + f0, vsplat(0.0));
    }
    for (int k = NCZ; k >= 2; --k) {
        const double* vk = vel + static_cast<long>(k - 1) * kFStride;
        const V dz = vsplat(DZ[k]);
        int c = 0;
        for (int f0 = first; f0 <= last; f0 += L, ++c) {
            const int n = last - f0 + 1 < L ? last - f0 + 1 : L;
            const V up = vld(F[k - 1] + f0);
            vst(F[k - 2] + f0, vsel(carries[c], dz * vldn(vk + f0, n) * S[c] + up, vsplat(0.0)));
        }
    }
}

void w_row(const WRowJob& r) {
    const int ni = r.ni;
    // Half the scaled thickness of the layer of each level, and the share
    // of the column below each interface.
    double DZ[NCZ + 1], below[NCZ + 1];
    for (int k = 2; k <= NCZ; ++k) {
        DZ[k] = k == NCZ ? 1.0 / 256.0 : 1.0 / 128.0;
        below[k] = 1.0 - (static_cast<double>(k) - 1.5) / 64.0;
    }
    if (r.north == 1) face_fluxes(*r.fn, r.hnorth, r.h, r.vnorth, 1, ni, DZ);
    face_fluxes(*r.fs, r.h, r.hsouth, r.v, 1, ni, DZ);
    face_fluxes(*r.fx, r.h, r.h + 1, r.u, 0, ni, DZ);
    const FluxBuffer &fx = *r.fx, &fs = *r.fs, &fn = *r.fn;
    const V dt = vsplat(r.dt), sj = vsplat(r.sj), sjm = vsplat(r.sjm), zero = vsplat(0.0);
    VM thick[kRowCols / L];
    V dh[kRowCols / L], g[kRowCols / L];
    int nc = 0;
    for (int i0 = 1; i0 <= ni; i0 += L, ++nc) {
        const int n = ni - i0 + 1 < L ? ni - i0 + 1 : L;
        const V hc = vldn(r.h + i0, n);
        thick[nc] = hc > vsplat(50.0);
        dh[nc] = hc - vldn(r.hold + i0, n);
        g[nc] = vldn(r.gb + i0 - 1, n);
        double* w66 = r.w + static_cast<long>(NCZ) * kWStride + i0 - 1;
        const V b66 = vlimit100(vsel(thick[nc], g[nc], vldn(w66, n)));
        vstn(w66, b66, n);
        if (r.wrow != nullptr) vst(r.wrow[NCZ - 1] + i0 + 2, b66);
    }
    for (int k = NCZ; k >= 2; --k) {
        const int kk = k - 2;
        const V bk = vsplat(below[k]);
        double* wk = r.w + static_cast<long>(k - 1) * kWStride - 1;
        int c = 0;
        for (int i0 = 1; i0 <= ni; i0 += L, ++c) {
            const int n = ni - i0 + 1 < L ? ni - i0 + 1 : L;
            const V dxg = vldn(r.dxg + i0 - 1, n), dysg = vldn(r.dysg + i0 - 1, n);
            const V wx = (vld(fx[kk] + i0) - vld(fx[kk] + i0 - 1)) / dxg;
            const V w = g[c] - bk * dh[c] / dt - (vld(fs[kk] + i0) * sj - vld(fn[kk] + i0) * sjm) / dysg - wx;
            const V lw = vlimit100(vsel(thick[c], w, zero));
            vstn(wk + i0, lw, n);
            if (r.wrow != nullptr) vst(r.wrow[kk] + i0 + 2, lw);
        }
    }
}
