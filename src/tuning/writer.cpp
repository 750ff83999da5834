// SPDX-License-Identifier: Apache-2.0
#include "tuning/writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "tuning/conversions.h"
#include "tuning/validator.h"

namespace velmozel {
namespace tuning {
namespace {

// Range of the integer a stored element of type t holds.
void ElementRange(Type t, int64_t& lo, int64_t& hi) {
    // The bounds are what WriteSection clamps to before it stores an element, so a value outside
    // them lands on the nearer end instead of wrapping when only its low bytes are kept.
    switch (t) {
        case 3:
        case 8:
            lo = 0, hi = UINT8_MAX;
            break;
        case 4:
        case 6:
        case 9:
            lo = INT16_MIN, hi = INT16_MAX;
            break;
        case 5:
        case 7:
            lo = 0, hi = UINT16_MAX;
            break;
        case 10:
        case 11:
            lo = INT8_MIN, hi = INT8_MAX;
            break;
        // Every type value without a case of its own lands here, unrecognised ones included, so
        // both bounds are set for whatever number a parameter carries.
        default:
            lo = 0, hi = UINT32_MAX;
            break;
    }
}

// Grows a byte buffer and hands out offsets into it, not pointers, because a later Reserve may
// move the storage. The offsets double as the values stored in the file: a caller reserves a
// table, reserves what the table refers to, then goes back and puts the position in.
class ByteWriter {
  public:
    size_t Reserve(size_t n) {
        const size_t at = bytes_.size();
        // The new bytes are zero, so a field that is never put reads as 0. Absent arrays, skipped
        // areas and padding in this file rely on that.
        bytes_.resize(at + n);
        return at;
    }
    template <class T>
    void Put(size_t at, T v) {
        // The copy goes byte by byte because the fields are packed and the positions follow no
        // alignment. The range from `at` must already be reserved; Put does not grow the buffer.
        std::memcpy(bytes_.data() + at, &v, sizeof(T));
    }
    size_t Size() const { return bytes_.size(); }
    std::vector<char>& Bytes() { return bytes_; }

