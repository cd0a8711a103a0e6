/*
 * Pins down what make_model_state() hands back: the start value of single fields, the zeros and
 * blanks of the others, the index range of each kind of array, the size in bytes and the
 * independence of two states. The StateRecords tests read one state built once for the whole
 * suite, so none of them may write to it. The size test needs no state at all, as it works on
 * types. The last test does write, and therefore builds two states of its own.
 */
#include "state/modelstate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ice;

// The argument serves only to deduce A: rank and bounds are static members of the array type, so
// no element is read. The result has one (lower, upper) pair per dimension in index order, both
// ends inclusive; modcorevar.sealev gives (0,161), (0,161), (1,1).
template <typename A>
std::vector<std::pair<int, int>> ranges_of(const A&) {
    std::vector<std::pair<int, int>> r;
    for (std::size_t d = 0; d < A::rank; ++d) r.emplace_back(A::lbound(d), A::ubound(d));
    return r;
}

// Works on integer and real arrays alike, over every element that flat() spans. The comparison is
// by value: -0.0 passes and a NaN fails.
template <typename A>
bool all_zero(const A& a) {
    const auto f = a.flat();
    return std::all_of(f.begin(), f.end(), [](const auto& x) { return x == 0; });
}

// The state is over a hundred megabytes, so it is built once per suite instead of once per test. A
// test that changed it would make the others depend on the order they run in.
class StateRecords : public ::testing::Test {
protected:
    // release() takes the state out of its owning pointer, which leaves TearDownTestSuite
    // responsible for deleting it.
    static void SetUpTestSuite() { st_ = make_model_state().release(); }
    static void TearDownTestSuite() {
        delete st_;
        st_ = nullptr;
    }
    static ModelState* st_;
};
ModelState* StateRecords::st_ = nullptr;

