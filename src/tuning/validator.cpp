// SPDX-License-Identifier: Apache-2.0
#include "tuning/validator.h"

#include <algorithm>
#include <cstring>

#include "tuning/cpf.h"
#include "tuning/element_types.h"
#include "tuning/grid.h"

namespace velmozel {
namespace {

// What a region of the body is used for, as far as overlaps matter.
enum class RegionKind {
    kRewritten,  // holds offsets that relocation rewrites (or fields it clears)
    kStructure,  // read after relocation to find or size other data (shape arrays, gage-id lists)
    kValues,     // node values and node data: only read as numbers
};

// A half-open range [start, end) of body offsets, so two regions that merely touch do not overlap.
// The label and the field serve the error message only.
struct Region {
    uint64_t start;
    uint64_t end;
    RegionKind kind;
    std::string label;
    uint64_t field;  // the offset field that addresses the region
};

std::string Describe(const std::string& label, const Region& r) {
    return label + " (body offset " + std::to_string(r.start) + ", " + std::to_string(r.end - r.start) +
           " bytes)";
}

// Checks a body before relocation, so every RelocRef here still holds an offset: use `value`,
// never get(). Each check returns false at the first failure and its callers stop at once, which
// leaves that failure in result_. The walk collects the regions that matter for overlaps, and
// CheckOverlaps compares them once every span is known to lie inside the body.
class CpfChecker {
  public:
    // `base` is where the body starts in the container. It is only added to reported offsets; all
    // positions used for reading count from the body.
    CpfChecker(const char* body, size_t size, size_t base, int record)
        : body_(body), size_(size), base_(base), record_(record) {}

    ValidationResult Run() {
        result_.record = record_;
        // The two section offsets are read without a bounds check below, so the 16 bytes must be
        // there first.
        if (size_ < sizeof(CPFF)) {
            Fail(0, "", "the CPF record body is " + std::to_string(size_) + " bytes; it needs at least 16");
            return result_;
        }
        // The body's own header is registered like any table, so a section or table placed on top
        // of the section offsets is reported as an overlap.
        AddRegion(0, sizeof(CPFF), RegionKind::kRewritten, "the section offsets", 0);
        const uint64_t first = Read<uint64_t>(0);
        // A second walk over a shared section would register its regions twice, and each would
        // then be reported as overlapping itself.
        const uint64_t second = Read<uint64_t>(8);
        if (first != 0 && !CheckSection(0, 0, first)) return result_;
        // One section used by both frame uses is checked (and relocated) once.
        if (second != 0 && second != first && !CheckSection(1, 8, second)) return result_;
        // The return value isn't needed: a failure is already stored in result_.
        CheckOverlaps();
        return result_;
    }

  private:
    template <class T>
    T Read(uint64_t pos) const {
        // There is no bounds check here, so the caller must have had the range accepted by
        // CheckSpan or CheckTable. Copying is needed because packed entries, such as gages of 49
        // bytes, put fields at odd positions.
        T v;
        std::memcpy(&v, body_ + pos, sizeof(T));
        return v;
    }

    // Returns false in every case, so a check can end with `return Fail(...)`. The stored offset
    // counts from the start of the container: field 8 of a body at 32 is reported as byte 40.
    // Section, block and parameter come from the current position members, which the walk must
    // keep up to date.
    bool Fail(uint64_t field, const std::string& where, const std::string& what) {
        result_.ok = false;
        result_.offset = base_ + field;
        result_.where = where;
        result_.what = what;
        result_.section = section_;
        result_.block = block_;
        result_.param = param_;
        return false;
    }

    void AddRegion(uint64_t start, uint64_t bytes, RegionKind kind, const std::string& label,
                   uint64_t field) {
        // An empty region can't overlap anything. Values are left out because they neither steer
        // relocation nor get changed by it, so several parameters may share the same data.
        if (bytes == 0 || kind == RegionKind::kValues) return;
        // The sum can't wrap, because callers register a range only after it was found to fit in
        // the body.
        regions_.push_back(Region{start, start + bytes, kind, label, field});
    }

