// SPDX-License-Identifier: Apache-2.0
#include "interp/explained_read.h"

#include <cstdint>

#include "interp/bracketed_blend.h"
#include "interp/frame_recorder.h"
#include "interp/void_buffer.h"

namespace {

using velmozel::AccountRead;

// The tuning record whose section `isp` is, as GetParam found it for the frame: the frame's record when it
// holds the parameter, else record 0.
void RecordUsed(ISP const* isp, std::vector<CPFF*> const& cpffs, OrlaZelRuntimeParams const& rt,
                xo_ume_frame_use use, AccountRead& e) {
    const int index = rt.tuning_index;
    // A negative index, one past the end and an empty slot all mean the frame has no record of its
    // own; the tests run in this order so that cpffs[index] is read only at an index that exists.
    const bool valid = index >= 0 && static_cast<size_t>(index) < cpffs.size() && cpffs[index] != nullptr;
    // Comparing section pointers tells which record the lookup settled on without searching again.
    // With index 5 and three records this gives record 0 and fell_back true; an empty slot at
    // index 0 also gives record 0, but fell_back stays false because the two numbers agree.
    e.tuning_record = valid && VelmoZelBlock::GetISP(use, cpffs[index]) == isp ? index : 0;
    e.fell_back = e.tuning_record != index;
}

// The gage values of the parameter's domain, as CalcDomain takes them, and the domain's axes.
void Gages(ISP const* isp, int domain_id, OrlaZelRuntimeParams const& rt, float* values, AccountRead& e) {
    // This runs before the fault checks, so a read refused for a fault still tells its gage
    // values. For a read that goes through, Brackets writes the same axes again from the machine.
    const DomainGages gages = DomainGages::Of(isp, domain_id);
    gages.Values(rt, values);
    e.axis_count = static_cast<uint32_t>(gages.count);
    for (int k = 0; k < gages.count; ++k) {
        velmozel::AccountAxis& a = e.axes[k];
        a.value = values[k];
        a.gage_type = gages.types[k] != nullptr ? gages.types[k]->code : -1;
        a.gage_name = gages.types[k] != nullptr ? gages.types[k]->name : nullptr;
        // -1 stands until Brackets puts in the id of the machine's gage.
        a.gage = -1;
    }
}

// The machine's brackets of each axis, with the share `weight(k, bracket)` of the upper node.
template <class Weight>
void Brackets(InterpMachine const& machine, float const* values, AccountRead& e, Weight weight) {
    // `values` has room for kMaxDomainGages entries, so a machine with more axes is cut to that
    // many.
    const int axes = machine.axis_count < kMaxDomainGages ? machine.axis_count : kMaxDomainGages;
    // The count is raised but not lowered: a domain of two gages over a one-axis machine still
    // tells two axes, the second with only what Gages wrote.
    if (axes > static_cast<int>(e.axis_count)) e.axis_count = static_cast<uint32_t>(axes);
    for (int k = 0; k < axes; ++k) {
        const InterpMachine::Bracket b = machine.BracketAxis(k, values[k]);
        velmozel::AccountAxis& a = e.axes[k];
        a.value = values[k];
        // The machine's axes index its gages, so axis k is looked up through axes[k] and not as
        // gages[k].
        a.gage = machine.gages[machine.axes[k]].id;
        a.gage_type = machine.gages[machine.axes[k]].gage_type;
        a.lower = b.lo;
        a.upper = b.hi;
        a.lower_position = b.x_lo;
        a.upper_position = b.x_hi;
        a.nearest = b.nearest;
        a.upper_weight = weight(b, values[k]);
    }
}

// The nodes a blend over the axes of `e` takes, from the upper weight of each: an axis of weight 0 or 1 takes
// one node, any other two; over two axes, every pair (outer axis first; inner_nodes nodes along the inner
// one).
void Nodes(InterpMachine const& machine, AccountRead& e) {
    // Clearing the count first means a machine of other than one or two axes tells no nodes. The
    // upper weights must already be in `e`, so Brackets has to run before this.
    e.node_count = 0;
    const int axes = machine.axis_count;
    if (axes != 1 && axes != 2) return;
    struct Side {
        int count = 0;
        long long node[2] = {0, 0};
        double weight[2] = {0.0, 0.0};
    } side[2];
    for (int k = 0; k < axes; ++k) {
        const velmozel::AccountAxis& a = e.axes[k];
        Side& s = side[k];
        // The comparisons with 0 and 1 are exact, and no weight equals both, so each side ends
        // with one or two nodes. A weight of 0.25 gives the lower node 0.75 and the upper 0.25; a
        // weight of 1 skips the lower node and leaves the upper one alone with weight 1.
        if (a.upper_weight != 1.0) {
            s.node[s.count] = a.lower;
            s.weight[s.count++] = 1.0 - a.upper_weight;
        }
        if (a.upper_weight != 0.0) {
            s.node[s.count] = a.upper;
            s.weight[s.count++] = a.upper_weight;
        }
    }
    if (axes == 1) {
        for (int i = 0; i < side[0].count; ++i) {
            e.nodes[e.node_count] = side[0].node[i];
            e.node_weights[e.node_count++] = side[0].weight[i];
        }
        return;
    }
    const long long inner_nodes = machine.gages[machine.axes[1]].node_count;
    // The outer axis runs fastest, which is the corner order of AxesBlend::nodes. With outer nodes
    // 1 and 2, inner nodes 0 and 1 and inner_nodes 4, the nodes come out as 4, 8, 5, 9; upper
    // weights of 0.25 (outer) and 0.5 (inner) give them 0.375, 0.125, 0.375, 0.125.
    for (int j = 0; j < side[1].count; ++j)
        for (int i = 0; i < side[0].count; ++i) {
            e.nodes[e.node_count] = side[0].node[i] * inner_nodes + side[1].node[j];
            e.node_weights[e.node_count++] = side[0].weight[i] * side[1].weight[j];
        }
}

// The values of `param` at the nodes of `e`, `per_node` of them from element `first` of each node's
// `stride`, written at `to` node after node with `to_stride` between nodes.
void NodeValues(RecordParam const* param, long long stride, long long per_node, AccountRead const& e,
                double* to, size_t to_stride) {
    // The data holds `stride` elements for each node in turn, so with a stride of 3, value 2 of
    // node 4 is element 14. A `to_stride` larger than `per_node` leaves gaps in which other
    // parameters' values for the same node can go.
    const Type type = static_cast<Type>(param->type);
    for (uint32_t n = 0; n < e.node_count; ++n)
        for (long long i = 0; i < per_node; ++i)
            to[n * to_stride + static_cast<size_t>(i)] =
                static_cast<double>(ReadTypedElement(type, param->data.get(), e.nodes[n] * stride + i));
}

// The `count` values of `width` bytes (signed or not) at `data`, into `to`.
void Decode(void const* data, long long count, int width, bool is_signed, int64_t* to) {
    // `zero` only carries the element type to read as; its value is not used.
    WithElementFormat(width, is_signed, [&](auto zero) {
        for (long long i = 0; i < count; ++i) to[i] = ReadElement<decltype(zero)>(data, i);
        return 0;
    });
}

}  // namespace

