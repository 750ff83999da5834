// SPDX-License-Identifier: Apache-2.0
#include "velmozel/tuning_check.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel_table.h"
#include "interp/init_domain_list.h"
#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"
#include "kernels/tuned_params.h"
#include "tuning/cpf.h"
#include "tuning/ull2_parser.h"
#include "tuning/validator.h"

namespace velmozel {
namespace {

using Severity = TuningFinding::Severity;

// Works for a block without a tuned name too: the label is then its number alone, such as "block
// 12". CheckRecords builds its text before it knows whether the block has a name, so a null name
// has to be accepted here.
std::string BlockLabel(int32_t block) {
    const char* name = TunedBlockName(block);
    return name != nullptr ? std::string(name) + " (block " + std::to_string(block) + ")"
                           : "block " + std::to_string(block);
}

// The machines of one section, as the engine builds them.
struct SectionMachines {
    // The members are initialised in the order of their declaration, not of this list: count
    // becomes 0, InitDomainList then sets it, and array is taken from the finished owner. If count
    // were declared after owner, its initialiser would reset the number of machines to 0.
    SectionMachines(CPFF const* cpff, int use)
        : owner(InitDomainList(cpff, static_cast<xo_ume_frame_use>(use), count)), array(owner.get()) {}
    // array points into what owner holds. Declaring the copy constructor also suppresses the
    // implicit move, so an object's array pointer and its owner stay together for its lifetime.
    SectionMachines(const SectionMachines&) = delete;
    SectionMachines& operator=(const SectionMachines&) = delete;

    int count = 0;
    std::unique_ptr<InterpMachine[]> owner;
    InterpMachine* array = nullptr;
};

// Walks the relocated CPF records of a private copy and reports what the kernels cannot use.
class Checker {
  public:
    // Keeps a pointer and a reference, not copies: the buffer and the list of findings must
    // outlive the checker. The buffer is also the base from which OffsetOf measures.
    Checker(const char* copy, std::vector<TuningFinding>& findings) : copy_(copy), findings_(findings) {}

    // `first` is the first CPF record (tuning_index 0), on which a lookup falls back.
    void CheckCpf(int record, int tuning_index, CPFF const* cpff, CPFF const* first) {
        // Null for the first record, which has no earlier one to fall back on; GateFault takes
        // null to mean that a gate parameter must be in the section being checked.
        first_ = tuning_index > 0 ? first : nullptr;
        for (int use = 0; use < 2; ++use) {
            ISP const* isp = cpff->isp[use].get();
            // A frame use without a section gives no finding; the other use is still checked.
            if (isp == nullptr) continue;
            // One section used by both frame uses is checked once.
            if (use == 1 && isp == cpff->isp[0].get()) continue;
            TuningLocation at;
            at.record = record;
            at.tuning_index = tuning_index;
            at.section = use;
            // Worked out for use 0 alone, because a shared section is skipped when the loop
            // reaches use 1. The label then tells the reader that its findings hold for both frame
            // uses.
            const bool shared = use == 0 && cpff->isp[1].get() == isp;
            // Everything reported below this section starts with this text, so it has to be set
            // before CheckSection runs.
            prefix_ = "record " + std::to_string(record) + " (tuning_index " + std::to_string(tuning_index) +
                      "), section " + std::to_string(use) + (shared ? " (both frame uses)" : "");
            // Kept for GateFault, which looks for a missing gate in the first record's section of
            // this same frame use.
            use_ = use;
            CheckSection(*isp, cpff, use, at);
        }
    }

    // `first` says whether this is the first ULL2 record, not the first record of the container.
    // The tests form one chain, so a record gets at most one finding: a second ULL2 record with a
    // wrong format tag is reported only as not read.
    void CheckUll2(int record, size_t header_offset, const RecordSpan& span, bool first, bool container_ok) {
        TuningLocation at;
        at.record = record;
        at.offset = header_offset;
        const std::string where = "record " + std::to_string(record) + " (ULL2)";
#if VELMOZEL_VEK
        // Tested before the rest because it concerns the whole container: when it fails, each ULL2
        // record gets this finding, the later ones included.
        if (!container_ok) {
            Add(Severity::kWarning, TuningScope::kRecord, at,
                where +
                    ": the container's magic is neither \"CPFF\" nor \"UMEB\", or its total_size is not the "
                    "blob's size, so the low-light record is not read: its default table applies");
        } else if (!first) {
            Add(Severity::kWarning, TuningScope::kRecord, at,
                where + ": only the first ULL2 record is read; this one is not");
        } else if (span.format_tag != kUll2RecordTag) {
            Add(Severity::kWarning, TuningScope::kRecord, at,
                where + ": its format tag is " + std::to_string(span.format_tag) +
                    ", not 100: the default low-light table applies");
        } else if (const char* fault = Ull2TableFault(copy_ + span.body_offset(), span.body_size())) {
            // The table is examined last, once the container, the position and the format tag have
            // passed. The text of the fault comes from the parser's own check and is put into the
            // finding unchanged.
            Add(Severity::kWarning, TuningScope::kRecord, at,
                where + ": " + fault + ": the default low-light table applies");
        }
#else
        (void)span;
        (void)container_ok;
        // Without the low-light reader one note is enough, so later ULL2 records are passed over
        // in silence.
        if (first)
            Add(Severity::kNote, TuningScope::kRecord, at,
                where + ": the low-light table is read only by libVelmoZelVek");
#endif
    }

