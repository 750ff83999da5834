// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine behind both facades: one instance per ISP pipe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/config_storage.h"
#include "engine/dumps.h"
#include "engine/frame_account.h"
#include "interp/tuned_evaluations.h"
#include "interp/velmozel_block.h"
#include "velmozel/frame_account.h"
#include "velmozel/types.h"

class VelmoZelBlock;
class Zel_Defaults;
class ULL2_CPFParser;
struct KernelRecord;

class VELMOZEL_API VelmoZelImpl {
  public:
    VelmoZelImpl(ISPPipe* pipe, const xo_cmc_t* cmc, const xo_binary_data* tuning, OrlaZelRuntimeParams rt,
                 unsigned dump_id, int dump_every_frame);
    ~VelmoZelImpl();
    VelmoZelImpl(const VelmoZelImpl&) = delete;
    VelmoZelImpl& operator=(const VelmoZelImpl&) = delete;

    // Computes every kernel record for one frame and hands them over.
    void Run(OrlaZelRuntimeParams rt);
    // Returns every block to its static configuration for `rt` and hands the records over.
    void Reset(OrlaZelRuntimeParams rt);
    // Appends `block` to the chain.
    void AddBlock(std::unique_ptr<VelmoZelBlock> block);
    // Clears the output slots and the CP output pointer. The tuning copy, which the tuning records read
    // from it point into, stays.
    void InitOutputStruct();

    // Tuning: copies the container and reads every CPF record of it.
    bool ReadCpffFromUmeb(const xo_binary_data* tuning);
    bool ReadCpffFromFile(std::string path);
    std::unique_ptr<InterpMachine[]> InitDomainList(const CPFF* cpff, xo_ume_frame_use use, int& count);

    // What the multi-pipe facade and the tools look at.
    const zel_parameters& Params() const { return params_; }
    const zel_output& Output() const { return output_; }
    zel_output& Output() { return output_; }
    const xo_cp_output& CpOutput() const { return cp_output_; }
    // Every record the blocks write, handed over or not.
    const ConfigStorage& Storage() const { return storage_; }
    ISPPipe* Pipe() const { return params_.pipe; }

    // The multi-pipe facade copied another engine's records into this one's: blocks that cache what they
    // computed from their inputs must recompute at the next frame.
    void OnMainConfigCopied();

    // The account of each call (velmozel/frame_account.h): enabling reserves its room, disabling frees it.
    void EnableAccount(bool on);
    // The account of the last call since it was enabled; null while it is off.
    const velmozel::FrameAccount* Account() const { return account_on_ ? &account_.Account() : nullptr; }
    // The records of `slots` are about to be changed after this engine's call by its caller (the multi-pipe
    // facade): with the account on, what changes in them until AccountAfterCallEnd is recorded in the
    // account of the call, with `cause` and `rule`.
    void AccountAfterCallBegin(const char* const* slots, size_t count, velmozel::ChangeCause cause,
                               const char* rule);
    void AccountAfterCallEnd();

  private:
    void CreateBlocks(const OrlaZelRuntimeParams& rt, const xo_binary_data* tuning);
    void PlanStatisticsGrids(const OrlaZelRuntimeParams& rt);
    void RunUll2Step(const OrlaZelRuntimeParams& rt);
    void WriteDumps(const OrlaZelRuntimeParams& rt);
    void StoreMachineCell(size_t row, size_t column, std::unique_ptr<InterpMachine[]> machines, int count);
    // `call` for every block of the chain, in order; with the account on, each inside its kernel's part of
    // it.
    template <class Call>
    void CallBlocks(Call call);
    void FreeTuning();

    zel_parameters params_;
    // The copy of params_ each block call receives.
    ContextCopy call_context_;
    ConfigStorage storage_;
    [[maybe_unused]] std::unique_ptr<ULL2_CPFParser> ull2_;  // created in libVelmoZelVek only
    std::unique_ptr<Zel_Defaults> defaults_;
    std::vector<std::unique_ptr<VelmoZelBlock>> blocks_;
    zel_output output_{};
    xo_cp_output cp_output_{};
    DumpRing ring_;
    DumpFailureLog dump_failures_;  // kept across Reset: each kind is reported once per engine
    int32_t dump_every_frame_ = 0;
    std::unique_ptr<char[]> tuning_copy_;
    // The machine arrays the cells of params_.machines point to.
    std::vector<std::unique_ptr<InterpMachine[]>> machine_arrays_;
    // What the blocks evaluated of the tuning at the last frame (interp/tuned_evaluations.h).
    TunedEvaluations evaluations_;
    // What each call hands the blocks (interp/frame_context.h): the evaluations during a Run, the account
    // during a call with it on.
    FrameContext frame_;
    // The kernel-table row of each block, and the account of the calls when it is on.
    std::vector<const KernelRecord*> block_rows_;
    EngineAccount account_;
    bool account_on_ = false;
    int32_t pipe_version_ = -1;  // the pipe's, as the account tells it
};
