// SPDX-License-Identifier: Apache-2.0
// The soak: several engines on threads of their own at once, one pipe and (in the Vek library) two pipes,
// each fed a long random sequence of runtime records as a camera stack would hand them over, and records no
// caller should send: gain, exposure and colour-temperature walks, changes of resolution, tuning index and
// frame use, new shading grids and defect lists, AE weights, resets and engines made anew; now and then a
// record with bytes of its encoding changed (decoded by the fuzz targets' runtime decoder, which gives every
// array exactly the elements the record says) or a record of random values throughout.
//
// It fails when
//  - the digest of every record an engine handed over differs from that of the same sequence replayed on
//    one thread afterwards;
//  - the heap in use or the resident set grows after warm-up beyond the tolerance printed (long runs only).
//    Checkpoints are taken with every engine at rest at the first frame of the example scene, alternately
//    reset and made anew. A reset engine keeps the room its largest inputs since its creation needed (defect
//    lists, windows), which differs from one checkpoint to the next; an engine made anew holds the same
//    amount every time, so memory is compared at those checkpoints, where anything lost on the way (by the
//    engines or by the process) adds up;
// and, in the sanitizer builds, when a sanitizer finds anything. It prints frames per second.
//
//   build/tests/soak/VelmoZel_soak --frames 1000000      (make soak runs both libraries)

#include <malloc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "example_inputs.h"
#include "inputs/scene.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "runtime_codec.h"
#include "support/random_inputs.h"
#include "support/record_digest.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"

namespace {

using velmozel::testing::RandomFrame;
using velmozel::testing::WordDigest;
using velmozel::workbench::FrameState;
using velmozel::workbench::RuntimeRecord;
using velmozel::workbench::SharedArray;

#if VELMOZEL_VEK
constexpr const char* kLibrary = "libVelmoZelVek";
#else
constexpr const char* kLibrary = "libVelmoZel";
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizer's allocator: the heap figures of the C library are not its
#else
constexpr bool kSanitized = false;
#endif

// ---------------------------------------------------------------------------------------------------------
// The engines
// ---------------------------------------------------------------------------------------------------------

enum class TuningKind { kNone, kExample, kFull };

struct EngineSetup {
    const char* name;
    TuningKind tuning;
    int pipe_version;
    int pipes;  // 2: Vek_Zel over two pipes
};

#if VELMOZEL_VEK
constexpr EngineSetup kEngines[] = {
    {"example-tuning/pipe-v1", TuningKind::kExample, 1, 1},
    {"full-tuning/pipe-v2", TuningKind::kFull, 2, 1},
    {"two-pipes/example-tuning/pipe-v2", TuningKind::kExample, 2, 2},
    {"two-pipes/full-tuning/pipe-v1", TuningKind::kFull, 1, 2},
};
#else
constexpr EngineSetup kEngines[] = {
    {"example-tuning/pipe-v0", TuningKind::kExample, 0, 1},
    {"example-tuning/pipe-v2", TuningKind::kExample, 2, 1},
    {"full-tuning/pipe-v1", TuningKind::kFull, 1, 1},
    {"no-tuning/pipe-v1", TuningKind::kNone, 1, 1},
};
#endif
constexpr size_t kEngineCount = sizeof(kEngines) / sizeof(kEngines[0]);

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "soak: %s\n", what.c_str());
    std::exit(2);
}

std::vector<char> FullTuning() {
    const std::string path = std::string(VELMOZEL_SOURCE_DIR) + "/examples/full_tuning.json";
    std::string text, error;
    velmozel::tuning::Container container;
    if (!velmozel::workbench::ReadFile(path, text, error) ||
        !velmozel::workbench::ParseTuningDescription(text, container, error))
        Fail(path + ": " + error);
    std::vector<char> blob = velmozel::workbench::BuildTuningBlob(container, error);
    if (blob.empty()) Fail(path + ": " + error);
    return blob;
}