    // A note and not a warning: an unknown record is skipped and takes nothing away from the
    // records that are read.
    void NoteUnreadRecord(int record, size_t header_offset, uint16_t record_id) {
        TuningLocation at;
        at.record = record;
        at.offset = header_offset;
        Add(Severity::kNote, TuningScope::kRecord, at,
            "record " + std::to_string(record) + ": record id " + std::to_string(record_id) +
                " is not read by the engine");
    }

  private:
    // Valid only for a pointer into the private copy. The copy has the layout of the caller's
    // data, so the offset also locates the item in the caller's blob.
    size_t OffsetOf(const void* p) const {
        return static_cast<size_t>(static_cast<const char*>(p) - copy_);
    }

    // Findings are appended in the order of the walk: for a section its counts first, then gages,
    // domains and kernel records. Nothing is sorted or merged afterwards.
    void Add(Severity severity, TuningScope scope, const TuningLocation& at, const std::string& text) {
        TuningFinding f;
        f.severity = severity;
        f.scope = scope;
        f.where = at;
        f.text = text;
        findings_.push_back(f);
    }

    // Counts come first because they explain why later loops may find nothing. The machines are
    // built once and shared by the domain and record checks, so both judge the same grids.
    void CheckSection(const ISP& isp, CPFF const* cpff, int use, const TuningLocation& section_at) {
        TuningLocation at = section_at;
        at.offset = OffsetOf(&isp);
        struct Count {
            int32_t value;
            const char* name;
        };
        // A negative count does no harm to the loops that follow, since an index starting at 0 is
        // already past it; the finding explains why the section looks empty.
        for (const Count& c : {Count{isp.gage_count, "gage"}, Count{isp.domain_count, "domain"},
                               Count{isp.record_count, "record"}}) {
            if (c.value < 0)
                Add(Severity::kWarning, TuningScope::kSection, at,
                    prefix_ + ": its " + c.name + " count is " + std::to_string(c.value) + ", read as none");
        }
        size_t params = 0;
        // A negative count adds 0. Cast to size_t directly, -1 would become a huge number and
        // spoil the sum; counts of 3, -1 and 4 give 7.
        for (int32_t r = 0; r < isp.record_count; ++r)
            params += isp.records[r].param_count > 0 ? static_cast<size_t>(isp.records[r].param_count) : 0;
        // One finding stands for all the parameters of the section: CheckParam returns without a
        // word on kNoDomains, so they are not listed again one by one.
        if (isp.domain_count <= 0 && params > 0)
            Add(Severity::kWarning, TuningScope::kSection, at,
                prefix_ + ": it has no domains, so none of its " + std::to_string(params) +
                    " parameters is evaluated");

        CheckGages(isp, at);
        SectionMachines machines(cpff, use);
        CheckDomains(isp, machines, at);
        CheckRecords(isp, machines, at);
    }

