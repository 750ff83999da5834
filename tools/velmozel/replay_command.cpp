// SPDX-License-Identifier: Apache-2.0
#include "replay_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inputs/tuning_blob.h"
#include "library_switch.h"
#include "replay/recording.h"
#include "replay/replay.h"
#include "run/engine_driver.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

// Replays recorded runtime dumps through the engine and reports how far the results match the
// recorded kernel records. ReplayCommand reads the recording and its supplementary sources,
// settles pipe versions and library, and prints a header before running Replay. The resulting
// events then go through PrintEvent and PrintPipe, with DifferenceText wording the likely cause of
// each mismatch. A summary and the exit status come last, both drawn from the counts in
// ReplayResult. The small text helpers build phrases for these printers and keep no state.
int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel replay: %s\n", message.c_str());
    return 2;
}

// "a, b and c".
std::string JoinNames(const std::vector<std::string>& names) {
    // The separator is chosen before each name: nothing before the first, " and " before the last,
    // ", " otherwise. Two names give "a and b", one name stands alone, and an empty list gives an
    // empty string.
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

// "1 (from the records)".
std::string VersionText(const PipeVersion& v) {
    const char* source = "";
    switch (v.source) {
        case PipeVersion::Source::kRecords:
            source = "from the records";
            break;
        case PipeVersion::Source::kGiven:
            source = "as given";
            break;
        case PipeVersion::Source::kScene:
            source = "from the scene";
            break;
        case PipeVersion::Source::kAssumed:
            source = "assumed: no YUV-P1 record tells; give --pipe-version";
            break;
    }
    return std::to_string(v.version) + " (" + source + ")";
}

// "pipe version 1 (from the records)", "... on both", or "pipe versions A and B".
std::string VersionsText(const std::vector<PipeVersion>& versions) {
    // `versions` must hold at least one entry; a second is read whenever the size is not 1.
    const std::string first = VersionText(versions[0]);
    if (versions.size() == 1) return "pipe version " + first;
    // The texts are compared, not the numbers, so the source counts too: version 1 from the
    // records and version 1 as given print as "pipe versions 1 (from the records) and 1 (as
    // given)".
    const std::string second = VersionText(versions[1]);
    return first == second ? "pipe version " + first + " on both"
                           : "pipe versions " + first + " and " + second;
}

// The header: the dumps, the library, the pipes and their versions, the tuning, and what completes the dumps.
void PrintHeader(const ReplayOptions& o, const Recording& recording,
                 const std::vector<PipeVersion>& versions) {
    // The recording must have at least one set and one pipe id, because the first and last sets
    // and pipe_ids[0] are read without a check.
    const std::vector<DumpSet>& sets = recording.sets;
    const std::string pipes_text = recording.pipes() == 2 ? "2 pipes (ids 1 and 2)"
                                   : recording.pipe_ids[0] == 1
                                       ? "1 pipe"
                                       : "1 pipe (id " + std::to_string(recording.pipe_ids[0]) + ")";
    std::printf("replay %s: %zu runtime dump%s (numbers %d .. %d), %s library, %s, %s, tuning %s\n",
                o.prefix.c_str(), sets.size(), sets.size() == 1 ? "" : "s", sets.front().index,
                sets.back().index, LibraryName(), pipes_text.c_str(), VersionsText(versions).c_str(),
                o.tuning_path.empty() ? "built-in defaults" : o.tuning_path.c_str());

    const bool have_scene = !o.scene_path.empty();
    const bool have_defects = !o.defects_path.empty();
    const bool have_tone_map = !o.tone_map_path.empty();
    // Each conditional below picks the list that receives its item, so an item lands in exactly
    // one of them. With --defects alone, the defect list is supplied while the tone-map curve, the
    // flags and the undumped calls are lacking.
    std::vector<std::string> supplied;
    std::vector<std::string> lacking;
    (have_defects || have_scene ? supplied : lacking)
        .push_back("the static defect list" + std::string(have_defects ? " (--defects)" : ""));
    (have_tone_map || have_scene ? supplied : lacking)
        .push_back("the tone-map curve" + std::string(have_tone_map ? " (--tone-map)" : ""));
    (have_scene ? supplied : lacking).push_back("the flags linear_gamma, copy_main_config, ull2_enable");
    (have_scene ? supplied : lacking).push_back("the calls no dump shows (reset steps, frames not dumped)");
    // The characterisation record is named only when it is missing; with a scene neither list
    // mentions it.
    if (!have_scene)
        lacking.push_back("the characterisation record (give the recording's scene with --scene)");
    // The temporary strings behind c_str() last until the end of the printf statement, which is
    // long enough for the call.
    if (!supplied.empty())
        std::printf("added to the runtime dumps%s: %s\n",
                    have_scene ? (" from " + o.scene_path + ", matched by frame_id").c_str() : "",
                    JoinNames(supplied).c_str());
    if (!lacking.empty())
        std::printf("not in a runtime dump, so not reproduced: %s\n", JoinNames(lacking).c_str());
}

// "dump 3 (frame_id 3)", or "dump 3_2 (frame_id 3)" for id 2.
std::string DumpName(const PipeReplay& p) {
    return "dump " + std::to_string(p.index) + (p.id == 1 ? "" : "_" + std::to_string(p.id)) + " (frame_id " +
           std::to_string(p.frame_id) + ")";
}

// "dm (fixed_0) - every input it reads was present", naming at most six fields.
std::string DifferenceText(const RecordDifference& d, bool tuning_given) {
    std::string what;
    switch (d.presence) {
        case RecordDifference::Presence::kRecordedOnly:
            what = "recorded, now null";
            break;
        case RecordDifference::Presence::kReplayedOnly:
            what = "null in the recording, now present";
            break;
        case RecordDifference::Presence::kBoth:
            // With eight differing fields this lists the first six, and the next line adds ", ..."
            // for the rest.
            for (size_t i = 0; i < d.fields.size() && i < 6; ++i) what += (i == 0 ? "" : ", ") + d.fields[i];
            if (d.fields.size() > 6) what += ", ...";
            break;
    }
    // The causes are tried in order, and a missing input comes first: while one is lacking, the
    // mismatch is not blamed on the tuning.
    if (!d.lacking.empty())
        return d.slot + " (" + what + ") - it depends on " + JoinNames(d.lacking) +
               ", which this replay lacks";
    // This wording needs a tuning to have been given, as it speaks of that tuning. It
    // distinguishes fields that differ from a record present on one side only, where no field
    // comparison applies.
    if (d.tuned_only && tuning_given)
        return d.slot + " (" + what + ") - " +
               (d.presence == RecordDifference::Presence::kBoth
                    ? "every field that differs is tuned"
                    : "the tuning decides whether it is handed over") +
               ": the tuning given is likely not the recording's";
    return d.slot + " (" + what + ") - every input it reads was present";
}

// Prints the scene mismatches on a line of their own, if there are any, and then the outcome. With
// `explain`, a line for each recorded origin follows a mismatch.
void PrintPipe(const PipeReplay& p, bool tuning_given, bool explain) {
    if (!p.scene_differences.empty())
        std::printf("%s: the dump and the scene differ in %s; the dump's values are used (named once)\n",
                    DumpName(p).c_str(), JoinNames(p.scene_differences).c_str());
    // No newline is printed here, so each outcome below has to finish the line.
    std::printf("%s: ", DumpName(p).c_str());
    switch (p.outcome) {
        case PipeReplay::Outcome::kNotCompared:
            std::printf(p.image_unreadable ? "replayed; its kernel-record image cannot be read (left out)\n"
                                           : "replayed; no kernel-record image to compare with\n");
            break;
        case PipeReplay::Outcome::kReproduced:
            std::printf("all %d records match\n", p.matching);
            break;
        // These three outcomes share one form because DifferenceText gives the reason for each
        // record; one pipe can show several reasons, separated by "; ".
        case PipeReplay::Outcome::kLackingInputs:
        case PipeReplay::Outcome::kTuningDiffers:
        case PipeReplay::Outcome::kFault: {
            std::string differences;
            for (const RecordDifference& d : p.differences)
                differences += (differences.empty() ? "" : "; ") + DifferenceText(d, tuning_given);
            std::printf("%d records match; differs: %s\n", p.matching, differences.c_str());
            if (explain)
                for (const RecordDifference& d : p.differences)
                    for (const std::string& origin : d.origins)
                        std::printf("  %s.%s\n", d.slot.c_str(), origin.c_str());
            break;
        }
    }
}

// Prints one replay event: a reset, a run of scene frames without dumps, or a dump with its pipes.
// The casts to long long match the %lld formats whatever the width of the fields' own types.
void PrintEvent(const ReplayEvent& e, bool tuning_given, bool explain) {
    switch (e.kind) {
        case ReplayEvent::Kind::kReset:
            std::printf("reset (scene frame %zu, frame_id %lld): from the scene\n", e.scene_frame,
                        static_cast<long long>(e.frame_id));
            break;
        case ReplayEvent::Kind::kSceneFrames:
            // The range includes both ends, hence the minus one: 3 frames starting at frame_id 5
            // print as "frame_id 5 .. 7". A single frame prints its id alone.
            std::printf("%lld frame%s from the scene, not dumped (frame_id %lld%s)\n",
                        static_cast<long long>(e.frames), e.frames == 1 ? "" : "s",
                        static_cast<long long>(e.frame_id),
                        e.frames == 1 ? "" : (" .. " + std::to_string(e.frame_id + e.frames - 1)).c_str());
            break;
        case ReplayEvent::Kind::kDump:
            for (const PipeReplay& p : e.pipes) PrintPipe(p, tuning_given, explain);
            break;
    }
}

}  // namespace

