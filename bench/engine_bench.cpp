// SPDX-License-Identifier: Apache-2.0
#include "engine_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "defaults/zel_defaults.h"
#include "engine/block_chain.h"
#include "engine/config_storage.h"
#include "engine/kernel_table.h"
#include "engine/velmozel_impl.h"
#include "interp/velmozel_block.h"
#include "kernels/bayer/shading.h"
#include "kernels/tuned_params.h"
#include "kernels/yuv/rgbpp.h"
#include "kernels/yuv/yuvp1_b0.h"
#include "kernels/yuv/yuvp1_c0.h"
#include "kernels/yuv/yuvp2.h"
#include "support/alloc_counter.h"
#include "tuning/writer.h"

namespace {

using velmozel::workbench::FrameState;
using velmozel::workbench::RuntimeRecord;

// Static defects listed in every frame; unchanged unless a benchmark rebuilds the tables.
constexpr int kListedDefects = 1000;

std::string SizeName(uint16_t width, uint16_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// One single-pipe engine, created with the record of `state`.
struct SingleEngine {
    explicit SingleEngine(const FrameState& state, BenchTuning with = BenchTuning::kExample)
        : pipe(ExamplePipeVersion()),
          tuning(TuningBlob(with)),
          record(state),
          zel(&pipe, cmc.cmc(), with != BenchTuning::kNone ? &tuning : nullptr, ToVelmo(record.rt()), 0, 0) {}

    BenchCmc cmc;
    NullPipe pipe;
    xo_binary_data tuning;
    RuntimeRecord record;
    VelmoZel zel;
};

// Heap allocations per iteration since `before`, as a counter averaged over the iterations.
benchmark::Counter AllocationsSince(size_t before) {
    return benchmark::Counter(static_cast<double>(HeapAllocations() - before),
                              benchmark::Counter::kAvgIterations);
}

// The total gains RunNewGains alternates between: inside the nodes of both example tunings, and not on a
// node.
constexpr float kAlternateGains[2] = {2.0f, 2.5f};

struct RunOptions {
    int defects = kListedDefects;
    bool changed = false;    // a new defect list every frame
    bool new_grids = false;  // new shading grids every frame
    bool new_gains = false;  // another analog gain every frame, so every tuned parameter is evaluated anew
    BenchTuning tuning = BenchTuning::kExample;
    bool account = false;  // the engine keeps the account of every call (velmozel/frame_account.h)
};

// Run with every input: the frame the camera stack hands over 60 times a second.
void BM_Run(benchmark::State& state, uint16_t width, uint16_t height, RunOptions o) {
    FrameState frame = BenchFrameState(width, height, o.defects, o.changed, o.new_grids);
    // Frames alternate between two records, which differ in what must be new every frame: with new gains the
    // analog gain, with new grids the gains of every grid (the second record's are 1% higher), so that no
    // frame hands over what the one before it did.
    if (o.new_gains) frame.exposure->analog_gain = kAlternateGains[0];
    SingleEngine e(frame, o.tuning);
    if (o.new_gains) frame.exposure->analog_gain = kAlternateGains[1];
    if (o.new_grids) {
        for (auto& grid : frame.shading_params->grid) {
            std::vector<float> higher(grid.begin(), grid.end());
            for (float& gain : higher) gain *= 1.01f;
            grid = velmozel::workbench::SharedArray<float>(std::move(higher));
        }
    }
    RuntimeRecord other(frame);
    VelmoZelRuntimeParams rts[2] = {ToVelmo(e.record.rt()), ToVelmo(other.rt())};
    e.zel.EnableAccount(o.account);
    e.zel.Run(rts[0]);  // the first frame after creation is not timed
    const bool alternate = o.new_gains || o.new_grids;
    int64_t frame_id = 0;
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        VelmoZelRuntimeParams& rt = rts[alternate ? (frame_id & 1) : 0];
        rt.frame_id = ++frame_id;
        e.zel.Run(rt);
    }
    state.counters["allocs"] = AllocationsSince(before);
}

void BM_Reset(benchmark::State& state) {
    SingleEngine e(BenchFrameState(1920, 1080, kListedDefects, false));
    const VelmoZelRuntimeParams rt = ToVelmo(e.record.rt());
    const size_t before = HeapAllocations();
    for (auto _ : state) e.zel.Reset(rt);
    state.counters["allocs"] = AllocationsSince(before);
}

void BM_Construct(benchmark::State& state, BenchTuning with) {
    BenchCmc cmc;
    NullPipe pipe(ExamplePipeVersion());
    const xo_binary_data tuning = TuningBlob(with);
    RuntimeRecord record(BenchFrameState(1920, 1080, kListedDefects, false));
    const VelmoZelRuntimeParams rt = ToVelmo(record.rt());
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        VelmoZel zel(&pipe, cmc.cmc(), with != BenchTuning::kNone ? &tuning : nullptr, rt, 0, 0);
        benchmark::DoNotOptimize(&zel);
    }
    state.counters["allocs"] = AllocationsSince(before);
}

