// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the engine knows of its kernels, in one place.
//
// Two levels, one row each:
// - A tuned kernel reads the parameters of one tuning record (its block id). The rows of the tuned-reads
//   table (kernels/tuned_params.h) name it; the tools name it as its row does.
// - A kernel block computes one configuration record and publishes it in its slot of zel_output (the
//   video-HDR block in xo_cp_output). It runs the tuned kernels its row lists: the two YUV-P1 blocks run two,
//   the colour block its colour-space kernel, the AE statistics read the colour-space record.
//
// The block chain, the dumps, the record layouts, the tuning checker and the tools read these rows. Adding a
// kernel is its own .h/.cpp, its record in the public header (with its Blocks id and slot, which the format
// fixes), and a row here with its reads in the tuned-reads table. The row names what the record needs
// elsewhere: its place in the configuration storage, its field list (engine/record_layouts.cpp) and its
// dump entry (engine/dumps.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dumps.h"
#include "engine/record_layouts.h"
#include "kernels/tuned_params.h"
#include "velmozel/export.h"
#include "velmozel/types.h"

class VelmoZelBlock;
struct BlockChainContext;
struct ConfigStorage;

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
VELMOZEL_API const TunedKernel* FindTunedKernelOfBlock(int32_t block);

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

// A kernel block and the record it publishes.
struct KernelRecord {
    const char* slot;       // the slot: "lin", ..., "rgbir", and "vhdr" for the video-HDR record
    const char* type_name;  // the record's type
    size_t size;            // bytes of the record
    bool cp;                // published in xo_cp_output (else in zel_output)
    size_t place;           // byte offset of the slot's pointer in zel_output (or xo_cp_output)
    TunedPipes pipes;       // the pipe versions whose chain runs the block
    ZelDumpEntry dump;      // the record's place in the kernel-record image (the video-HDR image for vhdr)
    std::vector<TunedReader> readers;  // the tuned kernels the block runs
    velmozel::RecordFields (*fields)();
    // Creates the block over its record in the engine's storage; null when this library has no such block.
    std::unique_ptr<VelmoZelBlock> (*create)(const BlockChainContext& ctx);
    // The record in the engine's storage; null when this library has no such block.
    void* (*in_storage)(ConfigStorage& storage);
};

// Every kernel block, in the order the chain calls them. Of the two YUV-P1 blocks one runs, by pipe version.
VELMOZEL_API const std::vector<KernelRecord>& KernelRecords();

// The row of the record published in this slot ("lin", ..., "vhdr"), or null.
VELMOZEL_API const KernelRecord* FindKernelRecord(const std::string& slot);

// The pointer published in the slot of `record`.
VELMOZEL_API const void* Published(const KernelRecord& record, const zel_output& out, const xo_cp_output& cp);
