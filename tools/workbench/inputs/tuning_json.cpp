// SPDX-License-Identifier: Apache-2.0
#include "inputs/tuning_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "engine/kernel_table.h"
#include "inputs/parameter_reads.h"
#include "interp/velmozel_block.h"
#include "io/json_float.h"
#include "io/json_input.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;
using OJson = nlohmann::ordered_json;

namespace {

// Converts between the JSON description of a tuning container and a tuning::Container, and
// resolves kernel and element type names for both directions. Reading starts in
// ParseTuningDescription, where one DescriptionReader descends from container to record, section,
// block and parameter; the first fault ends it with an exception that becomes the error text. A
// section's gages and domains must be read before its records, because DataLayout derives the
// expected size of parameter data from them. Writing walks the same tree from
// TuningDescriptionToJson, and PrettyJson lays out the result.
struct NamedValue {
    const char* name;
    int value;
};

// These tables serve both directions: ReadNamed turns a name into its value and NamedOrNumber
// turns the value back, so a row added here is known to the reader and the writer at once.
constexpr NamedValue kNodeTypes[] = {{"s32", NodeType_s32}, {"f32", NodeType_f32}};
constexpr NamedValue kInterpolations[] = {{"linear", INTERPOLATION_LINEAR},
                                          {"nearest", INTERPOLATION_NEAREST}};

// The codes of a type table (kElementTypes, kGageTypes) that have a name, in code order.
template <class Row, size_t N>
std::vector<NamedValue> NamedRows(const Row (&rows)[N]) {
    std::vector<NamedValue> named;
    for (const Row& r : rows) {
        // Rows without a name must be dropped, because the lookups compare against name and build
        // strings from it, and neither works with a null pointer.
        if (r.name != nullptr) named.push_back(NamedValue{r.name, r.code});
    }
    return named;
}
// Both lists are filled by dynamic initialization, so a static initializer in another source file
// must not use the lookups built on them: it may run first.
const std::vector<NamedValue> kGageTypeNames = NamedRows(kGageTypes);
const std::vector<NamedValue> kElementTypeNames = NamedRows(kElementTypes);

// Searches from the front, so the first row wins if two share a value; null means that no row has
// it.
template <class Table>
const char* NameOf(const Table& table, int value) {
    for (const NamedValue& n : table) {
        if (n.value == value) return n.name;
    }
    return nullptr;
}

template <class Table>
std::string Names(const Table& table) {
    std::string s;
    // The std::string around the name makes this a string concatenation; with two plain character
    // pointers the + would not compile.
    for (const NamedValue& n : table) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
}

// A name from the table, or the number itself.
template <class Table>
int32_t ReadNamed(const Json& v, const std::string& path, const Table& table, const char* what) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (const NamedValue& n : table) {
            if (s == n.name) return n.value;
        }
        // Fail does not return, so an unknown name cannot fall through to being read as a number.
        Fail(path,
             "unknown " + std::string(what) + " \"" + s + "\" (known: " + Names(table) + ", or a number)");
    }
    // A number is not checked against the table. That lets a code without a name survive a round
    // trip, since NamedOrNumber writes such a code as a number.
    return ReadInt<int32_t>(v, path);
}

template <class Table>
OJson NamedOrNumber(const Table& table, int value) {
    // Both branches below are wrapped in OJson because the conditional needs one common type for a
    // text and a number.
    const char* name = NameOf(table, value);
    return name != nullptr ? OJson(name) : OJson(value);
}

// A float that may be NaN or infinite: a number, or "nan", "inf", "-inf".
float ReadAnyFloat(const Json& v, const std::string& path) {
    // JSON has no literals for these values, so they travel as strings. The match is exact: "NaN"
    // or "+inf" is refused.
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        Fail(path, "expected a number, \"nan\", \"inf\" or \"-inf\"");
    }
    return ReadFloat(v, path);
}

