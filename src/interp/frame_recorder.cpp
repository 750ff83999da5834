// SPDX-License-Identifier: Apache-2.0
#include "interp/frame_recorder.h"

#include <cstring>
#include <iterator>

// The pointers in the account lead into the recorder's own buffers, so an account must not be read
// after its recorder is gone.
FrameRecorder::~FrameRecorder() = default;

// This sets the room for every later call. The recording methods test capacity before they append,
// so the buffers do not move during a call, and the pointers handed out and stored in entries stay
// good. The sequence starts over, so the next call is number 1.
void FrameRecorder::Reserve(const Room& room) {
    kernels_.clear();
    reads_.clear();
    changes_.clear();
    operands_.clear();
    doubles_.clear();
    ints_.clear();
    bytes_.clear();
    kernels_.reserve(room.kernels);
    reads_.reserve(room.reads);
    changes_.reserve(room.changes);
    operands_.reserve(room.operands);
    doubles_.reserve(room.doubles);
    ints_.reserve(room.ints);
    bytes_.reserve(room.bytes);
    account_ = velmozel::FrameAccount{};
    sequence_ = 0;
    open_ = false;
    pending_count_ = 0;
    Publish();
}

void FrameRecorder::BeginCall(velmozel::AccountCall call, const OrlaZelRuntimeParams& rt,
                              int32_t pipe_version, uint32_t tuning_records) {
    // Clearing keeps the capacity, so a new call reuses the room Reserve made. It also ends the
    // life of the previous call's entries and values: a reader that needs them must copy them
    // before this.
    kernels_.clear();
    reads_.clear();
    changes_.clear();
    operands_.clear();
    doubles_.clear();
    ints_.clear();
    bytes_.clear();
    open_ = false;
    pending_count_ = 0;
    dropped_ = 0;
    account_ = velmozel::FrameAccount{};
    account_.call = call;
    // The sequence lives outside the account, which has just been reset, so it goes on counting
    // from call to call.
    account_.sequence = ++sequence_;
    account_.frame_id = rt.frame_id;
    account_.frame_use = rt.frame_use;
    account_.tuning_index = rt.tuning_index;
    account_.pipe_version = pipe_version;
    account_.tuning_records = tuning_records;
    account_.low_light.enabled = rt.ull2_enable != 0;
    Publish();
}

// The account holds copies of the counts, so a method that adds an entry or drops one has to call
// this for the account to show it. Doubles and ints are not listed here, as they are reached
// through the entries that point at them.
void FrameRecorder::Publish() {
    account_.kernels = kernels_.data();
    account_.kernel_count = kernels_.size();
    account_.reads = reads_.data();
    account_.read_count = reads_.size();
    account_.changes = changes_.data();
    account_.change_count = changes_.size();
    account_.operands = operands_.data();
    account_.operand_count = operands_.size();
    account_.dropped = dropped_;
}

void FrameRecorder::BeginKernel(const char* record, const void* base, size_t size) {
    // A kernel still open is left without its totals, and its unfinished changes are discarded,
    // since their saved bytes are cleared here too.
    open_ = false;
    pending_count_ = 0;
    bytes_.clear();
    // With no room the kernel is counted as dropped and none is open, so its reads and changes are
    // then counted as dropped as well, instead of landing on the kernel before it.
    if (kernels_.size() == kernels_.capacity()) {
        ++dropped_;
        Publish();
        return;
    }
    velmozel::AccountKernel k{};
    k.record = record;
    // A kernel's reads are the run of entries from this index on, which EndKernel closes.
    k.first_read = static_cast<uint32_t>(reads_.size());
    kernels_.push_back(k);
    open_ = true;
    open_index_ = kernels_.size() - 1;
    base_ = static_cast<const unsigned char*>(base);
    size_ = size;
    Publish();
}

