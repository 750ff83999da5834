// SPDX-License-Identifier: Apache-2.0
#pragma once

// A recorded run: the runtime dumps under a dump prefix ("/tmp/ZelDump", or "DIR/ZelDump" for the dumps of
// a run), the kernel-record and video-HDR images of the same numbers, and the comparison of a replayed
// pipe's records with them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dumps.h"
#include "engine/kernel_table.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// One pipe's runtime dump at one number, with the images recorded next to it.
struct PipeDump {
    int index = 0;  // the number in the file name
    int id = 1;     // the dump id in the file name (no suffix means 1)
    std::string path;
    std::unique_ptr<RunTimeDump> dump;
    std::string image;              // empty: no kernel-record image, or one that cannot be read
    std::string cp_image;           // empty: no video-HDR image, or one that cannot be read
    bool image_unreadable = false;  // an image file is there but cannot be read (see Recording::unreadable)
};

// A dump file that cannot be read: left out of the replay. An unreadable runtime dump leaves its number out
// (of both pipes, when two replay together); an unreadable image leaves its pipe dump replayed but not
// compared.
struct UnreadableFile {
    int index = 0;
    int id = 1;
    std::string reason;  // "DIR/ZelDump_Zel_RunTimeParams2.bin: not a well-formed runtime dump"
};

// The dumps of one number: one per replayed pipe, in the order of `Recording::pipe_ids`.
struct DumpSet {
    int index = 0;
    std::vector<PipeDump> pipes;
    int64_t frame_id() const { return pipes[0].dump->rt.frame_id; }
};

// What the images of one pipe show of the pipe version it ran.
struct RecordedVersion {
    int version = 0;     // 1 for a YUV-P1 C0 record, 2 for a video-HDR record, else 0
    bool known = false;  // false: no YUV-P1 record tells
};

struct Recording {
    // The ids replayed: one, or 1 and 2, which the multi-pipe facade gives its two engines.
    std::vector<int> pipe_ids;
    std::vector<DumpSet> sets;               // in number order
    std::vector<UnreadableFile> unreadable;  // in number order
    std::vector<RecordedVersion> versions;   // one per replayed pipe
    bool needs_vek = false;                  // two pipes, an RGB-IR or a video-HDR record

    int pipes() const { return static_cast<int>(pipe_ids.size()); }
};

// Reads every runtime dump "<prefix>_Zel_RunTimeParams<n>[_<id>].bin" of the pipes to replay (dump id `id`,
// else the only id present, else ids 1 and 2 together) and their images. A file that cannot be read
// (missing permission, cut short, of the wrong size, malformed) is listed in `unreadable` and left out.
// False, with `error` set, when there is no dump, the dumps are of other ids and none is chosen, one of two
// pipes lacks the dump of a number, or no runtime dump can be read.
bool ReadRecording(const std::string& prefix, const std::optional<int>& id, Recording& out,
                   std::string& error);

// What a record's result depends on besides the runtime dump, and what a replay may therefore lack: the
// inputs of the kernel-record table's rows (KernelRecord::inputs), and the calls a dump does not show.
enum ReplayInput : unsigned {
    kInputCharacterisation = kBlockInputCharacterisation,
    kInputUll2Flag = kBlockInputUll2Flag,
    kInputDefects = kBlockInputDefects,
    kInputLinearGamma = kBlockInputLinearGamma,
    kInputToneMap = kBlockInputToneMap,
    kInputCopyFlag = kBlockInputCopyFlag,
    kInputFirstPipeCopy = kBlockInputFirstPipeCopy,
    kInputFirstPipeVhdr = kBlockInputFirstPipeVhdr,
    kInputCalls = 256,  // engine calls before the dump that the dumps do not show (every record)
};

// A record the replayed pipe holds otherwise than the recording.
struct RecordDifference {
    enum class Presence { kBoth, kRecordedOnly, kReplayedOnly };
    std::string slot;  // "bnr" ... "rgbir", "vhdr"
    Presence presence = Presence::kBoth;
    std::vector<std::string> fields;   // present in both: the fields whose bytes differ
    std::vector<std::string> lacking;  // the inputs it reads that the replay lacked; empty: it had them all
    // Every field that differs is tuned (the engine's account of the call names a read of it, or a field
    // computed from one), or the record's presence follows from the tuning: with a tuning given, the tuning
    // is likely not the recording's (the dumps carry no tuning identity).
    bool tuned_only = false;
    // Where each field that differs came from, as the engine's account of the replayed call says.
    std::vector<std::string> origins;
};

struct ImageComparison {
    int matching = 0;  // records equal to the recorded ones
    std::vector<RecordDifference> differences;
};

// Compares what a pipe handed over after replaying `dump` (`out`, `cp`) with the dump's images, which must
// hold a kernel-record image, slot by slot. The images hold the YUV-P1 B0 record on pipe version 0 and the C0
// record on the others. A differing record is named with the inputs in `lacking` (ReplayInput bits) it reads;
// `calls` names the calls the dumps do not show, for kInputCalls.
ImageComparison CompareWithImages(const PipeDump& dump, const zel_output& out, const xo_cp_output& cp,
                                  int pipe_version, unsigned lacking, const std::string& calls);

}  // namespace velmozel::workbench
