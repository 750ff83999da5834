// SPDX-License-Identifier: Apache-2.0
#include "tuned/tuned_parameter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/kernel_table.h"
#include "engine/velmozel_impl.h"
#include "inputs/parameter_reads.h"
#include "inputs/tuning_json.h"
#include "kernels/tuned_reads.h"

namespace velmozel::workbench {

namespace {

// The first `n` elements of `stored`, each of the integer type T.
template <class T>
void ReadStored(const unsigned char* stored, size_t n, int64_t* values) {
    for (size_t i = 0; i < n; ++i) {
        T v;
        // Copying the bytes avoids any alignment demand on `stored`. T then decides the sign: the
        // byte 0xFF becomes -1 as int8_t and 255 as uint8_t.
        std::memcpy(&v, stored + i * sizeof(T), sizeof(T));
        values[i] = v;
    }
}

const ISPGage* GageById(const ISP* isp, int id) {
    const int32_t count = isp->gage_count;
    for (int32_t i = 0; i < count && isp->gages; ++i) {
        // The first gage with the id wins if the section repeats it. A null result is a valid
        // answer that AxesOf turns into an axis of type -1.
        if (isp->gages[i].id == id) return &isp->gages[i];
    }
    return nullptr;
}

std::vector<GageAxis> AxesOf(const ISP* isp, int domain_id) {
    std::vector<GageAxis> axes;
    const int32_t count = isp->domain_count;
    for (int32_t d = 0; d < count && isp->domains; ++d) {
        const ISPDomain& domain = isp->domains[d];
        // A domain with the right id but no gage list is passed over and the search goes on. The
        // first one that has a list supplies the axes, and the break below ends the search there.
        if (domain.id != domain_id || !domain.gage_ids) continue;
        // The cap matches the gage arrays used in evaluation, which have room for kMaxDomainGages
        // values.
        for (int k = 0; k < domain.gage_count && k < kMaxDomainGages; ++k) {
            const ISPGage* g = GageById(isp, domain.gage_ids[k]);
            GageAxis axis;
            axis.id = domain.gage_ids[k];
            axis.type = -1;  // a gage the section lacks
            if (g != nullptr) {
                axis.type = g->gage_type;
                // Any mode other than nearest is reported as linear.
                axis.linear = g->interpolation != INTERPOLATION_NEAREST;
                const bool f32 = g->node_type == NodeType_f32;
                for (int n = 0; n < g->node_count && g->nodes; ++n) {
                    unsigned char raw[4];
                    // Nodes are packed 4-byte words whose meaning depends on node_type, so node n
                    // sits at byte 4 * n and is copied out raw before being read as a float or an
                    // int32_t.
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

// The engine gets no pipe and an empty runtime record, because it is built here to hold the
// parameters it makes from the blob, which params() hands out.
TuningEngine::TuningEngine(const xo_binary_data* blob) {
    const OrlaZelRuntimeParams none{};
    engine_.reset(new VelmoZelImpl(nullptr, nullptr, blob, none, 0, 0));
}

TuningEngine::~TuningEngine() = default;

const zel_parameters& TuningEngine::params() const {
    return engine_->Params();
}

bool FindTunedParameter(const zel_parameters& params, int use_ind, int tuning_index, int block, int param_id,
                        TunedParameter& out) {
    ISP const* isp = nullptr;
    InterpMachine const* machines = nullptr;
    const auto use = static_cast<xo_ume_frame_use>(use_ind);
    RecordParam const* param =
        VelmoZelBlock::GetParam(use, tuning_index, static_cast<Blocks>(block), params.cpffs, param_id,
                                params.machines, &isp, &machines);
    // `out` is left as it was on failure. It is reset only once the lookup has succeeded.
    if (param == nullptr || isp == nullptr) return false;
    out = TunedParameter{};
    out.block = block;
    out.param_id = param_id;
    out.type = param->type;
    out.domain_id = param->domain_id;
    out.elements = InterpMachine::ElementCount(param->shape_rank, param->shape.get());
    out.axes = AxesOf(isp, param->domain_id);
    // The section is the record's own or, when the lookup fell back, record 0's.
    const bool own = tuning_index > 0 && static_cast<size_t>(tuning_index) < params.cpffs.size() &&
                     VelmoZelBlock::GetISP(use, params.cpffs[static_cast<size_t>(tuning_index)]) == isp;
    out.tuning_record = own ? tuning_index : 0;
    // The lookup gives a pointer but no position, so the record is found by testing which
    // parameter array the pointer falls in. The offset from that array's start is the position: a
    // pointer three entries in gives param_pos 3.
    for (int32_t r = 0; r < isp->record_count; ++r) {
        const ISPRecord& record = isp->records[r];
        if (!record.params || param < record.params.get() ||
            param >= record.params.get() + record.param_count)
            continue;
        out.record_pos = r;
        out.param_pos = static_cast<int>(param - record.params.get());
        break;
    }
    // These are borrowed pointers into the engine's parameters, not copies, so `out` must not be
    // used after those parameters are gone.
    out.isp = isp;
    out.param = param;
    out.machines = machines;
    return true;
}

std::vector<TunedParameter> TunedParameters(const zel_parameters& params, int use_ind, int tuning_index) {
    std::vector<TunedParameter> list;
    // Record 0 is indexed below without a further check, so an empty list has to leave here.
    if (params.cpffs.empty()) return list;
    // The blocks look a parameter up in the record's section first, then in record 0's.
    std::vector<size_t> records = {0};
    // With three records, index 2 gives the search order {2, 0}, while index 0 or an out-of-range
    // 9 gives just {0}.
    if (tuning_index > 0 && static_cast<size_t>(tuning_index) < params.cpffs.size())
        records.insert(records.begin(), static_cast<size_t>(tuning_index));
    for (size_t index : records) {
        const ISP* isp = VelmoZelBlock::GetISP(static_cast<xo_ume_frame_use>(use_ind), params.cpffs[index]);
        if (isp == nullptr || !isp->records) continue;
        for (int32_t r = 0; r < isp->record_count; ++r) {
            const ISPRecord& record = isp->records[r];
            for (int32_t i = 0; i < record.param_count && record.params; ++i) {
                const int block = record.block_id;
                const int id = record.params[i].param_id;
                // A parameter held by both sections is met twice. It is listed once, at the place
                // where it was first met.
                const bool listed = std::any_of(list.begin(), list.end(), [&](const TunedParameter& p) {
                    return p.block == block && p.param_id == id;
                });
                TunedParameter p;
                // The entry comes from the same lookup the blocks use rather than from the record
                // being walked, so the list shows the parameter a block would get.
                if (!listed && FindTunedParameter(params, use_ind, tuning_index, block, id, p))
                    list.push_back(p);
            }
        }
    }
    // A kernel's parameters together, kernels in the order they first appear.
    std::vector<int> blocks;
    for (const TunedParameter& p : list)
        if (std::find(blocks.begin(), blocks.end(), p.block) == blocks.end()) blocks.push_back(p.block);
    // The sort key is a block's place in `blocks`, not its number, so blocks met as 7, 3, 7 become
    // 7, 7, 3. Stability keeps the parameters of one block in the order they were found.
    std::stable_sort(list.begin(), list.end(), [&](const TunedParameter& a, const TunedParameter& b) {
        return std::find(blocks.begin(), blocks.end(), a.block) <
               std::find(blocks.begin(), blocks.end(), b.block);
    });
    return list;
}

std::vector<float> FrameGages(const TunedParameter& p, const OrlaZelRuntimeParams& rt) {
    // The vector has kMaxDomainGages entries whatever the domain uses, with 0 in those the gage
    // read does not fill. EvaluateTuned accepts it as it is.
    std::vector<float> g(kMaxDomainGages, 0.0f);
    VelmoZelBlock::GetCurrentGage(p.isp, rt, p.domain_id, g.data());
    return g;
}

bool EvaluateTuned(const TunedParameter& p, const std::vector<float>& gages, int out_type,
                   std::vector<int64_t>& values) {
    const int width = InterpolateStoreWidth(static_cast<Type>(out_type));
    const size_t n = static_cast<size_t>(p.elements > 0 ? p.elements : 0);
    // Four spare bytes: a value is stored whole even where the element is narrower.
    std::vector<unsigned char> out(n * static_cast<size_t>(width) + 4, 0);
    float g[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
    // Missing gages stay 0 and surplus ones are ignored, so the caller's vector may have any
    // length.
    for (size_t k = 0; k < gages.size() && k < kMaxDomainGages; ++k) g[k] = gages[k];
    if (!VelmoZelBlock::CalcDomain(p.isp, p.param, p.machines, g, static_cast<Type>(out_type), out.data(),
                                   out.size()))
        return false;
    // `values` is resized only after the evaluation succeeds, so a failure leaves the caller's
    // earlier contents alone.
    values.resize(n);
    StoredElements(out.data(), n, out_type, values.data());
    return true;
}

nlohmann::ordered_json TunedReadJson(const TunedParamSpec& r) {
    using OJson = nlohmann::ordered_json;
    const ElementType& type = ElementTypeOf(r.type);
    // An ordered object keeps its keys as inserted, so the order of the assignments below is the
    // order of the output.
    OJson row;
    row["kernel"] = TunedReaderName(r.reader);
    row["block"] = static_cast<int>(r.block);
    row["block_name"] = TunedBlockName(r.block);
    row["param"] = r.param_id;
    row["type"] = static_cast<int>(r.type);
    row["type_label"] = type.label;
    row["width"] = type.width;
    row["signed"] = type.is_signed;
    row["elements"] = r.elements;
    row["destination_elements"] = TunedDestinationElements(r);
    row["role"] = TunedRoleName(r.role);
    row["pipes"] = TunedPipesName(r.pipes);
    row["field"] = r.field.name;
    row["field_offset"] = r.field.offset;
    row["field_type"] = ElemTypeName(r.field.type);
    row["field_count"] = r.field.count;
    // A negative gate means the read has none and is written as null, which keeps it apart from
    // gate 0.
    row["gate"] = r.gate >= 0 ? OJson(r.gate) : OJson(nullptr);
    row["how"] = TunedHowName(r.how);
    row["fallback"] = TunedFallbackName(r.fallback);
    row["use"] = TunedUseName(r.use);
    row["computes"] = r.computes != nullptr ? OJson(r.computes) : OJson(nullptr);
    row["recomputed_from"] = r.use == TunedUse::kRecomputed ? OJson(r.computes) : OJson(nullptr);
    return row;
}

std::string KernelLabel(int block) {
    const char* name = KernelName(block);
    return name != nullptr ? name : "block " + std::to_string(block);
}

namespace {

// " (blend_w0)": the field the first reader of the parameter fills, or nothing for one no kernel reads.
std::string FieldSuffix(int block, int param_id) {
    const std::vector<const TunedParamSpec*> reads = ReadsOf(block, param_id);
    // When several kernels read the parameter, the first entry of ReadsOf names the field and the
    // others are not shown.
    return reads.empty() ? std::string() : " (" + std::string(reads.front()->field.name) + ")";
}

}  // namespace

std::string ParameterLabel(int block, int param_id) {
    return KernelLabel(block) + " parameter " + std::to_string(param_id) + FieldSuffix(block, param_id);
}

std::string ParameterTitle(int block, int param_id) {
    const char* name = KernelName(block);
    // A named kernel gives "name (block 5) parameter 3", an unnamed one "block (5) parameter 3",
    // followed in both cases by the field suffix.
    return (name != nullptr ? std::string(name) + " (block " : "block (") + std::to_string(block) +
           ") parameter " + std::to_string(param_id) + FieldSuffix(block, param_id);
}

namespace {

// Element `i` of a field of type `type`.
int64_t FieldElement(velmozel::ElemType type, const unsigned char* data, size_t i) {
    switch (type) {
        case velmozel::ElemType::u8:
            return ReadElement<uint8_t>(data, static_cast<long long>(i));
        case velmozel::ElemType::s8:
            return ReadElement<int8_t>(data, static_cast<long long>(i));
        case velmozel::ElemType::u16:
            return ReadElement<uint16_t>(data, static_cast<long long>(i));
        case velmozel::ElemType::s16:
            return ReadElement<int16_t>(data, static_cast<long long>(i));
        case velmozel::ElemType::u32:
        case velmozel::ElemType::f32:
            // A float field is returned as its raw bits, not converted to a number: 1.0f comes
            // back as 1065353216.
            return ReadElement<uint32_t>(data, static_cast<long long>(i));
        case velmozel::ElemType::s32:
            return ReadElement<int32_t>(data, static_cast<long long>(i));
    }
    return 0;
}

// The elements an evaluation wrote at `data`: as the field holds them when the read writes the field in its
// own width, else as the read type stores them.
void DecodeRead(const TunedParamSpec& row, const unsigned char* data, size_t n, std::vector<int64_t>& out) {
    // The field's own type decides the sign when the widths match: stored bytes FF FF are -1 for
    // an s16 field and 65535 for a u16 one. Reads that are not plain, differ in width or fill a
    // float field are decoded by the read type instead.
    const bool field_format =
        row.how == TunedHow::kPlain &&
        velmozel::ElemSize(row.field.type) == static_cast<size_t>(InterpolateStoreWidth(row.type)) &&
        row.field.type != velmozel::ElemType::f32;
    std::vector<int64_t> v(n);
    if (field_format) {
        for (size_t i = 0; i < n; ++i) v[i] = FieldElement(row.field.type, data, i);
    } else {
        StoredElements(data, n, row.type, v.data());
    }
    // Values are appended, not assigned, so EvaluateRead can gather a unit's three parts in one
    // vector by calling this three times.
    out.insert(out.end(), v.begin(), v.end());
}

}  // namespace

ReadAnswer EvaluateRead(const zel_parameters& params, const TunedParamSpec& row,
                        const OrlaZelRuntimeParams& rt, int pipe_version) {
    ReadAnswer answer;
    const int use_ind = VelmoZelBlock::CalcFrameUseInd(rt.frame_use);
    // The two constructors differ by the pipe version, so the object is built in place in
    // whichever branch applies. A negative version selects the one without it.
    std::optional<TunedReads> reads;
    if (pipe_version >= 0)
        reads.emplace(row.reader, params.cpffs, params.machines, rt, use_ind,
                      static_cast<ISPPipe::pipe_ver>(pipe_version));
    else
        reads.emplace(row.reader, params.cpffs, params.machines, rt, use_ind);
    // The gates, farthest first, as the kernel reads them before the row.
    std::vector<const TunedParamSpec*> gates;
    // The walk goes from the row to its gate, then to that gate's gate. Inserting at the front
    // reverses it: if the row hangs on B and B on A, the result is {A, B}. It stops at a row with
    // no gate or at a gate that is not found.
    for (const TunedParamSpec* r = &row; r->gate >= 0;) {
        r = FindTunedParam(r->reader, r->gate);
        if (r == nullptr) break;
        gates.insert(gates.begin(), r);
    }
    for (const TunedParamSpec* gate : gates) {
        // The bytes read for a gate are thrown away. What counts is that the same `reads` object
        // has made these reads before it reaches the row.
        std::vector<unsigned char> scratch(TunedDestinationBytes(*gate) + 4, 0);
        reads->Read(*gate, scratch.data());
    }
    // The elements the tuned parameter holds: what an evaluation writes.
    TunedParameter p;
    const long long held =
        FindTunedParameter(params, use_ind, rt.tuning_index, row.block, row.param_id, p) ? p.elements : 0;
    if (row.role == TunedRole::kValue) {
        std::vector<unsigned char> out(TunedDestinationBytes(row) + 4, 0);
        answer.outcome = reads->Read(row, out.data());
        // The buffer has the size of the destination, but only elements present on both sides are
        // decoded: 9 held against 4 in the row gives 4. A parameter that was not found counts as 0
        // held.
        if (answer.outcome == ReadOutcome::kTuned)
            DecodeRead(row, out.data(), static_cast<size_t>(std::min<long long>(held, row.elements)),
                       answer.values);
        return answer;
    }
    // A unit, read through its x row into room laid out as its record: its first n breakpoints, n - 1
    // slopes and intercepts.
    const TunedParamSpec* x = &row;
    // The x, slope and intercept rows of a unit stand next to each other in that order. `row` must
    // therefore be the table's own entry, because stepping back from a copy would leave its
    // object.
    if (row.role == TunedRole::kUnitSlopes) x = &row - 1;
    if (row.role == TunedRole::kUnitIntercepts) x = &row - 2;
    const TunedParamSpec& a = UnitSlopesOf(*x);
    const TunedParamSpec& b = UnitInterceptsOf(*x);
    // Offsets are taken relative to the x field, so the room runs from there to the end of the
    // intercepts. With x at 100 and 16 bytes of intercepts at 140, that is 140 + 16 - 100 + 4 = 60
    // bytes.
    std::vector<unsigned char> unit(b.field.offset + TunedDestinationBytes(b) - x->field.offset + 4, 0);
    answer.outcome = reads->Read(*x, unit.data());
    if (answer.outcome != ReadOutcome::kTuned) return answer;
    TunedParameter px;
    FindTunedParameter(params, use_ind, rt.tuning_index, x->block, x->param_id, px);
    // A floor of 1 keeps n - 1 from wrapping around as an unsigned value.
    const size_t n = static_cast<size_t>(std::max<long long>(px.elements, 1));
    // The order x, slopes, intercepts is what ReadValuesText expects. Three breakpoints give 3 + 2
    // + 2 = 7 values.
    DecodeRead(*x, unit.data(), n, answer.values);
    DecodeRead(a, unit.data() + (a.field.offset - x->field.offset), n - 1, answer.values);
    DecodeRead(b, unit.data() + (b.field.offset - x->field.offset), n - 1, answer.values);
    return answer;
}

// An engine on one pipe version, keeping the account of its frames.
struct FrameReads::Engine {
    class Pipe : public ISPPipe {
      public:
        explicit Pipe(pipe_ver ver) : ver_(ver) {}
        int SetCpConfig(xo_cp_output) override { return 0; }
        int SetIspConfig(zel_output) override { return 0; }
        pipe_ver GetPipeVer() override { return ver_; }

      private:
        pipe_ver ver_;
    };
    Engine(const xo_binary_data* blob, int version, const OrlaZelRuntimeParams& rt)
        : pipe(static_cast<ISPPipe::pipe_ver>(version)), engine(&pipe, nullptr, blob, rt, 0, 0) {
        // The account is switched on before the first run because FrameReads::Read takes its
        // answers from it.
        engine.EnableAccount(true);
    }
    // The order of these two members matters: the engine is given the pipe's address, so the pipe
    // has to be built first and destroyed last.
    Pipe pipe;
    VelmoZelImpl engine;
};

// Three empty slots, one for each pipe version from 0 to 2. Engines are made on first use in Read,
// so the blob has to stay valid after this constructor returns.
FrameReads::FrameReads(const xo_binary_data* blob, int pipe_version)
    : blob_(blob), pipe_version_(pipe_version), engines_(3) {}

// Defaulted at this point because destroying the held engines needs the complete Engine type
// defined above.
FrameReads::~FrameReads() = default;

namespace {

// The first pipe version whose chain runs what runs on `pipes` (a chain of this library).
int FirstVersion(TunedPipes pipes) {
    // Version 1 is preferred, then 0, then 2. Video HDR rows match only when VELMOZEL_VEK is set;
    // otherwise the loop finds nothing and the answer falls back to 1.
    for (int v : {1, 0, 2})
        if (RunsOn(pipes, static_cast<ISPPipe::pipe_ver>(v)) &&
            (pipes != TunedPipes::kVideoHdr || VELMOZEL_VEK))
            return v;
    return 1;
}

}  // namespace

ReadAnswer FrameReads::Read(const TunedParamSpec& row, const OrlaZelRuntimeParams& rt) {
    ReadAnswer answer;
    // A requested version outside 0 to 2 leaves the choice to the row, so successive reads through
    // one object may run on different engines.
    const int version = pipe_version_ >= 0 && pipe_version_ <= 2 ? pipe_version_ : FirstVersion(row.pipes);
    std::unique_ptr<Engine>& e = engines_[static_cast<size_t>(version)];
    // An engine is kept for later calls, so its state carries over from one Read to the next. The
    // record passed here is the one of the first call, while Run receives the current one each
    // time.
    if (!e) e = std::make_unique<Engine>(blob_, version, rt);
    e->engine.Run(rt);
    const velmozel::FrameAccount* account = e->engine.Account();
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    // The account names rows by table index, and the pointer difference gives that index only if
    // `row` is an element of the table itself.
    const uint32_t index = static_cast<uint32_t>(&row - table);
    // A unit is read through its x row.
    const uint32_t x = row.role == TunedRole::kUnitSlopes       ? index - 1
                       : row.role == TunedRole::kUnitIntercepts ? index - 2
                                                                : index;
    // This answer stands if the frame's account has no entry for the row, or if there is no
    // account.
    answer.outcome = ReadOutcome::kNotOnPipe;
    for (size_t i = 0; account != nullptr && i < account->read_count; ++i) {
        const velmozel::AccountRead& r = account->reads[i];
        if (r.row != x) continue;
        answer.outcome = r.outcome;
        // The outcome is already copied, so a read that was not tuned still reports why, with no
        // values. The first matching entry decides, and later ones are not looked at.
        if (r.outcome != ReadOutcome::kTuned || r.written == nullptr) break;
        // The values as the field holds them where the read writes the field in its own width.
        auto as_field = [&](const TunedParamSpec& part, size_t from, size_t n) {
            for (size_t k = 0; k < n && from + k < r.written_count; ++k) {
                // The account holds widened integers, so each is turned back into bytes and
                // decoded alone by the field's rules. A written 65535 bound for an s16 field
                // through a plain two-byte read comes out as -1.
                const int64_t v = r.written[from + k];
                unsigned char bits[8];
                std::memcpy(bits, &v, sizeof bits);  // little-endian: the low bytes first
                std::vector<int64_t> one;
                DecodeRead(part, bits, 1, one);
                answer.values.push_back(one[0]);
            }
        };
        if (!r.unit) {
            as_field(table[x], 0, r.written_count);
        } else {
            // The parts lie back to back in `written`: for n = 3 the breakpoints start at 0, the
            // slopes at 3 and the intercepts at 5.
            const size_t n = static_cast<size_t>(r.elements);
            as_field(table[x], 0, n);
            as_field(UnitSlopesOf(table[x]), n, n - 1);
            as_field(UnitInterceptsOf(table[x]), 2 * n - 1, n - 1);
        }
        break;
    }
    return answer;
}

std::string ReadValuesText(const TunedParamSpec& row, const std::vector<int64_t>& values) {
    // Joins the half-open range [from, to) with spaces and stops at the end of `values`, so a
    // range past the end gives an empty or shortened text.
    auto join = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to && i < values.size(); ++i)
            text += (i == from ? "" : " ") + std::to_string(values[i]);
        return text;
    };
    if (row.role == TunedRole::kValue) return join(0, values.size());
    // n breakpoints, then n - 1 slopes and n - 1 intercepts.
    const size_t n = (values.size() + 2) / 3;
    return "x: " + join(0, n) + ", a: " + join(n, 2 * n - 1) + ", b: " + join(2 * n - 1, values.size());
}

std::string GageAxisName(const GageAxis& a) {
    const char* name = GageTypeName(a.type);
    // The fallback shows the gage's id, not its type, so an axis whose gage is absent from the
    // section can still be told apart.
    return name != nullptr ? name : "gage " + std::to_string(a.id);
}

nlohmann::ordered_json GageAxisJson(const GageAxis& a) {
    using OJson = nlohmann::ordered_json;
    const char* name = GageTypeName(a.type);
    // The type is written as a name if there is one, as null if it is negative because the section
    // lacks the gage, and otherwise as the bare number.
    return OJson{{"gage", a.id},
                 {"type", name != nullptr ? OJson(name)
                          : a.type < 0    ? OJson(nullptr)
                                          : OJson(a.type)},
                 {"nodes", a.nodes},
                 {"interpolation", a.linear ? "linear" : "nearest"}};
}

void StoredElements(const unsigned char* stored, size_t n, int out_type, int64_t* values) {
    const ElementType& type = ElementTypeOf(out_type);
    // The choice goes by the stored width, the one the bytes were laid out in, not by the type's
    // nominal width. Any width other than 1 or 2 is read as 4-byte elements.
    switch (type.store_width) {
        case 1:
            return type.is_signed ? ReadStored<int8_t>(stored, n, values)
                                  : ReadStored<uint8_t>(stored, n, values);
        case 2:
            return type.is_signed ? ReadStored<int16_t>(stored, n, values)
                                  : ReadStored<uint16_t>(stored, n, values);
        default:
            return type.is_signed ? ReadStored<int32_t>(stored, n, values)
                                  : ReadStored<uint32_t>(stored, n, values);
    }
}

}  // namespace velmozel::workbench
