// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yeenr.h"

#include <cstdint>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"

// Fills the Y edge-enhancement and noise-reduction record, from the defaults on Reset and from the
// tuning on Configure. Both paths write the individual fields and then derive the filter centre
// from two of them, so the centre always follows the taps in use. Reset also saves a copy of the
// finished record. The constructor leaves the record unwritten, so a Reset or Configure has to
// come before it is read.
VelmoZelYEENR::VelmoZelYEENR(yuvp1_y_ee_nr_public_config* cfg) : cfg_(cfg), saved_config_{} {}

void VelmoZelYEENR::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                          xo_cp_output*) {
    CalcStaticYEENRConfig(defaults);
    CopyYEENRConfig();
}

void VelmoZelYEENR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                              zel_output*, xo_cp_output*) {
    const xo_ume_frame_use use_ind = static_cast<xo_ume_frame_use>(CalcFrameUseInd(rt.frame_use));
    // Only the record is updated here; saved_config_ still holds what the last reset stored.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);
}

bool VelmoZelYEENR::CalcStaticYEENRConfig(Zel_Defaults& defaults) {
    yuvp1_y_ee_nr_public_config d;
    defaults.GetYeeNr(&d);
    yuvp1_y_ee_nr_public_config& c = *cfg_;
    // Every field but the centre weight and the reserved byte.
    TunedReads::CopyDefaults(TunedReader::kYeeNr, c, d);
    CalcFilterCentre();
    return true;
}

bool VelmoZelYEENR::CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs,
                                            const Array2DInterpMachine& machines, Zel_Defaults& defaults,
                                            const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind) {
    yuvp1_y_ee_nr_public_config d;
    defaults.GetYeeNr(&d);
    yuvp1_y_ee_nr_public_config& c = *cfg_;
    // The table's order, the filter centre directly after parameters 0 and 1.
    TunedReads reads(Frame(), TunedReader::kYeeNr, cpffs, machines, rt, use_ind);
    reads.Plain(c, d, 14, 1);
    {
        AccountedChange change(Recorder(), c.filter_centre, velmozel::ChangeCause::kComputed,
                               "filter_centre = 64 - 4 x (tuned_0 + tuned_1) in 8 bits, at most 63",
                               {&c.tuned_0, &c.tuned_1});
        CalcFilterCentre();
    }
    reads.Plain(c, d, 6, 3);
    return true;
}

void VelmoZelYEENR::CalcFilterCentre() {
    // The four-fold taps and the centre sum to 64. When the taps take more than 64 the 8-bit difference wraps
    // to a large value and the centre stays at its limit of 63.
    const uint8_t centre = static_cast<uint8_t>(64 - 4 * (cfg_->tuned_0 + cfg_->tuned_1));
    // Taps 5 and 4 give 64 - 36 = 28, stored as is. Taps 0 and 0 give 64, stored as 63. Taps 10
    // and 8 give -8, which wraps to 248 and is stored as 63.
    cfg_->filter_centre = centre < 63 ? centre : 63;
}

bool VelmoZelYEENR::CopyYEENRConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
