// SPDX-License-Identifier: Apache-2.0
#pragma once

// What every kernel block reads from its tuning record: one row per read. A row is the read itself: the
// parameter, the type the kernel evaluates it as, the record field it fills (resolved by the compiler from
// the record type, as the record layouts are), its gate, the pipes that run it, and what the kernel does with
// the value. The kernels run their plain rows through the block base (TunedReads::Plain) and
// read the others by hand through the same read (TunedReads::Read); the tuning checker, the tools and the
// bindings read the same rows to say what the engine does with a tuned parameter.

#include <cstddef>
#include <cstdint>

#include "interp/void_buffer.h"
#include "kernels/record_field.h"
#include "tuning/cpf.h"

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
// fewer). The three rows of a unit follow each other, x first; the unit is read as one, through its x row.
enum class TunedRole : uint8_t { kValue, kUnitX, kUnitSlopes, kUnitIntercepts };

// Which pipes run the reading kernel.
enum class TunedPipes : uint8_t {
    kEvery,     // every pipe version
    kB0,        // pipe version 0 (the B0 form of the YUV-P1 group)
    kC0,        // pipe versions 1 and 2 (the C0 form of the YUV-P1 group)
    kVideoHdr,  // pipe version 2, libVelmoZelVek only
};

// How the kernel makes the read.
enum class TunedHow : uint8_t {
    kPlain,    // from the row (TunedReads::Plain): the tuned value into the field, else the default's field
    kSpecial,  // by the kernel's own code, through the same read: an order, a destination or arithmetic of
               // its own (`computes` says what)
};

// What the field holds where a plain read does not write it.
enum class TunedFallback : uint8_t {
    kDefault,      // nothing read: the default record's field; elements a shorter parameter does not reach
                   // keep what they held
    kOverDefault,  // the field starts from the default record's field and the read writes over it
    kKeep,         // nothing read: the field keeps what it holds
};

// What becomes of the value read.
enum class TunedUse : uint8_t {
    kAsRead,      // the field holds it
    kComputed,    // the kernel computes the field from it, or other fields (`computes` says what)
    kRecomputed,  // the kernel overwrites the field from something else (`computes`): the tuned value never
                  // reaches the record
};

struct TunedParamSpec {
    TunedReader reader;
    Blocks block;
    int32_t param_id;
    Type type;         // the type the kernel evaluates the parameter as
    int32_t elements;  // elements the read takes (for a unit: its breakpoints)
    TunedRole role;
    TunedPipes pipes;
    // The record field it fills: `name` is its path in the field list of the published record
    // (kernels/record_field.h; the record layouts, engine/record_layouts.h, list them: "blend_w0",
    // "chnr.tuned_0", "iefd.cfg_units.cu1.x", "sigma_y[2]"), `offset` its place in the reader's own record
    // (the sub-record that the chnr, yeenr, iefd and tcc kernels fill; csc fills two, csc and cds, and its
    // offsets are from the start of each), `type` and `count` its elements.
    velmozel::FieldLayout field;
    int32_t
        gate;  // read only when this parameter of the same reader was tuned earlier in the frame; -1: none
    TunedHow how;
    TunedFallback fallback;
    TunedUse use;
    // kComputed: what the kernel computes from the value; kRecomputed: what it recomputes the field from.
    const char* computes;
};

// The whole table: the rows of each reader together, readers in TunedReader order, each reader's rows in
// the order its kernel reads them.
const TunedParamSpec* TunedParams(size_t& count);

// The rows of one reader, in the order its kernel reads them.
struct TunedRows {
    const TunedParamSpec* first;
    size_t count;
    const TunedParamSpec* begin() const { return first; }
    const TunedParamSpec* end() const { return first + count; }
};
TunedRows TunedRowsOf(TunedReader reader);

// The row of `reader` for `param_id`, or null.
const TunedParamSpec* FindTunedParam(TunedReader reader, int32_t param_id);

// The row of `reader` whose field is `name` (the row's field path), or null.
const TunedParamSpec* FindTunedField(TunedReader reader, const char* name);

// Short name of a reader ("bnr", "ae", ...), as the tool names kernels.
const char* TunedReaderName(TunedReader reader);

// Bytes of the destination of a read: `elements` (one fewer for slopes and intercepts) elements of the width
// the interpolation stores for the row's type.
size_t TunedDestinationBytes(const TunedParamSpec& row);

// Elements the destination of a read holds (one fewer than `elements` for slopes and intercepts).
int32_t TunedDestinationElements(const TunedParamSpec& row);

// What a frame reads of a row, packed in 16 bytes (the rows of every kernel fit a few cache lines): numbers
// the compiler derives from the row (TunedStepOf), in the same order as the rows.
struct TunedStep {
    uint16_t offset;             // field.offset
    uint16_t read_bytes;         // TunedDestinationBytes
    uint16_t field_bytes;        // field.count elements of field.type
    uint16_t slopes_offset;      // a unit's x row: its slopes' and intercepts' field offsets
    uint16_t intercepts_offset;  //
    uint8_t param_id;
    uint8_t type;   // Type
    int8_t gate;    // -1: none
    uint8_t flags;  // kStep* below
    uint8_t unused[2];

    static constexpr uint8_t kPlain = 1;        // how == kPlain, and not a unit's slopes or intercepts
    static constexpr uint8_t kUnit = 2;         // role == kUnitX
    static constexpr uint8_t kOverDefault = 4;  // fallback == kOverDefault
    static constexpr uint8_t kDefault = 8;      // fallback == kDefault
    static constexpr uint8_t kWiden = 16;       // a value narrower than its field: widened
    static constexpr uint8_t kSigned = 32;      // the read type is signed
};
static_assert(sizeof(TunedStep) == 16, "a step is 16 bytes");

// The steps of the whole table, one per row, in the rows' order (TunedParams).
const TunedStep* TunedSteps();

// The rows of a configuration unit, from its x row: its slopes and its intercepts.
inline const TunedParamSpec& UnitSlopesOf(const TunedParamSpec& x) {
    return (&x)[1];
}
inline const TunedParamSpec& UnitInterceptsOf(const TunedParamSpec& x) {
    return (&x)[2];
}

// Short name of the kernel record with this block id (the name of its first reader: "csc" for block 22), or
// null when no kernel reads the block.
const char* TunedBlockName(int32_t block);

// Names for the enumerations, as the tools print them: "value", "unit_x", ...; "every", "b0", "c0",
// "video_hdr"; "plain", "special"; "default", "over_default", "keep"; "as_read", "computed", "recomputed".
const char* TunedRoleName(TunedRole role);
const char* TunedPipesName(TunedPipes pipes);
const char* TunedHowName(TunedHow how);
const char* TunedFallbackName(TunedFallback fallback);
const char* TunedUseName(TunedUse use);
