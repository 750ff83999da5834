// SPDX-License-Identifier: Apache-2.0
#include "engine/velmozel_impl.h"

#include <cstring>

#include "defaults/zel_defaults.h"
#include "engine/block_chain.h"
#include "engine/dumps.h"
#include "engine/engine_log.h"
#include "engine/grid_planning.h"
#include "interp/init_domain_list.h"
#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"
#include "kernels/tuned_params.h"
#include "tuning/container.h"
#include "tuning/ull2_parser.h"

namespace {

// The statistics grid of a record, narrowed from the planner's 16-bit results.
template <class Record>
void WriteGrid(Record& r, uint16_t gw, uint16_t gh, uint16_t bw, uint16_t bh, uint16_t xs, uint16_t ys) {
    r.grid_width = static_cast<uint8_t>(gw);
    r.grid_height = static_cast<uint8_t>(gh);
    r.block_width_log2 = static_cast<uint8_t>(bw);
    r.block_height_log2 = static_cast<uint8_t>(bh);
    r.x_start = xs;
    r.y_start = ys;
}

}  // namespace

VelmoZelImpl::VelmoZelImpl(ISPPipe* pipe, const xo_cmc_t* cmc, const xo_binary_data* tuning,
                           OrlaZelRuntimeParams rt, unsigned dump_id, int dump_every_frame) {
    // 1. Context: no tuning records; one empty machine cell; ten zero count cells.
    params_.machines.count = 0;
    params_.machines.columns = 2;
    params_.machines.cells.assign(1, nullptr);
    params_.domain_counts.count = 0;
    params_.domain_counts.columns = 2;
    params_.domain_counts.reserved = 0;
    params_.domain_counts.cells.assign(10, 0);

    // 2. Built-in defaults.
    defaults_ = std::make_unique<Zel_Defaults>();

    // 3. Empty chain and outputs.
    blocks_.clear();
    InitOutputStruct();

    // 4. Tuning: a missing or unreadable blob leaves the engine on defaults.
    const bool tuning_read = tuning != nullptr && ReadCpffFromUmeb(tuning);
    if (!tuning_read) params_.cpffs.clear();
    LogTuningVerdict(tuning, tuning_read);

    // 5. Identity of this engine.
    params_.dump_id = dump_id;
    params_.cmc = cmc;
    params_.pipe = pipe;
    dump_every_frame_ = dump_every_frame;
    params_.af_awb_grid_valid = false;
    params_.awb_fr_grid_valid = false;
    params_.ae_grid_valid = false;

    // 6. One machine array per tuning record and frame-use index.
    if (params_.cpffs.empty()) {
        StoreMachineCell(0, 0, nullptr, 0);
        StoreMachineCell(0, 1, nullptr, 0);
    } else {
        for (size_t i = 0; i < params_.cpffs.size(); ++i) {
            for (int use = 0; use < 2; ++use) {
                int count = 0;
                std::unique_ptr<InterpMachine[]> machines =
                    InitDomainList(params_.cpffs[i], static_cast<xo_ume_frame_use>(use), count);
                StoreMachineCell(i, static_cast<size_t>(use), std::move(machines), count);
            }
        }
    }

    // Room for what the blocks evaluate of the tuning, reserved now so that no frame allocates: every read
    // the kernels make, for either frame use.
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    size_t reads = 0;
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        // The three parts of a configuration unit are one read.
        if (table[i].role == TunedRole::kValue || table[i].role == TunedRole::kUnitX) ++reads;
        bytes += TunedDestinationBytes(table[i]);
    }
    evaluations_.Reserve(2 * reads, 2 * bytes);
    // And for the brackets of every domain, one per interpolation machine.
    size_t domains = 0;
    for (const auto machines : params_.domain_counts.cells)
        if (machines > 0) domains += static_cast<size_t>(machines);
    evaluations_.ReserveDomains(domains);

    // 7. Zero-filled configuration storage.
    std::memset(static_cast<void*>(&storage_), 0, sizeof(storage_));

    // 8. The block chain, each block resetting itself as it is created.
    CreateBlocks(rt, tuning);

    // 9. Plan the grids and reset the whole chain.
    Reset(rt);
}

VelmoZelImpl::~VelmoZelImpl() {
    blocks_.clear();
    FreeTuning();
    ull2_.reset();
    params_.machines.cells.clear();
    params_.machines.count = 0;
    machine_arrays_.clear();
    params_.cpffs.clear();
    defaults_.reset();
}

