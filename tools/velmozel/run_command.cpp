#include "run_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "engine/dumps.h"
#include "engine_driver.h"
#include "file_io.h"
#include "library_switch.h"
#include "progress.h"
#include "record_printer.h"
#include "scene.h"
#include "tuning_blob.h"

namespace velmozel_tool {

namespace {

using OJson = nlohmann::ordered_json;

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel run: %s\n", message.c_str());
    return 2;
}

// One call of the engines: the scene step it comes from, and the frame id it runs with.
struct Call {
    const SceneStep* step;
    const char* kind;  // "create", "frame" or "reset"
    int64_t frame_id;
};

// Prints each call as it completes, as one JSON document or as a summary.
class Printer {
  public:
    Printer(const RunOptions& o, const EngineDriver& driver) : options_(o), driver_(driver) {}

    void Begin(const std::string& scene, const std::string& tuning) {
        if (options_.format == "summary") {
            std::printf("velmozel: %s library, %d pipe%s, tuning %s, scene %s\n", ThisLibrary(),
                        driver_.pipes(), driver_.pipes() == 1 ? "" : "s", tuning.c_str(), scene.c_str());
            return;
        }
        OJson versions = OJson::array();
        for (int k = 0; k < driver_.pipes(); ++k) {
            const auto v = driver_.pipe_version(k);
            versions.push_back(v ? OJson(*v) : OJson(nullptr));
        }
        std::printf("{\n  \"library\": \"%s\",\n  \"pipe_count\": %d,\n  \"pipe_version\": %s,\n",
                    ThisLibrary(), driver_.pipes(), versions.dump().c_str());
        std::printf("  \"scene\": %s,\n  \"tuning\": %s,\n  \"steps\": [", OJson(scene).dump().c_str(),
                    OJson(tuning).dump().c_str());
    }

    void Step(int64_t index, const Call& call) {
        if (options_.format == "summary") {
            std::printf("step %lld: %s (scene frame %zu, frame_id %lld)\n", static_cast<long long>(index),
                        call.kind, call.step->source, static_cast<long long>(call.frame_id));
            for (int k = 0; k < driver_.pipes(); ++k) {
                if (driver_.pipes() > 1) std::printf(" pipe %d\n", k);
                std::fputs(OutputSummary(driver_.Output(k), driver_.CpOutput(k)).c_str(), stdout);
            }
            return;
        }
        OJson step = OJson::object();
        step["step"] = index;
        step["kind"] = call.kind;
        step["scene_frame"] = call.step->source;
        step["frame_id"] = call.frame_id;
        OJson pipes = OJson::array();
        for (int k = 0; k < driver_.pipes(); ++k)
            pipes.push_back(OutputToJson(driver_.Output(k), driver_.CpOutput(k), options_.full));
        step["pipes"] = std::move(pipes);
        std::string text = step.dump(2);
        // Indent the step inside the "steps" array.
        std::string indented = "    ";
        for (char c : text) {
            indented += c;
            if (c == '\n') indented += "    ";
        }
        std::printf("%s\n%s", first_ ? "" : ",", indented.c_str());
        first_ = false;
    }

    void End() {
        if (options_.format != "summary") std::printf("\n  ]\n}\n");
        std::fflush(stdout);
    }

