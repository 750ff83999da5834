// SPDX-License-Identifier: Apache-2.0
// Logging costs a frame no allocation: with a handler set and every level on, but nothing to log, Run makes
// no heap allocation, as with logging off. This executable counts them by replacing operator new.

#include <gtest/gtest.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/velmozel_impl.h"
#include "support/log_recorder.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;
using velmozel::LogLevel;

constexpr int kFrames = 8;

// A tuning over the analog gain, so that each frame interpolates.
std::vector<char> Tuning() {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 8.0}}};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_XNR3, {{0, Type_u16, 0, 1, {1}, {10, 70}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    return BuildContainer(cpf);
}

// Heap allocations of kFrames frames.
size_t RunFrames(VelmoZelImpl& engine, RuntimeBuilder& b) {
    const size_t before = HeapAllocations();
    for (int f = 0; f < kFrames; ++f) {
        b.exposure.analog_gain = 1.0f + 0.5f * static_cast<float>(f);
        OrlaZelRuntimeParams rt = b.Typical();
        rt.frame_id = f;
        engine.Run(rt);
    }
    return HeapAllocations() - before;
}

TEST(LogAllocations, LoggingOnWithNothingToLogAddsNoAllocationToRun) {
    const std::vector<char> blob = Tuning();
    const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    RuntimeBuilder b;
    VelmoZelImpl engine(nullptr, nullptr, &data, b.Typical(), 0, 0);
    RunFrames(engine, b);  // first frames may fill caches

    size_t off = 0;
    {
        LogRecorder log(LogLevel::kOff);
        off = RunFrames(engine, b);
    }
    LogRecorder log(LogLevel::kDebug);
    const size_t on = RunFrames(engine, b);
    EXPECT_EQ(on, off);
    EXPECT_EQ(on, 0u);
    EXPECT_TRUE(log.Take().empty());
}

}  // namespace