// This lets changes be added to a kernel recorded earlier in the call. An index with no entry
// leaves no kernel open. The base and size are given anew, because BeginChange accepts only
// regions inside them.
void FrameRecorder::ReopenKernel(size_t index, const void* base, size_t size) {
    open_ = false;
    pending_count_ = 0;
    bytes_.clear();
    if (index >= kernels_.size()) return;
    open_ = true;
    open_index_ = index;
    base_ = static_cast<const unsigned char*>(base);
    size_ = size;
}

// This closes a kernel without touching its totals. A reopened kernel needs it: EndKernel would
// count reads up to the end of the list, including those of kernels begun later.
void FrameRecorder::CloseKernel() {
    open_ = false;
    pending_count_ = 0;
    Publish();
}

void FrameRecorder::EndKernel(bool published) {
    if (!open_) return;
    velmozel::AccountKernel& k = kernels_[open_index_];
    k.published = published;
    k.read_count = static_cast<uint32_t>(reads_.size()) - k.first_read;
    // Outcomes are counted only here, so each must be in its entry before the kernel ends. An
    // entry left untouched keeps kMissing and does not count as tuned.
    k.tuned = 0;
    for (size_t i = k.first_read; i < reads_.size(); ++i)
        if (reads_[i].outcome == velmozel::ReadOutcome::kTuned) ++k.tuned;
    // A kernel that read nothing is not on defaults; one with three reads, none of them tuned, is.
    // A single tuned read is enough to clear the flag.
    k.on_defaults = k.read_count > 0 && k.tuned == 0;
    open_ = false;
    pending_count_ = 0;
    Publish();
}

// The entry is returned for the caller to fill in, and stays in place until the next BeginCall or
// Reserve. Null means no kernel is open or the room is used up, and the read must go on without an
// entry.
velmozel::AccountRead* FrameRecorder::NewRead() {
    if (!open_ || reads_.size() == reads_.capacity()) {
        ++dropped_;
        Publish();
        return nullptr;
    }
    velmozel::AccountRead r{};
    r.kernel = static_cast<uint32_t>(open_index_);
    r.outcome = velmozel::ReadOutcome::kMissing;
    // Zero could be a real index in these fields, so -1 marks them as not yet known.
    r.gate = -1;
    r.tuning_record = -1;
    r.domain = -1;
    reads_.push_back(r);
    Publish();
    return &reads_.back();
}

double* FrameRecorder::Doubles(size_t n) {
    // The request is met whole or not at all: with room for 100 and 90 in use, asking for 12
    // returns null and counts one drop, while a later request for 10 still fits. Comparing with
    // the room left, instead of adding `n` to the size, cannot overflow.
    if (doubles_.capacity() - doubles_.size() < n) {
        ++dropped_;
        Publish();
        return nullptr;
    }
    double* at = doubles_.data() + doubles_.size();
    doubles_.resize(doubles_.size() + n);
    return at;
}

int64_t* FrameRecorder::Ints(size_t n) {
    if (ints_.capacity() - ints_.size() < n) {
        ++dropped_;
        Publish();
        return nullptr;
    }
    // The address is taken before the resize, which stays within the capacity and so does not move
    // the buffer.
    int64_t* at = ints_.data() + ints_.size();
    ints_.resize(ints_.size() + n);
    return at;
}

// Needs add up as bits, so a kernel can lack several at once, and naming the same one twice
// changes nothing.
void FrameRecorder::Lacks(velmozel::KernelNeed need, bool withheld) {
    if (!open_) return;
    velmozel::AccountKernel& k = kernels_[open_index_];
    (withheld ? k.withheld_by : k.incomplete_by) |= velmozel::NeedBit(need);
}

