// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/tcc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"
#include "velmozel/effects.h"

namespace {

// A multiplier [[t0, t1], [t2, t3]] for each of the sixteen chroma sectors.
struct MaccTable {
    float t[VelmoZelTCC::kMaccElements][4];
};

// One listed element of a multiplier table.
struct MaccTableElement {
    int index;
    float t0, t1, t2, t3;
};

// A table that holds the listed elements and the identity everywhere else.
template <size_t N>
constexpr MaccTable MakeMaccTable(const MaccTableElement (&listed)[N]) {
    // Value-initialised, so the off-diagonal values are already 0 and only the diagonal has to be
    // set for the identity.
    MaccTable table{};
    for (auto& t : table.t) {
        t[0] = 1.0f;
        t[3] = 1.0f;
    }
    // A listed element replaces all four values, and the last one wins if an index is repeated.
    // The tables below are built at compile time, so an index outside 0..15 fails to compile.
    for (const MaccTableElement& e : listed) {
        table.t[e.index][0] = e.t0;
        table.t[e.index][1] = e.t1;
        table.t[e.index][2] = e.t2;
        table.t[e.index][3] = e.t3;
    }
    return table;
}

// Blue covers sectors 0 and 12 to 15, green 7 to 11 and the skin tables 4 to 7. Sectors 1 to 3
// stay at the identity in all five tables, and sector 7 is shared by green and skin.
constexpr MaccTableElement kBlue[] = {{0, 1.1875f, -0.375f, 0.0f, 1.0f},
                                      {12, 1.1875f, 0.0f, -0.375f, 1.0f},
                                      {13, 1.5625f, 0.1875f, -0.375f, 1.0f},
                                      {14, 1.375f, 0.0f, 0.0f, 1.375f},
                                      {15, 1.1875f, -0.375f, 0.0f, 1.375f}};
constexpr MaccTableElement kGreen[] = {{7, 1.25f, 0.5f, 0.0f, 1.0f},
                                       {8, 1.25f, 0.5f, 0.0f, 1.5f},
                                       {9, 1.5f, 0.0f, 0.0f, 1.5f},
                                       {10, 1.75f, -0.25f, 0.5f, 1.0f},
                                       {11, 1.25f, 0.0f, 0.5f, 1.0f}};
constexpr MaccTableElement kSkinLow[] = {{4, 0.875f, 0.0f, 0.25f, 1.0f},
                                         {5, 0.625f, -0.125f, 0.25f, 1.0f},
                                         {6, 1.0f, 0.25f, -0.125f, 0.625f},
                                         {7, 1.0f, 0.25f, 0.0f, 0.875f}};
constexpr MaccTableElement kSkinMedium[] = {{4, 0.625f, 0.0f, 0.75f, 1.0f},
                                            {5, 0.375f, -0.125f, 0.25f, 0.75f},
                                            {6, 0.75f, 0.25f, -0.125f, 0.375f},
                                            {7, 1.0f, 0.75f, 0.0f, 0.625f}};
constexpr MaccTableElement kSkinHigh[] = {{4, 0.5f, 0.0f, 1.0f, 1.0f},
                                          {5, 0.0f, -0.25f, 0.5f, 0.75f},
                                          {6, 0.75f, 0.5f, -0.25f, 0.0f},
                                          {7, 1.0f, 1.0f, 0.0f, 0.5f}};

constexpr MaccTable BlueMaccTable = MakeMaccTable(kBlue);
constexpr MaccTable GreenMaccTable = MakeMaccTable(kGreen);
constexpr MaccTable SkinLowMaccTable = MakeMaccTable(kSkinLow);
constexpr MaccTable SkinMediumMaccTable = MakeMaccTable(kSkinMedium);
constexpr MaccTable SkinHighMaccTable = MakeMaccTable(kSkinHigh);

// The effect bits that act on chroma sectors, in the order they apply.
struct SectorEffect {
    uint32_t bit;
    const MaccTable& table;
};
// The order matters where tables overlap, because matrix products do not commute and each step
// truncates. With green and a skin bit both set, sector 7 becomes skin x (green x M).
const SectorEffect kSectorEffects[] = {
    {effect_blue, BlueMaccTable},          {effect_green, GreenMaccTable},
    {effect_skin_low, SkinLowMaccTable},   {effect_skin_medium, SkinMediumMaccTable},
    {effect_skin_high, SkinHighMaccTable},
};

constexpr int8_t kDefaultBlend = 8;
// Descriptive text for the recorder that nothing evaluates; keep it in step with the branches in
// CalcDynamicDomainParams.
constexpr const char* kBlendRule =
    "from the blend v (parameter 3; 8 without it): blend_shift, blend_weight_0, blend_weight_1 = 3, v, 8 - v "
    "for v >= 0, else 4, 0, v + 16";

// Every element M of the table becomes T x M, in single precision, truncated and saturated to 16 bits.
void MultiplyMaccTable(yuvp2_tcc_macc_table_public_config& macc, const MaccTable& table) {
    for (int e = 0; e < VelmoZelTCC::kMaccElements; ++e) {
        yuvp2_tcc_macc_elem_public_config& m = macc.entries[e];
        const float* t = table.t[e];
        // Copies of the old values, since a and b are overwritten before c and d are computed from
        // them. For green sector 10 with a = 1000 and c = 200, the new a is 1750 - 50 = 1700 and
        // the new c is 500 + 200 = 700; using the new a would give 1050.
        const float a = m.a, b = m.b, c = m.c, d = m.d;
        m.a = velmozel::Truncate<int16_t>(t[0] * a + t[1] * c);
        m.b = velmozel::Truncate<int16_t>(t[0] * b + t[1] * d);
        m.c = velmozel::Truncate<int16_t>(t[2] * a + t[3] * c);
        m.d = velmozel::Truncate<int16_t>(t[2] * b + t[3] * d);
    }
}

// One entry of the hue rotation: limited to -4096..4095, then 0.5 added in double precision and truncated.
int16_t HueEntry(float v) {
    // The limit comes before the half is added, so the top value 4095 becomes 4095.5 and still
    // truncates to 4095.
    return velmozel::AddHalfTruncate<int16_t>(static_cast<double>(velmozel::Clamp(v, -4096.0f, 4095.0f)));
}

}  // namespace

