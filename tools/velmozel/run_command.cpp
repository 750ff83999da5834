#include "run_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "call_plan.h"
#include "engine/dumps.h"
#include "engine_driver.h"
#include "file_io.h"
#include "library_switch.h"
#include "progress.h"
#include "run_output.h"
#include "scene.h"
#include "tuning_blob.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel run: %s\n", message.c_str());
    return 2;
}

// The directory for --out: created when missing, writable, and without dump files of an earlier run, which a
// replay would mistake for frames of this one.
bool PrepareDumpDirectory(const std::string& dir, std::string& error) {
    if (mkdir(dir.c_str(), 0777) != 0) {
        struct stat st {};
        if (errno != EEXIST || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot create the directory " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into " + dir + ": " + std::strerror(errno);
        return false;
    }
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        error = "cannot read " + dir + ": " + std::strerror(errno);
        return false;
    }
    bool clean = true;
    while (dirent* e = readdir(d)) clean = clean && std::strncmp(e->d_name, "ZelDump_Zel_", 12) != 0;
    closedir(d);
    if (!clean)
        error = dir + " already holds dump files (ZelDump_Zel_*): remove them or choose another directory";
    return clean;
}

}  // namespace

int RunCommand(const RunOptions& o) {
    // The scene.
    std::string error;
    Scene scene;
    if (!LoadScene(o.scene_path, scene, error)) return Error(error);

    // Pipes and library.
    const int pipes = o.pipes ? *o.pipes : (scene.engine.pipes != 0 ? scene.engine.pipes : 1);
    if (o.pipe_version) scene.engine.pipe_version = {{*o.pipe_version, *o.pipe_version}};
    if (!UseLibraryFor(o.library, pipes, error)) return Error(error);

    // Tuning.
    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }
    if (!o.out_dir.empty() && !PrepareDumpDirectory(o.out_dir, error)) return Error(error);
    const std::string dump_prefix = o.out_dir + "/ZelDump";

    CallPlan plan(scene, o.frames);
    Call first{};
    if (!plan.Next(first)) return Error("nothing to run (--frames 0)");

    // The engines are created with the first records, as a camera stack creates them at stream start.
    std::unique_ptr<EngineDriver> driver;
    {
        RuntimeRecord r0(first.step->pipes[0]);
        RuntimeRecord r1(first.step->pipes[1]);
        driver = EngineDriver::Create(scene.engine, pipes, o.tuning_path.empty() ? nullptr : &blob,
                                      {{&r0.rt(), &r1.rt()}}, error);
        if (!driver) return Error(error);
    }

    RunOutput output(o.format, o.full, *driver);
    output.Begin(o.scene_path, o.tuning_path);
    auto step_of = [](int64_t index, const Call& c) {
        return RunStep{index, KindName(c.kind), c.step->source, c.frame_id, c.step->comment};
    };
    output.Step(step_of(0, Call{first.step, CallKind::kCreate, first.frame_id}));

    Progress progress(plan.TotalFrames());
    int64_t frames_run = 0;
    int64_t index = 0;
    PlayCalls(plan, first, *driver, [&](const Call& c, const CallRecords& rts) {
        if (c.kind != CallKind::kReset) {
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
        output.Step(step_of(++index, c));
    });
    output.End();
    return 0;
}

}  // namespace velmozel_tool