  private:
    std::vector<char> bytes_;
};

// Returns false whatever happens, so a caller can report and fail in one expression. `error` may
// be null, and then the message is dropped.
bool SetError(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what;
    return false;
}

// Writes one section at the end of `w` and returns its offset, or false when a field cannot hold it.
bool WriteSection(const Section& s, ByteWriter& w, uint64_t& at, std::string* error) {
    // The limits are checked before anything is reserved, so a section refused here leaves `w` as
    // it was. The node count is stored in one byte; a cast of 256 nodes would store 0.
    for (const Gage& g : s.gages) {
        if (g.nodes.size() > UINT8_MAX)
            return SetError(error, "gage " + std::to_string(g.id) + " has over 255 nodes");
    }
    for (const Domain& d : s.domains) {
        if (d.gage_ids.size() > UINT8_MAX) {
            return SetError(error, "domain " + std::to_string(d.id) + " has over 255 gages");
        }
        for (int id : d.gage_ids) {
            // Ids are stored as int8_t, so 200 would come back as -56 and name another gage.
            if (id < INT8_MIN || id > INT8_MAX) {
                return SetError(error, "domain " + std::to_string(d.id) + ": gage id " + std::to_string(id) +
                                           " is not a signed byte");
            }
        }
    }

    // The section header and all its fixed-size tables are placed first, and the variable-length
    // arrays after them. Every table position is therefore known before a field that refers to it
    // is filled in, and tables and arrays do not overlap, which the validator requires of the
    // tables.
    const size_t isp = w.Reserve(sizeof(ISP));
    const size_t gages = w.Reserve(sizeof(ISPGage) * s.gages.size());
    const size_t domains = w.Reserve(sizeof(ISPDomain) * s.domains.size());
    const size_t records = w.Reserve(sizeof(ISPRecord) * s.records.size());
    const size_t tables = w.Reserve(sizeof(DomainsTable) * s.tables.size());
    std::vector<size_t> params;
    // One parameter table per block, in block order: params[r] is the position of the table of
    // s.records[r], and the later loops index it that way.
    for (const Block& b : s.records) params.push_back(w.Reserve(sizeof(RecordParam) * b.params.size()));
    // Reserving zero bytes returns the current end, which is where the next item starts. In a
    // section at 16 without gages, both `gages` and `domains` are 93 (16 + 77); storing 93 for the
    // gages would point them at the domains, so an empty table gets 0.
    auto table_offset = [](size_t count, size_t pos) { return static_cast<uint64_t>(count > 0 ? pos : 0); };

    // A count given in the description wins over the number of entries. ShowSection uses this to
    // keep a negative count: -1 with no entries is written back as -1, not as 0.
    auto count = [](const std::optional<int32_t>& given, size_t size) {
        return given ? *given : static_cast<int32_t>(size);
    };
    w.Put(isp + offsetof(ISP, gage_count), count(s.gage_count, s.gages.size()));
    w.Put(isp + offsetof(ISP, gages), table_offset(s.gages.size(), gages));
    w.Put(isp + offsetof(ISP, domain_count), count(s.domain_count, s.domains.size()));
    w.Put(isp + offsetof(ISP, domains), table_offset(s.domains.size(), domains));
    w.Put(isp + offsetof(ISP, record_count), count(s.record_count, s.records.size()));
    w.Put(isp + offsetof(ISP, records), table_offset(s.records.size(), records));
    w.Put(isp + offsetof(ISP, table_count), count(s.table_count, s.tables.size()));
    w.Put(isp + offsetof(ISP, tables), table_offset(s.tables.size(), tables));

    for (size_t i = 0; i < s.gages.size(); ++i) {
        const Gage& g = s.gages[i];
        const size_t at_gage = gages + i * sizeof(ISPGage);
        w.Put(at_gage + offsetof(ISPGage, id), g.id);
        w.Put(at_gage + offsetof(ISPGage, gage_type), g.gage_type);
        w.Put(at_gage + offsetof(ISPGage, node_type), g.node_type);
        w.Put(at_gage + offsetof(ISPGage, node_count), static_cast<uint8_t>(g.nodes.size()));
        w.Put(at_gage + offsetof(ISPGage, interpolation), g.interpolation);
    }
    for (size_t i = 0; i < s.domains.size(); ++i) {
        const size_t at_domain = domains + i * sizeof(ISPDomain);
        w.Put(at_domain + offsetof(ISPDomain, id), s.domains[i].id);
        w.Put(at_domain + offsetof(ISPDomain, gage_count),
              static_cast<uint8_t>(s.domains[i].gage_ids.size()));
    }
    for (size_t r = 0; r < s.records.size(); ++r) {
        const size_t at_record = records + r * sizeof(ISPRecord);
        w.Put(at_record + offsetof(ISPRecord, block_id), s.records[r].block_id);
        w.Put(at_record + offsetof(ISPRecord, param_count),
              count(s.records[r].param_count, s.records[r].params.size()));
        w.Put(at_record + offsetof(ISPRecord, params), table_offset(s.records[r].params.size(), params[r]));
        for (size_t p = 0; p < s.records[r].params.size(); ++p) {
            const Param& param = s.records[r].params[p];
            const size_t at_param = params[r] + p * sizeof(RecordParam);
            w.Put(at_param + offsetof(RecordParam, param_id), param.param_id);
            w.Put(at_param + offsetof(RecordParam, type), param.type);
            w.Put(at_param + offsetof(RecordParam, precision), param.precision);
            w.Put(at_param + offsetof(RecordParam, domain_id), param.domain_id);
            w.Put(at_param + offsetof(RecordParam, shape_rank), param.ShapeRank());
        }
    }
    for (size_t t = 0; t < s.tables.size(); ++t) {
        const size_t at_table = tables + t * sizeof(DomainsTable);
        w.Put(at_table + offsetof(DomainsTable, reserved_0), s.tables[t].value);
        w.Put(at_table + offsetof(DomainsTable, cleared), s.tables[t].cleared);
    }

    // The arrays.
    for (size_t i = 0; i < s.gages.size(); ++i) {
        // From here each array goes to the end of the buffer, and its position is patched into the
        // table entry written above. An empty array is skipped, which leaves its offset at 0.
        const Gage& g = s.gages[i];
        if (g.nodes.empty()) continue;
        const size_t nodes = w.Reserve(4 * g.nodes.size());
        w.Put(gages + i * sizeof(ISPGage) + offsetof(ISPGage, nodes), static_cast<uint64_t>(nodes));
        for (size_t k = 0; k < g.nodes.size(); ++k) {
            // A node takes 4 bytes whichever type it has. For any node type other than
            // NodeType_f32 it is stored as a rounded int32_t, and ShowSection makes the same
            // choice when it reads.
            if (g.node_type == NodeType_f32) {
                w.Put(nodes + 4 * k, static_cast<float>(g.nodes[k]));
            } else {
                w.Put(nodes + 4 * k, RoundHalfAway<int32_t>(g.nodes[k]));
            }
        }
    }
    for (size_t i = 0; i < s.domains.size(); ++i) {
        const std::vector<int>& ids = s.domains[i].gage_ids;
        if (ids.empty()) continue;
        // One byte per id and no padding after the list: three ids at 400 put the next array at
        // 403. Arrays can start at odd positions, so they have to be read with unaligned loads.
        const size_t list = w.Reserve(ids.size());
        w.Put(domains + i * sizeof(ISPDomain) + offsetof(ISPDomain, gage_ids), static_cast<uint64_t>(list));
        for (size_t k = 0; k < ids.size(); ++k) w.Put(list + k, static_cast<int8_t>(ids[k]));
    }
    for (size_t r = 0; r < s.records.size(); ++r) {
        for (size_t p = 0; p < s.records[r].params.size(); ++p) {
            const Param& param = s.records[r].params[p];
            const size_t at_param = params[r] + p * sizeof(RecordParam);
            // Written whenever sizes are given, even when the rank is below 1 and they are not
            // used, so that a description read by ShowSection keeps them.
            if (!param.shape.empty()) {
                const size_t shape = w.Reserve(4 * param.shape.size());
                w.Put(at_param + offsetof(RecordParam, shape), static_cast<uint64_t>(shape));
                for (size_t k = 0; k < param.shape.size(); ++k) w.Put(shape + 4 * k, param.shape[k]);
            }
            if (!param.data.empty()) {
                const Type type = static_cast<Type>(param.type);
                const int width = TypeWidth(type);
                int64_t lo = 0;
                int64_t hi = 0;
                ElementRange(type, lo, hi);
                // Arrays are not shared on writing: two parameters with equal data each get their
                // own copy, even if they had one offset in the body they were read from.
                const size_t data = w.Reserve(static_cast<size_t>(width) * param.data.size());
                w.Put(at_param + offsetof(RecordParam, data), static_cast<uint64_t>(data));
                for (size_t k = 0; k < param.data.size(); ++k) {
                    // Rounding comes first, then the clamp to the type's range. For type 3, 300.4
                    // becomes 300 and is stored as 255; for type 10, -200 is stored as -128.
                    const int64_t v = Clamp(RoundHalfAway<int64_t>(param.data[k]), lo, hi);
                    StoreLowBits(v, width, w.Bytes().data() + data, static_cast<long long>(k));
                }
            }
        }
    }
    // Set on success only. The position is that of the section header, which was reserved first.
    at = isp;
    return true;
}

template <class T>
T Read(const char* p, uint64_t at) {
    // There is no bounds check here: the reads below rely on the body having passed
    // ValidateCpfRecord, or on a size tested just before. The load is unaligned because the layout
    // is packed.
    return LoadUnaligned<T>(p + at, 0);
}

// Reads the description of one validated, unrelocated section. `next_start` gives, for an array start, the
// start of whatever follows it in the body (or the body's end).
Section ShowSection(const char* body, uint64_t at, const std::map<uint64_t, uint64_t>& next_start) {
    Section s;
    const ISP isp = Read<ISP>(body, at);
    // Only a negative count has to be kept, since any other equals the number of entries read
    // below. With a negative count the loops do not run, so the list stays empty and the writer
    // restores the count from this value.
    auto negative = [](int32_t count) { return count < 0 ? std::optional<int32_t>(count) : std::nullopt; };
    s.gage_count = negative(isp.gage_count);
    s.domain_count = negative(isp.domain_count);
    s.record_count = negative(isp.record_count);
    s.table_count = negative(isp.table_count);
    for (int32_t i = 0; i < isp.gage_count; ++i) {
        const ISPGage g = Read<ISPGage>(body, isp.gages.value + i * sizeof(ISPGage));
        Gage gage;
        gage.id = g.id;
        gage.gage_type = g.gage_type;
        gage.node_type = g.node_type;
        gage.interpolation = g.interpolation;
        for (int k = 0; k < g.node_count; ++k) {
            const uint64_t pos = g.nodes.value + 4 * k;
            // Both node types fit a double exactly, so writing the nodes back gives the same
            // values.
            gage.nodes.push_back(g.node_type == NodeType_f32 ? static_cast<double>(Read<float>(body, pos))
                                                             : static_cast<double>(Read<int32_t>(body, pos)));
        }
        s.gages.push_back(gage);
    }
    for (int32_t i = 0; i < isp.domain_count; ++i) {
        const ISPDomain d = Read<ISPDomain>(body, isp.domains.value + i * sizeof(ISPDomain));
        Domain domain;
        domain.id = d.id;
        for (int k = 0; k < d.gage_count; ++k)
            domain.gage_ids.push_back(Read<int8_t>(body, d.gage_ids.value + k));
        s.domains.push_back(domain);
    }
    for (int32_t r = 0; r < isp.record_count; ++r) {
        const ISPRecord rec = Read<ISPRecord>(body, isp.records.value + r * sizeof(ISPRecord));
        Block block;
        block.block_id = rec.block_id;
        block.param_count = negative(rec.param_count);
        for (int32_t p = 0; p < rec.param_count; ++p) {
            const RecordParam rp = Read<RecordParam>(body, rec.params.value + p * sizeof(RecordParam));
            Param param;
            param.param_id = rp.param_id;
            param.type = rp.type;
            param.precision = rp.precision;
            param.domain_id = rp.domain_id;
            // A parameter without a shape offset must end up with no sizes, whatever a new Param
            // starts with.
            param.shape.clear();
            if (rp.shape) {
                // The sizes up to the next array (a rank below 1 reads none of them), and at least the rank.
                const uint64_t start = rp.shape.value;
                // With the shape at 200 and the next array at 212, three sizes are read even if
                // shape_rank is 0. The rank wins when another array starts inside the shape, for
                // instance a rank of 3 with node data at 204, where the distance alone would give
                // one size.
                const int64_t count = std::max<int64_t>(
                    rp.shape_rank, static_cast<int64_t>((next_start.at(start) - start) / 4));
                for (int64_t k = 0; k < count; ++k)
                    param.shape.push_back(Read<int32_t>(body, start + 4 * static_cast<uint64_t>(k)));
            }
            // The rank is recorded only where the number of sizes does not already give it, as
            // with a rank of 0 over three sizes or a negative rank.
            if (rp.shape_rank != static_cast<int32_t>(param.shape.size())) param.shape_rank = rp.shape_rank;
            if (rp.data) {
                const Type type = static_cast<Type>(rp.type);
                const uint64_t start =
                    rp.data.value;  // a copy: the packed field is not aligned for a reference
                const uint64_t bytes = next_start.at(start) - start;
                // The body stores no length for the data, so the elements run up to the next array
                // start. The division drops a tail shorter than one element: 10 bytes at a width
                // of 4 give 2 elements. Data may thus hold more elements than the grid needs.
                const uint64_t count = bytes / static_cast<uint64_t>(TypeWidth(type));
                for (uint64_t k = 0; k < count; ++k) {
                    param.data.push_back(static_cast<double>(
                        ReadTypedElement(type, body + rp.data.value, static_cast<long long>(k))));
                }
            }
            block.params.push_back(param);
        }
        s.records.push_back(block);
    }
    for (int32_t t = 0; t < isp.table_count; ++t) {
        const DomainsTable e = Read<DomainsTable>(body, isp.tables.value + t * sizeof(DomainsTable));
        s.tables.push_back(DomainsTableEntry{e.reserved_0, e.cleared});
    }
    return s;
}

// Every offset of a validated body that starts an item of the layout, with the start of the next one.
std::map<uint64_t, uint64_t> ArrayStarts(const char* body, size_t size,
                                         const std::vector<uint64_t>& sections) {
    // Collects the starts of all used sections together, because an array of one section may be
    // followed in the body by something that belongs to the other.
    std::vector<uint64_t> starts(sections.begin(), sections.end());
    auto add = [&](uint64_t offset) {
        // An offset of 0 means the item is absent; as a start it would be meaningless.
        if (offset != 0) starts.push_back(offset);
    };
    for (uint64_t at : sections) {
        const ISP isp = Read<ISP>(body, at);
        add(isp.gages.value);
        add(isp.domains.value);
        add(isp.records.value);
        add(isp.tables.value);
        for (int32_t i = 0; i < isp.gage_count; ++i)
            add(Read<ISPGage>(body, isp.gages.value + i * sizeof(ISPGage)).nodes.value);
        for (int32_t i = 0; i < isp.domain_count; ++i) {
            add(Read<ISPDomain>(body, isp.domains.value + i * sizeof(ISPDomain)).gage_ids.value);
        }
        for (int32_t r = 0; r < isp.record_count; ++r) {
            const ISPRecord rec = Read<ISPRecord>(body, isp.records.value + r * sizeof(ISPRecord));
            add(rec.params.value);
            for (int32_t p = 0; p < rec.param_count; ++p) {
                const RecordParam rp = Read<RecordParam>(body, rec.params.value + p * sizeof(RecordParam));
                add(rp.shape.value);
                add(rp.data.value);
            }
        }
    }
    // The body's end closes the list, so the last array has something to run up to.
    starts.push_back(size);
    std::sort(starts.begin(), starts.end());
    // Arrays may share an offset. Without this a duplicate could map to itself and give the array
    // a length of 0. Starts 16, 93, 93, 120 in a body of 200 bytes become 16 to 93, 93 to 120 and
    // 120 to 200.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::map<uint64_t, uint64_t> next;
    for (size_t i = 0; i + 1 < starts.size(); ++i) next[starts[i]] = starts[i + 1];
    return next;
}

// Accepts a record only if Ull2Body and BuildContainer would give the same bytes back: the tag
// they write, a reserved byte of 0, and zeros wherever Ull2Record has no field. On false,
// ShowContainer keeps the record raw, so no byte is lost.
bool ShowUll2(const RawRecord& raw, Ull2Record& out) {
    const std::vector<char>& b = raw.body;
    if (raw.format_tag != 100 || raw.reserved != 0 || b.size() < 6) return false;
    Ull2Record r;
    r.header_word = Read<uint16_t>(b.data(), 0);
    r.skip = Read<uint16_t>(b.data(), 2);
    const uint16_t count = Read<uint16_t>(b.data(), 4);
    const size_t entries = 6 + 16 * static_cast<size_t>(r.skip);
    // The size must match exactly: a skip of 1 and a count of 2 put the entries at 22 and need 46
    // bytes. This test also has to come before the scan below, which would otherwise run past a
    // body too short for its skip area.
    if (b.size() != entries + 12 * static_cast<size_t>(count)) return false;
    if (std::any_of(b.begin() + 6, b.begin() + static_cast<long>(entries), [](char c) { return c != 0; }))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = entries + 12 * static_cast<size_t>(i);
        // An entry is 12 bytes: a 4-byte key, 6 bytes of tuning and 2 that Ull2Entry cannot hold,
        // so these two must be zero.
        if (b[at + 10] != 0 || b[at + 11] != 0) return false;
        Ull2Entry e;
        e.gain_key = Read<float>(b.data(), at);
        std::memcpy(e.tuning.data(), b.data() + at + 4, 6);
        r.entries.push_back(e);
    }
    out = r;
    return true;
}

bool AppendRecord(ByteWriter& w, uint16_t record_id, uint8_t format_tag, uint8_t reserved,
                  const std::vector<char>& body, std::string* error) {
    // record_size is a signed 32-bit field that counts the header too, so the header is taken off
    // the limit before the comparison.
    if (body.size() > static_cast<size_t>(INT32_MAX) - kRecordHeaderSize) {
        return SetError(error,
                        "a record of " + std::to_string(body.size()) + " bytes does not fit record_size");
    }
    const size_t at = w.Reserve(kRecordHeaderSize + body.size());
    w.Put(at, static_cast<int32_t>(kRecordHeaderSize + body.size()));
    w.Put(at + 4, format_tag);
    w.Put(at + 5, reserved);
    w.Put(at + 6, record_id);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!body.empty()) std::memcpy(w.Bytes().data() + at + kRecordHeaderSize, body.data(), body.size());
    return true;
}

std::vector<char> Ull2Body(const Ull2Record& r, std::string* error) {
    if (r.entries.size() > UINT16_MAX) {
        SetError(error, "a ULL2 record holds at most 65535 entries");
        // An empty result marks failure. It cannot be confused with a valid body, which has at
        // least its 6 header bytes.
        return {};
    }
    ByteWriter w;
    // The skip area keeps the zeros that Reserve leaves, as do the last two bytes of each entry
    // below; ShowUll2 tests for both.
    w.Reserve(6 + 16 * static_cast<size_t>(r.skip));
    w.Put(0, r.header_word);
    w.Put(2, r.skip);
    w.Put(4, static_cast<uint16_t>(r.entries.size()));
    for (const Ull2Entry& e : r.entries) {
        const size_t at = w.Reserve(12);
        w.Put(at, e.gain_key);
        std::memcpy(w.Bytes().data() + at + 4, e.tuning.data(), 6);
    }
    return w.Bytes();
}

}  // namespace

