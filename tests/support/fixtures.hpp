// Fresh-state fixtures: a file layer reset before and after every test (no
// channel, capture or attached input survives from one test to the next),
// optionally a fresh working directory and a fresh model state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fio/fio.hpp"
#include "state/modelstate.hpp"
#include "support/tmpdir.hpp"

namespace testsupport {

class FreshFileLayer : public ::testing::Test {
protected:
    void SetUp() override { fio::reset(); }
    void TearDown() override { fio::reset(); }
};

// A fresh file layer in a fresh, empty working directory.
class FreshWorkdir : public FreshFileLayer {
protected:
    TmpDir dir_;
};

// A fresh file layer and a fresh model state `st_`.
class FreshModel : public FreshFileLayer {
protected:
    void SetUp() override {
        FreshFileLayer::SetUp();
        st_ = ice::make_model_state();
    }
    std::unique_ptr<ice::ModelState> st_;
};

// A fresh model state in a fresh, empty working directory.
class FreshModelInWorkdir : public FreshModel {
protected:
    TmpDir dir_;
};

// Sets the current grid to ni x nj cells (and ni+1 x nj+1 faces).
inline void set_current_grid(ice::ModelState& st, int ni, int nj) {
    auto& g = st.modgridm;
    g.ni = ni;
    g.nj = nj;
    g.nip = ni + 1;
    g.njp = nj + 1;
}

}  // namespace testsupport
