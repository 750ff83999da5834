// SPDX-License-Identifier: Apache-2.0
#include "engine/frame_account.h"

#include <algorithm>
#include <cstring>

#include "engine/kernel_table.h"
#include "engine/record_layouts.h"
#include "kernels/tuned_params.h"

namespace {

using velmozel::AccountChange;
using velmozel::ChangeCause;
using velmozel::ElemSize;
using velmozel::ElemType;
using velmozel::FieldLayout;

// Most changes a change's operands name.
constexpr size_t kOperands = FrameRecorder::PendingChange::kMaxOperands;
// Room for the values of the changes of one call.
constexpr size_t kChangeValues = 16384;

size_t FieldBytes(const FieldLayout& f) {
    return f.count * ElemSize(f.type);
}

// Element `e` of a field of type `type` whose elements start at `at`, as a double.
double ElementValue(ElemType type, const unsigned char* at, size_t e) {
    const unsigned char* p = at + e * ElemSize(type);
    auto load = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    };
    switch (type) {
        case ElemType::u8:
            return load(uint8_t{});
        case ElemType::s8:
            return load(int8_t{});
        case ElemType::u16:
            return load(uint16_t{});
        case ElemType::s16:
            return load(int16_t{});
        case ElemType::u32:
            return load(uint32_t{});
        case ElemType::s32:
            return load(int32_t{});
        case ElemType::f32:
            return load(float{});
    }
    return 0.0;
}

// The low `bytes` bytes of v.
uint64_t LowBits(uint64_t v, size_t bytes) {
    return bytes >= 8 ? v : v & ((uint64_t{1} << (8 * bytes)) - 1);
}

// The element of `bytes` bytes at `at`, as an unsigned number of its bits.
uint64_t ElementBits(const unsigned char* at, size_t bytes) {
    uint64_t v = 0;
    std::memcpy(&v, at, std::min<size_t>(bytes, sizeof v));  // little-endian
    return v;
}

// The field of `fields` holding byte `offset`, or null.
const FieldLayout* FieldAt(const velmozel::RecordFields& fields, size_t offset) {
    for (size_t k = 0; k < fields.count; ++k) {
        const FieldLayout& f = fields.fields[k];
        if (offset >= f.offset && offset < f.offset + FieldBytes(f)) return &f;
    }
    return nullptr;
}

// The row of the table whose field, at `offset` of a record where the rows of its kernel lie at
// `row_offsets`, overlaps [offset, offset + bytes); null when none does.
const TunedParamSpec* RowAt(const KernelRecord& record, const std::vector<uint32_t>& row_offsets,
                            const std::vector<uint32_t>& row_bytes, size_t offset, size_t bytes) {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    for (TunedReader reader : record.readers)
        for (const TunedParamSpec& row : TunedRowsOf(reader)) {
            const size_t i = static_cast<size_t>(&row - table);
            if (row_offsets[i] < offset + bytes && offset < size_t{row_offsets[i]} + row_bytes[i])
                return &row;
        }
    return nullptr;
}

// The rule of a change of the field at [offset, offset + bytes) that its kernel gave none: its row's.
const char* RowRule(const TunedParamSpec* row) {
    return row != nullptr && row->computes != nullptr ? row->computes
                                                      : "written by the kernel after its reads";
}

}  // namespace