// The engine's characterisation as the example scene gives it.
struct Characterisation {
    Characterisation() {
        const velmozel::workbench::EngineSetup& e = ExampleScene().engine;
        if (e.color_order) general.color_order = *e.color_order;
        if (e.saturation_levels)
            for (size_t i = 0; i < 4; ++i) saturation.saturation[i] = (*e.saturation_levels)[i];
        cmc.cmc_general = &general;
        cmc.cmc_saturation_level = &saturation;
    }
    cmc_general_t general{};
    cmc_saturation_level_t saturation{};
    xo_cmc_t cmc{};
};

struct SharedInputs {
    std::vector<char> example_tuning = ExampleTuning();
    std::vector<char> full_tuning = FullTuning();
    Characterisation characterisation;
};

// ---------------------------------------------------------------------------------------------------------
// The sequence of an engine
// ---------------------------------------------------------------------------------------------------------

// A runtime record and whatever it points into.
struct Record {
    std::shared_ptr<const void> owner;
    OrlaZelRuntimeParams rt{};
};

Record ValidRecord(const FrameState& state) {
    auto r = std::make_shared<RuntimeRecord>(state);
    return Record{r, r->rt()};
}

struct Step {
    enum class Op { kRun, kReset, kNewEngine };
    Op op = Op::kRun;
    int count = 1;  // Vek_Zel's pipe count
    std::array<Record, 2> records;
};

// Windows the resolution changes among: the example's, common stream sizes, and sizes whose halves and
// quarters are odd.
struct Window {
    uint16_t width, height;
};
constexpr Window kWindows[] = {{1920, 1080}, {640, 480},   {1280, 720},  {4096, 3072}, {3840, 2160},
                               {1922, 1082}, {1926, 1086}, {1024, 1024}, {320, 240},   {2016, 1512}};

// The steps an engine is fed, drawn from its own seed: the same seed gives the same steps.
class Sequence {
  public:
    Sequence(uint64_t seed, int pipes, int64_t checkpoint_every)
        : rng_(static_cast<std::mt19937::result_type>(seed)),
          pipes_(pipes),
          checkpoint_every_(checkpoint_every),
          first_(ExampleScene().steps.front().pipes[0]),
          state_(first_) {}

    // The first record, which the engine is made with.
    Record First() const { return ValidRecord(first_); }

    // Step `index` (0-based; steps are drawn in order).
    Step Next(int64_t index) {
        Step step;
        ++frame_id_;
        if (index % checkpoint_every_ == checkpoint_every_ - 1) {
            // A checkpoint: the stream starts again at the example's first frame, on a new engine every
            // other time.
            state_ = first_;
            state_.frame_id = frame_id_;
            step.op = index / checkpoint_every_ % 2 == 0 ? Step::Op::kReset : Step::Op::kNewEngine;
            step.records[0] = ValidRecord(state_);
            step.records[1] = step.records[0];
            return step;
        }
        Change();
        const double op = Uniform();
        if (op < 0.002) {
            step.op = Step::Op::kReset;
        } else if (op < 0.0022) {
            step.op = Step::Op::kNewEngine;
        }
        step.count = Uniform() < 0.02 ? static_cast<int>(Int(0, 3)) : pipes_;
        FrameState second = state_;
        if (second.exposure) second.exposure->exposure_time *= 4;
        second.copy_main_config = copy_main_config_;
        step.records[0] = Pick(state_);
        step.records[1] = pipes_ == 2 ? Pick(second) : step.records[0];
        return step;
    }

  private:
    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    long long Int(long long lo, long long hi) {
        return std::uniform_int_distribution<long long>(lo, hi)(rng_);
    }
    float Walk(float value, float step, float lo, float hi) {
        const float v =
            value * std::exp(static_cast<float>(std::normal_distribution<double>(0.0, step)(rng_)));
        return std::min(hi, std::max(lo, v));
    }

