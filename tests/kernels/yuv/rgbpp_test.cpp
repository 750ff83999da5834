// The RGB post-processing record through the engine: defaults after construction and Reset, every
// colour-effect bit, the composite's own behaviour, and the block-22 tuning of the colour-space conversion.

#include "kernels/yuv/rgbpp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "kernels/yuv/csc.h"
#include "kernels/yuv/gamma.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

// The record as built from the defaults alone.
xo_css_m7_rgbpp_kernel_config DefaultRecord() {
    Zel_Defaults defaults;
    xo_css_m7_rgbpp_kernel_config r{};
    defaults.GetCCM(&r.ccm);
    gamma_corr_public_config g;
    defaults.GetGamma(&g);
    std::memcpy(r.gamma.lut, g.lut, sizeof(r.gamma.lut));
    r.gamma.enable = 1;
    defaults.GetCsc(&r.csc);
    defaults.GetCds(&r.cds);
    return r;
}

// Field-wise comparison (the padding byte after `cds` is not part of the record's content).
void ExpectSameRecord(const xo_css_m7_rgbpp_kernel_config& a, const xo_css_m7_rgbpp_kernel_config& b) {
    EXPECT_EQ(0, std::memcmp(&a.ccm, &b.ccm, sizeof(a.ccm))) << "ccm";
    EXPECT_EQ(0, std::memcmp(&a.gamma, &b.gamma, sizeof(a.gamma))) << "gamma";
    EXPECT_EQ(0, std::memcmp(&a.csc, &b.csc, sizeof(a.csc))) << "csc";
    EXPECT_EQ(0, std::memcmp(&a.cds, &b.cds, sizeof(a.cds))) << "cds";
}

TEST(RgbppEngine, ConstructionAndResetHandOverTheDefaultRecord) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    ASSERT_NE(pipe.last().rgbpp, nullptr);
    ExpectSameRecord(*pipe.last().rgbpp, DefaultRecord());

    OrlaZelRuntimeParams rt = b.Typical();
    b.color.color_matrix[0][1] = 0.25f;
    rt.effects = effect_sepia | effect_black_white | effect_negative;
    rt.manual_brightness = 40;
    engine.Run(rt);
    xo_css_m7_rgbpp_kernel_config* handed = pipe.last().rgbpp;
    ASSERT_NE(handed, nullptr);
    const xo_css_m7_rgbpp_kernel_config def = DefaultRecord();
    EXPECT_NE(0, std::memcmp(&handed->gamma, &def.gamma, sizeof(def.gamma)));
    EXPECT_NE(0, std::memcmp(&handed->ccm, &def.ccm, sizeof(def.ccm)));
    EXPECT_NE(0, std::memcmp(&handed->csc, &def.csc, sizeof(def.csc)));

    engine.Reset(rt);
    EXPECT_EQ(pipe.last().rgbpp, handed);
    ExpectSameRecord(*pipe.last().rgbpp, DefaultRecord());
}

// Each bit on its own: what it does to the matrix, the curve and the conversion.
TEST(RgbppEngine, EveryEffectBit) {
    enum Matrix { kRuntime, kGrey, kSepia };
    struct Case {
        uint32_t bit;
        Matrix matrix;
        bool threshold_curve;
        bool inverted;
    };
    const Case cases[] = {
        {0, kRuntime, false, false},
        {effect_blue, kRuntime, false, false},
        {effect_green, kRuntime, false, false},
        {effect_skin_low, kRuntime, false, false},
        {effect_skin_medium, kRuntime, false, false},
        {effect_skin_high, kRuntime, false, false},
        {effect_sepia, kSepia, false, false},
        {effect_black_white, kGrey, true, false},
        {effect_negative, kRuntime, false, true},
        {effect_saturate, kRuntime, false, false},
        {effect_invert, kRuntime, false, true},
        {effect_grayscale, kGrey, false, false},
        {effect_sepia | effect_black_white, kSepia, true, false},
        {0x800, kRuntime, false, false},
    };
    const int16_t grey[9] = {2458, 4095, 1638, 2458, 4095, 1638, 2458, 4095, 1638};
    const int16_t sepia[9] = {3219, 6299, 1548, 2859, 5619, 1376, 2228, 4374, 1073};
    const int16_t runtime[9] = {8192, 0, 0, 0, 8192, 0, -4096, 0, 8192};

    const xo_css_m7_rgbpp_kernel_config def = DefaultRecord();
    csc_public_config inverted = def.csc;
    invert_gamma(inverted);
    uint16_t threshold_curve[256];
    threshhold_gamma(4095, threshold_curve);

    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (const Case& c : cases) {
        OrlaZelRuntimeParams rt = b.Typical();
        b.color.color_matrix[2][0] = -0.5f;
        b.color.effect_threshold = 0.5f;
        rt.effects = c.bit;
        engine.Run(rt);
        const xo_css_m7_rgbpp_kernel_config& r = *pipe.last().rgbpp;
        const int16_t* m = c.matrix == kGrey ? grey : c.matrix == kSepia ? sepia : runtime;
        EXPECT_EQ(0, std::memcmp(r.ccm.matrix, m, sizeof(r.ccm.matrix))) << "bit 0x" << std::hex << c.bit;
        EXPECT_EQ(0, std::memcmp(r.ccm.offsets, def.ccm.offsets, sizeof(r.ccm.offsets)));
        const uint16_t* lut = c.threshold_curve ? threshold_curve : def.gamma.lut;
        EXPECT_EQ(0, std::memcmp(r.gamma.lut, lut, sizeof(r.gamma.lut))) << "bit 0x" << std::hex << c.bit;
        EXPECT_EQ(r.gamma.enable, 1);
        const csc_public_config& csc = c.inverted ? inverted : def.csc;
        EXPECT_EQ(0, std::memcmp(&r.csc, &csc, sizeof(csc))) << "bit 0x" << std::hex << c.bit;
        EXPECT_EQ(0, std::memcmp(&r.cds, &def.cds, sizeof(def.cds)));
    }
}

TEST(RgbppComposite, NullRecordIsWithdrawnWithoutTouchingSubRecords) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    zel_output out{};
    VelmoZelRBGpp block(zel_parameters{}, b.Typical(), defaults, nullptr, &out);
    EXPECT_EQ(out.rgbpp, nullptr);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.effects = 0xFFFFFFFFu;
    block.Configure(zel_parameters{}, rt, defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    block.Reset(zel_parameters{}, rt, defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    EXPECT_TRUE(block.CheckNUpdateDiff_RGBPP());
}

TEST(RgbppComposite, PublishesItsRecordAndFillsItOnConstruction) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    zel_output out{};
    xo_css_m7_rgbpp_kernel_config record;
    std::memset(&record, 0x5A, sizeof(record));
    VelmoZelRBGpp block(zel_parameters{}, b.Typical(), defaults, &record, &out);
    EXPECT_EQ(out.rgbpp, &record);
    ExpectSameRecord(record, DefaultRecord());
    out.rgbpp = nullptr;
    block.Configure(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, &record);
    ExpectSameRecord(record, DefaultRecord());
}

}  // namespace
