// SPDX-License-Identifier: Apache-2.0
#include "engine/block_chain.h"

#include "engine/kernel_table.h"
#include "interp/velmozel_block.h"

// A missing pipe runs the chain of pipe version 0.
ISPPipe::pipe_ver ChainPipeVersion(const zel_parameters& params) {
    return params.pipe != nullptr ? params.pipe->GetPipeVer() : ISPPipe::pipe_ver_b0;
}

std::vector<std::unique_ptr<VelmoZelBlock>> CreateBlockChain(const BlockChainContext& ctx,
                                                             std::vector<const KernelRecord*>& rows) {
    const ISPPipe::pipe_ver ver = ChainPipeVersion(ctx.params);
    std::vector<std::unique_ptr<VelmoZelBlock>> chain;
    // Rows left from an earlier call would shift the indexes, so that rows[i] no longer described
    // chain[i].
    rows.clear();
    for (const KernelRecord& row : KernelRecords()) {
        // A row without a create function adds neither a block nor an entry in `rows`.
        if (row.create != nullptr && RunsOn(row.pipes, ver)) {
            chain.push_back(row.create(ctx));
            // Stores the address of the table's own element, so `row` must stay a reference; a
            // copy would leave a dangling pointer.
            rows.push_back(&row);
        }
    }
    return chain;
}
