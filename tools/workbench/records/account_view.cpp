// SPDX-License-Identifier: Apache-2.0
#include "records/account_view.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/kernel_table.h"
#include "io/json_float.h"
#include "kernels/tuned_params.h"
#include "records/record_printer.h"

namespace velmozel::workbench {

using velmozel::AccountChange;
using velmozel::AccountKernel;
using velmozel::AccountRead;
using velmozel::FrameAccount;
using velmozel::KernelNeed;
using velmozel::ReadOutcome;
using OJson = nlohmann::ordered_json;

namespace {

// The order of this table is the order in which needs are named in notes and JSON. A bit whose
// need is not listed here is silently left out of both, so a new KernelNeed has to be added here
// too.
constexpr KernelNeed kNeeds[] = {
    KernelNeed::kResolution,      KernelNeed::kFrameParams,    KernelNeed::kCharacterisation,
    KernelNeed::kSaturationLevel, KernelNeed::kGeneral,        KernelNeed::kExposure,
    KernelNeed::kAwbResults,      KernelNeed::kColorParams,    KernelNeed::kIrWeights,
    KernelNeed::kToneCurves,      KernelNeed::kShadingGrids,   KernelNeed::kStaticDefects,
    KernelNeed::kAeWeightGrid,    KernelNeed::kStatisticsGrid, KernelNeed::kTuning,
    KernelNeed::kResetOnly,
};

// Turns a need mask into a list by testing each table entry in turn, so the result follows table
// order, not bit order. A zero mask gives an empty list.
std::vector<KernelNeed> NeedsOf(uint32_t bits) {
    std::vector<KernelNeed> needs;
    for (KernelNeed n : kNeeds)
        if ((bits & velmozel::NeedBit(n)) != 0) needs.push_back(n);
    return needs;
}

// A number as people read it: integers without a fraction, others with up to four significant decimals.
std::string Number(double v) {
    // NaN and the infinities are spelled out by hand because printf may write them differently per
    // platform, for example as "-nan".
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[40];
    // Below 1e15 a double still holds every whole number exactly (the limit is 2^53, about 9e15),
    // so "%.0f" prints true digits and fits the buffer easily. Everything else keeps six
    // significant digits: 1024 gives "1024", 0.123456789 gives "0.123457" and 2e15 gives "2e+15".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// JSON has no literal for NaN or infinity, so those become strings and a consumer has to accept a
// string where it expects a number.
OJson NumberJson(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Whole values become JSON integers, so 3.0 is written as 3. The magnitude test must come
    // before the cast, since converting a double outside the int64_t range is undefined behaviour.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<int64_t>(v);
    return v;
}

// A list of values; with `full` false one of more than kLongTable values keeps its head.
template <class T>
OJson Values(const T* values, size_t count, bool full) {
    // A null pointer gives an empty array whatever the count says, so callers can pass optional
    // tables straight in.
    OJson list = OJson::array();
    if (values == nullptr) return list;
    const size_t shown = full || count <= kLongTable ? count : kLongTable;
    for (size_t i = 0; i < shown; ++i) list.push_back(NumberJson(static_cast<double>(values[i])));
    if (shown == count) return list;
    // A shortened table changes shape from an array to an object with "length" and "head", and
    // consumers must handle both. A table of exactly kLongTable values is still written whole.
    OJson summary = OJson::object();
    summary["length"] = count;
    summary["head"] = std::move(list);
    return summary;
}

// Prints at most `most` values and then the total: the six values 1 to 6 come out as "1, 2, 3, 4,
// ... (6 values)". A null pointer or a zero count gives an empty string.
template <class T>
std::string ValuesText(const T* values, size_t count, size_t most = 4) {
    if (values == nullptr || count == 0) return "";
    std::string text;
    for (size_t i = 0; i < count && i < most; ++i)
        text += (i == 0 ? "" : ", ") + Number(static_cast<double>(values[i]));
    if (count > most) text += ", ... (" + std::to_string(count) + " values)";
    return text;
}

std::string NeedList(uint32_t bits) {
    std::string text;
    const std::vector<KernelNeed> needs = NeedsOf(bits);
    for (size_t i = 0; i < needs.size(); ++i) {
        // The separator goes in front of each need after the first, and the last one gets " and ".
        // Three needs read "a, b and c", two read "a and b", and one stands alone.
        text += i == 0 ? "" : (i + 1 == needs.size() ? " and " : ", ");
        text += velmozel::KernelNeedText(needs[i]);
    }
    return text;
}

// The JSON counterpart of NeedList: the same needs in the same order, but under their
// KernelNeedName instead of the wording of KernelNeedText.
OJson NeedNames(uint32_t bits) {
    OJson names = OJson::array();
    for (KernelNeed n : NeedsOf(bits)) names.push_back(velmozel::KernelNeedName(n));
    return names;
}

// Why a read left its field, for people.
std::string DefaultWhy(const AccountRead& r) {
    // Starts from the general text of the outcome; a gated read replaces it and an invalid grid
    // adds the defect. KernelNote counts these strings and AccountText groups fields by them, so
    // detail that is particular to one read would split those groups.
    std::string why = velmozel::ReadOutcomeText(r.outcome);
    if (r.outcome == ReadOutcome::kGated)
        why = "it is read only when parameter " + std::to_string(r.gate) + " is tuned, and that is not";
    if (r.outcome == ReadOutcome::kInvalidGrid && r.grid_fault != velmozel::GridDefect::kGridValid)
        why += std::string(" (") + velmozel::GridDefectText(r.grid_fault) + ")";
    return why;
}

// The tuned kernels of the record published in `slot`, or none.
const KernelRecord* RecordOfSlot(const std::string& slot) {
    return FindKernelRecord(slot);
}

// Matches the whole name, case included, against the tuned kernel table.
bool IsReaderName(const std::string& name) {
    for (const TunedKernel& k : kTunedKernels)
        if (name == k.name) return true;
    return false;
}

// Whether the filter keeps kernel record `k`, and, for a tuned kernel named, which reads.
bool KeepsKernel(const AccountFilter& f, const AccountKernel& k, const FrameAccount& a) {
    if (f.kernel.empty() || f.kernel == k.record) return true;
    // A kernel's reads are a slice of the array shared by the whole account. The second bound ends
    // the loop at the reads the account holds: with first_read 10, read_count 5 and 12 reads in
    // all, only 10 and 11 are visited. The other loops over reads use the same pair of bounds.
    for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r)
        if (f.kernel == a.reads[r].reader) return true;
    return false;
}

// Naming the record keeps all of its reads, while naming a tuned kernel keeps just the reads made
// by that reader.
bool KeepsRead(const AccountFilter& f, const AccountKernel& k, const AccountRead& r) {
    return f.kernel.empty() || f.kernel == k.record || f.kernel == r.reader;
}

// A change is kept with its kernel when its kernel is named, or when it overlaps a read that is kept.
bool KeepsChange(const AccountFilter& f, const FrameAccount& a, const AccountKernel& k,
                 const AccountChange& c) {
    if (f.kernel.empty() || f.kernel == k.record) return true;
    for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r) {
        const AccountRead& read = a.reads[r];
        // Both byte ranges are half-open, so touching is not overlapping. A read at offset 16 of 8
        // bytes covers 16 to 23: a change at 20 overlaps it, a change at 24 does not.
        if (KeepsRead(f, k, read) && read.field_offset < c.field_offset + c.field_bytes &&
            c.field_offset < read.field_offset + read.field_bytes)
            return true;
    }
    return false;
}

}  // namespace