void VelmoZelImpl::StoreMachineCell(size_t row, size_t column, std::unique_ptr<InterpMachine[]> machines,
                                    int count) {
    const size_t index = row * 2 + column;
    auto& cells = params_.machines.cells;
    if (index >= cells.size()) cells.resize((row + 1) * 2, nullptr);
    cells[index] = machines.get();
    if (machines != nullptr) machine_arrays_.push_back(std::move(machines));
    params_.machines.count += 1;

    auto& counts = params_.domain_counts.cells;
    if (index >= counts.size()) counts.resize((row + 1) * 2, 0);
    counts[index] = count;
    params_.domain_counts.count += 1;
}

void VelmoZelImpl::FreeTuning() {
    tuning_copy_.reset();
}

void VelmoZelImpl::InitOutputStruct() {
    output_ = zel_output{};
    cp_output_.vhdr = nullptr;
}

bool VelmoZelImpl::ReadCpffFromUmeb(const xo_binary_data* tuning) {
    if (tuning == nullptr || tuning->data == nullptr || tuning->size == 0) return false;
    FreeTuning();
    tuning_copy_ = std::make_unique<char[]>(tuning->size);
    std::memcpy(tuning_copy_.get(), tuning->data, tuning->size);
    params_.cpffs.clear();
    return ReadCpffContainer(tuning_copy_.get(), tuning->size, params_.cpffs);
}

bool VelmoZelImpl::ReadCpffFromFile(std::string path) {
    std::vector<char> bytes;
    if (!ReadFileBytes(path, bytes) || bytes.empty()) return false;
    FreeTuning();
    tuning_copy_ = std::make_unique<char[]>(bytes.size());
    std::memcpy(tuning_copy_.get(), bytes.data(), bytes.size());
    params_.cpffs.clear();
    return ReadCpffContainer(tuning_copy_.get(), bytes.size(), params_.cpffs);
}

std::unique_ptr<InterpMachine[]> VelmoZelImpl::InitDomainList(const CPFF* cpff, xo_ume_frame_use use,
                                                              int& count) {
    return ::InitDomainList(cpff, use, count);
}

void VelmoZelImpl::CreateBlocks(const OrlaZelRuntimeParams& rt, const xo_binary_data* tuning) {
#if VELMOZEL_VEK
    // The low-light tuning parser exists whatever the pipe version, also without tuning.
    ull2_ = std::make_unique<ULL2_CPFParser>(tuning);
    LogLowLightTable(*ull2_, tuning);
#else
    (void)tuning;
#endif
    const BlockChainContext ctx{params_, rt, *defaults_, storage_, output_, cp_output_};
    blocks_ = CreateBlockChain(ctx, block_rows_);
    for (const auto& block : blocks_) block->UseFrame(frame_);
    pipe_version_ = params_.pipe != nullptr ? static_cast<int32_t>(params_.pipe->GetPipeVer()) : -1;
}

void VelmoZelImpl::AddBlock(std::unique_ptr<VelmoZelBlock> block) {
    block->UseFrame(frame_);
    blocks_.push_back(std::move(block));
}

void VelmoZelImpl::PlanStatisticsGrids(const OrlaZelRuntimeParams& rt) {
    uint16_t af[6] = {};
    uint16_t awb[6] = {};
    params_.af_awb_grid_valid = CalcAfRbgGridFromRes_AF_WA(rt, af[0], af[1], af[2], af[3], awb[0], awb[1],
                                                           awb[2], awb[3], af[4], af[5], awb[4], awb[5]);
    if (params_.af_awb_grid_valid) {
        WriteGrid(storage_.af, af[0], af[1], af[2], af[3], af[4], af[5]);
        WriteGrid(storage_.awb, awb[0], awb[1], awb[2], awb[3], awb[4], awb[5]);
    }

    uint16_t g[6] = {};
    params_.awb_fr_grid_valid =
        CalcGridFromResolution(rt, 10, 2, 16, 32, 16, 24, 3, 7, 3, 7, g[0], g[1], g[2], g[3], g[4], g[5]);
    if (params_.awb_fr_grid_valid) WriteGrid(storage_.awb_fr, g[0], g[1], g[2], g[3], g[4], g[5]);

    uint16_t e[6] = {};
    params_.ae_grid_valid =
        CalcGridFromResolution(rt, 0, 0, 16, 32, 16, 24, 3, 7, 3, 7, e[0], e[1], e[2], e[3], e[4], e[5]);
    if (params_.ae_grid_valid) WriteGrid(storage_.ae, e[0], e[1], e[2], e[3], e[4], e[5]);
}

