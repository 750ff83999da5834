// SPDX-License-Identifier: Apache-2.0
// The colour-space conversion and chroma down-scaling: defaults, the negative effect and the inversion.
// The block-22 tuning cascade is tested through the engine in rgbpp_test.cpp.

#include "kernels/yuv/csc.h"

#include <gtest/gtest.h>

#include <vector>

#include "defaults/zel_defaults.h"
#include "support/runtime_builder.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

// Copies the nine coefficients into a vector, so that EXPECT_EQ compares them by value and prints
// the elements on a mismatch; comparing the raw arrays would compare addresses.
std::vector<int16_t> Matrix(const csc_public_config& c) {
    return std::vector<int16_t>(c.matrix, c.matrix + 9);
}
std::vector<int16_t> Offsets(const csc_public_config& c) {
    return std::vector<int16_t>(c.offsets, c.offsets + 3);
}

// Needs at least nine matrix values and three offsets, since the indexing is unchecked. Any other
// field of the record stays zero.
csc_public_config Csc(std::vector<int16_t> m, std::vector<int16_t> o) {
    csc_public_config c{};
    for (int i = 0; i < 9; ++i) c.matrix[i] = m[i];
    for (int i = 0; i < 3; ++i) c.offsets[i] = o[i];
    return c;
}

TEST(InvertGamma, DefaultConversion) {
    Zel_Defaults defaults;
    csc_public_config c;
    defaults.GetCsc(&c);
    // The expected values below are worked out from these defaults, so a changed default stops the
    // test here instead of looking like an inversion error.
    ASSERT_EQ(Matrix(c), (std::vector<int16_t>{4899, 9617, 1868, -2764, -5426, 8192, 8192, -6859, -1331}));
    invert_gamma(c);
    EXPECT_EQ(Matrix(c), (std::vector<int16_t>{-4899, -9617, -1868, 2764, 5426, -8192, -8192, 6859, 1331}));
    // 2449 + 4808 + 934; -1382 - 2713 + 4096; 4096 - 3429 - 665.
    EXPECT_EQ(Offsets(c), (std::vector<int16_t>{8191, 1, 2}));
}

TEST(InvertGamma, LimitsAndSixteenBitWrapping) {
    struct Case {
        csc_public_config in;
        std::vector<int16_t> matrix;
        std::vector<int16_t> offsets;
    };
    // The halves added to an offset come from the matrix as it was passed in, before negation and
    // limiting. In the first row, halving the limited results 16383, -16384, -16384 and
    // subtracting them would give 8193, not -8193. The incoming offset is part of the sum, which
    // is why the 100 over a zero row survives.
    const Case cases[] = {
        // -16384 negates to 16384 and is limited to 16383; -32768 negates to itself in 16 bits and stays at
        // the lower limit; 32767 negates to -32767, limited to -16384.
        {Csc({-16384, -32768, 32767, 16384, 3, -3, 0, 1, -1}, {0, 0, 0}),
         {16383, -16384, -16384, -16384, -3, 3, 0, -1, 1},
         // -8192 - 16384 + 16383 = -8193 -> -8192; 8192 + 1 - 1; 0 + 0 + 0 (halves truncate toward zero).
         {-8192, 8192 - 8192 + 8191, 0}},
        // Offsets beyond the limits stay at the limits.
        {Csc({16000, 16000, 16000, -16000, -16000, -16000, 0, 0, 0}, {0, 0, 100}),
         {-16000, -16000, -16000, 16000, 16000, 16000, 0, 0, 0},
         {8191, -8192, 100}},
        // The sum wraps in 16 bits: 30000 + 16383 + 16383 wraps to -2770, inside the limits.
        {Csc({32767, 32767, 0, 0, 0, 0, 0, 0, 0}, {30000, 0, 0}),
         {-16384, -16384, 0, 0, 0, 0, 0, 0, 0},
         {-2770, 0, 0}},
    };
    for (const Case& c : cases) {
        csc_public_config v = c.in;
        invert_gamma(v);
        EXPECT_EQ(Matrix(v), c.matrix);
        EXPECT_EQ(Offsets(v), c.offsets);
    }
}

