// SPDX-License-Identifier: Apache-2.0
// Total colour correction: the tuning cascade, colour effects, hue, saturation and the B0 rescaling.

#include "kernels/yuv/tcc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

// Comparison and printing of one matrix element, found by argument-dependent lookup (file-local).
static bool operator==(const yuvp2_tcc_macc_elem_public_config& x,
                       const yuvp2_tcc_macc_elem_public_config& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}
// EXPECT_NE needs this operator: it compares with != and does not negate ==.
static bool operator!=(const yuvp2_tcc_macc_elem_public_config& x,
                       const yuvp2_tcc_macc_elem_public_config& y) {
    return !(x == y);
}
// With this operator a failed comparison prints the four numbers of an element. Without it
// GoogleTest falls back to dumping the raw bytes of the struct.
static std::ostream& operator<<(std::ostream& os, const yuvp2_tcc_macc_elem_public_config& e) {
    return os << "(" << e.a << ", " << e.b << ", " << e.c << ", " << e.d << ")";
}

namespace {

using Elem = yuvp2_tcc_macc_elem_public_config;
using Params = std::vector<velmozel::tuning::Param>;
using velmozel::testing::Constant;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Value i of the matrix table: a, b, c, d of element 0, then element 1, ...
int16_t& MaccValue(yuvp2_tcc_public_config& cfg, size_t i) {
    // Four consecutive values form one element, so i = 9 is field b of element 2 (9 / 4 = 2, 9 % 4
    // = 1). The returned reference lets tests both fill and read the table by a flat index. There
    // is no range check: i must stay below four times the number of elements.
    Elem& e = cfg.macc_table.entries[i / 4];
    switch (i % 4) {
        case 0:
            return e.a;
        case 1:
            return e.b;
        case 2:
            return e.c;
        default:
            return e.d;
    }
}

// A record holding the built-in defaults, as Reset leaves it.
yuvp2_tcc_public_config DefaultRecord() {
    // The block writes through the pointer it was given, so the local record is filled in place
    // and then returned by value. The block and the defaults are needed only during this call.
    Zel_Defaults defaults;
    yuvp2_tcc_public_config cfg{};
    VelmoZelTCC tcc(&cfg);
    tcc.CalcStaticTCCConfig(defaults);
    return cfg;
}

// ---------------------------------------------------------------------------------------------------------
// Colour effects and hue.
// ---------------------------------------------------------------------------------------------------------

struct HueCase {
    const char* name;
    int8_t hue;
    uint32_t effects;
    int index;
    // The matrix put at position index before the call. The expected one is what that element
    // reads after the effect step and the hue step, which run in the same call.
    Elem in;
    Elem expected;
};

class TccHue : public ::testing::TestWithParam<HueCase> {};

TEST_P(TccHue, RotatesEveryElement) {
    const HueCase& c = GetParam();
    yuvp2_tcc_public_config cfg = DefaultRecord();
    // Only this element is replaced and checked; the others keep the default identity. The index
    // matters for the effect cases, because an effect touches only the sectors in its table.
    cfg.macc_table.entries[c.index] = c.in;
    OrlaZelRuntimeParams rt{};
    rt.manual_hue = c.hue;
    rt.effects = c.effects;
    VelmoZelTCC::ApplyManualHue(cfg, rt);
    EXPECT_EQ(cfg.macc_table.entries[c.index], c.expected);
}

// The skin low case at element 5 shows the product order and both roundings. The table element,
// over 1024, is (0.625, -0.125, 0.25, 1) and stands on the left: 0.625 x 3 - 0.125 x 7 = 1, -2,
// 7.75 and 0.25. Truncation gives 1, -2, 7, 0, and the half of the hue step then makes -2 into -1.
// Without the first truncation 7.75 would end as 8. In the extreme case a = -51200 + 6144 = -45056
// must saturate: wrapped to 16 bits it would be 20480 and end at +4095.
INSTANTIATE_TEST_SUITE_P(
    Cases, TccHue,
    ::testing::Values(
        // Hue 0 still adds one half and truncates: negative integers move one step toward zero.
        HueCase{"Hue0Identity", 0, 0, 3, {1024, 0, 0, 1024}, {1024, 0, 0, 1024}},
        HueCase{"Hue0Negative", 0, 0, 3, {-3, 5, -1, -1024}, {-2, 5, 0, -1023}},
        HueCase{"Hue0OutOfRange", 0, 0, 3, {-5000, 5000, -4096, 4095}, {-4095, 4095, -4095, 4095}},
        // About 180 degrees either way: the diagonal reads -1023 after the half is added.
        HueCase{"Hue127", 127, 0, 0, {1024, 0, 0, 1024}, {-1023, 0, 0, -1023}},
        HueCase{"HueMinus128", -128, 0, 0, {1024, 0, 0, 1024}, {-1023, 0, 0, -1023}},
        // A quarter turn: 64/127 of 3.1416.
        HueCase{"Hue64", 64, 0, 0, {1024, 0, 0, 1024}, {-12, -1023, 1024, -12}},
        // The effect step truncates toward zero before the hue step adds its half.
        HueCase{"SkinLowTruncates", 0, effect_skin_low, 5, {3, -3, 7, 1}, {1, -1, 7, 0}},
        HueCase{"SkinMedium", 0, effect_skin_medium, 4, {1024, 0, 0, 1024}, {640, 0, 768, 1024}},
        HueCase{"Blue13", 0, effect_blue, 13, {1024, 0, 0, 1024}, {1600, 192, -383, 1024}},
        HueCase{"Green10", 0, effect_green, 10, {1024, 0, 0, 1024}, {1792, -255, 512, 1024}},
        HueCase{"SkinHigh6", 0, effect_skin_high, 6, {1024, 0, 0, 1024}, {768, 512, -255, 0}},
        // Two effects apply one after the other: skin low, then skin medium on its result.
        HueCase{"SkinLowThenMedium",
                0,
                effect_skin_low | effect_skin_medium,
                5,
                {1024, 0, 0, 1024},
                {208, -175, 352, 736}},
        // The effect step saturates to 16 bits before the hue step limits the entry.
        HueCase{
            "ExtremeBlue", 0, effect_blue, 13, {-32768, 32767, 32767, -32768}, {-4095, 4095, 4095, -4095}}),
    [](const ::testing::TestParamInfo<HueCase>& info) { return std::string(info.param.name); });

// Each sector effect multiplies the identity (1024, 0, 0, 1024) of each of its listed sectors into 1024 times
// its table's element (the hue step then moves a negative one toward zero by its half) and leaves every other
// sector as it is.
TEST(TccHue, SectorEffectsMultiplyTheirSectorsByTheirTables) {
    struct Sector {
        int index;
        Elem expected;
    };
    // The expected values already include the half added by the hue step: a product of -384 is
    // listed as -383, -256 as -255 and -128 as -127, while zero and positive integers are
    // unchanged. An identity input makes the product equal to the table element, so these cases
    // pin the table contents but cannot show the order of the operands.
    struct {
        uint32_t effect;
        std::vector<Sector> sectors;
    } cases[] = {
        {effect_blue,
         {{0, {1216, -383, 0, 1024}},
          {12, {1216, 0, -383, 1024}},
          {13, {1600, 192, -383, 1024}},
          {14, {1408, 0, 0, 1408}},
          {15, {1216, -383, 0, 1408}}}},
        {effect_green,
         {{7, {1280, 512, 0, 1024}},
          {8, {1280, 512, 0, 1536}},
          {9, {1536, 0, 0, 1536}},
          {10, {1792, -255, 512, 1024}},
          {11, {1280, 0, 512, 1024}}}},
        {effect_skin_low,
         {{4, {896, 0, 256, 1024}},
          {5, {640, -127, 256, 1024}},
          {6, {1024, 256, -127, 640}},
          {7, {1024, 256, 0, 896}}}},
        {effect_skin_medium,
         {{4, {640, 0, 768, 1024}},
          {5, {384, -127, 256, 768}},
          {6, {768, 256, -127, 384}},
          {7, {1024, 768, 0, 640}}}},
        {effect_skin_high,
         {{4, {512, 0, 1024, 1024}},
          {5, {0, -255, 512, 768}},
          {6, {768, 512, -255, 0}},
          {7, {1024, 1024, 0, 512}}}},
    };
    for (const auto& c : cases) {
        yuvp2_tcc_public_config cfg = DefaultRecord();
        // Zero initialisation leaves the hue at 0, so apart from the half and its truncation the
        // result comes from the effect alone.
        OrlaZelRuntimeParams rt{};
        rt.effects = c.effect;
        VelmoZelTCC::ApplyManualHue(cfg, rt);
        // The walk covers the unlisted elements too, which must still read as the identity. This
        // catches an effect that reaches into a neighbouring sector.
        for (int e = 0; e < VelmoZelTCC::kMaccElements; ++e) {
            Elem expected{1024, 0, 0, 1024};
            for (const Sector& listed : c.sectors) {
                if (listed.index == e) expected = listed.expected;
            }
            EXPECT_EQ(cfg.macc_table.entries[e], expected) << "effect " << c.effect << " element " << e;
        }
    }
}

TEST(TccHue, ExtremeMatricesStayInRangeForEveryControl) {
    // Both ends of the control, small values around zero and values in between. Only the range is
    // checked, as the exact results are covered by the cases above.
    for (int hue : {-128, -37, 0, 1, 64, 127}) {
        yuvp2_tcc_public_config cfg{};
        for (int e = 0; e < VelmoZelTCC::kMaccElements; ++e)
            cfg.macc_table.entries[e] =
                (e % 2) ? Elem{32767, -32768, 32767, 32767} : Elem{-32768, -32768, 32767, -1};
        OrlaZelRuntimeParams rt{};
        rt.manual_hue = static_cast<int8_t>(hue);
        // Sets the low eleven effect bits together, so that effects are applied to the results of
        // other effects before the hue step limits the entries.
        rt.effects = 0x7ff;
        VelmoZelTCC::ApplyManualHue(cfg, rt);
        for (const Elem& m : cfg.macc_table.entries) {
            for (int16_t v : {m.a, m.b, m.c, m.d}) {
                // The range is symmetric: -4096 is outside it, although it would fit in the 16-bit
                // field.
                EXPECT_GE(v, -4095) << "hue " << hue;
                EXPECT_LE(v, 4095) << "hue " << hue;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Saturation.
// ---------------------------------------------------------------------------------------------------------

struct SaturationCase {
    const char* name;
    int8_t saturation;
    // When this is false the pointer in the runtime parameters stays null and the factor beside it
    // is not used. The flag with_awb does the same for the offset.
    bool with_color;
    float saturation_factor;
    bool with_awb;
    float saturation_offset;
    uint32_t effects;
    uint16_t gain;
    uint16_t expected;
};

class TccSaturation : public ::testing::TestWithParam<SaturationCase> {};

TEST_P(TccSaturation, ScalesEveryGain) {
    const SaturationCase& c = GetParam();
    color_params color{};
    color.saturation_factor = c.saturation_factor;
    xo_ume_awb_results awb{};
    awb.saturation_offset = c.saturation_offset;
    OrlaZelRuntimeParams rt{};
    rt.manual_saturation = c.saturation;
    rt.color_params = c.with_color ? &color : nullptr;
    rt.awb_results = c.with_awb ? &awb : nullptr;
    rt.effects = c.effects;

    yuvp2_tcc_public_config cfg = DefaultRecord();
    // One common gain makes the expected value independent of the position in the table.
    for (uint16_t& g : cfg.gain_pcwl.entries) g = c.gain;
    // A zero gain times an infinite factor is NaN in floating point, so the cases with infinities
    // also try that product here. For this entry only the upper limit is checked.
    cfg.gain_pcwl.entries[0] = 0;
    VelmoZelTCC::ApplyManualSaturation(cfg, rt);
    // Index 257 is the last entry of the table, so a loop that stops one short would leave the
    // input gain here and fail in the cases that change it.
    EXPECT_EQ(cfg.gain_pcwl.entries[257], c.expected);
    EXPECT_LE(cfg.gain_pcwl.entries[0], VelmoZelTCC::kMaxGain);
}

// The mixed case fixes the order of the steps. The colour factor 0.5 comes first, the control 32
// multiplies it by 1 + 32 x 4 / 127 = 2.0079 to give 1.0039, the offset leaves 0.7539 and the
// saturate effect makes 1.1309, so 1000 becomes 1131. With the effect before the offset it would
// be 1256. Negative controls scale by (s + 128) / 128: -64 gives 1023 x 0.5 = 511.5, rounded to
// 512. The huge factor 3.0e38 times 5 overflows a float to infinity and still has to end at the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TccSaturation,
    ::testing::Values(SaturationCase{"Neutral", 0, false, 0, false, 0, 0, 1023, 1023},
                      SaturationCase{"Plus127Limited", 127, false, 0, false, 0, 0, 1000, 4095},
                      SaturationCase{"Minus128Zero", -128, false, 0, false, 0, 0, 1000, 0},
                      SaturationCase{"Minus64Half", -64, false, 0, false, 0, 0, 1023, 512},
                      SaturationCase{"Plus1", 1, false, 0, false, 0, 0, 1000, 1031},
                      SaturationCase{"ColourFactor", 0, true, 2.0f, false, 0, 0, 1023, 2046},
                      SaturationCase{"ColourFactorZeroIgnored", 0, true, 0.0f, false, 0, 0, 1023, 1023},
                      SaturationCase{"Offset", 0, false, 0, true, 0.3f, 0, 1000, 700},
                      SaturationCase{"OffsetBelowZero", 0, true, 0.2f, true, 0.3f, 0, 1000, 0},
                      SaturationCase{"Saturate", 0, false, 0, false, 0, effect_saturate, 1000, 1500},
                      SaturationCase{"AllInOrder", 32, true, 0.5f, true, 0.25f, effect_saturate, 1000, 1131},
                      // Only the low 16 bits of the rounded product are kept: 1025 x 64 = 65600 reads 64.
                      SaturationCase{"LowSixteenBits", 0, true, 64.0f, false, 0, 0, 1025, 64},
                      // Outside input: a NaN factor or offset is ignored, infinities end in range.
                      SaturationCase{"NaNFactor", 0, true, kNaN, false, 0, 0, 1000, 1000},
                      SaturationCase{"InfFactor", 0, true, kInf, false, 0, 0, 1000, 4095},
                      SaturationCase{"InfFactorMinus128", -128, true, kInf, false, 0, 0, 1000, 0},
                      SaturationCase{"NaNOffset", 0, false, 0, true, kNaN, 0, 1000, 1000},
                      SaturationCase{"InfOffset", 0, false, 0, true, kInf, 0, 1000, 0},
                      SaturationCase{"MinusInfOffset", 0, false, 0, true, -kInf, 0, 1000, 1000},
                      SaturationCase{"InfFactorInfOffset", 0, true, kInf, true, kInf, 0, 1000, 0},
                      SaturationCase{"HugeFactor", 127, true, 3.0e38f, false, 0, effect_saturate, 1000, 4095},
                      SaturationCase{"Gain65535", 0, false, 0, false, 0, 0, 65535, 4095}),
    [](const ::testing::TestParamInfo<SaturationCase>& info) { return std::string(info.param.name); });

TEST(TccSaturation, FactorStartsFromTheCallersValue) {
    // The colour and white balance pointers are null here, so only the manual control acts: 3.0 x
    // 64 / 128 = 1.5.
    OrlaZelRuntimeParams rt{};
    rt.manual_saturation = -64;
    float f = 3.0f;
    VelmoZelTCC::compute_saturation_factor(rt, &f);
    EXPECT_FLOAT_EQ(f, 1.5f);

    color_params color{};
    color.saturation_factor = 2.0f;
    rt.color_params = &color;
    // The previous call wrote its result through the pointer, so the start value is set again. A
    // usable colour factor replaces it instead of multiplying it: the result is 2.0 x 0.5 = 1.0,
    // where a product of all three would be 3.0.
    f = 3.0f;
    VelmoZelTCC::compute_saturation_factor(rt, &f);
    EXPECT_FLOAT_EQ(f, 1.0f);
}

// ---------------------------------------------------------------------------------------------------------
// B0 rescaling.
// ---------------------------------------------------------------------------------------------------------

TEST(TccB0, HalvesMatricesAndDoublesGains) {
    // Halving truncates toward zero, so -3 gives -1 where an arithmetic shift would give -2. The
    // result is then limited to -2048..2047, which is not symmetric: 4096 / 2 = 2048 is cut to
    // 2047, while -4097 / 2 truncates to -2048 and fits. -4098 is the first negative input that
    // needs the limit.
    const struct {
        int16_t in, out;
    } entries[] = {{1024, 512},  {-4096, -2048}, {-3, -1},       {3, 1},        {4095, 2047},
                   {4096, 2047}, {-4097, -2048}, {-4098, -2048}, {32767, 2047}, {-32768, -2048}};
    // 2047 is the largest gain that doubles without being limited, to 4094; 2048 would give 4096
    // and is held at 4095.
    const struct {
        uint16_t in, out;
    } gains[] = {{0, 0}, {1023, 2046}, {2047, 4094}, {2048, 4095}, {4095, 4095}, {65535, 4095}};

    yuvp2_tcc_public_config cfg{};
    // The ten inputs fill elements 0 and 1 and the first two fields of element 2, so each of the
    // four fields is covered.
    for (size_t i = 0; i < std::size(entries); ++i) MaccValue(cfg, i) = entries[i].in;
    for (size_t i = 0; i < std::size(gains); ++i) cfg.gain_pcwl.entries[i] = gains[i].in;
    VelmoZelTCC::B0PrecisionBug_WA(cfg);
    for (size_t i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(MaccValue(cfg, i), entries[i].out) << entries[i].in;
    for (size_t i = 0; i < std::size(gains); ++i)
        EXPECT_EQ(cfg.gain_pcwl.entries[i], gains[i].out) << gains[i].in;
}

// ---------------------------------------------------------------------------------------------------------
// Through the engine, for pipe versions 0 (B0) and 1.
// ---------------------------------------------------------------------------------------------------------

class TccEngine : public ::testing::TestWithParam<ISPPipe::pipe_ver> {
  protected:
    bool B0() const { return GetParam() == ISPPipe::pipe_ver_b0; }

    // An engine without tuning, or with the given parameters of the total colour correction record.
    void Start(const Params* tuned = nullptr) {
        // The old engine was given a raw pointer to the old pipe, and assigning a new pipe
        // destroys the old one. The engine therefore has to go first when a test calls Start more
        // than once.
        engine_.reset();
        pipe_ = std::make_unique<RecordingPipe>(GetParam());
        if (tuned == nullptr) {
            engine_ = std::make_unique<VelmoZelImpl>(pipe_.get(), nullptr, nullptr, b_.Typical(), 0, 0);
            return;
        }
        // The blob is destroyed when Start returns, so a later Run can rely only on what the
        // engine took from it during construction.
        velmozel::testing::TuningBlob blob(velmozel::testing::KernelTuning({{Blocks_TCC, *tuned}}));
        engine_ = std::make_unique<VelmoZelImpl>(pipe_.get(), nullptr, blob.get(), b_.Typical(), 0, 0);
    }
    // The returned reference leads into the record last held by the pipe. A test that compares two
    // frames must copy the first result before it runs the second.
    const yuvp2_tcc_public_config& Run(OrlaZelRuntimeParams rt) {
        engine_->Run(rt);
        return pipe_->last().yuvp2->tcc;
    }
    // What a matrix entry and a gain read after the per-frame steps at hue 0 and no saturation control.
    int16_t Entry(int16_t v) const { return B0() ? static_cast<int16_t>(v / 2) : v; }
    // Limits first and doubles afterwards, as the expected result of both steps. On B0 1023 reads
    // 2046, and gains from 2048 up read 4095; on the other version 1023 stays 1023.
    uint16_t Gain(uint16_t g) const {
        if (g > 4095) g = 4095;
        return B0() ? (g < 2048 ? static_cast<uint16_t>(2 * g) : 4095) : g;
    }

    RuntimeBuilder b_;
    // Declared before the engine so that it is destroyed after it: members are destroyed in
    // reverse order, and the engine was built with a pointer to this pipe.
    std::unique_ptr<RecordingPipe> pipe_;
    std::unique_ptr<VelmoZelImpl> engine_;
};

TEST_P(TccEngine, WithoutTuningTheRecordIsTheDefault) {
    Start();
    const yuvp2_tcc_public_config def = DefaultRecord();
    // The constructor has already handed a record to the pipe, before any Run. The check comes
    // before the dereference below.
    ASSERT_NE(pipe_->last().yuvp2, nullptr);
    const yuvp2_tcc_public_config& reset = pipe_->last().yuvp2->tcc;
    EXPECT_EQ(reset.blend_shift, 3);
    EXPECT_EQ(reset.blend_weight_0, 8);
    // The gain is the plain default for both pipe versions, so the B0 doubling is not yet in the
    // record at this point. It shows only after Run, where Gain(1023) is expected.
    EXPECT_EQ(reset.gain_pcwl.entries[0], 1023);

    const yuvp2_tcc_public_config& cfg = Run(b_.Typical());
    for (const Elem& m : cfg.macc_table.entries) EXPECT_EQ(m, (Elem{Entry(1024), 0, 0, Entry(1024)}));
    for (uint16_t g : cfg.gain_pcwl.entries) EXPECT_EQ(g, Gain(1023));
    EXPECT_EQ(cfg.blend_shift, 3);
    EXPECT_EQ(cfg.blend_weight_0, 8);
    EXPECT_EQ(cfg.blend_weight_1, 0);
    EXPECT_EQ(cfg.tcc_flag, def.tcc_flag);
    EXPECT_EQ(0, std::memcmp(cfg.inv_y_lut.entries, def.inv_y_lut.entries, sizeof(def.inv_y_lut)));
    EXPECT_EQ(0, std::memcmp(cfg.r_sqr_lut.entries, def.r_sqr_lut.entries, sizeof(def.r_sqr_lut)));
}

TEST_P(TccEngine, ControlsDoNotAccumulateAcrossFrames) {
    Start();
    OrlaZelRuntimeParams rt = b_.Typical();
    rt.manual_hue = 20;
    rt.manual_saturation = 40;
    rt.effects = effect_blue | effect_skin_low | effect_saturate;
    // A copy, not a reference: the next Run may change the record in the pipe, and the comparison
    // would then set a frame against itself.
    const yuvp2_tcc_public_config first = Run(rt);
    const yuvp2_tcc_public_config& second = Run(rt);
    EXPECT_EQ(0, std::memcmp(&first, &second, sizeof(first)));
    // Guards the comparison above, which would also hold if the controls did nothing. Element 0 is
    // in the blue effect's table and is rotated by the hue as well.
    EXPECT_NE(first.macc_table.entries[0], (Elem{Entry(1024), 0, 0, Entry(1024)}));
}

// The tuned tables: a gain ramp 8 i (0..2056) and matrices that stay unchanged at hue 0.
std::vector<double> TunedGains() {
    // The ramp crosses the point where doubling reaches the limit: on B0 entry 255 (2040) reads
    // 4080, and entry 256 (2048) reads 4095.
    std::vector<double> g(VelmoZelTCC::kGainEntries);
    for (size_t i = 0; i < g.size(); ++i) g[i] = 8.0 * static_cast<double>(i);
    return g;
}
// Element 3, for example, is (928, 48, 24, 1000). The values differ between elements, so a shifted
// or transposed table is noticed. None is negative, so the half added at hue 0 is truncated away
// again and Entry can predict the result by halving alone.
std::vector<double> TunedMacc() {
    std::vector<double> m;
    for (int e = 0; e < VelmoZelTCC::kMaccElements; ++e) {
        for (int v : {1024 - 32 * e, 16 * e, 8 * e, 1000}) m.push_back(v);
    }
    return m;
}

struct CascadeCase {
    const char* name;
    // Which of the three parameters are put into the tuning. The flags tuned_gains and tuned_macc
    // below tell which of them are expected to take effect, which is not the same thing.
    bool gains, macc, blend;
    // The stored blend value. Evaluation adds one half and truncates, so a stored -5 evaluates to v = -4 and
    // -129 (stored in 16 bits) to v = -128.
    int blend_value;
    // Expected: which tables come from tuning, and the three blend fields.
    bool tuned_gains, tuned_macc;
    uint8_t shift, w0, w1;
};

// A suite of its own on the same fixture, so it uses Start, Run, Entry and Gain unchanged.
class TccCascade : public TccEngine {};

TEST_P(TccCascade, FollowsTheCascade) {
    // Each table counts only if the one before it was found: without gains the tuned matrices and
    // blend are ignored, and without matrices the blend is. For v of 0 or more the expected fields
    // are shift 3 and weights v and 8 - v; for negative v they are shift 4 and weights 0 and 16 +
    // v. The weights are unsigned 8-bit fields, so 8 - 100 = -92 reads 164 and 16 - 128 = -112
    // reads 144.
    const CascadeCase cases[] = {
        {"AllThree", true, true, true, -5, true, true, 4, 0, 12},
        {"BlendZero", true, true, true, 0, true, true, 3, 0, 8},
        {"BlendMinus128", true, true, true, -129, true, true, 4, 0, 144},
        {"BlendHundred", true, true, true, 100, true, true, 3, 100, 164},
        {"NoBlend", true, true, false, 0, true, true, 3, 8, 0},
        {"NoMatrices", true, false, true, -5, true, false, 3, 8, 0},
        {"NoGains", false, true, true, -5, false, false, 3, 8, 0},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Params params;
        if (c.macc) params.push_back(Constant(VelmoZelTCC::kParamMacc, Type_s16, TunedMacc()));
        if (c.gains) params.push_back(Constant(VelmoZelTCC::kParamGain, Type_u16, TunedGains()));
        if (c.blend) params.push_back(Constant(VelmoZelTCC::kParamBlend, Type_s16, {double(c.blend_value)}));
        Start(&params);
        // The copy is needed because MaccValue takes a record it may modify, while Run returns a
        // constant one.
        yuvp2_tcc_public_config cfg = Run(b_.Typical());

        const std::vector<double> gains = TunedGains();
        for (int i = 0; i < VelmoZelTCC::kGainEntries; ++i) {
            const uint16_t g = c.tuned_gains ? static_cast<uint16_t>(gains[i]) : 1023;
            // ASSERT leaves the whole test at the first mismatch, so one wrong table does not
            // print a failure for each entry, but the cases after it are not run either.
            ASSERT_EQ(cfg.gain_pcwl.entries[i], Gain(g)) << "gain " << i;
        }
        const std::vector<double> macc = TunedMacc();
        for (int i = 0; i < VelmoZelTCC::kMaccValues; ++i) {
            // Without tuned matrices the identity is expected: 1024 at positions a and d of an
            // element, 0 at b and c.
            const int16_t v =
                c.tuned_macc ? static_cast<int16_t>(macc[i]) : (i % 4 == 0 || i % 4 == 3 ? 1024 : 0);
            ASSERT_EQ(MaccValue(cfg, i), Entry(v)) << "matrix value " << i;
        }
        // The blend fields are expected as listed for both pipe versions; the B0 rescaling
        // concerns only matrices and gains.
        EXPECT_EQ(cfg.blend_shift, c.shift);
        EXPECT_EQ(cfg.blend_weight_0, c.w0);
        EXPECT_EQ(cfg.blend_weight_1, c.w1);
    }
}

TEST_P(TccEngine, ExtremeTuningStaysInRange) {
    for (double gain : {4095.0, 65535.0}) {
        SCOPED_TRACE(gain);
        std::vector<double> macc;
        // A period of three against four fields per element moves the negative value around:
        // element 0 has it in a and d, element 1 in c, element 2 in b.
        for (int i = 0; i < VelmoZelTCC::kMaccValues; ++i) macc.push_back(i % 3 == 0 ? -32768.0 : 32767.0);
        const Params params = {
            Constant(VelmoZelTCC::kParamGain, Type_u16, std::vector<double>(VelmoZelTCC::kGainEntries, gain)),
            Constant(VelmoZelTCC::kParamMacc, Type_s16, macc),
            Constant(VelmoZelTCC::kParamBlend, Type_s8, {127})};
        Start(&params);
        color_params color{};
        // The infinite factor survives the manual control and the offset-free path, so each
        // positive gain must end exactly at the limit checked below.
        color.saturation_factor = kInf;
        OrlaZelRuntimeParams rt = b_.Typical();
        rt.color_params = &color;
        rt.manual_hue = -77;
        rt.manual_saturation = 127;
        rt.effects = 0x7ff;
        const yuvp2_tcc_public_config& cfg = Run(rt);
        // The B0 bounds are those of the rescaling step, which halves entries already limited to
        // 4095 in magnitude.
        const int low = B0() ? -2048 : -4095;
        const int high = B0() ? 2047 : 4095;
        for (const Elem& e : cfg.macc_table.entries) {
            for (int16_t v : {e.a, e.b, e.c, e.d}) {
                EXPECT_GE(v, low);
                EXPECT_LE(v, high);
            }
        }
        for (uint16_t g : cfg.gain_pcwl.entries) EXPECT_EQ(g, 4095);
    }
}

INSTANTIATE_TEST_SUITE_P(PipeVersions, TccEngine,
                         ::testing::Values(ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0));
// The derived suite does not inherit the instantiation above; without this one its test would not
// run for either version.
INSTANTIATE_TEST_SUITE_P(PipeVersions, TccCascade,
                         ::testing::Values(ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0));

}  // namespace