void FrameRecorder::BeginChange(const void* region, size_t bytes, velmozel::ChangeCause cause,
                                const char* rule, const void* const* operands, size_t operand_count,
                                const int* params, size_t param_count, const void* before) {
    const unsigned char* at = static_cast<const unsigned char*>(region);
    // A region outside the kernel's record, or beyond the room, is left out.
    if (!open_ || pending_count_ == kMaxOpenChanges || at < base_ || at + bytes > base_ + size_ ||
        bytes_.capacity() - bytes_.size() < bytes) {
        ++dropped_;
        // Still open, so that EndChange closes the right one.
        if (pending_count_ < kMaxOpenChanges) pending_[pending_count_++] = PendingChange{};
        Publish();
        return;
    }
    // Changes nest: each one opened goes on top of the pending list, and EndChange takes the top
    // one off.
    PendingChange& p = pending_[pending_count_++];
    p = PendingChange{};
    p.offset = static_cast<size_t>(at - base_);
    p.bytes = bytes;
    // Saved bytes pile up until the next kernel is begun or reopened; ending a change does not
    // give its room back. Two changes of 16 bytes each lie at 0 and 16, even when the first has
    // already ended.
    const size_t start = bytes_.size();
    bytes_.resize(start + bytes);
    // A caller that has already overwritten the region passes its old bytes as `before`; otherwise
    // they are copied now, ahead of the write.
    std::memcpy(bytes_.data() + start, before != nullptr ? before : at, bytes);
    p.before = bytes_.data() + start;
    // This is the region itself and not a copy, so it must still exist, with its new content, when
    // EndChange runs.
    p.after = at;
    p.cause = cause;
    p.rule = rule;
    // The engine names the operands, whatever record of the call they lie in.
    for (size_t i = 0; i < operand_count && i < PendingChange::kMaxOperands; ++i) {
        const unsigned char* o = static_cast<const unsigned char*>(operands[i]);
        p.operands[p.operand_count] = o;
        // The operand's bytes are copied now, as the change may write over them. The full size of
        // a slot is copied, so each operand must have that many readable bytes. Operands past
        // kMaxOperands are left out without being counted as dropped.
        std::memcpy(p.operand_bytes[p.operand_count], o, sizeof p.operand_bytes[0]);
        ++p.operand_count;
    }
    for (size_t i = 0; i < param_count && i < PendingChange::kMaxOperands; ++i)
        p.params[p.param_count++] = params[i];
}

void FrameRecorder::EndChange() {
    if (pending_count_ == 0) return;
    // The entry is taken off before it is named. One that BeginChange refused has no `after` and
    // closes without a record.
    const PendingChange p = pending_[--pending_count_];
    if (open_ && p.after != nullptr) NameChange(p);
    Publish();
}

bool FrameRecorder::AddChange(const velmozel::AccountChange& change, const double* before,
                              const double* after, const velmozel::AccountOperand* operands,
                              size_t operand_count) {
    // All three buffers are checked before anything is written, so a change is recorded whole or
    // leaves no trace but the drop count. The count is widened before doubling so that the product
    // is not cut to 32 bits.
    if (!open_ || changes_.size() == changes_.capacity() ||
        operands_.capacity() - operands_.size() < operand_count ||
        doubles_.capacity() - doubles_.size() < 2 * size_t{change.value_count}) {
        ++dropped_;
        Publish();
        return false;
    }
    velmozel::AccountChange c = change;
    c.kernel = static_cast<uint32_t>(open_index_);
    ++kernels_[open_index_].change_count;
    // Old and new values share one block: with a value_count of 3, the old ones take 0 to 2 and
    // the new ones 3 to 5. The stored change points at these copies, so the caller's arrays need
    // not outlive the call.
    double* values = doubles_.data() + doubles_.size();
    doubles_.resize(doubles_.size() + 2 * size_t{c.value_count});
    std::memcpy(values, before, sizeof(double) * c.value_count);
    std::memcpy(values + c.value_count, after, sizeof(double) * c.value_count);
    c.before = values;
    c.after = values + c.value_count;
    // The index is taken before the operands are appended, so it names the first of this change's
    // own.
    c.first_operand = static_cast<uint32_t>(operands_.size());
    c.operand_count = static_cast<uint32_t>(operand_count);
    for (size_t i = 0; i < operand_count; ++i) operands_.push_back(operands[i]);
    changes_.push_back(c);
    Publish();
    return true;
}