std::string ToHex(const std::vector<char>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (char c : bytes) {
        // Plain char may be signed, and a byte such as 0xab would then be negative and index
        // before the digit table. As unsigned it splits into 10 and 11, written as "ab".
        const auto b = static_cast<unsigned char>(c);
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

std::vector<char> FromHex(const std::string& s, const std::string& path) {
    // Accepts either letter case, although ToHex writes lower case. "7f" becomes 7 * 16 + 15 =
    // 127.
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        Fail(path, "expected hexadecimal digits");
    };
    // The loop takes two digits at a time and reads s[i + 1], so an odd length has to be refused
    // first. Empty text passes and gives no bytes.
    if (s.size() % 2 != 0) Fail(path, "expected an even number of hexadecimal digits");
    std::vector<char> out;
    for (size_t i = 0; i < s.size(); i += 2)
        out.push_back(static_cast<char>(digit(s[i]) * 16 + digit(s[i + 1])));
    return out;
}

// ---- reading ----

// The domain the engine evaluates a parameter over: the first with its id, else the section's first.
const tuning::Domain* EvaluatedDomain(const tuning::Param& p, const tuning::Section& s) {
    for (const tuning::Domain& d : s.domains) {
        if (d.id == p.domain_id) return &d;
    }
    // A domain id that matches nothing is no fault here, as the first domain stands in for it.
    // Null is left for a section without domains, which DataLayout answers with an empty layout.
    return s.domains.empty() ? nullptr : &s.domains.front();
}

// The layout the engine reads a parameter's data in: the node counts of its domain's gages (outer first),
// then its elements per node when more than one. Empty when the engine never interpolates it.
std::vector<size_t> DataLayout(const tuning::Param& p, const tuning::Section& s) {
    const tuning::Domain* d = EvaluatedDomain(p, s);
    // This is 0 when the shape has fewer sizes than its rank, and the test below then gives up on
    // the layout, as it does above 2^24 elements.
    const long long elements = ElementsPerNode(p);
    std::vector<size_t> dims;
    if (d == nullptr || elements < 1 || elements > (1LL << 24) ||
        !IsInterpolatedAxisCount(static_cast<int>(d->gage_ids.size())))
        return dims;
    for (int gid : d->gage_ids) {
        // Of several gages with the same id, the first one listed is used.
        const tuning::Gage* gage = nullptr;
        for (const tuning::Gage& g : s.gages) {
            if (g.id == gid) {
                gage = &g;
                break;
            }
        }
        if (gage == nullptr || GageGridFault(static_cast<uint8_t>(gage->nodes.size()), !gage->nodes.empty(),
                                             gage->interpolation) != GridFault::kGridValid)
            return {};
        // Dimensions are added in the order of the domain's gage ids, which makes the first gage
        // the outermost. A missing or faulty gage discards the whole list instead of leaving a
        // shorter one that would look valid.
        dims.push_back(gage->nodes.size());
    }
    // Gages of 4 and 3 nodes with 2 elements per node give {4, 3, 2}; with a single element the
    // result is {4, 3}, so plain values need no extra level of brackets.
    if (elements > 1) dims.push_back(static_cast<size_t>(elements));
    return dims;
}

// Builds the container from the parsed document. The Read methods pass a path such as the key and
// index of each value down with it, so that an error or a warning can say where it belongs. Apart
// from the borrowed warning list the reader holds no state.
class DescriptionReader {
  public:
    explicit DescriptionReader(std::vector<std::string>* warnings) : warnings_(warnings) {}

    tuning::Container Read(const Json& doc) {
        tuning::Container c;
        JsonObject o(doc, "");
        // Without this key the magic stays as a new Container has it.
        if (const Json* m = o.Get("magic")) c.magic = ReadMagic(*m, "magic");
        const Json* records = o.Get("records");
        o.Finish();
        if (records == nullptr) Fail("records", "missing: a container needs a list of records");
        const Json& list = ReadArray(*records, "records");
        for (size_t i = 0; i < list.size(); ++i)
            c.records.push_back(ReadRecord(list[i], IndexPath("records", i)));
        return c;
    }

  private:
    void Warn(const std::string& path, const std::string& what) {
        if (warnings_ != nullptr) warnings_->push_back(path + ": " + what);
    }

    std::string ReadMagic(const Json& v, const std::string& path) {
        // Two spellings are accepted, matching what MagicJson writes: text of up to four bytes, or
        // an array of four byte values for a magic that does not print.
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (s.size() > 4) Fail(path, "the magic is at most four characters");
            return s;
        }
        const Json& a = ReadArray(v, path, 4);
        std::string s;
        for (size_t i = 0; i < 4; ++i) s += static_cast<char>(ReadInt<uint8_t>(a[i], IndexPath(path, i)));
        return s;
    }

    tuning::Record ReadRecord(const Json& v, const std::string& path) {
        JsonObject o(v, path);
        const Json* kind = o.Get("kind");
        if (kind == nullptr) Fail(path, "missing \"kind\" (\"cpf\", \"ull2\" or \"raw\")");
        const std::string k = ReadString(*kind, o.PathOf("kind"));
        // A Record is a variant, and the kind decides which alternative is stored. The kind's
        // reader takes its keys from the same JsonObject, so Finish has to wait until that reader
        // is done.
        tuning::Record record;
        if (k == "cpf") {
            record = ReadCpf(o);
        } else if (k == "ull2") {
            record = ReadUll2(o);
        } else if (k == "raw") {
            record = ReadRaw(o);
        } else {
            Fail(o.PathOf("kind"), "unknown record kind \"" + k + "\" (known: cpf, ull2, raw)");
        }
        o.Finish();
        return record;
    }

    tuning::CpfRecord ReadCpf(JsonObject& o) {
        tuning::CpfRecord cpf;
        const Json* sections = o.Get("sections");
        if (sections == nullptr) Fail(o.path(), "missing \"sections\"");
        const Json& list = ReadArray(*sections, o.PathOf("sections"));
        for (size_t i = 0; i < list.size(); ++i)
            cpf.sections.push_back(ReadSection(list[i], IndexPath(o.PathOf("sections"), i)));
        // Without a "use" key the first use takes section 0 and the second takes section 1 if
        // there is one: one section gives {0, 0}, three give {0, 1}. The third would then get the
        // warning below.
        cpf.use = {{0, list.size() > 1 ? 1 : 0}};
        // With no sections there is nothing to refer to; -1 marks a use without a section.
        if (list.empty()) cpf.use = {{-1, -1}};
        if (const Json* use = o.Get("use")) {
            const std::string path = o.PathOf("use");
            const Json& a = ReadArray(*use, path, 2);
            for (size_t k = 0; k < 2; ++k) {
                // A null entry is how the description spells an absent section, and RecordJson
                // writes it the same way.
                if (a[k].is_null()) {
                    cpf.use[k] = -1;
                    continue;
                }
                // The upper bound is the last index. For an empty list that bound is -1, below the
                // lower bound of 0, so null is the one entry that fits.
                cpf.use[k] = static_cast<int>(ReadInteger(
                    a[k], IndexPath(path, k), 0, static_cast<int64_t>(list.size()) - 1, "a section index"));
            }
        }
        // An unused section is worth a warning but not an error. With two sections and a use of
        // [0, 0], section 1 is reported.
        for (size_t i = 0; i < list.size(); ++i) {
            if (cpf.use[0] != static_cast<int>(i) && cpf.use[1] != static_cast<int>(i))
                Warn(IndexPath(o.PathOf("sections"), i),
                     "no frame use refers to this section: it is not written");
        }
        return cpf;
    }

    tuning::Section ReadSection(const Json& v, const std::string& path) {
        tuning::Section s;
        JsonObject o(v, path);
        if (const Json* g = o.Get("gages")) {
            const Json& list = ReadArray(*g, o.PathOf("gages"));
            for (size_t i = 0; i < list.size(); ++i)
                s.gages.push_back(ReadGage(list[i], IndexPath(o.PathOf("gages"), i)));
        }
        if (const Json* d = o.Get("domains")) {
            const Json& list = ReadArray(*d, o.PathOf("domains"));
            for (size_t i = 0; i < list.size(); ++i)
                s.domains.push_back(ReadDomain(list[i], IndexPath(o.PathOf("domains"), i)));
        }
        if (const Json* r = o.Get("records")) {
            const Json& list = ReadArray(*r, o.PathOf("records"));
            // The section is passed along while still being filled, and ReadParam looks up its
            // gages and domains. Where the keys stand in the text does not matter, as they are
            // fetched by name in the order of this method.
            for (size_t i = 0; i < list.size(); ++i)
                s.records.push_back(ReadBlock(list[i], IndexPath(o.PathOf("records"), i), s));
        }
        if (const Json* t = o.Get("tables")) {
            const Json& list = ReadArray(*t, o.PathOf("tables"));
            for (size_t i = 0; i < list.size(); ++i) {
                JsonObject e(list[i], IndexPath(o.PathOf("tables"), i));
                // Both keys are optional, so an empty object still adds an entry, with the values
                // a new DomainsTableEntry has.
                tuning::DomainsTableEntry entry;
                if (const Json* x = e.Get("value")) entry.value = ReadInt<int32_t>(*x, e.PathOf("value"));
                if (const Json* x = e.Get("cleared"))
                    entry.cleared = ReadInt<int32_t>(*x, e.PathOf("cleared"));
                e.Finish();
                s.tables.push_back(entry);
            }
        }
        // The counts come last because each is checked against the number of entries read above. A
        // gage_count of -1 is accepted beside an empty gage list and refused beside one gage.
        s.gage_count = ReadNegativeCount(o, "gage_count", s.gages.size());
        s.domain_count = ReadNegativeCount(o, "domain_count", s.domains.size());
        s.record_count = ReadNegativeCount(o, "record_count", s.records.size());
        s.table_count = ReadNegativeCount(o, "table_count", s.tables.size());
        o.Finish();
        return s;
    }

    // A count given in place of a table's size: only a negative one, for a table without entries (the
    // format reads it as no entries).
    std::optional<int32_t> ReadNegativeCount(JsonObject& o, const char* key, size_t entries) {
        const Json* v = o.Get(key);
        // An unset count is kept apart from a given one, so SectionJson can leave the key out
        // again.
        if (v == nullptr) return std::nullopt;
        // The range ends at -1, so zero is refused as well; its lower end is INT32_MIN, so the
        // cast loses nothing.
        const int32_t count =
            static_cast<int32_t>(ReadInteger(*v, o.PathOf(key), INT32_MIN, -1, "a negative count"));
        if (entries != 0)
            Fail(o.PathOf(key), "a count is given only for a table without entries (it has " +
                                    std::to_string(entries) + ")");
        return count;
    }

    tuning::Gage ReadGage(const Json& v, const std::string& path) {
        tuning::Gage g;
        JsonObject o(v, path);
        const Json* id = o.Get("id");
        if (id == nullptr) Fail(path, "missing \"id\"");
        g.id = ReadInt<int32_t>(*id, o.PathOf("id"));
        if (const Json* t = o.Get("type"))
            g.gage_type = ReadNamed(*t, o.PathOf("type"), kGageTypeNames, "gage type");
        // The node type has to be settled before the nodes, because it decides how each of them is
        // read.
        if (const Json* t = o.Get("node_type"))
            g.node_type = ReadNamed(*t, o.PathOf("node_type"), kNodeTypes, "node type");
        if (const Json* t = o.Get("interpolation"))
            g.interpolation = ReadNamed(*t, o.PathOf("interpolation"), kInterpolations, "interpolation");
        if (const Json* n = o.Get("nodes")) {
            const std::string np = o.PathOf("nodes");
            const Json& list = ReadArray(*n, np);
            // DataLayout passes the node count on as a uint8_t, which 255 still fits and 256 would
            // wrap to 0.
            if (list.size() > 255) Fail(np, "a gage has at most 255 nodes");
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string p = IndexPath(np, i);
                // An f32 gage takes fractions, NaN and infinities; with another node type each
                // node must be a 32-bit integer. A double holds the values of both kinds exactly,
                // so one vector serves for all.
                g.nodes.push_back(g.node_type == NodeType_f32
                                      ? static_cast<double>(ReadAnyFloat(list[i], p))
                                      : static_cast<double>(ReadInt<int32_t>(list[i], p)));
            }
        }
        o.Finish();
        return g;
    }

    tuning::Domain ReadDomain(const Json& v, const std::string& path) {
        tuning::Domain d;
        JsonObject o(v, path);
        const Json* id = o.Get("id");
        if (id == nullptr) Fail(path, "missing \"id\"");
        d.id = ReadInt<int32_t>(*id, o.PathOf("id"));
        const Json* gages = o.Get("gages");
        if (gages == nullptr) Fail(path, "missing \"gages\"");
        const std::string gp = o.PathOf("gages");
        const Json& list = ReadArray(*gages, gp);
        if (list.size() > 255) Fail(gp, "a domain has at most 255 gages");
        // Gage ids are 8-bit here but 32-bit in ReadGage. A gage with an id outside -128 to 127
        // can therefore be described, but no domain can name it.
        for (size_t i = 0; i < list.size(); ++i)
            d.gage_ids.push_back(ReadInt<int8_t>(list[i], IndexPath(gp, i)));
        o.Finish();
        return d;
    }

    static const tuning::Domain* FindDomain(const tuning::Section& s, int id) {
        for (const tuning::Domain& d : s.domains) {
            if (d.id == id) return &d;
        }
        return nullptr;
    }

    tuning::Block ReadBlock(const Json& v, const std::string& path, const tuning::Section& s) {
        tuning::Block b;
        JsonObject o(v, path);
        const Json* kernel = o.Get("kernel");
        if (kernel == nullptr) Fail(path, "missing \"kernel\" (a kernel name or a block id)");
        const std::string kp = o.PathOf("kernel");
        if (kernel->is_string()) {
            // KernelId reports an unknown name as -1, so a negative result here means a bad name
            // and not a block id.
            b.block_id = KernelId(kernel->get<std::string>());
            if (b.block_id < 0)
                Fail(kp, "unknown kernel \"" + kernel->get<std::string>() + "\" (known: " + KernelNames() +
                             ", or a block id)");
        } else {
            // A number is taken as it stands, even when no kernel reads that block, so blocks
            // without a name can be described too.
            b.block_id = ReadInt<int32_t>(*kernel, kp);
        }
        if (const Json* p = o.Get("params")) {
            const std::string pp = o.PathOf("params");
            const Json& list = ReadArray(*p, pp);
            // The block id goes along because a parameter given by "field" can be resolved only
            // within its block.
            for (size_t i = 0; i < list.size(); ++i)
                b.params.push_back(ReadParam(list[i], IndexPath(pp, i), s, b.block_id));
        }
        b.param_count = ReadNegativeCount(o, "param_count", b.params.size());
        o.Finish();
        return b;
    }

    // The message for a field that no row of the block's kernels names.
    static std::string UnknownField(int block_id, const std::string& name) {
        std::string known;
        size_t count = 0;
        // Collects the fields of the rows that belong to this block. If there are none the list
        // stays empty, and that selects the message saying the parameters can be named by id only.
        const TunedParamSpec* table = TunedParams(count);
        for (size_t i = 0; i < count; ++i)
            if (table[i].block == block_id)
                known += (known.empty() ? "" : ", ") + std::string(table[i].field.name);
        const char* kernel = KernelName(block_id);
        const std::string which = kernel != nullptr ? kernel : "block " + std::to_string(block_id);
        return known.empty()
                   ? "no kernel reads " + which + ", so its parameters are named by id only"
                   : "no parameter of " + which + " is read into \"" + name + "\" (fields: " + known + ")";
    }

    tuning::Param ReadParam(const Json& v, const std::string& path, const tuning::Section& s, int block_id) {
        tuning::Param p;
        JsonObject o(v, path);
        // A parameter is named by its id, or by the field a kernel reads it into, or by both alike.
        const Json* id = o.Get("id");
        const Json* field = o.Get("field");
        if (id == nullptr && field == nullptr)
            Fail(path, "missing \"id\" (or \"field\": the record field a kernel reads the parameter into)");
        if (id != nullptr) p.param_id = ReadInt<int32_t>(*id, o.PathOf("id"));
        if (field != nullptr) {
            const std::string name = ReadString(*field, o.PathOf("field"));
            // The same field name may belong to different parameters in different blocks, so the
            // search takes both the block and the name.
            const TunedParamSpec* read = ReadOfField(block_id, name);
            if (read == nullptr) Fail(o.PathOf("field"), UnknownField(block_id, name));
            // SectionJson writes both keys, so they have to be accepted together, but only when
            // they agree: id 3 beside a field that is read from parameter 5 is an error.
            if (id != nullptr && read->param_id != p.param_id)
                Fail(o.PathOf("field"), "parameter " + std::to_string(p.param_id) + " is not read into " +
                                            name + " (parameter " + std::to_string(read->param_id) + " is)");
            p.param_id = read->param_id;
        }
        if (const Json* t = o.Get("type"))
            p.type = ReadNamed(*t, o.PathOf("type"), kElementTypeNames, "element type");
        if (const Json* t = o.Get("precision")) p.precision = ReadInt<int32_t>(*t, o.PathOf("precision"));
        // The key is required even though an id that matches no domain is accepted, because
        // EvaluatedDomain then falls back to the first one.
        const Json* domain = o.Get("domain");
        if (domain == nullptr) Fail(path, "missing \"domain\"");
        p.domain_id = ReadInt<int32_t>(*domain, o.PathOf("domain"));

        if (const Json* shape = o.Get("shape")) {
            const std::string sp = o.PathOf("shape");
            const Json& list = ReadArray(*shape, sp);
            // The sizes below are appended, so any shape a new Param starts with must go first.
            // Without the "shape" key that starting shape stays.
            p.shape.clear();
            for (size_t i = 0; i < list.size(); ++i)
                p.shape.push_back(ReadInt<int32_t>(list[i], IndexPath(sp, i)));
        }
        if (const Json* rank = o.Get("shape_rank")) {
            p.shape_rank = ReadInt<int32_t>(*rank, o.PathOf("shape_rank"));
            // A rank equal to the number of sizes says nothing new, so it is dropped and not
            // written back: shape [2, 3] with rank 2 ends up with no explicit rank.
            if (*p.shape_rank == static_cast<int32_t>(p.shape.size())) p.shape_rank.reset();
        }
        // A rank below 1 means one element per node: a shape, if any, is never read.
        if (p.ShapeRank() >= 1 && !p.shape.empty() && static_cast<int32_t>(p.shape.size()) < p.ShapeRank()) {
            // An empty shape with a positive rank does not get here. ElementsPerNode answers 0 for
            // it, which leaves the data without a layout to be checked against.
            Fail(o.PathOf("shape_rank"), "shape_rank " + std::to_string(p.ShapeRank()) +
                                             " needs as many sizes; the shape has " +
                                             std::to_string(p.shape.size()));
        }

        // Domain, shape and rank must all be set by now, as the layout is computed from them.
        const std::vector<size_t> dims = DataLayout(p, s);
        // Zero means that no layout is known, and then neither the check for too few values nor
        // the warning about extra ones applies.
        size_t total = 0;
        if (!dims.empty()) {
            total = 1;
            // Comparing with the quotient before multiplying keeps the product from overflowing; a
            // total that would pass 2^40 is held there. Dimensions {4, 3, 2} give 24.
            for (size_t n : dims) total = total > (size_t{1} << 40) / n ? (size_t{1} << 40) : total * n;
        }

        const Json* data = o.Get("data");
        if (data == nullptr) Fail(path, "missing \"data\" ([] for a parameter without data)");
        // The element type supplies the range each value must lie in and the label used when one
        // does not.
        const ElementType& type = ElementTypeOf(p.type);
        ReadData(*data, o.PathOf("data"), dims, 0, type.lo, type.hi, type.label, p.data);
        // What the engine makes of the parameter is the tuning checker's to say (DescriptionFindings); the
        // description says only what the container does not keep: how many values it holds.
        if (!p.data.empty() && p.data.size() < total) {
            // Too few values are an error, except for none at all, which stands for a parameter
            // without data. Where 24 are expected, 20 fail here, while 30 are kept and the last 6
            // are reported below.
            std::string layout;
            for (size_t i = 0; i < dims.size(); ++i)
                layout += (i == 0 ? "" : " x ") + std::to_string(dims[i]);
            Fail(o.PathOf("data"), "expected " + std::to_string(total) + " values (" + layout +
                                       ": nodes of the domain's gages, then elements per node), found " +
                                       std::to_string(p.data.size()));
        } else if (!dims.empty() && p.data.size() > total) {
            Warn(o.PathOf("data"), std::to_string(p.data.size() - total) + " values beyond the " +
                                       std::to_string(total) + " the nodes hold are stored but never read");
        }
        o.Finish();
        return p;
    }

    // Flat data, or data nested exactly as `dims` (outer gage, inner gage, elements).
    void ReadData(const Json& v, const std::string& path, const std::vector<size_t>& dims, size_t level,
                  int64_t lo, int64_t hi, const char* type_name, std::vector<double>& out) {
        const Json& list = ReadArray(v, path);
        // The first entry decides how the whole list is read, so lists and plain numbers cannot be
        // mixed at one level.
        const bool nested = !list.empty() && list[0].is_array();
        if (nested) {
            // Entries past those the outer gage's nodes hold are values beyond the nodes, stored and never
            // read, as in flat data; inside, the nesting must follow the domain.
            const bool beyond = level == 0 && !dims.empty() && list.size() > dims[0];
            // The level is tested first so that dims[level] is not read past its end. Without a
            // layout dims is empty and any nesting is refused, leaving flat data as the only form.
            if (level >= dims.size() || (list.size() != dims[level] && !beyond))
                Fail(path, "nested data must follow the domain: " +
                               (level < dims.size() ? std::to_string(dims[level]) + " entries here"
                                                    : std::string("no further nesting")) +
                               ", found " + std::to_string(list.size()));
            // Each sublist is appended in full before the next one starts, so the values end up in
            // the same order as flat data, with the innermost dimension running fastest.
            for (size_t i = 0; i < list.size(); ++i)
                ReadData(list[i], IndexPath(path, i), dims, level + 1, lo, hi, type_name, out);
            return;
        }
        // An inner list may stop nesting early if it holds all the values below it: with {4, 3,
        // 2}, each of the four outer entries may be a flat list of 3 * 2 = 6. At level 0 the size
        // is left to ReadParam, which lets extra values through with a warning.
        if (level > 0) {
            size_t expected = 1;
            for (size_t k = level; k < dims.size(); ++k) expected *= dims[k];
            if (list.size() != expected)
                Fail(path, "expected " + std::to_string(expected) + " values here, found " +
                               std::to_string(list.size()));
        }
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(static_cast<double>(ReadInteger(list[i], IndexPath(path, i), lo, hi, type_name)));
    }

    tuning::Ull2Record ReadUll2(JsonObject& o) {
        tuning::Ull2Record r;
        // All three keys of the record may be left out, but an entry must have both its gain key
        // and its six bytes.
        if (const Json* v = o.Get("header_word"))
            r.header_word = ReadInt<uint16_t>(*v, o.PathOf("header_word"));
        if (const Json* v = o.Get("skip")) r.skip = ReadInt<uint16_t>(*v, o.PathOf("skip"));
        if (const Json* v = o.Get("entries")) {
            const std::string ep = o.PathOf("entries");
            const Json& list = ReadArray(*v, ep);
            if (list.size() > 65535) Fail(ep, "a ULL2 record holds at most 65535 entries");
            for (size_t i = 0; i < list.size(); ++i) {
                JsonObject e(list[i], IndexPath(ep, i));
                tuning::Ull2Entry entry;
                const Json* key = e.Get("gain_key");
                if (key == nullptr) Fail(e.path(), "missing \"gain_key\"");
                // The key goes through ReadAnyFloat and may be NaN or infinite, so code that sorts
                // or compares entries must allow for that.
                entry.gain_key = ReadAnyFloat(*key, e.PathOf("gain_key"));
                const Json* t = e.Get("tuning");
                if (t == nullptr) Fail(e.path(), "missing \"tuning\" (six bytes)");
                const Json& bytes = ReadArray(*t, e.PathOf("tuning"), 6);
                for (size_t k = 0; k < 6; ++k)
                    entry.tuning[k] = ReadInt<uint8_t>(bytes[k], IndexPath(e.PathOf("tuning"), k));
                e.Finish();
                r.entries.push_back(entry);
            }
        }
        return r;
    }

    tuning::RawRecord ReadRaw(JsonObject& o) {
        tuning::RawRecord r;
        // The record id has no default and must be given; the other fields keep their initial
        // values when absent, and a missing body stays empty.
        const Json* id = o.Get("record_id");
        if (id == nullptr) Fail(o.path(), "missing \"record_id\"");
        r.record_id = ReadInt<uint16_t>(*id, o.PathOf("record_id"));
        if (const Json* v = o.Get("format_tag")) r.format_tag = ReadInt<uint8_t>(*v, o.PathOf("format_tag"));
        if (const Json* v = o.Get("reserved")) r.reserved = ReadInt<uint8_t>(*v, o.PathOf("reserved"));
        if (const Json* v = o.Get("body"))
            r.body = FromHex(ReadString(*v, o.PathOf("body")), o.PathOf("body"));
        return r;
    }

    // Borrowed from the caller, so it must outlive the reader; null means that warnings are
    // dropped.
    std::vector<std::string>* warnings_;
};