std::vector<char> BuildCpfBody(const CpfRecord& cpf, std::string* error) {
    ByteWriter w;
    // The two section offsets come first and are filled in last, once the sections are placed.
    // Since these bytes are taken, no section can start at 0, which leaves 0 free to mean an
    // unused frame use.
    w.Reserve(sizeof(CPFF));
    std::vector<uint64_t> at(cpf.sections.size(), 0);
    auto used = [&](size_t i) {
        return cpf.use[0] == static_cast<int>(i) || cpf.use[1] == static_cast<int>(i);
    };
    for (size_t i = 0; i < cpf.sections.size(); ++i) {
        // Sections named by neither use are left out. One named by both is written once, and the
        // two uses get the same offset.
        if (used(i) && !WriteSection(cpf.sections[i], w, at[i], error)) return {};
    }
    for (int k = 0; k < 2; ++k) {
        const int s = cpf.use[k];
        // A use outside the section list, such as -1, is written as offset 0 and is not an error.
        const bool present = s >= 0 && static_cast<size_t>(s) < cpf.sections.size();
        w.Put(static_cast<size_t>(8 * k), present ? at[static_cast<size_t>(s)] : uint64_t{0});
    }
    return w.Bytes();
}

std::vector<char> BuildContainer(const Container& container, std::string* error) {
    ByteWriter w;
    w.Reserve(kContainerHeaderSize);
    // At most four characters are taken; a shorter magic leaves the remaining bytes zero.
    for (size_t i = 0; i < 4 && i < container.magic.size(); ++i) w.Put(i, container.magic[i]);
    for (const Record& record : container.records) {
        bool ok = true;
        if (const CpfRecord* cpf = std::get_if<CpfRecord>(&record)) {
            std::string why;
            const std::vector<char> body = BuildCpfBody(*cpf, &why);
            // An empty body means BuildCpfBody failed, since a finished one holds at least its two
            // offsets. Only then does `why` hold the reason; a record that is too large is
            // reported by AppendRecord itself.
            ok = !body.empty() ? AppendRecord(w, kCpfRecordId, 0, 0, body, error) : SetError(error, why);
        } else if (const Ull2Record* ull2 = std::get_if<Ull2Record>(&record)) {
            std::string why;
            const std::vector<char> body = Ull2Body(*ull2, &why);
            ok = !body.empty() ? AppendRecord(w, kUll2RecordId, 100, 0, body, error) : SetError(error, why);
        } else {
            const RawRecord& raw = std::get<RawRecord>(record);
            ok = AppendRecord(w, raw.record_id, raw.format_tag, raw.reserved, raw.body, error);
        }
        if (!ok) return {};
    }
    if (w.Size() > UINT32_MAX) {
        SetError(error, "the container does not fit total_size");
        return {};
    }
    // The total size covers the header as well and is known only after the last record, so it is
    // patched in here. The check above keeps the cast from cutting it off.
    w.Put(4, static_cast<uint32_t>(w.Size()));
    return w.Bytes();
}

