// SPDX-License-Identifier: Apache-2.0
#pragma once

// The part of a report step that says where each tuned field came from: the engine's account of the call
// (velmozel/frame_account.h), per kernel record of one pipe.

#include <nlohmann/json.hpp>
#include <string>

#include "velmozel/frame_account.h"

namespace velmozel::workbench {
namespace report {

// Per kernel record a collapsible table of its tuned fields (what each holds from where, or why it kept its
// default) and of what changed a field after its read, the record's note (null, on its defaults) in its
// summary line; and the account as JSON (as `velmozel run --explain` writes it) in a
// <script type="application/json" class="account-data"> block with `where` ({"step", "pipe"}). Null
// `account`: a note that the call has none (the engine's creation).
std::string AccountSection(const velmozel::FrameAccount* account, const nlohmann::ordered_json& where);

// Why each record of the call is null or on its defaults, {slot: text}, for the charts of absent records.
nlohmann::ordered_json Notes(const velmozel::FrameAccount* account);

}  // namespace report
}  // namespace velmozel::workbench
