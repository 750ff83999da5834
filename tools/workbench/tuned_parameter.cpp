// SPDX-License-Identifier: Apache-2.0
#include "tuned_parameter.h"

#include <cstring>

#include "engine/velmozel_impl.h"

namespace velmozel::workbench {

namespace {

// Decides whether ReadStored sign-extends. A type code not listed here is read back zero-extended,
// so a signed type left out would show its negative values as large positive ones.
bool SignedType(int t) {
    return t == 4 || t == 6 || t == 9 || t == 10 || t == 11;
}

// Element i starts at byte i * width, and any width other than 1 or 2 is read as four bytes. The
// bytes go through memcpy because the buffer is only a byte array. Two bytes FF FF come back as -1
// when signed and as 65535 when not.
int64_t ReadStored(const unsigned char* out, size_t i, int width, bool is_signed) {
    const unsigned char* p = out + i * static_cast<size_t>(width);
    if (width == 1) return is_signed ? static_cast<int64_t>(static_cast<int8_t>(p[0])) : p[0];
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return is_signed ? static_cast<int64_t>(static_cast<int16_t>(v)) : v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return is_signed ? static_cast<int64_t>(static_cast<int32_t>(v)) : v;
}

// The first gage with the id wins. Null when none matches or the section has no gage array, so
// callers must check.
const ISPGage* GageById(const ISP* isp, int id) {
    const int32_t count = isp->gage_count;
    for (int32_t i = 0; i < count && isp->gages; ++i) {
        if (isp->gages[i].id == id) return &isp->gages[i];
    }
    return nullptr;
}

// Describes the first domain that has this id and a gage list; a match without a list is passed
// over and the search goes on. The result is empty when no such domain exists.
std::vector<GageAxis> AxesOf(const ISP* isp, int domain_id) {
    std::vector<GageAxis> axes;
    const int32_t count = isp->domain_count;
    for (int32_t d = 0; d < count && isp->domains; ++d) {
        const ISPDomain& domain = isp->domains[d];
        if (domain.id != domain_id || !domain.gage_ids) continue;
        for (int k = 0; k < domain.gage_count && k < kMaxDomainGages; ++k) {
            const ISPGage* g = GageById(isp, domain.gage_ids[k]);
            GageAxis axis;
            axis.id = domain.gage_ids[k];
            // The axis is still added, without nodes, so that position k in the result keeps
            // matching gage k of the domain.
            axis.type = -1;  // a gage the section lacks
            if (g != nullptr) {
                axis.type = g->gage_type;
                axis.linear = g->interpolation != INTERPOLATION_NEAREST;
                const bool f32 = g->node_type == NodeType_f32;
                // Each node takes four bytes, holding a float or an int32 as node_type says. A
                // double represents both exactly, so no node value is rounded here.
                for (int n = 0; n < g->node_count && g->nodes; ++n) {
                    unsigned char raw[4];
                    std::memcpy(raw, g->nodes.get() + 4 * n, 4);
                    if (f32) {
                        float v;
                        std::memcpy(&v, raw, 4);
                        axis.nodes.push_back(v);
                    } else {
                        int32_t v;
                        std::memcpy(&v, raw, 4);
                        axis.nodes.push_back(v);
                    }
                }
            }
            axes.push_back(axis);
        }
        break;
    }
    return axes;
}

}  // namespace

TuningEngine::TuningEngine(const xo_binary_data* blob) {
    // Only the tuning held by the engine is used here, so an all-zero runtime record is enough to
    // construct it.
    const OrlaZelRuntimeParams none{};
    engine_.reset(new VelmoZelImpl(nullptr, nullptr, blob, none, 0, 0));
}

// Defined here, where VelmoZelImpl is a complete type: the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
TuningEngine::~TuningEngine() = default;

const zel_parameters& TuningEngine::params() const {
    return engine_->Params();
}

// The blocks' own GetParam does the search. `out` is written only once that succeeds, so a failed
// call leaves its earlier contents in place.
bool FindTunedParameter(const zel_parameters& params, int use_ind, int tuning_index, int block, int param_id,
                        TunedParameter& out) {
    ISP const* isp = nullptr;
    InterpMachine const* machines = nullptr;
    RecordParam const* param = VelmoZelBlock::GetParam(static_cast<xo_ume_frame_use>(use_ind), tuning_index,
                                                       static_cast<Blocks>(block), params.cpffs, param_id,
                                                       params.machines, &isp, &machines);
    if (param == nullptr || isp == nullptr) return false;
    out = TunedParameter{};
    out.block = block;
    out.param_id = param_id;
    out.type = param->type;
    out.domain_id = param->domain_id;
    out.elements = InterpMachine::ElementCount(param->shape_rank, param->shape.get());
    out.axes = AxesOf(isp, param->domain_id);
    // Borrowed pointers: FrameGages and EvaluateTuned pass them back to the block code, so the
    // tuning behind `params` must still be alive then.
    out.isp = isp;
    out.param = param;
    out.machines = machines;
    return true;
}

std::vector<TunedParameter> TunedParameters(const zel_parameters& params, int use_ind, int tuning_index) {
    std::vector<TunedParameter> list;
    // Without this return, the fallback to index 0 below would read past the end of an empty list.
    if (params.cpffs.empty()) return list;
    // A tuning index without a record reads record 0, as the blocks' lookup does.
    const size_t index = tuning_index >= 0 && static_cast<size_t>(tuning_index) < params.cpffs.size()
                             ? static_cast<size_t>(tuning_index)
                             : 0;
    const ISP* isp = VelmoZelBlock::GetISP(static_cast<xo_ume_frame_use>(use_ind), params.cpffs[index]);
    if (isp == nullptr || !isp->records) return list;
    const int32_t records = isp->record_count;
    for (int32_t r = 0; r < records; ++r) {
        const ISPRecord& record = isp->records[r];
        const int32_t count = record.param_count;
        for (int32_t i = 0; i < count && record.params; ++i) {
            TunedParameter p;
            // Going through the lookup, rather than copying the record's entry, gives each item
            // the pointers needed to evaluate it. Entries the lookup does not find are left out.
            if (FindTunedParameter(params, use_ind, tuning_index, record.block_id, record.params[i].param_id,
                                   p))
                list.push_back(p);
        }
    }
    return list;
}

std::vector<float> FrameGages(const TunedParameter& p, const OrlaZelRuntimeParams& rt) {
    // Starts at zero, so a position GetCurrentGage does not write reads as 0.
    std::vector<float> g(kMaxDomainGages, 0.0f);
    VelmoZelBlock::GetCurrentGage(p.isp, rt, p.domain_id, g.data());
    return g;
}

bool EvaluateTuned(const TunedParameter& p, const std::vector<float>& gages, int out_type,
                   std::vector<int64_t>& values) {
    const int width = InterpolateStoreWidth(static_cast<Type>(out_type));
    // A negative element count is treated as none. With 3 elements of width 2 the buffer below
    // gets 10 bytes: the last element starts at byte 4, and a four-byte store there ends at byte
    // 8, past the 6 bytes of elements but inside the buffer.
    const size_t n = static_cast<size_t>(p.elements > 0 ? p.elements : 0);
    // Four spare bytes: a value is stored whole even where the element is narrower.
    std::vector<unsigned char> out(n * static_cast<size_t>(width) + 4, 0);
    // Missing gage values stay 0 and surplus ones are ignored, so `gages` may have any length.
    float g[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < gages.size() && k < kMaxDomainGages; ++k) g[k] = gages[k];
    if (!VelmoZelBlock::CalcDomain(p.isp, p.param, p.machines, g, static_cast<Type>(out_type), out.data(),
                                   out.size()))
        return false;
    // Reached only after a successful evaluation; on failure `values` keeps what the caller had in
    // it.
    values.resize(n);
    for (size_t i = 0; i < n; ++i) values[i] = StoredElement(out.data(), i, out_type);
    return true;
}

// Here `i` counts elements, not bytes. `out_type` must be the type the buffer was stored with,
// since it sets both the stride and the sign extension.
int64_t StoredElement(const unsigned char* stored, size_t i, int out_type) {
    return ReadStored(stored, i, InterpolateStoreWidth(static_cast<Type>(out_type)), SignedType(out_type));
}

}  // namespace velmozel::workbench
