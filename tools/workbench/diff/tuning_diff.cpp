// SPDX-License-Identifier: Apache-2.0
#include "diff/tuning_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "engine/record_layouts.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "engine/kernel_table.h"
#include "kernels/tuned_params.h"
#include "records/record_printer.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "tuned/gage_inputs.h"
#include "tuned/tuned_parameter.h"
#include "tuning/validator.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;

namespace {

// Six significant digits are printed, so 1234567 comes out as 1.23457e+06 and two values that
// differ only beyond the sixth digit print alike. The longest result, such as -1.79769e+308, fits
// well within the 32 bytes.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

std::string Numbers(const std::vector<double>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i == 0 ? "" : ", ") + Number(v[i]);
    return out + "]";
}

// This is the whole-number counterpart of Numbers. An empty vector gives "[]", and the separator
// goes before every item but the first, so no trailing comma has to be removed.
template <class T>
std::string IntList(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(v[i]);
    return out + "]";
}

// The plural is formed by adding an "s" for every count but 1, zero included: 0 gives "0 gages"
// and 1 gives "1 gage". Callers must therefore pass a word whose plural is regular.
std::string Plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A type without a name still gets a readable label: with no name for 42 the result is "type 42".
// ElementTypeLabel falls back to the bare number instead, because its callers already put a word
// such as "type" before it or list it among other figures.
std::string GageTypeLabel(int type) {
    const char* name = GageTypeName(type);
    return name != nullptr ? name : "type " + std::to_string(type);
}

std::string ElementTypeLabel(int type) {
    const char* name = ElementTypeName(type);
    return name != nullptr ? name : std::to_string(type);
}

// ---- Loading -------------------------------------------------------------------------------------------

bool ReadBack(DiffTuning& out, std::string& error) {
    // The container is emptied first so that nothing from an earlier read stays in it. The three
    // ways of making a DiffTuning from real bytes end here, so the comparison works on what the
    // reader finds in the bytes and not on what a caller had in memory. The name must be set
    // beforehand, because the error text is built from it.
    out.container = tuning::Container{};
    if (!tuning::ShowContainer(out.bytes.data(), out.bytes.size(), out.container, &error)) {
        error = out.name + ": not a readable tuning container: " + error;
        return false;
    }
    return true;
}

}  // namespace

// The input is told apart by content, not by file extension: the path /dev/null stands for no
// tuning at all, text that looks like a description is parsed and built into a blob, and the rest
// is loaded as a binary blob. On failure `out` keeps its name but is not usable for a comparison.
bool LoadDiffTuning(const std::string& path, DiffTuning& out, std::string& error) {
    out = DiffTuning{};
    out.name = path;
    if (path == "/dev/null") {
        // Later steps test `none` before they touch the bytes: CheckIndex then runs no checker,
        // and PlayBoth hands the engine a null tuning pointer.
        out.none = true;
        return true;
    }
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    if (LooksLikeDescription(text)) {
        tuning::Container container;
        if (!ParseTuningDescription(text, container, error)) {
            error = path + ": " + error;
            return false;
        }
        // The description goes through the binary form too, so a JSON file and a blob are compared
        // on equal terms, with the same conversions applied by building and reading back.
        return DiffTuningOf(container, path, out, error);
    }
    if (!LoadTuningBlob(path, out.bytes, error)) return false;
    return ReadBack(out, error);
}

// The bytes are taken by value and moved into `out` after the validator has accepted them. The
// order matters, since `bytes` must not be read again after the move. A rejection leaves `out`
// with its name and no bytes.
bool DiffTuningFromBytes(std::string bytes, const std::string& name, DiffTuning& out, std::string& error) {
    out = DiffTuning{};
    out.name = name;
    const velmozel::ValidationResult check = velmozel::ValidateContainer(bytes.data(), bytes.size());
    if (!check.ok) {
        error = name + ": the engine rejects this tuning container: " + check.ToString();
        return false;
    }
    out.bytes = std::move(bytes);
    return ReadBack(out, error);
}

bool DiffTuningOf(const tuning::Container& container, const std::string& name, DiffTuning& out,
                  std::string& error) {
    out = DiffTuning{};
    out.name = name;
    const std::vector<char> blob = BuildTuningBlob(container, error);
    // An empty blob is how a failed build is recognised here, with the reason already in `error`.
    // The name is put in front so that a message about two tunings tells which one it means.
    if (blob.empty()) {
        error = name + ": " + error;
        return false;
    }
    out.bytes.assign(blob.begin(), blob.end());
    return ReadBack(out, error);
}

// ---- The tuning part -----------------------------------------------------------------------------------

namespace {

// What the checker says of one tuning, to tell what a parameter's change reaches.
struct CheckIndex {
    std::vector<TuningFinding> findings;

    explicit CheckIndex(const DiffTuning& t) {
        // With no tuning there are no bytes to check, so the findings stay empty and About returns
        // null for every parameter of that side.
        if (!t.none) findings = CheckTuning(t.bytes.data(), t.bytes.size()).findings;
    }

    // The first finding that takes parameter `param` (over domain `domain`) of `block` out of use, or a note
    // about it; null when there is none.
    const TuningFinding* About(int tuning_index, int section, int block, int param, int domain,
                               bool warning) const {
        // The first match in the checker's order wins, even when a later finding is narrower.
        // `warning` splits the findings in two: true looks at warnings alone, false at all the
        // other severities. The returned pointer refers into `findings`, so it is good only while
        // this CheckIndex lives.
        for (const TuningFinding& f : findings) {
            const TuningLocation& w = f.where;
            if ((f.severity == TuningFinding::Severity::kWarning) != warning) continue;
            if (w.tuning_index != tuning_index || w.section != section) continue;
            // A finding reaches a parameter at four widths. A section finding hits every parameter
            // of the section, a domain finding those over that domain, a block finding those of
            // that block, and a parameter finding needs both block and id to match. A domain
            // finding that also names a gage is left out by the w.gage < 0 test.
            const bool hit = (f.scope == TuningScope::kSection) ||
                             (f.scope == TuningScope::kDomain && w.gage < 0 && w.domain == domain) ||
                             (f.scope == TuningScope::kBlock && w.block == block) ||
                             (f.scope == TuningScope::kParameter && w.block == block && w.param == param);
            if (hit) return &f;
        }
        return nullptr;
    }
};

// The first of an id, as the engine reads it.
template <class T, class Id>
const T* FirstOf(const std::vector<T>& items, int id, Id id_of) {
    // When an id occurs twice, the later item is ignored, so a change made only in the duplicate
    // is not reported. The result points into `items` and is null when the id is absent.
    for (const T& item : items)
        if (id_of(item) == id) return &item;
    return nullptr;
}

// Ids in order of first appearance, the old ones first, then those only the new has.
template <class T, class Id>
std::vector<int> IdsOf(const std::vector<T>* a, const std::vector<T>* b, Id id_of) {
    // The set drops repeats while the vector keeps the order: old ids 3, 1 and new ids 1, 5 give
    // 3, 1, 5. Either list may be null and then adds nothing. Each id comes out once, which keeps
    // a duplicated id from producing the same change twice.
    std::vector<int> ids;
    std::set<int> seen;
    for (const std::vector<T>* items : {a, b}) {
        if (items == nullptr) continue;
        for (const T& item : *items)
            if (seen.insert(id_of(item)).second) ids.push_back(id_of(item));
    }
    return ids;
}

// Walks two containers from records down to sections, gages, domains, kernel records and
// parameters, and appends one TuningChange per difference to `out_`. The two tunings are held by
// reference and must outlive the comparer. The checker runs on both at construction, because Reach
// needs its findings later. Run does not clear `out_`, so a comparer is good for a single run.
class TuningComparer {
  public:
    TuningComparer(const DiffTuning& a, const DiffTuning& b) : a_(a), b_(b), check_a_(a), check_b_(b) {}

