// SPDX-License-Identifier: Apache-2.0
#include "run_command.h"

#include <cstdio>
#include <memory>

#include "library_switch.h"
#include "progress.h"
#include "records/account_view.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "run/run_dumps.h"
#include "run/session.h"
#include "run_output.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel run: %s\n", message.c_str());
    return 2;
}

}  // namespace

int RunCommand(const RunOptions& o) {
    std::string error;
    if (!AccountFilter::Check(o.kernel, error)) return Error(error);
    SessionOptions setup;
    setup.scene_path = o.scene_path;
    setup.pipes = o.pipes;
    setup.pipe_version = o.pipe_version;
    setup.library = [&](int pipes, std::string& e) { return UseLibraryFor(o.library, pipes, e); };
    setup.tuning_path = o.tuning_path;
    Session session;
    if (!session.Open(setup, error)) return Error(error);
    if (!o.out_dir.empty() && !PrepareDumpDirectory(o.out_dir, error)) return Error(error);
    const std::string dump_prefix = o.out_dir + "/ZelDump";

    // The engines are created with the first records, as a camera stack creates them at stream start.
    ScenePlay play;
    if (!session.Start(play, o.frames, error))
        return Error(error.empty() ? "nothing to run (--frames 0)" : error);

    // The engines keep the account of every call after their creation: it says why a record is null or on
    // its defaults in every format, and with --explain where every tuned field came from.
    play.driver().EnableAccount(true);
    RunOutput output(o.format, o.full, play.driver(), o.explain, AccountFilter{o.kernel});
    output.Begin(o.scene_path, o.tuning_path);
    Progress progress(play.TotalFrames());
    int64_t frames_run = 0;
    bool dumped = true;
    play.Play([&](int64_t step, const Call& c, const CallRecords& rts) {
        if (c.kind == CallKind::kFrame) {
            // A dump that cannot be written ends the run: the dumps before it are whole.
            if (!o.out_dir.empty() &&
                !WriteFrameDumps(play.driver(), rts, static_cast<int>(frames_run), dump_prefix, error)) {
                dumped = false;
                return false;
            }
            progress.Update(++frames_run);
        }
        output.Step(RunStep{step, KindName(c.kind), c.step->source, c.frame_id, c.step->comment});
        return true;
    });
    if (!dumped) return Error(error);
    output.End();
    return 0;
}

}  // namespace velmozel_tool