    // `bytes` bytes at `offset` (addressed by the field at `field`) lie inside the body.
    bool CheckSpan(uint64_t field, uint64_t offset, uint64_t bytes, const std::string& where,
                   const std::string& name) {
        // Comparing against the remaining size avoids `offset + bytes`, which could wrap for a
        // huge offset. In a body of 100 bytes, 4 bytes at 96 fit and 8 bytes at 96 do not.
        if (offset > size_ || bytes > size_ - offset) {
            return Fail(field, where,
                        name + " of " + std::to_string(bytes) + " bytes at body offset " +
                            std::to_string(offset) + " reaches past the end of the record body (" +
                            std::to_string(size_) + " bytes)");
        }
        return true;
    }

    // An offset that is relocated but never read: inside the body or at its end.
    bool CheckUnread(uint64_t field, const std::string& where, const std::string& name) {
        const uint64_t offset = Read<uint64_t>(field);
        // Zero, the absent offset, passes as well, so callers need not test for it.
        if (offset > size_) {
            return Fail(field, where,
                        name + " offset " + std::to_string(offset) +
                            " lies past the end of the record body (" + std::to_string(size_) + " bytes)");
        }
        return true;
    }

    // A table of `count` entries of `entry` bytes; `count_field` and `offset_field` locate the two fields. A
    // negative count is a table without entries: nothing reads it. With `may_be_absent`, entries without a
    // table (offset 0) are allowed: the item is then unusable, not unsafe.
    bool CheckTable(uint64_t /*count_field*/, uint64_t offset_field, int64_t count, uint64_t entry,
                    const std::string& where, const std::string& name, RegionKind kind,
                    bool may_be_absent = false) {
        const uint64_t offset = Read<uint64_t>(offset_field);
        // Without entries the offset is still rewritten by relocation, so it must at least point
        // into the body or to its end.
        if (count <= 0 || offset == 0) {
            if (count > 0 && !may_be_absent) {
                return Fail(offset_field, where,
                            std::to_string(count) + " " + name + " entries but no table (offset 0)");
            }
            return CheckUnread(offset_field, where, name);
        }
        // Can't overflow: counts come from 32-bit or 8-bit fields and the largest entry, a
        // parameter, is 60 bytes.
        const uint64_t bytes = static_cast<uint64_t>(count) * entry;
        if (!CheckSpan(offset_field, offset, bytes, where, name + " table")) return false;
        AddRegion(offset, bytes, kind, where + " " + name + " table", offset_field);
        return true;
    }

    // Position of the first gage of the section with this id, or -1.
    int64_t FindGage(const ISP& isp, int32_t id) const {
        // Requires a gage table that already passed CheckTable. When an id occurs twice, the first
        // gage wins. A count of zero or less gives no iteration and so -1.
        for (int64_t g = 0; g < isp.gage_count; ++g) {
            if (Read<int32_t>(isp.gages.value + g * sizeof(ISPGage)) == id) return g;
        }
        return -1;
    }

    // The order of the chain matters. The four tables are checked first because the later steps
    // read their entries unchecked. Gages and domains come before records because sizing a
    // parameter's data reads node counts and gage-id lists.
    bool CheckSection(int s, uint64_t field, uint64_t off) {
        const std::string where = "section " + std::to_string(s);
        // Set before the first check so that a section outside the body is reported with its
        // index.
        section_ = s;
        if (!CheckSpan(field, off, sizeof(ISP), where, "the section")) return false;
        AddRegion(off, sizeof(ISP), RegionKind::kRewritten, where, field);
        // A copy, so the counts and offsets used by all the steps below are the ones checked here.
        const ISP isp = Read<ISP>(off);
        return CheckTable(off + offsetof(ISP, gage_count), off + offsetof(ISP, gages), isp.gage_count,
                          sizeof(ISPGage), where, "gage", RegionKind::kRewritten) &&
               CheckTable(off + offsetof(ISP, domain_count), off + offsetof(ISP, domains), isp.domain_count,
                          sizeof(ISPDomain), where, "domain", RegionKind::kRewritten) &&
               CheckTable(off + offsetof(ISP, record_count), off + offsetof(ISP, records), isp.record_count,
                          sizeof(ISPRecord), where, "record", RegionKind::kRewritten) &&
               CheckTable(off + offsetof(ISP, table_count), off + offsetof(ISP, tables), isp.table_count,
                          sizeof(DomainsTable), where, "domain-table", RegionKind::kRewritten) &&
               CheckGages(where, isp) && CheckDomains(where, isp) && CheckRecords(where, isp) &&
               CheckDomainTables(where, isp);
    }

