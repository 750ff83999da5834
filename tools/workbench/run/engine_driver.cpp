// SPDX-License-Identifier: Apache-2.0
#include "run/engine_driver.h"

#include "engine/velmozel_impl.h"

namespace velmozel::workbench {

// Puts one engine and the two-pipe facade behind the same calls. A driver that Create returns
// holds either single_ or vek_, and the other methods choose between them by testing single_.
// Runtime records go in through Run and Reset; results are read back through Output and CpOutput,
// from the engine itself when there is one, or from the capturing pipe objects under the facade.
const char* LibraryName() {
    return VELMOZEL_VEK ? "vek" : "single";
}

// cmc_ points at this object's own members, which is why copying is deleted. Either setting alone
// is enough to make cmc() non-null.
Characterisation::Characterisation(const EngineSetup& setup) {
    if (setup.color_order) {
        general_.color_order = *setup.color_order;
        cmc_.cmc_general = &general_;
        present_ = true;
    }
    if (setup.saturation_levels) {
        for (size_t i = 0; i < 4; ++i) saturation_.saturation[i] = (*setup.saturation_levels)[i];
        cmc_.cmc_saturation_level = &saturation_;
        present_ = true;
    }
}

std::unique_ptr<EngineDriver> EngineDriver::Create(const EngineSetup& setup, int pipes,
                                                   const xo_binary_data* tuning,
                                                   const std::array<const OrlaZelRuntimeParams*, 2>& first,
                                                   std::string& error) {
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<EngineDriver> d(new EngineDriver());
    d->pipes_ = pipes;
    d->cmc_.reset(new Characterisation(setup));
    for (int k = 0; k < pipes; ++k) {
        // A pipe without a version gets no object. One engine is then created with a null pipe,
        // while the facade is refused below.
        if (setup.pipe_version[k])
            d->pipe_objects_[k].reset(
                new CapturingPipe(static_cast<ISPPipe::pipe_ver>(*setup.pipe_version[k])));
    }
    if (pipes == 1) {
        d->single_.reset(new VelmoZelImpl(d->pipe_objects_[0].get(), d->cmc_->cmc(), tuning, *first[0],
                                          setup.dump_id, setup.dump_every_frame));
        return d;
    }
#if VELMOZEL_VEK
    if (!d->pipe_objects_[0] || !d->pipe_objects_[1]) {
        error = "two pipes need a pipe version for both pipes (engine.pipe_version is null)";
        return nullptr;
    }
    ISPPipe* objects[2] = {d->pipe_objects_[0].get(), d->pipe_objects_[1].get()};
    d->vek_.reset(
        new Vek_Zel(objects, 2, d->cmc_->cmc(), tuning, *first[0], setup.dump_id, setup.dump_every_frame));
    return d;
#else
    (void)first;
    error = "two pipes need the Vek library (--library vek)";
    return nullptr;
#endif
}

// Defined here because unique_ptr needs the full VelmoZelImpl type to delete it. Members go in
// reverse order of declaration, so the engines are destroyed before the pipe objects and
// characterisation whose pointers they were given; keep that order in the class.
EngineDriver::~EngineDriver() = default;

std::optional<int32_t> EngineDriver::pipe_version(int pipe) const {
    if (!pipe_objects_[pipe]) return std::nullopt;
    return pipe_objects_[pipe]->GetPipeVer();
}

void EngineDriver::EnableAccount(bool on) {
    if (single_) {
        single_->EnableAccount(on);
        return;
    }
#if VELMOZEL_VEK
    for (int k = 0; k < pipes_; ++k) vek_->EnableAccount(k, on);
#endif
}

const velmozel::FrameAccount* EngineDriver::Account(int pipe) const {
    const velmozel::FrameAccount* account = nullptr;
    if (single_) {
        // A single engine serves pipe 0, so asking for pipe 1 gives null.
        account = pipe == 0 ? single_->Account() : nullptr;
    } else {
#if VELMOZEL_VEK
        account = vek_->Account(pipe);
#endif
    }
    // Before the first call after enabling there is nothing to account for.
    return account != nullptr && account->sequence > 0 ? account : nullptr;
}

void EngineDriver::Run(const std::array<const OrlaZelRuntimeParams*, 2>& rts) {
    if (single_) {
        single_->Run(*rts[0]);
        return;
    }
#if VELMOZEL_VEK
    // The facade takes a contiguous array, whereas the caller holds two separate pointers, so the
    // records are copied side by side.
    OrlaZelRuntimeParams records[2] = {*rts[0], *rts[1]};
    vek_->Run(records, 2);
#endif
}

void EngineDriver::Reset(const std::array<const OrlaZelRuntimeParams*, 2>& rts) {
    if (single_) {
        single_->Reset(*rts[0]);
        return;
    }
#if VELMOZEL_VEK
    // The facade resets every engine with one record.
    vek_->Reset(*rts[0]);
#endif
}

// With a single engine `pipe` is ignored. Under the facade it must be 0 or 1, and both objects
// exist because Create refuses two pipes otherwise. The reference is into the engine or pipe
// object, so copy the record if it must outlast the next call.
const zel_output& EngineDriver::Output(int pipe) const {
    if (single_) return single_->Output();
    return pipe_objects_[pipe]->output();
}

const xo_cp_output& EngineDriver::CpOutput(int pipe) const {
    if (single_) return single_->CpOutput();
    return pipe_objects_[pipe]->cp();
}

}  // namespace velmozel::workbench
