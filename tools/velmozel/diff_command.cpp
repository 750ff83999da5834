// SPDX-License-Identifier: Apache-2.0
#include "diff_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "diff/tuning_diff.h"
#include "diff/tuning_diff_page.h"
#include "inputs/scene.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "library_switch.h"
#include "run/engine_driver.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

// Compares two tunings through the engine and reports the result as text, JSON or an HTML page.
// DiffCommand first settles the form of the arguments and the engine library, then loads both
// tunings, takes the operating points from the grid and scene options, computes one TuningDiff and
// renders it. Failures pass through Error, which prints to standard error and yields 2; from
// loading on, `finish` turns every status into 0 when git is the caller. AddTuningDiffCommand ties
// the command-line options to a DiffOptions and hands the resulting status back through `status`.
int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel tuning diff: %s\n", message.c_str());
    return 2;
}

}  // namespace

int DiffCommand(const DiffOptions& o) {
    // Git gives seven arguments, and two more for a renamed file (the new path and a message).
    const bool git = o.files.size() == 7 || o.files.size() == 9;
    if (o.files.size() != 2 && !git)
        return Error("expected OLD NEW, or the seven (or nine) arguments git gives an external diff driver");
    // The switch comes before anything is loaded or printed, because a successful exec starts the
    // whole command again in the sibling. The return below is reached only when the exec failed.
    if (!o.library.empty() && o.library != LibraryName()) {
        std::string error;
        ExecSibling(o.library, error);
        return Error(error);
    }
    if (o.format == "html" && o.out_path.empty())
        return Error("--format html writes a page: give it -o FILE");
    // In git's order, index 1 is the old file and index 4 the new one; index 0 is the path in the
    // repository, not a file to open here.
    const std::string old_path = git ? o.files[1] : o.files[0];
    const std::string new_path = git ? o.files[4] : o.files[1];

    // As git's driver: the names are git's, the files its temporary copies; git stops at any status but 0.
    auto finish = [&](int status) { return git ? 0 : status; };
    // A rename carries its new path at index 7; with seven arguments one path names both sides, so
    // the line reads "a/x.json b/x.json".
    const std::string& new_name = o.files.size() == 9 ? o.files[7] : o.files[0];
    if (git) std::printf("velmozel tuning diff a/%s b/%s\n", o.files[0].c_str(), new_name.c_str());

    std::string error;
    DiffTuning old_t;
    DiffTuning new_t;
    // The second tuning is not loaded when the first fails, so `error` tells of the first unusable
    // input.
    if (!LoadDiffTuning(old_path, old_t, error) || !LoadDiffTuning(new_path, new_t, error)) {
        if (git) std::printf("cannot compare: %s\n", error.c_str());
        return finish(Error(error));
    }
    // This has to follow loading: the names replace those of the temporary copies, and `none`,
    // which marks a side without a tuning, is known only then.
    if (git) {
        old_t.name = old_t.none ? "/dev/null" : "a/" + o.files[0];
        new_t.name = new_t.none ? "/dev/null" : "b/" + new_name;
    }

    // Declared at this level because `points` keeps a pointer to it, which must stay valid through
    // DiffTuningsAndRecords.
    Scene scene;
    DiffPoints points;
    points.grid = o.grid;
    if (!o.scene_path.empty()) {
        if (!LoadScene(o.scene_path, scene, error)) return finish(Error(error));
        points.scene = &scene;
        points.scene_name = o.scene_path;
    }
    TuningDiff diff;
    if (!DiffTuningsAndRecords(old_t, new_t, points, diff, error)) return finish(Error(error));

    const std::string text = o.format == "json"   ? PrettyJson(TuningDiffJson(diff))
                             : o.format == "html" ? TuningDiffPage(diff, old_t, new_t)
                                                  : TuningDiffText(diff);
    if (o.out_path.empty()) {
        std::fputs(text.c_str(), stdout);
    } else if (!WriteFileAtomically(o.out_path, text, error)) {
        return finish(Error(error));
    }
    return finish(diff.Same() ? 0 : 1);
}

void AddTuningDiffCommand(CLI::App& tuning, int& status) {
    // The callback holds a share of the options, since parsing fills them after this function has
    // returned. `status` is held by reference and must outlive the parse.
    auto diff = std::make_shared<DiffOptions>();
    CLI::App* diff_cmd = tuning.add_subcommand(
        "diff",
        "compare two tunings through the engine: what changed in the tuning, and which record fields it "
        "moves over a set of operating points (exit 0 same tuning, 1 different, 2 unusable input)");
    diff_cmd
        ->add_option("files", diff->files,
                     "OLD NEW: tuning containers or descriptions (/dev/null: no tuning); or the seven "
                     "arguments of a git external diff driver")
        ->required();
    diff_cmd->add_option("--library", diff->library, "engine library both tunings run on (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    diff_cmd->add_option("--scene", diff->scene_path,
                         "scene file: its frames are the operating points (with --grid: the grid's base)");
    diff_cmd->add_option(
        "--grid", diff->grid,
        "KEY=FROM:TO:COUNT,...: COUNT evenly spaced points from FROM to TO for each of gain, digital-gain, "
        "cct and exposure-time (e.g. gain=1:64:8,cct=2300:7500:6); every frame use and tuning index the "
        "tunings hold is covered. Default without --scene: the nodes of the tunings' gages and the "
        "midpoints between them");
    diff_cmd
        ->add_option("--format", diff->format,
                     "text (default: a summary first, then details), json, or html (with -o: one page that "
                     "draws every changed parameter old against new with the report's charts)")
        ->check(CLI::IsMember({"text", "json", "html"}));
    diff_cmd->add_option("-o,--output", diff->out_path, "write to this file instead of standard output");
    diff_cmd->callback([diff, &status]() { status = DiffCommand(*diff); });
}

}  // namespace velmozel_tool