    // The checks of a gage are independent of each other, so one gage can be reported for its id,
    // its gage type, its node type and its nodes.
    void CheckGages(const ISP& isp, const TuningLocation& section_at) {
        for (int32_t g = 0; g < isp.gage_count; ++g) {
            const ISPGage& gage = isp.gages[g];
            TuningLocation at = section_at;
            at.offset = OffsetOf(&gage);
            at.gage = gage.id;
            const std::string where = prefix_ + ", gage " + std::to_string(gage.id);
            // Compares with earlier gages only, so the one that domains use is not reported. With
            // ids 4, 7, 4 the third gage gets the finding, once, because the search stops at the
            // first match.
            for (int32_t e = 0; e < g; ++e) {
                if (isp.gages[e].id == gage.id) {
                    Add(Severity::kWarning, TuningScope::kDomain, at,
                        where + ": repeats the id of an earlier gage; domains use the first");
                    break;
                }
            }
            if (GageTypeOf(gage.gage_type) == nullptr)
                Add(Severity::kWarning, TuningScope::kDomain, at,
                    where + ": gage type " + std::to_string(gage.gage_type) +
                        " measures nothing the runtime record gives; it reads as 0.0");
            if (gage.node_type != NodeType_s32 && gage.node_type != NodeType_f32)
                Add(Severity::kWarning, TuningScope::kDomain, at,
                    where + ": node type " + std::to_string(gage.node_type) +
                        " is neither 0 (s32) nor 1 (f32); every node reads as 0.0");
            const NodeType type = static_cast<NodeType>(gage.node_type);
            // Starts at 1 to compare each node with the one before it; a gage with one node or
            // without node data has nothing to compare.
            for (int n = 1; n < gage.node_count && gage.nodes; ++n) {
                const float lo = InterpMachine::GetGageNodeVal(gage.nodes.get(), n - 1, type);
                const float hi = InterpMachine::GetGageNodeVal(gage.nodes.get(), n, type);
                // Written as a negation so that equal nodes and a NaN are caught as well as
                // descending ones. Nodes 1, 2, 2, 5 are reported at node 2, and the search ends
                // there.
                if (!(lo < hi)) {
                    Add(Severity::kWarning, TuningScope::kDomain, at,
                        where + ": its nodes do not ascend (node " + std::to_string(n) +
                            "), so values between them are not interpolated as tabulated");
                    break;
                }
            }
        }
    }

    // Parameters of the section tabulated over the domain at position `d`.
    size_t ParamsOver(const ISP& isp, int d) const {
        // Domains are matched by resolved position, not by id. A parameter whose id names no
        // domain is therefore counted for the section's first domain, over which it is evaluated.
        size_t n = 0;
        for (int32_t r = 0; r < isp.record_count; ++r) {
            const ISPRecord& record = isp.records[r];
            for (int32_t p = 0; p < record.param_count && record.params; ++p)
                n += VelmoZelBlock::GetDomainID(&isp, record.params[p].domain_id) == d ? 1 : 0;
        }
        return n;
    }

    // Why the grid at domain position `d` is never interpolated, or empty.
    static std::string GridProblem(const SectionMachines& machines, int d) {
        const InterpMachine& m = machines.array[d];
        const GridFault fault = m.GridFaultOf();
        // A fault of the grid itself is given first; the number of axes is considered only for a
        // grid that is otherwise valid.
        if (fault != GridFault::kGridValid) return GridDefectText(fault);
        if (!IsInterpolatedAxisCount(m.axis_count))
            return "it has " + std::to_string(m.axis_count) +
                   " gages; only domains of 1 or 2 are interpolated";
        return "";
    }

    void CheckDomains(const ISP& isp, const SectionMachines& machines, const TuningLocation& section_at) {
        // Bounded by both counts because GridProblem indexes the machines with the position of the
        // domain.
        for (int32_t d = 0; d < isp.domain_count && d < machines.count; ++d) {
            const ISPDomain& domain = isp.domains[d];
            TuningLocation at = section_at;
            at.offset = OffsetOf(&domain);
            at.domain = domain.id;
            const std::string where = prefix_ + ", domain " + std::to_string(domain.id);
            const int first = VelmoZelBlock::GetDomainID(&isp, domain.id);
            // The lookup gives the first position with this id, so any other position is a repeat.
            // With ids 3, 5, 3 the last domain resolves to position 0 instead of 2. Its grid is
            // not examined, as no parameter reaches it.
            if (first != d) {
                Add(Severity::kWarning, TuningScope::kDomain, at,
                    where + ": repeats the id of an earlier domain; parameters over it use the first");
                continue;
            }
            const std::string fault = GridProblem(machines, d);
            if (fault.empty()) continue;
            // Counted only for an invalid domain, since the number serves to tell how many
            // parameters lose their tuned values.
            const size_t users = ParamsOver(isp, d);
            Add(Severity::kWarning, TuningScope::kDomain, at,
                where + " is invalid: " + fault + "; " +
                    (users == 0
                         ? std::string("no parameter uses it")
                         : std::to_string(users) + (users == 1 ? " parameter over it keeps its default"
                                                               : " parameters over it keep their defaults")));
        }
    }

