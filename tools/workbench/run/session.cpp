// SPDX-License-Identifier: Apache-2.0
#include "run/session.h"

#include "inputs/tuning_blob.h"

namespace velmozel::workbench {

// Settles the inputs of a run once, so that Start can create the engines from them. Open applies
// the caller's overrides on top of the scene, and Start passes the results on.
int PipesOf(const EngineSetup& engine, std::optional<int> requested) {
    if (requested) return *requested;
    return engine.pipes != 0 ? engine.pipes : kDefaultPipes;
}

bool Session::Open(const SessionOptions& o, std::string& error) {
    // Clearing first keeps a second Open from inheriting the earlier tuning.
    scene_ = Scene{};
    tuning_bytes_.clear();
    has_tuning_ = false;
    const bool read =
        o.scene_text ? ParseScene(*o.scene_text, scene_, error) : LoadScene(o.scene_path, scene_, error);
    if (!read) return false;
    pipes_ = PipesOf(scene_.engine, o.pipes);
    if (o.pipe_version) scene_.engine.pipe_version = {{*o.pipe_version, *o.pipe_version}};
    if (o.library && !o.library(pipes_, error)) return false;
    if (o.tuning_bytes) {
        tuning_bytes_ = *o.tuning_bytes;
    } else if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes_, error)) return false;
    } else {
        return true;
    }
    // The blob points into tuning_bytes_, so it is made once the bytes are final; changing the
    // string afterwards would leave it dangling.
    blob_ = BlobOf(tuning_bytes_);
    has_tuning_ = true;
    return true;
}

bool Session::Start(ScenePlay& play, const std::optional<int64_t>& frames, std::string& error) const {
    return play.Start(scene_, pipes_, tuning(), frames, error);
}

}  // namespace velmozel::workbench
