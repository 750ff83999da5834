// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel tuning build|show|check|eval`.

#include <optional>
#include <string>

namespace velmozel_tool {

// Each returns the exit status: 0 on success, 1 when the container is faulty (check) or the parameter cannot
// be evaluated (eval), 2 when the input cannot be used.

int TuningBuild(const std::string& json_path, const std::string& out_path);

// Prints the description to standard output, or writes it to `out_path` when given.
int TuningShow(const std::string& blob_path, const std::string& out_path);

// Prints a summary of the container and what in it the engine cannot use. 0 when the engine reads it (with
// warnings, unless `strict`), 1 when it refuses it or, with `strict`, when anything degrades.
int TuningCheck(const std::string& blob_path, bool strict);

struct EvalOptions {
    std::string blob_path;
    std::string kernel;  // a kernel name or a block id
    int param_id = 0;
    int frame_use = 0;
    int tuning_index = 0;
    std::optional<float> gain;  // analog gain
    std::optional<float> digital_gain;
    std::optional<uint32_t> cct;  // colour temperature, kelvin
    std::optional<int32_t> exposure_time;
    std::string as;     // output element type (name or number); empty: the parameter's stored type
    std::string sweep;  // "gain=1:16:1": a table across a range of one gage input
};

int TuningEval(const EvalOptions& options);

}  // namespace velmozel_tool