    void CheckRecords(const ISP& isp, const SectionMachines& machines, const TuningLocation& section_at) {
        for (int32_t r = 0; r < isp.record_count; ++r) {
            const ISPRecord& record = isp.records[r];
            TuningLocation at = section_at;
            at.offset = OffsetOf(&record);
            at.block = record.block_id;
            const std::string where = prefix_ + ", " + BlockLabel(record.block_id);
            bool repeated = false;
            // Only earlier records are compared, and the loop condition ends the search at the
            // first match, so the record that is read is not itself reported.
            for (int32_t e = 0; e < r && !repeated; ++e)
                repeated = isp.records[e].block_id == record.block_id;
            if (repeated) {
                Add(Severity::kWarning, TuningScope::kBlock, at,
                    where + ": repeats an earlier kernel record of the section; only the first is read");
                // The parameters of a repeated record are not checked, because findings about
                // values that are not read would mislead.
                continue;
            }
            // Does not end the check: the block may also be one that no kernel reads, and that is
            // reported as well. The parameter loop below then runs zero times.
            if (record.param_count < 0)
                Add(Severity::kWarning, TuningScope::kBlock, at,
                    where + ": its parameter count is " + std::to_string(record.param_count) +
                        ", read as none");
            // Reported once for the block; going on would repeat "no kernel reads this parameter"
            // for each of its parameters.
            if (TunedBlockName(record.block_id) == nullptr) {
                Add(Severity::kWarning, TuningScope::kBlock, at,
                    where + ": no kernel reads this block; its parameters are never used");
                continue;
            }
            // The block has a name but no kernel of this library reads it. That is expected of a
            // tuning shared by both libraries, so it is a note, and the parameters are left
            // unchecked.
            if (!BlockIsRead(record.block_id)) {
                Add(Severity::kNote, TuningScope::kBlock, at,
                    where + ": read only by libVelmoZelVek, on pipe version 2 (video HDR)");
                continue;
            }
            for (int32_t p = 0; p < record.param_count && record.params; ++p)
                CheckParam(isp, machines, record, p, at, where);
        }
    }

    // Whether this library has a kernel that reads the block.
    static bool BlockIsRead(int32_t block) {
        // Goes from kernel to readers to blocks. A row without a create function has no kernel in
        // this library, so its readers do not count.
        for (const KernelRecord& row : KernelRecords()) {
            if (row.create == nullptr) continue;
            for (TunedReader reader : row.readers) {
                if (TunedKernelOf(reader).block == block) return true;
            }
        }
        return false;
    }

    // Returns the first match, and a pointer into the record rather than a copy; CheckParam
    // compares that address with its own parameter to detect a repeat.
    static const RecordParam* FindInRecord(const ISPRecord& record, int32_t id) {
        for (int32_t p = 0; p < record.param_count && record.params; ++p)
            if (record.params[p].param_id == id) return &record.params[p];
        return nullptr;
    }