    // The record a camera stack would hand over next: most frames change a little, some change much.
    void Change() {
        FrameState& s = state_;
        s.frame_id = frame_id_;
        // What the last frame handed over as new is kept from here on.
        if (s.shading_params) s.shading_params->grid_update = 0;
        if (s.static_defects) s.static_defects->changed = 0;
        if (missing_ > 0 && --missing_ == 0) Restore();

        if (s.exposure && Uniform() < 0.5) {
            s.exposure->analog_gain = Walk(s.exposure->analog_gain, 0.15, 1.0f, 16.0f);
            if (Uniform() < 0.2) s.exposure->digital_gain = Walk(s.exposure->digital_gain, 0.1, 1.0f, 4.0f);
            if (Uniform() < 0.3) {
                s.exposure->exposure_time = static_cast<uint32_t>(
                    Walk(static_cast<float>(s.exposure->exposure_time), 0.2, 100, 66000));
            }
        }
        if (s.awb_results && Uniform() < 0.1) {
            xo_ume_awb_results& awb = *s.awb_results;
            awb.color_temperature = static_cast<uint32_t>(
                std::clamp<long long>(awb.color_temperature + Int(-400, 400), 1800, 10000));
            awb.r_per_g = Walk(awb.r_per_g, 0.05, 0.2f, 2.0f);
            awb.b_per_g = Walk(awb.b_per_g, 0.05, 0.2f, 2.0f);
        }
        if (Uniform() < 0.01) s.frame_use = static_cast<xo_ume_frame_use>(Int(0, 3));
        if (Uniform() < 0.01) s.tuning_index = static_cast<int32_t>(Int(-1, 3));
        if (Uniform() < 0.005) NewWindow();
        if (Uniform() < 0.02) NewGrids();
        if (Uniform() < 0.003) NewDefects();
        if (Uniform() < 0.01) NewWeights();
        if (Uniform() < 0.01) {
            const int32_t w = s.resolution ? s.resolution->output_width : 1920;
            const int32_t h = s.resolution ? s.resolution->output_height : 1080;
            const int32_t left = static_cast<int32_t>(Int(0, w));
            const int32_t top = static_cast<int32_t>(Int(0, h));
            s.focus_rect = xo_rectangle{left, top, static_cast<int32_t>(Int(left, w)),
                                        static_cast<int32_t>(Int(top, h))};
        }
        if (Uniform() < 0.005) {
            s.manual_brightness = static_cast<int8_t>(Int(-20, 20));
            s.manual_contrast = static_cast<int8_t>(Int(-20, 20));
            s.manual_saturation = static_cast<int8_t>(Int(-20, 20));
            s.manual_sharpness = static_cast<int8_t>(Int(-20, 20));
            s.manual_hue = static_cast<int8_t>(Int(-20, 20));
            s.effects = Uniform() < 0.7 ? 0u : static_cast<uint32_t>(1u << Int(0, 5));
        }
        if (Uniform() < 0.005) s.ull2_enable = static_cast<uint8_t>(Int(0, 1));
        if (Uniform() < 0.005) s.linear_gamma = static_cast<uint8_t>(Int(0, 1));
        if (Uniform() < 0.05) copy_main_config_ = static_cast<uint8_t>(Int(0, 1));
        if (missing_ == 0 && Uniform() < 0.002) Drop();
    }

    // An input left out for a few frames, then handed over again as it was.
    void Drop() {
        kept_ = state_;
        missing_ = static_cast<int>(Int(1, 5));
        switch (Int(0, 4)) {
            case 0:
                state_.exposure.reset();
                break;
            case 1:
                state_.awb_results.reset();
                break;
            case 2:
                state_.shading_params.reset();
                break;
            case 3:
                state_.tone_curves.reset();
                break;
            default:
                state_.color_params.reset();
                break;
        }
    }
    void Restore() {
        if (!state_.exposure) state_.exposure = kept_.exposure;
        if (!state_.awb_results) state_.awb_results = kept_.awb_results;
        if (!state_.shading_params) {
            state_.shading_params = kept_.shading_params;
            state_.shading_params->grid_update = 1;
        }
        if (!state_.tone_curves) state_.tone_curves = kept_.tone_curves;
        if (!state_.color_params) state_.color_params = kept_.color_params;
    }

