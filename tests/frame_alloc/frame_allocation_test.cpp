// SPDX-License-Identifier: Apache-2.0
// A camera stack calls Run on its frame thread: after construction, no Run and no Reset may allocate, in any
// frame shape the benchmarks time. The frames are the benchmarks' own (bench/bench_scene.h), every record
// built before counting starts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "support/alloc_counter.h"
#include "support/log_recorder.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"
#if VELMOZEL_VEK
#include "velmozel/vek_zel.h"
#endif

namespace {

using velmozel::workbench::FrameState;
using velmozel::workbench::RuntimeRecord;
using velmozel::workbench::SharedArray;

constexpr int kDefects = 1000;

// The records of a frame sequence, one per shape, built before counting starts.
enum Shape {
    kSame,           // the frame the engine was created with
    kNewGrids,       // new shading grids (grid_update set, 1% higher gains)
    kNewGridsAgain,  // the first grids again, with grid_update set
    kNewGain,        // another analog gain: every tuned parameter over gain is evaluated anew
    kNewDefects,     // a new list of 1000 static defects
    kManyDefects,    // a new list of 10000 static defects
    kNewColourTemperature,
    kLarger,   // 4096x3072, new grids and a new defect list
    kSmaller,  // 640x480, likewise
    kShapeCount
};

FrameState ShapeState(Shape shape) {
    switch (shape) {
        case kSame:
            return BenchFrameState(1920, 1080, kDefects, false);
        case kNewGrids: {
            FrameState s = BenchFrameState(1920, 1080, kDefects, false, true);
            for (auto& grid : s.shading_params->grid) {
                std::vector<float> higher(grid.begin(), grid.end());
                for (float& gain : higher) gain *= 1.01f;
                grid = SharedArray<float>(std::move(higher));
            }
            return s;
        }
        case kNewGridsAgain:
            return BenchFrameState(1920, 1080, kDefects, false, true);
        case kNewGain: {
            FrameState s = BenchFrameState(1920, 1080, kDefects, false);
            s.exposure->analog_gain *= 1.25f;
            return s;
        }
        case kNewDefects:
            return BenchFrameState(1920, 1080, kDefects, true);
        case kManyDefects:
            return BenchFrameState(1920, 1080, 10 * kDefects, true);
        case kNewColourTemperature: {
            FrameState s = BenchFrameState(1920, 1080, kDefects, false);
            s.awb_results->color_temperature += 700;
            return s;
        }
        case kLarger:
            return BenchFrameState(4096, 3072, kDefects, true, true);
        case kSmaller:
        default:
            return BenchFrameState(640, 480, kDefects, true, true);
    }
}

// A frame or a reset with the record of a shape.
struct Step {
    bool reset;
    Shape shape;
};

// Every shape after the first frame, each more than once, and the resolution changes with their resets.
const std::vector<Step>& Sequence() {
    static const std::vector<Step> steps = {
        {false, kSame},       {false, kSame},        {false, kNewGrids},   {false, kNewGridsAgain},
        {false, kNewGrids},   {false, kNewGain},     {false, kSame},       {false, kNewGain},
        {false, kNewDefects}, {false, kManyDefects}, {false, kNewDefects}, {false, kNewColourTemperature},
        {false, kSame},       {true, kLarger},       {false, kLarger},     {false, kLarger},
        {true, kSmaller},     {false, kSmaller},     {true, kSame},        {false, kNewGrids},
        {false, kNewGain},    {false, kManyDefects}, {false, kSame},       {true, kSame},
    };
    return steps;
}

std::string Describe(size_t i, const Step& step) {
    static const char* const kNames[kShapeCount] = {
        "same frame",      "new grids",         "first grids again",      "new gain",
        "new defect list", "10000 new defects", "new colour temperature", "4096x3072",
        "640x480"};
    return "step " + std::to_string(i) + ": " + (step.reset ? "Reset, " : "Run, ") + kNames[step.shape];
}

struct Frames {
    // `second` gives the second pipe's records: a four times longer exposure and the first pipe's main
    // configuration.
    explicit Frames(bool second = false) {
        for (int s = 0; s < kShapeCount; ++s) {
            FrameState state = ShapeState(static_cast<Shape>(s));
            if (second) {
                state.exposure->exposure_time *= 4;
                state.copy_main_config = 1;
            }
            records.push_back(std::make_unique<RuntimeRecord>(state));
        }
    }
    const OrlaZelRuntimeParams& operator[](Shape s) const { return records[s]->rt(); }
    std::vector<std::unique_ptr<RuntimeRecord>> records;
};

// Runs the sequence through `run` and `reset`, expecting no allocation in any call.
template <class Run, class Reset>
void ExpectNoAllocation(const Frames& frames, Run run, Reset reset) {
    const std::vector<Step>& steps = Sequence();
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t before = HeapAllocations();
        if (steps[i].reset)
            reset(frames[steps[i].shape]);
        else
            run(frames[steps[i].shape]);
        EXPECT_EQ(HeapAllocations() - before, 0u) << Describe(i, steps[i]);
    }
}

