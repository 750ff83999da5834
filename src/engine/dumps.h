// SPDX-License-Identifier: Apache-2.0
#pragma once

// Debug dumps: the frame's runtime inputs and the images of its output records, written for offline analysis.
//
// File names, with index and id as signed decimal numbers and the "_" + id part only when id is not 1:
//   prefix + "_Zel_RunTimeParams" + index [+ "_" + id] + ".bin"   runtime inputs
//   prefix + "_Zel_ispConfigOut"  + index [+ "_" + id] + ".bin"   kernel configuration records, 288132 bytes
//   prefix + "_Zel_cpConfigOut"   + index [+ "_" + id] + ".bin"   video-HDR record, 4272 bytes
//
// A dump file is whole or not there: it is written under a temporary name next to its own (its name followed
// by "." and 16 random hexadecimal digits), created exclusively, without following a symbolic link, and
// readable and writable by the owner only, and renamed over its name once complete. A symbolic link at the
// name is left as it is. A file that cannot be written is left as it was before, its temporary file removed,
// and the failure returned; a dump never affects the frame.
//
// Null arrays: a runtime array whose pointer is null is never read; it is dumped as empty, with the counts
// that size it written as 0 (gamma_lut_size; the weight grid's width and height; the IR maps' width and
// height when any of the three maps is null; the shading grids' width and height when any of the four grids
// is null), so the file stays self-describing and readable by ParseRunTimeDump. Every other field is written
// as it stands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmozel/export.h"
#include "velmozel/types.h"

// Path prefix of the engine's dumps.
constexpr const char* kZelDumpPrefix = "/tmp/ZelDump";

// Place of one kernel configuration record in the kernel-record image: its bytes, then its presence byte.
struct ZelDumpEntry {
    size_t offset;    // first byte of the record image
    size_t size;      // bytes copied from the record
    size_t presence;  // presence byte: 1 when the slot was non-null
};

constexpr ZelDumpEntry kDumpBnr{12, 128, 140};
constexpr ZelDumpEntry kDumpLin{142, 520, 662};
constexpr ZelDumpEntry kDumpObgrid{664, 128500, 129164};
constexpr ZelDumpEntry kDumpShd{129168, 32172, 161340};
constexpr ZelDumpEntry kDumpDm{161341, 8, 161349};
constexpr ZelDumpEntry kDumpRgbpp{161350, 572, 161922};
constexpr ZelDumpEntry kDumpYuvp1B0{161924, 68, 161992};
constexpr ZelDumpEntry kDumpYuvp1C0{161996, 248, 162244};
constexpr ZelDumpEntry kDumpYuvp2{162248, 1252, 163500};
constexpr ZelDumpEntry kDumpDpc{163504, 118284, 281788};
constexpr ZelDumpEntry kDumpAwb{281790, 18, 281808};  // threshold_0 through y_start
constexpr ZelDumpEntry kDumpAwbFr{281812, 24, 281836};
constexpr ZelDumpEntry kDumpAnr{281840, 604, 282444};
constexpr ZelDumpEntry kDumpAf{282448, 48, 282496};
constexpr ZelDumpEntry kDumpAe{282498, 818, 283316};
constexpr ZelDumpEntry kDumpXnr3{286968, 44, 287012};
constexpr ZelDumpEntry kDumpTnr3{287016, 84, 287100};
constexpr ZelDumpEntry kDumpRgbir{287102, 1028, 288130};
constexpr size_t kIspConfigDumpSize = 288132;
constexpr size_t kDumpUseOffset = 4;
constexpr size_t kDumpTuningIndexOffset = 8;

// Video-HDR image: the record, its presence byte, three zero bytes.
constexpr ZelDumpEntry kDumpVhdr{0, 4268, 4268};
constexpr size_t kCpConfigDumpSize = 4272;

// The step at which a dump file failed.
enum class DumpFailure : uint8_t {
    kCreate,   // creating the temporary file (no such directory, no permission, ...)
    kWrite,    // writing or closing it (disk full, file size limit, ...)
    kReplace,  // renaming it over the dump's name, or a symbolic link at the name
};
constexpr int kDumpFailureKinds = 3;

// A dump file that could not be written.
struct DumpError {
    DumpFailure failure = DumpFailure::kCreate;
    std::string path;  // the dump's name
    int error = 0;     // errno
    // "cannot write /tmp/ZelDump_Zel_ispConfigOut0.bin: No space left on device"
    VELMOZEL_API std::string Message() const;
};