namespace velmozel {

namespace {

// Each need of a kernel: its name, and what the kernel lacked in words.
struct NeedRow {
    KernelNeed value;
    const char* name;
    const char* text;
};
// The rows are found by position, so a new need must get its row at the place of its enum value.
constexpr NeedRow kNeeds[] = {
    {KernelNeed::kResolution, "resolution", "the stream resolution (resolution)"},
    {KernelNeed::kFrameParams, "frame_params",
     "the sensor frame parameters with their scaling (frame_params)"},
    {KernelNeed::kCharacterisation, "cmc", "the characterisation record given at creation (cmc)"},
    {KernelNeed::kSaturationLevel, "saturation_level",
     "the characterisation's saturation levels (cmc_saturation_level)"},
    {KernelNeed::kGeneral, "cmc_general", "the characterisation's general part (cmc_general)"},
    {KernelNeed::kExposure, "exposure", "the exposure (exposure)"},
    {KernelNeed::kAwbResults, "awb_results", "the white-balance results (awb_results)"},
    {KernelNeed::kColorParams, "color_params", "the colour parameters (color_params)"},
    {KernelNeed::kIrWeights, "ir_weights",
     "usable infrared weight maps (color_params.ir_weight) within the resolution limits"},
    {KernelNeed::kToneCurves, "tone_curves", "the tone curves (tone_curves)"},
    {KernelNeed::kShadingGrids, "shading_grids", "usable lens-shading grids (shading_params)"},
    {KernelNeed::kStaticDefects, "static_defects", "a static defect list (static_defects)"},
    {KernelNeed::kAeWeightGrid, "ae_weight_grid", "an AE weight grid with its weights (ae_weight_grid)"},
    {KernelNeed::kStatisticsGrid, "statistics_grid", "a resolution the statistics grids can be planned for"},
    {KernelNeed::kTuning, "tuning", "a tuned parameter it cannot run without"},
    {KernelNeed::kResetOnly, "reset_only", "nothing: the kernel hands its record over at Reset only"},
};
constexpr bool InEnumOrder() {
    for (size_t i = 0; i < std::size(kNeeds); ++i)
        if (static_cast<size_t>(kNeeds[i].value) != i) return false;
    return true;
}
// The order check catches a row that is missing or swapped in the middle, and the size check one
// missing at the end. The size check takes kResetOnly as the last need, so a need added after it
// must replace it here.
static_assert(InEnumOrder() && std::size(kNeeds) == static_cast<size_t>(KernelNeed::kResetOnly) + 1,
              "one row per KernelNeed, in the enum's order");

const NeedRow* NeedOf(KernelNeed value) {
    const size_t i = static_cast<size_t>(value);
    // A value with no row gives null, which the two functions below turn into "?", so their result
    // can be printed without a test.
    return i < std::size(kNeeds) ? &kNeeds[i] : nullptr;
}

}  // namespace

const char* KernelNeedName(KernelNeed value) {
    const NeedRow* row = NeedOf(value);
    return row != nullptr ? row->name : "?";
}

const char* KernelNeedText(KernelNeed value) {
    const NeedRow* row = NeedOf(value);
    return row != nullptr ? row->text : "?";
}

const char* ChangeCauseName(ChangeCause cause) {
    switch (cause) {
        case ChangeCause::kComputed:
            return "computed";
        case ChangeCause::kRecomputed:
            return "recomputed";
        case ChangeCause::kManualControl:
            return "manual_control";
        case ChangeCause::kEffect:
            return "effect";
        case ChangeCause::kLowLight:
            return "low_light";
        case ChangeCause::kFirstPipe:
            return "first_pipe";
    }
    // A value that matches no case ends here, so the caller still gets a string and not null.
    return "?";
}

}  // namespace velmozel