// An empty name means no filter and passes. `error` is written only on failure, and then lists
// every accepted name.
bool AccountFilter::Check(const std::string& kernel, std::string& error) {
    if (kernel.empty() || RecordOfSlot(kernel) != nullptr || IsReaderName(kernel)) return true;
    std::string names;
    for (const KernelRecord& r : KernelRecords()) names += std::string(names.empty() ? "" : ", ") + r.slot;
    // A tuned kernel that shares its name with a record slot was already listed by the loop above,
    // so it is skipped here.
    for (const TunedKernel& k : kTunedKernels)
        if (RecordOfSlot(k.name) == nullptr) names += std::string(", ") + k.name;
    error = "--kernel " + kernel + ": no such kernel record or tuned kernel (" + names + ")";
    return false;
}

// The result points into `account` and is not a copy, so it must not be used after the account is
// gone. It is null when no kernel has that slot.
const AccountKernel* AccountKernelOf(const FrameAccount& account, const std::string& slot) {
    for (size_t i = 0; i < account.kernel_count; ++i)
        if (slot == account.kernels[i].record) return &account.kernels[i];
    return nullptr;
}

// Explains a null record first and returns. For a published record it describes defaults and
// missing inputs, and an empty result means there is nothing to remark on; callers test for that.
std::string KernelNote(const FrameAccount& a, const AccountKernel& k) {
    if (!k.published) {
        // This compares the whole mask, not one bit. If any other need is also set, the note falls
        // through to the full list below.
        if (k.withheld_by == velmozel::NeedBit(KernelNeed::kResetOnly))
            return "null: the kernel hands its record over at Reset only";
        if (k.withheld_by == 0) return "null";
        std::string note = "null: it lacks " + NeedList(k.withheld_by);
        if ((k.withheld_by & velmozel::NeedBit(KernelNeed::kTuning)) != 0) {
            // Only the first read that is not tuned is quoted, in read order, to keep the note to
            // one example of why tuning is lacking.
            for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r)
                if (a.reads[r].outcome != ReadOutcome::kTuned) {
                    note += " (" + std::string(a.reads[r].field) + ": " + DefaultWhy(a.reads[r]) + ")";
                    break;
                }
        }
        return note;
    }
    std::string note;
    // With no tuning records at all, a single cause explains every default, so this case is
    // settled before any reasons are counted.
    if (k.on_defaults && a.tuning_records == 0) {
        note = "on its defaults: the engine has no tuning";
    } else if (k.on_defaults) {
        // The most frequent reason of a read the kernel made (a gated read follows from another one).
        std::map<std::string, int> why;
        // Gated reads are left out of the count. If no other reads exist, the map stays empty and
        // the note ends without a reason in brackets.
        for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r)
            if (a.reads[r].outcome != ReadOutcome::kGated) ++why[DefaultWhy(a.reads[r])];
        std::string common;
        int most = 0;
        // The map iterates in alphabetical order and the comparison is strict, so a tie goes to
        // the reason that sorts first. Counts of A 3, B 3 and C 1 give "A, and others".
        for (const auto& w : why)
            if (w.second > most) {
                most = w.second;
                common = w.first;
            }
        note =
            "on its defaults: none of its " + std::to_string(k.read_count) + " tuned reads wrote its field";
        if (!common.empty()) note += " (" + common + (why.size() > 1 ? ", and others" : "") + ")";
    }
    // This can apply together with the defaults note, in which case "; " joins the two; otherwise
    // it stands alone.
    if (k.incomplete_by != 0)
        note += std::string(note.empty() ? "" : "; ") + "without " + NeedList(k.incomplete_by) +
                ", fields stay on their defaults or earlier values";
    return note;
}

