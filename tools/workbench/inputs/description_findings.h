// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuning checker's findings on a tuning described in JSON, each placed at the JSON path of the entry it
// is about ("records[1].sections[0].records[2].params[3]"): what `tuning build`, `tuning check` of a
// description, the explorer and the Python module report for a description. The findings are the checker's
// own (velmozel/tuning_check.h); only their place is found here, from the byte offset each names in the
// container the description builds.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {

class DescriptionPaths {
  public:
    // `bytes` is the container that `container` builds (BuildTuningBlob).
    DescriptionPaths(const std::string& bytes, const velmozel::tuning::Container& container);

    // The path of the entry a finding of CheckTuning(bytes) is about; empty when it lies at none.
    std::string Of(const TuningFinding& finding) const;

  private:
    std::map<size_t, std::string> paths_;  // by the byte offset of the entry in the container
};

// The description's own warnings (ParseTuningDescription's "PATH: TEXT") as lines: "PATH: warning: TEXT".
std::vector<std::string> DescriptionWarningLines(const std::vector<std::string>& description_warnings);

// A description's findings as `tuning build` prints them: "PATH: warning: TEXT" or "PATH: note: TEXT" (no
// "PATH: " for a finding about the whole container), the description's own warnings (about what the
// container does not keep: sections no frame use names, data beyond what the nodes hold) first, then the
// checker's findings in container order; its notes (findings that take nothing out of use) only with `notes`.
std::vector<std::string> DescriptionFindings(const std::string& bytes,
                                             const velmozel::tuning::Container& container,
                                             const std::vector<std::string>& description_warnings,
                                             bool notes = false);

}  // namespace velmozel::workbench