struct EngineCase {
    ISPPipe::pipe_ver version;
    BenchTuning tuning;
    bool account = false;  // the engine keeps the account of its calls (enabled after construction)
};

std::string Name(const EngineCase& s) {
    const char* tuning = s.tuning == BenchTuning::kNone      ? "no tuning"
                         : s.tuning == BenchTuning::kExample ? "example tuning"
                                                             : "full tuning";
    return "pipe version " + std::to_string(static_cast<int>(s.version)) + ", " + tuning +
           (s.account ? ", with the account" : "");
}

// With the account on, every call's account fits the room reserved when it was enabled.
void ExpectWholeAccount(const velmozel::FrameAccount* account, bool on) {
    if (!on) {
        EXPECT_EQ(account, nullptr);
        return;
    }
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->dropped, 0u) << "entries of the account did not fit its room";
    EXPECT_GT(account->kernel_count, 0u);
}

TEST(FrameAllocation, SinglePipeRunAndResetAllocateNothingAfterConstruction) {
    const Frames frames;
    std::vector<EngineCase> cases;
    for (bool account : {false, true})
        for (BenchTuning tuning : {BenchTuning::kNone, BenchTuning::kExample, BenchTuning::kFull}) {
            cases.push_back({ISPPipe::pipe_ver_b0, tuning, account});
            cases.push_back({ISPPipe::pipe_ver_c0, tuning, account});
#if VELMOZEL_VEK
            cases.push_back({ISPPipe::pipe_ver_c0_vhdr, tuning, account});
#endif
        }
    for (const EngineCase& engine_case : cases) {
        SCOPED_TRACE(Name(engine_case));
        BenchCmc cmc;
        NullPipe pipe(engine_case.version);
        const xo_binary_data tuning = TuningBlob(engine_case.tuning);
        const size_t at_start = HeapAllocations();
        VelmoZel zel(&pipe, cmc.cmc(), engine_case.tuning != BenchTuning::kNone ? &tuning : nullptr,
                     ToVelmo(frames[kSame]), 0, 0);
        ASSERT_GT(HeapAllocations(), at_start)
            << "construction allocates: the counting allocator is not linked in";
        zel.EnableAccount(engine_case.account);
        ExpectNoAllocation(
            frames,
            [&](const OrlaZelRuntimeParams& rt) {
                zel.Run(ToVelmo(rt));
                ExpectWholeAccount(zel.Account(), engine_case.account);
            },
            [&](const OrlaZelRuntimeParams& rt) {
                zel.Reset(ToVelmo(rt));
                ExpectWholeAccount(zel.Account(), engine_case.account);
            });
    }
}

// With a handler set and every level on, Run still allocates nothing when it has nothing to log. (Reset logs
// itself at debug level, so only Run is counted here.)
TEST(FrameAllocation, RunWithLoggingOnAndNothingToLogAllocatesNothing) {
    const Frames frames;
    BenchCmc cmc;
    NullPipe pipe(ISPPipe::pipe_ver_c0);
    const xo_binary_data tuning = TuningBlob(BenchTuning::kFull);
    VelmoZel zel(&pipe, cmc.cmc(), &tuning, ToVelmo(frames[kSame]), 0, 0);
    LogRecorder log(velmozel::LogLevel::kDebug);
    const std::vector<Step>& steps = Sequence();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].reset) continue;
        const size_t before = HeapAllocations();
        zel.Run(ToVelmo(frames[steps[i].shape]));
        EXPECT_EQ(HeapAllocations() - before, 0u) << Describe(i, steps[i]);
    }
    EXPECT_TRUE(log.Take().empty());
}

#if VELMOZEL_VEK
TEST(FrameAllocation, TwoVideoHdrPipesAllocateNothingAfterConstruction) {
    const Frames first;
    const Frames second(true);
    for (bool account : {false, true})
        for (BenchTuning with : {BenchTuning::kExample, BenchTuning::kFull}) {
            SCOPED_TRACE(Name({ISPPipe::pipe_ver_c0_vhdr, with, account}));
            BenchCmc cmc;
            NullPipe p0(ISPPipe::pipe_ver_c0_vhdr);
            NullPipe p1(ISPPipe::pipe_ver_c0_vhdr);
            ISPPipe* pipes[2] = {&p0, &p1};
            const xo_binary_data tuning = TuningBlob(with);
            Vek_Zel vek(pipes, 2, cmc.cmc(), &tuning, first[kSame], 0, 0);
            vek.EnableAccount(0, account);
            vek.EnableAccount(1, account);
            const std::vector<Step>& steps = Sequence();
            for (size_t i = 0; i < steps.size(); ++i) {
                OrlaZelRuntimeParams rts[2] = {first[steps[i].shape], second[steps[i].shape]};
                const size_t before = HeapAllocations();
                if (steps[i].reset)
                    vek.Reset(rts[0]);
                else
                    vek.Run(rts, 2);
                EXPECT_EQ(HeapAllocations() - before, 0u) << Describe(i, steps[i]);
                ExpectWholeAccount(vek.Account(0), account);
                ExpectWholeAccount(vek.Account(1), account);
            }
        }
}
#endif

}  // namespace
