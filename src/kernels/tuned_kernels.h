// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuned kernels: one row per reader of a tuning record (TunedReader), with its name, the block id of the
// record it reads and the pipes whose chain runs it. The rows of the tuned-reads table
// (kernels/tuned_params.h) name their reader; the kernel-record table (engine/kernel_table.h) lists the
// readers each block runs.

#include <cstddef>
#include <cstdint>

#include "kernels/tuned_params.h"
#include "velmozel/types.h"

// A tuned kernel: a reader of one tuning record.
struct TunedKernel {
    TunedReader reader;
    const char* name;  // "bnr", "ae", ...
    Blocks block;      // the tuning record it reads
    TunedPipes pipes;  // the pipe versions whose chain runs it
};

// Every tuned kernel, in TunedReader order.
inline constexpr TunedKernel kTunedKernels[] = {
    {TunedReader::kDpc, "dpc", Blocks_DPC, TunedPipes::kEvery},
    {TunedReader::kLin, "lin", Blocks_LIN, TunedPipes::kEvery},
    {TunedReader::kAwb, "awb", Blocks_AWB, TunedPipes::kEvery},
    {TunedReader::kAf, "af", Blocks_AF, TunedPipes::kEvery},
    {TunedReader::kBnr, "bnr", Blocks_BNR, TunedPipes::kEvery},
    {TunedReader::kAnr, "anr", Blocks_ANR, TunedPipes::kEvery},
    {TunedReader::kDm, "dm", Blocks_DM, TunedPipes::kEvery},
    {TunedReader::kCsc, "csc", Blocks_CSC, TunedPipes::kEvery},
    {TunedReader::kAe, "ae", Blocks_CSC, TunedPipes::kEvery},
    {TunedReader::kYeeNr, "yeenr", Blocks_YEENR, TunedPipes::kB0},
    {TunedReader::kChNr, "chnr", Blocks_CHNR, TunedPipes::kEvery},
    {TunedReader::kXnr3, "xnr3", Blocks_XNR3, TunedPipes::kEvery},
    {TunedReader::kTcc, "tcc", Blocks_TCC, TunedPipes::kEvery},
    {TunedReader::kTnr3, "tnr3", Blocks_TNR3, TunedPipes::kEvery},
    {TunedReader::kAwbFr, "awb_fr", Blocks_AWB_FR, TunedPipes::kEvery},
    {TunedReader::kIefd, "iefd", Blocks_IEFD, TunedPipes::kC0},
    {TunedReader::kVhdr, "vhdr", Blocks_VHDR, TunedPipes::kVideoHdr},
};
inline constexpr size_t kTunedKernelCount = sizeof(kTunedKernels) / sizeof(kTunedKernels[0]);

constexpr bool TunedKernelsInReaderOrder() {
    for (size_t i = 0; i < kTunedKernelCount; ++i) {
        if (static_cast<size_t>(kTunedKernels[i].reader) != i) return false;
    }
    return true;
}
static_assert(TunedKernelsInReaderOrder(), "row i of kTunedKernels is TunedReader i");

// The row of a tuned kernel.
constexpr const TunedKernel& TunedKernelOf(TunedReader reader) {
    return kTunedKernels[static_cast<size_t>(reader)];
}

// The first tuned kernel reading this block id ("csc" for block 22), or null when none reads it.
const TunedKernel* FindTunedKernelOfBlock(int32_t block);

// Whether a chain of pipe version `ver` runs what runs on `pipes`. Versions 1 and 2 run the C0 form of the
// YUV-P1 group, every other version the B0 form; version 2 also runs the video-HDR block.
constexpr bool RunsOn(TunedPipes pipes, ISPPipe::pipe_ver ver) {
    switch (pipes) {
        case TunedPipes::kEvery:
            return true;
        case TunedPipes::kB0:
            return ver != ISPPipe::pipe_ver_c0 && ver != ISPPipe::pipe_ver_c0_vhdr;
        case TunedPipes::kC0:
            return ver == ISPPipe::pipe_ver_c0 || ver == ISPPipe::pipe_ver_c0_vhdr;
        case TunedPipes::kVideoHdr:
            return ver == ISPPipe::pipe_ver_c0_vhdr;
    }
    return false;
}
