#include "replay_command.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "call_plan.h"
#include "engine/dumps.h"
#include "engine/record_layouts.h"
#include "engine_driver.h"
#include "file_io.h"
#include "library_switch.h"
#include "record_printer.h"
#include "replay_inputs.h"
#include "scene.h"
#include "tuning_blob.h"

namespace velmozel_tool {

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel replay: %s\n", message.c_str());
    return 2;
}

// One dump file: its number and id as the file name gives them.
struct DumpFile {
    int index = 0;
    int id = 1;  // no suffix in the name means id 1
    std::string path;
};

// Parses "<index>[_<id>].bin"; false for anything else.
bool ParseNumbers(const std::string& rest, int& index, int& id) {
    int consumed = 0;
    id = 1;
    if (std::sscanf(rest.c_str(), "%d_%d%n", &index, &id, &consumed) == 2 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    id = 1;
    consumed = 0;
    if (std::sscanf(rest.c_str(), "%d%n", &index, &consumed) == 1 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    return false;
}

// Every file "<prefix><kind><index>[_<id>].bin".
std::vector<DumpFile> ListDumps(const std::string& prefix, const char* kind) {
    const size_t slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    const std::string base = (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + kind;
    std::vector<DumpFile> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, base.size(), base) != 0) continue;
        DumpFile f;
        if (!ParseNumbers(name.substr(base.size()), f.index, f.id)) continue;
        f.path = (dir == "/" ? "" : dir) + "/" + name;
        files.push_back(f);
    }
    closedir(d);
    std::sort(files.begin(), files.end(),
              [](const DumpFile& a, const DumpFile& b) { return a.index < b.index; });
    return files;
}

// The image with this number: the one with the same id, else the only one with the number.
const DumpFile* FindImage(const std::vector<DumpFile>& images, int index, int id) {
    const DumpFile* only = nullptr;
    int count = 0;
    for (const DumpFile& f : images) {
        if (f.index != index) continue;
        if (f.id == id) return &f;
        only = &f;
        ++count;
    }
    return count == 1 ? only : nullptr;
}

// What a record reads that a runtime dump does not hold.
enum Input : unsigned {
    kCharacterisation = 1,  // the characterisation record
    kUll2Flag = 2,          // ull2_enable (Vek library only)
    kDefects = 4,           // the static defect list
    kLinearGamma = 8,       // linear_gamma
    kToneMap = 16,          // the tone-map curve
    kCopyFlag = 32,         // copy_main_config of the second pipe
    kFirstPipeCopy = 64,    // the first pipe's records, which the facade copies into the second pipe's
    kFirstPipeVhdr = 128,   // the first pipe's video-HDR record, whose exposure the facade pairs
    kCalls = 256,           // engine calls before the dump that the dumps do not show
};

struct SlotEntry {
    const char* slot;
    ZelDumpEntry entry;
    unsigned reads;
};

const SlotEntry kSlots[] = {
    {"bnr", kDumpBnr, kCharacterisation | kUll2Flag | kCopyFlag | kFirstPipeCopy},
    {"lin", kDumpLin, kCharacterisation | kCopyFlag | kFirstPipeCopy},
    {"obgrid", kDumpObgrid, 0},
    {"shd", kDumpShd, kCharacterisation | kCopyFlag | kFirstPipeCopy},
    {"dm", kDumpDm, 0},
    {"rgbpp", kDumpRgbpp, kLinearGamma | kCopyFlag | kFirstPipeCopy},
    {"yuvp1_b0", kDumpYuvp1B0, kUll2Flag},
    {"yuvp1_c0", kDumpYuvp1C0, kUll2Flag},
    {"yuvp2", kDumpYuvp2, 0},
    {"dpc", kDumpDpc, kDefects},
    {"awb", kDumpAwb, 0},
    {"awb_fr", kDumpAwbFr, 0},
    {"anr", kDumpAnr, 0},
    {"af", kDumpAf, 0},
    {"ae", kDumpAe, 0},
    {"xnr3", kDumpXnr3, kUll2Flag},
    {"tnr3", kDumpTnr3, 0},
    {"rgbir", kDumpRgbir, 0},
};
const SlotEntry kVhdrSlot = {"vhdr", kDumpVhdr, kToneMap | kFirstPipeVhdr};

// "a, b and c".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