    // Works in stages, and a stage that settles the matter ends the check: a repeat, no reader,
    // then whether the parameter can be evaluated at all. What remains depends on the destination
    // and is judged separately for each kernel that reads it.
    void CheckParam(const ISP& isp, const SectionMachines& machines, const ISPRecord& record, int32_t p,
                    const TuningLocation& block_at, const std::string& block_where) {
        const RecordParam& param = record.params[p];
        TuningLocation at = block_at;
        at.offset = OffsetOf(&param);
        at.param = param.param_id;
        at.domain = param.domain_id;
        const std::string where = block_where + ", parameter " + std::to_string(param.param_id);
        // Carries the location and the label of this parameter. It is handed to CheckConversion
        // and CheckUnit, so their findings point here even when they concern another part of a
        // unit.
        auto warn = [&](const std::string& text) {
            Add(Severity::kWarning, TuningScope::kParameter, at, where + ": " + text);
        };

        // Compares addresses, not values: the lookup stops at the first parameter with this id, so
        // a different address means that this one is shadowed.
        if (FindInRecord(record, param.param_id) != &param) {
            warn("repeats an earlier parameter of the record; only the first is read");
            return;
        }
        // The kernels that read it.
        std::vector<const TunedParamSpec*> reads;
        size_t count = 0;
        const TunedParamSpec* table = TunedParams(count);
        // Collects all matching rows, since several kernels may read one parameter into fields of
        // different type and size.
        for (size_t i = 0; i < count; ++i) {
            if (table[i].block == record.block_id && table[i].param_id == param.param_id)
                reads.push_back(&table[i]);
        }
        if (reads.empty()) {
            warn("no kernel reads this parameter");
            return;
        }

        // Whether it can be evaluated at all: the engine's verdict before its destination.
        const int d = isp.domain_count > 0 ? VelmoZelBlock::GetDomainID(&isp, param.domain_id) : 0;
        const InterpMachine* section_machines = d < machines.count ? machines.array : nullptr;
        // SIZE_MAX leaves the room unlimited, so this verdict rests on the parameter and its
        // domain. The room of each real destination is tested further down, where the reader is
        // known.
        const ParamFault fault =
            VelmoZelBlock::ReadFault(&isp, &param, section_machines, Type_u32_0, SIZE_MAX);
        switch (fault) {
            case ParamFault::kNoData:
                return warn("it has no data, so it is never evaluated");
            case ParamFault::kNoShape:
                return warn("its shape_rank is " + std::to_string(param.shape_rank) +
                            " but it has no shape, so it is never evaluated");
            case ParamFault::kNoElements:
                return warn("a size of its shape is below 1, so it has no elements and is never evaluated");
            case ParamFault::kNoDomains:  // reported for the section
            case ParamFault::kNoSection:  // its domain has no machine
                return;
            case ParamFault::kEvaluable:
            case ParamFault::kInvalidGrid:
            case ParamFault::kAxisCount:
            case ParamFault::kTooManyElements:  // no destination yet
                break;
        }
        // The domain exists here, as the verdicts for a section without domains or machines have
        // returned. This warning does not end the check: the parameter is still evaluated, over
        // another domain than the one it names.
        if (isp.domains[d].id != param.domain_id)
            warn("domain id " + std::to_string(param.domain_id) +
                 " names no domain; it is evaluated over the section's first domain (id " +
                 std::to_string(isp.domains[d].id) + ")");
        // CheckDomains reports the domain once with its cause; this names the individual parameter
        // that loses its value because of it.
        if (fault == ParamFault::kInvalidGrid || fault == ParamFault::kAxisCount)
            return warn("its domain (id " + std::to_string(isp.domains[d].id) +
                        ") is invalid, so it is never evaluated");
        // Computed after the switch, which has already turned away a parameter with a rank but no
        // shape.
        const long long elements = ShapeElementCount(param.shape_rank, param.shape.get());

        for (const TunedParamSpec* read : reads) {
            const std::string reader = TunedReaderName(read->reader);
            const long long room = TunedDestinationElements(*read);
            // Asked before size and conversion, which do not matter if the value is not read. The
            // loop then goes on to the next reader, whose gate may be satisfied.
            const std::string gate = GateProblem(isp, machines, record, *read);
            if (!gate.empty()) {
                warn(reader + " reads it into " + read->field.name + " only when " + gate +
                     ", so it is never read");
                continue;
            }
            // The value is still read before it is replaced, so the checks of its role follow all
            // the same.
            if (read->use == TunedUse::kRecomputed)
                Add(Severity::kNote, TuningScope::kParameter, at,
                    where + ": " + reader + " recomputes " + read->field.name + " from " + read->computes +
                        " after reading it, so the tuned value does not reach the record");
            switch (read->role) {
                case TunedRole::kValue:
                    // The same verdict as above, now with the reader's own type and its room in
                    // bytes. The text speaks of elements, hence the separate `room`.
                    if (VelmoZelBlock::ReadFault(&isp, &param, section_machines, read->type,
                                                 TunedDestinationBytes(*read)) ==
                        ParamFault::kTooManyElements) {
                        warn("it holds " + std::to_string(elements) + " elements per node; " + reader +
                             " reads at most " + std::to_string(room) + " into " + read->field.name +
                             ", so it keeps its default there");
                        break;
                    }
                    // Reached only if the value fits: a value that is not stored cannot change in
                    // conversion.
                    CheckConversion(isp, param, *read, warn);
                    break;
                // The breakpoints speak for the whole unit: CheckUnit looks at the slopes and
                // intercepts from here, so a fault of the unit is not reported three times.
                case TunedRole::kUnitX:
                    CheckUnit(isp, record, param, elements, *read, warn);
                    break;
                case TunedRole::kUnitSlopes:
                case TunedRole::kUnitIntercepts: {
                    // The parts of a unit have consecutive ids: breakpoints, slopes, intercepts.
                    // Slopes with id 21 and intercepts with id 22 both lead back to breakpoints
                    // 20. Missing breakpoints are reported here because CheckUnit then has no
                    // parameter to start from.
                    const int32_t x_id = param.param_id - (read->role == TunedRole::kUnitSlopes ? 1 : 2);
                    const RecordParam* x = FindInRecord(record, x_id);
                    if (x == nullptr)
                        warn("it is part of the unit " + UnitName(*read) + " whose breakpoints (parameter " +
                             std::to_string(x_id) + ") are missing, so the unit keeps its default");
                    break;
                }
            }
        }
    }