// ---- writing ----

OJson MagicJson(const std::string& magic) {
    // Zero bytes at the end are padding and are cut off, so "AB" followed by two zeros is written
    // as "AB". A zero further inside stays and makes the magic unprintable.
    std::string trimmed = magic;
    while (!trimmed.empty() && trimmed.back() == '\0') trimmed.pop_back();
    bool printable = true;
    // Bytes from 0x80 up fail this test whether char is signed or not: they are either negative or
    // above 0x7e.
    for (char c : trimmed) printable = printable && c >= 0x20 && c < 0x7f;
    if (printable) return trimmed;
    OJson bytes = OJson::array();
    // ReadMagic wants four entries in this form, so a shorter magic is filled up with zeros. The
    // cast gives 0 to 255, where a signed char could yield a negative number.
    for (size_t i = 0; i < 4; ++i) bytes.push_back(i < magic.size() ? static_cast<uint8_t>(magic[i]) : 0);
    return bytes;
}

OJson GageJson(const tuning::Gage& g) {
    OJson j = OJson::object();
    // An ordered_json object keeps insertion order, so the order of these assignments is the order
    // of the keys in the text.
    j["id"] = g.id;
    j["type"] = NamedOrNumber(kGageTypeNames, g.gage_type);
    j["node_type"] = NamedOrNumber(kNodeTypes, g.node_type);
    OJson nodes = OJson::array();
    // The node type picks the form of the numbers here just as it does in ReadGage, so what is
    // written can be read back.
    for (double n : g.nodes)
        nodes.push_back(g.node_type == NodeType_f32 ? FloatToJson(static_cast<float>(n))
                                                    : OJson(static_cast<int64_t>(n)));
    j["nodes"] = std::move(nodes);
    j["interpolation"] = NamedOrNumber(kInterpolations, g.interpolation);
    return j;
}