ReadOutcome ExplainedValue(Blocks block, std::vector<CPFF*> const& cpffs,
                           Array2DInterpMachine const& machines, int param_id, OrlaZelRuntimeParams const& rt,
                           int use_ind, Type out_type, void* out, size_t out_bytes, FrameRecorder& recorder,
                           velmozel::AccountRead* entry) {
    // With no entry to fill, the steps below write into this scratch entry, so they need no null
    // tests of their own.
    AccountRead scratch{};
    AccountRead& e = entry != nullptr ? *entry : scratch;
    const auto use = static_cast<xo_ume_frame_use>(use_ind);
    // The requested record and the section are set before the lookup, so that a missing parameter
    // still tells where it was looked for.
    e.requested_record = rt.tuning_index;
    e.section = VelmoZelBlock::CalcFrameUseInd(use);
    ISP const* isp = nullptr;
    InterpMachine const* param_machines = nullptr;
    RecordParam const* param = VelmoZelBlock::GetParam(use, rt.tuning_index, block, cpffs, param_id, machines,
                                                       &isp, &param_machines);
    if (param == nullptr) return ReadOutcome::kMissing;
    RecordUsed(isp, cpffs, rt, use, e);
    e.domain = param->domain_id;
    const long long elements = InterpMachine::ElementCount(param->shape_rank, param->shape.get());
    // The entry's count is 32 bits wide, so a product outside 1 to INT32_MAX is told as 0, while
    // `elements` keeps the full value.
    e.elements = elements > 0 && elements <= INT32_MAX ? static_cast<int32_t>(elements) : 0;

    float gage_values[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    Gages(isp, param->domain_id, rt, gage_values, e);
    const ReadOutcome fault =
        OutcomeOf(VelmoZelBlock::ReadFault(isp, param, param_machines, out_type, out_bytes));
    // The grid is asked for its particular fault only when the grid is what failed; other faults
    // leave grid_fault as it was.
    if (fault == ReadOutcome::kInvalidGrid)
        e.grid_fault = param_machines[VelmoZelBlock::GetDomainID(isp, param->domain_id)].GridFaultOf();
    if (fault != ReadOutcome::kTuned) return fault;

    // The read itself, as the block base makes it (CalcDomain: its checks are ReadFault's, then the blend of
    // the domain's axes at the gage values, which the account reads as well).
    InterpMachine const& machine = param_machines[VelmoZelBlock::GetDomainID(isp, param->domain_id)];
    const Type stored = static_cast<Type>(param->type);
    // The same blend serves the bytes written here and the BlendedValue calls below, so the
    // account describes the very nodes and positions the read used.
    const AxesBlend blend = BlendAt(machine, gage_values);
    if (out == nullptr ||
        !BlendElements(blend, stored, param->data.get(), elements, InterpolateStoreWidth(out_type), out))
        return ReadOutcome::kInvalidGrid;

    // The output is complete by now; what follows only fills the entry and takes room from the
    // recorder.
    if (entry == nullptr) return ReadOutcome::kTuned;
    Brackets(machine, gage_values, e,
             [](InterpMachine::Bracket const& b, float v) { return UpperNodeWeight(b, v); });
    Nodes(machine, e);
    // One block holds a row of `elements` values per node and then a row for the blended values: 6
    // elements over 4 nodes take 30 doubles, with the blended row starting at 24. When the room is
    // lacking, the values are left out and the read still counts as tuned.
    if (double* values = recorder.Doubles(static_cast<size_t>(elements) * (e.node_count + 1))) {
        NodeValues(param, elements, elements, e, values, static_cast<size_t>(elements));
        e.node_values = values;
        e.values_per_node = static_cast<uint32_t>(elements);
        double* interpolated = values + static_cast<size_t>(elements) * e.node_count;
        // These are the values before rounding, so they can differ from `written`: a blend of 6.7
        // is stored as 7, the integer part of 7.2.
        for (long long i = 0; i < elements; ++i)
            interpolated[i] = BlendedValue(blend, stored, param->data.get(), elements, i);
        e.interpolated = interpolated;
    }
    if (int64_t* written = recorder.Ints(static_cast<size_t>(elements))) {
        // The stored values are read back from `out`, at the width BlendElements was given, so the
        // account shows what the output really holds.
        Decode(out, elements, InterpolateStoreWidth(out_type), ElementTypeOf(out_type).is_signed, written);
        e.written = written;
        e.written_count = static_cast<uint32_t>(elements);
    }
    return ReadOutcome::kTuned;
}

ReadOutcome ExplainedUnit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                          OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                          Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox, void* oa,
                          void* ob, int x_count, FrameRecorder& recorder, velmozel::AccountRead* entry) {
    AccountRead scratch{};
    AccountRead& e = entry != nullptr ? *entry : scratch;
    e.requested_record = rt.tuning_index;
    e.section = VelmoZelBlock::CalcFrameUseInd(use_ind);
    RecordParam const* px = nullptr;
    RecordParam const* pa = nullptr;
    RecordParam const* pb = nullptr;
    ISP const* isp = nullptr;
    InterpMachine const* unit_machines = nullptr;
    if (!VelmoZelBlock::GetCUParams(use_ind, rt.tuning_index, block, cpffs, id_x, id_a, id_b, machines, &px,
                                    &pa, &pb, &isp, &unit_machines)) {
        // The lookup can fail with all three parameters found; that is told as a mismatch between
        // them, and a null among them as missing.
        return px == nullptr || pa == nullptr || pb == nullptr ? ReadOutcome::kMissing
                                                               : ReadOutcome::kUnitMismatch;
    }
    RecordUsed(isp, cpffs, rt, use_ind, e);
    // The domain, element count and gage values told for the unit are those of the x parameter.
    e.domain = px->domain_id;
    const long long n = InterpMachine::ElementCount(px->shape_rank, px->shape.get());
    e.elements = n > 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;

    float gage_values[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    Gages(isp, px->domain_id, rt, gage_values, e);
    const ReadOutcome fault = UnitFault(isp, px, pa, pb, unit_machines, x_count);
    if (fault == ReadOutcome::kInvalidGrid)
        e.grid_fault = unit_machines[VelmoZelBlock::GetDomainID(isp, px->domain_id)].GridFaultOf();
    if (fault != ReadOutcome::kTuned) return fault;

    // The read itself, as EvaluateCUDomain makes it.
    const ReadOutcome outcome =
        EvaluateCU(isp, px, pa, pb, unit_machines, gage_values, tx, ta, tb, ox, oa, ob, x_count);
    // A failed evaluation keeps the record, domain and gage values already in the entry, but gets
    // no brackets or nodes.
    if (outcome != ReadOutcome::kTuned || entry == nullptr) return outcome;

    InterpMachine const& machine = unit_machines[VelmoZelBlock::GetDomainID(isp, px->domain_id)];
    // The weights come from the unit's own rule, UnitUpperWeight, which is handed float node
    // positions, and not from UpperNodeWeight as in ExplainedValue.
    Brackets(machine, gage_values, e, [&](InterpMachine::Bracket const& b, float v) {
        return static_cast<double>(UnitUpperWeight(b.nearest ? INTERPOLATION_NEAREST : INTERPOLATION_LINEAR,
                                                   static_cast<float>(b.x_lo), static_cast<float>(b.x_hi),
                                                   v));
    });
    Nodes(machine, e);
    // The a and b parameters have one element fewer than x, one for each interval between
    // neighbouring x values. With n = 5, m is 4 and a node takes 13 values: x at 0 to 4, a at 5 to
    // 8, b at 9 to 12.
    const long long m = n - 1;
    const size_t per_node = static_cast<size_t>(n + 2 * m);
    if (double* values = recorder.Doubles(per_node * e.node_count)) {
        NodeValues(px, n, n, e, values, per_node);
        // A single x value leaves no intervals, so a and b are not read and a node takes one
        // value.
        if (m > 0) {
            NodeValues(pa, m, m, e, values + n, per_node);
            NodeValues(pb, m, m, e, values + n + m, per_node);
        }
        e.node_values = values;
        e.values_per_node = static_cast<uint32_t>(per_node);
    }
    if (int64_t* written = recorder.Ints(per_node)) {
        // The three outputs may differ in type, so each is decoded with the width and sign of its
        // own.
        auto decode = [&](Type t, void const* data, long long count, int64_t* to) {
            Decode(data, count, ElementTypeOf(t).width, ElementTypeOf(t).is_signed, to);
        };
        // The written values follow the order of a node's values, x then a then b, so one index
        // means the same element in both.
        decode(tx, ox, n, written);
        if (m > 0) {
            decode(ta, oa, m, written + n);
            decode(tb, ob, m, written + n + m);
        }
        e.written = written;
        e.written_count = static_cast<uint32_t>(per_node);
    }
    return ReadOutcome::kTuned;
}