    // The unit a part of a configuration unit belongs to: its field path without the part.
    static std::string UnitName(const TunedParamSpec& read) {
        const std::string field = read.field.name;
        // Cuts at the last dot, so "a.b.x" gives "a.b". A name without a dot is kept whole, as
        // rfind then returns npos.
        return field.substr(0, field.rfind('.'));
    }

    // Why the gate of `read` keeps it from being read, or empty when it does not: the gate, and its own gate,
    // and so on, must each be a parameter the kernel evaluates, found in this section or, for a tuning record
    // after the first, in the first record's section of the same frame use (the lookup falls back on it).
    std::string GateProblem(const ISP& isp, const SectionMachines& machines, const ISPRecord& record,
                            const TunedParamSpec& read) {
        std::string chain;
        // Follows the gates upward until a row has none, shown by a negative id, and stops at the
        // first one that fails. If 7 is gated by 3 and 3 is absent, the text reads "parameter 7 is
        // tuned (and parameter 3 is tuned); parameter 3 is not in this section".
        for (const TunedParamSpec* row = &read; row->gate >= 0;) {
            const TunedParamSpec* gate = FindTunedParam(row->reader, row->gate);
            // A gate without a row of its own for this reader cannot be judged, so no problem is
            // claimed.
            if (gate == nullptr) return "";
            const std::string id = "parameter " + std::to_string(gate->param_id);
            chain += chain.empty() ? id + " is tuned" : " (and " + id + " is tuned)";
            const char* why = GateFault(isp, machines, record, *gate);
            if (why != nullptr) return chain + "; " + id + " " + why;
            row = gate;
        }
        return "";
    }

    // Why the gate parameter of row `gate` is not read as tuned, or null when it is.
    const char* GateFault(const ISP& isp, const SectionMachines& machines, const ISPRecord& record,
                          const TunedParamSpec& gate) {
        const RecordParam* p = FindInRecord(record, gate.param_id);
        // A gate found in this record settles the answer, even if it cannot be evaluated: the
        // fallback serves for an absent parameter, not for a faulty one.
        if (p != nullptr) return FaultText(GateReadFault(isp, machines.array, machines.count, *p, gate));
        // The lookup falls back on the first tuning record's section for the same frame use.
        ISP const* fallback =
            first_ != nullptr ? VelmoZelBlock::GetISP(static_cast<xo_ume_frame_use>(use_), first_) : nullptr;
        const RecordParam* q = fallback != nullptr
                                   ? VelmoZelBlock::GetParamsFromRecord(&fallback, gate.block, gate.param_id)
                                   : nullptr;
        if (q == nullptr)
            return first_ != nullptr ? "is in neither this section nor the first tuning record's"
                                     : "is not in this section";
        // The fallback parameter is tabulated over the domains of its own section, so it needs
        // machines built from the first record; those of the section being checked would give a
        // verdict on other grids. The text returned is a literal and outlives these machines.
        const SectionMachines first_machines(first_, use_);
        return FaultText(GateReadFault(*fallback, first_machines.array, first_machines.count, *q, gate));
    }

    static ParamFault GateReadFault(const ISP& isp, const InterpMachine* array, int count,
                                    const RecordParam& p, const TunedParamSpec& gate) {
        // Resolves the domain as CheckParam does, but with the gate's real type and room, so a
        // gate too large for its destination also counts as not read.
        const int d = isp.domain_count > 0 ? VelmoZelBlock::GetDomainID(&isp, p.domain_id) : 0;
        return VelmoZelBlock::ReadFault(&isp, &p, d < count ? array : nullptr, gate.type,
                                        TunedDestinationBytes(gate));
    }

    // Null means that the gate can be read; GateProblem relies on that to move on to the next one.
    // The other texts are completed by the parameter's name in front of them.
    static const char* FaultText(ParamFault fault) {
        switch (fault) {
            case ParamFault::kEvaluable:
                return nullptr;
            case ParamFault::kNoSection:
            case ParamFault::kNoDomains:
                return "cannot be evaluated (its section has no usable domains)";
            case ParamFault::kNoData:
                return "has no data";
            case ParamFault::kNoShape:
                return "has no shape";
            case ParamFault::kNoElements:
                return "has no elements";
            case ParamFault::kInvalidGrid:
            case ParamFault::kAxisCount:
                return "is over an invalid domain";
            case ParamFault::kTooManyElements:
                return "holds more elements than its destination";
        }
        return "cannot be evaluated";
    }

