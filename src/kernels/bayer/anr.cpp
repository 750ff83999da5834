// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/anr.h"

#include <algorithm>
#include <cstdint>

#include "defaults/zel_defaults.h"
#include "interp/conversions.h"
#include "kernels/tuned_params.h"

namespace {

using velmozel::AddHalfTruncate;
using velmozel::Log2f;
using velmozel::RoundHalfAway;

using WeightGetter = void (Zel_Defaults::*)(short*) const;

// One colour weight table of a plane: its tuning parameter, its place in the record and its default getter.
struct WeightTable {
    int param_id;
    // Points into the plane's own array, so a getter or a tuned read through it fills the record
    // directly. The entry is valid only as long as that plane.
    int16_t* table;
    WeightGetter getter;
};

// The four colour weight tables of plane k, in the order they are evaluated: R, B, GR, GB. Plane k reads
// parameters 42 + 4k (GR), 43 + 4k (R), 44 + 4k (B) and 45 + 4k (GB).
void PlaneWeightTables(anr_transform_plane_public_config& plane, int k, WeightTable out[4]) {
    // k picks the row, so it must be 0 to 2. The columns follow the order of `out`, not the order
    // of the parameter ids.
    static const WeightGetter kGetters[3][4] = {
        {&Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_R,
         &Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_B,
         &Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_GR,
         &Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_GB},
        {&Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_R,
         &Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_B,
         &Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_GR,
         &Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_GB},
        {&Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_R,
         &Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_B,
         &Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_GR,
         &Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_GB},
    };
    // Plane 1 starts at 46, giving GR 46, R 47, B 48 and GB 49. The last id used is 53, for GB of
    // plane 2.
    const int first = 42 + 4 * k;
    out[0] = WeightTable{first + 1, plane.color_reg_w_R, kGetters[k][0]};
    out[1] = WeightTable{first + 2, plane.color_reg_w_B, kGetters[k][1]};
    out[2] = WeightTable{first, plane.color_reg_w_GR, kGetters[k][2]};
    out[3] = WeightTable{first + 3, plane.color_reg_w_GB, kGetters[k][3]};
}

constexpr int kPyramidParam = 41;
constexpr int kTuned0Param = 0;
constexpr int kBetaScaleParam = 38;
// Plane k: plane_param[i] from parameter 1 + 8k + i, beta[i] from parameter 25 + 4k + i.
constexpr int kPlaneParamFirst = 1;
constexpr int kBetaFirst = 25;

// Largest value of a squared centre distance.
constexpr uint32_t kMaxCenterSqr = 16777215;

}  // namespace

VelmoZelANR::VelmoZelANR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_anr_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    // The record stays the caller's: cfg_ only points to it and `out` is handed the same pointer,
    // so it has to outlive both uses. Running Reset here puts defaults in the record before the
    // first Configure; inside a constructor the call resolves to this class's own Reset.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelANR::~VelmoZelANR() = default;

void VelmoZelANR::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                        zel_output* out, xo_cp_output*) {
    // The defaults are written with or without a resolution. Without one the centre fields keep
    // what they held and `out` gets null, yet copy_ is still refreshed below.
    CalcStaticANRConfig(defaults);
    if (rt.resolution != nullptr) {
        CalcCroppingParameters(rt);
        out->anr = cfg_;
    } else {
        out->anr = nullptr;
    }
    CopyAnrConfig();
}

void VelmoZelANR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    // Runs before the resolution check, so the tuned fields change even on a frame that is not
    // handed over; copy_ is then left as it was.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    if (rt.resolution != nullptr) {
        CalcCroppingParameters(rt);
        out->anr = cfg_;
        CopyAnrConfig();
    } else {
        out->anr = nullptr;
    }
}

bool VelmoZelANR::CalcStaticANRConfig(Zel_Defaults& defaults) {
    xo_css_m7_anr_kernel_config d;
    defaults.GetAnr(&d);
    xo_css_m7_anr_kernel_config& c = *cfg_;

    // The pyramid and the weight tables have getters of their own, so they are filled straight
    // into the record instead of being copied from d.
    defaults.GetAnr_stitch_pyramid_reg(c.pyramid_reg);
    c.tuned_0 = d.tuned_0;
    c.beta_scale = d.beta_scale;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 8; ++i) c.transform[k].plane_param[i] = d.transform[k].plane_param[i];
        for (int i = 0; i < 4; ++i) c.transform[k].beta[i] = d.transform[k].beta[i];
    }
    for (int k = 0; k < 3; ++k) {
        WeightTable tables[4];
        PlaneWeightTables(c.transform[k], k, tables);
        for (const WeightTable& t : tables) (defaults.*t.getter)(t.table);
    }
    CalculateBetaCoefficient();
    return true;
}