// Data nested by the domain's node counts (and the elements per node), when it fills them exactly.
OJson DataJson(const tuning::Param& p, const tuning::Section& s) {
    const std::vector<size_t> dims = DataLayout(p, s);
    size_t total = 1;
    for (size_t n : dims) total *= n;
    // Nesting needs at least two dimensions and an exact fit; data that is empty, short or too
    // long for them is written flat. The size test also covers an empty layout, for which total is
    // still 1.
    const bool nest = dims.size() > 1 && total == p.data.size();

    // One position is shared by all levels of the recursion, so the values are taken once each, in
    // stored order. Six values with {2, 3} become two lists of three.
    size_t at = 0;
    // A lambda cannot call itself by name while it is being defined, hence the std::function
    // captured by reference.
    std::function<OJson(size_t)> build = [&](size_t level) -> OJson {
        OJson a = OJson::array();
        const size_t n = nest ? dims[level] : p.data.size();
        for (size_t i = 0; i < n; ++i) {
            if (nest && level + 1 < dims.size()) {
                a.push_back(build(level + 1));
            } else {
                a.push_back(static_cast<int64_t>(p.data[at++]));
            }
        }
        return a;
    };
    return build(0);
}

OJson SectionJson(const tuning::Section& s) {
    OJson j = OJson::object();
    OJson gages = OJson::array();
    for (const tuning::Gage& g : s.gages) gages.push_back(GageJson(g));
    j["gages"] = std::move(gages);
    OJson domains = OJson::array();
    for (const tuning::Domain& d : s.domains) {
        OJson dj = OJson::object();
        dj["id"] = d.id;
        dj["gages"] = d.gage_ids;
        domains.push_back(std::move(dj));
    }
    j["domains"] = std::move(domains);
    OJson records = OJson::array();
    for (const tuning::Block& b : s.records) {
        OJson bj = OJson::object();
        const char* name = KernelName(b.block_id);
        // A block that no kernel reads has no name and is written as its number, which ReadBlock
        // takes as well.
        bj["kernel"] = name != nullptr ? OJson(name) : OJson(b.block_id);
        OJson params = OJson::array();
        for (const tuning::Param& p : b.params) {
            OJson pj = OJson::object();
            pj["id"] = p.param_id;
            // More than one kernel may read the same parameter. The first one's field is written
            // next to the id, which remains the key that is present for every parameter.
            const std::vector<const TunedParamSpec*> reads = ReadsOf(b.block_id, p.param_id);
            if (!reads.empty()) pj["field"] = reads.front()->field.name;
            pj["type"] = NamedOrNumber(kElementTypeNames, p.type);
            pj["precision"] = p.precision;
            pj["domain"] = p.domain_id;
            pj["shape"] = p.shape;
            // An explicit rank or count is written only when it is set, so a description gets no
            // keys that merely repeat a size.
            if (p.shape_rank) pj["shape_rank"] = *p.shape_rank;
            pj["data"] = DataJson(p, s);
            params.push_back(std::move(pj));
        }
        bj["params"] = std::move(params);
        if (b.param_count) bj["param_count"] = *b.param_count;
        records.push_back(std::move(bj));
    }
    j["records"] = std::move(records);
    if (!s.tables.empty()) {
        OJson tables = OJson::array();
        for (const tuning::DomainsTableEntry& e : s.tables)
            tables.push_back(OJson{{"value", e.value}, {"cleared", e.cleared}});
        j["tables"] = std::move(tables);
    }
    if (s.gage_count) j["gage_count"] = *s.gage_count;
    if (s.domain_count) j["domain_count"] = *s.domain_count;
    if (s.record_count) j["record_count"] = *s.record_count;
    if (s.table_count) j["table_count"] = *s.table_count;
    return j;
}