    bool CheckGages(const std::string& section, const ISP& isp) {
        for (int64_t g = 0; g < isp.gage_count; ++g) {
            // Entries are packed without gaps: with the table at 100, gage 2 starts at 100 + 2 x
            // 49 = 198.
            const uint64_t pos = isp.gages.value + g * sizeof(ISPGage);
            const ISPGage gage = Read<ISPGage>(pos);
            const std::string where =
                section + ", gage " + std::to_string(g) + " (id " + std::to_string(gage.id) + ")";
            // Relocation rewrites these two offsets but nothing is read through them, so no size
            // is needed. The node table has a known size of 4 bytes per node and must fit as a
            // whole.
            if (!CheckUnread(pos + offsetof(ISPGage, ref_12), where, "the offset at 12") ||
                !CheckUnread(pos + offsetof(ISPGage, ref_20), where, "the offset at 20") ||
                !CheckTable(pos + offsetof(ISPGage, node_count), pos + offsetof(ISPGage, nodes),
                            gage.node_count, 4, where, "node", RegionKind::kValues)) {
                return false;
            }
        }
        return true;
    }

    // The whole gage-id list of a domain lies inside the body. Ids that name no gage, and more gages than a
    // grid supports, make the domain's grid invalid: that is the checker's to report, not unsafe.
    bool CheckDomains(const std::string& section, const ISP& isp) {
        for (int64_t d = 0; d < isp.domain_count; ++d) {
            const uint64_t pos = isp.domains.value + d * sizeof(ISPDomain);
            const ISPDomain domain = Read<ISPDomain>(pos);
            const std::string where =
                section + ", domain " + std::to_string(d) + " (id " + std::to_string(domain.id) + ")";
            // The list counts as structure because its ids are still needed after relocation to
            // find the gages. If a rewritten field lay on top of it, the ids would change and
            // select other gages than the ones checked here.
            if (!CheckTable(pos + offsetof(ISPDomain, gage_count), pos + offsetof(ISPDomain, gage_ids),
                            domain.gage_count, 1, where, "gage-id", RegionKind::kStructure)) {
                return false;
            }
        }
        return true;
    }

    // Number of nodes of the grid a parameter with this domain id is interpolated over (the first domain with
    // that id, else the first domain, as the lookup chooses it), or 0 when that grid is never interpolated:
    // no domains, a domain of other than 1 or 2 gages, or a gage that is missing, has no nodes or has an
    // unknown interpolation.
    uint64_t InterpolatedNodeCount(const ISP& isp, int32_t domain_id) const {
        if (isp.domain_count < 1) return 0;
        // Stays 0 when no domain has the id. This must match the choice made at evaluation, or the
        // data would be measured against the wrong grid.
        int64_t chosen = 0;
        for (int64_t d = 0; d < isp.domain_count; ++d) {
            if (Read<int32_t>(isp.domains.value + d * sizeof(ISPDomain)) == domain_id) {
                chosen = d;
                break;
            }
        }
        const ISPDomain domain = Read<ISPDomain>(isp.domains.value + chosen * sizeof(ISPDomain));
        if (!IsInterpolatedAxisCount(domain.gage_count)) return 0;
        uint64_t nodes = 1;
        for (int k = 0; k < domain.gage_count; ++k) {
            // Ids in the list are signed bytes and are widened before the comparison, so a gage
            // whose id lies outside -128 to 127 can't be matched.
            const int64_t g = FindGage(isp, Read<int8_t>(domain.gage_ids.value + k));
            if (g < 0) return 0;
            const ISPGage gage = Read<ISPGage>(isp.gages.value + g * sizeof(ISPGage));
            if (GageGridFault(gage.node_count, gage.nodes.value != 0, gage.interpolation) !=
                GridFault::kGridValid)
                return 0;
            // A grid holds one node for each combination: axes of 4 and 6 nodes give 24. With node
            // counts of at most 255, two axes stay at or below 65025.
            nodes *= gage.node_count;
        }
        return nodes;
    }

