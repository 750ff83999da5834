// SPDX-License-Identifier: Apache-2.0
#include "replay/replay.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "engine/record_layouts.h"
#include "records/account_view.h"
#include "replay/replay_inputs.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"

namespace velmozel::workbench {

namespace {

// One call of the engines in a replay: a recorded dump number, or a call of the scene that no dump shows (a
// reset step, or a frame that was not dumped).
struct Action {
    CallKind kind = CallKind::kFrame;
    const SceneStep* step = nullptr;  // the scene step; null for a dump the scene has no frame for
    int64_t frame_id = 0;
    const DumpSet* dumps = nullptr;  // null for a call of the scene alone
};

// The order of the engine calls: every dump in number order; with a scene, each dump is matched with the next
// frame of the scene that has its frame id, and the scene's calls between (reset steps, frames without a
// dump, and everything before the first dump) are made from the scene.
std::vector<Action> PlanActions(const Scene* scene, const std::vector<DumpSet>& sets) {
    std::vector<Action> actions;
    std::vector<Call> calls;
    if (scene != nullptr) {
        // A run with --frames beyond the scene repeats its last frame: plan at least as many frames as dumps.
        const int64_t total = CallPlan(*scene, std::nullopt).TotalFrames();
        CallPlan plan(*scene, std::max<int64_t>(total, static_cast<int64_t>(sets.size())));
        for (Call c{}; plan.Next(c);) calls.push_back(c);
    }
    size_t next = 0;
    for (const DumpSet& d : sets) {
        size_t match = next;
        while (match < calls.size() &&
               !(calls[match].kind == CallKind::kFrame && calls[match].frame_id == d.frame_id()))
            ++match;
        if (match == calls.size()) {
            actions.push_back(Action{CallKind::kFrame, nullptr, d.frame_id(), &d});
            continue;
        }
        for (; next < match; ++next)
            actions.push_back(Action{calls[next].kind, calls[next].step, calls[next].frame_id, nullptr});
        actions.push_back(Action{CallKind::kFrame, calls[match].step, d.frame_id(), &d});
        next = match + 1;
    }
    return actions;
}

// Whether two records give the same frame window; where it changes, a camera reconfigures the stream and may
// reset the engine.
bool SameWindow(const OrlaZelRuntimeParams& a, const OrlaZelRuntimeParams& b) {
    for (const std::string& name : DifferingInputs(a, b)) {
        if (name == "frame_params" || name == "resolution") return false;
    }
    return true;
}

// The scene's record for replayed pipe `k`: its second record for the files of id 2, which the facade's
// second engine writes, and its first for any other id.
int ScenePipe(const Recording& recording, int k) {
    return recording.pipe_ids[static_cast<size_t>(k)] == 2 ? 1 : 0;
}

// The calls the dumps do not show before the dump of `now`, when no scene frame matched it: empty when the
// previous dump (null for none) leads to it directly.
std::string UnseenCalls(const Action* previous_dump, const Action& now) {
    const OrlaZelRuntimeParams& rt = now.dumps->pipes[0].dump->rt;
    if (previous_dump == nullptr) return "the engine's state before the first dump";
    const OrlaZelRuntimeParams& before = previous_dump->dumps->pipes[0].dump->rt;
    if (!SameWindow(before, rt)) return "a reset the dumps do not show (the frame window changes here)";
    if (rt.frame_id != before.frame_id + 1)
        return "frames the dumps do not show (frame_id " + std::to_string(before.frame_id) + " to " +
               std::to_string(rt.frame_id) + ")";
    return "";
}

// Every call's runtime records, kept for the call.
struct CallInputs {
    std::array<std::unique_ptr<ReplayRecord>, 2> replay;
    std::array<std::unique_ptr<RuntimeRecord>, 2> scene;
    CallRecords rts{};
};

// The records of action `a`: a dump completed with its scene frame and the calibration files, or the scene's
// record of a call no dump shows.
void BuildInputs(const Recording& recording, const ReplaySources& sources, const Action& a, CallInputs& r) {
    const int pipes = recording.pipes();
    for (int k = 0; k < pipes; ++k) {
        const FrameState* state = a.step != nullptr ? &a.step->pipes[ScenePipe(recording, k)] : nullptr;
        if (state != nullptr) {
            r.scene[k] = std::make_unique<RuntimeRecord>(*state);
            r.scene[k]->set_frame_id(a.frame_id);
            r.rts[k] = &r.scene[k]->rt();
        }
        if (a.dumps == nullptr) continue;
        FrameState extra = state != nullptr ? *state : FrameState{};
        if (sources.defects) extra.static_defects = *sources.defects;
        if (sources.tone_map) {
            if (!extra.tone_curves) extra.tone_curves.emplace();
            extra.tone_curves->tone_map_lut = *sources.tone_map;
        }
        r.replay[k] = std::make_unique<ReplayRecord>(*a.dumps->pipes[k].dump, extra);
        r.rts[k] = &r.replay[k]->rt();
    }
    if (pipes == 1) r.rts[1] = r.rts[0];
}

// The inputs of pipe `k`'s dump in action `a` that neither the dump nor what completes it holds; `calls`
// names the calls the dumps do not show before it (empty: none).
unsigned LackingInputs(const Recording& recording, const ReplaySources& sources, const Action& a, int k,
                       const std::string& calls) {
    unsigned lacking = 0;
    const bool second_pipe = ScenePipe(recording, k) == 1;
    if (!sources.scene) lacking |= kInputCharacterisation;
    if (a.step == nullptr) {
        lacking |= kInputUll2Flag | kInputLinearGamma |
                   (second_pipe && recording.pipes() == 2 ? kInputCopyFlag : 0u);
        if (!sources.defects) lacking |= kInputDefects;
        if (!sources.tone_map) lacking |= kInputToneMap;
        if (!calls.empty()) lacking |= kInputCalls;
    }
    if (recording.pipes() == 1 && second_pipe) {
        lacking |= kInputFirstPipeVhdr;
        if (a.step == nullptr || a.step->pipes[1].copy_main_config != 0) lacking |= kInputFirstPipeCopy;
    }
    return lacking;
}

}  // namespace

bool LoadReplaySources(const std::string& scene_path, const std::string& defects_path,
                       const std::string& tone_map_path, ReplaySources& out, std::string& error) {
    out = ReplaySources{};
    if (!scene_path.empty()) {
        out.scene.emplace();
        if (!LoadScene(scene_path, *out.scene, error)) return false;
    }
    if (!defects_path.empty()) {
        out.defects.emplace();
        if (!LoadDefectsFile(defects_path, *out.defects, error)) return false;
    }
    if (!tone_map_path.empty()) {
        out.tone_map.emplace();
        if (!LoadToneMapFile(tone_map_path, *out.tone_map, error)) return false;
    }
    return true;
}

std::vector<PipeVersion> ChoosePipeVersions(const Recording& recording, const ReplaySources& sources,
                                            const std::optional<int>& given) {
    std::vector<PipeVersion> versions;
    for (int k = 0; k < recording.pipes(); ++k) {
        const RecordedVersion& recorded = recording.versions[static_cast<size_t>(k)];
        const std::optional<int32_t>* stated =
            sources.scene && sources.scene->engine.pipe_version_given
                ? &sources.scene->engine.pipe_version[static_cast<size_t>(ScenePipe(recording, k))]
                : nullptr;
        PipeVersion v{recorded.version, PipeVersion::Source::kRecords};
        if (given) {
            v = {*given, PipeVersion::Source::kGiven};
        } else if (!recorded.known && stated != nullptr && *stated) {
            v = {**stated, PipeVersion::Source::kScene};
        } else if (!recorded.known) {
            v.source = PipeVersion::Source::kAssumed;
        }
        versions.push_back(v);
    }
    return versions;
}

namespace {

// What the tuning decides of a differing record, by the engine's account of the replayed call: whether every
// field that differs is tuned (a read of the kernel fills bytes of it, or the kernel computed it from tuned
// values), or whether the record's presence follows from a tuned parameter; and where each differing field
// came from.
void TunedDifference(const velmozel::FrameAccount* account, RecordDifference& d) {
    if (account == nullptr) return;
    const velmozel::AccountKernel* kernel = AccountKernelOf(*account, d.slot);
    const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(d.slot);
    if (kernel == nullptr || layout == nullptr) return;
    const size_t index = static_cast<size_t>(kernel - account->kernels);
    if (d.presence != RecordDifference::Presence::kBoth) {
        d.tuned_only = (kernel->withheld_by & velmozel::NeedBit(velmozel::KernelNeed::kTuning)) != 0;
        return;
    }
    bool all_tuned = !d.fields.empty();
    for (const std::string& name : d.fields) {
        const velmozel::FieldLayout* f = nullptr;
        for (size_t i = 0; i < layout->field_count && f == nullptr; ++i)
            if (name == layout->fields[i].name) f = &layout->fields[i];
        if (f == nullptr) {
            all_tuned = false;
            continue;
        }
        const size_t offset = f->offset;
        const size_t bytes = f->count * velmozel::ElemSize(f->type);
        auto overlaps = [&](size_t o, size_t b) { return o < offset + bytes && offset < o + b; };
        bool tuned = false;
        for (uint32_t r = kernel->first_read; r < kernel->first_read + kernel->read_count; ++r) {
            const velmozel::AccountRead& read = account->reads[r];
            if (!overlaps(read.field_offset, read.field_bytes)) continue;
            tuned = true;
            d.origins.push_back(ReadText(read));
        }
        for (size_t c = 0; c < account->change_count; ++c) {
            const velmozel::AccountChange& change = account->changes[c];
            if (change.kernel != index || !overlaps(change.field_offset, change.field_bytes)) continue;
            tuned = tuned || change.cause == velmozel::ChangeCause::kComputed ||
                    change.cause == velmozel::ChangeCause::kRecomputed;
            d.origins.push_back(ChangeText(*account, change));
        }
        if (!tuned) d.origins.push_back(name + ": no read or computation of the account fills it");
        all_tuned = all_tuned && tuned;
    }
    d.tuned_only = all_tuned;
}

}  // namespace

bool Replay(const Recording& recording, const ReplaySources& sources,
            const std::vector<PipeVersion>& versions, const xo_binary_data* tuning, ReplayResult& out,
            std::string& error) {
    const int pipes = recording.pipes();
    const std::vector<Action> actions =
        PlanActions(sources.scene ? &*sources.scene : nullptr, recording.sets);

    // The engines, created with the records of the first call, as the recording's were.
    EngineSetup setup = sources.scene ? sources.scene->engine : EngineSetup{};
    setup.dump_id = 0;
    setup.dump_every_frame = 0;
    for (int k = 0; k < pipes; ++k) setup.pipe_version[k] = versions[static_cast<size_t>(k)].version;
    std::unique_ptr<EngineDriver> driver;
    {
        CallInputs first;
        BuildInputs(recording, sources, actions.front(), first);
        driver = EngineDriver::Create(setup, pipes, tuning, first.rts, error);
        if (!driver) return false;
        // The account of each replayed call says which fields the tuning decides.
        driver->EnableAccount(true);
    }

    out = ReplayResult{};
    std::set<std::string> said;  // inputs the dumps and the scene differ in, named once each
    const Action* previous_dump = nullptr;
    for (const Action& a : actions) {
        CallInputs r;
        BuildInputs(recording, sources, a, r);
        if (a.kind == CallKind::kReset) {
            driver->Reset(r.rts);
            ReplayEvent reset;
            reset.kind = ReplayEvent::Kind::kReset;
            reset.scene_frame = a.step->source;
            reset.frame_id = a.frame_id;
            out.events.push_back(std::move(reset));
            continue;
        }
        driver->Run(r.rts);
        if (a.dumps == nullptr) {
            if (out.events.empty() || out.events.back().kind != ReplayEvent::Kind::kSceneFrames) {
                ReplayEvent frames;
                frames.kind = ReplayEvent::Kind::kSceneFrames;
                frames.frame_id = a.frame_id;
                out.events.push_back(std::move(frames));
            }
            ++out.events.back().frames;
            continue;
        }

        // Without a matching scene frame, the calls before this dump are unknown where the stream changes.
        const std::string calls = a.step == nullptr ? UnseenCalls(previous_dump, a) : "";
        previous_dump = &a;

        ReplayEvent event;
        event.kind = ReplayEvent::Kind::kDump;
        for (int k = 0; k < pipes; ++k) {
            const PipeDump& p = a.dumps->pipes[static_cast<size_t>(k)];
            PipeReplay pipe;
            pipe.index = p.index;
            pipe.id = p.id;
            pipe.frame_id = p.dump->rt.frame_id;
            pipe.image_unreadable = p.image_unreadable;
            if (a.step != nullptr) {
                for (const std::string& name : DifferingInputs(p.dump->rt, r.scene[k]->rt())) {
                    if (said.insert(name).second) pipe.scene_differences.push_back(name);
                }
            }
            if (p.image.empty()) {
                event.pipes.push_back(std::move(pipe));
                continue;
            }

            ++out.compared;
            ImageComparison c = CompareWithImages(p, driver->Output(k), driver->CpOutput(k),
                                                  versions[static_cast<size_t>(k)].version,
                                                  LackingInputs(recording, sources, a, k, calls), calls);
            pipe.matching = c.matching;
            pipe.differences = std::move(c.differences);
            // A difference the tuning decides: without a tuning, the tuning is an input the replay lacks.
            for (RecordDifference& d : pipe.differences) {
                TunedDifference(driver->Account(k), d);
                if (d.tuned_only && tuning == nullptr)
                    d.lacking.push_back("the tuning (give it with --tuning)");
            }
            const auto had_all = [](const RecordDifference& d) { return d.lacking.empty(); };
            const auto untuned = [&](const RecordDifference& d) { return had_all(d) && !d.tuned_only; };
            if (pipe.differences.empty()) {
                pipe.outcome = PipeReplay::Outcome::kReproduced;
                ++out.reproduced;
            } else if (std::any_of(pipe.differences.begin(), pipe.differences.end(), untuned)) {
                pipe.outcome = PipeReplay::Outcome::kFault;
                ++out.faulty;
            } else if (std::any_of(pipe.differences.begin(), pipe.differences.end(), had_all)) {
                pipe.outcome = PipeReplay::Outcome::kTuningDiffers;
                ++out.tuning;
            } else {
                pipe.outcome = PipeReplay::Outcome::kLackingInputs;
                ++out.lacking;
                for (const RecordDifference& d : pipe.differences) {
                    for (const std::string& name : d.lacking) {
                        if (std::find(out.lacking_inputs.begin(), out.lacking_inputs.end(), name) ==
                            out.lacking_inputs.end())
                            out.lacking_inputs.push_back(name);
                    }
                }
            }
            event.pipes.push_back(std::move(pipe));
        }
        out.events.push_back(std::move(event));
    }
    return true;
}

}  // namespace velmozel::workbench
