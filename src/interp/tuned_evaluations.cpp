// SPDX-License-Identifier: Apache-2.0
#include "interp/tuned_evaluations.h"

#include <cstring>

namespace {

thread_local TunedEvaluations* g_current = nullptr;

}  // namespace

TunedEvaluations::Scope::Scope(TunedEvaluations& evaluations) : outer_(g_current) {
    g_current = &evaluations;
    evaluations.next_ = 0;
}

TunedEvaluations::Scope::~Scope() {
    g_current = outer_;
}

TunedEvaluations* TunedEvaluations::Current() {
    return g_current;
}

bool TunedEvaluations::Key::operator==(const Key& o) const {
    return block == o.block && ids[0] == o.ids[0] && ids[1] == o.ids[1] && ids[2] == o.ids[2] &&
           use_ind == o.use_ind && tuning_index == o.tuning_index && types[0] == o.types[0] &&
           types[1] == o.types[1] && types[2] == o.types[2] && size == o.size;
}

size_t TunedEvaluations::KeyHash::operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
    };
    mix(k.block);
    for (int32_t id : k.ids) mix(id);
    mix(k.use_ind);
    mix(k.tuning_index);
    for (int32_t t : k.types) mix(t);
    mix(k.size);
    return static_cast<size_t>(h ^ (h >> 29));
}

int32_t TunedEvaluations::TuningIndexKey(std::vector<CPFF*> const& cpffs, int tuning_index) {
    // GetParam reads the first record, with its machines, for any index outside the list.
    return tuning_index >= 0 && static_cast<size_t>(tuning_index) < cpffs.size() ? tuning_index : -1;
}

template <class Locate>
TunedEvaluations::Read& TunedEvaluations::Find(const Key& key, Locate locate) {
    if (next_ < order_.size() && order_[next_]->key == key) return *order_[next_++];
    std::unique_ptr<Read>& slot = reads_[key];
    if (!slot) {
        slot.reset(new Read);
        slot->key = key;
        locate(*slot);
    }
    if (next_ < order_.size())
        order_[next_] = slot.get();
    else
        order_.push_back(slot.get());
    ++next_;
    return *slot;
}

template <class F>
bool TunedEvaluations::Evaluate(Read& read, OrlaZelRuntimeParams const& rt, void* const* outs, F evaluate) {
    // The gage values as CalcDomain and CalcCUDomain compute them: three zeros, then the domain's gages.
    float gage_values[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    read.gages.Values(rt, gage_values);
    // Compared bit for bit: a NaN gage value matches the same NaN, and 0.0 does not match -0.0.
    if (read.evaluated && std::memcmp(read.gage_values, gage_values, sizeof(gage_values)) == 0) {
        for (int i = 0; i < 3; ++i)
            if (!read.bytes[i].empty()) std::memcpy(outs[i], read.bytes[i].data(), read.bytes[i].size());
        return read.result;
    }
    const bool ok = evaluate(gage_values);
    read.evaluated = true;
    std::memcpy(read.gage_values, gage_values, sizeof(gage_values));
    read.result = ok;
    // A failed evaluation writes nothing.
    for (int i = 0; i < 3; ++i) {
        const unsigned char* p = static_cast<const unsigned char*>(outs[i]);
        if (ok && read.sizes[i] > 0)
            read.bytes[i].assign(p, p + read.sizes[i]);
        else
            read.bytes[i].clear();
    }
    return ok;
}

bool TunedEvaluations::Value(Blocks block, std::vector<CPFF*> const& cpffs,
                             Array2DInterpMachine const& machines, int param_id,
                             OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                             size_t out_bytes) {
    const Key key{block,
                  {param_id, 0, 0},
                  use_ind,
                  TuningIndexKey(cpffs, rt.tuning_index),
                  {out_type, 0, 0},
                  static_cast<int64_t>(out_bytes)};
    Read& read = Find(key, [&](Read& r) {
        r.param = VelmoZelBlock::GetParam(static_cast<xo_ume_frame_use>(use_ind), rt.tuning_index, block,
                                          cpffs, param_id, machines, &r.isp, &r.machines);
        if (r.param == nullptr) return;
        r.found = true;
        r.gages = DomainGages::Of(r.isp, r.param->domain_id);
        // An evaluation writes one element of the destination's store width per element of the parameter.
        const long long elements = InterpMachine::ElementCount(r.param->shape_rank, r.param->shape.get());
        if (elements > 0)
            r.sizes[0] = static_cast<size_t>(elements) * static_cast<size_t>(InterpolateStoreWidth(out_type));
    });
    if (!read.found) return false;
    void* const outs[3] = {out, nullptr, nullptr};
    return Evaluate(read, rt, outs, [&](float* gage_values) {
        return VelmoZelBlock::CalcDomain(read.isp, read.param, read.machines, gage_values, out_type, out,
                                         out_bytes);
    });
}

bool TunedEvaluations::Unit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                            OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                            Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                            void* oa, void* ob, int x_count) {
    const Key key{block,  {id_x, id_a, id_b}, use_ind, TuningIndexKey(cpffs, rt.tuning_index), {tx, ta, tb},
                  x_count};
    Read& read = Find(key, [&](Read& r) {
        if (!VelmoZelBlock::GetCUParams(use_ind, rt.tuning_index, block, cpffs, id_x, id_a, id_b, machines,
                                        &r.param, &r.slopes, &r.intercepts, &r.isp, &r.machines))
            return;
        r.found = true;
        r.gages = DomainGages::Of(r.isp, r.param->domain_id);
        // A unit of n points writes n breakpoints, and n - 1 slopes and intercepts.
        const long long n = InterpMachine::ElementCount(r.param->shape_rank, r.param->shape.get());
        if (n > 0) {
            const size_t points = static_cast<size_t>(n);
            r.sizes[0] = points * static_cast<size_t>(TypeWidth(tx));
            r.sizes[1] = (points - 1) * static_cast<size_t>(TypeWidth(ta));
            r.sizes[2] = (points - 1) * static_cast<size_t>(TypeWidth(tb));
        }
    });
    if (!read.found) return false;
    void* const outs[3] = {ox, oa, ob};
    return Evaluate(read, rt, outs, [&](float* gage_values) {
        return EvaluateCU(read.isp, read.param, read.slopes, read.intercepts, read.machines, gage_values, tx,
                          ta, tb, ox, oa, ob, x_count);
    });
}
