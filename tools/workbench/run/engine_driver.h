// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engines of a run: one engine on one pipe, or the multi-pipe facade on two (Vek library). Both are
// driven with one runtime record per pipe, and both say what each pipe holds after every call.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "inputs/scene.h"
#include "velmozel/velmozel.h"

class VelmoZelImpl;

namespace velmozel::workbench {

// "single" or "vek": the engine library this workbench is built on.
const char* LibraryName();

// A pipe object that keeps the last records it was handed.
class CapturingPipe : public ISPPipe {
  public:
    explicit CapturingPipe(pipe_ver ver) : ver_(ver) {}
    int SetCpConfig(xo_cp_output cp) override {
        cp_ = cp;
        return 0;
    }
    int SetIspConfig(zel_output out) override {
        out_ = out;
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

    const zel_output& output() const { return out_; }
    const xo_cp_output& cp() const { return cp_; }

  private:
    pipe_ver ver_;
    zel_output out_{};
    xo_cp_output cp_{};
};

// The characterisation record of the scene's engine part, with the records it points to.
class Characterisation {
  public:
    explicit Characterisation(const EngineSetup& setup);
    Characterisation(const Characterisation&) = delete;
    Characterisation& operator=(const Characterisation&) = delete;
    // Null when the scene gives neither a colour order nor saturation levels.
    const xo_cmc_t* cmc() const { return present_ ? &cmc_ : nullptr; }

  private:
    bool present_ = false;
    cmc_general_t general_{};
    cmc_saturation_level_t saturation_{};
    xo_cmc_t cmc_{};
};

class EngineDriver {
  public:
    // Creates the engines (which reset and hand over once) with the first records. `pipes` is 1 or 2; two
    // pipes need the Vek library and a pipe version for both; `error` says why creation is refused.
    static std::unique_ptr<EngineDriver> Create(const EngineSetup& setup, int pipes,
                                                const xo_binary_data* tuning,
                                                const std::array<const OrlaZelRuntimeParams*, 2>& first,
                                                std::string& error);
    ~EngineDriver();

    int pipes() const { return pipes_; }
    // The pipe version each pipe reports; nullopt without a pipe object.
    std::optional<int32_t> pipe_version(int pipe) const;

    // Every engine keeps the account of its calls from now on (velmozel/frame_account.h), or stops.
    void EnableAccount(bool on);
    // The account of pipe `pipe`'s last call; null while it is off, and before its first call.
    const velmozel::FrameAccount* Account(int pipe) const;

    void Run(const std::array<const OrlaZelRuntimeParams*, 2>& rts);
    void Reset(const std::array<const OrlaZelRuntimeParams*, 2>& rts);

    // What pipe `pipe` holds after the last call (the engine's own records when it has no pipe object).
    const zel_output& Output(int pipe) const;
    const xo_cp_output& CpOutput(int pipe) const;

  private:
    EngineDriver() = default;

    int pipes_ = 1;
    std::unique_ptr<Characterisation> cmc_;
    std::array<std::unique_ptr<CapturingPipe>, 2> pipe_objects_;
    std::unique_ptr<VelmoZelImpl> single_;
#if VELMOZEL_VEK
    std::unique_ptr<Vek_Zel> vek_;
#endif
};

}  // namespace velmozel::workbench
