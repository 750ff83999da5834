// SPDX-License-Identifier: Apache-2.0
#include "interp/group_block.h"

void VelmoZelGroupBlock::ConfigureParts(const zel_parameters& params, const OrlaZelRuntimeParams& rt,
                                        Zel_Defaults& defaults, zel_output* out) {
    // Unlike ResetParts, this pass has no early exit: the loop reaches every part, in the order
    // AddPart appended them.
    for (const std::unique_ptr<VelmoZelBlock>& part : parts_)
        part->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}