// An auto-exposure convergence as a camera plays it, 300 frames on the full tuning: 30 frames with a new gain
// each, then a gain change every 10th frame, the colour temperature drifting all along, and at frame 150 a
// change to 4096x3072 with its Reset. Every Run (and the Reset) is timed on its own; the counters give the
// mean, the 99th percentile and the largest of the frame times of all iterations of this run.
constexpr int kTraceFrames = 300;

// CPU seconds this thread has run, as the benchmarks' CPU times count them: a frame preempted by other work
// on the machine is not charged for it.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kTraceResolutionChange = 150;

void BM_Trace(benchmark::State& state) {
    FrameState first = BenchFrameState(1920, 1080, kListedDefects, false);
    FrameState larger = BenchFrameState(4096, 3072, kListedDefects, false);
    SingleEngine e(first, BenchTuning::kFull);
    RuntimeRecord other(larger);
    // The exposure and white balance of each frame, in records of this benchmark's own.
    exposure_params exposure = *first.exposure;
    xo_ume_awb_results awb = *first.awb_results;
    VelmoZelRuntimeParams sizes[2] = {ToVelmo(e.record.rt()), ToVelmo(other.rt())};
    for (VelmoZelRuntimeParams& rt : sizes) {
        rt.exposure = &exposure;
        rt.awb_results = &awb;
    }
    auto gain_at = [](int frame) {
        // Converging from 1 towards 6 in 30 steps, then a step every 10th frame.
        const int step = frame < 30 ? frame : 30 + (frame - 30) / 10;
        return 6.0f - 5.0f * std::exp(-0.1f * static_cast<float>(step));
    };
    std::vector<double> times;
    times.reserve(static_cast<size_t>(kTraceFrames + 1) * 4096);
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        state.PauseTiming();
        e.zel.Reset(sizes[0]);
        state.ResumeTiming();
        for (int f = 0; f < kTraceFrames; ++f) {
            VelmoZelRuntimeParams& rt = sizes[f < kTraceResolutionChange ? 0 : 1];
            exposure.analog_gain = gain_at(f);
            awb.color_temperature = static_cast<uint32_t>(4000 + 5 * f);
            rt.frame_id = f;
            const double start = ThreadSeconds();
            if (f == kTraceResolutionChange) {
                e.zel.Reset(rt);
                const double reset = ThreadSeconds();
                if (times.size() < times.capacity()) times.push_back(reset - start);
                e.zel.Run(rt);
                if (times.size() < times.capacity()) times.push_back(ThreadSeconds() - reset);
                continue;
            }
            e.zel.Run(rt);
            if (times.size() < times.capacity()) times.push_back(ThreadSeconds() - start);
        }
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(HeapAllocations() - before) /
                           (static_cast<double>(state.iterations()) * (kTraceFrames + 1)));
    if (times.empty()) return;
    double sum = 0.0;
    for (double t : times) sum += t;
    std::sort(times.begin(), times.end());
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["mean_us"] = sum / static_cast<double>(times.size()) * 1e6;
    state.counters["p99_us"] = times[(times.size() * 99) / 100] * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
}