// Integers and reals share one table through the cast to double, which is exact for values this
// small. Comparison is exact too: fslid must hold the double nearest 0.7, and a value that had
// passed through single precision, about 0.69999999, would fail.
TEST_F(StateRecords, InitialValuesOfARun) {
    const ModelState& s = *st_;
    struct Case {
        const char* field;
        double got;
        double want;
    };
    // Arrays are sampled, not scanned: iutest is checked at 1 and 10 only, where 241 + 9 = 250
    // fits consecutive numbers.
    const Case cases[] = {
        {"modflags.ifhead", double(s.modflags.ifhead), 1},
        {"modflags.ifendout", double(s.modflags.ifendout), 1},
        {"modflags.ifsetthermbedtype", double(s.modflags.ifsetthermbedtype), -1},
        {"modflags.isthermi", double(s.modflags.isthermi), 1},
        {"modflags.itrestartout", double(s.modflags.itrestartout), 0},
        {"modcorevar.newrun(1)", double(s.modcorevar.newrun(1)), 1},
        {"modiu.iurestrt(1)", double(s.modiu.iurestrt(1)), 31},
        {"modiu.iurestrt2", double(s.modiu.iurestrt2), 111},
        {"modiu.iutest(1)", double(s.modiu.iutest(1)), 241},
        {"modiu.iutest(10)", double(s.modiu.iutest(10)), 250},
        {"modbeddrag.powb", double(s.modbeddrag.powb), 2},
        {"modvaskgrid.dd0", s.modvaskgrid.dd0, 20000.0},
        {"modvaskgrid.gmin", s.modvaskgrid.gmin, 2.5e-13},
        {"modvaskvartherm.ifarhreset", double(s.modvaskvartherm.ifarhreset), 1},
        {"modinparm.fslid", s.modinparm.fslid, 0.7},
        {"modinparm.fnflow", s.modinparm.fnflow, 5.0},
        {"modinparm.rcfrict", s.modinparm.rcfrict, 1.0},
        {"modinparm.fcalvin2", s.modinparm.fcalvin2, 0.3},
        {"modinparm.rmu", s.modinparm.rmu, 0.0},
        {"modcorevar.t0", s.modcorevar.t0, 0.0},
        {"modnewdelt.stpfact(1)", s.modnewdelt.stpfact(1), 0.0},
        {"modicelegacy.cflm(1)", s.modicelegacy.cflm(1), 0.0},
        {"modioflags.ijouttran", double(s.modioflags.ijouttran), 0},
        {"modicetherm.tmax", s.modicetherm.tmax, 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.field;
}

TEST_F(StateRecords, FieldsThatNoRunAssignsReadZero) {
    const ModelState& s = *st_;
    EXPECT_TRUE(all_zero(s.modcorevar.sealev));
    EXPECT_TRUE(all_zero(s.modtopo.hpo0pd));
    EXPECT_TRUE(all_zero(s.modmbshare.precip));
    EXPECT_TRUE(all_zero(s.modmbshare.iagd));
    EXPECT_TRUE(all_zero(s.modebm.temmo));
    EXPECT_TRUE(all_zero(s.modgridm.igridtype));
    EXPECT_EQ(s.modstats.volf, 0.0);
    EXPECT_EQ(s.modstats.volgm, 0.0);
}

// view() gives the field at full width, padding included, so this checks the length of 80 as well
// as the content.
TEST_F(StateRecords, TextFieldsStartAsBlanks) {
    const std::string blanks(80, ' ');
    for (int k = 1; k <= NICE; ++k) {
        EXPECT_EQ(std::string(st_->modionames.topofn(k).view()), blanks);
        EXPECT_EQ(std::string(st_->modionames.precfn(k).view()), blanks);
    }
}

// Compares the bounds themselves and not just extents: 0 to 99 in place of 1 to 100 would hold as
// many elements but shift each index by one.
TEST_F(StateRecords, IndexRangesOfEachFamily) {
    using R = std::vector<std::pair<int, int>>;
    const ModelState& s = *st_;
    // For 160 cells in a direction, the halo range adds one cell at either end (162 entries) and
    // the face range has one entry more than the cells (161, from 0). The last index of per-domain
    // arrays runs over dom, a single domain here.
    const std::pair<int, int> halo{0, 161}, face{0, 160}, cell{1, 160}, dom{1, 1};
    struct Case {
        const char* field;
        R got;
        R want;
    };
    const Case cases[] = {
        {"modicefields.h", ranges_of(s.modicefields.h), R{halo, halo}},
        {"modcorevar.sealev", ranges_of(s.modcorevar.sealev), R{halo, halo, dom}},
        {"modicestore.uolds", ranges_of(s.modicestore.uolds), R{face, face, {1, 65}, dom}},
        {"modiceuv.u", ranges_of(s.modiceuv.u), R{face, face, {1, 65}}},
        {"modiceuv.uitk", ranges_of(s.modiceuv.uitk), R{face, face, dom}},
        {"modicetherm.tit", ranges_of(s.modicetherm.tit), R{halo, halo, {1, 82}}},
        {"modicetherm.tcs", ranges_of(s.modicetherm.tcs), R{halo, halo, {1, 82}, dom}},
        {"modicew.wadv", ranges_of(s.modicew.wadv), R{cell, cell, {1, 66}}},
        {"modgb.gbs", ranges_of(s.modgb.gbs), R{cell, cell, dom}},
        {"modbedtherm.dz", ranges_of(s.modbedtherm.dz), R{{1, 17}}},
        {"modtmtrx.tmtr13", ranges_of(s.modtmtrx.tmtr13), R{{1, 82}}},
        {"modgridm.sinp", ranges_of(s.modgridm.sinp), R{face}},
        {"modgridm.s2", ranges_of(s.modgridm.s2), R{face, dom}},
        {"modgridm.dareaki", ranges_of(s.modgridm.dareaki), R{cell, cell, dom}},
        {"modicerheology.aexp", ranges_of(s.modicerheology.aexp), R{{0, 10000}}},
        {"modnewdelt.tstepnw", ranges_of(s.modnewdelt.tstepnw), R{{0, 100}, dom}},
        {"modnewdelt.itchng", ranges_of(s.modnewdelt.itchng), R{{1, 100}, dom}},
        {"modvaskgrid.zeta", ranges_of(s.modvaskgrid.zeta), R{{0, 13}}},
        {"modvaskgrid.zetah", ranges_of(s.modvaskgrid.zetah), R{{0, 12}}},
        {"modvaskvartherm.arh", ranges_of(s.modvaskvartherm.arh), R{cell, cell, {1, 12}}},
        {"modvaskvarhydrol.indlake", ranges_of(s.modvaskvarhydrol.indlake), R{{1, 5120}, {1, 50}}},
        {"modvaskvardyn.fsed", ranges_of(s.modvaskvardyn.fsed), R{halo, halo}},
        {"modstation.xobs", ranges_of(s.modstation.xobs), R{{0, 1}, {1, 4}}},
        {"modstation.nio", ranges_of(s.modstation.nio), R{dom, {1, 4}}},
        {"modicetrad.co2his", ranges_of(s.modicetrad.co2his), R{{1, 7992}}},
        {"modicetrad.ch4his", ranges_of(s.modicetrad.ch4his), R{{1, 3001}}},
        {"modebm.temmo", ranges_of(s.modebm.temmo), R{{1, 73}, {1, 37}, {1, 12}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.field;
}

TEST(StateRecordsSize, WholeStateSize) {
    // The records and saved values (about 130 MB for subsystems 1 to 3, with
    // the saved values and work space of the dynamics, about 90 MB with the
    // core's vertical integral tables, and of the writers on
    // top); the domain step's working fields (about
    // 42 MB, and its two 65-level flow-factor integrals at the faces kept for
    // the run, 27 MB) come on top.
    const double mb = double(sizeof(ModelState) - sizeof(DomainWork)) / 1e6;
    const double work_mb = double(sizeof(DomainWork)) / 1e6;
    std::printf("sizeof(ModelState) = %zu bytes (%.1f MB records, %.1f MB working fields)\n",
                sizeof(ModelState), mb, work_mb);
    // Wide limits that catch only large changes: another field shaped like tcs would add 162 x 162
    // x 82 x 8 bytes, about 17.2 MB.
    EXPECT_GT(mb, 120.0);
    EXPECT_LT(mb, 240.0);
    EXPECT_GT(work_mb, 38.0);
    EXPECT_LT(work_mb, 72.0);
    // The two 82-level temperature fields and the eight 65-level face fields
    // make up most of it.
    EXPECT_EQ(sizeof(ModIcetherm::tcs), std::size_t(162) * 162 * 82 * 8);
    // Equality shows that the array object is its elements and nothing else, with no stored bounds
    // or pointer; here 161 x 161 x 65 x 8 = 13,478,920 bytes.
    EXPECT_EQ(sizeof(ModIcestore::uolds), std::size_t(161) * 161 * 65 * 8);
}

// The second state is built after the first has been changed and while it is still alive. Storage
// shared between them would show either as leftovers in b or as values of a wiped by building b.
TEST(StateRecordsFresh, TwoStatesAreIndependentAndStartClean) {
    auto a = make_model_state();
    a->modicetherm.tcs.fill(-12.5);
    a->modicestore.hs(80, 80, 1) = 3000.0;
    a->modiceuv.u(0, 160, 65) = 42.0;
    // These two flags start at 1, so 0 is the value that would give away a leak into b.
    a->modflags.ifhead = 0;
    a->modcorevar.newrun(1) = 0;
    a->modionames.topofn(1).assign("topo.dat");

    auto b = make_model_state();
    // Fatal, unlike the checks below, which mean nothing if both pointers lead to the same object.
    ASSERT_NE(a.get(), b.get());
    EXPECT_TRUE(all_zero(b->modicetherm.tcs));
    EXPECT_TRUE(all_zero(b->modicestore.hs));
    EXPECT_TRUE(all_zero(b->modiceuv.u));
    EXPECT_TRUE(all_zero(b->modicestore.uolds));
    EXPECT_TRUE(all_zero(b->modicetherm.tit));
    EXPECT_EQ(b->modflags.ifhead, 1);
    EXPECT_EQ(b->modcorevar.newrun(1), 1);
    EXPECT_EQ(b->modionames.topofn(1).trimmed(), "");

    // The first state keeps what was written into it.
    EXPECT_EQ(a->modicetherm.tcs(161, 161, 82, 1), -12.5);
    EXPECT_EQ(a->modicestore.hs(80, 80, 1), 3000.0);
    EXPECT_EQ(a->modiceuv.u(0, 160, 65), 42.0);
    EXPECT_EQ(a->modionames.topofn(1).trimmed(), "topo.dat");
}

}  // namespace
