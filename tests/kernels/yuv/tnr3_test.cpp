// SPDX-License-Identifier: Apache-2.0
// Temporal noise reduction: tuned words with defaults, and the range and slope limits of the sigma curves.

#include "kernels/yuv/tnr3.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using Params = std::vector<velmozel::tuning::Param>;
using velmozel::testing::Constant;
using Curve = std::array<uint32_t, 4>;

Curve AsCurve(const uint32_t* s) {
    return Curve{s[0], s[1], s[2], s[3]};
}

// A block on its own record; the constructor resets it to the defaults.
struct Tnr3Unit {
    Tnr3Unit() : block(zel_parameters{}, OrlaZelRuntimeParams{}, defaults, &cfg, &out) {}
    Zel_Defaults defaults;
    xo_css_tnr3_kernel_config cfg{};
    zel_output out{};
    VelmoZelTNR3 block;
};

struct CurveCase {
    const char* name;
    uint32_t k0, k1;
    Curve in;
    Curve expected;
};

class Tnr3Curve : public ::testing::TestWithParam<CurveCase> {};

// Every curve is limited the same way; each is checked in each of the three planes.
TEST_P(Tnr3Curve, LimitsEachPlane) {
    const CurveCase& c = GetParam();
    for (int plane = 0; plane < 3; ++plane) {
        Tnr3Unit u;
        u.cfg.knee_y[0] = c.k0;
        u.cfg.knee_y[1] = c.k1;
        uint32_t* curves[3] = {u.cfg.sigma_y, u.cfg.sigma_u, u.cfg.sigma_v};
        std::memcpy(curves[plane], c.in.data(), sizeof(c.in));
        u.block.CheckParamValidity();
        EXPECT_EQ(AsCurve(curves[plane]), c.expected) << "plane " << plane;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tnr3Curve,
    ::testing::Values(
        // Point 1 cut to s0 + k0 - 1; point 2 down by at most the knee distance; point 3 by 1047/1399 of it.
        CurveCase{"Knees700And1399", 700, 1399, {100, 1000, 1000, 1000}, {100, 799, 1000, 1000}},
        CurveCase{"FallLimitedAfterSecondKnee", 700, 1399, {100, 799, 1000, 0}, {100, 799, 1000, 516}},
        CurveCase{"FallLimitedBetweenKnees", 700, 1399, {100, 799, 0, 0}, {100, 799, 100, 0}},
        CurveCase{"RaisedAtPoint1", 700, 1399, {2047, 0, 0, 0}, {2047, 1347, 648, 0}},
        CurveCase{"DefaultsAreFlat", 700, 1399, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // Knees at 2047: no distance left, each point one below the one before.
        CurveCase{"KneesAt2047", 2047, 2047, {2047, 5000, 5000, 5000}, {2047, 2047, 2046, 2045}},
        // A first knee of 0 with a sigma of 2047 before it: the quotient is undefined and the bound is 0.
        CurveCase{"KneeZeroUndefinedQuotient", 0, 1399, {0, 5000, 100, 100}, {0, 2047, 100, 100}},
        CurveCase{"BothKneesZero", 0, 0, {0, 0, 5000, 10}, {0, 0, 2047, 10}},
        // A first knee of 0 under a lower sigma gives the factor -1.
        CurveCase{"KneeZeroFactorMinusOne", 0, 1000, {0, 100, 0, 0}, {0, 100, 0, 0}},
        // Knees in the wrong order: the factor -1 times a negative distance raises the low bound of point 2,
        // and the bound s1 + D - 1 wraps and limits nothing.
        CurveCase{"KneesReversed", 1500, 500, {100, 500, 700, 2000}, {100, 500, 1500, 2000}},
        CurveCase{"KneesReversedBounded", 1500, 500, {100, 1200, 700, 2000}, {100, 1200, 199, 1745}}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

TEST(Tnr3Limits, WordsAndFirstPointsAreLimited) {
    Tnr3Unit u;
    u.cfg.tuned_0 = 5000;
    u.cfg.tuned_3 = 0xffffffffu;
    u.cfg.tuned_5 = 2047;
    u.cfg.knee_y[0] = 0x80000000u;
    u.cfg.knee_y[1] = 2048;
    u.cfg.sigma_y[0] = 3000;
    u.cfg.fixed_20 = 0x12345678;
    u.block.CheckParamValidity();
    EXPECT_EQ(u.cfg.tuned_0, 2047u);
    EXPECT_EQ(u.cfg.tuned_3, 2047u);
    EXPECT_EQ(u.cfg.tuned_5, 2047u);
    EXPECT_EQ(u.cfg.knee_y[0], 2047u);
    EXPECT_EQ(u.cfg.knee_y[1], 2047u);
    EXPECT_EQ(u.cfg.sigma_y[0], 2047u);
    EXPECT_EQ(u.cfg.fixed_20, 0x12345678u);
}

// Outside input of every size: each value ends at most 2047, with no undefined conversion on the way.
TEST(Tnr3Limits, AnyInputEndsInRange) {
    const uint32_t values[] = {0, 1, 699, 700, 2046, 2047, 2048, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    Tnr3Unit u;
    for (uint32_t k0 : values) {
        for (uint32_t k1 : values) {
            for (uint32_t s0 : values) {
                for (uint32_t s1 : values) {
                    for (uint32_t s23 : {0u, 2047u, 0xffffffffu}) {
                        u.cfg.knee_y[0] = k0;
                        u.cfg.knee_y[1] = k1;
                        const uint32_t curve[4] = {s0, s1, s23, s23};
                        std::memcpy(u.cfg.sigma_u, curve, sizeof(curve));
                        u.block.CheckParamValidity();
                        for (uint32_t v : u.cfg.sigma_u) ASSERT_LE(v, 2047u);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Through the engine, for pipe versions 0 and 1.
// ---------------------------------------------------------------------------------------------------------

velmozel::tuning::Param Word(int param_id, double value) {
    return Constant(param_id, Type_u32_0, {value});
}

class Tnr3Engine : public ::testing::TestWithParam<ISPPipe::pipe_ver> {
  protected:
    // One frame of an engine without tuning, or with the given parameters of the TNR3 record (each stored as
    // a 32-bit word).
    const xo_css_tnr3_kernel_config& Run(const Params* tuned) {
        engine_.reset();
        pipe_ = std::make_unique<RecordingPipe>(GetParam());
        if (tuned == nullptr) {
            engine_ = std::make_unique<VelmoZelImpl>(pipe_.get(), nullptr, nullptr, b_.Typical(), 0, 0);
        } else {
            velmozel::testing::TuningBlob blob(velmozel::testing::KernelTuning({{Blocks_TNR3, *tuned}}));
            engine_ = std::make_unique<VelmoZelImpl>(pipe_.get(), nullptr, blob.get(), b_.Typical(), 0, 0);
        }
        engine_->Run(b_.Typical());
        static const xo_css_tnr3_kernel_config kNone{};
        if (pipe_->last().tnr3 == nullptr) {
            ADD_FAILURE() << "no TNR3 record handed over";
            return kNone;
        }
        return *pipe_->last().tnr3;
    }

    RuntimeBuilder b_;
    std::unique_ptr<RecordingPipe> pipe_;
    std::unique_ptr<VelmoZelImpl> engine_;
};

TEST_P(Tnr3Engine, WithoutTuningTheDefaultsAreLimited) {
    Zel_Defaults defaults;
    xo_css_tnr3_kernel_config d;
    defaults.GetTnr3(&d);
    const xo_css_tnr3_kernel_config& cfg = Run(nullptr);
    EXPECT_EQ(cfg.knee_y[0], 700u);
    EXPECT_EQ(cfg.knee_y[1], 1399u);
    EXPECT_EQ(AsCurve(cfg.sigma_y), (Curve{0, 0, 0, 0}));
    EXPECT_EQ(cfg.tuned_0, d.tuned_0);
    EXPECT_EQ(cfg.fixed_20, d.fixed_20);
}

TEST_P(Tnr3Engine, AllTunedValues5000) {
    Params params;
    for (int id = 0; id <= 19; ++id) params.push_back(Word(id, 5000));
    const xo_css_tnr3_kernel_config& cfg = Run(&params);
    for (uint32_t w : {cfg.tuned_0, cfg.tuned_1, cfg.tuned_2, cfg.tuned_3, cfg.tuned_4, cfg.tuned_5,
                       cfg.knee_y[0], cfg.knee_y[1]})
        EXPECT_EQ(w, 2047u);
    for (const uint32_t* s : {cfg.sigma_y, cfg.sigma_u, cfg.sigma_v})
        EXPECT_EQ(AsCurve(s), (Curve{2047, 2047, 2046, 2045}));
    Zel_Defaults defaults;
    xo_css_tnr3_kernel_config d;
    defaults.GetTnr3(&d);
    EXPECT_EQ(cfg.fixed_20, d.fixed_20);
}

TEST_P(Tnr3Engine, EachValueFallsBackOnItsOwnDefault) {
    // Y at points 0..3 (parameters 6, 10, 14, 17), U at point 0 (parameter 7) and word 2; the knees and the
    // rest keep their defaults.
    const Params params = {Word(2, 33),    Word(6, 100),   Word(10, 1000),
                           Word(14, 1000), Word(17, 1000), Word(7, 2047)};
    const xo_css_tnr3_kernel_config& cfg = Run(&params);
    EXPECT_EQ(cfg.tuned_1, 0u);
    EXPECT_EQ(cfg.tuned_2, 33u);
    EXPECT_EQ(cfg.knee_y[0], 700u);
    EXPECT_EQ(cfg.knee_y[1], 1399u);
    EXPECT_EQ(AsCurve(cfg.sigma_y), (Curve{100, 799, 1000, 1000}));
    EXPECT_EQ(AsCurve(cfg.sigma_u), (Curve{2047, 1347, 648, 0}));
    EXPECT_EQ(AsCurve(cfg.sigma_v), (Curve{0, 0, 0, 0}));
}

TEST_P(Tnr3Engine, TunedKneeOfZero) {
    const Params params = {Word(9, 0), Word(8, 0), Word(12, 5000), Word(16, 100)};
    const xo_css_tnr3_kernel_config& cfg = Run(&params);
    EXPECT_EQ(cfg.knee_y[0], 0u);
    EXPECT_EQ(AsCurve(cfg.sigma_v), (Curve{0, 2047, 100, 0}));
}

INSTANTIATE_TEST_SUITE_P(PipeVersions, Tnr3Engine,
                         ::testing::Values(ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0));

}  // namespace