    // A new window in the sensor's crop, sometimes scaled.
    void NewWindow() {
        FrameState& s = state_;
        if (!s.resolution || !s.frame_params) return;
        const Window w = kWindows[Int(0, std::size(kWindows) - 1)];
        stream_resolution& res = *s.resolution;
        sensor_frame_params& fp = *s.frame_params;
        res.input_left = static_cast<uint16_t>(2 * Int(0, 32));
        res.input_top = static_cast<uint16_t>(2 * Int(0, 120));
        res.input_width = w.width;
        res.input_height = w.height;
        const bool scaled = Uniform() < 0.3;
        res.output_width = scaled ? static_cast<uint16_t>(w.width / 2 & ~1) : w.width;
        res.output_height = scaled ? static_cast<uint16_t>(w.height / 2 & ~1) : w.height;
        res.output_padding = static_cast<uint16_t>(Uniform() < 0.8 ? 0 : 64);
        fp.cropped_width = static_cast<uint16_t>(w.width + res.input_left + 2 * Int(0, 48));
        fp.cropped_height = static_cast<uint16_t>(w.height + res.input_top + 2 * Int(0, 216));
        fp.crop_offset_x = static_cast<uint16_t>(2 * Int(0, 16));
        fp.crop_offset_y = static_cast<uint16_t>(2 * Int(0, 16));
        const bool binned = Uniform() < 0.2;
        fp.h_scaling_num = fp.v_scaling_num = 1;
        fp.h_scaling_den = fp.v_scaling_den = binned ? 2 : 1;
    }

    // Four new gain grids of a random size, shaped like the example's: a lens-shading algorithm's update.
    void NewGrids() {
        if (!state_.shading_params) return;
        const velmozel::workbench::ShadingValue& example = *first_.shading_params;
        velmozel::workbench::ShadingValue& sp = *state_.shading_params;
        const auto width = static_cast<uint16_t>(Int(2, 40));
        const auto height = static_cast<uint16_t>(Int(2, 30));
        const float factor = static_cast<float>(Int(80, 300)) / 100.0f;
        for (size_t k = 0; k < 4; ++k) {
            std::vector<float> grid(size_t{width} * height);
            for (size_t r = 0; r < height; ++r) {
                for (size_t c = 0; c < width; ++c) {
                    const size_t er = r * (example.grid_height - 1) / (height - 1);
                    const size_t ec = c * (example.grid_width - 1) / (width - 1);
                    grid[r * width + c] = example.grid[k].data()[er * example.grid_width + ec] * factor;
                }
            }
            sp.grid[k] = SharedArray<float>(std::move(grid));
        }
        sp.grid_width = width;
        sp.grid_height = height;
        sp.grid_update = 1;
    }

    // A new list of static defects in the window (sometimes empty), as (sensor row, 1-based column).
    void NewDefects() {
        FrameState& s = state_;
        if (!s.resolution || !s.frame_params) return;
        const int32_t rows =
            s.frame_params->crop_offset_y + s.resolution->input_top + s.resolution->input_height;
        const int32_t columns =
            s.frame_params->crop_offset_x + s.resolution->input_left + s.resolution->input_width;
        const int32_t per_row = static_cast<int32_t>(Int(1, 8));
        std::vector<int32_t> used(static_cast<size_t>(rows), 0);
        std::vector<std::pair<int32_t, int32_t>> positions;
        const long long count = Uniform() < 0.1 ? 0 : Int(1, 3000);
        for (long long i = 0; i < count; ++i) {
            const auto row = static_cast<int32_t>(Int(0, rows - 1));
            if (used[static_cast<size_t>(row)] == per_row) continue;
            ++used[static_cast<size_t>(row)];
            positions.emplace_back(row, static_cast<int32_t>(Int(1, columns)));
        }
        // Each row's columns ascending.
        std::sort(positions.begin(), positions.end());
        velmozel::workbench::DefectsValue d;
        d.max_per_row = per_row;
        d.changed = 1;
        d.positions = SharedArray<std::pair<int32_t, int32_t>>(std::move(positions));
        s.static_defects = std::move(d);
    }

