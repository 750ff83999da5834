// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/iefd.h"

#include <algorithm>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::Clamp;
using velmozel::Log2f;
using velmozel::RoundHalfAway;
using velmozel::Truncate;

namespace {

// Division by 2, truncated toward zero.
int16_t Halve(int16_t v) {
    return static_cast<int16_t>(v / 2);
}

// A two-point unit on a halved input axis: the breakpoints are halved and the slope doubled, so that the
// segment keeps its rise.
void HalveTwoPointUnit(yuvp1_iefd_cu_public_config<2>& cu) {
    cu.x[0] = Halve(cu.x[0]);
    cu.x[1] = Halve(cu.x[1]);
    // The width is taken after halving, so it is the new run of the segment.
    const int16_t d = static_cast<int16_t>(cu.x[1] - cu.x[0]);
    if (d > 0) {
        // The slope counts sixteenths. The run is already halved, so a shift by 3 instead of 4
        // gives the original rise. With x = 100, 300, a = 16 and b = 10, the halved run is 100 and
        // the end is 10 + 200 = 210; the new slope is 200 * 16 / 100 = 32.
        const int16_t end = static_cast<int16_t>(cu.b[0] + ((cu.a[0] * d) >> 3));
        cu.a[0] = static_cast<int16_t>(Clamp((end - cu.b[0]) * 16 / d, -4096, 4095));
    } else {
        // Neighbouring breakpoints can meet after halving (10 and 11 both become 5). There is no
        // run to divide by, so the segment takes the steepest positive slope.
        cu.a[0] = 4095;
    }
}

constexpr const char* kManualSharpnessRule =
    "the strengths scaled by the manual sharpness (1/129 at -128 to 5 at 127; a strength of 0 becomes "
    "(sharpness + 128) / 4), each at most 63";

// A sharpening strength: the low 8 bits of the value, at most 63.
uint8_t LimitStrength(int value) {
    const int low = value & 0xFF;
    return static_cast<uint8_t>(low > 63 ? 63 : low);
}

}  // namespace

// Keeps the pointer and does not write to the record. Reset and Configure write through it
// directly, so it must point to a record by the time they run.
VelmoZelIEFd::VelmoZelIEFd(yuvp1_iefd_public_config* cfg) : cfg_(cfg), saved_config_{} {}

void VelmoZelIEFd::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output*,
                         xo_cp_output*) {
    CalcStaticIEFdConfig(defaults);
    CalcCroppingParameters(rt);
    if (rt.manual_sharpness != 0) {
        AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kManualControl,
                               kManualSharpnessRule);
        ApplyManualSharpness(rt.manual_sharpness);
    }
    CopyIEFDConfig();
}

void VelmoZelIEFd::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output*, xo_cp_output*) {
    const xo_ume_frame_use use_ind = static_cast<xo_ume_frame_use>(CalcFrameUseInd(rt.frame_use));
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);
    CalcCroppingParameters(rt);
#if VELMOZEL_VEK
    if (params.ull2_valid) {
        AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kLowLight,
                               "the strengths scaled by the low-light sharpening factor, each at most 63");
        AdjustSharpening(params.ull2_denoise_b);
    }
#endif
    if (rt.manual_sharpness != 0) {
        AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kManualControl,
                               kManualSharpnessRule);
        ApplyManualSharpness(rt.manual_sharpness);
    }
}

bool VelmoZelIEFd::CalcStaticIEFdConfig(Zel_Defaults& defaults) {
    yuvp1_iefd_public_config d;
    defaults.GetIefd(&d);
    TunedReads::CopyDefaults(TunedReader::kIefd, *cfg_, d);
    ApplyHWBugWorkAround();
    ValidateFWlimitations();
    ValidateUnsharpKernelIsLegal();
    return true;
}

bool VelmoZelIEFd::CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs,
                                           const Array2DInterpMachine& machines, Zel_Defaults& defaults,
                                           const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind) {
    yuvp1_iefd_public_config d;
    defaults.GetIefd(&d);

    // The units, then the scalars. Each unit starts from its default, so a tuned unit of fewer breakpoints
    // than the record holds leaves the rest at the default (and the hardware adaptation below never
    // compounds on the last frame's values); each scalar falls back on its own default.
    TunedReads reads(Frame(), TunedReader::kIefd, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d);

    ApplyHWBugWorkAround();
    ValidateFWlimitations();
    ValidateUnsharpKernelIsLegal();
    return true;
}

// Not repeatable: a second run on the same values would halve and steepen them again. Both callers
// refill the units first.
void VelmoZelIEFd::ApplyHWBugWorkAround() {
    yuvp1_iefd_cfg_units_public_config& u = cfg_->cfg_units;
    // The edge unit works on a halved output scale: its slopes and intercepts are halved, its breakpoints
    // stay.
    for (int i = 0; i < 5; ++i) {
        // Truncation is toward zero, so 7 becomes 3 and -7 becomes -3.
        u.cu_ed.a[i] = Halve(u.cu_ed.a[i]);
        u.cu_ed.b[i] = Halve(u.cu_ed.b[i]);
    }
    // Units 3 and 7 work on a halved input axis.
    HalveTwoPointUnit(u.cu3);
    HalveTwoPointUnit(u.cu7);
}

