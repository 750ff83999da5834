// SPDX-License-Identifier: Apache-2.0
#include "kernels/tuned_reads.h"

#include <cassert>
#include <cstring>

#include "interp/explained_read.h"
#include "interp/tuned_evaluations.h"
#include "kernels/tuned_kernels.h"

namespace {

// Whether the chain of pipe version `ver` of this library runs a kernel that runs on `pipes`.
bool ChainRuns(TunedPipes pipes, int ver) {
    // A kVideoHdr row needs the library build as well as the pipe version, so a build without
    // VELMOZEL_VEK answers false before the version is looked at.
    if (pipes == TunedPipes::kVideoHdr && !VELMOZEL_VEK) return false;
    return RunsOn(pipes, static_cast<ISPPipe::pipe_ver>(ver));
}

// Bytes of a row's field in the record.
size_t FieldBytes(const TunedParamSpec& row) {
    return row.field.count * velmozel::ElemSize(row.field.type);
}

}  // namespace

// The readings, machines and runtime parameters are held by reference, so they must outlive this
// object. pipe_version_ stays -1 here, which turns off the pipe check in ReadRow and ExplainRow.
TunedReads::TunedReads(const FrameContext& frame, TunedReader reader, std::vector<CPFF*> const& cpffs,
                       Array2DInterpMachine const& machines, OrlaZelRuntimeParams const& rt, int use_ind)
    : reader_(reader),
      block_(TunedKernelOf(reader).block),
      cpffs_(cpffs),
      machines_(machines),
      rt_(rt),
      use_ind_(use_ind),
      kept_(frame.kept),
      recorder_(frame.recorder) {
    const TunedRows rows = TunedRowsOf(reader);
    size_t all = 0;
    rows_ = rows.first;
    // The step table runs parallel to the whole row table, so the distance of the reader's first
    // row from the table's start is also that of its first step. From here on rows_[i] and
    // steps_[i] describe the same read, and every index below relies on that.
    steps_ = TunedSteps() + (rows.first - TunedParams(all));
    count_ = rows.count;
}

TunedReads::TunedReads(TunedReader reader, std::vector<CPFF*> const& cpffs,
                       Array2DInterpMachine const& machines, OrlaZelRuntimeParams const& rt, int use_ind,
                       ISPPipe::pipe_ver ver)
    : TunedReads(reader, cpffs, machines, rt, use_ind) {
    // Set in the body because a constructor that delegates cannot initialize members as well.
    pipe_version_ = static_cast<int>(ver);
}

TunedReads::TunedReads(TunedReader reader, std::vector<CPFF*> const& cpffs,
                       Array2DInterpMachine const& machines, OrlaZelRuntimeParams const& rt, int use_ind)
    : TunedReads(FrameContext{}, reader, cpffs, machines, rt, use_ind) {}

bool TunedReads::Tuned(int param_id) const {
    // The two 64-bit words cover ids 0 to 127; an id outside them counts as not tuned instead of
    // indexing past the array.
    if (param_id < 0 || param_id >= 128) return false;
    // The shift binds tighter than the mask: id 70 is in word 1 (70 >> 6), bit 6 (70 & 63), and
    // that bit is moved down to bit 0 before it is tested.
    return (tuned_[param_id >> 6] >> (param_id & 63) & 1u) != 0;
}

ReadOutcome TunedReads::Read(const TunedParamSpec& row, void* dest) {
    assert(&row >= rows_ && &row < rows_ + count_ && "a kernel reads the rows of its own reader");
    assert(row.role != TunedRole::kUnitSlopes && row.role != TunedRole::kUnitIntercepts &&
           "a unit is read through its x row");
    // The index comes from the row's address, so `row` must be the table's own element; a copy of
    // it would give a meaningless index.
    return ReadRow(static_cast<size_t>(&row - rows_), dest);
}

