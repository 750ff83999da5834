#include "replay_command.h"

#include <cstdio>

#include "engine/velmozel_impl.h"
#include "engine_driver.h"
#include "file_io.h"
#include "library_switch.h"
#include "recording.h"
#include "scene.h"
#include "tuning_blob.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel replay: %s\n", message.c_str());
    return 2;
}

}  // namespace

int ReplayCommand(const ReplayOptions& o) {
    // Read everything first: a dump that cannot be used stops the replay before anything runs.
    std::string error;
    Recording recording;
    if (!ReadRecording(o.prefix, o.id, recording, error)) return Error(error);
    const std::vector<RecordedFrame>& frames = recording.frames;

    // The pipe version and library the recording ran with, as far as the images show them.
    int version = recording.pipe_version;
    const char* version_source = recording.pipe_version_known
                                     ? "from the records"
                                     : "assumed: no YUV-P1 record tells; give --pipe-version";
    if (o.pipe_version) {
        version = *o.pipe_version;
        version_source = "as given";
    }
    const std::string library =
        !o.library.empty() ? o.library : (recording.needs_vek ? "vek" : LibraryName());
    if (library != LibraryName()) {
        ExecSibling(library, error);
        return Error(error);
    }

    // Characterisation and tuning.
    Scene scene;
    if (!o.scene_path.empty()) {
        std::string text;
        if (!ReadFile(o.scene_path, text, error)) return Error(error);
        if (!ParseScene(text, scene, error)) return Error(o.scene_path + ": " + error);
    }
    Characterisation cmc(scene.engine);
    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }

    std::printf(
        "replay %s: %zu runtime dump%s (numbers %d .. %d), %s library, pipe version %d (%s), tuning %s\n",
        o.prefix.c_str(), frames.size(), frames.size() == 1 ? "" : "s", frames.front().index,
        frames.back().index, LibraryName(), version, version_source,
        o.tuning_path.empty() ? "built-in defaults" : o.tuning_path.c_str());
    std::printf(
        "not in a runtime dump, so not reproduced: the static defect list (dpc), the tone-map curve "
        "(vhdr), the linear_gamma, copy_main_config and ull2_enable flags, %sreset steps, and engine "
        "state from before the first dump\n",
        o.scene_path.empty() ? "the characterisation record (give the recording's scene with --scene), "
                             : "");

    CapturingPipe pipe(static_cast<ISPPipe::pipe_ver>(version));
    VelmoZelImpl engine(&pipe, cmc.cmc(), o.tuning_path.empty() ? nullptr : &blob, frames.front().dump->rt, 0,
                        0);

    int exact = 0;
    int compared = 0;
    for (const RecordedFrame& f : frames) {
        engine.Run(f.dump->rt);
        std::printf("dump %d (frame_id %lld): ", f.index, static_cast<long long>(f.dump->rt.frame_id));
        if (f.image.empty()) {
            std::printf("replayed; no kernel-record image to compare with\n");
            continue;
        }
        ++compared;
        const FrameComparison c =
            CompareWithImages(f, engine.Output(), engine.CpOutput(), version, !o.scene_path.empty());
        if (c.differences.empty()) {
            ++exact;
            std::printf("all %d records match\n", c.matching);
        } else {
            std::printf("%d records match; differs: %s\n", c.matching, c.differences.c_str());
        }
    }
    std::printf("%d of %d compared dump%s reproduced exactly\n", exact, compared, compared == 1 ? "" : "s");
    return exact == compared ? 0 : 1;
}

}  // namespace velmozel_tool