#if VELMOZEL_VEK
// Two pipes producing a video-HDR frame: the second pipe runs a longer exposure and takes the first pipe's
// white balance, colour correction, linearization and lens shading.
void BM_VekRun(benchmark::State& state) {
    BenchCmc cmc;
    const xo_binary_data tuning = ExampleTuning();
    FrameState first = BenchFrameState(1920, 1080, kListedDefects, false);
    FrameState second = first;
    second.exposure->exposure_time *= 4;
    second.copy_main_config = 1;
    RuntimeRecord r0(first);
    RuntimeRecord r1(second);
    NullPipe p0(ISPPipe::pipe_ver_c0_vhdr);
    NullPipe p1(ISPPipe::pipe_ver_c0_vhdr);
    ISPPipe* pipes[2] = {&p0, &p1};
    Vek_Zel vek(pipes, 2, cmc.cmc(), &tuning, r0.rt(), 0, 0);
    OrlaZelRuntimeParams rts[2] = {r0.rt(), r1.rt()};
    vek.Run(rts, 2);
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        ++rts[0].frame_id;
        ++rts[1].frame_id;
        vek.Run(rts, 2);
    }
    state.counters["allocs"] = AllocationsSince(before);
}
#endif

// ---------------------------------------------------------------------------------------------------------
// The interpolation machine and the shading resample on their own.
// ---------------------------------------------------------------------------------------------------------

// A section over the example tuning's total-gain and colour-temperature nodes with a one-axis and a two-axis
// domain: a 65-entry curve on each, and a six-point configuration unit on the two-axis domain. The example
// tuning has neither a one-axis domain nor configuration units.
std::vector<char> InterpolationTuning() {
    using namespace velmozel::tuning;
    Section s;
    Gage gain;
    gain.id = 1;
    gain.gage_type = 6;  // total gain
    gain.node_type = NodeType_f32;
    gain.nodes = {1, 4, 16};
    Gage cct;
    cct.id = 2;
    cct.gage_type = 1;  // colour temperature
    cct.node_type = NodeType_s32;
    cct.nodes = {2800, 5000, 6500};
    s.gages = {gain, cct};
    s.domains = {Domain{1, {1}}, Domain{2, {1, 2}}};

    auto curve = [](int id, int domain, int nodes) {
        Param p;
        p.param_id = id;
        p.type = Type_u16;
        p.domain_id = domain;
        p.shape = {65};
        for (int n = 0; n < nodes; ++n)
            for (int i = 0; i < 65; ++i) p.data.push_back(i * 1000 + n * 37);
        return p;
    };
    Block lin;
    lin.block_id = Blocks_LIN;
    lin.params = {curve(0, 1, 3), curve(1, 2, 9)};

    auto unit_part = [](int id, int elements, int scale) {
        Param p;
        p.param_id = id;
        p.type = Type_s16;
        p.domain_id = 2;
        p.shape = {elements};
        for (int n = 0; n < 9; ++n)
            for (int i = 0; i < elements; ++i) p.data.push_back(scale * (i + 1) + n);
        return p;
    };
    Block iefd;
    iefd.block_id = Blocks_IEFD;
    iefd.params = {unit_part(3, 6, 100), unit_part(4, 5, 8), unit_part(5, 5, 50)};

    s.records = {lin, iefd};
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    return BuildContainer(cpf);
}

// An engine without pipe on the interpolation tuning, for its machines.
struct InterpolationFixture {
    InterpolationFixture()
        : blob(InterpolationTuning()),
          tuning{blob.data(), static_cast<uint32_t>(blob.size())},
          engine(nullptr, nullptr, &tuning, OrlaZelRuntimeParams{}, 0, 0) {}

