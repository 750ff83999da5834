#pragma once

// A recorded run: the runtime dumps under a dump prefix ("/tmp/ZelDump", or "DIR/ZelDump" for the dumps of
// a run), the kernel-record and video-HDR images of the same numbers, and the comparison of a replayed
// frame's records with them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dumps.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// One runtime dump, with the images recorded next to it.
struct RecordedFrame {
    int index = 0;  // the number in the file name
    int id = 1;     // the dump id in the file name (no suffix means 1)
    std::string path;
    std::unique_ptr<RunTimeDump> dump;
    std::string image;     // empty: no kernel-record image
    std::string cp_image;  // empty: no video-HDR image
};

struct Recording {
    std::vector<RecordedFrame> frames;  // in number order
    // What the images show of the pipe version and the library the recording ran with.
    int pipe_version = 0;
    bool pipe_version_known = false;  // false: no YUV-P1 record tells (0 is assumed)
    bool needs_vek = false;           // an RGB-IR or video-HDR record
};

// Reads every runtime dump "<prefix>_Zel_RunTimeParams<n>[_<id>].bin" (of dump id `id`, or of the only id
// present) and its images. Everything is read first: false, with `error` set, when there is no dump, the
// dumps are of several ids and none is chosen, or a file cannot be read or is malformed.
bool ReadRecording(const std::string& prefix, const std::optional<int>& id, Recording& out,
                   std::string& error);

struct FrameComparison {
    int matching = 0;         // records equal to the recorded ones
    std::string differences;  // "bnr (tuned_4, tuned_5); dpc (...) - it reads ..."; empty when all match
};

// Compares what the engine handed over after replaying `frame` (`out`, `cp`) with the frame's images, which
// must hold a kernel-record image, slot by slot. The images hold the YUV-P1 B0 record on pipe version 0
// and the C0 record on the others. A difference names the fields that differ and the inputs the record
// reads that a runtime dump lacks (the characterisation record only when `have_characterisation` is false).
FrameComparison CompareWithImages(const RecordedFrame& frame, const zel_output& out, const xo_cp_output& cp,
                                  int pipe_version, bool have_characterisation);

}  // namespace velmozel::workbench