bool VelmoZelANR::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_m7_anr_kernel_config d;
    defaults.GetAnr(&d);
    xo_css_m7_anr_kernel_config& c = *cfg_;

    // A scalar field: the tuned value, else the same field of the default record.
    auto scalar = [&](int param_id, int16_t& field, int16_t fallback) {
        const Type type = TunedRead(TunedReader::kAnr, param_id, sizeof(field)).type;
        // The fallback overwrites the previous frame's value, so a parameter that cannot be read
        // does not leave a stale number in the record.
        if (!CalcANRDomain(cpffs, machines, param_id, rt, use_ind, type, &field, sizeof(field))) {
            field = fallback;
        }
    };

    const Type pyramid_type = TunedRead(TunedReader::kAnr, kPyramidParam, sizeof(c.pyramid_reg)).type;
    if (!CalcANRDomain(cpffs, machines, kPyramidParam, rt, use_ind, pyramid_type, c.pyramid_reg,
                       sizeof(c.pyramid_reg))) {
        defaults.GetAnr_stitch_pyramid_reg(c.pyramid_reg);
    }
    scalar(kTuned0Param, c.tuned_0, d.tuned_0);
    scalar(kBetaScaleParam, c.beta_scale, d.beta_scale);

    for (int k = 0; k < 3; ++k) {
        anr_transform_plane_public_config& p = c.transform[k];
        const anr_transform_plane_public_config& dp = d.transform[k];
        // Plane 1 with i = 3 reads parameter 1 + 8 + 3 = 12; the same indices for beta give 25 + 4
        // + 3 = 32.
        for (int i = 0; i < 8; ++i) scalar(kPlaneParamFirst + 8 * k + i, p.plane_param[i], dp.plane_param[i]);
        for (int i = 0; i < 4; ++i) scalar(kBetaFirst + 4 * k + i, p.beta[i], dp.beta[i]);
    }

    for (int k = 0; k < 3; ++k) {
        WeightTable tables[4];
        PlaneWeightTables(c.transform[k], k, tables);
        for (const WeightTable& t : tables) {
            // Taken from the array member because t.table is a plain pointer, whose sizeof would
            // be that of the pointer. The R table stands for all four, so they must keep the same
            // size.
            const size_t bytes = sizeof(c.transform[k].color_reg_w_R);
            const Type type = TunedRead(TunedReader::kAnr, t.param_id, bytes).type;
            if (!CalcANRDomain(cpffs, machines, t.param_id, rt, use_ind, type, t.table, bytes)) {
                (defaults.*t.getter)(t.table);
            }
        }
    }

    // Comes last because the loop above has reloaded all twelve betas unscaled, from tuning or
    // defaults. Without that reload the previous frame's scaled result would be scaled again.
    CalculateBetaCoefficient();
    return true;
}

bool VelmoZelANR::CalcANRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                int param_id, OrlaZelRuntimeParams const& rt, int use_ind, Type out_type,
                                void* out, size_t out_bytes) {
    return CalcTunedParam(Blocks_ANR, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes);
}

void VelmoZelANR::CalculateBetaCoefficient() {
    // 0.015625 is 1/64, so a beta_scale of 64 leaves the betas unchanged and 96 turns a beta of
    // 100 into 150. The betas are changed in place, so two calls in a row scale twice.
    const float s = static_cast<float>(cfg_->beta_scale) * 0.015625f;
    static const int kOrder[4] = {2, 3, 0, 1};
    for (anr_transform_plane_public_config& plane : cfg_->transform) {
        for (int i : kOrder) {
            const float v = static_cast<float>(plane.beta[i]) * s;
            const int32_t scaled = AddHalfTruncate<int32_t>(static_cast<double>(v));
            // The value is not saturated: a beta of 20000 with beta_scale 128 gives 40000, which
            // is stored as -25536.
            plane.beta[i] = static_cast<int16_t>(static_cast<uint16_t>(scaled));  // low 16 bits
        }
    }
}

void VelmoZelANR::CalcCroppingParameters(OrlaZelRuntimeParams const& rt) {
    // 1. Half the output size; a side above 8191 counts as 8192.
    int32_t w = 0;
    int32_t h = 0;
    if (rt.resolution != nullptr) {
        const int32_t width = rt.resolution->output_width;
        const int32_t height = rt.resolution->output_height;
        // Keeps the half size at 4096 or less: 8191 gives 4095 and 10000 gives 4096. A missing
        // resolution leaves it at 0.
        w = width > 8191 ? 4096 : width >> 1;
        h = height > 8191 ? 4096 : height >> 1;
    }

    // 2. and 3.
    cfg_->center_x = static_cast<int16_t>(-w);
    cfg_->center_y = static_cast<int16_t>(-h);
    // For sizes of zero or more only a half size of 4096 meets the limit: its square is 16777216,
    // one more than 24 bits can hold.
    cfg_->center_x_sqr = std::min(static_cast<uint32_t>(w * w), kMaxCenterSqr);
    cfg_->center_y_sqr = std::min(static_cast<uint32_t>(h * h), kMaxCenterSqr);

    // 4. and 5. The shift that normalises the squared radius; an empty image counts as below -31.
    const uint32_t sum = cfg_->center_x_sqr + cfg_->center_y_sqr;
    // Zero is handled apart because its logarithm is minus infinity. For 1920 x 1080 the sum is
    // 921600 + 291600 = 1213200, log2 is about 20.2, l is 20 and the shift becomes 12. An empty
    // image ends at -32 - 8 = -40.
    int32_t l = sum == 0 ? -32 : RoundHalfAway<int32_t>(Log2f(static_cast<float>(sum)));
    if (l > 31) l = 31;
    if (l < -31) l = -32;
    cfg_->radial_shift = static_cast<int16_t>(l - 8);
}

bool VelmoZelANR::CopyAnrConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
