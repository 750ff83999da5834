// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/dm.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"

// Fills the demosaic record in two stages. The constructor runs Reset, which writes the defaults
// and the constant fixed_0, and Configure then reads the tuned values for a frame over the same
// record. Both publish the record through the output and keep a copy of it. A null record skips
// the calculations and is published as null.
VelmoZelDM::VelmoZelDM(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                       xo_css_m7_dm_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelDM::~VelmoZelDM() = default;

void VelmoZelDM::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                       xo_cp_output*) {
    if (cfg_ != nullptr) CalcStaticDMConfig(defaults, *cfg_);
    CopyDMConfig();
    out->dm = cfg_;
}

void VelmoZelDM::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           zel_output* out, xo_cp_output*) {
    if (cfg_ != nullptr)
        CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    out->dm = cfg_;
    CopyDMConfig();
}

bool VelmoZelDM::CalcStaticDMConfig(Zel_Defaults& defaults, xo_css_m7_dm_kernel_config& cfg) {
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    cfg = def;
    // Has to follow the copy of the whole default record, which would otherwise overwrite the 1.
    cfg.fixed_0 = 1;
    return true;
}

bool VelmoZelDM::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                         Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                         OrlaZelRuntimeParams const& rt, int use_ind) {
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    TunedReads reads(Frame(), TunedReader::kDm, cpffs, machines, rt, use_ind);
    // The default record supplies the value of a parameter that cannot be read, so no value from
    // an earlier frame lingers.
    reads.Plain(*cfg_, def);
    return true;
}

bool VelmoZelDM::IsDiffDM() {
    return true;
}

bool VelmoZelDM::CopyDMConfig() {
    if (cfg_ == nullptr) return false;
    last_ = *cfg_;
    return true;
}