void EngineAccount::Enable(const std::vector<const KernelRecord*>& rows, ConfigStorage& storage) {
    rows_ = rows;
    records_.clear();
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    row_offsets_.assign(count, 0);
    row_bytes_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        row_offsets_[i] = static_cast<uint32_t>(table[i].field.offset);
        row_bytes_[i] = static_cast<uint32_t>(FieldBytes(table[i].field));
    }

    Room room;
    size_t largest = 0;
    size_t all_records = 0;
    size_t fields = 0;
    for (const KernelRecord* row : rows_) {
        records_.push_back(static_cast<unsigned char*>(row->in_storage(storage)));
        largest = std::max(largest, row->size);
        all_records += row->size;
        const velmozel::RecordFields f = row->fields();
        fields += f.count;
        // Where the rows of its readers lie: a row of a sub-record by its path in the record's field list,
        // a row of the record itself where it says.
        for (TunedReader reader : row->readers)
            for (const TunedParamSpec& read : TunedRowsOf(reader)) {
                const size_t r = static_cast<size_t>(&read - table);
                for (size_t k = 0; k < f.count; ++k)
                    if (std::strcmp(f.fields[k].name, read.field.name) == 0)
                        row_offsets_[r] = static_cast<uint32_t>(f.fields[k].offset);
                // A read of the chain, for either frame use: its values at up to four nodes, blended, and
                // written (a unit: its breakpoints, slopes and intercepts).
                if (read.role == TunedRole::kValue) {
                    ++room.reads;
                    room.doubles += static_cast<size_t>(read.elements) * (velmozel::kAccountMaxNodes + 1);
                    room.ints += static_cast<size_t>(read.elements);
                } else if (read.role == TunedRole::kUnitX) {
                    ++room.reads;
                    const size_t per_node = static_cast<size_t>(3 * read.elements - 2);
                    room.doubles += per_node * velmozel::kAccountMaxNodes;
                    room.ints += per_node;
                }
            }
    }
    room.kernels = rows_.size();
    room.changes = 2 * fields;
    room.operands = 4 * room.changes;
    room.doubles += kChangeValues;
    // A change inside another keeps its region too.
    room.bytes = 2 * largest;
    Reserve(room);
    after_blocks_.clear();
    after_blocks_.reserve(rows_.size());
    after_bytes_.clear();
#if VELMOZEL_VEK
    // The multi-pipe facade changes records after the chain.
    after_bytes_.reserve(all_records);
#else
    (void)all_records;
#endif
    before_.assign(std::max<size_t>(velmozel::kAccountMaxChangeValues, 1), 0.0);
    after_.assign(before_.size(), 0.0);
}

void EngineAccount::Disable() {
    Reserve(Room{});
    rows_.clear();
    rows_.shrink_to_fit();
    records_.clear();
    records_.shrink_to_fit();
    row_offsets_.clear();
    row_offsets_.shrink_to_fit();
    row_bytes_.clear();
    row_bytes_.shrink_to_fit();
    after_blocks_ = {};
    after_bytes_ = {};
    before_ = {};
    after_ = {};
}

void EngineAccount::BeginBlock(size_t i) {
    BeginKernel(rows_[i]->slot, records_[i], rows_[i]->size);
}

void EngineAccount::EndBlock(size_t i, const zel_output& out, const xo_cp_output& cp) {
    if (!KernelOpen()) return;
    PlaceReads(i);
    CheckReadsKept(i);
    EndKernel(Published(*rows_[i], out, cp) != nullptr);
}

void EngineAccount::PlaceReads(size_t i) {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    velmozel::AccountRead* reads = Reads();
    const velmozel::AccountKernel& k = Account().kernels[OpenIndex()];
    for (size_t r = k.first_read; r < ReadCount(); ++r) {
        const size_t row = reads[r].row;
        reads[r].field_offset = row_offsets_[row];
        reads[r].field_bytes = row_bytes_[row];
        // A unit spans its breakpoints through its intercepts.
        if (table[row].role == TunedRole::kUnitX) {
            const size_t end = size_t{row_offsets_[row + 2]} + row_bytes_[row + 2];
            if (end > reads[r].field_offset)
                reads[r].field_bytes = static_cast<uint32_t>(end - reads[r].field_offset);
        }
    }
    (void)i;
}

bool EngineAccount::Changed(size_t i, size_t offset, size_t bytes) const {
    (void)i;
    const size_t kernel = OpenIndex();
    for (size_t c = 0; c < ChangeCount(); ++c) {
        const AccountChange& change = Changes()[c];
        if (change.kernel == kernel && change.field_offset < offset + bytes &&
            offset < size_t{change.field_offset} + change.field_bytes)
            return true;
    }
    return false;
}