    void NewWeights() {
        const auto width = static_cast<uint16_t>(Int(1, 40));
        const auto height = static_cast<uint16_t>(Int(1, 30));
        std::vector<uint8_t> weights(size_t{width} * height);
        for (uint8_t& w : weights) w = static_cast<uint8_t>(Int(0, 15));
        state_.ae_weight_grid =
            velmozel::workbench::WeightGridValue{width, height, SharedArray<uint8_t>(std::move(weights))};
    }

    // The record of `state` as it is, mostly; now and then one with bytes of its encoding changed, or one
    // of random values throughout.
    Record Pick(const FrameState& state) {
        const double p = Uniform();
        if (p < 0.03) return Mutated(state);
        if (p < 0.033) {
            auto r = std::make_shared<RandomFrame>(rng_);
            r->rt.frame_id = frame_id_;
            return Record{r, r->rt};
        }
        return ValidRecord(state);
    }

    Record Mutated(const FrameState& state) {
        const RuntimeRecord valid(state);
        ByteWriter out;
        EncodeRuntimeRecord(valid.rt(), out);
        std::vector<uint8_t> bytes = out.bytes();
        const int changes = static_cast<int>(Int(1, 4));
        for (int i = 0; i < changes; ++i) {
            // Mostly among the scalars and the small records at the front.
            const size_t reach = Uniform() < 0.8 ? std::min<size_t>(bytes.size(), 160) : bytes.size();
            bytes[static_cast<size_t>(Int(0, static_cast<long long>(reach) - 1))] =
                static_cast<uint8_t>(Int(0, 255));
        }
        ByteReader in(bytes.data(), bytes.size());
        auto r = std::make_shared<FuzzRuntimeRecord>(in);
        return Record{r, r->rt()};
    }

    std::mt19937 rng_;
    int pipes_;
    int64_t checkpoint_every_;
    const FrameState first_;
    FrameState state_;
    FrameState kept_;
    int missing_ = 0;
    int64_t frame_id_ = 0;
    uint8_t copy_main_config_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Driving an engine
// ---------------------------------------------------------------------------------------------------------

// A pipe that digests every record handed over, field by field as the record-identity digests do, and keeps
// a digest of all its hand-overs in order. It keeps each slot's last record and that record's digest, so
// that a record handed over unchanged (most frames, the large optical-black and defect tables) costs a
// comparison instead of a digest.
class SoakPipe : public ISPPipe {
  public:
    explicit SoakPipe(pipe_ver ver) : ver_(ver), slots_(velmozel::AllRecordLayouts().size()) {}

    int SetIspConfig(zel_output out) override {
        velmozel::testing::Digest d;
        d.AddByte('I');
        // The layouts list the records in slot order.
        void* const* slots = reinterpret_cast<void* const*>(&out);
        for (size_t i = 0; i < sizeof(zel_output) / sizeof(void*); ++i) AddSlot(d, i, slots[i]);
        Keep(d.value());
        return 0;
    }
    int SetCpConfig(xo_cp_output cp) override {
        velmozel::testing::Digest d;
        d.AddByte('C');
        AddSlot(d, slots_.size() - 1, cp.vhdr);  // the last layout is the video-HDR record
        Keep(d.value());
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

    // Of every hand-over so far, in order.
    uint64_t digest() const { return all_.value(); }
    uint64_t hand_overs() const { return hand_overs_; }

  private:
    struct Slot {
        std::vector<unsigned char> last;  // the record's bytes, padding included
        uint64_t digest = 0;              // of its fields
    };

    void AddSlot(velmozel::testing::Digest& d, size_t i, const void* record) {
        d.AddByte(record != nullptr ? 1 : 0);
        if (record == nullptr) return;
        const velmozel::RecordLayout& layout = velmozel::AllRecordLayouts()[i];
        Slot& slot = slots_[i];
        const auto* bytes = static_cast<const unsigned char*>(record);
        if (slot.last.size() != layout.size || std::memcmp(slot.last.data(), bytes, layout.size) != 0) {
            slot.last.assign(bytes, bytes + layout.size);
            WordDigest w;
            velmozel::testing::AddRecord(w, layout, record);
            slot.digest = w.value();
        }
        d.Add(&slot.digest, sizeof(slot.digest));
    }
    void Keep(uint64_t digest) {
        all_.Add(&digest, sizeof(digest));
        ++hand_overs_;
    }

    pipe_ver ver_;
    std::vector<Slot> slots_;
    velmozel::testing::Digest all_;
    uint64_t hand_overs_ = 0;
};

// An engine of either facade, with the pipes it hands over to.
class Engine {
  public:
    Engine(const EngineSetup& setup, const SharedInputs& in)
        : setup_(setup),
          pipes_{SoakPipe(Version(setup)), SoakPipe(Version(setup))},
          cmc_(&in.characterisation.cmc) {
        const std::vector<char>* blob = setup.tuning == TuningKind::kExample ? &in.example_tuning
                                        : setup.tuning == TuningKind::kFull  ? &in.full_tuning
                                                                             : nullptr;
        if (blob != nullptr) tuning_ = xo_binary_data{blob->data(), static_cast<uint32_t>(blob->size())};
    }

