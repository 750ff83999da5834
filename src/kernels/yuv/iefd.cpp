// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/iefd.h"

#include <algorithm>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "interp/conversions.h"
#include "kernels/tuned_params.h"

using velmozel::Clamp;
using velmozel::Log2f;
using velmozel::RoundHalfAway;
using velmozel::Truncate;

namespace {

// The built-in default of one unit: its three getters.
using UnitGetter = void (Zel_Defaults::*)(short*) const;
// Pointers to members let one template fill units of different sizes. The getters take a bare
// pointer without a length, so the compiler cannot notice a set paired with a unit of another
// size.
struct UnitDefaults {
    UnitGetter x;
    UnitGetter a;
    UnitGetter b;
};

// The initialisers of this and the following sets go by position: x, a, b. All three have the same
// type, so a swapped pair would still compile.
const UnitDefaults kCu1{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_x,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_a,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_b};
const UnitDefaults kCuEd{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_x,
                         &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_a,
                         &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_b};
const UnitDefaults kCu3{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_x,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_a,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_b};
const UnitDefaults kCu5{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_x,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_a,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_b};
const UnitDefaults kCu6{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_x,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_a,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_b};
const UnitDefaults kCu7{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_x,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_a,
                        &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_b};
const UnitDefaults kCuUnsharp{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_x,
                              &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_a,
                              &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_b};
const UnitDefaults kCuRadial{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_x,
                             &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_a,
                             &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_b};
const UnitDefaults kCuVssnlm{&Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_x,
                             &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_a,
                             &Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_b};

template <int N>
void FillUnit(const Zel_Defaults& defaults, const UnitDefaults& def, yuvp1_iefd_cu_public_config<N>& cu) {
    (defaults.*def.a)(cu.a);
    (defaults.*def.b)(cu.b);
    (defaults.*def.x)(cu.x);
}

// One scalar field: the tuning parameter that feeds it and where it lies (the table of tuned reads gives
// the type it is evaluated as).
struct ScalarField {
    // Used both as the tuning key and, with `size`, to look up the type the value is evaluated as.
    int param_id;
    size_t offset;
    size_t size;
};

// Offset and size come from the same field name, so an entry cannot describe one field's place
// with another's width.
#define IEFD_SCALAR(id, field)                                                                 \
    ScalarField {                                                                              \
        id, offsetof(yuvp1_iefd_public_config, field), sizeof(yuvp1_iefd_public_config::field) \
    }

// Every scalar field, in ascending parameter order (parameters 59 and 60 are not read).
const ScalarField kScalarFields[] = {
    IEFD_SCALAR(27, tuned_27),     IEFD_SCALAR(28, tuned_28),     IEFD_SCALAR(29, tuned_29),
    IEFD_SCALAR(30, tuned_30),     IEFD_SCALAR(31, tuned_31),     IEFD_SCALAR(32, tuned_32),
    IEFD_SCALAR(33, tuned_33),     IEFD_SCALAR(34, tuned_34),     IEFD_SCALAR(35, tuned_35),
    IEFD_SCALAR(36, tuned_36),     IEFD_SCALAR(37, tuned_37),     IEFD_SCALAR(38, tuned_38),
    IEFD_SCALAR(39, tuned_39),     IEFD_SCALAR(40, tuned_40),     IEFD_SCALAR(41, tuned_41),
    IEFD_SCALAR(42, tuned_42),     IEFD_SCALAR(43, tuned_43),     IEFD_SCALAR(44, tuned_44),
    IEFD_SCALAR(45, tuned_45),     IEFD_SCALAR(46, tuned_46),     IEFD_SCALAR(47, tuned_47),
    IEFD_SCALAR(48, tuned_48),     IEFD_SCALAR(49, tuned_49),     IEFD_SCALAR(50, tuned_50),
    IEFD_SCALAR(51, tuned_51),     IEFD_SCALAR(52, tuned_52),     IEFD_SCALAR(53, tuned_53),
    IEFD_SCALAR(54, tuned_54),     IEFD_SCALAR(55, center_x),     IEFD_SCALAR(56, center_y),
    IEFD_SCALAR(57, center_x_sqr), IEFD_SCALAR(58, center_y_sqr), IEFD_SCALAR(61, radial_shift),
    IEFD_SCALAR(62, radial_gain),  IEFD_SCALAR(63, tuned_63),     IEFD_SCALAR(64, tuned_64),
    IEFD_SCALAR(65, tuned_65),     IEFD_SCALAR(66, tuned_66),     IEFD_SCALAR(67, tuned_67),
    IEFD_SCALAR(68, tuned_68),     IEFD_SCALAR(69, tuned_69),     IEFD_SCALAR(70, tuned_70),
    IEFD_SCALAR(71, tuned_71),     IEFD_SCALAR(72, tuned_72),     IEFD_SCALAR(73, tuned_73),
};

#undef IEFD_SCALAR

// Parameters 27 to 58 give 32 entries and 61 to 73 give 13.
static_assert(sizeof(kScalarFields) / sizeof(kScalarFields[0]) == 45, "45 scalar parameters");

// Copies raw bytes, so that one loop can serve fields of different integer types; both records
// must have the same layout, which the shared type ensures.
void CopyScalarField(const ScalarField& f, const yuvp1_iefd_public_config& from,
                     yuvp1_iefd_public_config* to) {
    std::memcpy(reinterpret_cast<unsigned char*>(to) + f.offset,
                reinterpret_cast<const unsigned char*>(&from) + f.offset, f.size);
}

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
    // Must follow the defaults: the scalar table also covers the centre and radial fields, and
    // would overwrite the values derived from the resolution.
    CalcCroppingParameters(rt);
    // Zero means no adjustment and has to be skipped: the scaling would raise a strength of 0 to
    // 32 even at a neutral control.
    if (rt.manual_sharpness != 0) ApplyManualSharpness(rt.manual_sharpness);
    // Taken last, so the snapshot includes the cropping values and the manual sharpness.
    CopyIEFDConfig();
}