void VelmoZelImpl::RunUll2Step(const OrlaZelRuntimeParams& rt) {
#if VELMOZEL_VEK
    if (rt.ull2_enable != 0 && ull2_ != nullptr) {
        // Without an exposure the frame counts as a failed interpolation: the blocks stay unscaled.
        if (rt.exposure == nullptr) {
            params_.ull2_valid = false;
            return;
        }
        const float gain = rt.exposure->analog_gain * rt.exposure->digital_gain;
        xo_cp_cpf_ull2_tuning_parameters t{};
        const int result = ull2_->InterpolateTuning(gain, t);
        params_.ull2_valid = (result == 0);
        params_.ull2_denoise_a = static_cast<float>(t.tuning[5]) * 0.0078125f;
        params_.ull2_denoise_b = static_cast<float>(t.tuning[4]) * 0.0078125f;
        if (account_on_)
            account_.SetLowLight(velmozel::AccountLowLight{true, params_.ull2_valid, gain,
                                                           params_.ull2_denoise_a, params_.ull2_denoise_b});
        return;
    }
#else
    (void)rt;
#endif
    params_.ull2_valid = false;
}

template <class Call>
void VelmoZelImpl::CallBlocks(Call call) {
    if (!account_on_) {
        for (const auto& block : blocks_) call(*block);
        return;
    }
    // The reads and the blocks write into the account as they go, each block into its kernel's part.
    frame_.recorder = &account_;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        account_.BeginBlock(i);
        call(*blocks_[i]);
        account_.EndBlock(i, output_, cp_output_);
    }
    frame_.recorder = nullptr;
}

void VelmoZelImpl::Run(OrlaZelRuntimeParams rt) {
    if (account_on_)
        account_.BeginCall(velmozel::AccountCall::kRun, rt, pipe_version_,
                           static_cast<uint32_t>(params_.cpffs.size()));
    PlanStatisticsGrids(rt);
    RunUll2Step(rt);
    // Every block receives its own fresh copy of the context, in storage the engine keeps. Tuned parameters
    // whose gage values are those of their last evaluation take the values it gave.
    evaluations_.BeginFrame();
    frame_.kept = &evaluations_;
    CallBlocks([&](VelmoZelBlock& block) {
        block.Configure(call_context_.Fresh(params_), rt, *defaults_, &output_, &cp_output_);
    });
    frame_.kept = nullptr;
    if (params_.pipe != nullptr) {
        params_.pipe->SetIspConfig(output_);
        params_.pipe->SetCpConfig(cp_output_);
    }
    WriteDumps(rt);
}

void VelmoZelImpl::Reset(OrlaZelRuntimeParams rt) {
    LogReset(rt);
    if (account_on_)
        account_.BeginCall(velmozel::AccountCall::kReset, rt, pipe_version_,
                           static_cast<uint32_t>(params_.cpffs.size()));
    PlanStatisticsGrids(rt);
    CallBlocks([&](VelmoZelBlock& block) {
        block.Reset(call_context_.Fresh(params_), rt, *defaults_, &output_, &cp_output_);
    });
    ring_.Reset();
    if (params_.pipe != nullptr) params_.pipe->SetIspConfig(output_);
}

void VelmoZelImpl::WriteDumps(const OrlaZelRuntimeParams& rt) {
    DumpAfterRun(ring_, dump_failures_, params_.dump_id, dump_every_frame_, params_.pipe, rt, output_,
                 cp_output_, kZelDumpPrefix);
}

void VelmoZelImpl::OnMainConfigCopied() {
    // The lens-shading tables, say, now hold another pipe's grids: the next frame with grids recomputes them.
    for (const auto& block : blocks_) block->OnRecordsCopied();
}

void VelmoZelImpl::EnableAccount(bool on) {
    if (on == account_on_) return;
    if (on)
        account_.Enable(block_rows_, storage_);
    else
        account_.Disable();
    account_on_ = on;
}

void VelmoZelImpl::AccountAfterCallBegin(const char* const* slots, size_t count, velmozel::ChangeCause cause,
                                         const char* rule) {
    if (account_on_) account_.BeginAfterChain(slots, count, cause, rule);
}

void VelmoZelImpl::AccountAfterCallEnd() {
    if (account_on_) account_.EndAfterChain();
}