// Writes an entry whose length depends on the outcome. Gated and not-on-pipe reads stop after the
// field description, other defaults stop after the gages, and only tuned reads go on to nodes and
// written values. Consumers must treat the later keys as optional.
OJson ReadToJson(const AccountRead& r, bool full) {
    OJson j = OJson::object();
    j["field"] = r.field;
    j["reader"] = r.reader;
    j["block"] = r.block;
    j["param"] = r.param;
    j["row"] = r.row;
    j["offset"] = r.field_offset;
    j["bytes"] = r.field_bytes;
    j["plain"] = r.plain;
    // Optional keys such as this one are left out when they do not apply, instead of being written
    // as false or -1.
    if (r.unit) j["unit"] = true;
    j["outcome"] = velmozel::ReadOutcomeName(r.outcome);
    if (r.outcome != ReadOutcome::kTuned) j["why"] = DefaultWhy(r);
    if (r.gate >= 0) j["gate"] = r.gate;
    if (r.outcome == ReadOutcome::kInvalidGrid) j["grid_fault"] = velmozel::GridDefectText(r.grid_fault);
    if (r.outcome == ReadOutcome::kGated || r.outcome == ReadOutcome::kNotOnPipe) return j;
    j["requested_record"] = r.requested_record;
    // A negative index means no tuning record, and is written as null so that it cannot be taken
    // for an index.
    j["tuning_record"] = r.tuning_record >= 0 ? OJson(r.tuning_record) : OJson(nullptr);
    j["fell_back"] = r.fell_back;
    j["section"] = r.section;
    if (r.domain >= 0) j["domain"] = r.domain;
    if (r.elements > 0) j["elements"] = r.elements;
    OJson gages = OJson::array();
    // The number of gages is capped at kAccountMaxAxes, even if axis_count is larger.
    for (uint32_t k = 0; k < r.axis_count && k < velmozel::kAccountMaxAxes; ++k) {
        const velmozel::AccountAxis& a = r.axes[k];
        OJson g = OJson::object();
        g["gage"] = a.gage;
        g["type"] = a.gage_type;
        g["name"] = a.gage_name != nullptr ? OJson(a.gage_name) : OJson(nullptr);
        g["value"] = FloatToJson(a.value);
        // The neighbouring nodes and the weight are written for tuned reads only; other outcomes
        // show just the gage and its value.
        if (r.outcome == ReadOutcome::kTuned) {
            g["lower"] = a.lower;
            g["upper"] = a.upper;
            g["lower_position"] = NumberJson(a.lower_position);
            g["upper_position"] = NumberJson(a.upper_position);
            g["upper_weight"] = NumberJson(a.upper_weight);
            g["nearest"] = a.nearest;
        }
        gages.push_back(std::move(g));
    }
    j["gages"] = std::move(gages);
    if (r.outcome != ReadOutcome::kTuned) return j;
    OJson nodes = OJson::array();
    for (uint32_t n = 0; n < r.node_count && n < velmozel::kAccountMaxNodes; ++n) {
        OJson node = OJson::object();
        node["node"] = r.nodes[n];
        node["weight"] = NumberJson(r.node_weights[n]);
        // node_values is one flat table, node after node. With 9 values per node, node 2 starts at
        // index 18. A null table is passed on as null and becomes an empty array.
        node["values"] = Values(r.node_values != nullptr ? r.node_values + n * r.values_per_node : nullptr,
                                r.values_per_node, full);
        nodes.push_back(std::move(node));
    }
    j["nodes"] = std::move(nodes);
    if (r.interpolated != nullptr)
        j["interpolated"] = Values(r.interpolated, static_cast<size_t>(r.elements), full);
    j["written"] = Values(r.written, r.written_count, full);
    return j;
}