VelmoZelTCC::VelmoZelTCC(yuvp2_tcc_public_config* cfg) : cfg_(cfg), saved_config_() {}

VelmoZelTCC::~VelmoZelTCC() = default;

void VelmoZelTCC::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                        xo_cp_output*) {
    CalcStaticTCCConfig(defaults);
    // Saves the record in its static state; Configure does not repeat this, so the copy does not
    // follow the per-frame changes.
    CopyTCCConfig();
}

void VelmoZelTCC::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output*, xo_cp_output*) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    // Must come first: it rebuilds gains and matrices from tuning or defaults. The hue and
    // saturation steps then multiply in place, and without the rebuild their effect would add up
    // from frame to frame.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);
    ApplyManualHue(*cfg_, rt, Recorder());
    {
        AccountedChange change(Recorder(), cfg_->gain_pcwl, velmozel::ChangeCause::kManualControl,
                               "scaled by the saturation: color_params.saturation_factor, manual_saturation, "
                               "awb_results.saturation_offset and the saturate effect");
        ApplyManualSaturation(*cfg_, rt);
    }
    // Comes last because doubling saturates. A gain of 3000 at saturation 0.5 becomes 1500 and
    // then 3000 again; doubled first it would stop at 4095 and end at 2048. Without a pipe the
    // step is skipped.
    if (params.pipe != nullptr && params.pipe->GetPipeVer() == ISPPipe::pipe_ver_b0) {
        AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kComputed,
                               "pipe version 0: the matrices halved and the gains doubled");
        B0PrecisionBug_WA(*cfg_);
    }
}