    // Works out how many bytes evaluation would read through `data` and requires them to lie
    // inside the body. A parameter that is not evaluated only needs offsets that can be relocated.
    // The gages and domains of the section must have been checked before.
    bool CheckParam(const std::string& where, const ISP& isp, uint64_t pos) {
        const RecordParam param = Read<RecordParam>(pos);
        if (!CheckUnread(pos + offsetof(RecordParam, ref_16), where, "the offset at 16") ||
            !CheckUnread(pos + offsetof(RecordParam, ref_24), where, "the offset at 24")) {
            return false;
        }
        // A rank below 1 means one element per node: the shape is never read.
        const bool reads_shape = param.shape_rank >= 1;
        if (!reads_shape && !CheckUnread(pos + offsetof(RecordParam, shape), where, "shape")) return false;
        // An absent shape is accepted here, and the parameter then counts as not evaluated below.
        if (reads_shape &&
            !CheckTable(pos + offsetof(RecordParam, shape_rank), pos + offsetof(RecordParam, shape),
                        param.shape_rank, 4, where, "shape", RegionKind::kStructure, true)) {
            return false;
        }
        const uint64_t data_field = pos + offsetof(RecordParam, data);
        // Without data or a shape its rank asks for, the parameter is never evaluated.
        if (!param.data || (reads_shape && !param.shape)) return CheckUnread(data_field, where, "data");
        // The shape is read only now, after CheckTable accepted all of its `shape_rank` sizes.
        // With a rank below 1 the null pointer isn't used and the count is 1.
        const long long elements =
            ShapeElementCount(param.shape_rank, reads_shape ? body_ + param.shape.value : nullptr);
        const uint64_t nodes = InterpolatedNodeCount(isp, param.domain_id);
        const uint64_t width = static_cast<uint64_t>(TypeWidth(static_cast<Type>(param.type)));
        uint64_t bytes = 0;
        // Each product is checked, because one that wrapped past 2^64 could come out small and
        // pass the span check. A 3 x 3 shape over 24 nodes with 4-byte elements needs 9 x 24 x 4 =
        // 864 bytes.
        if (__builtin_mul_overflow(static_cast<uint64_t>(elements), nodes, &bytes) ||
            __builtin_mul_overflow(bytes, width, &bytes)) {
            return Fail(data_field, where,
                        "node data of " + std::to_string(elements) + " elements x " + std::to_string(nodes) +
                            " nodes is too large");
        }
        // One zero factor is enough: a size below 1 in the shape, a grid that is not interpolated
        // or a type without a width. Nothing is read then, so only relocation matters.
        if (bytes == 0) return CheckUnread(data_field, where, "data");
        return CheckSpan(data_field, param.data.value, bytes, where,
                         "node data (" + std::to_string(elements) + " elements x " + std::to_string(nodes) +
                             " nodes x " + std::to_string(width) + " bytes)");
    }

    bool CheckRecords(const std::string& section, const ISP& isp) {
        for (int64_t r = 0; r < isp.record_count; ++r) {
            const uint64_t pos = isp.records.value + r * sizeof(ISPRecord);
            const ISPRecord record = Read<ISPRecord>(pos);
            // Kept in members so that Fail can name the block. The parameter id is cleared with
            // it, or a failure in this record's own table would carry the last parameter of the
            // record before.
            block_ = record.block_id;
            param_ = -1;
            const std::string where = section + ", record " + std::to_string(r) + " (block " +
                                      std::to_string(record.block_id) + ")";
            // Must succeed before the loop below, which reads each parameter at its position
            // without a bounds check.
            if (!CheckTable(pos + offsetof(ISPRecord, param_count), pos + offsetof(ISPRecord, params),
                            record.param_count, sizeof(RecordParam), where, "parameter",
                            RegionKind::kRewritten)) {
                return false;
            }
            for (int64_t p = 0; p < record.param_count; ++p) {
                const uint64_t param_pos = record.params.value + p * sizeof(RecordParam);
                // The id is the first field of a parameter, so it is read from the start of the
                // entry, before CheckParam can report anything.
                param_ = Read<int32_t>(param_pos);
                const std::string param_where = where + ", parameter " + std::to_string(p) + " (id " +
                                                std::to_string(Read<int32_t>(param_pos)) + ")";
                if (!CheckParam(param_where, isp, param_pos)) return false;
            }
        }
        // Cleared so that a failure in the domain tables, which are checked next, isn't attributed
        // to the last block.
        block_ = -1;
        param_ = -1;
        return true;
    }

