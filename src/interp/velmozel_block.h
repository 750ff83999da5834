// SPDX-License-Identifier: Apache-2.0
#pragma once

// Base of every kernel block: the per-frame tuning lookup and the tuned-field-with-default mechanism.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "interp/frame_context.h"
#include "interp/frame_recorder.h"
#include "interp/interp_machine.h"
#include "interp/void_buffer.h"
#include "tuning/cpf.h"
#include "velmozel/types.h"

class Zel_Defaults;

// Why a tuned read wrote its destination, or did not: the public enumeration, which the account of a frame
// reports (velmozel/frame_account.h), with its names.
using ReadOutcome = velmozel::ReadOutcome;
using velmozel::ReadOutcomeName;
using velmozel::ReadOutcomeText;
// The outcome of a read of a parameter with this fault (kTuned for kEvaluable).
ReadOutcome OutcomeOf(ParamFault fault);

// Storage for the copy of the engine context that each block call receives. Every call gets a fresh copy,
// copy-assigned into the same object: its vectors keep the capacity the first copy gave them, so after the
// first call no copy allocates.
class ContextCopy {
  public:
    const zel_parameters& Fresh(const zel_parameters& context) {
        copy_ = context;
        return copy_;
    }

  private:
    zel_parameters copy_;
};

// The gages of one domain of a section, as GetCurrentGage finds them: per axis (outer first, at most three)
// the type of the first gage with the axis's id, or null when the section has none or its type measures
// nothing. Looked up once, it gives the gage values of any frame without reading the tuning again.
struct DomainGages {
    int count = 0;  // axes of the domain (0 when the section has no domain with the id)
    GageType const* types[kMaxDomainGages] = {nullptr, nullptr, nullptr};

    static DomainGages Of(ISP const* isp, int domain_id);
    // Writes the frame's value of each axis whose gage has a type the runtime record gives (analog gain,
    // colour temperature, exposure time, total gain, or a constant); leaves the others as they are. Inline:
    // every tuned read of every frame asks for them.
    void Values(OrlaZelRuntimeParams const& rt, float* values) const {
        for (int j = 0; j < count; ++j)
            if (types[j] != nullptr) values[j] = ValueOf(*types[j], rt);
    }
    // The frame's value of axis j, or `otherwise` when the domain has no such axis or its gage has no
    // type: what Values writes into values[j] holding `otherwise`. It returns the value rather than storing
    // it, so that a caller comparing it with a kept value reads it from a register (a fresh store read
    // back at another width waits until the store completes).
    float Value(OrlaZelRuntimeParams const& rt, int j, float otherwise) const {
        return j < count && types[j] != nullptr ? ValueOf(*types[j], rt) : otherwise;
    }
    static float ValueOf(GageType const& type, OrlaZelRuntimeParams const& rt) {
        switch (type.source) {
            case GageSource::kAnalogGain:
                return rt.exposure ? rt.exposure->analog_gain : 1.0f;
            case GageSource::kColourTemperature:
                return rt.awb_results ? static_cast<float>(rt.awb_results->color_temperature) : 6500.0f;
            case GageSource::kExposureTime:
                return rt.exposure ? static_cast<float>(rt.exposure->exposure_time) : 1.0f;
            case GageSource::kTotalGain:
                return rt.exposure ? rt.exposure->analog_gain * rt.exposure->digital_gain : 1.0f;
            case GageSource::kConstant:
                return type.constant;
        }
        return 0.0f;
    }
};

