// SPDX-License-Identifier: Apache-2.0
#pragma once

// What every kernel block reads from its tuning record: one row per read, with the type the kernel evaluates
// the parameter as and the number of elements its destination holds. The kernels take the type and the size
// of each read from here (TunedRead), and the tuning checker tells from here which parameters of a tuning are
// read, by which kernel, and which of them cannot be used.

#include <cstddef>
#include <cstdint>

#include "interp/void_buffer.h"
#include "tuning/cpf.h"
#include "velmozel/export.h"

// The kernel block that performs a read. The AE statistics read the luma row of the colour-space record.
enum class TunedReader : uint8_t {
    kDpc,
    kLin,
    kAwb,
    kAf,
    kBnr,
    kAnr,
    kDm,
    kCsc,
    kAe,
    kYeeNr,
    kChNr,
    kXnr3,
    kTcc,
    kTnr3,
    kAwbFr,
    kIefd,
    kVhdr,
};

// What a read fills: a field or table, or one of the three parts of a configuration unit (breakpoints x,
// slopes a and intercepts b; a unit's destination holds `elements` breakpoints and one slope and intercept
// fewer).
enum class TunedRole : uint8_t { kValue, kUnitX, kUnitSlopes, kUnitIntercepts };

// Which pipes run the reading kernel.
enum class TunedPipes : uint8_t {
    kEvery,     // every pipe version
    kB0,        // pipe version 0 (the B0 form of the YUV-P1 group)
    kC0,        // pipe versions 1 and 2 (the C0 form of the YUV-P1 group)
    kVideoHdr,  // pipe version 2, libVelmoZelVek only
};

struct TunedParamSpec {
    TunedReader reader;
    Blocks block;
    int32_t param_id;
    Type type;         // the type the kernel evaluates the parameter as
    int32_t elements;  // elements the destination holds (for a unit: its breakpoints)
    TunedRole role;
    TunedPipes pipes;
    const char* field;  // the record field it fills
    // Set when the kernel recomputes the field after reading it, so that the tuned value never reaches the
    // record: what it is recomputed from.
    const char* recomputed_from;
};

// The whole table, ordered by reader and then parameter id.
VELMOZEL_API const TunedParamSpec* TunedParams(size_t& count);

// The row of `reader` for `param_id`, or null.
VELMOZEL_API const TunedParamSpec* FindTunedParam(TunedReader reader, int32_t param_id);

// Short name of a reader ("bnr", "ae", ...), as the tool names kernels.
VELMOZEL_API const char* TunedReaderName(TunedReader reader);

// Bytes of the destination of a read: `elements` (one fewer for slopes and intercepts) elements of the width
// the interpolation stores for the row's type.
VELMOZEL_API size_t TunedDestinationBytes(const TunedParamSpec& spec);

// Elements the destination of a read holds (one fewer than `elements` for slopes and intercepts).
VELMOZEL_API int32_t TunedDestinationElements(const TunedParamSpec& spec);

// The row a kernel reads parameter `param_id` through, into a destination of `dest_bytes` bytes. A kernel
// reads only what the table lists, into a destination of the table's size; debug builds assert both. A read
// the table does not list evaluates as an unsigned 32-bit value (never past the destination).
VELMOZEL_API TunedParamSpec TunedRead(TunedReader reader, int32_t param_id, size_t dest_bytes);
// The type of that row: what a frame asks of it at every read, from a table of one byte per parameter id
// (the ids a kernel reads share a cache line or two).
VELMOZEL_API Type TunedReadType(TunedReader reader, int32_t param_id, size_t dest_bytes);

// Short name of the kernel record with this block id (the name of its first reader: "csc" for block 22), or
// null when no kernel reads the block.
VELMOZEL_API const char* TunedBlockName(int32_t block);
