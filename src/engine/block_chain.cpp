// SPDX-License-Identifier: Apache-2.0
#include "engine/block_chain.h"

#include "interp/velmozel_block.h"
#include "kernels/bayer/anr.h"
#include "kernels/bayer/bnr.h"
#include "kernels/bayer/dm.h"
#include "kernels/bayer/dpc.h"
#include "kernels/bayer/lin.h"
#include "kernels/bayer/obg.h"
#include "kernels/bayer/rgbir.h"
#include "kernels/bayer/shading.h"
#include "kernels/bayer/vhdr.h"
#include "kernels/stats/ae_stats.h"
#include "kernels/stats/af_stats.h"
#include "kernels/stats/awb_fr_stats.h"
#include "kernels/stats/awb_stats.h"
#include "kernels/yuv/rgbpp.h"
#include "kernels/yuv/tnr3.h"
#include "kernels/yuv/xnr3.h"
#include "kernels/yuv/yuvp1_b0.h"
#include "kernels/yuv/yuvp1_c0.h"
#include "kernels/yuv/yuvp2.h"

// Pipe versions 1 and 2 use the C0 form of the YUV-P1 group; every other version, and a missing pipe, the B0
// form. Version 2 also has the video-HDR block (libVelmoZelVek).
static ISPPipe::pipe_ver PipeVersion(const zel_parameters& params) {
    return params.pipe != nullptr ? params.pipe->GetPipeVer() : ISPPipe::pipe_ver_b0;
}

std::vector<VelmoZelBlock*> CreateBlockChain(const BlockChainContext& ctx) {
    const ISPPipe::pipe_ver ver = PipeVersion(ctx.params);
    std::vector<VelmoZelBlock*> chain;
    chain.push_back(new VelmoZelDPC(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.dpc, &ctx.output));
    chain.push_back(new VelmoZelOBG(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.obgrid, &ctx.output));
    chain.push_back(new VelmoZelLin(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.lin, &ctx.output));
    chain.push_back(
        new VelmoZelShadingCorrection(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.shd, &ctx.output));
    chain.push_back(new VelmoZelAWBStats(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.awb, &ctx.output));
    chain.push_back(new VelmoZelAFStats(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.af, &ctx.output));
    chain.push_back(new VelmoZelAEStats(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.ae, &ctx.output));
    chain.push_back(
        new VelmoZelAWBFRStats(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.awb_fr, &ctx.output));
    chain.push_back(new VelmoZelBNR(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.bnr, &ctx.output));
    chain.push_back(new VelmoZelANR(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.anr, &ctx.output));
    chain.push_back(new VelmoZelDM(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.dm, &ctx.output));
    chain.push_back(new VelmoZelRBGpp(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.rgbpp, &ctx.output));
    chain.push_back(new VelmoZelYUV2(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.yuvp2, &ctx.output));
    chain.push_back(new VelmoZelXNR3(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.xnr3, &ctx.output));
#if VELMOZEL_VEK
    // 15: RGB-IR, always. 16: video HDR on pipe version 2; it also receives the CP output.
    chain.push_back(new Vek_Zel_RGBIR(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.rgbir, &ctx.output));
    if (ctx.params.pipe != nullptr && ver == ISPPipe::pipe_ver_c0_vhdr)
        chain.push_back(new Vek_Zel_VHDR(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.vhdr, &ctx.output,
                                         &ctx.cp_output));
#endif
    if (ver == ISPPipe::pipe_ver_c0 || ver == ISPPipe::pipe_ver_c0_vhdr)
        chain.push_back(
            new VelmoZelYUVP(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.yuvp1_c0, &ctx.output));
    else
        chain.push_back(
            new VelmoZelYUV1(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.yuvp1_b0, &ctx.output));
    chain.push_back(new VelmoZelTNR3(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.tnr3, &ctx.output));
    return chain;
}
