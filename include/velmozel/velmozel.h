// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// VelmoZel: the ISP parameter-configuration engine for one pipe.
///
///   MyPipe pipe;                                   // implements ISPPipe
///   VelmoZel zel(&pipe, &cmc, &tuning, rt, 0, 0);  // hands the reset configuration to the pipe
///   for (each frame) { fill rt; zel.Run(rt); }     // pipe.SetIspConfig(...) then pipe.SetCpConfig(...)
///
/// The records handed to the pipe live inside the engine and stay valid until it is destroyed; their contents
/// change at the next Run or Reset. One object must be entered by one thread at a time.

#include "velmozel/effects.h"
#include "velmozel/export.h"
#include "velmozel/frame_account.h"
#include "velmozel/log.h"
#include "velmozel/records.h"
#include "velmozel/tuning_check.h"
#include "velmozel/types.h"

class VelmoZelImpl;

/// The engine for one pipe.
class VELMOZEL_API VelmoZel {
  public:
    /// Creates the engine, resets it for `rt` and hands the reset configuration to `pipe`. `pipe`, `cmc` and
    /// `tuning` may be null; without tuning the engine runs on its built-in defaults. A non-zero `dump_id`
    /// enables the ring dump, a non-zero `dump_every_frame` the per-frame dump (files under /tmp/ZelDump).
    VelmoZel(ISPPipe* pipe, const xo_cmc_t* cmc, const xo_binary_data* tuning, VelmoZelRuntimeParams rt,
             unsigned dump_id, int dump_every_frame);
    ~VelmoZel();
    VelmoZel(const VelmoZel&) = delete;
    VelmoZel& operator=(const VelmoZel&) = delete;

    /// Computes every kernel record for one frame and hands them to the pipe.
    void Run(VelmoZelRuntimeParams rt);
    /// Returns every kernel to its static configuration for `rt` and hands the records to the pipe.
    void Reset(VelmoZelRuntimeParams rt);
    /// Copies every field of `in` into `out`; linear_gamma, copy_main_config and ull2_enable become 0.
    void ConvertRuntimeVelmoToOrla(const VelmoZelRuntimeParams& in, OrlaZelRuntimeParams& out);

    /// Keeps the account of every later Run and Reset (velmozel/frame_account.h), or stops keeping it.
    /// Enabling reserves its room (the one call that allocates for it); disabling frees it. The records the
    /// pipe receives are the same either way.
    void EnableAccount(bool on);
    /// The account of the last Run or Reset since the account was enabled (empty before the first); null
    /// while it is off. It stays valid until the next Run, Reset or EnableAccount.
    const velmozel::FrameAccount* Account() const;

  private:
    VelmoZelImpl* impl_;
};

// The Vek library's build and its CMake and pkg-config packages define VELMOZEL_VEK to 1.
#if defined(VELMOZEL_VEK) && VELMOZEL_VEK
#include "velmozel/vek_zel.h"
#endif
