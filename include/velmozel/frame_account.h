// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// The account of a frame: where every tuned field of every record came from.
///
/// An engine keeps an account of its calls once it is asked to (VelmoZel::EnableAccount, or
/// Vek_Zel::EnableAccount per pipe). From then on every Run and Reset records, as it goes, per kernel record
/// whether it was handed over and, where it was not or stayed on its defaults, what the kernel lacked; per
/// tuned read (one per row of the engine's table of what the kernels read) whether it wrote its field, from
/// which tuning record, section and parameter, at which gage values, between which nodes with which weights,
/// and what it wrote, or why the field kept its default; and the fields the kernel computed from tuned values
/// or that manual controls, effects or the low-light step changed after the read:
///
///   zel.EnableAccount(true);                        // reserves the room, once
///   zel.Run(rt);
///   const velmozel::FrameAccount& a = *zel.Account();
///   for (size_t i = 0; i < a.read_count; ++i) {
///       const velmozel::AccountRead& r = a.reads[i];
///       if (r.outcome != velmozel::ReadOutcome::kTuned)
///           log("%s.%s: default (%s)", a.kernels[r.kernel].record, r.field,
///               velmozel::ReadOutcomeText(r.outcome));
///   }
///
/// The account is written by the code that reads and publishes, into room reserved when it is enabled: a call
/// allocates nothing, and the records handed to the pipe are the same bytes with the account on or off.
/// Without it, a call costs what it cost before. Everything an account points to belongs to the engine and
/// stays valid until its next Run, Reset or EnableAccount, or its destruction; strings are static.

#include <cstddef>
#include <cstdint>

#include "velmozel/export.h"