// The names of the inputs in `inputs`; `calls` says which calls the dumps do not show.
std::vector<std::string> InputNames(unsigned inputs, const std::string& calls) {
    std::vector<std::string> what;
    if ((inputs & kCharacterisation) != 0) what.push_back("the characterisation record (--scene)");
    if ((inputs & kUll2Flag) != 0 && VELMOZEL_VEK) what.push_back("the ull2_enable flag");
    if ((inputs & kDefects) != 0) what.push_back("the static defect list");
    if ((inputs & kLinearGamma) != 0) what.push_back("the linear_gamma flag");
    if ((inputs & kToneMap) != 0) what.push_back("the tone-map curve");
    if ((inputs & kCopyFlag) != 0) what.push_back("the copy_main_config flag");
    if ((inputs & (kFirstPipeCopy | kFirstPipeVhdr)) != 0) what.push_back("the first pipe's records");
    if ((inputs & kCalls) != 0) what.push_back(calls);
    return what;
}

// Names of the fields whose bytes differ within the first `size` bytes of the record.
std::string DifferingFields(const velmozel::RecordLayout& layout, const unsigned char* a,
                            const unsigned char* b, size_t size) {
    std::string names;
    int shown = 0;
    for (size_t f = 0; f < layout.field_count; ++f) {
        const velmozel::FieldLayout& field = layout.fields[f];
        const size_t bytes = field.count * velmozel::ElemSize(field.type);
        if (field.offset + bytes > size) continue;
        if (std::memcmp(a + field.offset, b + field.offset, bytes) == 0) continue;
        if (shown++ == 6) {
            names += ", ...";
            break;
        }
        names += (names.empty() ? "" : ", ") + std::string(field.name);
    }
    return names;
}

// The files of one replayed pipe at one dump number.
struct PipeDump {
    const DumpFile* file = nullptr;
    std::unique_ptr<RunTimeDump> dump;
    std::string image;     // empty: no kernel-record image
    std::string cp_image;  // empty: no video-HDR image
};

// The dumps of one number: one per replayed pipe.
struct DumpSet {
    int index = 0;
    std::vector<PipeDump> pipes;
    int64_t frame_id() const { return pipes[0].dump->rt.frame_id; }
};

// Reads the runtime dump and the images of one file; false, with `error` set, when they cannot be used.
bool ReadPipeDump(const DumpFile& f, const std::vector<DumpFile>& images,
                  const std::vector<DumpFile>& cp_images, PipeDump& out, std::string& error) {
    std::string bytes;
    if (!ReadFile(f.path, bytes, error)) return false;
    out.file = &f;
    out.dump = ParseRunTimeDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!out.dump) {
        error = f.path + ": not a well-formed runtime dump";
        return false;
    }
    if (const DumpFile* img = FindImage(images, f.index, f.id)) {
        if (!ReadFile(img->path, out.image, error)) return false;
        if (out.image.size() != kIspConfigDumpSize) {
            error = img->path + ": a kernel-record image is " + std::to_string(kIspConfigDumpSize) +
                    " bytes, not " + std::to_string(out.image.size());
            return false;
        }
    }
    if (const DumpFile* img = FindImage(cp_images, f.index, f.id)) {
        if (!ReadFile(img->path, out.cp_image, error)) return false;
        if (out.cp_image.size() != kCpConfigDumpSize) {
            error = img->path + ": a video-HDR image is " + std::to_string(kCpConfigDumpSize) +
                    " bytes, not " + std::to_string(out.cp_image.size());
            return false;
        }
    }
    return true;
}

// "dump 3 (frame_id 3)", or "dump 3_2 (frame_id 3)" for id 2.
std::string DumpName(const PipeDump& p) {
    return "dump " + std::to_string(p.file->index) +
           (p.file->id == 1 ? "" : "_" + std::to_string(p.file->id)) + " (frame_id " +
           std::to_string(p.dump->rt.frame_id) + ")";
}

// One call of the engines in a replay: a recorded frame (with its dumps), or a call of the scene that no
// dump shows (a reset step, or a frame that was not dumped).
struct Action {
    CallKind kind = CallKind::kFrame;
    const SceneStep* step = nullptr;  // the scene step; null for a dump the scene has no frame for
    int64_t frame_id = 0;
    DumpSet* dumps = nullptr;  // null for a call of the scene alone
};