    std::vector<TuningChange> Run() {
        const auto& ra = a_.container.records;
        const auto& rb = b_.container.records;
        // A missing tuning has no magic of its own to compare, so with /dev/null on one side the
        // records show up as added or removed without an extra line about the magic.
        if (a_.container.magic != b_.container.magic && !a_.none && !b_.none) {
            TuningChange c = Base("record", "changed");
            c.text = "container magic \"" + a_.container.magic + "\" -> \"" + b_.container.magic + "\"";
            out_.push_back(c);
        }
        // CPF records pair by tuning index (their order among the CPF records, as the engine selects them),
        // the other records by their order among the others; an entry names the record's position in the new
        // container (in the old one when it was removed).
        struct Entry {
            const tuning::Record* record;
            int position;
        };
        // The entries hold pointers into the record vectors of the two containers, which stay
        // unchanged during the run. The original position is stored beside each pointer because
        // splitting the list loses it, and the reports name that position.
        auto split = [](const std::vector<tuning::Record>& records, std::vector<Entry>& cpf,
                        std::vector<Entry>& other) {
            for (size_t i = 0; i < records.size(); ++i) {
                const bool is_cpf = std::holds_alternative<tuning::CpfRecord>(records[i]);
                (is_cpf ? cpf : other).push_back(Entry{&records[i], static_cast<int>(i)});
            }
        };
        std::vector<Entry> cpf_a, cpf_b, other_a, other_b;
        split(ra, cpf_a, other_a);
        split(rb, cpf_b, other_b);
        for (size_t k = 0; k < std::max(other_a.size(), other_b.size()); ++k) {
            const Entry* x = k < other_a.size() ? &other_a[k] : nullptr;
            const Entry* y = k < other_b.size() ? &other_b[k] : nullptr;
            // Two records can be compared in detail only when the variant holds the same kind in
            // both. Otherwise the pair is reported as one removal and one addition. If the old
            // others are a ULL2 and a raw record and the new has just the raw one, the output is
            // ULL2 removed, raw added, then raw removed.
            if (x != nullptr && y != nullptr && x->record->index() == y->record->index()) {
                CompareOther(y->position, *x->record, *y->record);
                continue;
            }
            if (x != nullptr) WholeRecord(x->position, *x->record, -1, "removed");
            if (y != nullptr) WholeRecord(y->position, *y->record, -1, "added");
        }
        // The loop counter is itself the tuning index, so a CPF record inserted in front shifts
        // all later pairs: each old record is then compared with the new one that takes over its
        // index, which is the pairing that matters to a caller selecting by index.
        for (size_t k = 0; k < std::max(cpf_a.size(), cpf_b.size()); ++k) {
            const int index = static_cast<int>(k);
            if (k < cpf_a.size() && k < cpf_b.size()) {
                CompareCpf(cpf_b[k].position, index, std::get<tuning::CpfRecord>(*cpf_a[k].record),
                           std::get<tuning::CpfRecord>(*cpf_b[k].record));
            } else if (k < cpf_a.size()) {
                WholeRecord(cpf_a[k].position, *cpf_a[k].record, index, "removed");
            } else {
                WholeRecord(cpf_b[k].position, *cpf_b[k].record, index, "added");
            }
        }
        return out_;
    }

  private:
    TuningChange Base(const char* what, const char* change) const {
        TuningChange c;
        c.what = what;
        c.change = change;
        return c;
    }

    // The raw kind is the last case, reached when the record is neither of the other two.
    // `tuning_index` is used by the CPF label alone, so other callers pass -1.
    static std::string RecordLabel(const tuning::Record& r, int tuning_index) {
        if (std::holds_alternative<tuning::CpfRecord>(r))
            return "CPF tuning record (tuning_index " + std::to_string(tuning_index) + ")";
        if (std::holds_alternative<tuning::Ull2Record>(r)) return "ULL2 low-light record";
        return "record id " + std::to_string(std::get<tuning::RawRecord>(r).record_id) +
               " (not read by the engine)";
    }

    // Reports a record that exists on one side only. Its contents are not listed further, and
    // `index` is the position in whichever container holds it.
    void WholeRecord(int index, const tuning::Record& r, int tuning_index, const char* change) {
        TuningChange c = Base("record", change);
        c.record = index;
        c.tuning_index = tuning_index;
        c.text = "record " + std::to_string(index) + ": " + RecordLabel(r, tuning_index) + " " + change;
        out_.push_back(c);
    }

    // Both records must hold the same variant kind, which Run checks before calling; std::get
    // would throw otherwise. Differences are collected as details first, and an empty list at the
    // end means the records are equal and no change is added.
    void CompareOther(int index, const tuning::Record& x, const tuning::Record& y) {
        TuningChange c = Base("record", "changed");
        c.record = index;
        if (const auto* ux = std::get_if<tuning::Ull2Record>(&x)) {
            const auto& uy = std::get<tuning::Ull2Record>(y);
            if (ux->header_word != uy.header_word)
                c.details.push_back("header_word " + std::to_string(ux->header_word) + " -> " +
                                    std::to_string(uy.header_word));
            if (ux->skip != uy.skip)
                c.details.push_back("skip " + std::to_string(ux->skip) + " -> " + std::to_string(uy.skip));
            // Entries are paired by position up to the longer list. With two old entries and three
            // new ones, the last detail reads "entry 2: none -> gain_key ...", so added and
            // removed entries need no separate branch.
            const size_t n = std::max(ux->entries.size(), uy.entries.size());
            for (size_t e = 0; e < n; ++e) {
                auto text = [](const std::vector<tuning::Ull2Entry>& v, size_t k) {
                    if (k >= v.size()) return std::string("none");
                    std::vector<int> t(v[k].tuning.begin(), v[k].tuning.end());
                    return "gain_key " + Number(v[k].gain_key) + " " + IntList(t);
                };
                const std::string ox = text(ux->entries, e);
                const std::string oy = text(uy.entries, e);
                if (ox != oy) c.details.push_back("entry " + std::to_string(e) + ": " + ox + " -> " + oy);
            }
        } else {
            // The body of a raw record has no known structure here, so any difference in the id,
            // tag, reserved part or bytes gives a single detail with the ids and sizes. The two
            // halves of that detail can read the same when just the contents differ.
            const auto& rx = std::get<tuning::RawRecord>(x);
            const auto& ry = std::get<tuning::RawRecord>(y);
            if (rx.record_id != ry.record_id || rx.format_tag != ry.format_tag ||
                rx.reserved != ry.reserved || rx.body != ry.body)
                c.details.push_back("record id " + std::to_string(rx.record_id) + ", " +
                                    std::to_string(rx.body.size()) + " bytes -> record id " +
                                    std::to_string(ry.record_id) + ", " + std::to_string(ry.body.size()) +
                                    " bytes");
        }
        if (c.details.empty()) return;
        c.text = "record " + std::to_string(index) + ": " + RecordLabel(x, -1) + " changed";
        out_.push_back(c);
    }

    // `use` must be 0 or 1, as it indexes the record's table of section numbers. A negative or too
    // large section number gives null, which CompareSection takes as a section that does not
    // exist.
    static const tuning::Section* SectionOf(const tuning::CpfRecord& r, int use) {
        const int s = r.use[static_cast<size_t>(use)];
        return s >= 0 && static_cast<size_t>(s) < r.sections.size() ? &r.sections[static_cast<size_t>(s)]
                                                                    : nullptr;
    }

    // Sharing means that both frame uses name the same section number; it says nothing of two
    // separate sections with equal contents.
    static bool Shared(const tuning::CpfRecord& r) { return r.use[0] == r.use[1]; }

    void CompareCpf(int index, int tuning_index, const tuning::CpfRecord& x, const tuning::CpfRecord& y) {
        // If both tunings share, one pass covers uses 0 and 1 together. If the old one shares and
        // the new one has split, there are two passes: use 1 compares the old shared section with
        // the new second section, asking the old checker about section 0 and the new one about
        // section 1. A change to shared data can thus appear once per use.
        for (int use = 0; use < 2; ++use) {
            // A section both frame uses share in both tunings is compared once.
            if (use == 1 && Shared(x) && Shared(y)) continue;
            Where at;
            at.record = index;
            at.tuning_index = tuning_index;
            at.uses = use == 0 && Shared(x) && Shared(y) ? std::vector<int>{0, 1} : std::vector<int>{use};
            // The checker names a section both frame uses share as section 0.
            at.check_section_a = use == 1 && Shared(x) ? 0 : use;
            at.check_section_b = use == 1 && Shared(y) ? 0 : use;
            CompareSection(at, SectionOf(x, use), SectionOf(y, use));
        }
    }

    // Carries the place of a section through all the compare steps. The checker's section numbers
    // are kept per side, because one tuning may share a section where the other does not, and a
    // wrong number would make CheckIndex miss its findings.
    struct Where {
        int record = -1;
        int tuning_index = -1;
        std::vector<int> uses;
        int check_section_a = 0;
        int check_section_b = 0;
    };

    std::string Prefix(const Where& at) const {
        std::string uses;
        for (size_t k = 0; k < at.uses.size(); ++k)
            uses += (k == 0 ? "" : " and ") + std::to_string(at.uses[k]);
        return "tuning_index " + std::to_string(at.tuning_index) + ", frame use" +
               (at.uses.size() > 1 ? "s " : " ") + uses + ": ";
    }