bool VelmoZelTCC::CalcStaticTCCConfig(Zel_Defaults& defaults) {
    yuvp2_tcc_public_config d;
    defaults.GetTcc(&d);
    defaults.Getyuvp2_tcc_inv_y_lut_entries(cfg_->inv_y_lut.entries);
    defaults.GetYuvp2_tcc_r_sqr_lut_entries(cfg_->r_sqr_lut.entries);
    defaults.GetYuvp2_tcc_gain_pcwl_entries(cfg_->gain_pcwl.entries);
    cfg_->tcc_flag = d.tcc_flag;
    defaults.GetYuvp2_tcc_macc_table_entries(cfg_->macc_table.entries);
    // The same shift and first weight that the default blend of 8 produces in
    // CalcDynamicDomainParams.
    cfg_->blend_shift = 3;
    cfg_->blend_weight_0 = 8;
    return true;
}

bool VelmoZelTCC::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    // The gains, then the matrices (only when the gains were tuned), each over its default, so that a
    // parameter delivering fewer values than the table holds leaves the rest of the table at its default
    // rather than at the last frame's result; then the blend (only when the matrices were tuned).
    yuvp2_tcc_public_config d;
    defaults.GetTcc(&d);
    TunedReads reads(Frame(), TunedReader::kTcc, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d);
    int8_t v = kDefaultBlend;
    // Kept apart from v because 0 is a valid tuned blend: the outcome of the read, not the value,
    // decides whether the default of 8 is replaced.
    int8_t blend = 0;
    if (reads.Read(kParamBlend, blend) == ReadOutcome::kTuned) v = blend;

    // Blend weights in 8-bit arithmetic: v = 8 gives 3, 8, 0.
    const auto change =
        AccountedChange::Fields(Recorder(), cfg_->blend_shift, cfg_->blend_weight_1,
                                velmozel::ChangeCause::kComputed, kBlendRule, {}, {kParamBlend});
    // For v in 0..8 the two weights add up to 8, which is 1 << blend_shift; v = 5 gives 5 and 3.
    if (v >= 0) {
        cfg_->blend_shift = 3;
        cfg_->blend_weight_0 = static_cast<uint8_t>(v);
        cfg_->blend_weight_1 = static_cast<uint8_t>(8 - v);
    } else {
        // For v from -16 to -1 the second weight runs from 0 to 15; v = -4 gives shift 4 and
        // weights 0 and 12.
        cfg_->blend_shift = 4;
        cfg_->blend_weight_0 = 0;
        cfg_->blend_weight_1 = static_cast<uint8_t>(v + 16);
    }
    return true;
}

void VelmoZelTCC::ApplyManualHue(yuvp2_tcc_public_config& cfg, OrlaZelRuntimeParams const& rt,
                                 FrameRecorder* recorder) {
    {
        AccountedChange change(recorder, cfg.macc_table, velmozel::ChangeCause::kEffect,
                               "the blue, green and skin effects: their sector matrices");
        for (const SectorEffect& effect : kSectorEffects) {
            if ((rt.effects & effect.bit) != 0) MultiplyMaccTable(cfg.macc_table, effect.table);
        }
    }

    AccountedChange change(recorder, cfg.macc_table, velmozel::ChangeCause::kManualControl,
                           "rotated by the manual hue, each entry limited to -4096..4095");
    float r[4];
    // The rotation multiplies from the left, after the sector effects. At hue 0 it is the
    // identity, yet the loop still limits the entries: 5000 becomes 4095.
    CreateHueMatrix(rt.manual_hue, r);
    for (yuvp2_tcc_macc_elem_public_config& m : cfg.macc_table.entries) {
        const float a = m.a, b = m.b, c = m.c, d = m.d;
        m.a = HueEntry(r[0] * a + r[1] * c);
        m.b = HueEntry(r[0] * b + r[1] * d);
        m.c = HueEntry(r[2] * a + r[3] * c);
        m.d = HueEntry(r[2] * b + r[3] * d);
    }
}