ReadOutcome TunedReads::ReadRow(size_t i, void* dest) {
    // ExplainRow repeats the pipe check, the gate check and the marking of tuned ids below, so a
    // change to one path has to be made in the other to keep the results alike with and without an
    // account.
    if (recorder_ != nullptr) return ExplainRow(i, dest);
    const TunedStep& s = steps_[i];
    if (pipe_version_ >= 0 && !ChainRuns(rows_[i].pipes, pipe_version_)) return ReadOutcome::kNotOnPipe;
    // Tuned knows only the reads this object has already made, so the gate's row has to be read
    // first. A gate that was read but did not come out as kTuned holds this row back too.
    if (s.gate >= 0 && !Tuned(s.gate)) return ReadOutcome::kGated;
    const Type type = static_cast<Type>(s.type);
    ReadOutcome outcome;
    if ((s.flags & TunedStep::kUnit) != 0) {
        // The slopes and intercepts lie where the unit's record puts them, relative to its breakpoints.
        unsigned char* x = static_cast<unsigned char*>(dest);
        const TunedStep& a = steps_[i + 1];
        const TunedStep& b = steps_[i + 2];
        const auto use = static_cast<xo_ume_frame_use>(use_ind_);
        // Only the distance between the offsets counts, so `dest` need not lie in the reader's
        // record. With breakpoints at offset 40 and slopes at 72, the slopes go to x + 32. The
        // 16-bit offsets are promoted to int before the subtraction, so a part lying before its
        // breakpoints gives a valid negative distance.
        void* oa = x + (s.slopes_offset - s.offset);
        void* ob = x + (s.intercepts_offset - s.offset);
        const int points = static_cast<int>(rows_[i].elements);
        outcome = kept_ != nullptr ? kept_->Unit(block_, cpffs_, s.param_id, a.param_id, b.param_id, rt_, use,
                                                 machines_, type, static_cast<Type>(a.type),
                                                 static_cast<Type>(b.type), x, oa, ob, points)
                                   : EvaluateCUDomain(block_, cpffs_, s.param_id, a.param_id, b.param_id, rt_,
                                                      use, machines_, type, static_cast<Type>(a.type),
                                                      static_cast<Type>(b.type), x, oa, ob, points);
    } else {
        outcome =
            kept_ != nullptr
                ? kept_->Value(block_, cpffs_, machines_, s.param_id, rt_, use_ind_, type, dest, s.read_bytes)
                : VelmoZelBlock::EvaluateTunedParam(block_, cpffs_, machines_, s.param_id, rt_, use_ind_,
                                                    type, dest, s.read_bytes);
    }
    // For a unit only the id of its x row is marked. The one is 64 bits wide because the shift can
    // reach 63.
    if (outcome == ReadOutcome::kTuned) tuned_[s.param_id >> 6] |= uint64_t{1} << (s.param_id & 63);
    return outcome;
}

ReadOutcome TunedReads::ExplainRow(size_t i, void* dest) {
    const TunedStep& s = steps_[i];
    const TunedParamSpec& row = rows_[i];
    velmozel::AccountRead* entry = recorder_->NewRead();
    // The recorder may hand out no entry; the read is still made and still marks its id, and only
    // the description is dropped.
    if (entry != nullptr) {
        size_t all = 0;
        // The index counts from the start of the whole table, unlike `i`, which counts from the
        // reader's first row.
        entry->row = static_cast<uint32_t>(&row - TunedParams(all));
        entry->reader = TunedReaderName(row.reader);
        entry->field = row.field.name;
        entry->field_offset = static_cast<uint32_t>(row.field.offset);
        entry->field_bytes = static_cast<uint32_t>(FieldBytes(row));
        entry->block = row.block;
        entry->param = row.param_id;
        entry->plain = row.how == TunedHow::kPlain;
        entry->unit = row.role == TunedRole::kUnitX;
    }
    const Type type = static_cast<Type>(s.type);
    ReadOutcome outcome;
    if (pipe_version_ >= 0 && !ChainRuns(row.pipes, pipe_version_)) {
        // A row that is passed over still keeps the entry filled above, so the account shows why
        // nothing was read.
        outcome = ReadOutcome::kNotOnPipe;
    } else if (s.gate >= 0 && !Tuned(s.gate)) {
        outcome = ReadOutcome::kGated;
        if (entry != nullptr) entry->gate = s.gate;
    } else if ((s.flags & TunedStep::kUnit) != 0) {
        unsigned char* x = static_cast<unsigned char*>(dest);
        const TunedStep& a = steps_[i + 1];
        const TunedStep& b = steps_[i + 2];
        outcome = ExplainedUnit(block_, cpffs_, s.param_id, a.param_id, b.param_id, rt_,
                                static_cast<xo_ume_frame_use>(use_ind_), machines_, type,
                                static_cast<Type>(a.type), static_cast<Type>(b.type), x,
                                x + (s.slopes_offset - s.offset), x + (s.intercepts_offset - s.offset),
                                static_cast<int>(row.elements), *recorder_, entry);
    } else {
        outcome = ExplainedValue(block_, cpffs_, machines_, s.param_id, rt_, use_ind_, type, dest,
                                 s.read_bytes, *recorder_, entry);
    }
    if (entry != nullptr) entry->outcome = outcome;
    if (outcome == ReadOutcome::kTuned) tuned_[s.param_id >> 6] |= uint64_t{1} << (s.param_id & 63);
    return outcome;
}