    TuningChange At(const Where& at, const char* what, const char* change) const {
        TuningChange c = Base(what, change);
        c.record = at.record;
        c.tuning_index = at.tuning_index;
        c.frame_uses = at.uses;
        return c;
    }

    // A section on one side only is summed up in one entry with its counts, and its gages and
    // parameters are not listed singly. When both exist, gages and domains come before kernel
    // records, so a reader sees a moved axis before the parameters that lie over it.
    void CompareSection(const Where& at, const tuning::Section* x, const tuning::Section* y) {
        if (x == nullptr && y == nullptr) return;
        if (x == nullptr || y == nullptr) {
            const tuning::Section& s = x != nullptr ? *x : *y;
            TuningChange c = At(at, "section", x == nullptr ? "added" : "removed");
            size_t params = 0;
            for (const tuning::Block& b : s.records) params += b.params.size();
            c.text = Prefix(at) + "section " + c.change + " (" + Plural(s.gages.size(), "gage") + ", " +
                     Plural(s.records.size(), "kernel record") + ", " + Plural(params, "parameter") + ")";
            out_.push_back(c);
            return;
        }
        CompareGages(at, *x, *y);
        CompareDomains(at, *x, *y);
        CompareKernels(at, *x, *y);
    }

    static std::string GageText(const tuning::Gage& g) {
        return GageTypeLabel(g.gage_type) + " " + (g.node_type == NodeType_f32 ? "f32" : "s32") + " " +
               Numbers(g.nodes) + (g.interpolation == INTERPOLATION_LINEAR ? " linear" : " nearest");
    }

