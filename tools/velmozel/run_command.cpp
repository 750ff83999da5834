// SPDX-License-Identifier: Apache-2.0
#include "run_command.h"

#include <CLI/CLI.hpp>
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

// Plays a scene through the engine step by step and prints the records after each call, with
// optional dump images per frame. RunCommand first checks and opens what it needs, so bad input
// ends with status 2 before the output begins. ScenePlay then makes the calls and hands each one
// to a callback, which writes dumps, moves the progress count and passes the step to RunOutput.
// RunOutput reads the records from the driver itself, so each step has to be printed before the
// next call is made.
int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel run: %s\n", message.c_str());
    return 2;
}

}  // namespace

int RunCommand(const RunOptions& o) {
    std::string error;
    // The kernel filter is checked first because it needs neither scene nor library: a mistyped
    // name fails before anything is opened.
    if (!AccountFilter::Check(o.kernel, error)) return Error(error);
    SessionOptions setup;
    setup.scene_path = o.scene_path;
    setup.pipes = o.pipes;
    setup.pipe_version = o.pipe_version;
    setup.library = [&](int pipes, std::string& e) { return UseLibraryFor(o.library, pipes, e); };
    setup.tuning_path = o.tuning_path;
    Session session;
    if (!session.Open(setup, error)) return Error(error);
    // The dump directory is prepared before the engines start, so a path that cannot be used fails
    // before the first step is printed.
    if (!o.out_dir.empty() && !PrepareDumpDirectory(o.out_dir, error)) return Error(error);
    const std::string dump_prefix = o.out_dir + "/ZelDump";

    // The engines are created with the first records, as a camera stack creates them at stream start.
    ScenePlay play;
    // Start also returns false when there is no step to play, and then leaves `error` empty; that
    // is how --frames 0 gets a message of its own.
    if (!session.Start(play, o.frames, error))
        return Error(error.empty() ? "nothing to run (--frames 0)" : error);

    // The engines keep the account of every call after their creation: it says why a record is null or on
    // its defaults in every format, and with --explain where every tuned field came from.
    play.driver().EnableAccount(true);
    // The output refers to the driver inside `play` and reads it at every step, so `play` has to
    // stay alive until End.
    RunOutput output(o.format, o.full, play.driver(), o.explain, AccountFilter{o.kernel});
    output.Begin(o.scene_path, o.tuning_path);
    Progress progress(play.TotalFrames());
    int64_t frames_run = 0;
    bool dumped = true;
    // Returning false from the callback stops the play. Create and reset calls are only printed;
    // frame calls are also dumped and counted.
    play.Play([&](int64_t step, const Call& c, const CallRecords& rts) {
        if (c.kind == CallKind::kFrame) {
            // A dump that cannot be written ends the run: the dumps before it are whole.
            if (!o.out_dir.empty() &&
                !WriteFrameDumps(play.driver(), rts, static_cast<int>(frames_run), dump_prefix, error)) {
                dumped = false;
                return false;
            }
            // The count rises after the dump is written: the first frame is dumped with number 0
            // and then shown as 1 in the progress.
            progress.Update(++frames_run);
        }
        output.Step(RunStep{step, KindName(c.kind), c.step->source, c.frame_id, c.step->comment});
        return true;
    });
    // `error` was filled by WriteFrameDumps inside the callback, which can only stop the play; the
    // flag carries the failure out to the exit status.
    if (!dumped) return Error(error);
    output.End();
    return 0;
}

void AddRunCommand(CLI::App& app, int& status) {
    auto run = std::make_shared<RunOptions>();
    CLI::App* run_cmd =
        app.add_subcommand("run", "run a scene through the engine and print every record handed over");
    run_cmd->add_option("--scene", run->scene_path,
                        "scene file (JSON); without it a built-in 3-frame scene runs");
    run_cmd->add_option("--tuning", run->tuning_path,
                        "tuning container; without it the built-in defaults apply");
    run_cmd
        ->add_option("--frames", run->frames,
                     "frames to run (the last frame repeats when the scene has fewer)")
        ->check(CLI::NonNegativeNumber);
    run_cmd->add_option("--library", run->library, "engine library (default: single, or vek for two pipes)")
        ->check(CLI::IsMember({"single", "vek"}));
    run_cmd->add_option("--pipes", run->pipes, "pipes (2 needs the Vek library)")->check(CLI::Range(1, 2));
    run_cmd
        ->add_option("--pipe-version", run->pipe_version,
                     "pipe version of every pipe (0: B0, 1: C0, 2: C0 + video HDR)")
        ->check(CLI::Range(0, 2));
    run_cmd->add_option("--format", run->format, "output format: json (default), summary or changes")
        ->check(CLI::IsMember({"json", "summary", "changes"}));
    run_cmd->add_flag("--full", run->full, "print long tables whole instead of summarised");
    run_cmd->add_flag(
        "--explain", run->explain,
        "print the engine's account of every call: where each tuned field came from (its tuning "
        "record, parameter, gage values, nodes and weights), why a field kept its default, what "
        "changed a field after its read, and why a record is null");
    run_cmd->add_option(
        "--kernel", run->kernel,
        "with --explain: only this kernel record (bnr, yuvp1_c0, ...) or tuned kernel (chnr, ...)");
    run_cmd->add_option("--out", run->out_dir,
                        "also write the debug-dump images of every frame into this directory");
    // The shared pointer keeps the options alive until parsing runs the callback, long after this
    // function's own variables are gone.
    run_cmd->callback([run, &status]() { status = RunCommand(*run); });
}

}  // namespace velmozel_tool