OJson RecordJson(const tuning::Record& record) {
    OJson j = OJson::object();
    if (const auto* cpf = std::get_if<tuning::CpfRecord>(&record)) {
        j["kind"] = "cpf";
        OJson use = OJson::array();
        for (int u : cpf->use) {
            // ReadCpf accepts null or an index within the list, so both -1 and an index past the
            // end are written as null.
            const bool present = u >= 0 && static_cast<size_t>(u) < cpf->sections.size();
            use.push_back(present ? OJson(u) : OJson(nullptr));
        }
        j["use"] = std::move(use);
        OJson sections = OJson::array();
        for (const tuning::Section& s : cpf->sections) sections.push_back(SectionJson(s));
        j["sections"] = std::move(sections);
    } else if (const auto* ull2 = std::get_if<tuning::Ull2Record>(&record)) {
        j["kind"] = "ull2";
        j["header_word"] = ull2->header_word;
        j["skip"] = ull2->skip;
        OJson entries = OJson::array();
        for (const tuning::Ull2Entry& e : ull2->entries) {
            OJson ej = OJson::object();
            ej["gain_key"] = FloatToJson(e.gain_key);
            ej["tuning"] = e.tuning;
            entries.push_back(std::move(ej));
        }
        j["entries"] = std::move(entries);
    } else {
        // This branch takes whatever is left of the variant, so a new alternative needs its own
        // branch above; otherwise std::get throws here.
        const auto& raw = std::get<tuning::RawRecord>(record);
        j["kind"] = "raw";
        j["record_id"] = raw.record_id;
        j["format_tag"] = raw.format_tag;
        j["reserved"] = raw.reserved;
        j["body"] = ToHex(raw.body);
    }
    return j;
}

