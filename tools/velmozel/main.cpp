// SPDX-License-Identifier: Apache-2.0
// velmozel: run scenes through the engine; build, inspect, check and evaluate tuning; replay debug dumps.

#include <CLI/CLI.hpp>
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

    // The subcommands, each with its options in its command file, in the order the help lists them.
    AddRunCommand(app, status);
    CLI::App* tuning = app.add_subcommand("tuning", "build, show, check and evaluate tuning containers");
    tuning->require_subcommand(1);
    AddTuningBuildCommand(*tuning, status);
    AddTuningShowCommand(*tuning, status);
    AddTuningCheckCommand(*tuning, status);
    AddTuningEvalCommand(*tuning, status);
    AddTuningDiffCommand(*tuning, status);
    AddTuningReadsCommand(*tuning, status);
    AddReplayCommand(app, status);
    AddReportCommand(app, status);
    AddExploreCommand(app, status);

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
