// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/gamma.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "defaults/zel_defaults.h"
#include "tuning/conversions.h"
#include "velmozel/effects.h"

// clang-format off
const uint16_t gamma_x_axis[256] = {
    // 16 x (i + 1)
    16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256,
    272, 288, 304, 320, 336, 352, 368, 384, 400, 416, 432, 448, 464, 480, 496, 512,
    528, 544, 560, 576, 592, 608, 624, 640, 656, 672, 688, 704, 720, 736, 752, 768,
    784, 800, 816, 832, 848, 864, 880, 896, 912, 928, 944, 960, 976, 992, 1008, 1024,
    1040, 1056, 1072, 1088, 1104, 1120, 1136, 1152, 1168, 1184, 1200, 1216, 1232, 1248, 1264, 1280,
    1296, 1312, 1328, 1344, 1360, 1376, 1392, 1408, 1424, 1440, 1456, 1472, 1488, 1504, 1520, 1536,
    1552, 1568, 1584, 1600, 1616, 1632, 1648, 1664, 1680, 1696, 1712, 1728, 1744, 1760, 1776, 1792,
    1808, 1824, 1840, 1856, 1872, 1888, 1904, 1920, 1936, 1952, 1968, 1984, 2000, 2016, 2032, 2048,
    // 2048 + 32 x (i - 127)
    2080, 2112, 2144, 2176, 2208, 2240, 2272, 2304, 2336, 2368, 2400, 2432, 2464, 2496, 2528, 2560,
    2592, 2624, 2656, 2688, 2720, 2752, 2784, 2816, 2848, 2880, 2912, 2944, 2976, 3008, 3040, 3072,
    3104, 3136, 3168, 3200, 3232, 3264, 3296, 3328, 3360, 3392, 3424, 3456, 3488, 3520, 3552, 3584,
    3616, 3648, 3680, 3712, 3744, 3776, 3808, 3840, 3872, 3904, 3936, 3968, 4000, 4032, 4064, 4096,
    // 4096 + 64 x (i - 191), then 8191
    4160, 4224, 4288, 4352, 4416, 4480, 4544, 4608, 4672, 4736, 4800, 4864, 4928, 4992, 5056, 5120,
    5184, 5248, 5312, 5376, 5440, 5504, 5568, 5632, 5696, 5760, 5824, 5888, 5952, 6016, 6080, 6144,
    6208, 6272, 6336, 6400, 6464, 6528, 6592, 6656, 6720, 6784, 6848, 6912, 6976, 7040, 7104, 7168,
    7232, 7296, 7360, 7424, 7488, 7552, 7616, 7680, 7744, 7808, 7872, 7936, 8000, 8064, 8128, 8191,
};
// clang-format on

namespace {

constexpr int kEntries = 256;
constexpr uint16_t kMaxValue = 8191;
// The resampling assumes the tone curve's samples are evenly spaced over the 8192 input values, at least one
// sample per step; longer curves would make the step width 0.
constexpr uint32_t kMaxToneCurveSamples = 8192;

// Widen to double, add one half, truncate, keep the low 16 bits.
uint16_t AddHalfLow16(float v) {
    return static_cast<uint16_t>(velmozel::AddHalfTruncate<int32_t>(static_cast<double>(v)));
}

// The tone curve of the runtime record when it can be resampled: present, with 1..8192 samples.
const tone_curves* UsableToneCurve(const OrlaZelRuntimeParams& rt) {
    const tone_curves* tc = rt.tone_curves;
    if (tc == nullptr || tc->gamma_lut == nullptr) return nullptr;
    const uint32_t n = static_cast<uint32_t>(tc->gamma_lut_size);
    if (n == 0 || n > kMaxToneCurveSamples) return nullptr;
    return tc;
}

// The tone curve, sampled at n evenly spaced points of the 13-bit input range, read at the 256 input
// positions and normalised so that its last sample maps to 8191.
void ResampleToneCurve(const tone_curves& tc, uint16_t* lut) {
    const uint32_t n = static_cast<uint32_t>(tc.gamma_lut_size);
    const float* g = tc.gamma_lut;
    const uint32_t step = 8192u / n;
    const float last = g[n - 1];
    const float scale = 8191.0f / last;
    // Three passes over the entries, so that the first and the last become vector instructions. First each
    // input position x: the sample k = x / step before it, and the fraction r / step of the way to the next
    // (r = x % step). The quotient is the truncated single-precision one, which is exact here: x < 2^24, so
    // a quotient that is not an integer lies further from the next integer (at least 1 / step) than its
    // rounding error (under x / step * 2^-24).
    uint32_t k[kEntries];
    float f[kEntries];
    for (int i = 0; i < kEntries; ++i) {
        const uint32_t x = gamma_x_axis[i];
        k[i] = static_cast<uint32_t>(static_cast<float>(x) / static_cast<float>(step));
        const uint32_t r = x - k[i] * step;
        f[i] = static_cast<float>(r) / static_cast<float>(step);
    }
    // The curve between samples k and k + 1, or its last sample from the last step on.
    float v[kEntries];
    for (int i = 0; i < kEntries; ++i)
        v[i] = k[i] < n - 1 ? (1.0f - f[i]) * g[k[i]] + f[i] * g[k[i] + 1] : last;
    // Scaled, one half added in double, truncated, and limited to [0, 8191].
    for (int i = 0; i < kEntries; ++i)
        lut[i] = velmozel::TruncateClamped<uint16_t>(static_cast<double>(v[i] * scale) + 0.5, 0, kMaxValue);
    lut[kEntries - 1] = kMaxValue;
}

}  // namespace

