// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the engine knows of its kernels, in one place.
//
// Two levels, one row each:
// - A tuned kernel reads the parameters of one tuning record (its block id). Its row lies below the engine,
//   with the kernels (kernels/tuned_kernels.h): the rows of the tuned-reads table (kernels/tuned_params.h)
//   name it; the tools name it as its row does.
// - A kernel block computes one configuration record and publishes it in its slot of zel_output (the
//   video-HDR block in xo_cp_output). It runs the tuned kernels its row lists: the two YUV-P1 blocks run two,
//   the colour block its colour-space kernel, the AE statistics read the colour-space record.
//
// The block chain, the dumps, the record layouts, the tuning checker and the tools read these rows. Adding a
// kernel is its own .h/.cpp, its record in the public header (with its Blocks id and slot, which the format
// fixes), and a row here; a kernel that reads tuning adds its tuned-kernel row and its reads in the
// tuned-reads table. The row here names what the record needs elsewhere: its place in the configuration
// storage, its field list with the fields' shapes (engine/record_layouts.cpp) and its dump entry
// (engine/dumps.h); it states what the record reads beyond a runtime dump (replay names what it lacked) and
// the copy the block keeps (the benchmark's memory floor).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dumps.h"
#include "engine/record_layouts.h"
#include "kernels/tuned_kernels.h"
#include "kernels/tuned_params.h"
#include "velmozel/types.h"

class VelmoZelBlock;
struct BlockChainContext;
struct ConfigStorage;

// What a block's record is computed from beyond the runtime record a runtime dump holds (bits of
// KernelRecord::inputs).
enum BlockInput : unsigned {
    kBlockInputCharacterisation = 1,  // the characterisation record
    kBlockInputUll2Flag = 2,          // ull2_enable (libVelmoZelVek only)
    kBlockInputDefects = 4,           // the static defect list
    kBlockInputLinearGamma = 8,       // linear_gamma
    kBlockInputToneMap = 16,          // the tone-map curve
    kBlockInputCopyFlag = 32,         // copy_main_config of the second pipe
    kBlockInputFirstPipeCopy = 64,    // the first pipe's records, which the facade copies into the second's
    kBlockInputFirstPipeVhdr = 128,   // the first pipe's video-HDR record, whose exposure the facade pairs
};

// The private copy a block keeps of the record it publishes: the whole record, some parts of it, or none.
struct KeptCopy {
    bool whole;
    size_t parts;  // bytes of the parts kept when not whole
};

// A kernel block and the record it publishes.
struct KernelRecord {
    const char* slot;       // the slot: "lin", ..., "rgbir", and "vhdr" for the video-HDR record
    const char* type_name;  // the record's type
    size_t size;            // bytes of the record
    bool cp;                // published in xo_cp_output (else in zel_output)
    size_t place;           // byte offset of the slot's pointer in zel_output (or xo_cp_output)
    TunedPipes pipes;       // the pipe versions whose chain runs the block
    ZelDumpEntry dump;      // the record's place in the kernel-record image (the video-HDR image for vhdr)
    unsigned inputs;        // what the record is computed from beyond a runtime dump (BlockInput bits)
    size_t kept;            // bytes of the private copy the block keeps of the record (KeptCopy)
    std::vector<TunedReader> readers;  // the tuned kernels the block runs
    velmozel::RecordFields (*fields)();
    // Creates the block over its record in the engine's storage; null when this library has no such block.
    std::unique_ptr<VelmoZelBlock> (*create)(const BlockChainContext& ctx);
    // The record in the engine's storage; null when this library has no such block.
    void* (*in_storage)(ConfigStorage& storage);
};

// Every kernel block, in the order the chain calls them. Of the two YUV-P1 blocks one runs, by pipe version.
const std::vector<KernelRecord>& KernelRecords();

// The row of the record published in this slot ("lin", ..., "vhdr"), or null.
const KernelRecord* FindKernelRecord(const std::string& slot);

// The pointer published in the slot of `record`.
const void* Published(const KernelRecord& record, const zel_output& out, const xo_cp_output& cp);