class VELMOZEL_API VelmoZelBlock {
  public:
    virtual ~VelmoZelBlock();
    virtual void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           zel_output* out, xo_cp_output* cp) = 0;
    virtual void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                       zel_output* out, xo_cp_output* cp) = 0;

    // The engine's records now hold another engine's (the multi-pipe facade copied them over): a block that
    // keeps what it computed from its inputs computes it again at the next frame. Nothing by default.
    virtual void OnRecordsCopied() {}

    // 1 for frame use 1, else 0.
    static int CalcFrameUseInd(xo_ume_frame_use use);

    // Points the block at the context of its engine's calls (interp/frame_context.h), which outlives it. A
    // group hands it to its parts.
    virtual void UseFrame(const FrameContext& frame) { frame_ = &frame; }

    static ISP const* GetISP(xo_ume_frame_use use, CPFF const* cpff);
    static int GetDomainID(ISP const* isp, int domain_id);
    static RecordParam const* GetParamsFromRecord(ISP const** isp, Blocks block, int param_id);
    // The lookup with fall-back: the parameter in record `cpff_index` for the use, else in record 0 (with
    // record 0's machines). The machine column is the frame-use index of the use, so the machines always
    // belong to the section returned (frame use 3 reads section 0 with column 0).
    static RecordParam const* GetParam(xo_ume_frame_use use_ind, int cpff_index, Blocks block,
                                       std::vector<CPFF*> const& cpffs, int param_id,
                                       Array2DInterpMachine const& machines, ISP const** out_isp,
                                       InterpMachine const** out_machines);
    static bool GetCUParams(xo_ume_frame_use use_ind, int cpff_index, Blocks block,
                            std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                            Array2DInterpMachine const& machines, RecordParam const** px,
                            RecordParam const** pa, RecordParam const** pb, ISP const** out_isp,
                            InterpMachine const** out_machines);
    static void GetCurrentGage(ISP const* isp, OrlaZelRuntimeParams const& rt, int domain_id, float* values);

    // The verdict on a parameter's own fields: kNoData, kNoShape, kNoElements or kEvaluable. A description
    // of a parameter is judged by it too.
    static ParamFault DataFault(bool has_data, int32_t shape_rank, const void* shape);
    // The verdict on a parameter found for a read, with the section and machines the lookup gave, and a
    // destination of `out_bytes` bytes evaluated as `out_type`: kEvaluable exactly when CalcDomain
    // evaluates it.
    static ParamFault ReadFault(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                                Type out_type, size_t out_bytes);

    // Evaluates one parameter for this frame into `out`, which holds `out_bytes` bytes. False, with `out`
    // untouched, when nothing is evaluated: `out` is null or ReadFault is not kEvaluable.
    static bool CalcDomain(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                           OrlaZelRuntimeParams const& rt, Type out_type, void* out, size_t out_bytes);
    static bool CalcDomain(ISP const* isp, RecordParam const* param, InterpMachine const* machines,
                           float* gage_values, Type out_type, void* out, size_t out_bytes);
    // The machine CalcDomain interpolates `param` with, or null when CalcDomain gives false whatever the
    // gage values (every check of CalcDomain but the destination pointer).
    static InterpMachine const* DomainMachine(ISP const* isp, RecordParam const* param,
                                              InterpMachine const* machines, Type out_type, size_t out_bytes);

    // Evaluates one configuration unit (x points, slopes, intercepts) of `block` for this frame. The outputs
    // hold `x_count` x values and `x_count - 1` slopes and intercepts. A unit of n <= x_count points writes
    // the first n x values and n - 1 slopes and intercepts and leaves the rest; a one-point unit writes only
    // its x value. A unit of more points, one whose slopes or intercepts hold fewer than n - 1 elements per
    // node, or whose three parameters are not tabulated over one domain of one section, is treated as
    // missing. It evaluates every time: the reads of an engine's frame (TunedReads) replay what they kept
    // (interp/tuned_evaluations.h).
    static bool CalcCUDomain(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                             OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                             Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                             void* oa, void* ob, int x_count);

    // The tuned field with default: parameter `param_id` of `block`, looked up for the frame's tuning record
    // and frame-use index and evaluated at the frame's gage values into `out` (`out_bytes` bytes). Returns
    // false and leaves `out` untouched when the parameter is missing, its grid is invalid, or it holds more
    // elements than the destination; the caller then keeps the field's default. It evaluates every time, as
    // CalcCUDomain.
    static bool CalcTunedParam(Blocks block, std::vector<CPFF*> const& cpffs,
                               Array2DInterpMachine const& machines, int param_id,
                               OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                               size_t out_bytes);
    // The same, saying why: kTuned exactly when CalcTunedParam gives true.
    static ReadOutcome EvaluateTunedParam(Blocks block, std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, int param_id,
                                          OrlaZelRuntimeParams const& rt, int use_ind, Type out_type,
                                          void* out, size_t out_bytes);
    // CalcCUDomain saying why: kTuned exactly when CalcCUDomain gives true.
    static ReadOutcome EvaluateTunedUnit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a,
                                         int id_b, OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                                         Array2DInterpMachine const& machines, Type tx, Type ta, Type tb,
                                         void* ox, void* oa, void* ob, int x_count);

    // Typed form: `count` elements of T at `dst`.
    template <class T>
    static bool CalcTunedParam(Blocks block, std::vector<CPFF*> const& cpffs,
                               Array2DInterpMachine const& machines, int param_id,
                               OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, T* dst,
                               size_t count) {
        return CalcTunedParam(block, cpffs, machines, param_id, rt, use_ind, out_type,
                              static_cast<void*>(dst), count * sizeof(T));
    }

  protected:
    // The context of the call under way: what the kernel's reads use (TunedReads) and the account's
    // recorder, null without an account.
    const FrameContext& Frame() const { return *frame_; }
    FrameRecorder* Recorder() const { return frame_->recorder; }

    // Tells the account of the frame, when one is kept (velmozel/frame_account.h), that the kernel lacked
    // `need` for its record: the record is withheld (its slot null) or, with `withheld` false, fields of it
    // stay on their defaults or on what they held before.
    void Lacks(velmozel::KernelNeed need, bool withheld) const {
        if (frame_->recorder != nullptr) frame_->recorder->Lacks(need, withheld);
    }

  private:
    static const FrameContext kNoFrame;
    const FrameContext* frame_ = &kNoFrame;
};