    void CompareGages(const Where& at, const tuning::Section& x, const tuning::Section& y) {
        auto id = [](const tuning::Gage& g) { return g.id; };
        // Gages are matched by id and not by position, so reordering them in the section is no
        // change. Node values are compared exactly; a difference too small for the printed six
        // digits still counts as changed.
        for (int gid : IdsOf(&x.gages, &y.gages, id)) {
            const tuning::Gage* a = FirstOf(x.gages, gid, id);
            const tuning::Gage* b = FirstOf(y.gages, gid, id);
            if (a != nullptr && b != nullptr && a->gage_type == b->gage_type &&
                a->node_type == b->node_type && a->nodes == b->nodes && a->interpolation == b->interpolation)
                continue;
            // IdsOf yields only ids present in at least one list, so `a` and `b` are not both null
            // here. This is what makes the later choice of "a or else b" sound in this method and
            // in the domain and kernel ones.
            TuningChange c = At(at, "gage", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
            c.gage = gid;
            std::string text = Prefix(at) + "gage " + std::to_string(gid) + " ";
            if (a == nullptr || b == nullptr) {
                text += c.change + " (" + GageText(a != nullptr ? *a : *b) + ")";
            } else {
                if (a->gage_type != b->gage_type)
                    c.details.push_back("type " + GageTypeLabel(a->gage_type) + " -> " +
                                        GageTypeLabel(b->gage_type));
                if (a->node_type != b->node_type)
                    c.details.push_back(std::string("node type ") +
                                        (a->node_type == NodeType_f32 ? "f32" : "s32") + " -> " +
                                        (b->node_type == NodeType_f32 ? "f32" : "s32"));
                if (a->nodes != b->nodes)
                    c.details.push_back("nodes " + Numbers(a->nodes) + " -> " + Numbers(b->nodes));
                if (a->interpolation != b->interpolation)
                    c.details.push_back(std::string("interpolation ") +
                                        (a->interpolation == INTERPOLATION_LINEAR ? "linear" : "nearest") +
                                        " -> " +
                                        (b->interpolation == INTERPOLATION_LINEAR ? "linear" : "nearest"));
                text += "(" + GageTypeLabel(b->gage_type) + ") changed: ";
                for (size_t k = 0; k < c.details.size(); ++k) text += (k == 0 ? "" : "; ") + c.details[k];
            }
            c.text = text;
            out_.push_back(c);
        }
    }

    void CompareDomains(const Where& at, const tuning::Section& x, const tuning::Section& y) {
        auto id = [](const tuning::Domain& d) { return d.id; };
        for (int did : IdsOf(&x.domains, &y.domains, id)) {
            const tuning::Domain* a = FirstOf(x.domains, did, id);
            const tuning::Domain* b = FirstOf(y.domains, did, id);
            // The gage ids are compared in order. [1, 2] and [2, 1] are different domains, because
            // the order of the gages decides how the nodes of a parameter's data are laid out.
            if (a != nullptr && b != nullptr && a->gage_ids == b->gage_ids) continue;
            TuningChange c = At(at, "domain", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
            c.domain = did;
            if (a != nullptr && b != nullptr)
                c.details.push_back("gages " + IntList(a->gage_ids) + " -> " + IntList(b->gage_ids));
            // For a changed domain the text reuses the first detail without its leading "gages ",
            // which is six characters long: "gages [1] -> [1, 2]" becomes "[1] -> [1, 2]".
            // Changing the wording of that detail means changing the number 6 as well.
            c.text = Prefix(at) + "domain " + std::to_string(did) + " " + c.change + " (gages " +
                     (a != nullptr && b != nullptr ? c.details[0].substr(6)
                                                   : IntList((a != nullptr ? a : b)->gage_ids)) +
                     ")";
            out_.push_back(c);
        }
    }

    void CompareKernels(const Where& at, const tuning::Section& x, const tuning::Section& y) {
        auto id = [](const tuning::Block& b) { return b.block_id; };
        for (int bid : IdsOf(&x.records, &y.records, id)) {
            const tuning::Block* a = FirstOf(x.records, bid, id);
            const tuning::Block* b = FirstOf(y.records, bid, id);
            // An added or removed kernel record gets its own entry and then falls through, so that
            // each of its parameters is reported too, with its axes and reach.
            if (a == nullptr || b == nullptr) {
                const tuning::Block& k = a != nullptr ? *a : *b;
                TuningChange c = At(at, "kernel", a == nullptr ? "added" : "removed");
                c.block = bid;
                c.text = Prefix(at) + KernelLabel(bid) + " kernel record " + c.change + " (" +
                         Plural(k.params.size(), "parameter") + ")";
                out_.push_back(c);
            }
            auto pid = [](const tuning::Param& p) { return p.param_id; };
            // Stands in for the parameter list of the missing side. It is static, and both arms of
            // the choices below are const lvalues of one type, so the references bind to the lists
            // themselves and nothing is copied.
            static const std::vector<tuning::Param> kNone;
            const std::vector<tuning::Param>& pa = a != nullptr ? a->params : kNone;
            const std::vector<tuning::Param>& pb = b != nullptr ? b->params : kNone;
            for (int p : IdsOf(&pa, &pb, pid))
                CompareParam(at, x, y, bid, FirstOf(pa, p, pid), FirstOf(pb, p, pid));
        }
    }

    // The rank is compared apart from the shape, since the same stored shape may be read with a
    // different rank. Data is compared element by element without a tolerance, so the smallest
    // numeric change is reported.
    static bool SameParam(const tuning::Param& a, const tuning::Param& b) {
        return a.type == b.type && a.precision == b.precision && a.domain_id == b.domain_id &&
               a.shape == b.shape && a.ShapeRank() == b.ShapeRank() && a.data == b.data;
    }

    // The gage values of node `node` of a parameter over domain `domain_id` of `s`, outer gage first.
    static std::vector<double> NodeValues(const tuning::Section& s, int domain_id, size_t node,
                                          std::vector<std::string>* axes) {
        // `node` counts the points of the grid spanned by the domain's gages. The result is empty
        // when the section has no domain, a gage id is not found, or a gage has no nodes; callers
        // then print the change without a position. `axes`, when given, is filled once all gages
        // are found and is otherwise left as it was.
        std::vector<double> values;
        const tuning::Domain* d = FirstOf(s.domains, domain_id, [](const tuning::Domain& x) { return x.id; });
        if (d == nullptr && !s.domains.empty()) d = &s.domains[0];  // the section's first, as the engine
        if (d == nullptr) return values;
        std::vector<const tuning::Gage*> gages;
        for (int gid : d->gage_ids) {
            const tuning::Gage* g = FirstOf(s.gages, gid, [](const tuning::Gage& x) { return x.id; });
            if (g == nullptr) return values;
            gages.push_back(g);
        }
        if (axes != nullptr) {
            axes->clear();
            for (const tuning::Gage* g : gages) axes->push_back(GageTypeLabel(g->gage_type));
        }
        values.resize(gages.size());
        // The flat index is taken apart from the innermost gage outwards, as the last gage varies
        // fastest. With an outer gage of 3 nodes and an inner one of 4, node 7 gives 7 % 4 = 3 for
        // the inner gage, then 7 / 4 = 1 for the outer, so the values are outer[1] and inner[3].
        for (size_t k = gages.size(); k-- > 0;) {
            const size_t n = gages[k]->nodes.size();
            if (n == 0) return {};
            values[k] = gages[k]->nodes[node % n];
            node /= n;
        }
        return values;
    }

    // Decides what a parameter change can affect and writes it to `c`. The tests run from
    // strongest to weakest: no reader at all, then warnings on every side that has the parameter,
    // then a note on the current side, and what is left counts as "kernel". `c.param` must be set
    // before the call, and at least one of `a` and `b` must be non-null.
    void Reach(const Where& at, int block, const tuning::Param* a, const tuning::Param* b, TuningChange& c) {
        const int param = c.param;
        size_t count = 0;
        const TunedParamSpec* table = TunedParams(count);
        std::vector<const TunedParamSpec*> reads;
        for (size_t i = 0; i < count; ++i)
            if (table[i].block == block && table[i].param_id == param) reads.push_back(&table[i]);
        // Goes from the parameter to its readers and from there to the output records those
        // readers fill, giving names of the form "slot.field". Several readers can lead to the
        // same field, hence the search before adding. The list stays filled even when the change
        // is later judged unusable.
        for (const TunedParamSpec* r : reads) {
            for (const KernelRecord& row : KernelRecords()) {
                if (std::find(row.readers.begin(), row.readers.end(), r->reader) == row.readers.end())
                    continue;
                const std::string field = std::string(row.slot) + "." + r->field.name;
                if (std::find(c.fields.begin(), c.fields.end(), field) == c.fields.end())
                    c.fields.push_back(field);
            }
        }
        if (reads.empty()) {
            c.reach = "no_kernel";
            c.reach_text = "no kernel reads this parameter";
            return;
        }
        // A warning of the checker on every side the parameter is in takes its change out of use.
        const TuningFinding* wa = a != nullptr ? check_a_.About(at.tuning_index, at.check_section_a, block,
                                                                param, a->domain_id, true)
                                               : nullptr;
        const TuningFinding* wb = b != nullptr ? check_b_.About(at.tuning_index, at.check_section_b, block,
                                                                param, b->domain_id, true)
                                               : nullptr;
        // One usable side is enough to keep the change alive: if the old parameter had a warning
        // and the new one has none, the edit brings it into use and must not be called unusable. A
        // side without the parameter does not count against this. The new side's text is preferred
        // when both have a warning.
        if ((a == nullptr || wa != nullptr) && (b == nullptr || wb != nullptr)) {
            c.reach = "unusable";
            c.reach_text = (wb != nullptr ? wb : wa)->text;
            return;
        }
        // The note is looked up for the new parameter, or for the old one if it was removed,
        // together with the section number and domain of that same side. Mixing the sides would
        // ask the checker about a section or domain that the parameter is not in.
        const CheckIndex& side = b != nullptr ? check_b_ : check_a_;
        const tuning::Param* p = b != nullptr ? b : a;
        const int section = b != nullptr ? at.check_section_b : at.check_section_a;
        if (const TuningFinding* note =
                side.About(at.tuning_index, section, block, param, p->domain_id, false)) {
            // A note on the whole block is reported as belonging to another library, while a note
            // of any other scope is reported as a recomputed value.
            const bool other = note->scope == TuningScope::kBlock;
            c.reach = other ? "other_library" : "recomputed";
            c.reach_text = note->text;
            return;
        }
        c.reach = "kernel";
    }

    // Builds the entry for one parameter. A parameter on one side gets a summary without single
    // values; one on both sides gets the differing attributes, then the differing values. Reach
    // comes last because its text is appended to the line built here.
    void CompareParam(const Where& at, const tuning::Section& x, const tuning::Section& y, int block,
                      const tuning::Param* a, const tuning::Param* b) {
        if (a != nullptr && b != nullptr && SameParam(*a, *b)) return;
        TuningChange c = At(at, "parameter", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
        c.block = block;
        c.param = (a != nullptr ? a : b)->param_id;
        std::string text = Prefix(at) + ParameterLabel(block, c.param) + " ";
        if (a == nullptr || b == nullptr) {
            const tuning::Param& p = a != nullptr ? *a : *b;
            // Called for the axis labels alone; the node values it returns are not needed for a
            // whole parameter. The section must be the one the parameter comes from, as the domain
            // id has meaning only there.
            NodeValues(a != nullptr ? x : y, p.domain_id, 0, &c.axes);
            text += c.change + " (" + ElementTypeLabel(p.type) + ", " + std::to_string(p.data.size()) +
                    " values over domain " + std::to_string(p.domain_id) + ")";
        } else {
            if (a->type != b->type)
                c.details.push_back("type " + ElementTypeLabel(a->type) + " -> " + ElementTypeLabel(b->type));
            if (a->precision != b->precision)
                c.details.push_back("precision " + std::to_string(a->precision) + " -> " +
                                    std::to_string(b->precision));
            if (a->domain_id != b->domain_id)
                c.details.push_back("domain " + std::to_string(a->domain_id) + " -> " +
                                    std::to_string(b->domain_id));
            if (a->shape != b->shape || a->ShapeRank() != b->ShapeRank())
                c.details.push_back("shape " + IntList(a->shape) + " (rank " +
                                    std::to_string(a->ShapeRank()) + ") -> " + IntList(b->shape) + " (rank " +
                                    std::to_string(b->ShapeRank()) + ")");
            if (a->data.size() != b->data.size())
                c.details.push_back("data " + std::to_string(a->data.size()) + " -> " +
                                    std::to_string(b->data.size()) + " values");
            NodeValues(y, b->domain_id, 0, &c.axes);
            // The lower bound of 1 keeps the division and remainder below defined when a parameter
            // has no elements per node. With 6 elements per node, data index 13 is element 13 % 6
            // = 1 of node 13 / 6 = 2.
            const long long per_node = std::max<long long>(1, ElementsPerNode(*b));
            // Just the common length is compared value by value. If 12 values became 16, indices 0
            // to 11 are checked and the other four show up in the "data 12 -> 16 values" detail.
            const size_t n = std::min(a->data.size(), b->data.size());
            for (size_t i = 0; i < n; ++i) {
                if (a->data[i] == b->data[i]) continue;
                ValueChange v;
                v.index = i;
                v.element = i % static_cast<size_t>(per_node);
                // The position is worked out with the new section and the new domain, so the gage
                // values shown are those of the new tuning. When the domain or shape changed too,
                // the old value at the same index may have belonged to another point.
                v.nodes = NodeValues(y, b->domain_id, i / static_cast<size_t>(per_node), nullptr);
                v.old_value = a->data[i];
                v.new_value = b->data[i];
                c.largest = std::max(c.largest, std::fabs(v.new_value - v.old_value));
                c.values.push_back(std::move(v));
            }
            std::string what;
            for (const std::string& d : c.details) what += (what.empty() ? "" : "; ") + d;
            if (!c.values.empty())
                what += (what.empty() ? "" : "; ") + std::to_string(c.values.size()) + " of " +
                        std::to_string(n) + " values changed, largest change " + Number(c.largest);
            text += "changed: " + what;
        }
        Reach(at, block, a, b, c);
        if (c.reach != "kernel") text += " [" + c.reach_text + "]";
        c.text = text;
        out_.push_back(std::move(c));
    }

    const DiffTuning& a_;
    const DiffTuning& b_;
    CheckIndex check_a_;
    CheckIndex check_b_;
    std::vector<TuningChange> out_;
};

}  // namespace

// The returned list is empty when no difference was found. Both tunings must have been filled by
// one of the loaders above, since the checker reads the bytes and the comparison reads the
// container made from them.
std::vector<TuningChange> DiffTunings(const DiffTuning& old_t, const DiffTuning& new_t) {
    return TuningComparer(old_t, new_t).Run();
}

// ---- Operating points ----------------------------------------------------------------------------------

namespace {

struct GridAxis {
    std::string key;  // gain, digital-gain, cct, exposure-time
    std::vector<double> values;
};

// Reads comma-separated items and appends one axis per item, in the order given. That order
// matters later, because the last axis varies fastest over the points. On an error the axes parsed
// so far remain in `axes`.
bool ParseGrid(const std::string& text, std::vector<GridAxis>& axes, std::string& error) {
    size_t start = 0;
    while (start <= text.size()) {
        // With no further comma, find gives npos, and the minimum turns it into the end of the
        // text; the break at the bottom relies on this. After a trailing comma one more empty item
        // is read, which has no "=" and is refused.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const size_t eq = item.find('=');
        GridAxis axis;
        axis.key = item.substr(0, eq);
        GageInput input;
        if (eq == std::string::npos || !GageInputFromName(axis.key, input)) {
            error = "--grid: \"" + item +
                    "\": expected KEY=FROM:TO:COUNT with KEY gain, digital-gain, cct or exposure-time";
            return false;
        }
        for (const GridAxis& a : axes) {
            if (a.key == axis.key) {
                error = "--grid: " + axis.key + " given twice";
                return false;
            }
        }
        double from = 0;
        double to = 0;
        long long count = 0;
        char tail = 0;
        // The extra %c catches text after the count: "gain=1:16:4x" converts four fields instead
        // of three and is refused. The finite tests are needed because %lf also accepts "inf" and
        // "nan".
        if (std::sscanf(item.c_str() + eq + 1, "%lf:%lf:%lld%c", &from, &to, &count, &tail) != 3 ||
            !std::isfinite(from) || !std::isfinite(to) || count < 1 || count > 10000) {
            error = "--grid: \"" + item + "\": expected KEY=FROM:TO:COUNT with a COUNT of 1 to 10000 points";
            return false;
        }
        // Both ends are included: "gain=1:16:4" gives 1, 6, 11, 16. A count of 1 takes FROM alone,
        // which avoids dividing by count - 1 = 0. FROM may be larger than TO, and the axis then
        // runs downwards.
        for (long long i = 0; i < count; ++i)
            axis.values.push_back(count == 1 ? from
                                             : from + (to - from) * static_cast<double>(i) /
                                                          static_cast<double>(count - 1));
        axes.push_back(std::move(axis));
        if (comma == text.size()) break;
    }
    return true;
}

// The default grid: per gage input the tunings' gages read, their nodes and the midpoints between them.
std::vector<GridAxis> DefaultGrid(const DiffTuning& a, const DiffTuning& b) {
    // Nodes of both tunings are merged per input, and the set sorts them and drops repeats. A node
    // that exists in one tuning only is thus still visited with both, which is where a moved node
    // shows.
    std::map<std::string, std::set<double>> nodes;
    for (const DiffTuning* t : {&a, &b}) {
        for (const tuning::Record& r : t->container.records) {
            const auto* cpf = std::get_if<tuning::CpfRecord>(&r);
            if (cpf == nullptr) continue;
            for (const tuning::Section& s : cpf->sections) {
                for (const tuning::Gage& g : s.gages) {
                    const GageType* type = GageTypeOf(g.gage_type);
                    if (type == nullptr) continue;
                    const char* key = nullptr;
                    switch (type->source) {
                        case GageSource::kAnalogGain:
                        // Analog gain and total gain share the "gain" axis. The grid then moves
                        // the analog gain and leaves the digital gain of the base frame as it is.
                        // A constant source depends on no input, so it adds no axis.
                        case GageSource::kTotalGain:
                            key = "gain";
                            break;
                        case GageSource::kColourTemperature:
                            key = "cct";
                            break;
                        case GageSource::kExposureTime:
                            key = "exposure-time";
                            break;
                        case GageSource::kConstant:
                            break;
                    }
                    if (key == nullptr) continue;
                    for (double v : g.nodes)
                        if (std::isfinite(v)) nodes[key].insert(v);
                }
            }
        }
    }
    std::vector<GridAxis> axes;
    // The fixed order of the keys makes the default grid the same from run to run, and inputs that
    // no gage reads are left out. With none at all the list is empty and the plan has one point
    // per frame use and tuning index.
    for (const char* key : {"gain", "cct", "exposure-time"}) {
        auto it = nodes.find(key);
        if (it == nodes.end()) continue;
        GridAxis axis;
        axis.key = key;
        for (double v : it->second) {
            // back() is the previous node at this moment, since the node is pushed after the
            // midpoint. Nodes 1, 2, 8 become 1, 1.5, 2, 5, 8, so n nodes give 2n - 1 points. The
            // midpoints let a change of interpolation show, which may be invisible at the nodes
            // themselves.
            if (!axis.values.empty()) axis.values.push_back((axis.values.back() + v) / 2);
            axis.values.push_back(v);
        }
        axes.push_back(std::move(axis));
    }
    return axes;
}

// Needs at least one value, as front and back of an empty vector are undefined. ParseGrid demands
// a count of 1 or more, and DefaultGrid adds an axis only for a key that has nodes.
std::string AxisText(const GridAxis& a) {
    return a.key + " " + Number(a.values.front()) + " .. " + Number(a.values.back()) + " (" +
           Plural(a.values.size(), "point") + ")";
}

}  // namespace

// The grid overwrites just the inputs it has an axis for. The rest stay as written here, for
// example a colour temperature of 5000 when no gage reads it, so changing these values changes the
// operating points of all runs without a scene of their own.
const char* DiffBaseSceneText() {
    return R"({
  "engine": {"pipe_version": 1, "color_order": 0, "saturation_levels": [1023, 1023, 1023, 1023]},
  "frames": [{
    "frame_params": {"cropped_width": 1920, "cropped_height": 1080,
                     "h_scaling_num": 1, "h_scaling_den": 1, "v_scaling_num": 1, "v_scaling_den": 1},
    "resolution": {"input_width": 1920, "input_height": 1080, "output_width": 1920, "output_height": 1080},
    "exposure": {"exposure_time": 10000, "analog_gain": 1.0, "digital_gain": 1.0},
    "awb_results": {"r_per_g": 0.52, "b_per_g": 0.61, "color_temperature": 5000},
    "color_params": {"color_matrix": [[1.62, -0.45, -0.17], [-0.28, 1.51, -0.23], [0.02, -0.58, 1.56]],
                     "black_level": [64, 64, 64, 64], "saturation_factor": 1.0, "effect_threshold": 0.5},
    "ae_weight_grid": {"width": 16, "height": 12, "weights": 1},
    "focus_rect": {"left": 800, "top": 400, "right": 1120, "bottom": 680}
  }]
})";
}

// Turns the request into scenes for DiffRecords. A scene without a grid is played as it is;
// otherwise the grid is laid on the first frame of the given scene or of the built-in one.
// `source` describes the points for the report and is built up along the way, so it may be half
// written when the function fails.
bool PlanOperatingPoints(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                         std::vector<Scene>& out, std::string& source, std::string& error) {
    out.clear();
    if (points.scene != nullptr && points.grid.empty()) {
        out.push_back(*points.scene);
        source =
            "the frames of " + (points.scene_name.empty() ? std::string("the scene") : points.scene_name);
        return true;
    }
    // Declared out here because `scene` may point to it until the end of the function.
    Scene builtin;
    const Scene* scene = points.scene;
    if (scene == nullptr) {
        if (!ParseScene(DiffBaseSceneText(), builtin, error)) return false;
        scene = &builtin;
    }
    std::vector<GridAxis> axes;
    if (!points.grid.empty()) {
        if (!ParseGrid(points.grid, axes, error)) return false;
        source = "grid: ";
    } else {
        axes = DefaultGrid(old_t, new_t);
        source = "default grid: ";
    }
    // The frame uses and tuning indices the tunings hold.
    int tuning_indices = 1;
    bool own_still = false;
    for (const DiffTuning* t : {&old_t, &new_t}) {
        int n = 0;
        for (const tuning::Record& r : t->container.records) {
            const auto* cpf = std::get_if<tuning::CpfRecord>(&r);
            if (cpf == nullptr) continue;
            ++n;
            // One record with a section of its own for use 1 is enough to add the second frame use
            // to the whole grid. When all records share, a second pass would run the same tuning
            // data again, so it is left out.
            own_still = own_still || cpf->use[1] != cpf->use[0];
        }
        tuning_indices = std::max(tuning_indices, n);
    }
    std::vector<int> uses = {xo_ume_frame_use_preview};
    if (own_still) uses.push_back(xo_ume_frame_use_still);
    // The pipe versions: the scene's, or every form of the chain this library runs.
    std::vector<int32_t> pipe_versions;
    if (points.scene != nullptr) {
        pipe_versions.push_back(scene->engine.pipe_version[0] ? *scene->engine.pipe_version[0] : 0);
    } else {
        pipe_versions = {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0};
        if (std::string(LibraryName()) == "vek") pipe_versions.push_back(ISPPipe::pipe_ver_c0_vhdr);
    }

    const SceneStep* base = nullptr;
    for (const SceneStep& s : scene->steps) {
        if (s.kind == SceneStep::Kind::kFrame) {
            base = &s;
            break;
        }
    }
    if (base == nullptr) {
        error = "the scene has no frame to lay the grid on";
        return false;
    }
    // The size of one pipe version's grid: 2 frame uses, 3 tuning indices, 5 gains and 4 colour
    // temperatures give 120 points, and two pipe versions make 240. The limit is checked before
    // any step is built, as each point becomes a full copy of the base frame.
    size_t total = uses.size() * static_cast<size_t>(tuning_indices);
    for (const GridAxis& a : axes) total *= a.values.size();
    if (total * pipe_versions.size() > 1000000) {
        error =
            "--grid: " + std::to_string(total * pipe_versions.size()) + " operating points; at most 1000000";
        return false;
    }
    for (size_t k = 0; k < axes.size(); ++k) source += (k == 0 ? "" : " x ") + AxisText(axes[k]);
    if (axes.empty()) source += "one point";
    source += std::string(", frame use") + (uses.size() > 1 ? "s preview and still" : " preview") +
              ", tuning_index 0" + (tuning_indices > 1 ? " .. " + std::to_string(tuning_indices - 1) : "") +
              ", pipe version" + (pipe_versions.size() > 1 ? "s " : " ");
    for (size_t k = 0; k < pipe_versions.size(); ++k)
        source += (k == 0 ? "" : ", ") + std::to_string(pipe_versions[k]);

    // The pipe version belongs to the engine setup and not to a frame, so each version needs a
    // scene and an engine pair of its own. The points inside are numbered from 0 again.
    for (int32_t pv : pipe_versions) {
        Scene grid;
        grid.engine = scene->engine;
        grid.engine.pipe_version = {{pv, pv}};
        grid.engine.dump_id = 0;
        grid.engine.dump_every_frame = 0;
        for (size_t i = 0; i < total; ++i) {
            SceneStep step = *base;
            step.repeat = 1;
            // The grid index is stored as the step's source, from where DiffRecords copies it into
            // the reported operating point. The repeat of 1 keeps one step equal to one point,
            // whatever the base frame asked for.
            step.source = i;
            step.comment.clear();
            size_t rest = i;
            for (FrameState& st : step.pipes) st.frame_id = static_cast<int64_t>(i);
            // The index is split like a number with mixed digits: the last axis first, then the
            // other axes, the tuning index, and the frame use as the slowest. With 3 gains, 2
            // temperatures and 2 indices, point 9 gives temperature 9 % 2 = 1, gain 4 % 3 = 1,
            // index 1 % 2 = 1 and use 0.
            for (size_t k = axes.size(); k-- > 0;) {
                const double v = axes[k].values[rest % axes[k].values.size()];
                rest /= axes[k].values.size();
                GageInput input;
                GageInputFromName(axes[k].key, input);
                for (FrameState& st : step.pipes) {
                    // The inputs start from what the frame holds now, including values set by axes
                    // handled before. Gain and exposure time live in the same exposure group, so
                    // starting from defaults would let one axis wipe out the other. Only the group
                    // that the input belongs to is written back.
                    GageInputs in;
                    if (st.exposure) in.exposure = *st.exposure;
                    if (st.awb_results) in.awb = *st.awb_results;
                    in.Set(input, v);
                    if (input == GageInput::kCct) {
                        st.awb_results = in.awb;
                    } else {
                        st.exposure = in.exposure;
                    }
                }
            }
            const int ti = static_cast<int>(rest % static_cast<size_t>(tuning_indices));
            rest /= static_cast<size_t>(tuning_indices);
            for (FrameState& st : step.pipes) {
                st.tuning_index = ti;
                st.frame_use = static_cast<xo_ume_frame_use>(uses[rest % uses.size()]);
            }
            grid.steps.push_back(std::move(step));
        }
        out.push_back(std::move(grid));
    }
    return true;
}

// ---- The records part ----------------------------------------------------------------------------------

namespace {

// The gain, exposure and temperature fields are left unset when the runtime parameters have no
// such group, and the output then leaves them out or prints null. All values are copied, so the
// point does not depend on the life of `rt`.
OperatingPoint PointOf(size_t step, int64_t frame_id, int pipe_version, const OrlaZelRuntimeParams& rt) {
    OperatingPoint p;
    p.step = step;
    p.frame_id = frame_id;
    p.pipe_version = pipe_version;
    p.frame_use = static_cast<int>(rt.frame_use);
    p.tuning_index = rt.tuning_index;
    if (rt.exposure != nullptr) {
        p.gain = rt.exposure->analog_gain;
        p.digital_gain = rt.exposure->digital_gain;
        p.exposure_time = rt.exposure->exposure_time;
    }
    if (rt.awb_results != nullptr) p.cct = rt.awb_results->color_temperature;
    return p;
}

// What a pipe holds: every record handed over so far, the latest of each slot (a call hands over only the
// records that changed; a null slot keeps what the pipe had).
struct HeldRecords {
    std::vector<std::vector<unsigned char>> slots;  // in the order of the record layouts; empty: never handed