// Rebuilds units and scalars from defaults and tuning on each call, so the sharpness factors below
// act on fresh strengths and do not build up from frame to frame. The snapshot is left as it was.
void VelmoZelIEFd::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output*, xo_cp_output*) {
    const xo_ume_frame_use use_ind = static_cast<xo_ume_frame_use>(CalcFrameUseInd(rt.frame_use));
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);
    // Replaces whatever the tuning gave for parameters 55 to 58, 61 and 62 with values derived
    // from the output size.
    CalcCroppingParameters(rt);
#if VELMOZEL_VEK
    // Runs before the manual control, and the order shows in the result: each step truncates and
    // limits to 63, and a strength that drops to 0 here is handled as an empty one by the manual
    // step.
    if (params.ull2_valid) AdjustSharpening(params.ull2_denoise_b);
#endif
    if (rt.manual_sharpness != 0) ApplyManualSharpness(rt.manual_sharpness);
}

bool VelmoZelIEFd::CalcStaticIEFdConfig(Zel_Defaults& defaults) {
    yuvp1_iefd_public_config d;
    defaults.GetIefd(&d);
    // The units come from their own getters, not from `d`, which supplies the scalars only.
    SetDefaultUnits(defaults);
    for (const ScalarField& f : kScalarFields) CopyScalarField(f, d, cfg_);
    // Halves values in place, so it may run only once after each refill of the units.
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

    // The units: x, a and b of a unit are three consecutive parameters. Each unit starts from its default,
    // so a tuned unit of fewer breakpoints than the record holds leaves the rest at the default (and the
    // hardware adaptation below never compounds on the last frame's values).
    auto unit = [&](auto& cu, int id_x, const UnitDefaults& def) {
        // The breakpoint count comes from the unit's own array, which lets the generic lambda
        // serve units of every size.
        const int n = static_cast<int>(sizeof(cu.x) / sizeof(cu.x[0]));
        const Type tx = TunedRead(TunedReader::kIefd, id_x, sizeof(cu.x)).type;
        const Type ta = TunedRead(TunedReader::kIefd, id_x + 1, sizeof(cu.a)).type;
        const Type tb = TunedRead(TunedReader::kIefd, id_x + 2, sizeof(cu.b)).type;
        FillUnit(defaults, def, cu);
        CalcCUDomain(Blocks_IEFD, cpffs, id_x, id_x + 1, id_x + 2, rt, use_ind, machines, tx, ta, tb, cu.x,
                     cu.a, cu.b, n);
    };
    yuvp1_iefd_cfg_units_public_config& u = cfg_->cfg_units;
    // Nine units of three parameters take ids 0 to 26; the scalars start at 27.
    unit(u.cu1, 0, kCu1);
    unit(u.cu_ed, 3, kCuEd);
    unit(u.cu3, 6, kCu3);
    unit(u.cu5, 9, kCu5);
    unit(u.cu6, 12, kCu6);
    unit(u.cu7, 15, kCu7);
    unit(u.cu_unsharp, 18, kCuUnsharp);
    unit(u.cu_radial, 21, kCuRadial);
    unit(u.cu_vssnlm, 24, kCuVssnlm);

    // The scalars, each falling back on its own default.
    for (const ScalarField& f : kScalarFields) {
        void* field = reinterpret_cast<unsigned char*>(cfg_) + f.offset;
        const Type type = TunedRead(TunedReader::kIefd, f.param_id, f.size).type;
        // Unlike the colour conversion's cascade, a miss here affects this field alone and the
        // loop goes on to the next parameter.
        if (!CalcIEFdDomain(cpffs, machines, f.param_id, rt, use_ind, type, field, f.size))
            CopyScalarField(f, d, cfg_);
    }

    ApplyHWBugWorkAround();
    // Needs both the units and the scalars in their final state, because it limits scalar fields
    // by unit breakpoints.
    ValidateFWlimitations();
    ValidateUnsharpKernelIsLegal();
    return true;
}