std::vector<char> BuildContainer(const CpfRecord& cpf, std::string* error) {
    Container container;
    container.records.push_back(cpf);
    return BuildContainer(container, error);
}

bool ShowCpfBody(const char* body, size_t size, CpfRecord& out, std::string* error) {
    // This has to run before any read: everything below follows offsets and counts from the body
    // without checking them again.
    const ValidationResult check = ValidateCpfRecord(body, size);
    if (!check.ok) return SetError(error, check.ToString());
    const uint64_t isp[2] = {Read<uint64_t>(body, 0), Read<uint64_t>(body, 8)};
    std::vector<uint64_t> sections;
    for (uint64_t at : isp) {
        if (at != 0) sections.push_back(at);
    }
    // Sorting puts the sections in body order, and removing duplicates makes a section shared by
    // both uses appear once. Offsets 500 and 16 give sections at 16 and 500 with uses 1 and 0;
    // offsets 16 and 16 give one section with both uses 0.
    std::sort(sections.begin(), sections.end());
    sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    const std::map<uint64_t, uint64_t> next = ArrayStarts(body, size, sections);

    CpfRecord cpf;
    for (uint64_t at : sections) cpf.sections.push_back(ShowSection(body, at, next));
    for (int k = 0; k < 2; ++k) {
        const auto found = std::find(sections.begin(), sections.end(), isp[k]);
        cpf.use[k] = isp[k] != 0 ? static_cast<int>(found - sections.begin()) : -1;
    }
    // Assigned only once everything is read, so `out` is unchanged when the body is refused.
    out = cpf;
    return true;
}