void EngineAccount::CheckReadsKept(size_t i) {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    const unsigned char* record = records_[i];
    const velmozel::AccountKernel& k = Account().kernels[OpenIndex()];
    const size_t last = ReadCount();
    for (size_t r = k.first_read; r < last; ++r) {
        const velmozel::AccountRead read = Reads()[r];
        if (read.outcome != velmozel::ReadOutcome::kTuned || read.written == nullptr) continue;
        // The parts of the read: a value, or a unit's breakpoints, slopes and intercepts.
        const TunedParamSpec& row = table[read.row];
        const TunedParamSpec* parts[3] = {&row, nullptr, nullptr};
        size_t sizes[3] = {read.written_count, 0, 0};
        if (row.role == TunedRole::kUnitX) {
            const size_t n = static_cast<size_t>(read.elements);
            parts[1] = &UnitSlopesOf(row);
            parts[2] = &UnitInterceptsOf(row);
            sizes[0] = n;
            sizes[1] = sizes[2] = n - 1;
        }
        size_t first_value = 0;
        for (int p = 0; p < 3; ++p) {
            if (parts[p] == nullptr) continue;
            const TunedParamSpec& part = *parts[p];
            const int64_t* written = read.written + first_value;
            first_value += sizes[p];
            const size_t at = row_offsets_[static_cast<size_t>(&part - table)];
            const size_t es = ElemSize(part.field.type);
            const size_t n = std::min(sizes[p], part.field.count);
            // A field the kernel recomputes from something else is told so whatever it holds: the read's
            // value never reaches it.
            const bool recomputed = part.use == TunedUse::kRecomputed;
            size_t first = n;
            size_t end = 0;
            for (size_t e = 0; e < n; ++e) {
                if (recomputed ||
                    ElementBits(record + at + e * es, es) != LowBits(static_cast<uint64_t>(written[e]), es)) {
                    first = std::min(first, e);
                    end = e + 1;
                }
            }
            if (first == n || Changed(i, at, FieldBytes(part.field))) continue;
            AccountChange c{};
            c.field = part.field.name;
            c.field_offset = static_cast<uint32_t>(at);
            c.field_bytes = static_cast<uint32_t>(FieldBytes(part.field));
            c.cause = part.use == TunedUse::kRecomputed ? ChangeCause::kRecomputed : ChangeCause::kComputed;
            c.rule = RowRule(&part);
            c.first_element = static_cast<uint32_t>(first);
            c.element_count = static_cast<uint32_t>(end - first);
            c.value_count = static_cast<uint32_t>(std::min(end - first, before_.size()));
            for (size_t v = 0; v < c.value_count; ++v) {
                before_[v] = static_cast<double>(written[first + v]);
                after_[v] = ElementValue(part.field.type, record + at, first + v);
            }
            AddChange(c, before_.data(), after_.data(), nullptr, 0);
        }
    }
}

