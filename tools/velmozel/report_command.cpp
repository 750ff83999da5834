// SPDX-License-Identifier: Apache-2.0
#include "report_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "io/file_io.h"
#include "library_switch.h"
#include "report/report_builder.h"
#include "run/session.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

// Turns a scene and a tuning into one HTML page, as a subcommand. The registered callback passes
// the parsed options to ReportCommand, which opens a Session, builds the page as a string and then
// writes it. The steps share one error string: the first that fails ends the command, and its text
// goes out on stderr with exit status 2.
int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel report: %s\n", message.c_str());
    return 2;
}

}  // namespace

int ReportCommand(const ReportOptions& o) {
    // The scene, its pipes and the library they run on as `velmozel run` chooses them, and the tuning.
    SessionOptions options;
    options.scene_path = o.scene_path;
    // The library is chosen through a callback because the choice depends on the pipe count, which
    // the session passes in.
    options.library = [&](int pipes, std::string& e) { return UseLibraryFor(o.library, pipes, e); };
    options.tuning_path = o.tuning_path;
    std::string error;
    Session session;
    if (!session.Open(options, error)) return Error(error);

    const ReportSetup setup{session.pipes(), session.tuning(), o.scene_path, o.tuning_path};
    std::string html;
    // The page is complete in memory before out_path is touched, so a scene that fails leaves an
    // earlier page there as it was.
    if (!BuildReport(session.scene(), setup, html, error)) return Error(error);
    if (!WriteFileAtomically(o.out_path, html, error)) return Error(error);
    return 0;
}

void AddReportCommand(CLI::App& app, int& status) {
    auto report = std::make_shared<ReportOptions>();
    CLI::App* report_cmd = app.add_subcommand(
        "report", "run a scene and write an HTML page that draws every step's records and the tuning");
    report_cmd->add_option("--scene", report->scene_path,
                           "scene file (JSON); without it a built-in 3-frame scene runs");
    report_cmd->add_option("--tuning", report->tuning_path,
                           "tuning container; without it the built-in defaults apply");
    report_cmd
        ->add_option("--library", report->library, "engine library (default: single, or vek for two pipes)")
        ->check(CLI::IsMember({"single", "vek"}));
    report_cmd->add_option("-o,--output", report->out_path, "HTML file to write")->required();
    // The callback runs during parsing, after this function has returned, so it shares ownership
    // of the options; `status` is held by reference and must outlive the parse.
    report_cmd->callback([report, &status]() { status = ReportCommand(*report); });
}

}  // namespace velmozel_tool