// A change a kernel makes to its record after its reads, told to the account of the frame when one is kept:
// the fields of `region` (the kernel's record or a part of it) that differ between the construction and the
// destruction of this object are recorded with `cause` and `rule` (null: the rule of the field's row), and
// what it is computed from: the elements at `from` (in any record of the call) as they hold at the
// construction, and what the kernel's reads of the parameters `from_params` wrote. A computation (kComputed,
// kRecomputed) records every field of `region`, changed or not: a region computed is the fields the kernel
// computes there. `recorder` is the account of the call (VelmoZelBlock::Recorder), null without one: then it
// costs a branch.
class AccountedChange {
  public:
    template <class Region>
    AccountedChange(FrameRecorder* recorder, const Region& region, velmozel::ChangeCause cause,
                    const char* rule, std::initializer_list<const void*> from = {},
                    std::initializer_list<int> from_params = {})
        : AccountedChange(recorder, &region, sizeof(Region), cause, rule, from, from_params) {}
    // The same over the fields from `first` through `last` of one record.
    template <class First, class Last>
    static AccountedChange Fields(FrameRecorder* recorder, const First& first, const Last& last,
                                  velmozel::ChangeCause cause, const char* rule,
                                  std::initializer_list<const void*> from = {},
                                  std::initializer_list<int> from_params = {}) {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(&first);
        const unsigned char* end = reinterpret_cast<const unsigned char*>(&last) + sizeof(Last);
        return AccountedChange(recorder, begin, static_cast<size_t>(end - begin), cause, rule, from,
                               from_params);
    }
    // The same for a change the kernel computes apart from its record and writes at once: `before` is what
    // `region` would hold without it.
    template <class Region>
    AccountedChange(FrameRecorder* recorder, const Region& region, const Region& before,
                    velmozel::ChangeCause cause, const char* rule)
        : recorder_(recorder) {
        if (recorder_ != nullptr)
            recorder_->BeginChange(&region, sizeof(Region), cause, rule, nullptr, 0, nullptr, 0, &before);
    }
    ~AccountedChange() {
        if (recorder_ != nullptr) recorder_->EndChange();
    }
    AccountedChange(const AccountedChange&) = delete;
    AccountedChange& operator=(const AccountedChange&) = delete;

  private:
    AccountedChange(FrameRecorder* recorder, const void* region, size_t bytes, velmozel::ChangeCause cause,
                    const char* rule, std::initializer_list<const void*> from,
                    std::initializer_list<int> from_params)
        : recorder_(recorder) {
        if (recorder_ != nullptr)
            recorder_->BeginChange(region, bytes, cause, rule, from.begin(), from.size(), from_params.begin(),
                                   from_params.size());
    }

    FrameRecorder* recorder_;
};

// VelmoZelBlock::EvaluateTunedUnit.
ReadOutcome EvaluateCUDomain(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                             OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                             Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox,
                             void* oa, void* ob, int x_count);

// The evaluation of a unit already looked up (its three parameters, their section and machines) at the given
// gage values: the checks and the interpolation of EvaluateCUDomain.
ReadOutcome EvaluateCU(ISP const* isp, RecordParam const* px, RecordParam const* pa, RecordParam const* pb,
                       InterpMachine const* unit_machines, float* gage_values, Type tx, Type ta, Type tb,
                       void* ox, void* oa, void* ob, int x_count);

// The two parts of EvaluateCU. The checks, which do not depend on the gage values: kTuned when the unit can
// be evaluated into a destination of `x_count` breakpoints, else why not; and the machine of the unit's
// domain when it can, else null.
ReadOutcome UnitFault(ISP const* isp, RecordParam const* px, RecordParam const* pa, RecordParam const* pb,
                      InterpMachine const* unit_machines, int x_count);
InterpMachine const* UnitMachine(ISP const* isp, RecordParam const* px, RecordParam const* pa,
                                 RecordParam const* pb, InterpMachine const* unit_machines, int x_count);
// The interpolation at the gage values, over the machine UnitMachine gave.
bool InterpolateUnit(InterpMachine const& machine, RecordParam const* px, RecordParam const* pa,
                     RecordParam const* pb, float* gage_values, Type tx, Type ta, Type tb, void* ox, void* oa,
                     void* ob);