    // The bytes are copied, so a held record no longer depends on the output structures. Take must
    // run after every call, not just after frames, or a record handed over once in between would
    // be missed for good. The resize has an effect on the first call alone.
    void Take(const zel_output& out, const xo_cp_output& cp) {
        const auto& layouts = AllRecordLayouts();
        slots.resize(layouts.size());
        for (size_t l = 0; l < layouts.size(); ++l) {
            const void* r = SlotRecord(out, cp, layouts[l]);
            if (r == nullptr) continue;
            const unsigned char* bytes = static_cast<const unsigned char*>(r);
            slots[l].assign(bytes, bytes + layouts[l].size);
        }
    }
    // Null means the slot was not handed over up to now. An index beyond the list gives null too,
    // which covers a pipe on which Take has not run yet.
    const void* Record(size_t l) const {
        return l < slots.size() && !slots[l].empty() ? slots[l].data() : nullptr;
    }
};

// Gathers the moved fields over all points into `out`, one FieldMove per pipe, record and field.
// The order of calls is fixed: `out.points` is filled before the first Compare, as Move sizes its
// rows from it, and Finish comes once at the end.
class RecordComparer {
  public:
    explicit RecordComparer(RecordsDiff& out) : out_(out) {}

    void Compare(size_t point, int pipe, const HeldRecords& a, const HeldRecords& b) {
        const auto& layouts = AllRecordLayouts();
        for (size_t l = 0; l < layouts.size(); ++l) {
            const RecordLayout& layout = layouts[l];
            const void* ra = a.Record(l);
            const void* rb = b.Record(l);
            if (ra == nullptr && rb == nullptr) continue;
            if (ra == nullptr || rb == nullptr) {
                // A record held on one side only is entered without a field, with 1 for the side
                // that has it and 0 for the other. A record found with the new tuning alone thus
                // goes from 0 to 1, which MoveText turns back into words.
                Move(point, pipe, l, layout, nullptr, 0, 0, ra != nullptr ? 1 : 0, rb != nullptr ? 1 : 0);
                continue;
            }
            // Equal bytes settle the record at once. Unequal bytes are not yet a move, since the
            // difference may lie in bytes that no field covers, such as padding, so the fields are
            // compared one by one below.
            if (std::memcmp(ra, rb, layout.size) == 0) continue;
            for (size_t f = 0; f < layout.field_count; ++f) {
                const FieldLayout& field = layout.fields[f];
                const unsigned char* fa = static_cast<const unsigned char*>(ra) + field.offset;
                const unsigned char* fb = static_cast<const unsigned char*>(rb) + field.offset;
                if (std::memcmp(fa, fb, field.count * ElemSize(field.type)) == 0) continue;
                // Starting below zero lets an element with a difference of 0 be taken as well.
                // That happens when the bytes differ but the numbers do not, as with 0.0 and -0.0;
                // the field then still has an element and two values to show.
                double largest = -1;
                size_t element = 0;
                double va = 0;
                double vb = 0;
                for (size_t e = 0; e < field.count; ++e) {
                    const double x = FieldElementAsDouble(field, ra, e);
                    const double y = FieldElementAsDouble(field, rb, e);
                    // NaN on both sides counts as no difference, and NaN on one side as an
                    // infinite one. Without this the plain subtraction would give NaN, which loses
                    // every comparison and would hide the element.
                    const double d = std::isnan(x) || std::isnan(y)
                                         ? (std::isnan(x) != std::isnan(y) ? HUGE_VAL : 0)
                                         : std::fabs(y - x);
                    if (d > largest) {
                        largest = d;
                        element = e;
                        va = x;
                        vb = y;
                    }
                }
                Move(point, pipe, l, layout, &field, f, element, va, vb);
            }
        }
    }