std::string Scalar(const OJson& j) {
    // An indent of -1 keeps the text on one line. With the replace handler, bytes that are not
    // valid UTF-8 become a replacement character, where the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The value on one line, with a space after each comma and colon.
std::string Compact(const OJson& j) {
    if (j.is_object()) {
        std::string s = "{";
        // Keys go through Scalar as well, which adds their quotes and escapes.
        for (auto it = j.begin(); it != j.end(); ++it)
            s += (it == j.begin() ? "" : ", ") + Scalar(OJson(it.key())) + ": " + Compact(it.value());
        return s + "}";
    }
    if (j.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < j.size(); ++i) s += (i == 0 ? "" : ", ") + Compact(j[i]);
        return s + "]";
    }
    return Scalar(j);
}

constexpr size_t kLineWidth = 120;

// A readable layout: whatever fits on the rest of the line stays on it; long arrays of numbers wrap.
void Pretty(const OJson& j, size_t indent, size_t used, std::string& out) {
    // The one-line form is built first to measure it, and again for each nested value that has to
    // be broken up. The used argument counts the columns already taken: after a key of 20 columns,
    // a value of up to 100 stays on its line. A scalar is written whatever its length, as it
    // cannot be broken.
    const std::string compact = Compact(j);
    if (!j.is_structured() || used + compact.size() <= kLineWidth) {
        out += compact;
        return;
    }
    const std::string pad(indent, ' ');
    const std::string inner(indent + 2, ' ');
    if (j.is_object()) {
        out += "{\n";
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string key = inner + Scalar(OJson(it.key())) + ": ";
            out += key;
            // The key, with its indentation, already stands on the line, so its size is what the
            // value has to share the width with.
            Pretty(it.value(), indent + 2, key.size(), out);
            out += std::next(it) == j.end() ? "\n" : ",\n";
        }
        out += pad + "}";
        return;
    }
    bool scalars = true;
    // A single nested list or object is enough to put each entry on lines of its own; otherwise
    // the entries are packed.
    for (const OJson& e : j) scalars = scalars && !e.is_structured();
    out += "[\n";
    if (scalars) {
        // Numbers fill the lines.
        std::string line = inner;
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string item = Scalar(j[i]) + (i + 1 < j.size() ? "," : "");
            // The first item of a line is placed without a width check, so an item wider than the
            // limit cannot leave a line with nothing but padding. The extra 1 is the space before
            // the item, and the comma is already part of it.
            if (line.size() > inner.size() && line.size() + 1 + item.size() > kLineWidth) {
                out += line + "\n";
                line = inner;
            }
            line += (line.size() > inner.size() ? " " : "") + item;
        }
        out += line + "\n" + pad + "]";
        return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        out += inner;
        // Nested entries start after the indentation, so they are measured from there and may
        // still fit on one line.
        Pretty(j[i], indent + 2, inner.size(), out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += pad + "]";
}

}  // namespace

