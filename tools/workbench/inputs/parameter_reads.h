// SPDX-License-Identifier: Apache-2.0
#pragma once

// Which kernel reads a tuned parameter: the engine's table of tuned reads looked up by parameter or by field.

#include <string>
#include <vector>

#include "kernels/tuned_params.h"

namespace velmozel::workbench {

// The rows of the table of tuned reads that read parameter `param_id` of block `block`, in table order (two
// kernels read parameter 0 of block 22).
std::vector<const TunedParamSpec*> ReadsOf(int block, int param_id);
// The row of block `block` that reads into the field `field` (its path, "blend_w0", "chnr.tuned_0"), or null.
const TunedParamSpec* ReadOfField(int block, const std::string& field);

}  // namespace velmozel::workbench
