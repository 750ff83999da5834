// SPDX-License-Identifier: Apache-2.0
// The colour correction matrix: the 3A algorithms' matrix in 13-bit fixed point, the grey and sepia effects.

#include "kernels/yuv/ccm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "defaults/zel_defaults.h"
#include "support/runtime_builder.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

// In this fixed point 8192 stands for 1.0. The three rows are equal, so all outputs get the same
// value, and each row sums to 8191, just under 1.0.
const std::vector<int16_t> kGrey = {2458, 4095, 1638, 2458, 4095, 1638, 2458, 4095, 1638};
// The row sums fall from 11066 through 9854 to 7675, about 1.35, 1.20 and 0.94, so a grey input
// comes out tinted.
const std::vector<int16_t> kSepia = {3219, 6299, 1548, 2859, 5619, 1376, 2228, 4374, 1073};

// Drives the kernel directly, without an engine. The block writes into cfg through the pointer it
// gets here, so the rig must stay in place while the block is in use.
struct CcmRig {
    Zel_Defaults defaults;
    ccm_public_config cfg{};
    VelmoZelCCM block{&cfg};
    xo_css_m7_rgbpp_kernel_config record{};
    zel_output out{};

    const ccm_public_config& Configure(const OrlaZelRuntimeParams& rt) {
        // Set again before each call, because the kernel may clear this pointer.
        out.rgbpp = &record;
        block.Configure(zel_parameters{}, rt, defaults, &out, nullptr);
        // This is a reference to the live record: the next Configure changes what the caller sees,
        // so compare or copy first.
        return cfg;
    }
    // Reads the defaults afresh into a separate record, so expected values don't depend on what
    // the block has written to cfg.
    ccm_public_config Default() const {
        ccm_public_config d;
        defaults.GetCCM(&d);
        return d;
    }
};

std::vector<int16_t> Matrix(const ccm_public_config& c) {
    return std::vector<int16_t>(c.matrix, c.matrix + 9);
}
std::vector<int16_t> Offsets(const ccm_public_config& c) {
    return std::vector<int16_t>(c.offsets, c.offsets + 3);
}

// Values are scaled by 8192, rounded and then limited to 16 bits. 1.5 / 8192 scales to 1.5 and
// gives 2, and its negative gives -2; 0.00006 scales to 0.49 and gives 0. The range is lopsided:
// 4.0 would need 32768 and saturates at 32767, while -4.0 fits exactly. NaN becomes 0.
TEST(CCM, MatrixEntriesRoundHalfAwayFromZeroAndSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        int16_t expected;
    };
    const Case cases[] = {{1.0f, 8192},    {0.5f, 4096},    {-0.25f, -2048},  {0.0f, 0},
                          {0.00006f, 0},   {-0.00006f, 0},  {4.0f, 32767},    {5.5f, 32767},
                          {-4.0f, -32768}, {-7.0f, -32768}, {1.5f / 8192, 2}, {-1.5f / 8192, -2},
                          {nan, 0},        {inf, 32767},    {-inf, -32768},   {0.4f / 8192, 0}};
    CcmRig rig;
    RuntimeBuilder b;
    for (const Case& c : cases) {
        OrlaZelRuntimeParams rt = b.Typical();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) b.color.color_matrix[r][col] = r == col ? 1.0f : 0.0f;
        // The runtime parameters point to b.color, so a value written after Typical() still
        // reaches the kernel.
        b.color.color_matrix[1][2] = c.v;  // entry 5
        const ccm_public_config& cfg = rig.Configure(rt);
        EXPECT_EQ(cfg.matrix[5], c.expected) << "value " << c.v;
        // The neighbours must stay exact whatever entry 5 holds, NaN and infinities included.
        EXPECT_EQ(cfg.matrix[0], 8192);
        EXPECT_EQ(cfg.matrix[1], 0);
        EXPECT_EQ(Offsets(cfg), Offsets(rig.Default()));
    }
}

