// SPDX-License-Identifier: Apache-2.0
#pragma once

// One engine setup driven the way a camera stack drives it: construction with a first runtime record, then
// Run and Reset calls. With the Vek library the session can drive two pipes through Vek_Zel.

#include <memory>

#include "checking_pipe.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"

struct SessionSetup {
    const xo_cmc_t* cmc = nullptr;
    const xo_binary_data* tuning = nullptr;
    ISPPipe::pipe_ver versions[2] = {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_b0};
    bool two_pipes = false;  // Vek library only: Vek_Zel over two pipes instead of the single facade
    ISPPipe* next[2] = {nullptr, nullptr};  // pipes that each pipe hands its records on to (none: null)
};

class EngineSession {
  public:
    EngineSession(const SessionSetup& setup, const OrlaZelRuntimeParams& first);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // `rts` holds two records; the single facade uses the first. `count` is Vek_Zel's pipe count.
    void Run(const OrlaZelRuntimeParams* rts, int count);
    void Reset(const OrlaZelRuntimeParams& rt);

  private:
    CheckingPipe pipes_[2];
    std::unique_ptr<VelmoZel> single_;
#if VELMOZEL_VEK
    std::unique_ptr<Vek_Zel> multi_;
#endif
};