// Changes refer to their operands by a slice of the account's shared operand array, which is why
// the account is needed here as well as the change.
OJson ChangeToJson(const FrameAccount& a, const AccountChange& c, bool full) {
    OJson j = OJson::object();
    j["field"] = c.field;
    j["offset"] = c.field_offset;
    j["bytes"] = c.field_bytes;
    j["cause"] = velmozel::ChangeCauseName(c.cause);
    // `rule` may be null, and building a string from a null pointer is undefined, so an empty
    // string takes its place.
    j["rule"] = c.rule != nullptr ? c.rule : "";
    j["first_element"] = c.first_element;
    j["elements"] = c.element_count;
    j["before"] = Values(c.before, c.value_count, full);
    j["after"] = Values(c.after, c.value_count, full);
    OJson from = OJson::array();
    for (uint32_t o = c.first_operand; o < c.first_operand + c.operand_count && o < a.operand_count; ++o) {
        OJson op = OJson::object();
        op["record"] = a.operands[o].record;
        op["field"] = a.operands[o].field;
        op["element"] = a.operands[o].element;
        if (a.operands[o].param >= 0) op["param"] = a.operands[o].param;
        op["value"] = NumberJson(a.operands[o].value);
        from.push_back(std::move(op));
    }
    j["from"] = std::move(from);
    return j;
}