TEST(CCM, EntriesKeepRowMajorOrder) {
    CcmRig rig;
    RuntimeBuilder b;
    OrlaZelRuntimeParams rt = b.Typical();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b.color.color_matrix[r][c] = static_cast<float>(3 * r + c) / 8;
    // Entry i holds i / 8, which becomes i x 1024: entry 5 is 0.625, hence 5120. A transposed copy
    // would swap 1024 and 3072.
    EXPECT_EQ(Matrix(rig.Configure(rt)),
              (std::vector<int16_t>{0, 1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192}));
}

// Each case runs twice on one rig, first with a runtime matrix and then without colour values.
TEST(CCM, EffectsReplaceTheMatrixButNeverTheOffsets) {
    struct Case {
        uint32_t effects;
        std::vector<int16_t> matrix;  // empty: the runtime matrix
    };
    const Case cases[] = {
        {0, {}},
        {effect_black_white, kGrey},
        {effect_grayscale, kGrey},
        {effect_sepia, kSepia},
        {effect_sepia | effect_black_white, kSepia},  // sepia wins
        {effect_sepia | effect_grayscale, kSepia},
        {effect_negative | effect_invert | effect_saturate | effect_blue | effect_green | effect_skin_low |
             effect_skin_medium | effect_skin_high | 0xFFFFF800u,
         {}},
    };
    RuntimeBuilder b;
    for (const Case& c : cases) {
        // A new rig for each case keeps one effect's matrix from leaking into the next.
        CcmRig rig;
        OrlaZelRuntimeParams rt = b.Typical();
        // 0.5 becomes the 4096 in the expected matrix below and marks it as the runtime one.
        b.color.color_matrix[0][1] = 0.5f;
        rt.effects = c.effects;
        const ccm_public_config& cfg = rig.Configure(rt);
        std::vector<int16_t> expected = c.matrix;
        if (expected.empty()) expected = {8192, 4096, 0, 0, 8192, 0, 0, 0, 8192};
        EXPECT_EQ(Matrix(cfg), expected) << "effects 0x" << std::hex << c.effects;
        EXPECT_EQ(Offsets(cfg), Offsets(rig.Default()));

        // Without colour values the effects act on the default matrix the same way.
        rt.color_params = nullptr;
        // Only cases without a replacing effect change their expectation; grey and sepia don't
        // depend on the source matrix.
        if (c.matrix.empty()) expected = Matrix(rig.Default());
        EXPECT_EQ(Matrix(rig.Configure(rt)), expected) << "effects 0x" << std::hex << c.effects;
    }
}

TEST(CCM, WithoutColourValuesEveryFrameStartsFromTheDefault) {
    CcmRig rig;
    RuntimeBuilder b;
    OrlaZelRuntimeParams rt = b.Typical();
    b.color.color_matrix[2][0] = -1.0f;
    rig.Configure(rt);
    // Proves that the first frame really moved the matrix away from the default; otherwise the
    // check after the second frame would show nothing.
    EXPECT_NE(Matrix(rig.cfg), Matrix(rig.Default()));
    const ccm_public_config& cfg = rig.Configure(RuntimeBuilder::Empty());
    EXPECT_EQ(Matrix(cfg), Matrix(rig.Default()));
    EXPECT_EQ(Offsets(cfg), Offsets(rig.Default()));
    EXPECT_TRUE(rig.block.IsDiffCCM());
    EXPECT_TRUE(rig.block.CopyCCMConfig());
}

TEST(CCM, WithoutRecordTheRgbRecordIsWithdrawn) {
    Zel_Defaults defaults;
    // The rig can't be used here, since it always gives the block a record.
    VelmoZelCCM block(nullptr);
    RuntimeBuilder b;
    xo_css_m7_rgbpp_kernel_config record{};
    zel_output out{};
    out.rgbpp = &record;
    block.Reset(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    // Reset has cleared the pointer, so it is set again; without this the check after Configure
    // would pass even if Configure did nothing.
    out.rgbpp = &record;
    block.Configure(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    EXPECT_FALSE(block.CopyCCMConfig());
}

}  // namespace