namespace velmozel {

/// Why a tuned read wrote its field, or left it.
enum class ReadOutcome : uint8_t {
    kTuned,            ///< evaluated into its destination
    kMissing,          ///< the tuning has no such parameter (neither in the frame's record nor in record 0)
    kNoSection,        ///< the tuning has no section (or no machines) for the frame use
    kNoData,           ///< the parameter has no data
    kNoShape,          ///< its shape_rank is 1 or more but it has no shape
    kNoElements,       ///< a size of its shape is below 1: no elements per node
    kNoDomains,        ///< its section has no domains
    kInvalidGrid,      ///< its domain's grid is invalid (AccountRead::grid_fault says how)
    kAxisCount,        ///< its domain has other than 1 or 2 gages
    kTooManyElements,  ///< more elements per node than its destination holds (for a unit: breakpoints)
    kUnitMismatch,     ///< the three parameters of a configuration unit do not fit together
    kGated,            ///< read only when another parameter (AccountRead::gate) was tuned, and it was not
    kNotOnPipe,        ///< the chain of this pipe version, in this library, does not run the kernel
};

/// What is wrong with the grid of a domain, or kGridValid.
enum class GridDefect : uint8_t {
    kGridValid,             ///< nothing
    kTooManyGages,          ///< more than 3 gages
    kMissingGage,           ///< a gage id names no gage of the section
    kGageWithoutNodes,      ///< a gage has no nodes
    kUnknownInterpolation,  ///< a gage's interpolation is neither linear (0) nor nearest (1)
};

/// What a kernel needed for its record and did not have.
enum class KernelNeed : uint8_t {
    kResolution,        ///< the runtime record's `resolution`
    kFrameParams,       ///< its `frame_params`, with non-zero scaling denominators
    kCharacterisation,  ///< the characterisation record given at creation (`cmc`)
    kSaturationLevel,   ///< the characterisation's saturation levels (`cmc_saturation_level`)
    kGeneral,           ///< the characterisation's general part (`cmc_general`)
    kExposure,          ///< the runtime record's `exposure`
    kAwbResults,        ///< its `awb_results`
    kColorParams,       ///< its `color_params`
    kIrWeights,         ///< usable infrared weight maps (`color_params->ir_weight`) and a resolution for them
    kToneCurves,        ///< its `tone_curves`
    kShadingGrids,      ///< usable shading grids (`shading_params`)
    kStaticDefects,     ///< a static defect list (`static_defects`)
    kAeWeightGrid,      ///< an AE weight grid with its weights (`ae_weight_grid`)
    kStatisticsGrid,    ///< a resolution the statistics grids can be planned for
    kTuning,            ///< a tuned parameter the kernel needs to run (its reads say which)
    kResetOnly,         ///< nothing: the kernel hands its record over at Reset only
};

/// Bit of a KernelNeed in AccountKernel::withheld_by and AccountKernel::incomplete_by.
constexpr uint32_t NeedBit(KernelNeed need) {
    return uint32_t{1} << static_cast<unsigned>(need);
}

/// Why a field holds something other than what a read wrote, or was written apart from the reads.
enum class ChangeCause : uint8_t {
    kComputed,       ///< the kernel computed it from tuned values (AccountChange::rule says how)
    kRecomputed,     ///< the kernel wrote it over its read from something else (AccountChange::rule: what)
    kManualControl,  ///< a manual control of the runtime record (brightness, contrast, hue, saturation,
                     ///< sharpness)
    kEffect,         ///< a colour effect of the runtime record
    kLowLight,       ///< the low-light step (libVelmoZelVek)
    kFirstPipe,      ///< the multi-pipe facade copied it from the first pipe's record
};

/// Which call an account is of.
enum class AccountCall : uint8_t {
    kRun,    ///< Run
    kReset,  ///< Reset: the static configuration, from the defaults; it reads no tuning, and a field it does
             ///< not write keeps what the call before left (that call's account says where it came from)
};

/// One gage axis of the domain a read was interpolated over.
struct AccountAxis {
    int32_t gage;           ///< the gage's id in the section
    int32_t gage_type;      ///< its type code
    const char* gage_name;  ///< the type's name ("total_gain"), or null for a constant or unknown type
    float value;            ///< the frame's value of the gage, as the interpolation took it
    int32_t lower;          ///< the node below the value (index along the axis)
    int32_t upper;          ///< the node above it (equal to `lower` outside the nodes)
    double lower_position;  ///< the gage value at `lower`
    double upper_position;  ///< the gage value at `upper`
    double upper_weight;    ///< the share of `upper` in the blend (the lower node takes 1 - it)
    bool nearest;           ///< the axis takes the nearest node instead of blending
};

/// Most axes, and most nodes a blend takes (2 per axis).
constexpr size_t kAccountMaxAxes = 3;
/// The nodes of a blend over two axes.
constexpr size_t kAccountMaxNodes = 4;

/// One tuned read: one row of the table of what the kernels read, in the order the kernels made them.
struct AccountRead {
    uint32_t kernel;        ///< index of its record in FrameAccount::kernels
    uint32_t row;           ///< its row in the engine's table of reads (as `velmozel tuning reads` lists it)
    const char* reader;     ///< the tuned kernel that read ("bnr", "chnr", "iefd", ...)
    const char* field;      ///< the field it fills: its path in the published record ("blend_w0")
    uint32_t field_offset;  ///< the field's byte offset in the published record
    uint32_t field_bytes;   ///< the field's size in bytes (a unit: its breakpoints through its intercepts)
    int32_t block;          ///< the kernel record of the tuning (its Blocks id)
    int32_t param;          ///< the parameter's id
    bool plain;             ///< the value goes into the field as read (else the kernel's own code uses it)
    bool unit;              ///< a configuration unit: breakpoints, slopes and intercepts (three ids)
    ReadOutcome outcome;    ///< kTuned, or why the field kept its default
    int32_t gate;           ///< kGated: the parameter that had to be tuned first; else -1
    GridDefect grid_fault;  ///< kInvalidGrid: what is wrong with the domain's grid
    int32_t requested_record;  ///< the runtime record's tuning_index
    int32_t tuning_record;     ///< the tuning record whose parameter was used; -1 when none was found
    bool fell_back;            ///< the frame's record lacked the parameter (or named none): record 0's used
    int32_t section;           ///< frame-use index of the section read (0 or 1)
    int32_t domain;            ///< the parameter's domain id; -1 when none was found
    int32_t elements;          ///< elements the parameter holds per node (a unit: its breakpoints); 0: none
    uint32_t axis_count;       ///< axes of the domain (at most 3; 1 or 2 for an evaluated read)
    AccountAxis axes[kAccountMaxAxes];  ///< the gage values and the nodes around them
    /// The nodes the blend took (flat node numbers of the parameter: with two axes, outer node x inner
    /// node count + inner node) and the weight of each; a node taken whole has weight 1.
    uint32_t node_count;
    int64_t nodes[kAccountMaxNodes];        ///< flat node numbers
    double node_weights[kAccountMaxNodes];  ///< their weights, summing to 1
    /// The parameter's values at those nodes, `values_per_node` per node, node after node (a unit: its
    /// breakpoints, then its slopes, then its intercepts).
    const double* node_values;
    uint32_t values_per_node;  ///< values per node in `node_values`
    /// The blended values before they were stored in the read type (`elements` of them; null for a unit).
    const double* interpolated;
    /// What the read wrote into its destination, in the read type: `written_count` values (a unit: its
    /// breakpoints, then its slopes, then its intercepts). Empty unless kTuned.
    const int64_t* written;
    uint32_t written_count;  ///< values in `written`
};

/// Most values an AccountChange keeps of each side.
constexpr size_t kAccountMaxChangeValues = 64;

/// A field of a published record that holds something else than what a read wrote, or that the kernel wrote
/// from values apart from its reads: what changed it, and the values it came from.
struct AccountChange {
    uint32_t kernel;        ///< index of its record in FrameAccount::kernels
    const char* field;      ///< the field's path in the published record
    uint32_t field_offset;  ///< the field's byte offset in the record
    uint32_t field_bytes;   ///< the field's size in bytes
    ChangeCause cause;      ///< what changed it
    const char* rule;       ///< how, for people
    /// The elements that changed: from `first_element` through `first_element + element_count - 1` (some
    /// between may be unchanged), with the values of the first `value_count` of them (at most
    /// kAccountMaxChangeValues) before and after.
    uint32_t first_element;
    uint32_t element_count;  ///< elements from the first changed one through the last
    uint32_t value_count;    ///< values in `before` and `after`
    const double* before;    ///< the values before the change
    const double* after;     ///< the values after it
    /// The fields it was computed from, as they held at the change: `operands[first_operand]` on.
    uint32_t first_operand;
    uint32_t operand_count;  ///< how many
};

/// A value a change was computed from: one element of a field of a record of the call (as it held when the
/// change began), or what a read of the same kernel record wrote.
struct AccountOperand {
    const char* record;  ///< the slot of the record holding it
    const char* field;   ///< the field's path (for a read: the read's field)
    uint32_t element;    ///< the element
    int32_t param;       ///< the read's parameter id when the value is what a read wrote; else -1
    double value;        ///< its value
};

/// One kernel record of the call.
struct AccountKernel {
    const char* record;  ///< the slot: "dpc", ..., "tnr3", and "vhdr" for the video-HDR record
    bool published;      ///< the slot holds the record after the call (false: null)
    /// NeedBit of each need whose lack left the slot null.
    uint32_t withheld_by;
    /// NeedBit of each need whose lack left fields of a published record on their defaults or on what they
    /// held before.
    uint32_t incomplete_by;
    bool on_defaults;       ///< it has tuned reads and none of them wrote its field
    uint32_t first_read;    ///< its reads: FrameAccount::reads[first_read] on
    uint32_t read_count;    ///< how many
    uint32_t tuned;         ///< how many of them are kTuned
    uint32_t change_count;  ///< FrameAccount::changes of this kernel (each names its kernel)
};

/// The low-light step of the call (libVelmoZelVek).
struct AccountLowLight {
    bool enabled;      ///< the runtime record asked for it (`ull2_enable`)
    bool valid;        ///< its table gave factors for the frame's total gain
    float total_gain;  ///< the gain it was evaluated at
    float denoise_a;   ///< the noise-reduction strength factor
    float denoise_b;   ///< the sharpening strength factor
};

/// The account of one Run or Reset.
struct FrameAccount {
    AccountCall call;                ///< Run or Reset
    uint64_t sequence;               ///< calls accounted since the account was enabled, this one included
    int64_t frame_id;                ///< the runtime record's
    int32_t frame_use;               ///< the runtime record's
    int32_t tuning_index;            ///< the runtime record's
    int32_t pipe_version;            ///< the pipe's version (-1 without a pipe object)
    uint32_t tuning_records;         ///< CPF tuning records the engine read (0: it runs on its defaults)
    AccountLowLight low_light;       ///< the low-light step
    const AccountKernel* kernels;    ///< one per block of the chain, in call order
    size_t kernel_count;             ///< how many
    const AccountRead* reads;        ///< every tuned read, in the order made
    size_t read_count;               ///< how many
    const AccountChange* changes;    ///< every change after the reads, in the order made
    size_t change_count;             ///< how many
    const AccountOperand* operands;  ///< the operands of the changes
    size_t operand_count;            ///< how many
    /// Entries or values that did not fit the room reserved (0: the account is whole).
    size_t dropped;
};

/// The outcome's name: "tuned", "missing", "no_section", "no_data", "no_shape", "no_elements", "no_domains",
/// "invalid_grid", "axis_count", "too_many_elements", "unit_mismatch", "gated", "not_on_pipe".
VELMOZEL_API const char* ReadOutcomeName(ReadOutcome outcome);
/// The outcome for people: "it is evaluated", "the tuning does not have it", ...
VELMOZEL_API const char* ReadOutcomeText(ReadOutcome outcome);
/// What is wrong with a grid, for people ("one of its gages has no nodes"); empty for kGridValid.
VELMOZEL_API const char* GridDefectText(GridDefect fault);
/// The need's name: "resolution", "frame_params", "cmc", "saturation_level", "cmc_general", "exposure",
/// "awb_results", "color_params", "ir_weights", "tone_curves", "shading_grids", "static_defects",
/// "ae_weight_grid", "statistics_grid", "tuning", "reset_only".
VELMOZEL_API const char* KernelNeedName(KernelNeed need);
/// The need for people ("the sensor frame parameters (frame_params) with their scaling").
VELMOZEL_API const char* KernelNeedText(KernelNeed need);
/// The cause's name: "computed", "recomputed", "manual_control", "effect", "low_light", "first_pipe".
VELMOZEL_API const char* ChangeCauseName(ChangeCause cause);

}  // namespace velmozel