void VelmoZelTCC::CreateHueMatrix(int8_t hue, float* m) {
    const float h = static_cast<float>(hue);
    // Each sign has its own divisor, 128 or 127, so both ends of the int8_t range reach a full
    // half turn. Hue -64 gives about -1.5708, and so a matrix close to [0, 1, -1, 0].
    const float angle = (hue < 0 ? h * 0.0078125f : h / 127.0f) * 3.1416f;
    const float c = cosf(angle);
    const float s = sinf(angle);
    m[0] = c;
    m[1] = -s;
    m[2] = s;
    m[3] = c;
}

void VelmoZelTCC::compute_saturation_factor(OrlaZelRuntimeParams const& rt, float* factor) {
    // The steps depend on their order. A positive colour factor replaces the incoming one, manual
    // saturation scales it, the AWB offset is subtracted with a floor of 0, and the effect scales
    // last. Factor 1.2 with manual saturation -64 gives 0.6, an offset of 0.1 leaves 0.5, and the
    // saturate effect makes it 0.75.
    float f = *factor;
    if (rt.color_params != nullptr && rt.color_params->saturation_factor > 0.0f) {
        f = rt.color_params->saturation_factor;
    }
    const int s = rt.manual_saturation;
    // The negative side runs down to a multiplier of 0 at -128, the positive side up to 5 at 127;
    // 0 leaves the factor alone.
    if (s < 0) {
        f = f * (1.0f + static_cast<float>(s) * 0.0078125f);
    } else if (s > 0) {
        f = f * (1.0f + static_cast<float>(s) * 4.0f / 127.0f);
    }
    if (rt.awb_results != nullptr && rt.awb_results->saturation_offset > 0.0f) {
        f = std::max(f - rt.awb_results->saturation_offset, 0.0f);
    }
    if ((rt.effects & effect_saturate) != 0) f = f * 1.5f;
    *factor = f;
}

void VelmoZelTCC::ApplyManualSaturation(yuvp2_tcc_public_config& cfg, OrlaZelRuntimeParams const& rt) {
    float f = 1.0f;
    compute_saturation_factor(rt, &f);
    for (uint16_t& g : cfg.gain_pcwl.entries) {
        // Starting from 1.0 without a colour factor, the multiplier is at most 5 x 1.5 = 7.5, so a
        // gain of 4095 gives about 30713 and still fits in 16 bits.
        const float scaled = static_cast<float>(g) * f;
        // Only the low 16 bits of the rounded product are kept, then the gain is limited.
        const uint16_t low =
            static_cast<uint16_t>(velmozel::AddHalfTruncate<int32_t>(static_cast<double>(scaled)));
        g = std::min(low, kMaxGain);
    }
}

void VelmoZelTCC::B0PrecisionBug_WA(yuvp2_tcc_public_config& cfg) {
    for (yuvp2_tcc_macc_elem_public_config& m : cfg.macc_table.entries) {
        // Integer division drops the fraction towards zero, so -5 becomes -2. Entries already
        // limited by ApplyManualHue fit the range after halving; the clamp matters for tables from
        // other callers.
        for (int16_t* v : {&m.a, &m.b, &m.c, &m.d})
            *v = static_cast<int16_t>(velmozel::Clamp(*v / 2, -2048, 2047));
    }
    // Offsets the halved matrices, as (M / 2) x 2g equals M x g apart from rounding. This holds up
    // to a gain of 2047, which becomes 4094; from 2048 on the result stays at 4095.
    for (uint16_t& g : cfg.gain_pcwl.entries) g = g < 2048 ? static_cast<uint16_t>(2 * g) : kMaxGain;
}

bool VelmoZelTCC::CopyTCCConfig() {
    // Without a record the saved copy keeps its earlier contents and the caller gets false.
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
