// SPDX-License-Identifier: Apache-2.0
#include "velmozel/velmozel.h"

#include <memory>

#include "engine/velmozel_impl.h"

namespace {

// Adapts the single-pipe interface to the shared engine, VelmoZelImpl. The constructor, Run and
// Reset each turn the caller's record into an OrlaZelRuntimeParams through ToOrla before the
// engine sees it. Pointer fields are copied as they are, not what they point to.
OrlaZelRuntimeParams ToOrla(const VelmoZelRuntimeParams& in) {
    OrlaZelRuntimeParams out;
    out.frame_id = in.frame_id;
    out.frame_use = in.frame_use;
    out.tuning_index = in.tuning_index;
    out.frame_params = in.frame_params;
    out.resolution = in.resolution;
    out.aux_input = in.aux_input;
    out.exposure = in.exposure;
    out.ae_weight_grid = in.ae_weight_grid;
    out.awb_results = in.awb_results;
    out.tone_curves = in.tone_curves;
    out.color_params = in.color_params;
    out.shading_params = in.shading_params;
    out.aux_value = in.aux_value;
    out.manual_brightness = in.manual_brightness;
    out.manual_contrast = in.manual_contrast;
    out.manual_hue = in.manual_hue;
    out.manual_saturation = in.manual_saturation;
    out.manual_sharpness = in.manual_sharpness;
    out.effects = in.effects;
    out.focus_rect = in.focus_rect;
    out.static_defects = in.static_defects;
    // These three have no source in `in`; a zero ull2_enable makes RunUll2Step mark the low-light
    // result invalid.
    out.linear_gamma = 0;
    out.copy_main_config = 0;
    out.ull2_enable = 0;
    return out;
}

}  // namespace

// The engine's constructor ends with its own Reset(rt), so Run may follow directly.
VelmoZel::VelmoZel(ISPPipe* pipe, const xo_cmc_t* cmc, const xo_binary_data* tuning, VelmoZelRuntimeParams rt,
                   unsigned dump_id, int dump_every_frame)
    : impl_(std::make_unique<VelmoZelImpl>(pipe, cmc, tuning, ToOrla(rt), dump_id, dump_every_frame)
                .release()) {}

// The header holds the engine by a plain pointer (its layout is the interface); the destructor takes it back
// into an owner.
VelmoZel::~VelmoZel() {
    std::unique_ptr<VelmoZelImpl> engine(impl_);
    impl_ = nullptr;
}

void VelmoZel::Run(VelmoZelRuntimeParams rt) {
    impl_->Run(ToOrla(rt));
}

// Unlike Run, this hands the pipe the ISP records but not the CP output.
void VelmoZel::Reset(VelmoZelRuntimeParams rt) {
    impl_->Reset(ToOrla(rt));
}

// Overwrites all of `out`: a ull2_enable of 1 set beforehand becomes 0.
void VelmoZel::ConvertRuntimeVelmoToOrla(const VelmoZelRuntimeParams& in, OrlaZelRuntimeParams& out) {
    out = ToOrla(in);
}

void VelmoZel::EnableAccount(bool on) {
    impl_->EnableAccount(on);
}

// Null while the account is off; otherwise the next Run or Reset rewrites it.
const velmozel::FrameAccount* VelmoZel::Account() const {
    return impl_->Account();
}
