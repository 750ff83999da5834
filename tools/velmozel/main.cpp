// velmozel: run scenes through the engine and look at what it computes.

#include <CLI/CLI.hpp>

#include "run_command.h"

int main(int argc, char** argv) {
    CLI::App app{"velmozel - ISP parameter-configuration engine tool"};
    app.require_subcommand(1);

    RunOptions run;
    CLI::App* run_cmd = app.add_subcommand("run", "run a scene through the engine and print every record");
    run_cmd->add_option("--frames", run.frames, "frames to run")->check(CLI::PositiveNumber);
    run_cmd->add_option("--width", run.width, "output width")->check(CLI::Range(1, 65535));
    run_cmd->add_option("--height", run.height, "output height")->check(CLI::Range(1, 65535));
    run_cmd
        ->add_option("--pipe-version", run.pipe_version, "pipe version (0: B0, 1: C0, 2: C0 with video HDR)")
        ->check(CLI::Range(0, 2));
    run_cmd->callback([&]() { std::exit(RunCommand(run)); });

    CLI11_PARSE(app, argc, argv);
    return 0;
}