    void Finish() {
        // Fields are stored in the order in which they first moved, so they are sorted by pipe,
        // record and field for a stable report. The positions kept in `index_` no longer fit
        // afterwards, so no Compare may follow.
        std::sort(out_.fields.begin(), out_.fields.end(), [](const FieldMove& x, const FieldMove& y) {
            return std::tie(x.pipe, x.layout, x.field_index) < std::tie(y.pipe, y.layout, y.field_index);
        });
    }

  private:
    void Move(size_t point, int pipe, size_t l, const RecordLayout& layout, const FieldLayout* field,
              size_t f, size_t element, double va, double vb) {
        // The field number is stored plus one, which leaves 0 for an entry about the whole record
        // and sorts it before the fields of that record. The map holds positions rather than
        // pointers, because `fields` grows and may move its elements.
        const auto key = std::make_tuple(pipe, l, field != nullptr ? f + 1 : 0);
        auto it = index_.find(key);
        if (it == index_.end()) {
            FieldMove m;
            m.pipe = pipe;
            m.slot = layout.slot;
            m.field = field != nullptr ? field->name : "";
            m.layout = l;
            m.field_index = field != nullptr ? f + 1 : 0;
            m.largest = -1;
            m.by_point.assign(out_.points.size(), 0.0);
            it = index_.emplace(key, out_.fields.size()).first;
            out_.fields.push_back(std::move(m));
        }
        FieldMove& m = out_.fields[it->second];
        const double d = std::isnan(va) || std::isnan(vb) ? HUGE_VAL : std::fabs(vb - va);
        // Compare calls this at most once per key and point, so this counts points and not
        // elements. The strict comparison further down keeps the earliest point when several have
        // the same largest difference.
        ++m.points;
        if (point < m.by_point.size()) m.by_point[point] = d;
        if (d > m.largest) {
            m.largest = d;
            m.at = point;
            m.element = element;
            m.old_value = va;
            m.new_value = vb;
        }
    }