    // The entries themselves were registered as rewritten, since loading clears one field and
    // relocates another. What `ref` points to is not read, so its size stays unchecked.
    bool CheckDomainTables(const std::string& section, const ISP& isp) {
        for (int64_t t = 0; t < isp.table_count; ++t) {
            const uint64_t pos = isp.tables.value + t * sizeof(DomainsTable);
            if (!CheckUnread(pos + offsetof(DomainsTable, ref),
                             section + ", domain table " + std::to_string(t), "the offset at 8")) {
                return false;
            }
        }
        return true;
    }

    // Rewritten regions must not overlap each other, or an offset could have the base added twice
    // or be changed as part of another field. Structure regions must not overlap rewritten ones,
    // but may overlap one another: two parameters can share one shape array.
    bool CheckOverlaps() {
        // An overlap concerns two regions that may belong to different sections or blocks, so none
        // is named.
        section_ = block_ = param_ = -1;
        std::vector<const Region*> rewritten;
        std::vector<const Region*> structure;
        // The pointers stay valid because regions_ no longer grows once the walk is over.
        for (const Region& r : regions_)
            (r.kind == RegionKind::kRewritten ? rewritten : structure).push_back(&r);
        auto by_start = [](const Region* a, const Region* b) { return a->start < b->start; };
        // A stable sort keeps regions with the same start in the order they were registered, so
        // the same body gives the same message each time.
        std::stable_sort(rewritten.begin(), rewritten.end(), by_start);
        for (size_t i = 1; i < rewritten.size(); ++i) {
            // Comparing neighbours is enough: in a list sorted by start, if two regions overlap,
            // then some adjacent pair does too. Regions [0, 16) and [16, 93) pass because 16 is
            // not below 16.
            if (rewritten[i]->start < rewritten[i - 1]->end)
                return FailOverlap(*rewritten[i], *rewritten[i - 1]);
        }
        // The rewritten regions are disjoint now, so sorted by start they are sorted by end too.
        for (const Region* s : structure) {
            // Finds the first rewritten region that starts at or after the end of `s`. The one
            // before it has the largest end of those starting earlier, so it alone decides. With
            // [0, 16) and [40, 89), a list at [80, 84) is compared with the second and fails, as
            // 89 > 80; one at [20, 24) is compared with the first and passes.
            auto after = std::lower_bound(rewritten.begin(), rewritten.end(), s->end,
                                          [](const Region* r, uint64_t end) { return r->start < end; });
            if (after != rewritten.begin() && (*(after - 1))->end > s->start)
                return FailOverlap(*s, **(after - 1));
        }
        return true;
    }

    // The failure is placed at the offset field that addresses the first region, since that field
    // is what a writer of the record has to change.
    bool FailOverlap(const Region& a, const Region& b) {
        return Fail(a.field, "", Describe(a.label, a) + " overlaps " + Describe(b.label, b));
    }

