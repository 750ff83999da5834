// SPDX-License-Identifier: Apache-2.0
#include "interp/velmozel_block.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "interp/explained_read.h"
#include "interp/tuned_evaluations.h"

namespace {

// Accepts exactly the uses for which GetISP picks a section: 0 and 3 read section 0, and 1 reads
// section 1. The two functions must go on listing the same uses.
bool UseHasSection(xo_ume_frame_use use) {
    return use == 0 || use == 1 || use == 3;
}

// The first domain of the section with this id, or null.
ISPDomain const* FindDomain(ISP const* isp, int domain_id) {
    // A null section counts as one without domains, so DomainGages::Of can pass its section on
    // unchecked.
    if (isp == nullptr || !isp->domains) return nullptr;
    for (int32_t d = 0; d < isp->domain_count; ++d) {
        if (isp->domains[d].id == domain_id) return &isp->domains[d];
    }
    return nullptr;
}

// The first gage of the section with this id, or null.
ISPGage const* FindGage(ISP const* isp, int gage_id) {
    // The section itself is not checked here and must not be null. DomainGages::Of calls this only
    // after FindDomain has found a domain, which cannot happen in a null section.
    if (!isp->gages) return nullptr;
    for (int32_t g = 0; g < isp->gage_count; ++g) {
        if (isp->gages[g].id == gage_id) return &isp->gages[g];
    }
    return nullptr;
}

// Machine array of cell (row, column of the frame use), null beyond the end of the cells.
InterpMachine const* MachineCell(Array2DInterpMachine const& machines, long long row, xo_ume_frame_use use) {
    // The cells lie row by row, one row per tuning record and one column per frame-use index. With
    // 2 columns, row 3 and use 1 give cell 2 * 3 + 1 = 7, while uses 0 and 3 give cell 6. The row
    // is a long long, so the product is not computed in int.
    const long long cell = machines.columns * row + VelmoZelBlock::CalcFrameUseInd(use);
    if (cell < 0 || cell >= static_cast<long long>(machines.cells.size())) return nullptr;
    return machines.cells[static_cast<size_t>(cell)];
}

// The faults that keep a parameter from being evaluated at all, before its grid and its destination: no
// section, no data, no shape, no elements, no domains, no machines.
ParamFault LookupFault(ISP const* isp, RecordParam const* param, InterpMachine const* machines) {
    // The order of the checks matters: each one guards the pointers that the next ones read, and
    // the first fault found is the one reported.
    if (isp == nullptr || param == nullptr) return ParamFault::kNoSection;
    const ParamFault own =
        VelmoZelBlock::DataFault(static_cast<bool>(param->data), param->shape_rank, param->shape.get());
    if (own != ParamFault::kEvaluable) return own;
    // At least one domain must exist because GetDomainID answers 0 for an id it does not find, and
    // that index is then used on the machine array.
    if (isp->domain_count < 1 || !isp->domains) return ParamFault::kNoDomains;
    // A section whose cell holds no machine array is reported like an absent section.
    return machines == nullptr ? ParamFault::kNoSection : ParamFault::kEvaluable;
}

// Counts the elements stored at one grid node, not those of the whole grid. That is the number a
// destination must have room for.
long long ElementsOf(RecordParam const* param) {
    return InterpMachine::ElementCount(param->shape_rank, param->shape.get());
}

}  // namespace

const FrameContext VelmoZelBlock::kNoFrame{};

VelmoZelBlock::~VelmoZelBlock() = default;

// Gives the column of the machine cells, and the same number as the section GetISP reads for the
// use. Every use other than 1 gives 0, even one that has no section, so the result alone does not
// tell whether the use is valid.
int VelmoZelBlock::CalcFrameUseInd(xo_ume_frame_use use) {
    return use == 1 ? 1 : 0;
}

