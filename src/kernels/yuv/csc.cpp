// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/csc.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"
#include "velmozel/effects.h"

namespace {

// The parameters of block 22 the kernel reads (their types and sizes are their rows').
enum CscParam : int {
    kCscMatrix = 0,
    kCscOffsets = 1,
    kCdsCoeffs = 2,
    kCdsNormShift = 3,
};

}  // namespace

// Applying it twice brings the original signs back, so it needs a record that was rebuilt since
// the last inversion. A row of 1000, 2000, 500 with offset 0 becomes -1000, -2000, -500 with
// offset 1750.
void invert_gamma(csc_public_config& csc) {
    // The offsets below need the coefficients before negation; reading them from `csc` would move
    // each offset the wrong way.
    const csc_public_config in = csc;
    for (int i = 0; i < 9; ++i) {
        // 16-bit negation: -(-32768) wraps to -32768 and stays at the lower limit.
        const int16_t negated = static_cast<int16_t>(-in.matrix[i]);
        csc.matrix[i] = velmozel::Clamp<int16_t>(negated, -16384, 16383);
    }
    for (int k = 0; k < 3; ++k) {
        // Each halving truncates toward zero; the sum wraps in 16 bits.
        int16_t sum = in.offsets[k];
        for (int c = 0; c < 3; ++c) sum = static_cast<int16_t>(sum + in.matrix[3 * k + c] / 2);
        csc.offsets[k] = velmozel::Clamp<int16_t>(sum, -8192, 8191);
    }
}

VelmoZelCSC::VelmoZelCSC(csc_public_config* csc, cds_public_config* cds) : csc_(csc), cds_(cds) {}

// Loads defaults only: neither the tuning nor the negative effect in the runtime parameters is
// applied here, so the snapshot holds the plain defaults.
void VelmoZelCSC::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                        xo_cp_output*) {
    // Both records are needed; without either, the whole RGB post-processing output is withdrawn.
    if (csc_ == nullptr || cds_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    CalcStaticSCCSCParameters(defaults, *csc_, *cds_);
    saved_config_ = SavedConfig{*csc_, *cds_};
}

void VelmoZelCSC::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    if (csc_ == nullptr || cds_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind, *csc_, *cds_);
    if (rt.effects & (effect_negative | effect_invert)) {
        AccountedChange change(Recorder(), *csc_, velmozel::ChangeCause::kEffect,
                               "the negative or invert effect: the conversion inverted (invert_gamma)");
        invert_gamma(*csc_);
    }
}

bool VelmoZelCSC::CalcStaticSCCSCParameters(Zel_Defaults& defaults, csc_public_config& csc,
                                            cds_public_config& cds) {
    defaults.GetCsc(&csc);
    defaults.GetCds(&cds);
    return true;
}

bool VelmoZelCSC::CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs,
                                          const Array2DInterpMachine& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind, csc_public_config& csc,
                                          cds_public_config& cds) {
    // Start from the defaults: whatever the cascade does not reach keeps them.
    defaults.GetCsc(&csc);
    defaults.GetCds(&cds);

    // The cascade: each parameter is read only when the one before it was (the gates of their rows). The two
    // sub-records are the kernel's own, so it makes the reads itself.
    TunedReads reads(Frame(), TunedReader::kCsc, cpffs, machines, rt, use_ind);
    reads.Read(kCscMatrix, csc.matrix);
    reads.Read(kCscOffsets, csc.offsets);
    reads.Read(kCdsCoeffs, cds.coeffs);
    reads.Read(kCdsNormShift, cds.norm_shift);
    return true;
}

// Configure does not refresh the snapshot; this call does, and it returns false with the old
// snapshot kept when a record is absent.
bool VelmoZelCSC::CopyCSC_CDS_Config() {
    if (csc_ == nullptr || cds_ == nullptr) return false;
    saved_config_ = SavedConfig{*csc_, *cds_};
    return true;
}
