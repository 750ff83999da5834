// SPDX-License-Identifier: Apache-2.0
#pragma once

// The debug-dump files of a run, written frame by frame for a later replay: pipe k is dump number k + 1, as
// the multi-pipe facade numbers its engines.

#include <string>

#include "run/call_plan.h"

namespace velmozel::workbench {

// The directory for the dumps: created when missing, writable, and without dump files of an earlier run,
// which a replay would mistake for frames of this one. False, with `error` set, otherwise.
bool PrepareDumpDirectory(const std::string& dir, std::string& error);

// Writes the runtime dump and the record images of frame number `frame` of every pipe of `driver`, which has
// just run with `rts`, under `prefix` ("DIR/ZelDump"). Each file is whole or left out. False, with `error`
// naming the first file that could not be written and why, when one could not.
bool WriteFrameDumps(const EngineDriver& driver, const CallRecords& rts, int frame, const std::string& prefix,
                     std::string& error);

}  // namespace velmozel::workbench
