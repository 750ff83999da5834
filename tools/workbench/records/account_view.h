// SPDX-License-Identifier: Apache-2.0
#pragma once

// The account of a call (velmozel/frame_account.h) as the front ends show it: JSON (velmozel run --explain,
// the Python module, the explorer and the report read this one form) and text for people. The account is the
// engine's; this only names and arranges what it holds.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "velmozel/frame_account.h"

namespace velmozel::workbench {

// What a front end asks of one kernel: the record published in a slot ("bnr", "yuvp1_c0") or a tuned kernel
// ("chnr", "iefd", "csc"); empty for every kernel. `error` says why a name is neither.
struct AccountFilter {
    std::string kernel;
    static bool Check(const std::string& kernel, std::string& error);
};

// The account as JSON: the call, the low-light step, and per kernel record (as the filter keeps them) whether
// it was handed over and why not, its reads (tuned: record, section, gages, nodes, values; default: why) and
// its changes. With `full` false, value lists longer than 16 keep their first 16 and say how long they are.
nlohmann::ordered_json AccountToJson(const velmozel::FrameAccount& account, const AccountFilter& filter,
                                     bool full);

// The same for people: per kernel record one line when it is null or on its defaults, one line per tuned
// field (what it holds, from where), the defaults grouped by why, and the changes.
std::string AccountText(const velmozel::FrameAccount& account, const AccountFilter& filter);

// The kernel record of a slot in the account, or null.
const velmozel::AccountKernel* AccountKernelOf(const velmozel::FrameAccount& account,
                                               const std::string& slot);

// Why a record is null or left on its defaults, for people ("null: it lacks the sensor frame parameters
// ..."); empty when it is neither.
std::string KernelNote(const velmozel::FrameAccount& account, const velmozel::AccountKernel& kernel);

// Per kernel record, each field the account names with one line for people of where it came from, for a
// field picker: [{"record", "published", "note", "fields": [{"field", "kind" ("tuned", "default" or
// "change"), "text", and for a read its "block" and "param"}]}], reads first, then changes.
nlohmann::ordered_json AccountFieldsJson(const velmozel::FrameAccount& account);

// One read and one change as AccountToJson writes them, and for people.
nlohmann::ordered_json ReadToJson(const velmozel::AccountRead& read, bool full);
nlohmann::ordered_json ChangeToJson(const velmozel::FrameAccount& account,
                                    const velmozel::AccountChange& change, bool full);
std::string ReadText(const velmozel::AccountRead& read);
// ReadText without the field: where a tuned read's value came from, or why the field kept its default.
std::string ReadOrigin(const velmozel::AccountRead& read);
std::string ChangeText(const velmozel::FrameAccount& account, const velmozel::AccountChange& change);

}  // namespace velmozel::workbench