// The section returned still belongs to the record, so the pointer must not outlive it. Null means
// a null record, a use other than 0, 1 and 3, or a record without that section.
ISP const* VelmoZelBlock::GetISP(xo_ume_frame_use use, CPFF const* cpff) {
    if (cpff == nullptr) return nullptr;
    if (use == 0 || use == 3) return cpff->isp[0].get();
    if (use == 1) return cpff->isp[1].get();
    return nullptr;
}

// Returns the position of the domain in the section, not its id, because the machines are stored
// by position. With domain ids 7 and 9, id 9 gives 1 and id 7 gives 0. An unknown id also gives 0,
// so a caller cannot tell it from the first domain; one that needs to know uses FindDomain.
int VelmoZelBlock::GetDomainID(ISP const* isp, int domain_id) {
    if (isp == nullptr || !isp->domains) return 0;
    for (int32_t d = 0; d < isp->domain_count; ++d) {
        if (isp->domains[d].id == domain_id) return d;
    }
    return 0;
}

// Reads the section through isp and never changes it; the double pointer only lets GetParam pass
// its output argument straight on.
RecordParam const* VelmoZelBlock::GetParamsFromRecord(ISP const** isp, Blocks block, int param_id) {
    if (isp == nullptr || *isp == nullptr || !(*isp)->records) return nullptr;
    ISP const& section = **isp;
    for (int32_t r = 0; r < section.record_count; ++r) {
        ISPRecord const& record = section.records[r];
        if (record.block_id != block) continue;
        // Only the first record of the block counts. If it has no parameters, or lacks this one,
        // the search ends without looking at later records of the same block.
        if (!record.params) return nullptr;
        for (int32_t p = 0; p < record.param_count; ++p) {
            if (record.params[p].param_id == param_id) return &record.params[p];
        }
        return nullptr;
    }
    return nullptr;
}

// Looks in the record that cpff_index names, then in the first record when the index names none or
// its section lacks the parameter. The section and the machines are outputs to be used together,
// and only when the result is not null: on a failed lookup they may hold what an abandoned attempt
// left there.
RecordParam const* VelmoZelBlock::GetParam(xo_ume_frame_use use_ind, int cpff_index, Blocks block,
                                           std::vector<CPFF*> const& cpffs, int param_id,
                                           Array2DInterpMachine const& machines, ISP const** out_isp,
                                           InterpMachine const** out_machines) {
    // The machine column is the frame-use index of the use, so the machines always belong to the section that
    // the same use selects (frame use 3 reads section 0 with the machines of section 0).
    *out_machines = MachineCell(machines, cpff_index < 0 ? 0 : cpff_index, use_ind);
    *out_isp = nullptr;
    if (cpffs.empty()) return nullptr;

    // Row 0 serves as the default tuning. With 3 records, an index of -1 or 5 reads only this
    // section, while index 2 reads its own section first and comes here for a parameter that
    // section does not have.
    ISP const* fallback = GetISP(use_ind, cpffs[0]);
    // The sign is tested before the cast to size_t and the size before the element is read, so an
    // index outside the vector never reaches it.
    if (cpff_index >= 0 && static_cast<size_t>(cpff_index) < cpffs.size() && cpffs[cpff_index] != nullptr &&
        UseHasSection(use_ind)) {
        *out_isp = GetISP(use_ind, cpffs[cpff_index]);
        if (*out_isp != nullptr) {
            RecordParam const* param = GetParamsFromRecord(out_isp, block, param_id);
            if (param != nullptr) return param;
        }
    }
    // From here on the first record answers. Section and machines are switched together, since
    // machines built for another record's section would not match the grid of this one.
    if (fallback == nullptr) return nullptr;
    *out_isp = fallback;
    *out_machines = MachineCell(machines, 0, use_ind);
    return GetParamsFromRecord(out_isp, block, param_id);
}