  private:
    const RunOptions& options_;
    const EngineDriver& driver_;
    bool first_ = true;
};

// The calls of the run: the scene's steps in order, each frame as often as it repeats, stopping after
// `frames` frames, and repeating the last frame when the scene holds fewer.
std::vector<Call> PlanCalls(const Scene& scene, const std::optional<int64_t>& frames) {
    std::vector<Call> calls;
    int64_t run = 0;
    const SceneStep* last_frame = nullptr;
    int64_t next_id = 0;
    for (const SceneStep& step : scene.steps) {
        if (step.kind == SceneStep::Kind::kReset) {
            calls.push_back({&step, "reset", step.pipes[0].frame_id});
            continue;
        }
        for (int64_t r = 0; r < step.repeat; ++r) {
            if (frames && run >= *frames) return calls;
            calls.push_back({&step, "frame", step.pipes[0].frame_id + r});
            ++run;
        }
        last_frame = &step;
        next_id = step.pipes[0].frame_id + step.repeat;
    }
    while (frames && run < *frames && last_frame != nullptr) {
        calls.push_back({last_frame, "frame", next_id++});
        ++run;
    }
    return calls;
}

bool MakeDirectory(const std::string& dir, std::string& error) {
    if (mkdir(dir.c_str(), 0777) == 0) return true;
    struct stat st {};
    if (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = "cannot create the directory " + dir + ": " + std::strerror(errno);
    return false;
}

}  // namespace

int RunCommand(const RunOptions& o) {
    // The scene.
    std::string scene_text = DefaultSceneText();
    std::string scene_name = "(built-in default scene)";
    std::string error;
    if (!o.scene_path.empty()) {
        if (!ReadFile(o.scene_path, scene_text, error)) return Error(error);
        scene_name = o.scene_path;
    }
    Scene scene;
    if (!ParseScene(scene_text, scene, error)) return Error(scene_name + ": " + error);

    // Pipes and library.
    const int pipes = o.pipes ? *o.pipes : (scene.engine.pipes != 0 ? scene.engine.pipes : 1);
    if (o.pipe_version) scene.engine.pipe_version = {{*o.pipe_version, *o.pipe_version}};
    const std::string library = o.library.empty() && pipes == 2 ? "vek" : o.library;
    if (!library.empty() && library != ThisLibrary()) {
        ExecSibling(library, error);
        return Error(error);
    }
    if (pipes == 2 && !VELMOZEL_VEK) return Error("two pipes need the Vek library (--library vek)");

    // Tuning.
    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }
    if (!o.out_dir.empty() && !MakeDirectory(o.out_dir, error)) return Error(error);
    const std::string dump_prefix = o.out_dir + "/ZelDump";

    const std::vector<Call> calls = PlanCalls(scene, o.frames);
    if (calls.empty()) return Error("nothing to run (--frames 0?)");

    // The engines are created with the first records, as a camera stack creates them at stream start.
    std::unique_ptr<EngineDriver> driver;
    {
        RuntimeRecord r0(calls[0].step->pipes[0]);
        RuntimeRecord r1(calls[0].step->pipes[1]);
        driver = EngineDriver::Create(scene.engine, pipes, o.tuning_path.empty() ? nullptr : &blob,
                                      {{&r0.rt(), &r1.rt()}}, error);
        if (!driver) return Error(error);
    }

    Printer printer(o, *driver);
    printer.Begin(scene_name, o.tuning_path.empty() ? "(built-in defaults)" : o.tuning_path);
    printer.Step(0, Call{calls[0].step, "create", calls[0].step->pipes[0].frame_id});

    int64_t frames_total = 0;
    for (const Call& c : calls) frames_total += c.kind[0] == 'f' ? 1 : 0;
    Progress progress(frames_total);
    int64_t frames_run = 0;
    const SceneStep* built_for = nullptr;
    std::unique_ptr<RuntimeRecord> records[2];
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (built_for != c.step) {
            for (int k = 0; k < 2; ++k) records[k].reset(new RuntimeRecord(c.step->pipes[k]));
            built_for = c.step;
        }
        for (auto& r : records) r->set_frame_id(c.frame_id);
        const std::array<const OrlaZelRuntimeParams*, 2> rts = {{&records[0]->rt(), &records[1]->rt()}};
        if (c.kind[0] == 'r') {
            driver->Reset(rts);
        } else {
            driver->Run(rts);
            if (!o.out_dir.empty()) {
                // Pipe k is dump number k + 1, as the multi-pipe facade numbers its engines.
                for (int k = 0; k < pipes; ++k) {
                    const OrlaZelRuntimeParams& rt = *rts[k];
                    const auto ver = driver->pipe_version(k);
                    DumpRunTimeParams(static_cast<int>(frames_run), rt, dump_prefix.c_str(), k + 1);
                    DumpZelOutPut(rt.frame_use, rt.tuning_index, static_cast<int>(frames_run),
                                  driver->Output(k), driver->CpOutput(k),
                                  static_cast<ISPPipe::pipe_ver>(ver ? *ver : 0), dump_prefix.c_str(), k + 1);
                }
            }
            progress.Update(++frames_run);
        }
        printer.Step(static_cast<int64_t>(i) + 1, c);
    }
    printer.End();
    return 0;
}

}  // namespace velmozel_tool
