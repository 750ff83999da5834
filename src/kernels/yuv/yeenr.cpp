// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yeenr.h"

#include <cstdint>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"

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
    // The defaults go to a local and are copied field by field, which leaves the reserved byte of
    // the record as it was.
    yuvp1_y_ee_nr_public_config d;
    defaults.GetYeeNr(&d);
    yuvp1_y_ee_nr_public_config& c = *cfg_;
    // Every field but the centre weight and the reserved byte.
    c.tuned_0 = d.tuned_0;
    c.tuned_1 = d.tuned_1;
    c.tuned_4 = d.tuned_4;
    c.tuned_5 = d.tuned_5;
    c.tuned_6 = d.tuned_6;
    c.tuned_7 = d.tuned_7;
    c.tuned_8 = d.tuned_8;
    c.tuned_9 = d.tuned_9;
    c.tuned_10 = d.tuned_10;
    c.tuned_11 = d.tuned_11;
    c.tuned_12 = d.tuned_12;
    c.tuned_13 = d.tuned_13;
    c.tuned_14 = d.tuned_14;
    c.tuned_15 = d.tuned_15;
    c.tuned_16 = d.tuned_16;
    c.tuned_18 = d.tuned_18;
    c.tuned_19 = d.tuned_19;
    c.tuned_2 = d.tuned_2;
    c.tuned_3 = d.tuned_3;
    c.tuned_20 = d.tuned_20;
    c.tuned_21 = d.tuned_21;
    c.tuned_22 = d.tuned_22;
    c.tuned_23 = d.tuned_23;
    c.tuned_24 = d.tuned_24;
    c.tuned_25 = d.tuned_25;
    c.tuned_26 = d.tuned_26;
    c.tuned_27 = d.tuned_27;
    c.tuned_28 = d.tuned_28;
    // Needs tuned_0 and tuned_1 already in the record, because the centre is computed from there
    // and not taken from the defaults.
    CalcFilterCentre();
    return true;
}

bool VelmoZelYEENR::CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs,
                                            const Array2DInterpMachine& machines, Zel_Defaults& defaults,
                                            const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind) {
    yuvp1_y_ee_nr_public_config d;
    defaults.GetYeeNr(&d);
    yuvp1_y_ee_nr_public_config& c = *cfg_;
    // Evaluates one parameter straight into its field, or stores the default of that same field
    // when this fails. The field's own size selects the read type and bounds the write, so each
    // call must pair a parameter number with the field and default of the same number. There is no
    // parameter 17 in the list, and the static path does not copy such a field either.
    auto tuned = [&](int param_id, auto& field, const auto& def) {
        const Type type = TunedRead(TunedReader::kYeeNr, param_id, sizeof field).type;
        if (!CalcYEENRDomain(cpffs, machines, param_id, rt, use_ind, type, &field, sizeof field)) field = def;
    };

    tuned(14, c.tuned_14, d.tuned_14);
    tuned(12, c.tuned_12, d.tuned_12);
    tuned(15, c.tuned_15, d.tuned_15);
    tuned(13, c.tuned_13, d.tuned_13);
    tuned(20, c.tuned_20, d.tuned_20);
    tuned(24, c.tuned_24, d.tuned_24);
    tuned(22, c.tuned_22, d.tuned_22);
    tuned(23, c.tuned_23, d.tuned_23);
    tuned(21, c.tuned_21, d.tuned_21);
    tuned(27, c.tuned_27, d.tuned_27);
    tuned(28, c.tuned_28, d.tuned_28);
    tuned(25, c.tuned_25, d.tuned_25);
    tuned(26, c.tuned_26, d.tuned_26);
    tuned(16, c.tuned_16, d.tuned_16);
    tuned(19, c.tuned_19, d.tuned_19);
    tuned(18, c.tuned_18, d.tuned_18);
    tuned(11, c.tuned_11, d.tuned_11);
    tuned(9, c.tuned_9, d.tuned_9);
    tuned(10, c.tuned_10, d.tuned_10);
    tuned(8, c.tuned_8, d.tuned_8);
    tuned(0, c.tuned_0, d.tuned_0);
    tuned(1, c.tuned_1, d.tuned_1);
    // Has to follow parameters 0 and 1, whether tuned or defaulted; run earlier, it would use the
    // taps of the previous frame. The parameters after it do not affect the centre.
    CalcFilterCentre();
    tuned(6, c.tuned_6, d.tuned_6);
    tuned(7, c.tuned_7, d.tuned_7);
    tuned(5, c.tuned_5, d.tuned_5);
    tuned(4, c.tuned_4, d.tuned_4);
    tuned(2, c.tuned_2, d.tuned_2);
    tuned(3, c.tuned_3, d.tuned_3);
    return true;
}

bool VelmoZelYEENR::CalcYEENRDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                    int param_id, const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind,
                                    Type type, void* dest, size_t dest_bytes) {
    // Fixes the lookup to the Blocks_YEENR tuning, so param_id counts within that block.
    return CalcTunedParam(Blocks_YEENR, cpffs, machines, param_id, rt, use_ind, type, dest, dest_bytes);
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
