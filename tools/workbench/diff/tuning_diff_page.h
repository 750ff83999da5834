// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuning diff drawn: one self-contained HTML page in the report's style. A summary first; then what
// changed in the tuning; every changed parameter drawn old against new with the report's charts; and the
// record fields that moved (at how many operating points, the largest move, where, old -> new).

#include <string>

#include "diff/tuning_diff.h"

namespace velmozel::workbench {

// The chart of a changed parameter (`change.what` is "parameter") as the blocks of each tuning find it in
// `was` and `is`, with the change's text, what it reaches and the nodes that changed most; empty for other
// changes.
std::string ChangedParameterChart(const TuningChange& change, const zel_parameters& was,
                                  const zel_parameters& is);

// The whole page of `diff`, between the tunings `old_t` and `new_t` it was made of.
std::string TuningDiffPage(const TuningDiff& diff, const DiffTuning& old_t, const DiffTuning& new_t);

}  // namespace velmozel::workbench
