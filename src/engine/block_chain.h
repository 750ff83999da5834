// SPDX-License-Identifier: Apache-2.0
#pragma once

// The kernel blocks of an engine, created in their fixed call order.

#include <memory>
#include <vector>

#include "engine/config_storage.h"
#include "velmozel/types.h"

class VelmoZelBlock;
class Zel_Defaults;
struct KernelRecord;

struct BlockChainContext {
    const zel_parameters& params;
    const OrlaZelRuntimeParams& rt;
    Zel_Defaults& defaults;
    ConfigStorage& storage;
    zel_output& output;
    xo_cp_output& cp_output;
};

// Creates every block of the chain in call order, as the kernel table lists them for the pipe version. Each
// block is created with a fresh copy of the context and resets itself, publishing its slot. `rows` receives
// the kernel-table row of each block, in the same order.
std::vector<std::unique_ptr<VelmoZelBlock>> CreateBlockChain(const BlockChainContext& ctx,
                                                             std::vector<const KernelRecord*>& rows);
// The pipe version whose chain an engine with this context runs: the pipe's, or 0 without a pipe object.
ISPPipe::pipe_ver ChainPipeVersion(const zel_parameters& params);