int ReplayCommand(const ReplayOptions& o) {
    // Read everything first: an input that cannot be used, or dumps none of which can be read, stop the
    // replay before anything runs; a dump file that cannot be read is named and left out.
    std::string error;
    Recording recording;
    if (!ReadRecording(o.prefix, o.id, recording, error)) return Error(error);
    ReplaySources sources;
    if (!LoadReplaySources(o.scene_path, o.defects_path, o.tone_map_path, sources, error))
        return Error(error);

    // The pipe versions and the library the recording ran with, as far as the images show them.
    const std::vector<PipeVersion> versions = ChoosePipeVersions(recording, sources, o.pipe_version);
    // An explicit choice wins, then the recording's need for Vek. Otherwise this binary's own
    // library is taken, which makes the test below false and avoids a switch.
    const std::string library =
        !o.library.empty() ? o.library : (recording.needs_vek ? "vek" : LibraryName());
    // Nothing has gone to standard output yet, so a switch does not print the header twice. The
    // sibling reads the inputs again from the start.
    if (library != LibraryName()) {
        ExecSibling(library, error);
        return Error(error);
    }

    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }

    PrintHeader(o, recording, versions);
    for (const UnreadableFile& u : recording.unreadable) std::printf("left out: %s\n", u.reason.c_str());
    ReplayResult result;
    // Without --tuning a null pointer is passed rather than the zeroed blob; the header describes
    // that case as the built-in defaults.
    if (!Replay(recording, sources, versions, o.tuning_path.empty() ? nullptr : &blob, result, error))
        return Error(error);
    // Events are printed after the whole replay has succeeded, so a failure in Replay leaves just
    // the header and the files left out.
    for (const ReplayEvent& e : result.events) PrintEvent(e, !o.tuning_path.empty(), o.explain);

    // The summary: the compared dumps by class, then the files left out as a class of their own.
    const size_t unreadable = recording.unreadable.size();
    // The text brings its own "; " so that it can close any of the three summaries below, and it
    // is empty when every file could be read.
    const std::string left_out = unreadable == 0 ? ""
                                                 : "; " + std::to_string(unreadable) + " file" +
                                                       (unreadable == 1 ? "" : "s") + " unreadable, left out";
    // Without the first test, zero compared dumps would count as all reproduced, since zero equals
    // zero.
    const bool all_reproduced = result.compared > 0 && result.reproduced == result.compared;
    if (result.compared == 0) {
        std::printf("no dump has a kernel-record image to compare with%s\n", left_out.c_str());
    } else if (all_reproduced) {
        std::printf("all %d compared dump%s reproduced exactly%s\n", result.compared,
                    result.compared == 1 ? "" : "s", left_out.c_str());
    } else {
        // Empty when no dump falls in this class, so the clause vanishes, whereas the lacking and
        // faulty counts are printed even at 0. With 5 compared, 3 reproduced, 1 lacking and 1
        // tuning, the line reads "3 of 5 compared dumps reproduced exactly; 1 differs in records
        // whose inputs the dumps lack", then the tuning clause, then "0 differ although every
        // input was present".
        const std::string tuning =
            result.tuning == 0
                ? ""
                : "; " + std::to_string(result.tuning) + " differ" + (result.tuning == 1 ? "s" : "") +
                      " only in what the tuning decides: the tuning given is likely not the recording's (the "
                      "dumps carry no tuning identity)";
        std::printf(
            "%d of %d compared dumps reproduced exactly; %d differ%s in records whose inputs the dumps "
            "lack%s%s; "
            "%d differ%s although every input was present%s\n",
            result.reproduced, result.compared, result.lacking, result.lacking == 1 ? "s" : "",
            result.lacking_inputs.empty() ? "" : (" (" + JoinNames(result.lacking_inputs) + ")").c_str(),
            tuning.c_str(), result.faulty, result.faulty == 1 ? "s" : "", left_out.c_str());
    }
    // A tuning given that the dumps cannot confirm is no input lacking: the replay did not reproduce with
    // what it was given.
    if (result.faulty > 0 || result.tuning > 0) return 1;
    // Reached only without faulty or tuning differences, so what remains is lacking inputs or
    // unreadable files. With 3 of 4 dumps reproduced and 1 lacking inputs, the status is 0, or 1
    // under --strict. When nothing was compared and no file was unreadable, it is 0 either way.
    const bool short_of_all = unreadable > 0 || (result.compared > 0 && !all_reproduced);
    return o.strict && short_of_all ? 1 : 0;
}

