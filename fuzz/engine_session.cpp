#include "engine_session.h"

VelmoZelRuntimeParams ToVelmo(const OrlaZelRuntimeParams& rt) {
    VelmoZelRuntimeParams v{};
    v.frame_id = rt.frame_id;
    v.frame_use = rt.frame_use;
    v.tuning_index = rt.tuning_index;
    v.frame_params = rt.frame_params;
    v.resolution = rt.resolution;
    v.aux_input = rt.aux_input;
    v.exposure = rt.exposure;
    v.ae_weight_grid = rt.ae_weight_grid;
    v.awb_results = rt.awb_results;
    v.tone_curves = rt.tone_curves;
    v.color_params = rt.color_params;
    v.shading_params = rt.shading_params;
    v.aux_value = rt.aux_value;
    v.manual_brightness = rt.manual_brightness;
    v.manual_contrast = rt.manual_contrast;
    v.manual_hue = rt.manual_hue;
    v.manual_saturation = rt.manual_saturation;
    v.manual_sharpness = rt.manual_sharpness;
    v.effects = rt.effects;
    v.focus_rect = rt.focus_rect;
    v.static_defects = rt.static_defects;
    return v;
}

EngineSession::EngineSession(const SessionSetup& setup, const OrlaZelRuntimeParams& first)
    : pipes_{CheckingPipe(setup.versions[0]), CheckingPipe(setup.versions[1])} {
#if VELMOZEL_VEK
    if (setup.two_pipes) {
        ISPPipe* pipes[2] = {&pipes_[0], &pipes_[1]};
        multi_ = std::make_unique<Vek_Zel>(pipes, 2, setup.cmc, setup.tuning, first, 0, 0);
        return;
    }
#endif
    single_ = std::make_unique<VelmoZel>(&pipes_[0], setup.cmc, setup.tuning, ToVelmo(first), 0, 0);
}

EngineSession::~EngineSession() = default;

void EngineSession::Run(const OrlaZelRuntimeParams* rts, int count) {
#if VELMOZEL_VEK
    if (multi_) {
        OrlaZelRuntimeParams copies[2] = {rts[0], rts[1]};
        multi_->Run(copies, count);
        return;
    }
#else
    (void)count;
#endif
    single_->Run(ToVelmo(rts[0]));
}

void EngineSession::Reset(const OrlaZelRuntimeParams& rt) {
#if VELMOZEL_VEK
    if (multi_) {
        multi_->Reset(rt);
        return;
    }
#endif
    single_->Reset(ToVelmo(rt));
}