bool ShowContainer(const char* data, size_t size, Container& out, std::string* error) {
    Container container;
    if (data == nullptr || size < static_cast<size_t>(kContainerHeaderSize)) {
        return SetError(error, "the container is " + std::to_string(size) + " bytes; its header needs 24");
    }
    container.magic.assign(data, 4);
    std::vector<RecordSpan> spans;
    // A container that is just a header is accepted here and has no records. It must not reach the
    // record walk, which requires more than 24 bytes.
    if (size > static_cast<size_t>(kContainerHeaderSize)) {
        const ValidationResult walk = ValidateRecordWalk(data, size, &spans);
        if (!walk.ok) return SetError(error, walk.ToString());
    }
    // Records keep their order. Unlike ValidateContainer, this does not require the last one to be
    // a CPF record.
    for (size_t i = 0; i < spans.size(); ++i) {
        const RecordSpan& span = spans[i];
        const char* body = data + span.body_offset();
        if (span.record_id == kCpfRecordId) {
            CpfRecord cpf;
            const ValidationResult check =
                ValidateCpfRecord(body, span.body_size(), span.body_offset(), static_cast<int>(i));
            if (!check.ok) return SetError(error, check.ToString());
            ShowCpfBody(body, span.body_size(), cpf);
            container.records.push_back(cpf);
            continue;
        }
        RawRecord raw;
        raw.record_id = span.record_id;
        raw.format_tag = span.format_tag;
        raw.reserved = span.reserved;
        // The walk has established that record_size is at least 8 and stays inside the blob, so
        // the body size cannot wrap below zero and the range lies within `data`.
        raw.body.assign(body, body + span.body_size());
        Ull2Record ull2;
        if (span.record_id == kUll2RecordId && ShowUll2(raw, ull2)) {
            container.records.push_back(ull2);
        } else {
            container.records.push_back(raw);
        }
    }
    out = container;
    return true;
}

}  // namespace tuning
}  // namespace velmozel
