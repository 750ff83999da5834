// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Vek_Zel (libVelmoZelVek only): several ISP pipes driven through one object, typically two pipes that
/// together produce a video-HDR frame from a short and a long exposure.

#include "velmozel/export.h"
#include "velmozel/frame_account.h"
#include "velmozel/types.h"

class VelmoZelImpl;

/// The multi-pipe facade of libVelmoZelVek: one engine per pipe, run together.
class VELMOZEL_API Vek_Zel {
  public:
    /// One engine per pipe; with a non-zero dump_id engine i gets dump number i + 1.
    Vek_Zel(ISPPipe** pipes, int count, const xo_cmc_t* cmc, const xo_binary_data* tuning,
            OrlaZelRuntimeParams rt, unsigned dump_id, int dump_every_frame);
    ~Vek_Zel();
    Vek_Zel(const Vek_Zel&) = delete;
    Vek_Zel& operator=(const Vek_Zel&) = delete;

    /// rts holds one runtime record per pipe. With count 1 only the first engine runs; with any other count
    /// the first two engines run (as far as they exist). Then the second pipe's video-HDR record gets the
    /// smaller exposure product in word 0 and the larger in word 1 (when both pipes have one), the second
    /// pipe is handed its CP output again, and with rts[1].copy_main_config set it receives the first pipe's
    /// white balance, colour correction, linearization and lens shading and is handed its records again.
    void Run(OrlaZelRuntimeParams* rts, int count);
    /// Resets every engine with the same runtime record.
    void Reset(OrlaZelRuntimeParams rt);

    /// Keeps the account of every later Run and Reset of the engine of pipe `pipe`
    /// (velmozel/frame_account.h), or stops keeping it; nothing for a pipe outside 0 .. Count() - 1. As
    /// VelmoZel::EnableAccount. What Run changes in the second pipe's records after its engine ran (the
    /// paired exposures, the first pipe's configuration copied) is in the second pipe's account too
    /// (ChangeCause::kFirstPipe).
    void EnableAccount(int pipe, bool on);
    /// The account of the last call of the engine of pipe `pipe`; null while it is off or for a pipe outside
    /// 0 .. Count() - 1.
    const velmozel::FrameAccount* Account(int pipe) const;

    /// The number of engines, and engine i (null outside 0 .. count - 1).
    int Count() const { return count_; }
    /// The engine of pipe i.
    ///@{
    VelmoZelImpl* Engine(int i) const;
    ///@}

  private:
    VelmoZelImpl** engines_;
    int count_;
};