void VelmoZelIEFd::ValidateFWlimitations() {
    const yuvp1_iefd_cfg_units_public_config& u = cfg_->cfg_units;
    // The field must lie inside the first two segments of its unit; the lower bound wins when they cross.
    auto limit = [](uint16_t& field, int16_t x0, int16_t x2) {
        field = static_cast<uint16_t>(std::max<int>(x0 + 1, std::min<int>(x2 - 1, field)));
    };
    {
        AccountedChange change(Recorder(), cfg_->tuned_68, velmozel::ChangeCause::kComputed,
                               "limited to the first two segments of cu_unsharp: above x[0], below x[2]",
                               {&u.cu_unsharp.x[0], &u.cu_unsharp.x[2]});
        limit(cfg_->tuned_68, u.cu_unsharp.x[0], u.cu_unsharp.x[2]);
    }
    AccountedChange change(Recorder(), cfg_->tuned_67, velmozel::ChangeCause::kComputed,
                           "limited to the first two segments of cu6: above x[0], below x[2]",
                           {&u.cu6.x[0], &u.cu6.x[2]});
    limit(cfg_->tuned_67, u.cu6.x[0], u.cu6.x[2]);
}

void VelmoZelIEFd::ValidateUnsharpKernelIsLegal() {
    uint16_t& w0 = cfg_->tuned_39;  // centre, counted once
    uint16_t& w1 = cfg_->tuned_40;  // counted four times
    uint16_t& w2 = cfg_->tuned_41;  // counted four times
    uint16_t& w3 = cfg_->tuned_42;  // counted four times
    uint16_t& w4 = cfg_->tuned_43;  // counted eight times
    uint16_t& w5 = cfg_->tuned_44;  // counted four times
    const auto change = AccountedChange::Fields(
        Recorder(), w0, w5, velmozel::ChangeCause::kComputed,
        "the unsharp kernel made to sum to 256: tuned_40 to tuned_42 may grow by 1, tuned_39 takes what the "
        "others leave, each at most 255",
        {&w1, &w2, &w3, &w4, &w5});

    const int sum = w0 + 8 * w4 + 4 * (w1 + w2 + w3 + w5);
    if (sum >= 253) {
        // close enough: no increment
    } else if (sum >= 249) {
        ++w1;
    } else if (sum >= 245) {
        ++w1;
        ++w3;
    } else {
        ++w1;
        ++w2;
        ++w3;
    }
    // The centre takes what the others leave of 256.
    w0 = static_cast<uint16_t>(256 - 8 * w4 - 4 * (w1 + w2 + w3 + w5));
    for (uint16_t* w : {&w0, &w1, &w2, &w3, &w4, &w5})
        if (*w > 255) *w = 255;
}

// Halves the breakpoints of a unit with n points and n - 1 segments, then derives new slopes from
// the curve's heights. `y` is working space for n heights, and `a` and `b` are rewritten in place.
void VelmoZelIEFd::UpdateCUxAxis(int16_t* x, int16_t* y, int16_t* a, int16_t* b, int n, int shift) {
    for (int i = 0; i < n; ++i) x[i] = Halve(x[i]);
    // The breakpoints are already halved when this returns; `y`, `a` and `b` are then untouched.
    if (n < 2 || shift < 0 || shift > 16) return;

    // Slopes are held to -lim..lim - 1. A shift of 4 gives -4096..4095, the same range as in
    // HalveTwoPointUnit.
    const long long lim = 1LL << (16 - shift);
    for (int i = 0; i < n - 1; ++i) y[i] = b[i];
    // The last point has no intercept of its own, so its height follows from the last segment. The
    // factor 2 makes up for the halved run: run 100, slope 16 and shift 4 give a rise of 3200 >> 4
    // = 200.
    y[n - 1] = static_cast<int16_t>(((static_cast<long long>(x[n - 1] - x[n - 2]) * a[n - 2] * 2) >> shift) +
                                    b[n - 2]);
    for (int i = 0; i < n - 1; ++i) {
        const int dx = x[i + 1] - x[i];
        if (dx > 0) {
            // New slope = rise scaled by 2^shift over the halved run: 200 * 16 / 100 = 32, twice
            // the old 16. The product is formed in 64 bits.
            const long long q = static_cast<long long>(y[i + 1] - y[i]) * (1LL << shift) / dx;
            if (q >= lim) {
                a[i] = static_cast<int16_t>(lim - 1);
                y[i + 1] = static_cast<int16_t>((lim - 1) * dx + y[i]);
            } else if (q < -lim) {
                a[i] = static_cast<int16_t>(-lim);
                y[i + 1] = static_cast<int16_t>(y[i] - static_cast<long long>(dx) * (1LL << (16 - shift)));
            } else {
                a[i] = static_cast<int16_t>(q);
            }
        } else {
            // Breakpoints that coincide or run backwards leave nothing to divide by, so the
            // largest slope is used.
            a[i] = static_cast<int16_t>(lim - 1);
        }
        b[i] = y[i];
    }
}