// The order of the engine calls: every dump in number order; with a scene, each dump is matched with the next
// frame of the scene that has its frame id, and the scene's calls between (reset steps, frames without a
// dump, and everything before the first dump) are made from the scene.
std::vector<Action> PlanActions(const Scene* scene, std::vector<DumpSet>& sets) {
    std::vector<Action> actions;
    std::vector<Call> calls;
    if (scene != nullptr) {
        // A run with --frames beyond the scene repeats its last frame: plan at least as many frames as dumps.
        const int64_t total = CallPlan(*scene, std::nullopt).TotalFrames();
        CallPlan plan(*scene, std::max<int64_t>(total, static_cast<int64_t>(sets.size())));
        for (Call c{}; plan.Next(c);) calls.push_back(c);
    }
    size_t next = 0;
    for (DumpSet& d : sets) {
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

}  // namespace

int ReplayCommand(const ReplayOptions& o) {
    std::string error;
    std::vector<DumpFile> runtimes = ListDumps(o.prefix, "_Zel_RunTimeParams");
    if (runtimes.empty()) return Error("no runtime dumps " + o.prefix + "_Zel_RunTimeParams<n>[_<id>].bin");
    std::vector<int> ids;
    for (const DumpFile& f : runtimes) {
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) ids.push_back(f.id);
    }
    std::sort(ids.begin(), ids.end());
    // The pipes to replay: one id, or ids 1 and 2, which the multi-pipe facade gives its two engines.
    std::vector<int> pipe_ids;
    if (o.id) {
        if (std::find(ids.begin(), ids.end(), *o.id) == ids.end())
            return Error("no runtime dumps with id " + std::to_string(*o.id));
        pipe_ids = {*o.id};
    } else if (ids.size() == 1 || ids == std::vector<int>{1, 2}) {
        pipe_ids = ids;
    } else {
        std::string list;
        for (int id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
        return Error("runtime dumps of several ids (" + list + "): choose one with --id");
    }
    const int pipes = static_cast<int>(pipe_ids.size());
    const std::vector<DumpFile> images = ListDumps(o.prefix, "_Zel_ispConfigOut");
    const std::vector<DumpFile> cp_images = ListDumps(o.prefix, "_Zel_cpConfigOut");

    // Read everything first: a dump that cannot be used stops the replay before anything runs.
    std::vector<DumpSet> sets;
    for (const DumpFile& f : runtimes) {
        if (f.id != pipe_ids[0]) continue;
        DumpSet set;
        set.index = f.index;
        for (int id : pipe_ids) {
            const auto file = std::find_if(runtimes.begin(), runtimes.end(), [&](const DumpFile& r) {
                return r.index == f.index && r.id == id;
            });
            if (file == runtimes.end())
                return Error("dump " + std::to_string(f.index) + " has no runtime dump of id " +
                             std::to_string(id) + ": give --id to replay one pipe");
            PipeDump p;
            if (!ReadPipeDump(*file, images, cp_images, p, error)) return Error(error);
            set.pipes.push_back(std::move(p));
        }
        sets.push_back(std::move(set));
    }
    if (pipes == 2) {
        for (const DumpFile& f : runtimes) {
            if (f.id == 2 &&
                std::none_of(sets.begin(), sets.end(), [&](const DumpSet& s) { return s.index == f.index; }))
                return Error("dump " + std::to_string(f.index) +
                             " has no runtime dump of id 1: give --id to replay one pipe");
        }
    }

    // The recording's scene, and the camera's calibration files.
    Scene scene;
    if (!o.scene_path.empty()) {
        std::string text;
        if (!ReadFile(o.scene_path, text, error)) return Error(error);
        if (!ParseScene(text, scene, error)) return Error(o.scene_path + ": " + error);
    }
    const bool have_scene = !o.scene_path.empty();
    std::optional<DefectsValue> defects_file;
    if (!o.defects_path.empty()) {
        defects_file.emplace();
        if (!LoadDefectsFile(o.defects_path, *defects_file, error)) return Error(error);
    }
    std::optional<SharedArray<float>> tone_map_file;
    if (!o.tone_map_path.empty()) {
        tone_map_file.emplace();
        if (!LoadToneMapFile(o.tone_map_path, *tone_map_file, error)) return Error(error);
    }
    // The scene's record for a pipe: its second record for the files of id 2, which the facade's second
    // engine writes, and its first for any other id.
    auto scene_pipe = [&](int k) { return pipe_ids[static_cast<size_t>(k)] == 2 ? 1 : 0; };

    // The pipe version and library the recording ran with, as far as the images show them.
    std::array<int, 2> version = {{0, 0}};
    std::vector<std::string> version_texts;
    bool needs_vek = pipes == 2;
    for (int k = 0; k < pipes; ++k) {
        bool known = false;
        int v = 0;
        for (const DumpSet& s : sets) {
            const std::string& image = s.pipes[k].image;
            const std::string& cp_image = s.pipes[k].cp_image;
            if (!image.empty() && (image[kDumpYuvp1B0.presence] != 0 || image[kDumpYuvp1C0.presence] != 0))
                known = true;
            if (!image.empty() && image[kDumpYuvp1C0.presence] != 0) v = std::max(v, 1);
            if (!image.empty() && image[kDumpRgbir.presence] != 0) needs_vek = true;
            if (!cp_image.empty() && cp_image[kDumpVhdr.presence] != 0) {
                v = 2;
                needs_vek = true;
            }
        }
        const char* source = "from the records";
        if (o.pipe_version) {
            v = *o.pipe_version;
            source = "as given";
        } else if (!known && have_scene && scene.engine.pipe_version_given &&
                   scene.engine.pipe_version[scene_pipe(k)]) {
            v = *scene.engine.pipe_version[scene_pipe(k)];
            source = "from the scene";
        } else if (!known) {
            source = "assumed: no YUV-P1 record tells; give --pipe-version";
        }
        version[k] = v;
        version_texts.push_back(std::to_string(v) + " (" + source + ")");
    }
    const std::string version_text = pipes == 1 ? "pipe version " + version_texts[0]
                                     : version_texts[0] == version_texts[1]
                                         ? "pipe version " + version_texts[0] + " on both"
                                         : "pipe versions " + version_texts[0] + " and " + version_texts[1];
    const std::string library = !o.library.empty() ? o.library : (needs_vek ? "vek" : ThisLibrary());
    if (library != ThisLibrary()) {
        ExecSibling(library, error);
        return Error(error);
    }

    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }

    std::vector<Action> actions = PlanActions(have_scene ? &scene : nullptr, sets);
    const std::string pipes_text = pipes == 2         ? "2 pipes (ids 1 and 2)"
                                   : pipe_ids[0] == 1 ? "1 pipe"
                                                      : "1 pipe (id " + std::to_string(pipe_ids[0]) + ")";

    std::printf("replay %s: %zu runtime dump%s (numbers %d .. %d), %s library, %s, %s, tuning %s\n",
                o.prefix.c_str(), sets.size(), sets.size() == 1 ? "" : "s", sets.front().index,
                sets.back().index, ThisLibrary(), pipes_text.c_str(), version_text.c_str(),
                o.tuning_path.empty() ? "built-in defaults" : o.tuning_path.c_str());
    {
        std::vector<std::string> supplied;
        std::vector<std::string> lacking;
        (defects_file || have_scene ? supplied : lacking)
            .push_back("the static defect list" + std::string(defects_file ? " (--defects)" : ""));
        (tone_map_file || have_scene ? supplied : lacking)
            .push_back("the tone-map curve" + std::string(tone_map_file ? " (--tone-map)" : ""));
        (have_scene ? supplied : lacking).push_back("the flags linear_gamma, copy_main_config, ull2_enable");
        (have_scene ? supplied : lacking)
            .push_back("the calls no dump shows (reset steps, frames not dumped)");
        if (!have_scene)
            lacking.push_back("the characterisation record (give the recording's scene with --scene)");
        if (!supplied.empty())
            std::printf("added to the runtime dumps%s: %s\n",
                        have_scene ? (" from " + o.scene_path + ", matched by frame_id").c_str() : "",
                        JoinNames(supplied).c_str());
        if (!lacking.empty())
            std::printf("not in a runtime dump, so not reproduced: %s\n", JoinNames(lacking).c_str());
    }

    // Every call's runtime records, kept for the call.
    struct Records {
        std::array<std::unique_ptr<ReplayRecord>, 2> replay;
        std::array<std::unique_ptr<RuntimeRecord>, 2> scene;
        CallRecords rts{};
    };
    auto build = [&](const Action& a, Records& r) {
        for (int k = 0; k < pipes; ++k) {
            const FrameState* state = a.step != nullptr ? &a.step->pipes[scene_pipe(k)] : nullptr;
            if (state != nullptr) {
                r.scene[k] = std::make_unique<RuntimeRecord>(*state);
                r.scene[k]->set_frame_id(a.frame_id);
                r.rts[k] = &r.scene[k]->rt();
            }
            if (a.dumps == nullptr) continue;
            FrameState extra = state != nullptr ? *state : FrameState{};
            if (defects_file) extra.static_defects = *defects_file;
            if (tone_map_file) {
                if (!extra.tone_curves) extra.tone_curves.emplace();
                extra.tone_curves->tone_map_lut = *tone_map_file;
            }
            r.replay[k] = std::make_unique<ReplayRecord>(*a.dumps->pipes[k].dump, extra);
            r.rts[k] = &r.replay[k]->rt();
        }
        if (pipes == 1) r.rts[1] = r.rts[0];
    };

    // The engines, created with the records of the first call, as the recording's were.
    EngineSetup setup = scene.engine;
    setup.dump_id = 0;
    setup.dump_every_frame = 0;
    for (int k = 0; k < pipes; ++k) setup.pipe_version[k] = version[k];
    std::unique_ptr<EngineDriver> driver;
    {
        Records first;
        build(actions.front(), first);
        driver =
            EngineDriver::Create(setup, pipes, o.tuning_path.empty() ? nullptr : &blob, first.rts, error);
        if (!driver) return Error(error);
    }

    int compared = 0;
    int reproduced = 0;
    int lacking_inputs = 0;
    int faulty = 0;
    std::vector<std::string> lacking_names;  // every input named in the second class
    std::set<std::string> said;              // scene fields the dumps overrode, named once each
    int64_t scene_frames = 0;                // calls of the scene alone not yet printed
    int64_t scene_first_id = 0;
    auto flush_scene_frames = [&]() {
        if (scene_frames == 0) return;
        std::printf(
            "%lld frame%s from the scene, not dumped (frame_id %lld%s)\n",
            static_cast<long long>(scene_frames), scene_frames == 1 ? "" : "s",
            static_cast<long long>(scene_first_id),
            scene_frames == 1 ? "" : (" .. " + std::to_string(scene_first_id + scene_frames - 1)).c_str());
        scene_frames = 0;
    };
    const Action* previous_dump = nullptr;
    for (const Action& a : actions) {
        Records r;
        build(a, r);
        if (a.kind == CallKind::kReset) {
            driver->Reset(r.rts);
            flush_scene_frames();
            std::printf("reset (scene frame %zu, frame_id %lld): from the scene\n", a.step->source,
                        static_cast<long long>(a.frame_id));
            continue;
        }
        driver->Run(r.rts);
        if (a.dumps == nullptr) {
            if (scene_frames == 0) scene_first_id = a.frame_id;
            ++scene_frames;
            continue;
        }
        flush_scene_frames();

        // Without a matching scene frame, the calls before this dump are unknown where the stream changes.
        std::string calls;
        if (a.step == nullptr) {
            const OrlaZelRuntimeParams& now = a.dumps->pipes[0].dump->rt;
            if (previous_dump == nullptr) {
                calls = "the engine's state before the first dump";
            } else {
                const OrlaZelRuntimeParams& before = previous_dump->dumps->pipes[0].dump->rt;
                if (!SameWindow(before, now))
                    calls = "a reset the dumps do not show (the frame window changes here)";
                else if (now.frame_id != before.frame_id + 1)
                    calls = "frames the dumps do not show (frame_id " + std::to_string(before.frame_id) +
                            " to " + std::to_string(now.frame_id) + ")";
            }
        }
        previous_dump = &a;

        for (int k = 0; k < pipes; ++k) {
            const PipeDump& p = a.dumps->pipes[k];
            if (a.step != nullptr) {
                std::vector<std::string> fresh;
                for (const std::string& name : DifferingInputs(p.dump->rt, r.scene[k]->rt())) {
                    if (said.insert(name).second) fresh.push_back(name);
                }
                if (!fresh.empty())
                    std::printf(
                        "%s: the dump and the scene differ in %s; the dump's values are used (named once)\n",
                        DumpName(p).c_str(), JoinNames(fresh).c_str());
            }

            // The inputs of this call that neither the dump nor what was added to it holds.
            unsigned lacking = 0;
            if (!have_scene) lacking |= kCharacterisation;
            if (a.step == nullptr) {
                lacking |= kUll2Flag | kLinearGamma | (scene_pipe(k) == 1 && pipes == 2 ? kCopyFlag : 0u);
                if (!defects_file) lacking |= kDefects;
                if (!tone_map_file) lacking |= kToneMap;
                if (!calls.empty()) lacking |= kCalls;
            }
            if (pipes == 1 && scene_pipe(k) == 1) {
                lacking |= kFirstPipeVhdr;
                if (a.step == nullptr || a.step->pipes[1].copy_main_config != 0) lacking |= kFirstPipeCopy;
            }

            std::printf("%s: ", DumpName(p).c_str());
            if (p.image.empty()) {
                std::printf("replayed; no kernel-record image to compare with\n");
                continue;
            }
            ++compared;
            const zel_output& out = driver->Output(k);
            const xo_cp_output& cp = driver->CpOutput(k);
            int matching = 0;
            bool fault = false;
            std::vector<std::string> named;
            std::string differences;
            auto compare = [&](const SlotEntry& s, const std::string& recorded_image) {
                const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(s.slot);
                const auto* recorded = reinterpret_cast<const unsigned char*>(recorded_image.data());
                const auto* now = static_cast<const unsigned char*>(SlotRecord(out, cp, *layout));
                const bool was = recorded[s.entry.presence] != 0;
                std::string diff;
                if (was != (now != nullptr)) {
                    diff = was ? "recorded, now null" : "null in the recording, now present";
                } else if (now != nullptr && std::memcmp(recorded + s.entry.offset, now, s.entry.size) != 0) {
                    diff = DifferingFields(*layout, recorded + s.entry.offset, now, s.entry.size);
                }
                if (diff.empty()) {
                    ++matching;
                    return;
                }
                differences += std::string(differences.empty() ? "" : "; ") + s.slot + " (" + diff + ")";
                const std::vector<std::string> missing = InputNames(s.reads & lacking, calls);
                if (missing.empty()) {
                    fault = true;
                    differences += " - every input it reads was present";
                    return;
                }
                differences += " - it depends on " + JoinNames(missing) + ", which this replay lacks";
                for (const std::string& m : missing) {
                    if (std::find(named.begin(), named.end(), m) == named.end()) named.push_back(m);
                }
            };
            for (const SlotEntry& s : kSlots) {
                // The image holds the B0 group only on pipe version 0 and the C0 group only on the others.
                if (std::strcmp(s.slot, "yuvp1_b0") == 0 && version[k] != 0) continue;
                if (std::strcmp(s.slot, "yuvp1_c0") == 0 && version[k] == 0) continue;
                // Every record may depend on calls the dumps do not show.
                SlotEntry entry = s;
                entry.reads |= kCalls;
                compare(entry, p.image);
            }
            if (!p.cp_image.empty()) {
                SlotEntry entry = kVhdrSlot;
                entry.reads |= kCalls;
                compare(entry, p.cp_image);
            }
            if (differences.empty()) {
                ++reproduced;
                std::printf("all %d records match\n", matching);
                continue;
            }
            std::printf("%d records match; differs: %s\n", matching, differences.c_str());
            if (fault) {
                ++faulty;
            } else {
                ++lacking_inputs;
                for (const std::string& m : named) {
                    if (std::find(lacking_names.begin(), lacking_names.end(), m) == lacking_names.end())
                        lacking_names.push_back(m);
                }
            }
        }
    }

    if (compared == 0) {
        std::printf("no dump has a kernel-record image to compare with\n");
        return 0;
    }
    if (reproduced == compared) {
        std::printf("all %d compared dump%s reproduced exactly\n", compared, compared == 1 ? "" : "s");
        return 0;
    }
    std::printf(
        "%d of %d compared dumps reproduced exactly; %d differ%s in records whose inputs the dumps lack%s; "
        "%d differ%s although every input was present\n",
        reproduced, compared, lacking_inputs, lacking_inputs == 1 ? "s" : "",
        lacking_names.empty() ? "" : (" (" + JoinNames(lacking_names) + ")").c_str(), faulty,
        faulty == 1 ? "s" : "");
    return faulty > 0 || o.strict ? 1 : 0;
}

}  // namespace velmozel_tool