    // The curve parameter `param_id` and the machine of its domain.
    const InterpMachine& Machine(int param_id, const RecordParam** param) const {
        ISP const* isp = nullptr;
        InterpMachine const* machines = nullptr;
        *param = VelmoZelBlock::GetParam(xo_ume_frame_use_preview, 0, Blocks_LIN, engine.Params().cpffs,
                                         param_id, engine.Params().machines, &isp, &machines);
        return machines[VelmoZelBlock::GetDomainID(isp, (*param)->domain_id)];
    }

    std::vector<char> blob;
    xo_binary_data tuning;
    VelmoZelImpl engine;
};

void BM_Interpolate(benchmark::State& state, int param_id) {
    InterpolationFixture f;
    const RecordParam* p = nullptr;
    const InterpMachine& m = f.Machine(param_id, &p);
    float gages[3] = {5.5f, 4100.0f, 0.0f};
    uint16_t out[65] = {};
    if (!m.Interpolate(static_cast<Type>(p->type), p->data.get(), p->shape_rank, p->shape.get(), gages,
                       Type_u16_7, out))
        state.SkipWithError("the curve does not interpolate");
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        m.Interpolate(static_cast<Type>(p->type), p->data.get(), p->shape_rank, p->shape.get(), gages,
                      Type_u16_7, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["allocs"] = AllocationsSince(before);
}

void BM_InterpolateCU(benchmark::State& state) {
    InterpolationFixture f;
    const RecordParam* px = nullptr;
    const RecordParam* pa = nullptr;
    const RecordParam* pb = nullptr;
    ISP const* isp = nullptr;
    InterpMachine const* machines = nullptr;
    if (!VelmoZelBlock::GetCUParams(xo_ume_frame_use_preview, 0, Blocks_IEFD, f.engine.Params().cpffs, 3, 4,
                                    5, f.engine.Params().machines, &px, &pa, &pb, &isp, &machines)) {
        state.SkipWithError("no configuration unit");
        return;
    }
    const InterpMachine& m = machines[VelmoZelBlock::GetDomainID(isp, px->domain_id)];
    float gages[3] = {5.5f, 4100.0f, 0.0f};
    int16_t x[6] = {};
    int16_t a[5] = {};
    int16_t b[5] = {};
    auto unit = [&]() {
        return m.InterpolateCU(px->shape_rank, px->shape.get(), gages, static_cast<Type>(px->type),
                               static_cast<Type>(pa->type), static_cast<Type>(pb->type), Precision_none,
                               Precision_none, Precision_none, const_cast<void*>(px->data.get()),
                               const_cast<void*>(pa->data.get()), const_cast<void*>(pb->data.get()),
                               Type_s16_6, Type_s16_6, Type_s16_6, Precision_none, Precision_none,
                               Precision_none, x, a, b);
    };
    if (!unit()) state.SkipWithError("the unit does not interpolate");
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        unit();
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    state.counters["allocs"] = AllocationsSince(before);
}

// The four gain grids of the example scene resampled onto the tables of a 1920x1080 output, as a frame with
// new grids does.
void BM_ShadingResample(benchmark::State& state) {
    const FrameState s = BenchFrameState(1920, 1080, 0, false);
    const velmozel::workbench::ShadingValue& grids = *s.shading_params;
    uint32_t enable = 0, tw = 0, th = 0, bw = 0, bh = 0;
    VelmoZelShadingCorrection::GetGridFromRes(1920, 1080, &enable, &tw, &th, &bw, &bh);
    const float step_x =
        static_cast<float>(s.frame_params->cropped_width) / static_cast<float>(grids.grid_width - 1);
    const float step_y =
        static_cast<float>(s.frame_params->cropped_height) / static_cast<float>(grids.grid_height - 1);
    std::vector<uint16_t> table(4015);
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        for (const auto& grid : grids.grid)
            VelmoZelShadingCorrection::ResampleGrid(
                grid.data(), table.data(), 10, grids.grid_width, grids.grid_height, step_x, step_y,
                static_cast<unsigned short>(tw), static_cast<unsigned short>(th),
                static_cast<unsigned short>(1u << bw), static_cast<unsigned short>(1u << bh), 1.0f, 1.0f,
                s.resolution->input_top, s.resolution->input_left);
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["allocs"] = AllocationsSince(before);
}

// The floor: one memcpy of the bytes a Run must write.
void BM_MemcpyFloor(benchmark::State& state) {
    const size_t bytes = RunFloorBytes();
    std::vector<char> src(bytes, 1);
    std::vector<char> dst(bytes, 0);
    const size_t before = HeapAllocations();
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = AllocationsSince(before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Bytes of the records in `out` and `cp`, plus the private copies the blocks keep of what they publish (the
// kernel-record table's `kept`).
size_t PublishedAndCopiedBytes(const zel_output& out, const xo_cp_output& cp) {
    size_t bytes = 0;
    for (const KernelRecord& record : KernelRecords()) {
        if (Published(record, out, cp) != nullptr) bytes += record.size + record.kept;
    }
    return bytes;
}

}  // namespace

size_t RunFloorBytes() {
    static const size_t bytes = [] {
        SingleEngine e(BenchFrameState(1920, 1080, kListedDefects, false));
        e.zel.Run(ToVelmo(e.record.rt()));
        return PublishedAndCopiedBytes(e.pipe.last(), xo_cp_output{});
    }();
    return bytes;
}

size_t EngineHeapBytes(BenchTuning with) {
    BenchCmc cmc;
    NullPipe pipe(ExamplePipeVersion());
    const xo_binary_data tuning = TuningBlob(with);
    RuntimeRecord record(BenchFrameState(1920, 1080, kListedDefects, false));
    const VelmoZelRuntimeParams rt = ToVelmo(record.rt());
    std::unique_ptr<VelmoZel> zel;
    long long counted = 0;
    {
        const HeapBytesScope scope;
        const long long before = HeapBytesCounted();
        zel = std::make_unique<VelmoZel>(&pipe, cmc.cmc(), with != BenchTuning::kNone ? &tuning : nullptr, rt,
                                         0, 0);
        zel->Run(rt);
        counted = HeapBytesCounted() - before;
    }
    const size_t held = counted > 0 ? static_cast<size_t>(counted) : 0;
    // (A tool that takes over operator new, such as valgrind, leaves nothing counted.)
    return held > tuning.size ? held - tuning.size : 0;
}

size_t ShadingTableEntries(uint16_t width, uint16_t height) {
    uint32_t enable = 0, tw = 0, th = 0, bw = 0, bh = 0;
    VelmoZelShadingCorrection::GetGridFromRes(width, height, &enable, &tw, &th, &bw, &bh);
    return 4 * static_cast<size_t>(tw) * th;
}

TunedSize CountTunedParams(BenchTuning with) {
    TunedSize n{};
    const xo_binary_data tuning = TuningBlob(with);
    if (with == BenchTuning::kNone) return n;
    VelmoZelImpl engine(nullptr, nullptr, &tuning, OrlaZelRuntimeParams{}, 0, 0);
    if (engine.Params().cpffs.empty() || engine.Params().cpffs[0] == nullptr) return n;
    const ISP* isp = engine.Params().cpffs[0]->isp[0].get();
    const int version = ExamplePipeVersion();
    for (int32_t r = 0; isp != nullptr && r < isp->record_count; ++r) {
        const ISPRecord& record = isp->records[r];
        for (int32_t p = 0; p < record.param_count; ++p) {
            const RecordParam& param = record.params[p];
            // Read by a kernel of the benchmarks' pipe (pipe version 1 of the single-pipe library: the C0
            // group, no video HDR)?
            size_t count = 0;
            const TunedParamSpec* table = TunedParams(count);
            bool read = false;
            for (size_t i = 0; i < count; ++i) {
                const TunedParamSpec& row = table[i];
                if (row.block != record.block_id || row.param_id != param.param_id) continue;
                read = read || row.pipes == TunedPipes::kEvery ||
                       (row.pipes == TunedPipes::kB0 && version == 0) ||
                       (row.pipes == TunedPipes::kC0 && version != 0);
            }
            if (!read) continue;
            n.parameters += 1;
            n.elements +=
                static_cast<size_t>(InterpMachine::ElementCount(param.shape_rank, param.shape.get()));
        }
    }
    return n;
}

void RegisterEngineBenchmarks() {
    using Size = std::pair<uint16_t, uint16_t>;
    auto run = [](const std::string& name, Size size, RunOptions o) {
        benchmark::RegisterBenchmark((name + "/" + SizeName(size.first, size.second)).c_str(), BM_Run,
                                     size.first, size.second, o);
    };
    RunOptions example;
    RunOptions full;
    full.tuning = BenchTuning::kFull;
    RunOptions none;
    none.tuning = BenchTuning::kNone;
    auto with = [](RunOptions o, bool new_grids, bool new_gains) {
        o.new_grids = new_grids;
        o.new_gains = new_gains;
        return o;
    };
    for (const Size& size : {Size{640, 480}, Size{1920, 1080}, Size{4096, 3072}}) run("Run", size, example);
    for (const Size& size : {Size{1920, 1080}, Size{4096, 3072}}) run("Run/FullTuning", size, full);
    run("Run/NoTuning", Size{1920, 1080}, none);
    for (const Size& size : {Size{1920, 1080}, Size{4096, 3072}}) {
        run("RunNewGrids", size, with(example, true, false));
        run("RunNewGrids/FullTuning", size, with(full, true, false));
    }
    run("RunNewGains", Size{1920, 1080}, with(example, false, true));
    run("RunNewGains/FullTuning", Size{1920, 1080}, with(full, false, true));
    // The same frames with the account of every call kept.
    auto accounted = [](RunOptions o) {
        o.account = true;
        return o;
    };
    run("Run/Account", Size{1920, 1080}, accounted(example));
    run("Run/Account/FullTuning", Size{1920, 1080}, accounted(full));
    run("RunNewGains/Account/FullTuning", Size{1920, 1080}, accounted(with(full, false, true)));
    for (const Size& size : {Size{1920, 1080}, Size{4096, 3072}}) {
        for (const int defects : {1000, 10000}) {
            RunOptions o;
            o.defects = defects;
            o.changed = true;
            benchmark::RegisterBenchmark(
                ("RunDefectRebuild/" + SizeName(size.first, size.second) + "/" + std::to_string(defects))
                    .c_str(),
                BM_Run, size.first, size.second, o);
        }
    }
    benchmark::RegisterBenchmark("Reset/1920x1080", BM_Reset);
    benchmark::RegisterBenchmark("Trace/FullTuning/1920x1080", BM_Trace);
    benchmark::RegisterBenchmark("Construct/NoTuning", BM_Construct, BenchTuning::kNone);
    benchmark::RegisterBenchmark("Construct/ExampleTuning", BM_Construct, BenchTuning::kExample);
    benchmark::RegisterBenchmark("Construct/FullTuning", BM_Construct, BenchTuning::kFull);
#if VELMOZEL_VEK
    benchmark::RegisterBenchmark("VekRun/TwoPipes/1920x1080", BM_VekRun);
#endif
    benchmark::RegisterBenchmark("Interpolate/OneAxis", BM_Interpolate, 0);
    benchmark::RegisterBenchmark("Interpolate/TwoAxis", BM_Interpolate, 1);
    benchmark::RegisterBenchmark("InterpolateCU/TwoAxis", BM_InterpolateCU);
    benchmark::RegisterBenchmark("ShadingResample/1920x1080", BM_ShadingResample);
    benchmark::RegisterBenchmark("MemcpyFloor", BM_MemcpyFloor);
}