// Finds the three parameters of a unit and accepts them only when they come from one section. The
// part pointers are written in every case, so that after a false result the caller can tell a
// missing part from parts that do not belong together. The section and the machines are written
// only on success.
bool VelmoZelBlock::GetCUParams(xo_ume_frame_use use_ind, int cpff_index, Blocks block,
                                std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                                Array2DInterpMachine const& machines, RecordParam const** px,
                                RecordParam const** pa, RecordParam const** pb, ISP const** out_isp,
                                InterpMachine const** out_machines) {
    ISP const* isp_x = nullptr;
    ISP const* isp_a = nullptr;
    ISP const* isp_b = nullptr;
    InterpMachine const* machines_x = nullptr;
    InterpMachine const* machines_ab = nullptr;
    *px = GetParam(use_ind, cpff_index, block, cpffs, id_x, machines, &isp_x, &machines_x);
    *pa = GetParam(use_ind, cpff_index, block, cpffs, id_a, machines, &isp_a, &machines_ab);
    *pb = GetParam(use_ind, cpff_index, block, cpffs, id_b, machines, &isp_b, &machines_ab);
    if (*px == nullptr || *pa == nullptr || *pb == nullptr) return false;
    // Each part falls back to the first record by itself. If record 2 holds x and the slopes but
    // not the intercepts, the intercepts come from record 0 and the sections differ. Breakpoints
    // of one tuning must not be combined with slopes or intercepts of another.
    if (isp_x != isp_a || isp_x != isp_b) return false;
    *out_isp = isp_x;
    *out_machines = machines_x;
    return true;
}

// Resolves the gage ids of a domain to gage types once, so that later reads need only fetch values
// from the frame. An unknown domain, or one without gage ids, gives the default-constructed
// result.
DomainGages DomainGages::Of(ISP const* isp, int domain_id) {
    DomainGages d;
    ISPDomain const* domain = FindDomain(isp, domain_id);
    if (domain == nullptr || !domain->gage_ids) return d;
    // Gages beyond kMaxDomainGages are dropped, which bounds the index used in the loop below.
    d.count = domain->gage_count < kMaxDomainGages ? domain->gage_count : kMaxDomainGages;
    for (int j = 0; j < d.count; ++j) {
        ISPGage const* gage = FindGage(isp, domain->gage_ids[j]);
        // A gage id the section does not have keeps its place with a null type, so the gages after
        // it still line up with their axes.
        d.types[j] = gage != nullptr ? GageTypeOf(gage->gage_type) : nullptr;
    }
    return d;
}

void VelmoZelBlock::GetCurrentGage(ISP const* isp, OrlaZelRuntimeParams const& rt, int domain_id,
                                   float* values) {
    // The callers in this file pass an array of kMaxDomainGages floats, set to zero beforehand.
    DomainGages::Of(isp, domain_id).Values(rt, values);
}