std::string ReadText(const AccountRead& r) {
    return std::string(r.field) + (r.outcome == ReadOutcome::kTuned ? " <- " : ": default: ") + ReadOrigin(r);
}

// Builds one sentence from source to result. For one axis at 150 between nodes at 100 and 200,
// with node values 10 and 20, it ends "between nodes 1 (100) and 2 (200), weight 0.5 on the upper;
// 10 x 0.5 + 20 x 0.5 = 15 -> 15". A read that is not tuned gives only its reason.
std::string ReadOrigin(const AccountRead& r) {
    if (r.outcome != ReadOutcome::kTuned) return DefaultWhy(r);
    std::string text = std::string(r.reader) + " parameter " + std::to_string(r.param);
    text += r.unit ? " (a unit: breakpoints, slopes, intercepts)" : "";
    text += " of tuning record " + std::to_string(r.tuning_record);
    // After a fallback, a requested index of zero or more is reported as a record that lacks the
    // parameter. A negative one names no record, so the tuning_index itself is shown.
    if (r.fell_back)
        text += r.requested_record >= 0 ? " (record " + std::to_string(r.requested_record) + " lacks it)"
                                        : " (tuning_index " + std::to_string(r.requested_record) + ")";
    text += ", section " + std::to_string(r.section);
    for (uint32_t k = 0; k < r.axis_count && k < velmozel::kAccountMaxAxes; ++k) {
        const velmozel::AccountAxis& a = r.axes[k];
        text += k == 0 ? ": " : "; ";
        text += (a.gage_name != nullptr ? a.gage_name : "gage type " + std::to_string(a.gage_type)) + " " +
                Number(a.value);
        // One node is named when both neighbours coincide or when the weight falls entirely on one
        // side. The comparisons are exact, so a weight of 0.999 still takes the last branch and
        // names both nodes.
        if (a.lower == a.upper || a.upper_weight == 0.0)
            text += " at node " + std::to_string(a.lower) + " (" + Number(a.lower_position) + ")";
        else if (a.upper_weight == 1.0)
            text += " at node " + std::to_string(a.upper) + " (" + Number(a.upper_position) + ")";
        else
            text += " between nodes " + std::to_string(a.lower) + " (" + Number(a.lower_position) + ") and " +
                    std::to_string(a.upper) + " (" + Number(a.upper_position) + "), " +
                    (a.nearest ? "nearest" : "weight " + Number(a.upper_weight)) + " on the upper";
    }
    // The blend of the first element: node values and weights, the blended value, what was written.
    text += "; ";
    for (uint32_t n = 0; n < r.node_count; ++n) {
        text += n == 0 ? "" : " + ";
        // The index steps over whole nodes, so this is the first element of each node; the sum
        // shown covers that element alone, even for a table.
        const double v = r.node_values != nullptr ? r.node_values[n * r.values_per_node] : 0.0;
        text += Number(v) + " x " + Number(r.node_weights[n]);
    }
    if (r.interpolated != nullptr && r.elements > 0) text += " = " + Number(r.interpolated[0]);
    text += " -> " + ValuesText(r.written, r.written_count);
    return text;
}

