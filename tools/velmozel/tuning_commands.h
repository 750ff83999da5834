// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel tuning build|show|check|eval`.

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

// Each returns the exit status: 0 on success, 1 when the container is faulty (check) or the engine does not
// use the parameter (eval), 2 when the input cannot be used. `show`, `check` and `eval` take a container or a
// JSON description (told apart by content), as `diff` and `explore` do.

int TuningBuild(const std::string& json_path, const std::string& out_path);

// Prints the description to standard output, or writes it to `out_path` when given.
int TuningShow(const std::string& blob_path, const std::string& out_path);

// Prints a summary of the container and what in it the engine cannot use. 0 when the engine reads it (with
// warnings, unless `strict`), 1 when it refuses it or, with `strict`, when anything degrades.
int TuningCheck(const std::string& blob_path, bool strict);

struct EvalOptions {
    std::string blob_path;  // a container or a description
    std::string kernel;     // a kernel name or a block id
    std::optional<int> param_id;
    std::string field;  // the field a kernel reads the parameter into, instead of (or beside) its id
    int frame_use = 0;
    int tuning_index = 0;
    std::optional<int> pipe_version;  // the chain asked of; none: any chain that runs the kernel
    std::optional<float> gain;        // analog gain
    std::optional<float> digital_gain;
    std::optional<uint32_t> cct;  // colour temperature, kelvin
    std::optional<int32_t> exposure_time;
    bool stored = false;  // the parameter evaluated as its stored type, not as the kernel reads it
    std::string as;       // or as this element type (name or number)
    std::vector<std::string>
        sweeps;  // "gain=1:16:1": rows across a range of one gage input; a second: columns
};

int TuningEval(const EvalOptions& options);

// Add `build`, `show`, `check` and `eval` to the `tuning` command; running one sets `status`.
void AddTuningBuildCommand(CLI::App& tuning, int& status);
void AddTuningShowCommand(CLI::App& tuning, int& status);
void AddTuningCheckCommand(CLI::App& tuning, int& status);
void AddTuningEvalCommand(CLI::App& tuning, int& status);

}  // namespace velmozel_tool
