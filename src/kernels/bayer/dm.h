// SPDX-License-Identifier: Apache-2.0
#pragma once

// Demosaic: eight bytes, the first always 1 and the other seven tuned (block 19) or taken from the defaults.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelDM : public VelmoZelBlock {
  public:
    VelmoZelDM(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
               xo_css_m7_dm_kernel_config* cfg, zel_output* out);
    ~VelmoZelDM() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // fixed_0 = 1, the seven tuned bytes from the default record (whose byte 0 is not used).
    bool CalcStaticDMConfig(Zel_Defaults& defaults, xo_css_m7_dm_kernel_config& cfg);
    // Parameters 2, 3, 4, 5, 6, 0, 1 of block 19, each one byte into tuned_<id>, else the default byte.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams const& rt, int use_ind);
    bool CalcDMDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                      OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                      size_t out_bytes);
    bool IsDiffDM();
    bool CopyDMConfig();

  private:
    xo_css_m7_dm_kernel_config* cfg_;
    xo_css_m7_dm_kernel_config last_{};
};