std::string PrettyJson(const nlohmann::ordered_json& j) {
    std::string out;
    // Starts at column 0 without indentation; the newline that ends the text is added here and not
    // by Pretty.
    Pretty(j, 0, 0, out);
    return out + "\n";
}

// A kernel is named as the first tuned kernel reading its block ("csc" for the record the AE statistics read
// too).
static bool NamesItsBlock(const TunedKernel& kernel) {
    // Compares addresses, so the argument must be a row of the kernel table itself. A copy would
    // not match.
    return FindTunedKernelOfBlock(kernel.block) == &kernel;
}

// Returns null for a block that no tuned kernel reads, so callers must test the result before
// making a string of it.
const char* KernelName(int block_id) {
    const TunedKernel* kernel = FindTunedKernelOfBlock(block_id);
    return kernel != nullptr ? kernel->name : nullptr;
}

int KernelId(const std::string& name) {
    // The filter keeps this the inverse of KernelName: when two kernels read one block, only the
    // name of the first is accepted. An unknown name gives -1.
    for (const TunedKernel& kernel : kTunedKernels) {
        if (NamesItsBlock(kernel) && name == kernel.name) return kernel.block;
    }
    return -1;
}

std::string KernelNames() {
    std::string s;
    for (const TunedKernel& kernel : kTunedKernels) {
        // Uses the same filter as KernelId, so a message that lists these names offers exactly
        // those that would be accepted.
        if (NamesItsBlock(kernel)) s += (s.empty() ? "" : ", ") + std::string(kernel.name);
    }
    return s;
}

