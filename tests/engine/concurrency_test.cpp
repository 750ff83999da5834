// SPDX-License-Identifier: Apache-2.0
// Engines on several threads at once: each thread constructs its own engine on the same tuning bytes and runs
// its own frames. Every thread must publish exactly what the same frames give when run alone. The thread
// sanitizer build runs this test to find data races (for example through state shared between engines).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/record_layouts.h"
#include "support/gain_tuning.h"
#include "support/log_recorder.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"

namespace {

using namespace velmozel::testing;
using velmozel::tuning::CpfRecord;

constexpr int kThreads = 4;
constexpr int kFrames = 12;

// A tuning over the analog gain for a few blocks, so that each frame interpolates.
std::vector<char> Tuning() {
    CpfRecord cpf = GainTuning(Blocks_IEFD, {GainParam(27, Type_u8, 10, 30)});
    cpf.sections[0].records.push_back({Blocks_CHNR, {GainParam(0, Type_u16_7, 100, 300)}});
    return velmozel::tuning::BuildContainer(cpf);
}

// A digest of every record a pipe was handed.
class DigestPipe : public ISPPipe {
  public:
    explicit DigestPipe(pipe_ver ver) : ver_(ver) {}
    int SetIspConfig(zel_output out) override {
        void* const* slots = reinterpret_cast<void* const*>(&out);
        const auto& layouts = velmozel::AllRecordLayouts();
        for (size_t i = 0; i < sizeof(zel_output) / sizeof(void*); ++i) Add(slots[i], layouts[i].size);
        return 0;
    }
    int SetCpConfig(xo_cp_output cp) override {
        Add(cp.vhdr, velmozel::FindRecordLayout("vhdr")->size);
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

    std::vector<uint64_t> digests;

  private:
    void Add(const void* record, size_t size) {
        uint64_t h = 1469598103934665603ull;
        if (record != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(record);
            for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        }
        digests.push_back(h);
    }
    pipe_ver ver_;
};

// Thread t's frames: its own gain ramp and resolution, one reset in the middle.
std::vector<uint64_t> RunSession(int t, const std::vector<char>& blob) {
    RuntimeBuilder rb;
    OrlaZelRuntimeParams rt = rb.Typical();
    rb.resolution = stream_resolution{0, 0, static_cast<uint16_t>(640 + 64 * t), 480, 640, 480, 0};
    const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};
    DigestPipe pipes[2] = {DigestPipe(ISPPipe::pipe_ver_c0_vhdr), DigestPipe(ISPPipe::pipe_ver_c0_vhdr)};
#if VELMOZEL_VEK
    ISPPipe* list[2] = {&pipes[0], &pipes[1]};
    Vek_Zel engine(list, 2, nullptr, &tuning, rt, 0, 0);
#else
    VelmoZel engine(&pipes[0], nullptr, &tuning, VelmoZelRuntimeParams{}, 0, 0);
#endif
    for (int f = 0; f < kFrames; ++f) {
        rb.exposure.analog_gain = 1.0f + 0.25f * static_cast<float>(f + t);
        rt.frame_id = f;
#if VELMOZEL_VEK
        OrlaZelRuntimeParams rts[2] = {rt, rt};
        if (f == kFrames / 2) engine.Reset(rt);
        engine.Run(rts, 2);
#else
        const VelmoZelRuntimeParams v = ToVelmo(rt);
        if (f == kFrames / 2) engine.Reset(v);
        engine.Run(v);
#endif
    }
    std::vector<uint64_t> all = pipes[0].digests;
    all.insert(all.end(), pipes[1].digests.begin(), pipes[1].digests.end());
    return all;
}

TEST(Concurrency, EnginesOnSeveralThreadsPublishWhatTheyPublishAlone) {
    const std::vector<char> blob = Tuning();
    std::vector<std::vector<uint64_t>> alone(kThreads);
    for (int t = 0; t < kThreads; ++t) alone[t] = RunSession(t, blob);

    std::vector<std::vector<uint64_t>> together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { together[t] = RunSession(t, blob); });
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_FALSE(alone[t].empty());
        EXPECT_EQ(together[t], alone[t]) << "thread " << t;
    }
    EXPECT_NE(alone[0], alone[1]) << "the threads' frames should differ";
}

// The log handler is called from every engine's thread, at once: each engine's verdict and resets arrive.
TEST(Concurrency, TheLogHandlerHearsEveryEnginesThread) {
    const std::vector<char> blob = Tuning();
    LogRecorder log(velmozel::LogLevel::kDebug);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { RunSession(t, blob); });
    for (auto& thread : threads) thread.join();

    int verdicts = 0;
    int resets = 0;
    for (const LogMessage& m : log.Take()) {
        verdicts += m.category == "tuning" && m.text == "accepted without warnings" ? 1 : 0;
        resets += m.category == "engine" && m.text.rfind("reset: ", 0) == 0 ? 1 : 0;
    }
#if VELMOZEL_VEK
    const int engines_per_session = 2;
#else
    const int engines_per_session = 1;
#endif
    EXPECT_EQ(verdicts, kThreads * engines_per_session);
    // A reset at construction and one in the middle of the session.
    EXPECT_EQ(resets, kThreads * engines_per_session * 2);
}

}  // namespace