    RecordsDiff& out_;
    std::map<std::tuple<int, size_t, size_t>, size_t> index_;
};

}  // namespace

namespace {

int PipeVersionOf(const Scene& scene) {
    return scene.engine.pipe_version[0] ? *scene.engine.pipe_version[0] : 0;
}

// Plays one scene through an engine per tuning, comparing what the pipes hold after every frame; the
// frames are operating points `first_point` on.
bool PlayBoth(const DiffTuning& old_t, const DiffTuning& new_t, const Scene& scene, size_t first_point,
              RecordComparer& compare, std::string& error) {
    // The first call is fetched before the engines exist, because creating them takes the runtime
    // parameters of its step. A scene without calls has nothing to compare and counts as success.
    // Both engines then get the same calls, so a difference in the records comes from the tuning.
    CallPlan plan(scene, std::nullopt);
    Call first{};
    if (!plan.Next(first)) return true;
    const int pipes = scene.engine.pipes != 0 ? scene.engine.pipes : 1;
    std::unique_ptr<EngineDriver> drivers[2];
    {
        // Create is given pointers into these two records, so they must exist until both engines
        // are made. Parameters for two pipes are passed even when the scene runs one.
        const RuntimeRecord r0(first.step->pipes[0]);
        const RuntimeRecord r1(first.step->pipes[1]);
        const DiffTuning* tunings[2] = {&old_t, &new_t};
        for (int k = 0; k < 2; ++k) {
            const xo_binary_data blob = BlobOf(tunings[k]->bytes);
            drivers[k] = EngineDriver::Create(scene.engine, pipes, tunings[k]->none ? nullptr : &blob,
                                              {{&r0.rt(), &r1.rt()}}, error);
            if (drivers[k] == nullptr) {
                error = tunings[k]->name + ": " + error;
                return false;
            }
        }
    }
    // What each pipe holds from the creation on.
    std::vector<HeldRecords> held[2];
    for (int k = 0; k < 2; ++k) {
        // Records handed over at creation are taken before the first frame. Later calls hand over
        // changes alone, so a record set once at creation and missed here would look absent in all
        // comparisons.
        held[k].resize(static_cast<size_t>(drivers[k]->pipes()));
        for (int p = 0; p < drivers[k]->pipes(); ++p)
            held[k][static_cast<size_t>(p)].Take(drivers[k]->Output(p), drivers[k]->CpOutput(p));
    }
    size_t point = first_point;
    PlayCalls(plan, first, {drivers[0].get(), drivers[1].get()}, [&](const Call& c, const CallRecords&) {
        for (int k = 0; k < 2; ++k) {
            for (int p = 0; p < drivers[k]->pipes(); ++p)
                held[k][static_cast<size_t>(p)].Take(drivers[k]->Output(p), drivers[k]->CpOutput(p));
        }
        // The comparison runs after frames only, while the records of the other calls have already
        // been taken above and show at the next frame. `point` must advance exactly once per
        // frame, in step with the list that DiffRecords built from the same scene.
        if (c.kind == CallKind::kFrame) {
            for (int p = 0; p < drivers[0]->pipes(); ++p)
                compare.Compare(point, p, held[0][static_cast<size_t>(p)], held[1][static_cast<size_t>(p)]);
            ++point;
        }
        return true;
    });
    return true;
}

}  // namespace

// Runs in two passes: the first walks the call plans to list the points, the second plays the
// scenes through the engines. `out.source` is not touched here and is left to the caller. After a
// failure the points are there, but the fields may be incomplete and unsorted.
bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const std::vector<Scene>& scenes,
                 RecordsDiff& out, std::string& error) {
    out.points.clear();
    out.fields.clear();
    // The points first, so that every move has its row of points.
    std::vector<size_t> first_points;
    for (const Scene& scene : scenes) {
        // Remembers where each scene's points begin in the common list. Two scenes of 12 frames
        // start at 0 and 12, so PlayBoth can number its frames on from there.
        first_points.push_back(out.points.size());
        CallPlan plan(scene, std::nullopt);
        for (Call c; plan.Next(c);) {
            if (c.kind != CallKind::kFrame) continue;
            // The state of pipe 0 describes the point, also in a scene with two pipes whose inputs
            // differ.
            const RuntimeRecord r(c.step->pipes[0]);
            out.points.push_back(PointOf(c.step->source, c.frame_id, PipeVersionOf(scene), r.rt()));
        }
    }
    RecordComparer compare(out);
    for (size_t k = 0; k < scenes.size(); ++k)
        if (!PlayBoth(old_t, new_t, scenes[k], first_points[k], compare, error)) return false;
    compare.Finish();
    return true;
}

bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const Scene& scene, RecordsDiff& out,
                 std::string& error) {
    return DiffRecords(old_t, new_t, std::vector<Scene>{scene}, out, error);
}

// Compares at a single frame state, with the engine setup reduced to one pipe. The state is still
// copied to both pipe slots, because PlayBoth builds runtime records from the two of them.
bool DiffRecordsAt(const DiffTuning& old_t, const DiffTuning& new_t, const EngineSetup& engine,
                   const FrameState& state, RecordsDiff& out, std::string& error) {
    Scene scene;
    scene.engine = engine;
    scene.engine.pipes = 1;
    scene.engine.dump_id = 0;
    scene.engine.dump_every_frame = 0;
    SceneStep step;
    step.pipes[0] = state;
    step.pipes[1] = state;
    scene.steps.push_back(step);
    out.source = "the operating point";
    return DiffRecords(old_t, new_t, scene, out, error);
}

// Does the static comparison first, then the played one. If planning or playing fails, `out`
// already holds the names and the tuning changes, and the return value is false.
bool DiffTuningsAndRecords(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                           TuningDiff& out, std::string& error) {
    out = TuningDiff{};
    out.library = LibraryName();
    out.old_name = old_t.name;
    out.new_name = new_t.name;
    out.tuning = DiffTunings(old_t, new_t);
    std::vector<Scene> scenes;
    std::string source;
    if (!PlanOperatingPoints(old_t, new_t, points, scenes, source, error)) return false;
    if (!DiffRecords(old_t, new_t, scenes, out.records, error)) return false;
    out.records.source = source;
    return true;
}

// ---- Output --------------------------------------------------------------------------------------------