void EngineAccount::NameChange(const PendingChange& p) {
    size_t count = 0;
    const size_t i = rows_.empty() ? 0 : std::min(OpenIndex(), rows_.size() - 1);
    if (rows_.empty()) return;
    // The kernel open is block i of the chain: kernels are accounted one per block, in call order.
    const KernelRecord& record = *rows_[i];
    const velmozel::RecordFields fields = record.fields();
    const unsigned char* base = records_[i];
    velmozel::AccountOperand operands[2 * kOperands];
    size_t operand_count = 0;
    for (size_t o = 0; o < p.operand_count; ++o) {
        // The record of the call holding it, and its field there.
        for (size_t r = 0; r < rows_.size(); ++r) {
            if (p.operands[o] < records_[r] || p.operands[o] >= records_[r] + rows_[r]->size) continue;
            const size_t at = static_cast<size_t>(p.operands[o] - records_[r]);
            const FieldLayout* f = FieldAt(rows_[r]->fields(), at);
            if (f == nullptr) break;
            const size_t element = (at - f->offset) / ElemSize(f->type);
            operands[operand_count++] =
                velmozel::AccountOperand{rows_[r]->slot, f->name, static_cast<uint32_t>(element), -1,
                                         ElementValue(f->type, p.operand_bytes[o], 0)};
            break;
        }
    }
    // The kernel's last read of each parameter named: what it wrote.
    const velmozel::AccountKernel& kernel = Account().kernels[i];
    for (size_t q = 0; q < p.param_count; ++q) {
        for (size_t r = ReadCount(); r-- > kernel.first_read;) {
            const velmozel::AccountRead& read = Reads()[r];
            if (read.param != p.params[q]) continue;
            const double value = read.written != nullptr && read.written_count > 0
                                     ? static_cast<double>(read.written[0])
                                     : 0.0;
            operands[operand_count++] =
                velmozel::AccountOperand{record.slot, read.field, 0, read.param, value};
            break;
        }
    }
    for (size_t k = 0; k < fields.count; ++k) {
        const FieldLayout& f = fields.fields[k];
        const size_t es = ElemSize(f.type);
        if (f.offset + FieldBytes(f) <= p.offset || f.offset >= p.offset + p.bytes) continue;
        // A computation is told whether or not it changed the field (it may compute what the field held); any
        // other change only where it changed something.
        const bool always = p.cause == ChangeCause::kComputed || p.cause == ChangeCause::kRecomputed;
        size_t first = f.count;
        size_t end = 0;
        for (size_t e = 0; e < f.count; ++e) {
            const size_t at = f.offset + e * es;
            if (at < p.offset || at + es > p.offset + p.bytes) continue;
            if (always || std::memcmp(p.before + (at - p.offset), p.after + (at - p.offset), es) != 0) {
                first = std::min(first, e);
                end = e + 1;
            }
        }
        if (first == f.count) continue;
        AccountChange c{};
        c.field = f.name;
        c.field_offset = static_cast<uint32_t>(f.offset);
        c.field_bytes = static_cast<uint32_t>(FieldBytes(f));
        // A computation over a field whose row the kernel recomputes from something else than the read: the
        // tuned value does not reach the record.
        const TunedParamSpec* row = RowAt(record, row_offsets_, row_bytes_, f.offset, FieldBytes(f));
        const bool recomputed = row != nullptr && row->use == TunedUse::kRecomputed &&
                                row_offsets_[static_cast<size_t>(row - TunedParams(count))] == f.offset;
        c.cause = p.cause == ChangeCause::kComputed && recomputed ? ChangeCause::kRecomputed : p.cause;
        c.rule = p.rule != nullptr ? p.rule : RowRule(row);
        c.first_element = static_cast<uint32_t>(first);
        c.element_count = static_cast<uint32_t>(end - first);
        c.value_count = static_cast<uint32_t>(std::min(end - first, before_.size()));
        for (size_t v = 0; v < c.value_count; ++v) {
            const size_t e = first + v;
            const size_t at = f.offset + e * es;
            // Elements outside the region did not change: their value now is their value before.
            const bool inside = at >= p.offset && at + es <= p.offset + p.bytes;
            before_[v] = ElementValue(f.type, inside ? p.before + (at - p.offset) : base + at, 0);
            after_[v] = ElementValue(f.type, base + at, 0);
        }
        AddChange(c, before_.data(), after_.data(), operands, operand_count);
    }
}

size_t EngineAccount::BlockOf(const char* slot) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (std::strcmp(rows_[i]->slot, slot) == 0) return i;
    return rows_.size();
}

void EngineAccount::BeginAfterChain(const char* const* slots, size_t count, ChangeCause cause,
                                    const char* rule) {
    after_blocks_.clear();
    after_bytes_.clear();
    after_cause_ = cause;
    after_rule_ = rule;
    for (size_t s = 0; s < count; ++s) {
        const size_t i = BlockOf(slots[s]);
        // Only blocks accounted in this call, with room for what their records hold.
        if (i == rows_.size() || i >= Account().kernel_count ||
            after_blocks_.size() == after_blocks_.capacity() ||
            after_bytes_.capacity() - after_bytes_.size() < rows_[i]->size)
            continue;
        after_blocks_.push_back(i);
        const size_t start = after_bytes_.size();
        after_bytes_.resize(start + rows_[i]->size);
        std::memcpy(after_bytes_.data() + start, records_[i], rows_[i]->size);
    }
}

void EngineAccount::EndAfterChain() {
    size_t start = 0;
    for (size_t i : after_blocks_) {
        ReopenKernel(i, records_[i], rows_[i]->size);
        PendingChange p;
        p.offset = 0;
        p.bytes = rows_[i]->size;
        p.before = after_bytes_.data() + start;
        p.after = records_[i];
        p.cause = after_cause_;
        p.rule = after_rule_;
        NameChange(p);
        CloseKernel();
        start += rows_[i]->size;
    }
    after_blocks_.clear();
    after_bytes_.clear();
}
