/*
 * Copies a thickness field cell by cell and derives from each copied value whether the cell floats
 * and where its base and surfaces lie. The source value is read before the destination is written.
 * The flotation flag and blended surface stay in the state, where the cold start picks them up.
 */
#include "dynamics/calctop.hpp"

#include "state/modelstate.hpp"

namespace ice {

namespace {
constexpr double kFlot = 1.1296703296703297;  // sea water 1028 over ice 910 kg/m3
}

void calctop(ModelState& st, const HaloMap<double>& x, HaloMap<double>& y, HaloMap<double>& hdn) {
    const int nip = st.modgridm.nip;
    const int njp = st.modgridm.njp;
    const int ki = st.modgridm.kices;
    const HaloMap<double>& hp = st.modicefields.hp;
    HaloMap<double>& hd = st.modicefields.hd;
    HaloMap<i32>& iffloat = st.moddiagno.iffloat;
    HaloMap<double>& hbase = st.saved.calctop.HBASE;
    HaloMap<double>& hblend = st.saved.calctop.HBLEND;
    const HaloMapK<double>& sealev = st.modcorevar.sealev;
    for (int j = 0; j <= njp; ++j) {
        for (int i = 0; i <= nip; ++i) {
            const double yy = x(i, j);
            const double p = hp(i, j);
            const double s = sealev(i, j, ki);
            y(i, j) = yy;
            hd(i, j) = yy - p;
            if ((p + s) * kFlot <= yy) {
                hbase(i, j) = p;
                iffloat(i, j) = 0;
            } else {
                iffloat(i, j) = 1;
                // With sea level 0, 91 m of floating ice has its base near 80.6 m depth, which
                // leaves hdn near 10.4 m.
                hbase(i, j) = yy / kFlot - s;
            }
            hdn(i, j) = yy - hbase(i, j);
            hblend(i, j) = (99.0 * hdn(i, j) + hd(i, j)) * 0.01;
        }
    }
}

}  // namespace ice
