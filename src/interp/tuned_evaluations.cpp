// SPDX-License-Identifier: Apache-2.0
#include "interp/tuned_evaluations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Whether two floats have the same bits.
bool SameBits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

bool TunedEvaluations::Key::operator==(const Key& o) const {
    // Word by word (a vector comparison of two words would read back two stores at once).
    return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] &&
           words[3] == o.words[3] && words[4] == o.words[4] && words[5] == o.words[5];
}

size_t TunedEvaluations::KeyHash::operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t w : k.words) {
        h ^= w;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

int32_t TunedEvaluations::TuningIndexKey(std::vector<CPFF*> const& cpffs, int tuning_index) {
    // GetParam reads the first record, with its machines, for any index outside the list.
    return tuning_index >= 0 && static_cast<size_t>(tuning_index) < cpffs.size() ? tuning_index : -1;
}

void TunedEvaluations::Reserve(size_t reads, size_t bytes) {
    Forget();
    reads_.reserve(reads);
    // A read keeps the places of its bytes in 32 bits.
    bytes_.reserve(std::min<size_t>(bytes, UINT32_MAX));
    // A frame may make the same read twice (two kernels reading one parameter alike).
    order_.reserve(2 * reads);
    size_t slots = 1;
    while (slots < 2 * reads) slots *= 2;
    index_.assign(slots, -1);
}

void TunedEvaluations::ReserveDomains(size_t domains) {
    domains_.clear();
    domains_.reserve(domains);
}

uint32_t TunedEvaluations::DomainOf(InterpMachine const* machine) {
    for (size_t i = 0; i < domains_.size(); ++i)
        if (domains_[i].machine == machine) return static_cast<uint32_t>(i);
    if (domains_.size() == domains_.capacity()) return kNoDomain;
    Domain d;
    d.machine = machine;
    domains_.push_back(d);
    return static_cast<uint32_t>(domains_.size() - 1);
}

void TunedEvaluations::KeepSizes(Read& read, size_t const (&sizes)[3]) {
    for (int i = 0; i < 3; ++i) {
        read.keepable = read.keepable && sizes[i] <= UINT32_MAX;
        read.sizes[i] = static_cast<uint32_t>(sizes[i]);
    }
}

void TunedEvaluations::Forget() {
    reads_.clear();
    bytes_.clear();
    std::fill(index_.begin(), index_.end(), -1);
    order_.clear();
    next_ = 0;
}

template <class Locate>
TunedEvaluations::Read* TunedEvaluations::Find(const Key& key, Locate locate) {
    if (next_ < order_.size() && reads_[order_[next_]].key == key) return &reads_[order_[next_++]];
    return FindInIndex(key, locate);
}

template <class Locate>
[[gnu::noinline]] TunedEvaluations::Read* TunedEvaluations::FindInIndex(const Key& key, Locate locate) {
    // Room of a default size for evaluations used without Reserve.
    if (index_.empty()) {
        Reserve(512, 64 * 1024);
        if (domains_.capacity() == 0) ReserveDomains(256);
    }

    const size_t mask = index_.size() - 1;
    size_t slot = KeyHash()(key) & mask;
    while (index_[slot] >= 0 && !(reads_[static_cast<size_t>(index_[slot])].key == key))
        slot = (slot + 1) & mask;
    if (index_[slot] < 0) {
        Read read;
        read.key = key;
        locate(read);
        const size_t bytes = size_t{read.sizes[0]} + read.sizes[1] + read.sizes[2];
        if (!read.keepable || bytes > bytes_.capacity()) return nullptr;
        if (reads_.size() == reads_.capacity() || bytes > bytes_.capacity() - bytes_.size()) {
            Forget();
            slot = KeyHash()(key) & mask;
        }
        for (int i = 0; i < 3; ++i) {
            read.offsets[i] = static_cast<uint32_t>(bytes_.size());
            bytes_.resize(bytes_.size() + read.sizes[i]);
        }
        index_[slot] = static_cast<int32_t>(reads_.size());
        reads_.push_back(read);
    }
    const uint32_t at = static_cast<uint32_t>(index_[slot]);
    if (next_ < order_.size())
        order_[next_] = at;
    else if (order_.size() < order_.capacity())
        order_.push_back(at);
    ++next_;
    return &reads_[at];
}

template <class F>
bool TunedEvaluations::Evaluate(Read& read, OrlaZelRuntimeParams const& rt, void* const* outs, F evaluate) {
    // The gage values as CalcDomain and CalcCUDomain compute them: three zeros, then the domain's gages.
    // They are compared from registers: an array of them just stored would be read back by the comparison
    // at another width, which waits for the stores to complete.
    static_assert(kMaxDomainGages == 3, "three gage values");
    const float g0 = read.gages.Value(rt, 0, 0.0f);
    const float g1 = read.gages.Value(rt, 1, 0.0f);
    const float g2 = read.gages.Value(rt, 2, 0.0f);
    // Compared bit for bit: a NaN gage value matches the same NaN, and 0.0 does not match -0.0.
    if (read.evaluated && SameBits(g0, read.gage_values[0]) && SameBits(g1, read.gage_values[1]) &&
        SameBits(g2, read.gage_values[2])) {
        if (read.result)
            for (int i = 0; i < 3; ++i)
                if (read.sizes[i] > 0) std::memcpy(outs[i], &bytes_[read.offsets[i]], read.sizes[i]);
        return read.result;
    }
    float gage_values[kMaxDomainGages] = {g0, g1, g2};
    const bool ok = evaluate(gage_values);
    read.evaluated = true;
    std::memcpy(read.gage_values, gage_values, sizeof(gage_values));
    read.result = ok;
    // A failed evaluation writes nothing.
    if (ok)
        for (int i = 0; i < 3; ++i)
            if (read.sizes[i] > 0) std::memcpy(&bytes_[read.offsets[i]], outs[i], read.sizes[i]);
    return ok;
}

ReadOutcome TunedEvaluations::Value(Blocks block, std::vector<CPFF*> const& cpffs,
                                    Array2DInterpMachine const& machines, int param_id,
                                    OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                                    size_t out_bytes) {
    const Key key = Key::Of(block, {param_id, 0, 0}, use_ind, TuningIndexKey(cpffs, rt.tuning_index),
                            {out_type, 0, 0}, static_cast<int64_t>(out_bytes));
    Read* kept = Find(key, [&](Read& r) {
        r.param = VelmoZelBlock::GetParam(static_cast<xo_ume_frame_use>(use_ind), rt.tuning_index, block,
                                          cpffs, param_id, machines, &r.isp, &r.machines);
        if (r.param == nullptr) return;
        r.found = true;
        r.fault = OutcomeOf(VelmoZelBlock::ReadFault(r.isp, r.param, r.machines, out_type, out_bytes));
        r.gages = DomainGages::Of(r.isp, r.param->domain_id);
        // An evaluation writes one element of the destination's store width per element of the parameter.
        const long long elements = InterpMachine::ElementCount(r.param->shape_rank, r.param->shape.get());
        size_t sizes[3] = {0, 0, 0};
        if (elements > 0)
            sizes[0] = static_cast<size_t>(elements) * static_cast<size_t>(InterpolateStoreWidth(out_type));
        // A parameter larger than its destination never evaluates: there is nothing to keep.
        if (sizes[0] > out_bytes) sizes[0] = 0;
        KeepSizes(r, sizes);
        r.machine = VelmoZelBlock::DomainMachine(r.isp, r.param, r.machines, out_type, out_bytes);
        if (r.machine != nullptr) r.domain = DomainOf(r.machine);
        r.type = static_cast<Type>(r.param->type);
        r.data = r.param->data.get();
        r.elements = elements;
        r.store_width = InterpolateStoreWidth(out_type);
    });
    if (kept == nullptr) {
        ISP const* isp = nullptr;
        InterpMachine const* param_machines = nullptr;
        RecordParam const* param =
            VelmoZelBlock::GetParam(static_cast<xo_ume_frame_use>(use_ind), rt.tuning_index, block, cpffs,
                                    param_id, machines, &isp, &param_machines);
        if (param == nullptr) return ReadOutcome::kMissing;
        if (VelmoZelBlock::CalcDomain(isp, param, param_machines, rt, out_type, out, out_bytes))
            return ReadOutcome::kTuned;
        const ReadOutcome fault =
            OutcomeOf(VelmoZelBlock::ReadFault(isp, param, param_machines, out_type, out_bytes));
        return fault != ReadOutcome::kTuned ? fault : ReadOutcome::kInvalidGrid;
    }
    Read& read = *kept;
    if (!read.found) return ReadOutcome::kMissing;
    void* const outs[3] = {out, nullptr, nullptr};
    return Outcome(
        read, Evaluate(read, rt, outs, [&](float* gage_values) {
            if (read.domain == kNoDomain)
                return VelmoZelBlock::CalcDomain(read.isp, read.param, read.machines, gage_values, out_type,
                                                 out, out_bytes);
            // CalcDomain with its checks made once, when the read was located, and the axes bracketed once
            // per domain and gage values.
            if (out == nullptr) return false;
            Domain& d = domains_[read.domain];
            if (!d.bracketed || std::memcmp(d.gage_values, gage_values, sizeof(d.gage_values)) != 0) {
                std::memcpy(d.gage_values, gage_values, sizeof(d.gage_values));
                d.blend = BlendAt(*read.machine, d.gage_values);
                d.bracketed = true;
            }
            // Interpolate with the blend of the domain.
            return BlendElements(d.blend, read.type, read.data, read.elements, read.store_width, out);
        }));
}

ReadOutcome TunedEvaluations::Unit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a,
                                   int id_b, OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                                   Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                                   void* oa, void* ob, int x_count) {
    const Key key = Key::Of(block, {id_x, id_a, id_b}, use_ind, TuningIndexKey(cpffs, rt.tuning_index),
                            {tx, ta, tb}, x_count);
    Read* kept = Find(key, [&](Read& r) {
        if (!VelmoZelBlock::GetCUParams(use_ind, rt.tuning_index, block, cpffs, id_x, id_a, id_b, machines,
                                        &r.param, &r.slopes, &r.intercepts, &r.isp, &r.machines)) {
            // Found in different sections, the unit is never evaluated; found in none, it is missing.
            if (r.param != nullptr && r.slopes != nullptr && r.intercepts != nullptr) {
                r.found = true;
                r.fault = ReadOutcome::kUnitMismatch;
            }
            return;
        }
        r.found = true;
        r.gages = DomainGages::Of(r.isp, r.param->domain_id);
        // A unit of n points writes n breakpoints, and n - 1 slopes and intercepts.
        const long long n = InterpMachine::ElementCount(r.param->shape_rank, r.param->shape.get());
        size_t sizes[3] = {0, 0, 0};
        if (n > 0 && n <= x_count) {
            const size_t points = static_cast<size_t>(n);
            sizes[0] = points * static_cast<size_t>(TypeWidth(tx));
            sizes[1] = (points - 1) * static_cast<size_t>(TypeWidth(ta));
            sizes[2] = (points - 1) * static_cast<size_t>(TypeWidth(tb));
        }
        KeepSizes(r, sizes);
        // EvaluateCU's checks, made once: they do not depend on the gage values.
        r.fault = UnitFault(r.isp, r.param, r.slopes, r.intercepts, r.machines, x_count);
        r.machine = UnitMachine(r.isp, r.param, r.slopes, r.intercepts, r.machines, x_count);
    });
    if (kept == nullptr)
        return EvaluateCUDomain(block, cpffs, id_x, id_a, id_b, rt, use_ind, machines, tx, ta, tb, ox, oa, ob,
                                x_count);
    Read& read = *kept;
    if (!read.found) return ReadOutcome::kMissing;
    void* const outs[3] = {ox, oa, ob};
    return Outcome(read, Evaluate(read, rt, outs, [&](float* gage_values) {
                       return read.machine != nullptr &&
                              InterpolateUnit(*read.machine, read.param, read.slopes, read.intercepts,
                                              gage_values, tx, ta, tb, ox, oa, ob);
                   }));
}

ReadOutcome TunedEvaluations::Outcome(const Read& read, bool evaluated) {
    if (evaluated) return ReadOutcome::kTuned;
    // A read whose checks passed and whose interpolation still gave nothing has an unusable grid.
    return read.fault != ReadOutcome::kTuned ? read.fault : ReadOutcome::kInvalidGrid;
}
