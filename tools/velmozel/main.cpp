// velmozel: run scenes through the engine; build, inspect, check and evaluate tuning; replay debug dumps.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "library_switch.h"
#include "run_command.h"

using namespace velmozel_tool;

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    CLI::App app{"velmozel - run the ISP parameter-configuration engine, and build and inspect its tuning"};
    app.require_subcommand(1);
    int status = 0;

    RunOptions run;
    CLI::App* run_cmd =
        app.add_subcommand("run", "run a scene through the engine and print every record handed over");
    run_cmd
        ->add_option("--scene", run.scene_path, "scene file (JSON); without it a built-in 3-frame scene runs")
        ->check(CLI::ExistingFile);
    run_cmd
        ->add_option("--tuning", run.tuning_path, "tuning container; without it the built-in defaults apply")
        ->check(CLI::ExistingFile);
    run_cmd
        ->add_option("--frames", run.frames,
                     "frames to run (the last frame repeats when the scene has fewer)")
        ->check(CLI::NonNegativeNumber);
    run_cmd->add_option("--library", run.library, "engine library")->check(CLI::IsMember({"single", "vek"}));
    run_cmd->add_option("--pipes", run.pipes, "pipes (2 needs the Vek library)")->check(CLI::Range(1, 2));
    run_cmd
        ->add_option("--pipe-version", run.pipe_version,
                     "pipe version of every pipe (0: B0, 1: C0, 2: C0 + video HDR)")
        ->check(CLI::Range(0, 2));
    run_cmd->add_option("--format", run.format, "output format")->check(CLI::IsMember({"json", "summary"}));
    run_cmd->add_flag("--full", run.full, "print long tables whole instead of summarised");
    run_cmd->add_option("--out", run.out_dir,
                        "also write the debug-dump images of every frame into this directory");
    run_cmd->callback([&]() { status = RunCommand(run); });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    return status;
}
