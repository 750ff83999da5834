// SPDX-License-Identifier: Apache-2.0
// What changed in the tuning as the engine reads it, and whether a change reaches a kernel.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "diff/diff_text.h"
#include "diff/tuning_diff.h"
#include "engine/kernel_table.h"
#include "inputs/tuning_json.h"
#include "tuned/tuned_parameter.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;
using namespace diff_text;

namespace {

// What the checker says of one tuning, to tell what a parameter's change reaches.
struct CheckIndex {
    // Stays empty for a tuning marked `none`; About then returns null for whatever it is asked.
    std::vector<TuningFinding> findings;

    explicit CheckIndex(const DiffTuning& t) {
        if (!t.none) findings = CheckTuning(t.bytes.data(), t.bytes.size()).findings;
    }

    // The first finding that takes parameter `param` (over domain `domain`) of `block` out of use, or a note
    // about it; null when there is none.
    const TuningFinding* About(int tuning_index, int section, int block, int param, int domain,
                               bool warning) const {
        // The first match in the checker's order wins. A finding matches when its scope covers the
        // parameter: its whole section, its domain, its block or the parameter itself.
        for (const TuningFinding& f : findings) {
            const TuningLocation& w = f.where;
            // `warning` splits the findings in two: true looks at warnings only, false at those of
            // all other severities. Reach depends on this split to tell an unusable parameter from
            // one that merely has a note.
            if ((f.severity == TuningFinding::Severity::kWarning) != warning) continue;
            if (w.tuning_index != tuning_index || w.section != section) continue;
            // A domain finding counts only when it names no gage (w.gage below 0), so one about a
            // single gage of the domain is passed over here.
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
    // When an id occurs twice, the later item is never returned. Comparisons built on this helper
    // therefore do not report a change in a repeated item.
    for (const T& item : items)
        if (id_of(item) == id) return &item;
    return nullptr;
}

// Ids in order of first appearance, the old ones first, then those only the new has.
template <class T, class Id>
std::vector<int> IdsOf(const std::vector<T>* a, const std::vector<T>* b, Id id_of) {
    std::vector<int> ids;
    // Lets an id through once over both lists: ids 3, 1 in the old and 1, 5 in the new give 3, 1,
    // 5. A null list counts as empty.
    std::set<int> seen;
    for (const std::vector<T>* items : {a, b}) {
        if (items == nullptr) continue;
        for (const T& item : *items)
            if (seen.insert(id_of(item)).second) ids.push_back(id_of(item));
    }
    return ids;
}

class TuningComparer {
  public:
    // The checker runs here, once per tuning, and Reach only looks its findings up. The tunings
    // themselves are held by reference and must outlive the comparer.
    TuningComparer(const DiffTuning& a, const DiffTuning& b) : a_(a), b_(b), check_a_(a), check_b_(b) {}

    // Pairs the records of the two containers and collects the changes in out_, the other records
    // first and the CPF records after them. out_ is not cleared here, so use a fresh comparer for
    // each diff, as DiffTunings does.
    std::vector<TuningChange> Run() {
        const auto& ra = a_.container.records;
        const auto& rb = b_.container.records;
        // Without a tuning on one side there is no magic to compare; the records of the other side
        // are then reported as added or removed.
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
        // Entries point into the records of a_ and b_ and keep the position in the whole
        // container. For records CPF, ULL2, CPF the CPF list holds positions 0 and 2, which become
        // tuning indices 0 and 1.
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
            // The variant index tells the record kind. Records of different kinds at the same
            // place are not compared but reported as one removed and one added, which also
            // guarantees CompareOther two records of one kind.
            if (x != nullptr && y != nullptr && x->record->index() == y->record->index()) {
                CompareOther(y->position, *x->record, *y->record);
                continue;
            }
            if (x != nullptr) WholeRecord(x->position, *x->record, -1, "removed");
            if (y != nullptr) WholeRecord(y->position, *y->record, -1, "added");
        }
        // Pairing is by order alone: a CPF record inserted in front shifts the later ones, and
        // each is then compared with the record that now has its tuning index.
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

    // tuning_index is used for CPF records only, so callers pass -1 for the other kinds.
    static std::string RecordLabel(const tuning::Record& r, int tuning_index) {
        if (std::holds_alternative<tuning::CpfRecord>(r))
            return "CPF tuning record (tuning_index " + std::to_string(tuning_index) + ")";
        if (std::holds_alternative<tuning::Ull2Record>(r)) return "ULL2 low-light record";
        return "record id " + std::to_string(std::get<tuning::RawRecord>(r).record_id) +
               " (not read by the engine)";
    }

    void WholeRecord(int index, const tuning::Record& r, int tuning_index, const char* change) {
        TuningChange c = Base("record", change);
        c.record = index;
        c.tuning_index = tuning_index;
        c.text = "record " + std::to_string(index) + ": " + RecordLabel(r, tuning_index) + " " + change;
        out_.push_back(c);
    }

    // Both records must hold the same alternative, because std::get throws on the wrong one; the
    // index check in Run ensures it. The record is reported only if at least one difference was
    // noted in the details.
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
            const size_t n = std::max(ux->entries.size(), uy.entries.size());
            for (size_t e = 0; e < n; ++e) {
                // Entries are compared through the text shown to the reader, and an entry past the
                // end reads "none". With 2 old and 3 new entries, entry 2 is listed as "none ->
                // gain_key ...".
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
            const auto& rx = std::get<tuning::RawRecord>(x);
            const auto& ry = std::get<tuning::RawRecord>(y);
            // The body takes part in the comparison, but the text gives only its size. A changed
            // byte in a body of unchanged length therefore shows the same id and size on both
            // sides of the arrow.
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

    // use[] holds an index into sections. A negative index, or one past the end, means the frame
    // use has no section and gives null, which CompareSection handles as a missing side.
    static const tuning::Section* SectionOf(const tuning::CpfRecord& r, int use) {
        const int s = r.use[static_cast<size_t>(use)];
        return s >= 0 && static_cast<size_t>(s) < r.sections.size() ? &r.sections[static_cast<size_t>(s)]
                                                                    : nullptr;
    }

    // Compares the section indices, not the contents: two separate sections with equal data are
    // not shared. Two equal indices without a section behind them also count as shared, and the
    // single comparison then finds both sides null.
    static bool Shared(const tuning::CpfRecord& r) { return r.use[0] == r.use[1]; }

    void CompareCpf(int index, int tuning_index, const tuning::CpfRecord& x, const tuning::CpfRecord& y) {
        for (int use = 0; use < 2; ++use) {
            // A section both frame uses share in both tunings is compared once.
            if (use == 1 && Shared(x) && Shared(y)) continue;
            // When only one tuning shares its section, both passes run. With use {0, 0} in the old
            // and {0, 1} in the new, the second pass compares old section 0 with new section 1,
            // and asks the checker about section 0 of the old and section 1 of the new.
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

    // Carries the place of a section comparison down to its gages, domains and parameters. The two
    // check sections are kept apart because the same frame use can have a different section number
    // in each tuning's findings.
    struct Where {
        int record = -1;
        int tuning_index = -1;
        std::vector<int> uses;
        int check_section_a = 0;
        int check_section_b = 0;
    };

    // For tuning index 2 and uses 0 and 1 this gives "tuning_index 2, frame uses 0 and 1: "; for a
    // single use the word is singular.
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

    void CompareSection(const Where& at, const tuning::Section* x, const tuning::Section* y) {
        if (x == nullptr && y == nullptr) return;
        // A section on one side only becomes one change with its counts. Its gages, domains and
        // parameters are not listed one by one, so nothing of it goes through Reach.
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
        // The three comparisons are independent. A moved gage node is reported as a gage change
        // only, even though parameters with unchanged data over that gage may now give other
        // results.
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
        // Gages pair by id, not by position, so reordering them is no change. The nodes are
        // compared exactly, without a tolerance.
        for (int gid : IdsOf(&x.gages, &y.gages, id)) {
            const tuning::Gage* a = FirstOf(x.gages, gid, id);
            const tuning::Gage* b = FirstOf(y.gages, gid, id);
            if (a != nullptr && b != nullptr && a->gage_type == b->gage_type &&
                a->node_type == b->node_type && a->nodes == b->nodes && a->interpolation == b->interpolation)
                continue;
            TuningChange c = At(at, "gage", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
            c.gage = gid;
            std::string text = Prefix(at) + "gage " + std::to_string(gid) + " ";
            if (a == nullptr || b == nullptr) {
                text += c.change + " (" + GageText(a != nullptr ? *a : *b) + ")";
            } else {
                // The details are collected one property at a time and then joined with "; " into
                // the text, so the structured list and the sentence cannot disagree.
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
            // The order of the gage ids matters: {1, 2} and {2, 1} are different domains, because
            // NodeValues takes the first gage as the outermost.
            if (a != nullptr && b != nullptr && a->gage_ids == b->gage_ids) continue;
            TuningChange c = At(at, "domain", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
            c.domain = did;
            if (a != nullptr && b != nullptr)
                c.details.push_back("gages " + IntList(a->gage_ids) + " -> " + IntList(b->gage_ids));
            // The text reuses the detail made just above. substr(6) drops its leading "gages ",
            // which the sentence has already written, so a change in the wording of that detail
            // must be matched here.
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
            // A kernel record on one side only is reported as such, and the code then goes on:
            // with an empty list for the missing side, each of its parameters is reported as added
            // or removed too, together with its reach.
            if (a == nullptr || b == nullptr) {
                const tuning::Block& k = a != nullptr ? *a : *b;
                TuningChange c = At(at, "kernel", a == nullptr ? "added" : "removed");
                c.block = bid;
                c.text = Prefix(at) + KernelLabel(bid) + " kernel record " + c.change + " (" +
                         Plural(k.params.size(), "parameter") + ")";
                out_.push_back(c);
            }
            auto pid = [](const tuning::Param& p) { return p.param_id; };
            // Static because pa and pb refer to it directly when a side is missing.
            static const std::vector<tuning::Param> kNone;
            const std::vector<tuning::Param>& pa = a != nullptr ? a->params : kNone;
            const std::vector<tuning::Param>& pb = b != nullptr ? b->params : kNone;
            for (int p : IdsOf(&pa, &pb, pid))
                CompareParam(at, x, y, bid, FirstOf(pa, p, pid), FirstOf(pb, p, pid));
        }
    }

    // Exact equality of the layout and the data. Neither the gages nor the nodes behind domain_id
    // are looked at, as those are compared by CompareGages and CompareDomains.
    static bool SameParam(const tuning::Param& a, const tuning::Param& b) {
        return a.type == b.type && a.precision == b.precision && a.domain_id == b.domain_id &&
               a.shape == b.shape && a.ShapeRank() == b.ShapeRank() && a.data == b.data;
    }

    // The gage values of node `node` of a parameter over domain `domain_id` of `s`, outer gage first.
    static std::vector<double> NodeValues(const tuning::Section& s, int domain_id, size_t node,
                                          std::vector<std::string>* axes) {
        // An empty result means that the position could not be resolved, or that the domain has no
        // gages. Callers pass it on as it is.
        std::vector<double> values;
        const tuning::Domain* d = FirstOf(s.domains, domain_id, [](const tuning::Domain& x) { return x.id; });
        if (d == nullptr && !s.domains.empty()) d = &s.domains[0];  // the section's first, as the engine
        if (d == nullptr) return values;
        std::vector<const tuning::Gage*> gages;
        for (int gid : d->gage_ids) {
            const tuning::Gage* g = FirstOf(s.gages, gid, [](const tuning::Gage& x) { return x.id; });
            // Leaves before `axes` is touched, so a domain naming an unknown gage leaves the
            // caller's axes as they were.
            if (g == nullptr) return values;
            gages.push_back(g);
        }
        if (axes != nullptr) {
            axes->clear();
            for (const tuning::Gage* g : gages) axes->push_back(GageTypeLabel(g->gage_type));
        }
        values.resize(gages.size());
        // Splits the node number from the innermost gage outwards, the last gage running fastest.
        // With gages of 3 and 4 nodes, node 6 gives 6 % 4 = 2 for the last gage, then 6 / 4 = 1
        // and 1 % 3 = 1 for the first.
        for (size_t k = gages.size(); k-- > 0;) {
            const size_t n = gages[k]->nodes.size();
            // A gage without nodes would make the modulo and the division below divide by zero.
            if (n == 0) return {};
            values[k] = gages[k]->nodes[node % n];
            node /= n;
        }
        return values;
    }

    // Decides in a fixed order, and the first case that applies wins: no kernel reads the
    // parameter, its data is out of use, a note of the checker covers it, or it reaches a kernel.
    // c.param must be set before the call. At least one of `a` and `b` must be non-null.
    void Reach(const Where& at, int block, const tuning::Param* a, const tuning::Param* b, TuningChange& c) {
        const int param = c.param;
        size_t count = 0;
        const TunedParamSpec* table = TunedParams(count);
        // One parameter may have several table rows, and a reader may serve several kernel
        // records, so all combinations are walked and each slot.field name is listed once.
        std::vector<const TunedParamSpec*> reads;
        for (size_t i = 0; i < count; ++i)
            if (table[i].block == block && table[i].param_id == param) reads.push_back(&table[i]);
        for (const TunedParamSpec* r : reads) {
            for (const KernelRecord& row : KernelRecords()) {
                if (std::find(row.readers.begin(), row.readers.end(), r->reader) == row.readers.end())
                    continue;
                const std::string field = std::string(row.slot) + "." + r->field.name;
                if (std::find(c.fields.begin(), c.fields.end(), field) == c.fields.end())
                    c.fields.push_back(field);
            }
        }
        // Tested before the checker is asked, so a parameter without a reader is "no_kernel" even
        // when a warning covers it as well.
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
        // A missing side does not stand in the way: for an added parameter only the new side's
        // warning counts. If both sides exist and just one has a warning, the change is not
        // "unusable", since the parameter goes into or out of use. The text comes from the new
        // side when it has a warning, else from the old.
        if ((a == nullptr || wa != nullptr) && (b == nullptr || wb != nullptr)) {
            c.reach = "unusable";
            c.reach_text = (wb != nullptr ? wb : wa)->text;
            return;
        }
        // The new tuning decides when it has the parameter; the old one is asked only about a
        // removed parameter. Section number, domain and checker must all come from that same side.
        const CheckIndex& side = b != nullptr ? check_b_ : check_a_;
        const tuning::Param* p = b != nullptr ? b : a;
        const int section = b != nullptr ? at.check_section_b : at.check_section_a;
        if (const TuningFinding* note =
                side.About(at.tuning_index, section, block, param, p->domain_id, false)) {
            // The scope of the note alone tells the two cases apart: one on the whole block gives
            // "other_library", one of another scope gives "recomputed". The fields collected above
            // stay in the change either way.
            const bool other = note->scope == TuningScope::kBlock;
            c.reach = other ? "other_library" : "recomputed";
            c.reach_text = note->text;
            return;
        }
        // reach_text is not set here, and CompareParam adds the bracketed text only for the other
        // outcomes.
        c.reach = "kernel";
    }

    // Produces at most one change per parameter, with its differing values inside. `x` and `y` are
    // needed as well as the parameters, because a domain id has a meaning only within its own
    // section.
    void CompareParam(const Where& at, const tuning::Section& x, const tuning::Section& y, int block,
                      const tuning::Param* a, const tuning::Param* b) {
        if (a != nullptr && b != nullptr && SameParam(*a, *b)) return;
        TuningChange c = At(at, "parameter", a == nullptr ? "added" : b == nullptr ? "removed" : "changed");
        c.block = block;
        c.param = (a != nullptr ? a : b)->param_id;
        std::string text = Prefix(at) + ParameterLabel(block, c.param) + " ";
        if (a == nullptr || b == nullptr) {
            const tuning::Param& p = a != nullptr ? *a : *b;
            // Called for the axes alone; the values of node 0 are dropped. The section must be the
            // one that holds the parameter, as the other side may use the same domain id for other
            // gages.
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
            // At least 1, because it divides the value index below.
            const long long per_node = std::max<long long>(1, ElementsPerNode(*b));
            // Only the common front part is compared value by value. With 8 old and 12 new values
            // the details say "data 8 -> 12 values", and the list covers the first 8.
            const size_t n = std::min(a->data.size(), b->data.size());
            for (size_t i = 0; i < n; ++i) {
                if (a->data[i] == b->data[i]) continue;
                ValueChange v;
                v.index = i;
                // Splits the flat index into a node and an element within it: with 3 elements per
                // node, value 7 is element 1 of node 2. The layout of the new parameter is used,
                // so after a change of shape or domain the old value is also shown at its new
                // place.
                v.element = i % static_cast<size_t>(per_node);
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
        // Has to come after c.param is set and before the text is finished, as the bracketed
        // ending depends on c.reach. `c` is moved into out_ last and must not be used after that.
        Reach(at, block, a, b, c);
        if (c.reach != "kernel") text += " [" + c.reach_text + "]";
        c.text = text;
        out_.push_back(std::move(c));
    }

    const DiffTuning& a_;
    const DiffTuning& b_;
    // Built in the constructor from the same tunings as a_ and b_; mixing up the sides would look
    // findings up under the section numbers of the other tuning.
    CheckIndex check_a_;
    CheckIndex check_b_;
    std::vector<TuningChange> out_;
};

}  // namespace

// The comparer lives only for this expression, and the returned list is its own copy, so nothing
// in the result points back into the comparer.
std::vector<TuningChange> DiffTunings(const DiffTuning& old_t, const DiffTuning& new_t) {
    return TuningComparer(old_t, new_t).Run();
}

}  // namespace velmozel::workbench