namespace {

nlohmann::ordered_json Optional(const std::optional<double>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// JSON has no NaN or infinity, and the library would write them as null. The strings keep them
// apart from a missing value; infinity does occur here, as the mark for a field that is NaN on one
// side.
nlohmann::ordered_json Value(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

// Inputs that are unset are left out, and so is a digital gain of exactly 1, which keeps the usual
// line short. `index` is the position in the list of points, the same number as in the JSON.
std::string PointText(const OperatingPoint& p, size_t index) {
    std::string out =
        "point " + std::to_string(index) + " (pipe version " + std::to_string(p.pipe_version) + ", ";
    out += std::string("frame use ") + std::to_string(p.frame_use) + ", tuning_index " +
           std::to_string(p.tuning_index);
    if (p.gain) out += ", gain " + Number(*p.gain);
    if (p.digital_gain && *p.digital_gain != 1) out += ", digital gain " + Number(*p.digital_gain);
    if (p.cct) out += ", cct " + Number(*p.cct);
    if (p.exposure_time) out += ", exposure time " + Number(*p.exposure_time);
    return out + ")";
}

std::string FieldName(const FieldMove& m) {
    return (m.pipe != 0 ? "pipe " + std::to_string(m.pipe) + " " : std::string()) + m.slot +
           (m.field.empty() ? "" : "." + m.field);
}

std::string MoveText(const FieldMove& m, const RecordsDiff& r) {
    std::string out = FieldName(m) + ": moved at " + std::to_string(m.points) + " of " +
                      std::to_string(r.points.size()) + " points";
    // An empty field name marks an entry about a whole record, whose values are the 0 and 1 set by
    // RecordComparer. Numbers would tell nothing there, so the side that has the record is named
    // instead.
    if (m.field.empty()) {
        return out + "; " +
               (m.new_value != 0 ? "present only with the new tuning" : "present only with the old");
    }
    out += ", largest " + Number(m.largest) + " at " +
           (m.at < r.points.size() ? PointText(r.points[m.at], m.at) : std::string("?")) + ": ";
    out += "[" + std::to_string(m.element) + "] " + Number(m.old_value) + " -> " + Number(m.new_value);
    return out;
}

}  // namespace

// Holds everything the comparison found, without the limits of the text form. The ordered variant
// of the JSON type keeps the keys in the order they are set here, so the output reads the same way
// on each run.
nlohmann::ordered_json TuningDiffJson(const TuningDiff& diff) {
    using J = nlohmann::ordered_json;
    J j;
    j["same"] = diff.Same();
    j["library"] = diff.library;
    j["old"] = diff.old_name;
    j["new"] = diff.new_name;
    J changes = J::array();
    for (const TuningChange& c : diff.tuning) {
        J e;
        e["what"] = c.what;
        e["change"] = c.change;
        e["record"] = c.record;
        e["tuning_index"] = c.tuning_index;
        e["frame_uses"] = c.frame_uses;
        e["gage"] = c.gage;
        e["domain"] = c.domain;
        e["block"] = c.block;
        // A negative block belongs to a change that is not about a kernel, and no name is looked
        // up for it. An unnamed block gives null as well, so a reader has to use "block" to tell
        // the two cases apart.
        const char* kernel = c.block >= 0 ? KernelName(c.block) : nullptr;
        e["kernel"] = kernel != nullptr ? J(kernel) : J(nullptr);
        e["param"] = c.param;
        e["text"] = c.text;
        e["details"] = c.details;
        e["axes"] = c.axes;
        J values = J::array();
        for (const ValueChange& v : c.values)
            values.push_back(J{{"index", v.index},
                               {"element", v.element},
                               {"nodes", v.nodes},
                               {"old", Value(v.old_value)},
                               {"new", Value(v.new_value)}});
        e["values"] = std::move(values);
        e["largest"] = Value(c.largest);
        e["reach"] = c.reach;
        e["reach_text"] = c.reach_text;
        e["fields"] = c.fields;
        changes.push_back(std::move(e));
    }
    j["tuning"] = std::move(changes);
    J records;
    records["source"] = diff.records.source;
    J points = J::array();
    for (size_t i = 0; i < diff.records.points.size(); ++i) {
        const OperatingPoint& p = diff.records.points[i];
        points.push_back(J{{"index", i},
                           {"step", p.step},
                           {"frame_id", p.frame_id},
                           {"pipe_version", p.pipe_version},
                           {"frame_use", p.frame_use},
                           {"tuning_index", p.tuning_index},
                           {"gain", Optional(p.gain)},
                           {"digital_gain", Optional(p.digital_gain)},
                           {"cct", Optional(p.cct)},
                           {"exposure_time", Optional(p.exposure_time)}});
    }
    records["points"] = std::move(points);
    J fields = J::array();
    for (const FieldMove& m : diff.records.fields) {
        J by_point = J::array();
        for (double v : m.by_point) by_point.push_back(Value(v));
        fields.push_back(J{{"pipe", m.pipe},
                           {"slot", m.slot},
                           {"field", m.field},
                           {"points", m.points},
                           {"largest", Value(m.largest)},
                           {"at", m.at},
                           {"element", m.element},
                           {"old", Value(m.old_value)},
                           {"new", Value(m.new_value)},
                           {"by_point", std::move(by_point)}});
    }
    records["fields"] = std::move(fields);
    j["records"] = std::move(records);
    return j;
}

// Writes a short summary first and the details after it. With 20 changes the summary has 16 lines
// and then "... and 4 more", and the details take up the remaining four.
std::string TuningDiffText(const TuningDiff& diff) {
    // The first screen: at most this many lines per part; the details list the rest, and at most this many
    // values or points per entry (the JSON holds every one).
    constexpr size_t kScreen = 16;
    std::string out;
    const RecordsDiff& r = diff.records;
    if (diff.Same()) {
        out += "same tuning: " + diff.old_name + " and " + diff.new_name +
               " hold the same tuning as the engine (" + diff.library + " library) reads it\n";
    } else {
        out += "tuning: " + Plural(diff.tuning.size(), "change") + " from " + diff.old_name + " to " +
               diff.new_name + " (" + diff.library + " library)\n";
        for (size_t i = 0; i < diff.tuning.size() && i < kScreen; ++i)
            out += "  " + diff.tuning[i].text + "\n";
        if (diff.tuning.size() > kScreen)
            out += "  ... and " + std::to_string(diff.tuning.size() - kScreen) + " more (details below)\n";
    }
    out += "records: " + Plural(r.fields.size(), "field") + " moved over " +
           Plural(r.points.size(), "operating point") + " (" + r.source + ")\n";
    for (size_t i = 0; i < r.fields.size() && i < kScreen; ++i) out += "  " + MoveText(r.fields[i], r) + "\n";
    if (r.fields.size() > kScreen)
        out += "  ... and " + std::to_string(r.fields.size() - kScreen) + " more (details below)\n";

    // The details: every change with its values, and where each field moved.
    std::string details;
    for (size_t i = 0; i < diff.tuning.size(); ++i) {
        const TuningChange& c = diff.tuning[i];
        // A change without values or fields is fully told by its summary line, so it is skipped
        // here if that line was shown. From the 17th change on the entry is written in any case,
        // as the summary has cut it off.
        if (c.values.empty() && c.fields.empty() && i < kScreen) continue;
        details += "\n" + c.text + "\n";
        if (!c.fields.empty()) {
            details += "  read into";
            for (const std::string& f : c.fields) details += " " + f;
            details += "\n";
        }
        for (size_t k = 0; k < c.values.size() && k < kScreen; ++k) {
            const ValueChange& v = c.values[k];
            details += "  [" + std::to_string(v.index) + "]";
            // The axis labels and node values run in parallel, outer gage first, giving for
            // example "[13] at" followed by a label and a value per gage. The plain word "gage"
            // steps in where there is no label for a value.
            for (size_t g = 0; g < v.nodes.size(); ++g)
                details += (g == 0 ? " at " : ", ") + (g < c.axes.size() ? c.axes[g] : "gage") + " " +
                           Number(v.nodes[g]);
            // The element is left out only for element 0 of a parameter without gages, where the
            // index in brackets already says all there is.
            if (v.element != 0 || !v.nodes.empty()) details += ", element " + std::to_string(v.element);
            details += ": " + Number(v.old_value) + " -> " + Number(v.new_value) + "\n";
        }
        if (c.values.size() > kScreen)
            details +=
                "  ... and " + std::to_string(c.values.size() - kScreen) + " more values (--format json)\n";
    }
    for (const FieldMove& m : r.fields) {
        details += "\n" + FieldName(m) + " moved at " + Plural(m.points, "point") + ":\n";
        size_t shown = 0;
        // Points with a difference of 0 are passed over and do not use up the limit. `shown`
        // counts printed lines, so the remainder below is the number of moved points minus those
        // lines.
        for (size_t i = 0; i < m.by_point.size() && i < r.points.size() && shown < kScreen; ++i) {
            if (m.by_point[i] == 0) continue;
            details += "  " + PointText(r.points[i], i) + ": by " + Number(m.by_point[i]) + "\n";
            ++shown;
        }
        if (m.points > shown)
            details += "  ... and " + std::to_string(m.points - shown) + " more points (--format json)\n";
    }
    // Every entry starts with a newline to set it apart from the one before. The first one
    // directly follows the heading, so its newline is cut off with substr(1); the test for empty
    // makes sure there is a character to cut.
    if (!details.empty()) out += "\ndetails:\n" + details.substr(1);
    return out;
}

}  // namespace velmozel::workbench
