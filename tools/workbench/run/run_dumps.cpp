// SPDX-License-Identifier: Apache-2.0
#include "run/run_dumps.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/dumps.h"
#include "run/engine_driver.h"

namespace velmozel::workbench {

// Readies a directory for a run's dump files and writes them from what the driver holds after a
// call. Preparation creates just the last part of the path, accepts an existing directory, and
// refuses one with an entry whose name starts with the 12-character dump prefix. WriteFrameDumps
// does not repeat these checks, so preparation belongs before the first frame.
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

// Call this before the driver moves on, since the outputs are those of its last call. It stops at
// the first failure, leaving files already written in place: if pipe 1 fails, dump number 1
// remains.
bool WriteFrameDumps(const EngineDriver& driver, const CallRecords& rts, int frame, const std::string& prefix,
                     std::string& error) {
    for (int k = 0; k < driver.pipes(); ++k) {
        const OrlaZelRuntimeParams& rt = *rts[k];
        // Without a pipe object there is no version, and the dump is given 0.
        const auto ver = driver.pipe_version(k);
        std::optional<DumpError> failed = DumpRunTimeParams(frame, rt, prefix.c_str(), k + 1);
        if (!failed)
            failed = DumpZelOutPut(rt.frame_use, rt.tuning_index, frame, driver.Output(k), driver.CpOutput(k),
                                   static_cast<ISPPipe::pipe_ver>(ver ? *ver : 0), prefix.c_str(), k + 1);
        if (failed) {
            error = failed->Message();
            return false;
        }
    }
    return true;
}

}  // namespace velmozel::workbench