// Writes the runtime dump of `rt`; the failure, if any.
VELMOZEL_API std::optional<DumpError> DumpRunTimeParams(int index, const OrlaZelRuntimeParams& rt,
                                                        const char* prefix, int id);

// Writes the kernel-record image and the video-HDR image; the first failure, if any (the second file is
// written even when the first fails). The B0 YUV-P1 record is written only when `ver` is 0, the C0 record
// only when it is not.
VELMOZEL_API std::optional<DumpError> DumpZelOutPut(xo_ume_frame_use use, int tuning_index, int index,
                                                    const zel_output& out, const xo_cp_output& cp,
                                                    ISPPipe::pipe_ver ver, const char* prefix, int id);

// The kinds of dump failure an engine has logged: each kind once per engine, not at every frame.
class DumpFailureLog {
  public:
    // True when `kind` had not been reported: it is now.
    bool FirstOf(DumpFailure kind);
    bool Reported(DumpFailure kind) const { return (reported_ & Bit(kind)) != 0; }
    // How many reports were made.
    int reports() const { return reports_; }

  private:
    static unsigned Bit(DumpFailure kind) { return 1u << static_cast<unsigned>(kind); }
    unsigned reported_ = 0;
    int reports_ = 0;
};

// The ring counter of the ring dump. With bound N the numbers run 0, 1, ..., N, 0, 0, 1, ..., N, 0, 0, ...
class DumpRing {
  public:
    // The number of this ring dump; advances the counter.
    int Next(uint32_t dump_id);
    // Every engine Reset starts the ring again at 0.
    void Reset() { counter_ = 0; }

  private:
    uint32_t counter_ = 0;
};

// The dumps at the end of a Run, after the hand-over to the pipe:
// - the ring dump, when `pipe` is not null and `dump_id` is not 0: number ring.Next(dump_id), id dump_id;
// - the per-frame dump, when `dump_every_frame` is not 0 and rt.frame_id >= 0: number frame_id truncated to
// 32
//   bits, id 0 for the runtime file and dump_id for the output files, pipe version 0 when there is no pipe.
// A file that cannot be written is logged (category "dump", level error) the first time its kind of failure
// occurs in `failures`.
void DumpAfterRun(DumpRing& ring, DumpFailureLog& failures, uint32_t dump_id, int dump_every_frame,
                  ISPPipe* pipe, const OrlaZelRuntimeParams& rt, const zel_output& out,
                  const xo_cp_output& cp, const char* prefix);

// A runtime record read back from a runtime dump, together with the records and arrays its pointers refer to.
// `rt.static_defects` is null, and the fields the dump does not hold (tone-map curve, linear_gamma,
// copy_main_config, ull2_enable and the values marked "not dumped") are 0. Not copyable: `rt` points into it.
struct RunTimeDump {
    OrlaZelRuntimeParams rt{};
    ::sensor_frame_params frame_params{};
    ::stream_resolution resolution{};
    ::aux_input_params aux_input{};
    ::exposure_params exposure{};
    ::weight_grid ae_weight_grid{};
    std::vector<uint8_t> ae_weights;
    ::xo_ume_awb_results awb_results{};
    ::tone_curves tone_curves{};
    std::vector<float> gamma_lut;
    ::color_params color_params{};
    ::xo_ume_ir_weight_t ir_weight{};
    std::vector<uint16_t> ir_maps[3];
    ::shading_params shading_params{};
    std::vector<float> shading_grids[4];
    ::xo_rectangle focus_rect{};

    RunTimeDump() = default;
    RunTimeDump(const RunTimeDump&) = delete;
    RunTimeDump& operator=(const RunTimeDump&) = delete;
};

// Reads a runtime dump; null when the bytes are not exactly one well-formed runtime dump (a marker other than
// 0 or 1, an array reaching past the end, a non-zero final byte or trailing bytes).
std::unique_ptr<RunTimeDump> ParseRunTimeDump(const uint8_t* data, size_t size);
inline std::unique_ptr<RunTimeDump> ParseRunTimeDump(const std::vector<uint8_t>& bytes) {
    return ParseRunTimeDump(bytes.data(), bytes.size());
}