    // Stored values that the read type does not hold: what the first of them becomes (the engine's own
    // conversion of an interpolation result at a node), and how many there are.
    template <class Warn>
    void CheckConversion(const ISP& isp, const RecordParam& param, const TunedParamSpec& read, Warn& warn) {
        // The total number of stored values is elements per node times nodes. A missing gage makes
        // the node count 0, and then nothing is compared.
        const long long per_node = ShapeElementCount(param.shape_rank, param.shape.get());
        const long long nodes = NodeCount(isp, param.domain_id);
        if (per_node < 1 || nodes < 1) return;
        const Type stored = static_cast<Type>(param.type);
        long long changed = 0;
        long long first = -1;
        int64_t from = 0;
        int64_t to = 0;
        // The integers an element of the read type holds in the width the interpolation stores it.
        const ElementType& r = ElementTypeOf(read.type);
        // If the two widths differ, the accepted range is 0 to 4294967295, so a stored -1 is
        // examined while 300 passes here whatever the narrower type holds.
        const int64_t lo = r.store_width == r.width ? r.lo : 0;
        const int64_t hi = r.store_width == r.width ? r.hi : int64_t{UINT32_MAX};
        // Values lie node after node, which is how the index is split for the text: with 4
        // elements per node, index 9 is node 2, element 1.
        for (long long i = 0; i < per_node * nodes; ++i) {
            const int64_t v = ReadTypedElement(stored, param.data.get(), i);
            if (v >= lo && v <= hi) continue;
            const int64_t as_read = InterpolatedValue(read.type, static_cast<double>(v));
            // The increment happens after the comparison, so only the first changed value is kept
            // as the example. With 5 changes the text shows one and adds "and 4 more".
            if (changed++ == 0) {
                first = i;
                from = v;
                to = as_read;
            }
        }
        if (changed == 0) return;
        const ElementType& s = ElementTypeOf(stored);
        warn("stored as " + std::string(s.label) + ", " + TunedReaderName(read.reader) + " reads it as " +
             r.label + " into " + read.field.name + ": " + std::to_string(from) + " becomes " +
             std::to_string(to) + " (node " + std::to_string(first / per_node) + ", element " +
             std::to_string(first % per_node) + ")" +
             (changed > 1 ? ", and " + std::to_string(changed - 1) + " more of its " +
                                std::to_string(per_node * nodes) + " values change"
                          : std::string()));
    }

    // Nodes of the grid of the domain a parameter is tabulated over (the first with the id, or the
    // section's first domain), 0 when a gage is missing.
    static long long NodeCount(const ISP& isp, int domain_id) {
        if (isp.domain_count < 1 || !isp.domains) return 0;
        const ISPDomain& domain = isp.domains[VelmoZelBlock::GetDomainID(&isp, domain_id)];
        // Starts at 1 for the product over the axes: gages of 5 and 4 nodes give 20. If several
        // gages share an id the first is taken, as the domains do.
        long long n = 1;
        for (int k = 0; k < domain.gage_count && domain.gage_ids; ++k) {
            const ISPGage* gage = nullptr;
            for (int32_t g = 0; g < isp.gage_count && isp.gages && gage == nullptr; ++g)
                if (isp.gages[g].id == domain.gage_ids[k]) gage = &isp.gages[g];
            if (gage == nullptr) return 0;
            n *= gage->node_count;
        }
        return n;
    }