void AddReplayCommand(CLI::App& app, int& status) {
    // Shared with the callback, because the parser writes into these fields after this function
    // has returned.
    auto replay = std::make_shared<ReplayOptions>();
    CLI::App* replay_cmd = app.add_subcommand(
        "replay", "re-run recorded runtime dumps and compare with the recorded kernel records");
    replay_cmd->add_option("prefix", replay->prefix, "dump path prefix, e.g. /tmp/ZelDump or DIR/ZelDump")
        ->required();
    replay_cmd->add_option("--tuning", replay->tuning_path, "the tuning container the recording ran with");
    replay_cmd->add_option(
        "--scene", replay->scene_path,
        "the scene the recording ran: its characterisation, and per frame (matched by "
        "frame_id) the static defects, tone-map curve, flags and reset steps the dumps lack");
    replay_cmd->add_option(
        "--defects", replay->defects_path,
        "static defect list for every dump: a JSON object as a scene's \"static_defects\"");
    replay_cmd->add_option("--tone-map", replay->tone_map_path,
                           "tone-map curve for every dump: a JSON array of numbers, as a scene's "
                           "\"tone_map_lut\"");
    // When this is not given, the empty string lets ReplayCommand choose by what the recording
    // needs.
    replay_cmd->add_option("--library", replay->library, "engine library (default: as the records show)")
        ->check(CLI::IsMember({"single", "vek"}));
    replay_cmd
        ->add_option("--pipe-version", replay->pipe_version, "pipe version (default: as the records show)")
        ->check(CLI::Range(0, 2));
    replay_cmd->add_option(
        "--id", replay->id,
        "dump id of the one pipe to replay (default: the only id, or ids 1 and 2 together)");
    replay_cmd->add_flag("--explain", replay->explain,
                         "name where each differing field came from, as the engine's account of the replayed "
                         "call says (its tuned parameter, nodes and weights, or what changed it)");
    // Faulty records and tuning differences give status 1 without this flag as well; unreadable
    // files also count once it is set.
    replay_cmd->add_flag("--strict", replay->strict,
                         "exit 1 for any difference, also in records whose inputs the dumps lack");
    replay_cmd->callback([replay, &status]() { status = ReplayCommand(*replay); });
}

}  // namespace velmozel_tool