bool ParseKernel(const std::string& text, int& block, std::string& error) {
    block = KernelId(text);
    // Names are tried before numbers. If neither fits, block is left at -1 on return.
    if (block >= 0) return true;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol stops at once and end then points at the
    // terminator as if all was read. For "12x" end points at the x, which refuses it. Negative ids
    // such as "-5" pass.
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        error = "unknown kernel \"" + text + "\" (known: " + KernelNames() + ", or a block id)";
        return false;
    }
    block = static_cast<int>(v);
    return true;
}

const char* GageTypeName(int gage_type) {
    GageType const* row = GageTypeOf(gage_type);
    // The result can be null in two cases, an unknown type and a type whose row has no name.
    return row != nullptr ? row->name : nullptr;
}

const char* ElementTypeName(int type) {
    return NameOf(kElementTypeNames, type);
}

std::string ElementTypeNames() {
    return Names(kElementTypeNames);
}

bool ParseElementType(const std::string& text, int& type) {
    for (const NamedValue& n : kElementTypeNames) {
        if (text == n.name) {
            type = n.value;
            return true;
        }
    }
    // At most nine digits are allowed, so the largest number is 999999999, which fits an int and
    // keeps stoi from throwing. Signs and blanks are refused, and type is left unchanged on
    // failure. The number need not be in the table.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    type = std::stoi(text);
    return true;
}

long long ElementsPerNode(const tuning::Param& p) {
    // ShapeElementCount gets a bare pointer and the rank, so a shape shorter than its rank has to
    // be stopped here, before sizes past its end could be read. The 0 tells DataLayout that there
    // is no layout.
    if (p.ShapeRank() >= 1 && static_cast<int32_t>(p.shape.size()) < p.ShapeRank()) return 0;
    return ShapeElementCount(p.ShapeRank(), p.shape.data());
}

bool ParseTuningDescription(const std::string& text, tuning::Container& out, std::string& error,
                            std::vector<std::string>* warnings) {
    try {
        DescriptionReader reader(warnings);
        // The container is assigned after the whole document has been read, so a failure leaves
        // out as it was. Warnings collected before the failure stay in the caller's list.
        out = reader.Read(ParseJsonText(text));
        return true;
    } catch (const InputError& e) {
        // Input faults already say where they are, so their text is passed on unchanged; other
        // exceptions get a prefix that says what was being done.
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("cannot read the tuning description: ") + e.what();
    }
    return false;
}

std::string TuningDescriptionToJson(const tuning::Container& container) {
    // Counterpart of ParseTuningDescription: a name is written where a table has one and a number
    // otherwise, and the reader accepts both forms.
    OJson j = OJson::object();
    j["magic"] = MagicJson(container.magic);
    OJson records = OJson::array();
    for (const tuning::Record& r : container.records) records.push_back(RecordJson(r));
    j["records"] = std::move(records);
    return PrettyJson(j);
}

}  // namespace velmozel::workbench