// Elements are shown only when they add something: first 0 with count 1 gives the bare field,
// first 2 with count 1 gives "[2]", and first 2 with count 3 gives "[2..4]".
std::string ChangeText(const FrameAccount& a, const AccountChange& c) {
    std::string field = c.field;
    if (c.element_count > 1 || c.first_element > 0)
        field += "[" + std::to_string(c.first_element) +
                 (c.element_count > 1 ? ".." + std::to_string(c.first_element + c.element_count - 1) : "") +
                 "]";
    std::string text = field + " = " + ValuesText(c.after, c.value_count);
    text += std::string(" (") + velmozel::ChangeCauseName(c.cause) + ": " +
            (c.rule != nullptr ? c.rule : "") + ")";
    if (c.operand_count > 0) {
        text += " from ";
        for (uint32_t o = c.first_operand; o < c.first_operand + c.operand_count && o < a.operand_count;
             ++o) {
            const velmozel::AccountOperand& op = a.operands[o];
            // An operand from the changed kernel's own record is printed without the record
            // prefix. The index is checked before kernels[] is read, so a change with an index out
            // of range simply gets the prefix.
            const bool own =
                c.kernel < a.kernel_count && std::string(op.record) == a.kernels[c.kernel].record;
            text += (o == c.first_operand ? "" : ", ") +
                    (own ? std::string() : std::string(op.record) + ".") + op.field +
                    (op.element > 0 ? "[" + std::to_string(op.element) + "]" : "") +
                    (op.param >= 0 ? " (as parameter " + std::to_string(op.param) + " read)" : "") + " = " +
                    Number(op.value);
        }
    }
    text += ", was " + ValuesText(c.before, c.value_count);
    return text;
}

// Applies the filter at three levels: kernels, then their reads, then their changes. The filter
// name is not validated here, so an unknown one yields an empty "kernels" array;
// AccountFilter::Check is what reports it.
OJson AccountToJson(const FrameAccount& a, const AccountFilter& f, bool full) {
    OJson j = OJson::object();
    j["call"] = a.call == velmozel::AccountCall::kRun ? "run" : "reset";
    j["sequence"] = a.sequence;
    j["frame_id"] = a.frame_id;
    j["frame_use"] = a.frame_use;
    j["tuning_index"] = a.tuning_index;
    j["pipe_version"] = a.pipe_version;
    j["tuning_records"] = a.tuning_records;
    // The "low_light" key exists only when the step is enabled. `valid` then tells whether there
    // are factors for the frame.
    if (a.low_light.enabled) {
        OJson ll = OJson::object();
        ll["valid"] = a.low_light.valid;
        ll["total_gain"] = FloatToJson(a.low_light.total_gain);
        ll["denoise_a"] = FloatToJson(a.low_light.denoise_a);
        ll["denoise_b"] = FloatToJson(a.low_light.denoise_b);
        j["low_light"] = std::move(ll);
    }
    j["dropped"] = a.dropped;
    OJson kernels = OJson::array();
    for (size_t i = 0; i < a.kernel_count; ++i) {
        const AccountKernel& k = a.kernels[i];
        if (!KeepsKernel(f, k, a)) continue;
        OJson kj = OJson::object();
        kj["record"] = k.record;
        kj["published"] = k.published;
        kj["withheld_by"] = NeedNames(k.withheld_by);
        kj["incomplete_by"] = NeedNames(k.incomplete_by);
        kj["on_defaults"] = k.on_defaults;
        // The note and the "tuned" count describe the whole kernel, even when the filter keeps
        // only some of its reads.
        const std::string note = KernelNote(a, k);
        if (!note.empty()) kj["note"] = note;
        kj["tuned"] = k.tuned;
        OJson reads = OJson::array();
        for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r)
            if (KeepsRead(f, k, a.reads[r])) reads.push_back(ReadToJson(a.reads[r], full));
        kj["reads"] = std::move(reads);
        OJson changes = OJson::array();
        // Changes carry the index of their kernel instead of lying in a slice, so the full list is
        // scanned for each one. `i` is the index in the account, which skipped kernels do not
        // shift.
        for (size_t c = 0; c < a.change_count; ++c)
            if (a.changes[c].kernel == i && KeepsChange(f, a, k, a.changes[c]))
                changes.push_back(ChangeToJson(a, a.changes[c], full));
        kj["changes"] = std::move(changes);
        kernels.push_back(std::move(kj));
    }
    j["kernels"] = std::move(kernels);
    return j;
}