bool VelmoZelBlock::CalcDomain(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                               OrlaZelRuntimeParams const& rt, Type out_type, void* out, size_t out_bytes) {
    float gage_values[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    // The values stay zero when there is no section or parameter. The overload called next refuses
    // such a read through ReadFault, so these zeros are never interpolated at.
    if (isp != nullptr && param != nullptr) GetCurrentGage(isp, rt, param->domain_id, gage_values);
    return CalcDomain(isp, param, machines, gage_values, out_type, out, out_bytes);
}

ParamFault VelmoZelBlock::DataFault(bool has_data, int32_t shape_rank, const void* shape) {
    // A rank below 1 means one element per node; its shape is never read.
    if (!has_data) return ParamFault::kNoData;
    // A missing shape has to be caught before the elements are counted, because for a rank of 1 or
    // more the count is taken from the shape.
    if (shape_rank >= 1 && shape == nullptr) return ParamFault::kNoShape;
    if (ShapeElementCount(shape_rank, shape) < 1) return ParamFault::kNoElements;
    return ParamFault::kEvaluable;
}

// Tells why a read cannot be evaluated, without evaluating it or touching the destination.
// CalcDomain, DomainMachine and EvaluateTunedParam all decide by it, so they agree on which reads
// are possible.
ParamFault VelmoZelBlock::ReadFault(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                                    Type out_type, size_t out_bytes) {
    const ParamFault fault = LookupFault(isp, param, machines);
    if (fault != ParamFault::kEvaluable) return fault;
    // LookupFault has already established that the parameter, the machine array and at least one
    // domain exist, and this line relies on all three.
    InterpMachine const& machine = machines[GetDomainID(isp, param->domain_id)];
    if (!machine.IsGridValid()) return ParamFault::kInvalidGrid;
    if (!IsInterpolatedAxisCount(machine.axis_count)) return ParamFault::kAxisCount;
    // A parameter with more elements than the destination holds is treated as missing.
    const size_t width = static_cast<size_t>(InterpolateStoreWidth(out_type));
    // Dividing the destination's size avoids a product that could overflow, and rounds down to
    // whole elements. A destination of 10 bytes with 4-byte elements holds 2, so a parameter with
    // 3 elements is refused.
    if (static_cast<unsigned long long>(ElementsOf(param)) > out_bytes / width)
        return ParamFault::kTooManyElements;
    return ParamFault::kEvaluable;
}

bool VelmoZelBlock::CalcDomain(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                               float* gage_values, Type out_type, void* out, size_t out_bytes) {
    // Repeats the checks even when the caller has made them, so this overload can be called on its
    // own. On a fault it returns before anything is written to out.
    if (out == nullptr || ReadFault(isp, param, machines, out_type, out_bytes) != ParamFault::kEvaluable)
        return false;
    InterpMachine const& machine = machines[GetDomainID(isp, param->domain_id)];
    return machine.Interpolate(static_cast<Type>(param->type), param->data.get(), param->shape_rank,
                               param->shape.get(), gage_values, out_type, out);
}

// Gives the machine CalcDomain would interpolate with, for a caller that runs the interpolation
// itself. It is null for exactly the reads in which ReadFault finds a fault, and otherwise points
// into the caller's machine array.
InterpMachine const* VelmoZelBlock::DomainMachine(ISP const* isp, RecordParam const* param,
                                                  InterpMachine const* machines, Type out_type,
                                                  size_t out_bytes) {
    if (ReadFault(isp, param, machines, out_type, out_bytes) != ParamFault::kEvaluable) return nullptr;
    return &machines[GetDomainID(isp, param->domain_id)];
}

bool VelmoZelBlock::CalcCUDomain(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                                 OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                                 Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                                 void* oa, void* ob, int x_count) {
    // Reduces the outcome to whether the unit was evaluated; the reason for a failure is lost
    // here.
    return EvaluateTunedUnit(block, cpffs, id_x, id_a, id_b, rt, use_ind, machines, tx, ta, tb, ox, oa, ob,
                             x_count) == ReadOutcome::kTuned;
}

ReadOutcome VelmoZelBlock::EvaluateTunedUnit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x,
                                             int id_a, int id_b, OrlaZelRuntimeParams const& rt,
                                             xo_ume_frame_use use_ind, Array2DInterpMachine const& machines,
                                             Type tx, Type ta, Type tb, void* ox, void* oa, void* ob,
                                             int x_count) {
    return EvaluateCUDomain(block, cpffs, id_x, id_a, id_b, rt, use_ind, machines, tx, ta, tb, ox, oa, ob,
                            x_count);
}