// Fixes the tuning block for the scalar reads. A false result tells the caller to put the default
// back.
bool VelmoZelIEFd::CalcIEFdDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                  int param_id, const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind,
                                  Type type, void* dest, size_t dest_bytes) {
    return CalcTunedParam(Blocks_IEFD, cpffs, machines, param_id, rt, use_ind, type, dest, dest_bytes);
}

// Writes the values before hardware adaptation, so ApplyHWBugWorkAround has to follow. The list of
// units must match the one in CalcDynamicDomainParams.
void VelmoZelIEFd::SetDefaultUnits(Zel_Defaults& defaults) {
    yuvp1_iefd_cfg_units_public_config& u = cfg_->cfg_units;
    FillUnit(defaults, kCu1, u.cu1);
    FillUnit(defaults, kCuEd, u.cu_ed);
    FillUnit(defaults, kCu3, u.cu3);
    FillUnit(defaults, kCu5, u.cu5);
    FillUnit(defaults, kCu6, u.cu6);
    FillUnit(defaults, kCu7, u.cu7);
    FillUnit(defaults, kCuUnsharp, u.cu_unsharp);
    FillUnit(defaults, kCuRadial, u.cu_radial);
    FillUnit(defaults, kCuVssnlm, u.cu_vssnlm);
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
        // With x0 = 0 and x2 = 100 the field is held to 1..99. With both at 50, the upper limit
        // gives 49 and the lower one then raises it to 51.
        field = static_cast<uint16_t>(std::max<int>(x0 + 1, std::min<int>(x2 - 1, field)));
    };
    limit(cfg_->tuned_68, u.cu_unsharp.x[0], u.cu_unsharp.x[2]);
    limit(cfg_->tuned_67, u.cu6.x[0], u.cu6.x[2]);
}

// Brings the weighted sum of the six distinct weights, which stand for 25 taps, to 256. The
// scalars must have been loaded before, since the weights are among them.
void VelmoZelIEFd::ValidateUnsharpKernelIsLegal() {
    uint16_t& w0 = cfg_->tuned_39;  // centre, counted once
    uint16_t& w1 = cfg_->tuned_40;  // counted four times
    uint16_t& w2 = cfg_->tuned_41;  // counted four times
    uint16_t& w3 = cfg_->tuned_42;  // counted four times
    uint16_t& w4 = cfg_->tuned_43;  // counted eight times
    uint16_t& w5 = cfg_->tuned_44;  // counted four times

    // Each increment below adds 4 to this sum. Sums of 249 to 252 need one and sums of 245 to 248
    // need two to reach 253..256, which leaves the centre at most 3 to make up.
    const int sum = w0 + 8 * w4 + 4 * (w1 + w2 + w3 + w5);
    if (sum >= 253) {
        // close enough: no increment
    } else if (sum >= 249) {
        ++w1;
    } else if (sum >= 245) {
        ++w1;
        ++w3;
    } else {
        // Three increments add 12 and the centre makes up the rest: a sum of 240 becomes 252, and
        // the centre grows by 4.
        ++w1;
        ++w2;
        ++w3;
    }
    // The centre takes what the others leave of 256.
    w0 = static_cast<uint16_t>(256 - 8 * w4 - 4 * (w1 + w2 + w3 + w5));
    // A centre of 255 with all other weights 0 is raised to 256 above and comes back to 255 here.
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
