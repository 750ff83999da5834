// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Checking a tuning blob: whether the engine reads it, and what in it the engine cannot use.
///
/// A container the engine refuses leaves it on its built-in defaults, and a parameter it cannot evaluate
/// leaves that one field at its default. The engine logs that verdict when it is constructed
/// (velmozel/log.h); CheckTuning tells a camera stack, a tuning tool or a tuning repository's CI the same,
/// ahead of time and as data:
///
///   velmozel::TuningCheckResult r = velmozel::CheckTuning(blob);
///   if (!r.accepted) log("tuning refused: %s", r.fault.text.c_str());   // engine on defaults
///   for (const velmozel::TuningFinding& w : r.findings)
///       log("%s", w.text.c_str());                                      // what degrades, where and why
///
/// The verdict is the engine's own: the same checks decide what the engine reads. Calling CheckTuning
/// changes nothing in any engine; it copies the blob and may be called from any thread at any time.

#include <cstddef>
#include <string>
#include <vector>

#include "velmozel/export.h"
#include "velmozel/types.h"

namespace velmozel {

/// Where in a tuning container a finding lies. Identifiers that do not apply are -1.
struct TuningLocation {
    /// Byte offset in the blob of the field or entry concerned.
    size_t offset = 0;
    /// Position of the record in the container (the first record after the 24-byte header is 0).
    int record = -1;
    /// Position of the record among the CPF tuning records: the runtime `tuning_index` that selects it.
    int tuning_index = -1;
    /// Frame-use index of the section (0 or 1); a section shared by both frame uses is reported as 0.
    int section = -1;
    /// `block_id` of the kernel record.
    int block = -1;
    /// `param_id` of the parameter.
    int param = -1;
    /// `id` of the domain.
    int domain = -1;
    /// `id` of the gage.
    int gage = -1;
};

/// How much of the tuning a finding takes out of use.
enum class TuningScope {
    kContainer,  ///< the whole container (a refusal)
    kRecord,     ///< one record of the container
    kSection,    ///< one tuning section
    kDomain,     ///< one domain: every parameter tabulated over it
    kBlock,      ///< one kernel record
    kParameter,  ///< one parameter
};

/// One finding about a tuning.
struct TuningFinding {
    /// A warning takes tuned values out of use (they keep their defaults); a note is information that does
    /// not (a record read only by the other library, say).
    enum class Severity { kWarning, kNote };
    /// Severity, scope and location of the finding.
    ///@{
    Severity severity = Severity::kWarning;
    TuningScope scope = TuningScope::kParameter;
    TuningLocation where;
    ///@}
    /// One line for a person: where, what, and what the engine does about it.
    std::string text;
};

/// The verdict on a tuning blob.
struct TuningCheckResult {
    /// True when the engine reads the container; false when it refuses it whole and runs on its defaults.
    bool accepted = false;
    /// The first fault of a refused container (scope kContainer); empty text when accepted.
    TuningFinding fault;
    /// What an accepted container holds that the engine cannot use, in container order; notes included.
    std::vector<TuningFinding> findings;

    /// Number of findings of severity kWarning.
    size_t WarningCount() const {
        size_t n = 0;
        for (const TuningFinding& f : findings) n += f.severity == TuningFinding::Severity::kWarning ? 1 : 0;
        return n;
    }
};

/// Checks a tuning blob as this library's engine reads it (libVelmoZelVek also reads the ULL2 record and
/// the video-HDR tuning). A null blob or data pointer, or a size of 0, is refused.
VELMOZEL_API TuningCheckResult CheckTuning(const xo_binary_data& blob);

/// The same for `size` bytes at `data`.
VELMOZEL_API TuningCheckResult CheckTuning(const void* data, size_t size);

}  // namespace velmozel