ReadOutcome EvaluateCUDomain(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                             OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                             Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                             void* oa, void* ob, int x_count) {
    RecordParam const* px = nullptr;
    RecordParam const* pa = nullptr;
    RecordParam const* pb = nullptr;
    ISP const* isp = nullptr;
    InterpMachine const* unit_machines = nullptr;
    if (!VelmoZelBlock::GetCUParams(use_ind, rt.tuning_index, block, cpffs, id_x, id_a, id_b, machines, &px,
                                    &pa, &pb, &isp, &unit_machines)) {
        // A part missing, or the three found in different sections.
        return px == nullptr || pa == nullptr || pb == nullptr ? ReadOutcome::kMissing
                                                               : ReadOutcome::kUnitMismatch;
    }
    float gage_values[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    // One set of gage values, taken at the x parameter's domain, serves all three parts, because
    // UnitFault refuses a unit whose slopes or intercepts lie over another domain.
    VelmoZelBlock::GetCurrentGage(isp, rt, px->domain_id, gage_values);
    return EvaluateCU(isp, px, pa, pb, unit_machines, gage_values, tx, ta, tb, ox, oa, ob, x_count);
}

// Checks a whole unit without evaluating it; kTuned means only that no fault was found. EvaluateCU
// and UnitMachine both rest on it.
ReadOutcome UnitFault(ISP const* isp, RecordParam const* px, RecordParam const* pa, RecordParam const* pb,
                      InterpMachine const* unit_machines, int x_count) {
    for (RecordParam const* part : {px, pa, pb}) {
        // A part without elements is judged by the unit's own checks below.
        const ParamFault fault = LookupFault(isp, part, unit_machines);
        // Slopes and intercepts without elements are let through because a unit with a single
        // breakpoint has no segment and needs neither.
        if (fault != ParamFault::kEvaluable && fault != ParamFault::kNoElements) return OutcomeOf(fault);
    }
    // A unit larger than the destination is missing; a smaller one fills its first breakpoints. Its slopes
    // and intercepts are read over the nodes of the x parameter's domain, n - 1 per node: all three must be
    // tabulated over that domain, and the slopes and intercepts must hold at least n - 1 elements per node.
    const int domain = VelmoZelBlock::GetDomainID(isp, px->domain_id);
    const long long n = ElementsOf(px);
    // Past this line x has elements, so LookupFault went on to check its domains and machines in
    // the loop above. The access to unit_machines further down depends on that.
    if (n < 1) return ReadOutcome::kNoElements;
    if (n > x_count) return ReadOutcome::kTooManyElements;
    // A unit of n breakpoints has n - 1 segments, so 5 breakpoints need at least 4 slopes and 4
    // intercepts per node. More than that is accepted.
    if (n > 1 && (ElementsOf(pa) < n - 1 || ElementsOf(pb) < n - 1)) return ReadOutcome::kUnitMismatch;
    // Positions are compared rather than ids, because the position is what selects the machine.
    if (VelmoZelBlock::GetDomainID(isp, pa->domain_id) != domain ||
        VelmoZelBlock::GetDomainID(isp, pb->domain_id) != domain)
        return ReadOutcome::kUnitMismatch;
    InterpMachine const& machine = unit_machines[domain];
    if (!machine.IsGridValid()) return ReadOutcome::kInvalidGrid;
    if (!IsInterpolatedAxisCount(machine.axis_count)) return ReadOutcome::kAxisCount;
    return ReadOutcome::kTuned;
}

// The counterpart of DomainMachine for a unit: null when UnitFault finds a fault, else the one
// machine that serves all three parts.
InterpMachine const* UnitMachine(ISP const* isp, RecordParam const* px, RecordParam const* pa,
                                 RecordParam const* pb, InterpMachine const* unit_machines, int x_count) {
    if (UnitFault(isp, px, pa, pb, unit_machines, x_count) != ReadOutcome::kTuned) return nullptr;
    return &unit_machines[VelmoZelBlock::GetDomainID(isp, px->domain_id)];
}

// Makes no checks of its own, so the caller must have had kTuned from UnitFault, or a machine from
// UnitMachine, for the same parts.
bool InterpolateUnit(InterpMachine const& machine, RecordParam const* px, RecordParam const* pa,
                     RecordParam const* pb, float* gage_values, Type tx, Type ta, Type tb, void* ox, void* oa,
                     void* ob) {
    const Precision prec_x = static_cast<Precision>(px->precision);
    const Precision prec_a = static_cast<Precision>(pa->precision);
    const Precision prec_b = static_cast<Precision>(pb->precision);
    // Only the shape of x is passed; the slopes and intercepts are read by its count, which
    // UnitFault has compared with theirs. Each part's precision is given twice, for the stored
    // data and for the destination, so the precision does not change on the way.
    return machine.InterpolateCU(px->shape_rank, px->shape.get(), gage_values, static_cast<Type>(px->type),
                                 static_cast<Type>(pa->type), static_cast<Type>(pb->type), prec_x, prec_a,
                                 prec_b, const_cast<void*>(px->data.get()), const_cast<void*>(pa->data.get()),
                                 const_cast<void*>(pb->data.get()), tx, ta, tb, prec_x, prec_a, prec_b, ox,
                                 oa, ob);
}

ReadOutcome EvaluateCU(ISP const* isp, RecordParam const* px, RecordParam const* pa, RecordParam const* pb,
                       InterpMachine const* unit_machines, float* gage_values, Type tx, Type ta, Type tb,
                       void* ox, void* oa, void* ob, int x_count) {
    const ReadOutcome fault = UnitFault(isp, px, pa, pb, unit_machines, x_count);
    if (fault != ReadOutcome::kTuned) return fault;
    InterpMachine const& machine = unit_machines[VelmoZelBlock::GetDomainID(isp, px->domain_id)];
    // An interpolation that fails after all the checks has no outcome of its own and is reported
    // as an invalid grid.
    return InterpolateUnit(machine, px, pa, pb, gage_values, tx, ta, tb, ox, oa, ob)
               ? ReadOutcome::kTuned
               : ReadOutcome::kInvalidGrid;
}

bool VelmoZelBlock::CalcTunedParam(Blocks block, std::vector<CPFF*> const& cpffs,
                                   Array2DInterpMachine const& machines, int param_id,
                                   OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                                   size_t out_bytes) {
    return EvaluateTunedParam(block, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes) ==
           ReadOutcome::kTuned;
}

// Finds the parameter, asks ReadFault for the precise reason if it cannot be evaluated, and only
// then evaluates it. CalcDomain runs the same checks again but answers only true or false, which
// is why the reason is taken first. A failure after that is reported as an invalid grid.
ReadOutcome VelmoZelBlock::EvaluateTunedParam(Blocks block, std::vector<CPFF*> const& cpffs,
                                              Array2DInterpMachine const& machines, int param_id,
                                              OrlaZelRuntimeParams const& rt, int use_ind, Type out_type,
                                              void* out, size_t out_bytes) {
    ISP const* isp = nullptr;
    InterpMachine const* param_machines = nullptr;
    RecordParam const* param = GetParam(static_cast<xo_ume_frame_use>(use_ind), rt.tuning_index, block, cpffs,
                                        param_id, machines, &isp, &param_machines);
    if (param == nullptr) return ReadOutcome::kMissing;
    const ReadOutcome fault = OutcomeOf(ReadFault(isp, param, param_machines, out_type, out_bytes));
    if (fault != ReadOutcome::kTuned) return fault;
    return CalcDomain(isp, param, param_machines, rt, out_type, out, out_bytes) ? ReadOutcome::kTuned
                                                                                : ReadOutcome::kInvalidGrid;
}

// Here kTuned means that no fault stands in the way, not that a value has been written.
ReadOutcome OutcomeOf(ParamFault fault) {
    switch (fault) {
        case ParamFault::kEvaluable:
            return ReadOutcome::kTuned;
        case ParamFault::kNoSection:
            return ReadOutcome::kNoSection;
        case ParamFault::kNoData:
            return ReadOutcome::kNoData;
        case ParamFault::kNoShape:
            return ReadOutcome::kNoShape;
        case ParamFault::kNoElements:
            return ReadOutcome::kNoElements;
        case ParamFault::kNoDomains:
            return ReadOutcome::kNoDomains;
        case ParamFault::kInvalidGrid:
            return ReadOutcome::kInvalidGrid;
        case ParamFault::kAxisCount:
            return ReadOutcome::kAxisCount;
        case ParamFault::kTooManyElements:
            return ReadOutcome::kTooManyElements;
    }
    // Reached only by a value that is no enumerator. Because the switch has no default, a compiler
    // that warns about unhandled enumerators will point here when a ParamFault is added.
    return ReadOutcome::kInvalidGrid;
}

namespace velmozel {

namespace {

// Each outcome of a read: its name, and the reason it gives in a sentence.
struct OutcomeRow {
    // Used only by the compile-time check of the order; lookups go by the row's position.
    ReadOutcome value;
    const char* name;
    const char* text;
};
// The rows are indexed directly by the enum's value, so a new outcome needs its row at the same
// position as its enumerator.
constexpr OutcomeRow kOutcomes[] = {
    {ReadOutcome::kTuned, "tuned", "it is evaluated"},
    {ReadOutcome::kMissing, "missing", "the tuning does not have it"},
    {ReadOutcome::kNoSection, "no_section", "the tuning has no section for the frame use"},
    {ReadOutcome::kNoData, "no_data", "it has no data"},
    {ReadOutcome::kNoShape, "no_shape", "its shape_rank is 1 or more but it has no shape"},
    {ReadOutcome::kNoElements, "no_elements", "a size of its shape is below 1, so it has no elements"},
    {ReadOutcome::kNoDomains, "no_domains", "its section has no domains"},
    {ReadOutcome::kInvalidGrid, "invalid_grid", "its domain's grid is invalid"},
    {ReadOutcome::kAxisCount, "axis_count", "its domain has other than 1 or 2 gages"},
    {ReadOutcome::kTooManyElements, "too_many_elements",
     "it holds more elements per node than its destination"},
    {ReadOutcome::kUnitMismatch, "unit_mismatch",
     "the three parameters of its configuration unit do not fit together"},
    {ReadOutcome::kGated, "gated", "its gate was not tuned"},
    {ReadOutcome::kNotOnPipe, "not_on_pipe", "the kernel does not run on this pipe version in this library"},
};
// Evaluated at compile time. Swapping the rows of kMissing and kNoSection, for example, would put
// value 2 at index 1 and stop the build.
constexpr bool InEnumOrder() {
    for (size_t i = 0; i < std::size(kOutcomes); ++i)
        if (static_cast<size_t>(kOutcomes[i].value) != i) return false;
    return true;
}
// The order check alone would not notice rows missing at the end, so the count is compared as
// well. It is tied to kNotOnPipe being the last enumerator: one added after it must take its place
// here.
static_assert(InEnumOrder() && std::size(kOutcomes) == static_cast<size_t>(ReadOutcome::kNotOnPipe) + 1,
              "one row per ReadOutcome, in the enum's order");

// Inside this namespace the name hides the global OutcomeOf, which takes a ParamFault. A value
// outside the table gives null; a negative one becomes a very large size_t and fails the same
// comparison.
const OutcomeRow* OutcomeOf(ReadOutcome value) {
    const size_t i = static_cast<size_t>(value);
    return i < std::size(kOutcomes) ? &kOutcomes[i] : nullptr;
}

}  // namespace

// The string is a literal, so the caller may keep the pointer and must not free it. A value
// without a row gives a question mark instead of null, so the result can be printed as it is.
const char* ReadOutcomeName(ReadOutcome value) {
    const OutcomeRow* row = OutcomeOf(value);
    return row != nullptr ? row->name : "?";
}

const char* ReadOutcomeText(ReadOutcome value) {
    const OutcomeRow* row = OutcomeOf(value);
    return row != nullptr ? row->text : "?";
}

const char* GridDefectText(GridDefect fault) {
    switch (fault) {
        case GridFault::kTooManyGages:
            return "it has more than 3 gages";
        case GridFault::kMissingGage:
            return "it names a gage the section does not have";
        case GridFault::kGageWithoutNodes:
            return "one of its gages has no nodes";
        case GridFault::kUnknownInterpolation:
            return "one of its gages has an interpolation other than 0 (linear) or 1 (nearest)";
        // A valid grid has no defect to describe and leaves the switch for the common return.
        case GridFault::kGridValid:
            break;
    }
    return "";
}

}  // namespace velmozel
