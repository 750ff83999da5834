// SPDX-License-Identifier: Apache-2.0
#pragma once

// Tuned parameters as the kernels see them: looked up with the blocks' own lookup (tuning record, section by
// frame-use index, kernel record, parameter) and evaluated with their own interpolation, at the gage values a
// runtime record gives or at any gage values.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "interp/velmozel_block.h"
#include "kernels/tuned_params.h"

class VelmoZelImpl;

namespace velmozel::workbench {

// The tuning records and interpolation machines an engine builds from a tuning blob (null: the built-in
// defaults): exactly what every block evaluates through. The blob must outlive it.
class TuningEngine {
  public:
    explicit TuningEngine(const xo_binary_data* blob);
    ~TuningEngine();
    TuningEngine(const TuningEngine&) = delete;
    TuningEngine& operator=(const TuningEngine&) = delete;

    const zel_parameters& params() const;

  private:
    std::unique_ptr<VelmoZelImpl> engine_;
};

// One axis of a parameter's domain.
struct GageAxis {
    int id = 0;
    int type = 0;  // gage type: 0 analog gain, 1 colour temperature, 3 exposure time, 6 total gain, ...
    std::vector<double> nodes;
    bool linear = true;  // false: nearest node
};

struct TunedParameter {
    int block = 0;
    int param_id = 0;
    int type = 0;  // Type of the stored elements
    int domain_id = 0;
    long long elements = 0;      // per node
    std::vector<GageAxis> axes;  // outer gage first; empty when the domain is missing
    // Where the engine found it: the tuning record (its position among the CPF records, which differs from
    // the asked tuning_index when the lookup fell back on record 0), and the positions of its kernel record
    // in the section and of the parameter in that record.
    int tuning_record = 0;
    int record_pos = 0;
    int param_pos = 0;
    // What the blocks evaluate through.
    ISP const* isp = nullptr;
    RecordParam const* param = nullptr;
    InterpMachine const* machines = nullptr;
};

// The parameter `param_id` of kernel record `block` as a block finds it for frame-use index `use_ind` and
// tuning record `tuning_index` (falling back on record 0 as the blocks do). False when it is not there.
bool FindTunedParameter(const zel_parameters& params, int use_ind, int tuning_index, int block, int param_id,
                        TunedParameter& out);

// Every parameter a block finds for frame-use index `use_ind` and tuning record `tuning_index`: those of the
// record's section, in record order, then those of record 0 that it lacks (the blocks fall back on them).
std::vector<TunedParameter> TunedParameters(const zel_parameters& params, int use_ind, int tuning_index);

// The gage values of the parameter's domain for a frame, outer gage first (kMaxDomainGages values).
std::vector<float> FrameGages(const TunedParameter& p, const OrlaZelRuntimeParams& rt);

// The parameter at gage values `gages` (outer first), stored as elements of `out_type` (a Type) and read
// back as integers. False when the engine cannot evaluate it (it then keeps the default).
bool EvaluateTuned(const TunedParameter& p, const std::vector<float>& gages, int out_type,
                   std::vector<int64_t>& values);

// What the engine's read of `row` writes for a frame with runtime record `rt` (its frame use and tuning index
// select the tuning), through the engine's own read (TunedReads::Read), the row's gates read
// first as its kernel reads them. With a pipe version (-1: none), a row its chain does not run in this
// library is kNotOnPipe.
struct ReadAnswer {
    ReadOutcome outcome = ReadOutcome::kMissing;
    // kTuned: the elements written, as the field holds them (as the read type stores them where the kernel
    // reads into its own variable); a unit's breakpoints, then its slopes, then its intercepts.
    std::vector<int64_t> values;
};
ReadAnswer EvaluateRead(const zel_parameters& params, const TunedParamSpec& row,
                        const OrlaZelRuntimeParams& rt, int pipe_version = -1);

// What the engine's read of a row wrote in a frame: engines on a tuning (null blob: the built-in defaults)
// run a frame with the runtime record asked, and the account of that frame says what each read did
// (velmozel/frame_account.h). The answer is the engine's own, gates and all: a row the frame's chain does not
// read is kNotOnPipe. `pipe_version` is the pipes' version (-1: for each row the first version whose chain
// runs its kernel). The blob must outlive this object.
class FrameReads {
  public:
    FrameReads(const xo_binary_data* blob, int pipe_version);
    ~FrameReads();
    FrameReads(const FrameReads&) = delete;
    FrameReads& operator=(const FrameReads&) = delete;

    // The read of `row` in a frame with runtime record `rt`, the values as EvaluateRead gives them.
    ReadAnswer Read(const TunedParamSpec& row, const OrlaZelRuntimeParams& rt);

  private:
    struct Engine;
    const xo_binary_data* blob_;
    int pipe_version_;
    std::vector<std::unique_ptr<Engine>> engines_;  // by pipe version, made when first asked
};
// The values of a ReadAnswer as text: "44", "15 25 35"; for a unit "x: 0 4095, a: 16, b: 0".
std::string ReadValuesText(const TunedParamSpec& row, const std::vector<int64_t>& values);

// How the front ends name what they show.
// "bnr", or "block 99" for a block no kernel reads.
std::string KernelLabel(int block);
// "bnr parameter 9 (blend_w0)": a parameter in a chart or a list, with the field its first reader fills.
std::string ParameterLabel(int block, int param_id);
// "bnr (block 17) parameter 9 (blend_w0)": a parameter in a message.
std::string ParameterTitle(int block, int param_id);
// The name of an axis's gage type ("total_gain"), or "gage 3" (its id) for a type without a name.
std::string GageAxisName(const GageAxis& a);
// An axis as JSON: {"gage": id, "type": its type's name, or its number for a type without a name (null for a
// gage the section lacks), "nodes": [...], "interpolation": "linear" or "nearest"}.
nlohmann::ordered_json GageAxisJson(const GageAxis& a);

// A row of the table of what the kernels read, as `tuning reads` prints it: the reading kernel, the block (id
// and name), the parameter, the type it is evaluated as (code, label, width, signedness), the elements of the
// destination, the role in a configuration unit, the pipe versions, the field and what recomputes it.
nlohmann::ordered_json TunedReadJson(const TunedParamSpec& read);

// The first `n` elements of what the interpolation stored as elements of `out_type`, read back as integers.
void StoredElements(const unsigned char* stored, size_t n, int out_type, int64_t* values);

}  // namespace velmozel::workbench