    void Make(const OrlaZelRuntimeParams& first) {
        const xo_binary_data* tuning = tuning_.data != nullptr ? &tuning_ : nullptr;
        single_.reset();
#if VELMOZEL_VEK
        multi_.reset();
        if (setup_.pipes == 2) {
            ISPPipe* pipes[2] = {&pipes_[0], &pipes_[1]};
            multi_ = std::make_unique<Vek_Zel>(pipes, 2, cmc_, tuning, first, 0, 0);
            return;
        }
#endif
        single_ = std::make_unique<VelmoZel>(&pipes_[0], cmc_, tuning, ToVelmo(first), 0, 0);
    }

    void Play(const Step& step) {
        switch (step.op) {
            case Step::Op::kNewEngine:
                Make(step.records[0].rt);
                return;
            case Step::Op::kReset:
#if VELMOZEL_VEK
                if (multi_) {
                    multi_->Reset(step.records[0].rt);
                    return;
                }
#endif
                single_->Reset(ToVelmo(step.records[0].rt));
                return;
            case Step::Op::kRun:
#if VELMOZEL_VEK
                if (multi_) {
                    OrlaZelRuntimeParams rts[2] = {step.records[0].rt, step.records[1].rt};
                    multi_->Run(rts, step.count);
                    return;
                }
#endif
                single_->Run(ToVelmo(step.records[0].rt));
                return;
        }
    }

    // The digest of every hand-over so far, on both pipes.
    uint64_t Digest() const {
        velmozel::testing::Digest d;
        for (const SoakPipe& p : pipes_) {
            const uint64_t v[2] = {p.digest(), p.hand_overs()};
            d.Add(v, sizeof(v));
        }
        return d.value();
    }

  private:
    static ISPPipe::pipe_ver Version(const EngineSetup& setup) {
        return static_cast<ISPPipe::pipe_ver>(setup.pipe_version);
    }

    const EngineSetup& setup_;
    SoakPipe pipes_[2];
    const xo_cmc_t* cmc_;
    xo_binary_data tuning_{};
    std::unique_ptr<VelmoZel> single_;
#if VELMOZEL_VEK
    std::unique_ptr<Vek_Zel> multi_;
#endif
};

// What one engine's run gave: its digest at each checkpoint and at the end.
struct RunResult {
    std::vector<uint64_t> checkpoints;
    uint64_t digest = 0;
    double seconds = 0;
};

// A point where the engine threads wait for the main thread to measure the process's memory.
class Rendezvous {
  public:
    explicit Rendezvous(size_t threads) : threads_(threads) {}
    // An engine thread at checkpoint `c`: waits until the main thread has measured.
    void Arrive(int64_t c) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ > c; });
    }
    // The main thread: waits until every engine thread has arrived at checkpoint `c`.
    void AwaitAll(int64_t c) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ == threads_ * static_cast<size_t>(c + 1); });
    }
    void Release(int64_t c) {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = c + 1;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t threads_;
    size_t arrived_ = 0;
    int64_t released_ = 0;
};

