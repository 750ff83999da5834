// SPDX-License-Identifier: Apache-2.0
#include "engine_session.h"

// Builds either the two-pipe Vek_Zel or the single facade and forwards each call to the one that
// exists. Both are given pointers to the CheckingPipe members, which are declared before the
// engines and so outlive them.
EngineSession::EngineSession(const SessionSetup& setup, const OrlaZelRuntimeParams& first)
    : pipes_{CheckingPipe(setup.versions[0], setup.next[0]), CheckingPipe(setup.versions[1], setup.next[1])} {
#if VELMOZEL_VEK
    if (setup.two_pipes) {
        ISPPipe* pipes[2] = {&pipes_[0], &pipes_[1]};
        multi_ = std::make_unique<Vek_Zel>(pipes, 2, setup.cmc, setup.tuning, first, 0, 0);
        return;
    }
#endif
    single_ = std::make_unique<VelmoZel>(&pipes_[0], setup.cmc, setup.tuning, ToVelmo(first), 0, 0);
}

EngineSession::~EngineSession() = default;

void EngineSession::Run(const OrlaZelRuntimeParams* rts, int count) {
#if VELMOZEL_VEK
    if (multi_) {
        // The engine works on local copies, so the caller's const records stay as they were.
        OrlaZelRuntimeParams copies[2] = {rts[0], rts[1]};
        multi_->Run(copies, count);
        return;
    }
#else
    (void)count;
#endif
    single_->Run(ToVelmo(rts[0]));
}

void EngineSession::Reset(const OrlaZelRuntimeParams& rt) {
#if VELMOZEL_VEK
    if (multi_) {
        multi_->Reset(rt);
        return;
    }
#endif
    single_->Reset(ToVelmo(rt));
}