// Takes the same filter decisions as AccountToJson, so both show the same kernels, reads and
// changes. Each kernel gets a heading line, then its tuned reads, its grouped defaults and its
// changes.
std::string AccountText(const FrameAccount& a, const AccountFilter& f) {
    std::string text;
    if (a.low_light.enabled)
        text += "  low-light step: " +
                (a.low_light.valid ? "factors " + Number(a.low_light.denoise_a) + " (noise reduction), " +
                                         Number(a.low_light.denoise_b) + " (sharpening) at total gain " +
                                         Number(a.low_light.total_gain)
                                   : std::string("no factors for the frame: the blocks stay unscaled")) +
                "\n";
    if (a.dropped != 0)
        text +=
            "  (" + std::to_string(a.dropped) + " entries did not fit the account's room and are left out)\n";
    for (size_t i = 0; i < a.kernel_count; ++i) {
        const AccountKernel& k = a.kernels[i];
        if (!KeepsKernel(f, k, a)) continue;
        const std::string note = KernelNote(a, k);
        // An unpublished record prints the note alone, because KernelNote already begins with
        // "null" there. A published one reads "handed over", followed by the note if there is one.
        text += "  " + std::string(k.record) + ": " + (k.published ? "handed over" : "") +
                (k.published && !note.empty() ? "; " : "") + note;
        if (k.read_count > 0)
            text += " (" + std::to_string(k.tuned) + " of " + std::to_string(k.read_count) + " reads tuned)";
        text += "\n";
        // Tuned reads one per line, defaults grouped by why.
        std::vector<std::pair<std::string, std::string>> defaults;  // why, fields
        for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r) {
            const AccountRead& read = a.reads[r];
            if (!KeepsRead(f, k, read)) continue;
            if (read.outcome == ReadOutcome::kTuned) {
                // Tuned reads are printed at once while defaults are collected, so the defaults
                // come after all tuned lines whatever the read order was.
                text += "    " + ReadText(read) + "\n";
                continue;
            }
            const std::string why = DefaultWhy(read);
            // A vector with a linear search keeps the reasons in order of first appearance, which
            // a map would sort. Two fields with the same reason end up on one line, as "default
            // (why): a, b".
            auto it = defaults.begin();
            while (it != defaults.end() && it->first != why) ++it;
            if (it == defaults.end()) {
                defaults.emplace_back(why, read.field);
            } else {
                it->second += std::string(", ") + read.field;
            }
        }
        for (const auto& d : defaults) text += "    default (" + d.first + "): " + d.second + "\n";
        for (size_t c = 0; c < a.change_count; ++c)
            if (a.changes[c].kernel == i && KeepsChange(f, a, k, a.changes[c]))
                text += "    " + ChangeText(a, a.changes[c]) + "\n";
    }
    return text;
}

// Gives one flat field list per kernel, with no filter: reads first, then changes. A field that
// was read and later changed therefore appears more than once, told apart by "kind".
OJson AccountFieldsJson(const FrameAccount& a) {
    OJson kernels = OJson::array();
    for (size_t i = 0; i < a.kernel_count; ++i) {
        const AccountKernel& k = a.kernels[i];
        OJson fields = OJson::array();
        for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < a.read_count; ++r) {
            const AccountRead& read = a.reads[r];
            const bool tuned = read.outcome == ReadOutcome::kTuned;
            // A braced list of pairs that each start with a string is built as a JSON object, so
            // every entry here must keep a string key. Change entries below have no "block" or
            // "param", as they come from no single tuning parameter.
            fields.push_back(OJson{{"field", read.field},
                                   {"kind", tuned ? "tuned" : "default"},
                                   {"text", (tuned ? "" : "default: ") + ReadOrigin(read)},
                                   {"block", read.block},
                                   {"param", read.param}});
        }
        for (size_t c = 0; c < a.change_count; ++c)
            if (a.changes[c].kernel == i)
                fields.push_back(OJson{{"field", a.changes[c].field},
                                       {"kind", "change"},
                                       {"text", ChangeText(a, a.changes[c])}});
        // An empty note becomes null here, whereas AccountToJson leaves the key out.
        const std::string note = KernelNote(a, k);
        kernels.push_back(OJson{{"record", k.record},
                                {"published", k.published},
                                {"note", note.empty() ? OJson(nullptr) : OJson(note)},
                                {"fields", std::move(fields)}});
    }
    return kernels;
}

}  // namespace velmozel::workbench
