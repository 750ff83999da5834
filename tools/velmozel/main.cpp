// SPDX-License-Identifier: Apache-2.0
// velmozel: run scenes through the engine; build, inspect, check and evaluate tuning; replay debug dumps.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "diff_command.h"
#include "explore_command.h"
#include "io/version.h"
#include "library_switch.h"
#include "replay_command.h"
#include "report_command.h"
#include "run/engine_driver.h"
#include "run_command.h"
#include "tuned_reads_command.h"
#include "tuning_commands.h"
#include "velmozel/log.h"

using namespace velmozel_tool;

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    CLI::App app{"velmozel - run the ISP parameter-configuration engine, and build and inspect its tuning"};
    app.set_version_flag("--version", std::string("velmozel ") + velmozel::workbench::ProjectVersion() +
                                          " (" + velmozel::workbench::LibraryName() + ")");
    app.require_subcommand(1);
    app.fallthrough();
    int status = 0;

    // The engine's log goes to standard error at the level VELMOZEL_LOG names (default: errors only, such as
    // a refused tuning); -v, -vv and -q override it.
    CLI::Option* verbose = app.add_flag_function(
        "-v,--verbose",
        [](int64_t count) {
            velmozel::SetLogLevel(count > 1 ? velmozel::LogLevel::kDebug : velmozel::LogLevel::kInfo);
        },
        "log the engine's warnings and details of its tuning (-vv: also each reset)");
    app.add_flag_function(
           "-q,--quiet", [](int64_t) { velmozel::SetLogLevel(velmozel::LogLevel::kOff); },
           "log nothing from the engine, not even a refused tuning")
        ->excludes(verbose);

    // run
    RunOptions run;
    CLI::App* run_cmd =
        app.add_subcommand("run", "run a scene through the engine and print every record handed over");
    run_cmd->add_option("--scene", run.scene_path,
                        "scene file (JSON); without it a built-in 3-frame scene runs");
    run_cmd->add_option("--tuning", run.tuning_path,
                        "tuning container; without it the built-in defaults apply");
    run_cmd
        ->add_option("--frames", run.frames,
                     "frames to run (the last frame repeats when the scene has fewer)")
        ->check(CLI::NonNegativeNumber);
    run_cmd->add_option("--library", run.library, "engine library (default: single, or vek for two pipes)")
        ->check(CLI::IsMember({"single", "vek"}));
    run_cmd->add_option("--pipes", run.pipes, "pipes (2 needs the Vek library)")->check(CLI::Range(1, 2));
    run_cmd
        ->add_option("--pipe-version", run.pipe_version,
                     "pipe version of every pipe (0: B0, 1: C0, 2: C0 + video HDR)")
        ->check(CLI::Range(0, 2));
    run_cmd->add_option("--format", run.format, "output format: json (default), summary or changes")
        ->check(CLI::IsMember({"json", "summary", "changes"}));
    run_cmd->add_flag("--full", run.full, "print long tables whole instead of summarised");
    run_cmd->add_flag(
        "--explain", run.explain,
        "print the engine's account of every call: where each tuned field came from (its tuning "
        "record, parameter, gage values, nodes and weights), why a field kept its default, what "
        "changed a field after its read, and why a record is null");
    run_cmd->add_option(
        "--kernel", run.kernel,
        "with --explain: only this kernel record (bnr, yuvp1_c0, ...) or tuned kernel (chnr, ...)");
    run_cmd->add_option("--out", run.out_dir,
                        "also write the debug-dump images of every frame into this directory");
    run_cmd->callback([&]() { status = RunCommand(run); });

    // tuning
    CLI::App* tuning_cmd = app.add_subcommand("tuning", "build, show, check and evaluate tuning containers");
    tuning_cmd->require_subcommand(1);

    std::string build_in;
    std::string build_out;
    CLI::App* build_cmd =
        tuning_cmd->add_subcommand("build", "build a tuning container from its JSON description");
    build_cmd->add_option("description", build_in, "JSON description")->required();
    build_cmd->add_option("-o,--output", build_out, "container file to write")->required();
    build_cmd->callback([&]() { status = TuningBuild(build_in, build_out); });

    std::string show_in;
    std::string show_out;
    CLI::App* show_cmd =
        tuning_cmd->add_subcommand("show", "print a tuning container as its JSON description");
    show_cmd->add_option("container", show_in, "tuning container")->required();
    show_cmd->add_option("-o,--output", show_out,
                         "write the description to this file instead of standard output");
    show_cmd->callback([&]() { status = TuningShow(show_in, show_out); });

    std::string check_in;
    std::string check_library;
    bool check_strict = false;
    CLI::App* check_cmd = tuning_cmd->add_subcommand(
        "check", "check a tuning container as the engine reads it, summarise it and say what it cannot use");
    check_cmd->add_option("container", check_in, "tuning container")->required();
    check_cmd->add_flag("--strict", check_strict,
                        "fail (exit 1) on warnings too, for a tuning repository's CI");
    check_cmd
        ->add_option("--library", check_library, "engine library the tuning is checked for (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    check_cmd->callback([&]() {
        if (!check_library.empty() && check_library != velmozel::workbench::LibraryName()) {
            std::string error;
            ExecSibling(check_library, error);
            std::fprintf(stderr, "velmozel tuning check: %s\n", error.c_str());
            status = 2;
            return;
        }
        status = TuningCheck(check_in, check_strict);
    });

    EvalOptions eval;
    CLI::App* eval_cmd =
        tuning_cmd->add_subcommand("eval",
                                   "what the engine writes for one tuned parameter at given gage inputs: the "
                                   "value each kernel's read puts "
                                   "into its field (exit 1 when the engine does not use the parameter)");
    eval_cmd->add_option("tuning", eval.blob_path, "tuning container or JSON description")->required();
    eval_cmd->add_option("--kernel", eval.kernel, "kernel name (bnr, lin, ...) or block id")->required();
    eval_cmd->add_option("--param", eval.param_id, "parameter id");
    eval_cmd->add_option(
        "--field", eval.field,
        "the field a kernel reads the parameter into (blend_w0, chnr.tuned_0, ...), instead of "
        "--param");
    eval_cmd->add_option("--frame-use", eval.frame_use,
                         "frame use (default 0; 1 selects the second section)");
    eval_cmd->add_option("--tuning-index", eval.tuning_index, "tuning record index (default 0)");
    eval_cmd
        ->add_option("--pipe-version", eval.pipe_version,
                     "pipe version whose chain reads it (0: B0, 1: C0, 2: C0 + video HDR; default: any that "
                     "runs the kernel)")
        ->check(CLI::Range(0, 2));
    eval_cmd->add_option("--gain", eval.gain, "analog gain (default 1: no exposure record)");
    eval_cmd->add_option("--digital-gain", eval.digital_gain, "digital gain (default 1)");
    eval_cmd->add_option("--cct", eval.cct,
                         "colour temperature in kelvin (default 6500: no white-balance record)");
    eval_cmd->add_option("--exposure-time", eval.exposure_time, "exposure time (default 1)");
    eval_cmd->add_flag(
        "--stored", eval.stored,
        "the parameter evaluated as its stored element type instead of as the kernel reads it");
    eval_cmd->add_option("--as", eval.as,
                         "the parameter evaluated as this element type (u8, s16, ... or a number)");
    eval_cmd->add_option(
        "--sweep", eval.sweeps,
        "KEY=FROM:TO:STEP: rows across gain, digital-gain, cct or exposure-time; a second --sweep "
        "gives the columns of a table");
    eval_cmd->callback([&]() { status = TuningEval(eval); });

    DiffOptions diff;
    CLI::App* diff_cmd = tuning_cmd->add_subcommand(
        "diff",
        "compare two tunings through the engine: what changed in the tuning, and which record fields it "
        "moves over a set of operating points (exit 0 same tuning, 1 different, 2 unusable input)");
    diff_cmd
        ->add_option("files", diff.files,
                     "OLD NEW: tuning containers or descriptions (/dev/null: no tuning); or the seven "
                     "arguments of a git external diff driver")
        ->required();
    diff_cmd->add_option("--library", diff.library, "engine library both tunings run on (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    diff_cmd->add_option("--scene", diff.scene_path,
                         "scene file: its frames are the operating points (with --grid: the grid's base)");
    diff_cmd->add_option(
        "--grid", diff.grid,
        "KEY=FROM:TO:COUNT,...: COUNT evenly spaced points from FROM to TO for each of gain, digital-gain, "
        "cct and exposure-time (e.g. gain=1:64:8,cct=2300:7500:6); every frame use and tuning index the "
        "tunings hold is covered. Default without --scene: the nodes of the tunings' gages and the "
        "midpoints between them");
    diff_cmd
        ->add_option("--format", diff.format,
                     "text (default: a summary first, then details), json, or html (with -o: one page that "
                     "draws every changed parameter old against new with the report's charts)")
        ->check(CLI::IsMember({"text", "json", "html"}));
    diff_cmd->add_option("-o,--output", diff.out_path, "write to this file instead of standard output");
    diff_cmd->callback([&]() { status = DiffCommand(diff); });

    std::string reads_out;
    CLI::App* reads_cmd = tuning_cmd->add_subcommand(
        "reads",
        "print what every kernel reads from its tuning record (block, parameter, type, size) as JSON");
    reads_cmd->add_option("-o,--output", reads_out,
                          "write the table to this file instead of standard output");
    reads_cmd->callback([&]() { status = TuningReads(reads_out); });

    // replay
    ReplayOptions replay;
    CLI::App* replay_cmd = app.add_subcommand(
        "replay", "re-run recorded runtime dumps and compare with the recorded kernel records");
    replay_cmd->add_option("prefix", replay.prefix, "dump path prefix, e.g. /tmp/ZelDump or DIR/ZelDump")
        ->required();
    replay_cmd->add_option("--tuning", replay.tuning_path, "the tuning container the recording ran with");
    replay_cmd->add_option(
        "--scene", replay.scene_path,
        "the scene the recording ran: its characterisation, and per frame (matched by "
        "frame_id) the static defects, tone-map curve, flags and reset steps the dumps lack");
    replay_cmd->add_option(
        "--defects", replay.defects_path,
        "static defect list for every dump: a JSON object as a scene's \"static_defects\"");
    replay_cmd->add_option("--tone-map", replay.tone_map_path,
                           "tone-map curve for every dump: a JSON array of numbers, as a scene's "
                           "\"tone_map_lut\"");
    replay_cmd->add_option("--library", replay.library, "engine library (default: as the records show)")
        ->check(CLI::IsMember({"single", "vek"}));
    replay_cmd
        ->add_option("--pipe-version", replay.pipe_version, "pipe version (default: as the records show)")
        ->check(CLI::Range(0, 2));
    replay_cmd->add_option(
        "--id", replay.id,
        "dump id of the one pipe to replay (default: the only id, or ids 1 and 2 together)");
    replay_cmd->add_flag("--explain", replay.explain,
                         "name where each differing field came from, as the engine's account of the replayed "
                         "call says (its tuned parameter, nodes and weights, or what changed it)");
    replay_cmd->add_flag("--strict", replay.strict,
                         "exit 1 for any difference, also in records whose inputs the dumps lack");
    replay_cmd->callback([&]() { status = ReplayCommand(replay); });

    // report
    ReportOptions report;
    CLI::App* report_cmd = app.add_subcommand(
        "report", "run a scene and write an HTML page that draws every step's records and the tuning");
    report_cmd->add_option("--scene", report.scene_path,
                           "scene file (JSON); without it a built-in 3-frame scene runs");
    report_cmd->add_option("--tuning", report.tuning_path,
                           "tuning container; without it the built-in defaults apply");
    report_cmd
        ->add_option("--library", report.library, "engine library (default: single, or vek for two pipes)")
        ->check(CLI::IsMember({"single", "vek"}));
    report_cmd->add_option("-o,--output", report.out_path, "HTML file to write")->required();
    report_cmd->callback([&]() { status = ReportCommand(report); });

    // explore
    ExploreOptions explore;
    CLI::App* explore_cmd = app.add_subcommand(
        "explore",
        "serve a page on 127.0.0.1 that reruns the engine as its controls move and edits the tuning");
    explore_cmd
        ->add_option("--tuning", explore.tuning_path,
                     "tuning description (.json) or container to explore and edit")
        ->required();
    explore_cmd->add_option("--scene", explore.scene_path,
                            "scene file (JSON) whose steps are the operating points to start from");
    explore_cmd->add_option("--library", explore.library, "engine library (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    explore_cmd->add_option("--port", explore.port, "port on 127.0.0.1 (default 0: any free port)")
        ->check(CLI::Range(0, 65535));
    explore_cmd->callback([&]() { status = ExploreCommand(explore); });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    return status;
}