    template <class Warn>
    void CheckUnit(const ISP& isp, const ISPRecord& record, const RecordParam& x, long long n,
                   const TunedParamSpec& read, Warn& warn) {
        const std::string unit = UnitName(read);
        // The breakpoints must fit the record before the other parts are compared with them. Here
        // and below the first fault ends the check, since any one of them leaves the unit at its
        // default.
        if (n > read.elements) {
            warn("the unit " + unit + " has " + std::to_string(n) + " breakpoints; the record holds " +
                 std::to_string(read.elements) + ", so the unit keeps its default");
            return;
        }
        // Positions are compared rather than ids, so two parts whose differing ids both name no
        // domain count as tabulated over the same one, the section's first.
        const int domain = VelmoZelBlock::GetDomainID(&isp, x.domain_id);
        for (int k = 1; k <= 2; ++k) {
            const char* part = k == 1 ? "slopes" : "intercepts";
            const RecordParam* other = FindInRecord(record, x.param_id + k);
            const std::string id = "parameter " + std::to_string(x.param_id + k);
            if (other == nullptr) {
                warn("the unit " + unit + " has no " + part + " (" + id + "), so it keeps its default");
                return;
            }
            if (VelmoZelBlock::GetDomainID(&isp, other->domain_id) != domain) {
                warn("the " + std::string(part) + " of the unit " + unit + " (" + id +
                     ") are tabulated over another domain, so the unit keeps its default");
                return;
            }
            // A part without data, or with a rank but no shape, counts as holding 0 elements,
            // which keeps a null shape from being read.
            const long long have = other->data && (other->shape_rank < 1 || other->shape)
                                       ? ShapeElementCount(other->shape_rank, other->shape.get())
                                       : 0;
            // Slopes and intercepts belong to the intervals between breakpoints, so 6 breakpoints
            // need at least 5 of each; more are accepted. A single breakpoint has no interval and
            // sets no demand.
            if (n > 1 && have < n - 1) {
                warn("the " + std::string(part) + " of the unit " + unit + " (" + id + ") hold " +
                     std::to_string(have) + " elements per node; " + std::to_string(n) +
                     " breakpoints need " + std::to_string(n - 1) + ", so the unit keeps its default");
                return;
            }
        }
    }

    const char* copy_;
    std::vector<TuningFinding>& findings_;
    // Set by CheckCpf for the current section; the ULL2 and unread records build their own text
    // without it.
    std::string prefix_;
    CPFF const* first_ = nullptr;  // the first CPF record, when checking a later one
    int use_ = 0;                  // the frame use of the section checked
};

}  // namespace

TuningCheckResult CheckTuning(const xo_binary_data& blob) {
    return CheckTuning(blob.data, blob.size);
}

TuningCheckResult CheckTuning(const void* data, size_t size) {
    TuningCheckResult result;
    // Set before any return, so that missing data and a refused container both carry the container
    // scope.
    result.fault.scope = TuningScope::kContainer;
    if (data == nullptr) {
        result.fault.text = "no tuning data: the engine runs on its built-in defaults";
        return result;
    }
    // The gate for everything below: the checker follows counts and pointers of the records, so it
    // must not run on a container the validator refuses. A refusal is given as the result's fault,
    // with an empty list of findings.
    const ValidationResult verdict = ValidateContainer(static_cast<const char*>(data), size);
    if (!verdict.ok) {
        TuningLocation& at = result.fault.where;
        at.offset = verdict.offset;
        at.record = verdict.record;
        at.section = verdict.section;
        at.block = verdict.block;
        at.param = verdict.param;
        result.fault.text = "refused: " + verdict.ToString() + "; the engine runs on its built-in defaults";
        return result;
    }
    result.accepted = true;

    // Relocation rewrites the records: check a private copy, as the engine reads its own.
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), data, size);
    std::vector<RecordSpan> spans;
    // Gathers the positions of the records before ReadCpff begins to rewrite them. The spans hold
    // offsets, which are applied to the copy below.
    ValidateRecordWalk(copy.get(), size, &spans);
    const xo_binary_data blob{data, static_cast<uint32_t>(size)};
    // Judged once, on the caller's unmodified data, because the answer concerns the container and
    // is the same for each ULL2 record.
    const bool ull2_container_ok = ULL2_CPFParser::validate_binary_data(&blob) == kUll2StatusOk;

    Checker checker(copy.get(), result.findings);
    // Counts CPF records alone, while `record` counts all: in the order CPF, ULL2, CPF the last
    // one is record 2 with tuning_index 1.
    int tuning_index = 0;
    CPFF const* first = nullptr;
    bool ull2_seen = false;
    for (size_t i = 0; i < spans.size(); ++i) {
        const RecordSpan& span = spans[i];
        const int record = static_cast<int>(i);
        if (span.record_id == kCpfRecordId) {
            CPFF const* cpff = ReadCpff(copy.get() + span.body_offset());
            // Kept for the later CPF records, whose gates may fall back on it. It points into the
            // copy, which therefore has to live until the loop ends.
            if (tuning_index == 0) first = cpff;
            checker.CheckCpf(record, tuning_index++, cpff, first);
        } else if (span.record_id == kUll2RecordId) {
            // The flag is read here and set afterwards; in the other order even the first ULL2
            // record would be reported as a later one.
            checker.CheckUll2(record, span.offset, span, !ull2_seen, ull2_container_ok);
            ull2_seen = true;
        } else {
            checker.NoteUnreadRecord(record, span.offset, span.record_id);
        }
    }
    return result;
}

}  // namespace velmozel