RunResult RunEngine(size_t index, const SharedInputs& in, uint64_t seed, int64_t frames, int64_t every,
                    Rendezvous* rendezvous) {
    const EngineSetup& setup = kEngines[index];
    Sequence sequence(seed * 1000003u + index, setup.pipes, every);
    Engine engine(setup, in);
    RunResult result;
    result.checkpoints.reserve(static_cast<size_t>(frames / every));
    const auto start = std::chrono::steady_clock::now();
    engine.Make(sequence.First().rt);
    for (int64_t i = 0; i < frames; ++i) {
        engine.Play(sequence.Next(i));
        if (i % every == every - 1) {
            result.checkpoints.push_back(engine.Digest());
            if (rendezvous != nullptr) rendezvous->Arrive(i / every);
        }
    }
    result.digest = engine.Digest();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------------------

struct MemorySample {
    int64_t frames;    // per engine
    bool new_engines;  // every engine was made anew at this checkpoint (else reset, or the start)
    double heap_mib;   // in use (allocated, not yet freed), all arenas
    double rss_mib;    // resident set
};

// Called with every engine thread at rest. The C library keeps memory freed on a thread in that thread's
// arena for later use; it is handed back first, so that the resident set shows what is held, not what the
// allocator happens to keep.
MemorySample Measure(int64_t frames, bool new_engines) {
    if (!kSanitized) malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    constexpr double kMiB = 1024.0 * 1024.0;
    return MemorySample{frames, new_engines, static_cast<double>(m.uordblks + m.hblkhd) / kMiB,
                        static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{std::string("Soak of ") + kLibrary +
                 ": engines on threads at once, long random sequences of runtime records"};
    int64_t frames = 1000000;
    uint64_t seed = 1;
    int checkpoints = 50;
    double warm_up = 0.2;
    double heap_tolerance = 2.0;
    double rss_tolerance = 16.0;
    int64_t check_memory_from = 100000;
    app.add_option("--frames", frames, "runtime records (runs, resets, new engines) per engine")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "seed of every engine's sequence");
    app.add_option("--checkpoints", checkpoints, "memory samples and digest checkpoints per run")
        ->check(CLI::Range(2, 10000));
    app.add_option("--warm-up", warm_up, "share of the frames after which memory must stay flat")
        ->check(CLI::Range(0.0, 0.9));
    app.add_option("--heap-tolerance", heap_tolerance, "MiB the heap in use may grow after warm-up");
    app.add_option("--rss-tolerance", rss_tolerance, "MiB the resident set may grow after warm-up");
    app.add_option("--check-memory-from", check_memory_from,
                   "frames per engine from which memory is checked");
    CLI11_PARSE(app, argc, argv);
    // Blocks of 128 KiB and more (the soak's random grids and defect lists, an engine's tables) are mapped
    // and unmapped each time. By default the C library raises that threshold whenever such a block is freed
    // and serves the next ones from its arenas, where the blocks held between them scatter the freed room:
    // the resident set then rises by about 13 MiB over 10^6 frames while the heap in use stays flat, which
    // would hide a real growth behind the allocator's.
    if (!kSanitized) mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    const int64_t every = std::max<int64_t>(1, frames / checkpoints);
    const int64_t samples = frames / every;
    const SharedInputs inputs;
    std::printf("soak %s: %zu engines on %zu threads, %" PRId64 " frames each, seed %" PRIu64 "\n", kLibrary,
                kEngineCount, kEngineCount, frames, seed);

    // Every engine on its own thread; the main thread measures memory at each checkpoint.
    Rendezvous rendezvous(kEngineCount);
    std::vector<RunResult> threaded(kEngineCount);
    std::vector<MemorySample> memory;
    memory.reserve(static_cast<size_t>(samples) + 1);
    memory.push_back(Measure(0, false));
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::thread> threads;
        for (size_t e = 0; e < kEngineCount; ++e) {
            threads.emplace_back(
                [&, e] { threaded[e] = RunEngine(e, inputs, seed, frames, every, &rendezvous); });
        }
        for (int64_t c = 0; c < samples; ++c) {
            rendezvous.AwaitAll(c);
            memory.push_back(Measure((c + 1) * every, c % 2 == 1));
            rendezvous.Release(c);
            if ((c + 1) % std::max<int64_t>(1, samples / 10) == 0) {
                const double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("  %3.0f%%  %9" PRId64
                            " frames per engine  %8.0f frames/s  heap %7.1f MiB  RSS %7.1f MiB\n",
                            100.0 * static_cast<double>(c + 1) / static_cast<double>(samples),
                            memory.back().frames,
                            static_cast<double>(kEngineCount) * static_cast<double>(memory.back().frames) / s,
                            memory.back().heap_mib, memory.back().rss_mib);
                std::fflush(stdout);
            }
        }
        for (std::thread& t : threads) t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("threads: %.0f frames/s over all engines (%.1f s)\n",
                static_cast<double>(kEngineCount) * static_cast<double>(frames) / seconds, seconds);

    // The same sequences on one thread, one engine after the other.
    bool ok = true;
    for (size_t e = 0; e < kEngineCount; ++e) {
        const RunResult alone = RunEngine(e, inputs, seed, frames, every, nullptr);
        const RunResult& t = threaded[e];
        std::printf("  %-34s %8.0f frames/s on its thread, %8.0f alone  digest %016" PRIx64 "%s\n",
                    kEngines[e].name, static_cast<double>(frames) / t.seconds,
                    static_cast<double>(frames) / alone.seconds, t.digest,
                    t.digest == alone.digest ? "" : "  DIFFERS from the run alone");
        if (t.digest != alone.digest) {
            ok = false;
            for (size_t c = 0; c < t.checkpoints.size(); ++c) {
                if (t.checkpoints[c] != alone.checkpoints[c]) {
                    std::printf("    first differing checkpoint: frames %" PRId64 " to %" PRId64 "\n",
                                static_cast<int64_t>(c) * every, static_cast<int64_t>(c + 1) * every - 1);
                    break;
                }
            }
        }
    }

    // Memory after warm-up: the largest of the later new-engine samples against the first of them.
    auto after_warm_up = [&](const MemorySample& s) {
        return s.new_engines && static_cast<double>(s.frames) >= warm_up * static_cast<double>(frames);
    };
    auto it = std::find_if(memory.begin(), memory.end(), after_warm_up);
    if (kSanitized || frames < check_memory_from || it == memory.end()) {
        std::printf("memory: not checked (%s)\n", kSanitized ? "sanitizer build" : "short run");
    } else {
        const MemorySample base = *it;
        double heap_max = base.heap_mib, rss_max = base.rss_mib;
        double reset_heap_min = 1e300, reset_heap_max = 0;
        for (; it != memory.end(); ++it) {
            if (it->new_engines) {
                heap_max = std::max(heap_max, it->heap_mib);
                rss_max = std::max(rss_max, it->rss_mib);
            } else {
                reset_heap_min = std::min(reset_heap_min, it->heap_mib);
                reset_heap_max = std::max(reset_heap_max, it->heap_mib);
            }
        }
        const bool heap_ok = heap_max - base.heap_mib <= heap_tolerance;
        const bool rss_ok = rss_max - base.rss_mib <= rss_tolerance;
        std::printf("memory at start: heap %.1f MiB, RSS %.1f MiB\n", memory.front().heap_mib,
                    memory.front().rss_mib);
        std::printf(
            "memory after warm-up, engines made anew (%" PRId64
            " frames per engine): heap %.1f MiB, RSS %.1f MiB; largest after: heap %.1f MiB (+%.2f, at "
            "most +%.1f), RSS %.1f MiB (+%.2f, at most +%.1f)%s\n",
            base.frames, base.heap_mib, base.rss_mib, heap_max, heap_max - base.heap_mib, heap_tolerance,
            rss_max, rss_max - base.rss_mib, rss_tolerance, heap_ok && rss_ok ? "" : "  GROWS");
        if (reset_heap_max > 0) {
            std::printf("  at the checkpoints with reset engines (not compared): heap %.1f to %.1f MiB\n",
                        reset_heap_min, reset_heap_max);
        }
        ok = ok && heap_ok && rss_ok;
    }
    std::printf("soak %s: %s\n", kLibrary, ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
