// SPDX-License-Identifier: Apache-2.0
#pragma once

// A pipe object that records every hand-over, for tests that drive the engine through its public API.

#include <string>
#include <vector>

#include "velmozel/types.h"

class RecordingPipe : public ISPPipe {
  public:
    explicit RecordingPipe(pipe_ver ver = pipe_ver_b0) : ver_(ver) {}

    int SetCpConfig(xo_cp_output cp) override {
        calls.push_back("SetCpConfig");
        cp_outputs.push_back(cp);
        return 0;
    }
    int SetIspConfig(zel_output out) override {
        calls.push_back("SetIspConfig");
        outputs.push_back(out);
        return 0;
    }
    pipe_ver GetPipeVer() override {
        ++version_queries;
        return ver_;
    }

    const zel_output& last() const { return outputs.back(); }
    void clear() {
        calls.clear();
        outputs.clear();
        cp_outputs.clear();
    }

    std::vector<std::string> calls;
    std::vector<zel_output> outputs;
    std::vector<xo_cp_output> cp_outputs;
    int version_queries = 0;

  private:
    pipe_ver ver_;
};