ReadOutcome TunedReads::ReadId(int param_id, void* dest, size_t bytes) {
    const TunedParamSpec* row = FindTunedParam(reader_, param_id);
    assert(row != nullptr && "a kernel reads a parameter the table of tuned reads does not list");
    assert((row == nullptr || TunedDestinationBytes(*row) == bytes) &&
           "a kernel reads into a destination of another size than the table of tuned reads gives");
    // With assertions compiled out, an unlisted id or a size mismatch ends here as kMissing, with
    // `dest` untouched, instead of writing past a destination that is too small.
    if (row == nullptr || TunedDestinationBytes(*row) != bytes) return ReadOutcome::kMissing;
    return Read(*row, dest);
}

namespace {

// Copies a field: the common widths by a load and a store.
inline void CopyField(unsigned char* to, const unsigned char* from, size_t bytes) {
    switch (bytes) {
        case 1:
            *to = *from;
            return;
        case 2:
            std::memcpy(to, from, 2);
            return;
        case 4:
            std::memcpy(to, from, 4);
            return;
        default:
            std::memcpy(to, from, bytes);
            return;
    }
}

}  // namespace

void TunedReads::RunPlain(void* record, const void* defaults, size_t record_size, int from, int through) {
    const TunedParamSpec* first = from < 0 ? rows_ : FindTunedParam(reader_, from);
    // `through` is inclusive, and a negative bound stands for the reader's first or last row.
    const TunedParamSpec* last = through < 0 ? rows_ + count_ - 1 : FindTunedParam(reader_, through);
    assert(first != nullptr && last != nullptr && first <= last && "a range of the reader's rows");
    if (first == nullptr || last == nullptr) return;
    unsigned char* to = static_cast<unsigned char*>(record);
    const unsigned char* fallback = static_cast<const unsigned char*>(defaults);
    for (size_t i = static_cast<size_t>(first - rows_); i <= static_cast<size_t>(last - rows_); ++i) {
        const TunedStep& s = steps_[i];
        // Slopes and intercepts rows carry no kPlain flag, so they are passed over here like the
        // special rows; their x row handles them.
        if ((s.flags & TunedStep::kPlain) == 0) continue;
        assert(s.offset + s.field_bytes <= record_size && "the reader's record");
        (void)record_size;
        unsigned char* field = to + s.offset;
        if ((s.flags & TunedStep::kOverDefault) != 0) {
            // The default goes in before the read, so elements that the tuned value does not reach
            // hold the default. For a unit, the slopes and intercepts are prepared the same way.
            CopyField(field, fallback + s.offset, s.field_bytes);
            if ((s.flags & TunedStep::kUnit) != 0)
                for (const TunedStep* part : {&steps_[i + 1], &steps_[i + 2]})
                    CopyField(to + part->offset, fallback + part->offset, part->field_bytes);
        }
        ReadOutcome outcome;
        if ((s.flags & TunedStep::kWiden) == 0) {
            outcome = ReadRow(i, field);
        } else {
            // One element narrower than the field's: widened by the signedness of the read type.
            unsigned char narrow[4] = {0, 0, 0, 0};
            // Read straight into the field, a narrow value would fill only some of its bytes and
            // leave the others stale, so it goes through a buffer, which takes at most 4 bytes.
            outcome = ReadRow(i, narrow);
            if (outcome == ReadOutcome::kTuned) {
                // A byte 0xFF of a signed type is -1 and fills a 2-byte field as 0xFFFF; of an
                // unsigned type it is 255 and gives 0x00FF.
                const int64_t v =
                    WithElementFormat(s.read_bytes, (s.flags & TunedStep::kSigned) != 0,
                                      [&](auto zero) { return ReadElement<decltype(zero)>(narrow, 0); });
                StoreLowBits(v, s.field_bytes, field, 0);
            }
        }
        // This covers every outcome but kTuned, gated rows included. A kOverDefault field already
        // holds its default, and a kKeep field must stay as it is.
        if (outcome != ReadOutcome::kTuned && (s.flags & TunedStep::kDefault) != 0)
            CopyField(field, fallback + s.offset, s.field_bytes);
    }
}

void TunedReads::CopyRowDefaults(TunedReader reader, void* record, const void* defaults, size_t size) {
    // This goes over all rows whatever their `how` or fallback, so special rows and each part of a
    // unit are copied too. Bytes of the record that no row names stay unchanged.
    for (const TunedParamSpec& row : TunedRowsOf(reader)) {
        assert(row.field.offset + FieldBytes(row) <= size && "the reader's record");
        (void)size;
        std::memcpy(static_cast<unsigned char*>(record) + row.field.offset,
                    static_cast<const unsigned char*>(defaults) + row.field.offset, FieldBytes(row));
    }
}