    const char* body_;
    size_t size_;
    size_t base_;
    int record_;
    std::vector<Region> regions_;
    ValidationResult result_;
    // Where the check is: the frame-use index of the section, the block and parameter ids (-1: none).
    int section_ = -1;
    int32_t block_ = -1;
    int32_t param_ = -1;
};

}  // namespace

// Parts that don't apply are left out: a negative record index and an empty `where` add nothing,
// so the shortest failure reads "byte 0: " and the reason.
std::string ValidationResult::ToString() const {
    if (ok) return "ok";
    std::string s = "byte " + std::to_string(offset);
    if (record >= 0) s += ", record " + std::to_string(record);
    if (!where.empty()) s += ", " + where;
    return s + ": " + what;
}

// Follows the record headers from byte 24 and requires the records to fill the container exactly
// up to `size`. The spans go to `records` when it isn't null; after a failure it holds the records
// before the bad one.
ValidationResult ValidateRecordWalk(const char* data, size_t size, std::vector<RecordSpan>* records) {
    ValidationResult result;
    // Fills the shared result and returns a copy, so each failure below can leave the function in
    // one statement.
    auto fail = [&](size_t offset, int record, const std::string& what) {
        result.ok = false;
        result.offset = offset;
        result.record = record;
        result.what = what;
        return result;
    };
    // A container of exactly 24 bytes is refused too. The loop below therefore runs at least once,
    // and a successful walk yields at least one span.
    if (data == nullptr || size <= static_cast<size_t>(kContainerHeaderSize)) {
        return fail(0, -1,
                    "the container is " + std::to_string(size) +
                        " bytes; it needs a 24-byte header and at least one record");
    }
    size_t pos = kContainerHeaderSize;
    for (int index = 0; pos < size; ++index) {
        if (size - pos < static_cast<size_t>(kRecordHeaderSize)) {
            return fail(
                pos, index,
                "truncated record header: " + std::to_string(size - pos) + " bytes left, a header needs 8");
        }
        RecordSpan span;
        span.offset = pos;
        // The fields are copied one by one because a record may start at any byte position,
        // depending on the sizes before it.
        std::memcpy(&span.size, data + pos, 4);
        std::memcpy(&span.format_tag, data + pos + 4, 1);
        std::memcpy(&span.reserved, data + pos + 5, 1);
        std::memcpy(&span.record_id, data + pos + 6, 2);
        // A size of 0 would keep the walk at the same position forever, and 1 to 7 would place the
        // next header inside this one.
        if (span.size < kRecordHeaderSize) {
            return fail(pos, index, "record_size " + std::to_string(span.size) + " is below 8");
        }
        // With this bound `pos` can reach `size` but not pass it, so the subtractions in the next
        // round can't wrap.
        if (static_cast<size_t>(span.size) > size - pos) {
            return fail(pos, index,
                        "record_size " + std::to_string(span.size) +
                            " reaches past the end of the container (" + std::to_string(size - pos) +
                            " bytes left)");
        }
        if (records != nullptr) records->push_back(span);
        pos += static_cast<size_t>(span.size);
    }
    return result;
}

// Each call uses a new checker, so regions and position of one record don't carry over to the
// next. The body is only read, and relocation must come afterwards.
ValidationResult ValidateCpfRecord(const char* body, size_t body_size, size_t body_offset, int record) {
    return CpfChecker(body, body_size, body_offset, record).Run();
}

// Runs the walk first, because the record checks depend on spans that lie inside the container.
// The first failure is returned, with the index of its record.
ValidationResult ValidateContainer(const char* data, size_t size) {
    std::vector<RecordSpan> records;
    ValidationResult result = ValidateRecordWalk(data, size, &records);
    if (!result.ok) return result;
    for (size_t i = 0; i < records.size(); ++i) {
        const RecordSpan& r = records[i];
        // Records with other ids are held to the walk's rules only.
        if (r.record_id != kCpfRecordId) continue;
        result =
            ValidateCpfRecord(data + r.body_offset(), r.body_size(), r.body_offset(), static_cast<int>(i));
        if (!result.ok) return result;
    }
    // There is a last record, because a walk that succeeds has stored at least one.
    const RecordSpan& last = records.back();
    if (last.record_id != kCpfRecordId) {
        result.ok = false;
        // Points at the record_id field, which sits 6 bytes into the record header.
        result.offset = last.offset + 6;
        result.record = static_cast<int>(records.size() - 1);
        result.what = "the last record has id " + std::to_string(last.record_id) +
                      "; the container is read only when its last record is a CPF record (513)";
    }
    return result;
}

}  // namespace velmozel