// The block keeps pointers into this rig's own record, so record is declared before block, and a
// copied rig would still write to the original.
struct CscRig {
    Zel_Defaults defaults;
    xo_css_m7_rgbpp_kernel_config record{};
    VelmoZelCSC block{&record.csc, &record.cds};
    zel_output out{};
};

TEST(CSC, WithoutTuningBothRecordsAreDefaultsAndTheNegativeEffectInverts) {
    CscRig rig;
    csc_public_config def_csc, inverted;
    cds_public_config def_cds;
    rig.defaults.GetCsc(&def_csc);
    rig.defaults.GetCds(&def_cds);
    inverted = def_csc;
    // Built with the function under test: this test checks when the inversion is applied, while
    // the InvertGamma tests check its arithmetic.
    invert_gamma(inverted);
    ASSERT_EQ(std::vector<uint8_t>(def_cds.coeffs, def_cds.coeffs + 8),
              (std::vector<uint8_t>{0, 1, 1, 0, 0, 1, 1, 0}));
    ASSERT_EQ(def_cds.norm_shift, 2);

    RuntimeBuilder b;
    // One block runs through all the masks, so a plain frame after a negative one must bring the
    // default matrix back. The last mask sets both flags and still expects a single inversion; a
    // second one would negate the matrix back to its default.
    for (uint32_t effects : {0u, 0x80u, 0x200u, 0x280u, 0x7Fu | 0x100u | 0x400u, 0xFFFFFFFFu}) {
        OrlaZelRuntimeParams rt = b.Typical();
        rt.effects = effects;
        // Twice: the inversion does not accumulate.
        for (int frame = 0; frame < 2; ++frame) {
            rig.out.rgbpp = &rig.record;
            rig.block.Configure(zel_parameters{}, rt, rig.defaults, &rig.out, nullptr);
            const bool negative = (effects & (effect_negative | effect_invert)) != 0;
            const csc_public_config& expected = negative ? inverted : def_csc;
            EXPECT_EQ(Matrix(rig.record.csc), Matrix(expected)) << std::hex << effects;
            EXPECT_EQ(Offsets(rig.record.csc), Offsets(expected)) << std::hex << effects;
            EXPECT_EQ(std::vector<uint8_t>(rig.record.cds.coeffs, rig.record.cds.coeffs + 8),
                      std::vector<uint8_t>(def_cds.coeffs, def_cds.coeffs + 8));
            EXPECT_EQ(rig.record.cds.norm_shift, def_cds.norm_shift);
            EXPECT_EQ(rig.out.rgbpp, &rig.record);
        }
    }
    EXPECT_TRUE(rig.block.IsDiff_CSC_CDS());
    EXPECT_TRUE(rig.block.CopyCSC_CDS_Config());
}

TEST(CSC, EitherRecordMissingWithdrawsTheRgbRecord) {
    Zel_Defaults defaults;
    xo_css_m7_rgbpp_kernel_config record{};
    RuntimeBuilder b;
    VelmoZelCSC no_csc(nullptr, &record.cds);
    VelmoZelCSC no_cds(&record.csc, nullptr);
    for (VelmoZelCSC* block : {&no_csc, &no_cds}) {
        zel_output out{};
        out.rgbpp = &record;
        block->Reset(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
        EXPECT_EQ(out.rgbpp, nullptr);
        // Reset has just cleared the slot. Without pointing it at the record again, the check
        // after Configure would pass whatever Configure did.
        out.rgbpp = &record;
        block->Configure(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
        EXPECT_EQ(out.rgbpp, nullptr);
        EXPECT_FALSE(block->CopyCSC_CDS_Config());
    }
    // Nothing was written.
    const xo_css_m7_rgbpp_kernel_config zero{};
    // Both blocks share this record and each has one valid half, so this also shows that the half
    // that is present is left alone. The defaults have a non-zero matrix and a shift of 2, so
    // zeros mean that they were not stored.
    EXPECT_EQ(Matrix(record.csc), Matrix(zero.csc));
    EXPECT_EQ(record.cds.norm_shift, 0);
}

}  // namespace