// Derives the centre and the scale of the squared radius from the output size. Without a
// resolution the size counts as 0, which ends in centre 0, shift -47 and gain 127.
void VelmoZelIEFd::CalcCroppingParameters(const OrlaZelRuntimeParams& rt) {
    const int width = rt.resolution != nullptr ? rt.resolution->output_width : 0;
    const int height = rt.resolution != nullptr ? rt.resolution->output_height : 0;
    const int w = width >> 1;
    const int h = height >> 1;

    // The half sizes are stored negated, so a width of 1920 gives -960.
    cfg_->center_x = static_cast<int16_t>(-w);
    cfg_->center_y = static_cast<int16_t>(-h);
    const uint32_t kMaxSqr = 16777215;  // 24 bits
    // The limit takes effect from a half size of 4096, whose square is 16777216. With both squares
    // limited, their sum still fits easily in 32 bits.
    cfg_->center_x_sqr = std::min<uint32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(w), kMaxSqr);
    cfg_->center_y_sqr = std::min<uint32_t>(static_cast<uint32_t>(h) * static_cast<uint32_t>(h), kMaxSqr);

    // Shift of the squared radius: its log2 rounded, centred on 15. Q = 0 gives minus infinity, taken as -32.
    const uint32_t q_sum = cfg_->center_x_sqr + cfg_->center_y_sqr;
    int log2_q = RoundHalfAway<int>(Log2f(static_cast<float>(q_sum)));
    if (log2_q > 31) log2_q = 31;
    if (log2_q < -31) log2_q = -32;
    int shift = log2_q - 15;
    cfg_->radial_shift = static_cast<int8_t>(shift);

    // Below 32768 the division by 2^15 further down would give q = 0, so the gain is set to its
    // maximum and the shift stays as computed.
    if (q_sum < 32768) {
        cfg_->radial_gain = 127;
        return;
    }

    // Here shift >= 0 and q >= 1. Lower the shift until the gain fits in 7 bits.
    const int q = static_cast<int>(q_sum >> 15);
    // For 1920 x 1080 the squares sum to 921600 + 291600 = 1213200, so log2 rounds to 20, shift is
    // 5 and q is 37. The gain is 8160 / 37 = 220, too large; at shift 4 it is 4080 / 37 = 110,
    // which is kept.
    int gain = (255 << shift) / q;
    if (gain >= 128 && shift != 0) {
        for (int t = shift - 1; t >= 0; --t) {
            gain = (255 << t) / q;
            shift = t;
            // Stopping at the first shift that fits keeps the largest usable gain, and so the
            // finest resolution.
            if (gain < 128) break;
        }
        cfg_->radial_shift = static_cast<int8_t>(shift);
    }
    // The limit is still needed when shift reaches 0 with q = 1, where the gain is 255.
    cfg_->radial_gain = static_cast<uint8_t>(std::min(gain, 127));
}

// Scales the two strengths by the given factor: 30 at 1.5 gives 45, while 50 gives 75 and is
// limited to 63. A strength of 0 stays 0, unlike in ApplyManualSharpness.
void VelmoZelIEFd::AdjustSharpening(float factor) {
    cfg_->tuned_64 = LimitStrength(Truncate<int>(static_cast<float>(cfg_->tuned_64) * factor));
    cfg_->tuned_66 = LimitStrength(Truncate<int>(static_cast<float>(cfg_->tuned_66) * factor));
}

// Works on the strengths already in the record, so it has to run after they are loaded, and
// callers skip it for a control of 0.
void VelmoZelIEFd::ApplyManualSharpness(int8_t sharpness) {
    const float s = static_cast<float>(sharpness);
    // 1/129 at -128, 1 at 0, 5 at 127; the factor grows with the control over the whole range.
    const float factor = sharpness <= 0 ? s / 129.0f + 1.0f : 1.0f + s / 31.75f;
    auto scale = [&](uint8_t& strength) {
        // Multiplying cannot lift a strength of 0, so that case takes its value from the control
        // alone: 0 at -128, 48 at 64 and 63 at 127. A strength of 20 at control 64 is scaled by
        // about 3.016 and becomes 60.
        const float v = strength != 0 ? static_cast<float>(strength) * factor : (s + 128.0f) * 0.25f;
        strength = LimitStrength(Truncate<int>(v));
    };
    scale(cfg_->tuned_64);
    scale(cfg_->tuned_66);
}

// Copies the record as it stands, adaptations included. Without a record it returns false and
// keeps the earlier snapshot.
bool VelmoZelIEFd::CopyIEFDConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
