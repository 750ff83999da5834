#include "engine/block_chain.h"

#include "interp/velmozel_block.h"

// Pipe versions 1 and 2 use the C0 form of the YUV-P1 group; every other version, and a missing pipe, the B0
// form. Version 2 also has the video-HDR block (libVelmoZelVek).
static ISPPipe::pipe_ver PipeVersion(const zel_parameters& params) {
    return params.pipe != nullptr ? params.pipe->GetPipeVer() : ISPPipe::pipe_ver_b0;
}

std::vector<VelmoZelBlock*> CreateBlockChain(const BlockChainContext& ctx) {
    const ISPPipe::pipe_ver ver = PipeVersion(ctx.params);
    (void)ver;
    std::vector<VelmoZelBlock*> chain;
    // Call order:
    //   1 DPC, 2 OBG, 3 Lin, 4 ShadingCorrection, 5 AWBStats, 6 AFStats, 7 AEStats, 8 AWBFRStats, 9 BNR, 10
    //   ANR, 11 DM, 12 RBGpp, 13 YUV2, 14 XNR3, 15 RGBIR (Vek), 16 VHDR (Vek, version 2), 17 YUVP (versions
    //   1, 2) or YUV1, 18 TNR3.
    // Blocks join this chain as they are built.
    return chain;
}
