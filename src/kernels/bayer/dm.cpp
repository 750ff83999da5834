// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/dm.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"

namespace {

// The tuned byte that parameter `id` (0..6) of block 19 fills.
uint8_t xo_css_m7_dm_kernel_config::*const kTunedByte[7] = {
    &xo_css_m7_dm_kernel_config::tuned_0, &xo_css_m7_dm_kernel_config::tuned_1,
    &xo_css_m7_dm_kernel_config::tuned_2, &xo_css_m7_dm_kernel_config::tuned_3,
    &xo_css_m7_dm_kernel_config::tuned_4, &xo_css_m7_dm_kernel_config::tuned_5,
    &xo_css_m7_dm_kernel_config::tuned_6,
};

}  // namespace

VelmoZelDM::VelmoZelDM(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                       xo_css_m7_dm_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    // Fills the record with defaults before the first Configure. The caller keeps ownership of
    // cfg, which may be null.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelDM::~VelmoZelDM() = default;

void VelmoZelDM::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                       xo_cp_output*) {
    if (cfg_ != nullptr) CalcStaticDMConfig(defaults, *cfg_);
    CopyDMConfig();
    // Assigned without a condition: a null record is passed on as null, and no resolution is
    // needed because none of these fields depends on the image size.
    out->dm = cfg_;
}

void VelmoZelDM::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           zel_output* out, xo_cp_output*) {
    // Writes only the seven tuned bytes. fixed_0 keeps the 1 that Reset stored, so the record must
    // have gone through Reset before, as the constructor ensures.
    if (cfg_ != nullptr)
        CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    out->dm = cfg_;
    CopyDMConfig();
}

bool VelmoZelDM::CalcStaticDMConfig(Zel_Defaults& defaults, xo_css_m7_dm_kernel_config& cfg) {
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    cfg = def;
    // Must follow the copy of the whole record, which would otherwise put the default's own first
    // byte back.
    cfg.fixed_0 = 1;
    return true;
}

bool VelmoZelDM::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                         Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                         OrlaZelRuntimeParams const& rt, int use_ind) {
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    for (int id : {2, 3, 4, 5, 6, 0, 1}) {
        // The id selects the member, so id 2 writes tuned_2, and the fallback below reads the same
        // member of the default record. Each id touches only its own byte, so the results do not
        // depend on the order of the list.
        uint8_t& field = cfg_->*kTunedByte[id];
        const Type type = TunedRead(TunedReader::kDm, id, sizeof(field)).type;
        if (!CalcDMDomain(cpffs, machines, id, rt, use_ind, type, &field, sizeof(field)))
            field = def.*kTunedByte[id];
    }
    return true;
}

bool VelmoZelDM::CalcDMDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                              int param_id, OrlaZelRuntimeParams const& rt, int use_ind, Type out_type,
                              void* out, size_t out_bytes) {
    return CalcTunedParam(Blocks_DM, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes);
}

bool VelmoZelDM::IsDiffDM() {
    return true;
}

bool VelmoZelDM::CopyDMConfig() {
    // With no record there is nothing to copy, and last_ keeps its earlier contents, all zeros at
    // first.
    if (cfg_ == nullptr) return false;
    last_ = *cfg_;
    return true;
}
