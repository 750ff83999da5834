// SPDX-License-Identifier: Apache-2.0
#pragma once

// Building the interpolation machines of one tuning section.

#include <memory>

#include "interp/interp_machine.h"
#include "tuning/cpf.h"
#include "velmozel/export.h"
#include "velmozel/types.h"

// Builds one machine per domain of the section of `cpff` for frame use `use` (isp[1] for use 1, isp[0] for
// uses 0, 2 and 3) and sets `count` to the number of domains (an empty array for a section without domains).
// With a null `cpff`, a use outside 0..3 or a missing section, `count` is 0 and the array null. A domain
// naming a gage the section does not have gets an invalid grid. The relocated CPF record must outlive the
// machines.
VELMOZEL_API std::unique_ptr<InterpMachine[]> InitDomainList(CPFF const* cpff, xo_ume_frame_use use,
                                                             int& count);