void threshhold_gamma(uint16_t threshold, uint16_t* lut) {
    for (int i = 0; i < kEntries; ++i) lut[i] = gamma_x_axis[i] >= threshold ? kMaxValue : 0;
}

void compute_brightness_contrast(int8_t brightness, int8_t contrast, const uint16_t* in, uint16_t* out,
                                 int count) {
    // Brightness exponent: 0.5 (brightness 127) to 2.5 (brightness -128).
    float pb = 1.0f;
    if (brightness > 0) pb = 1.0f - 0.5f * brightness / 127.0f;
    if (brightness < 0) pb = 1.0f - 1.5f * brightness * 0.0078125f;

    uint16_t m = 0;
    for (int i = 0; i < count; ++i)
        if (in[i] > m) m = in[i];
    const int h = m / 2;

    // Contrast exponent: 0.5 (contrast -128) to 2.5 (contrast 127).
    float pc = 1.0f;
    if (contrast < 0) pc = 1.0f + 0.5f * contrast * 0.0078125f;
    if (contrast > 0) pc = 1.0f + 1.5f * contrast / 127.0f;

    const float G = powf(static_cast<float>(h), pc);
    const float R = powf(static_cast<float>(m - h), pc);
    const float inv = m != 0 ? 1.0f / m : 0.0f;

    for (int i = 0; i < count; ++i) {
        // Brightness: a power curve normalised to the curve's own maximum.
        const int v = AddHalfLow16(powf(in[i] * inv, pb) * m);
        // Contrast: an S-curve around h.
        float result;
        if (v > h)
            result = m + (static_cast<float>(h - m) / R) * powf(static_cast<float>(std::abs(v - m)), pc);
        else
            result = (static_cast<float>(h) / G) * powf(static_cast<float>(v), pc);
        out[i] = AddHalfLow16(result);
    }
}

VelmoZelgamma::VelmoZelgamma(gamma_corr_public_config* cfg) : cfg_(cfg) {}

void VelmoZelgamma::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults,
                          zel_output* out, xo_cp_output*) {
    if (cfg_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    cfg_->enable = 1;
    CalcStaticSCGammaParameters(defaults, *cfg_);
    saved_config_ = *cfg_;
}

void VelmoZelgamma::Configure(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                              zel_output* out, xo_cp_output*) {
    if (cfg_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    cfg_->enable = 1;
    uint16_t table[kEntries] = {};

    // Base curve: identity, the 3A tone curve, or the default curve.
    int count = 0;
    if (rt.linear_gamma != 0) {
        std::memcpy(table, gamma_x_axis, sizeof(table));
    } else if (!CalcDynamicGamma(rt, table, count)) {
        gamma_corr_public_config def;
        defaults.GetGamma(&def);
        std::memcpy(table, def.lut, sizeof(table));
    }

    // For the account of the frame: the curve as it would stand without the effect and the manual controls.
    const bool effect = (rt.effects & effect_black_white) && rt.color_params != nullptr;
    const bool manual = rt.manual_brightness != 0 || rt.manual_contrast != 0;
    std::optional<AccountedChange> change;
    if ((effect || manual) && Recorder() != nullptr) {
        static_assert(sizeof(account_base_) == sizeof(cfg_->lut), "the curve");
        for (int i = 0; i < kEntries; ++i) account_base_[i] = table[i] > kMaxValue ? kMaxValue : table[i];
        change.emplace(Recorder(), cfg_->lut, account_base_,
                       manual ? velmozel::ChangeCause::kManualControl : velmozel::ChangeCause::kEffect,
                       !manual  ? "the black-and-white effect: the curve thresholded at its threshold"
                       : effect ? "the black-and-white effect, then the manual brightness and contrast"
                                : "the manual brightness and contrast");
    }

    // The black-and-white effect replaces the base curve. Its threshold comes with the colour values; without
    // them the effect leaves the curve alone.
    if (effect) {
        const float t = rt.color_params->effect_threshold * 8191.0f;
        const uint16_t threshold = static_cast<uint16_t>(velmozel::Truncate<int32_t>(t));
        threshhold_gamma(threshold, table);
    }

    if (manual) compute_brightness_contrast(rt.manual_brightness, rt.manual_contrast, table, table, kEntries);

    for (int i = 0; i < kEntries; ++i) cfg_->lut[i] = table[i] > kMaxValue ? kMaxValue : table[i];
}

bool VelmoZelgamma::CalcStaticSCGammaParameters(Zel_Defaults& defaults, gamma_corr_public_config& cfg) {
    gamma_corr_public_config def;
    defaults.GetGamma(&def);
    std::memcpy(cfg.lut, def.lut, sizeof(cfg.lut));
    return true;
}

bool VelmoZelgamma::CalcDynamicGamma(OrlaZelRuntimeParams rt, uint16_t* lut, int& count) {
    count = kEntries;
    const tone_curves* tc = UsableToneCurve(rt);
    if (tc == nullptr) return false;
    ResampleToneCurve(*tc, lut);
    return true;
}

bool VelmoZelgamma::CopyGammaConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
