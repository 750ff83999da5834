// SPDX-License-Identifier: Apache-2.0
#include "identity/record_corpus.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

#include "engine/velmozel_impl.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "tuning/writer.h"
#include "velmozel/velmozel.h"

namespace velmozel {
namespace identity {

namespace {

using velmozel::workbench::FrameState;
using velmozel::workbench::RuntimeRecord;
using velmozel::workbench::SharedArray;

// Builds a fixed set of playable cases and drives an engine through one of them. JSON descriptions
// are read and parsed once into a shared static, which holds the example scene and three binary
// tunings. The sequence builders start from that scene and edit one running state, copying it in
// full into each step, so a step can be played without knowing those before it. Corpus joins step
// lists, tunings and pipe versions into named cases, whose tuning pointers lead back into the
// static. Play then builds one engine per case and feeds it a fresh runtime record for each step.
std::string SourcePath(const std::string& relative) {
    return std::string(VELMOZEL_SOURCE_DIR) + "/" + relative;
}

// Turns the reader's false return into an exception carrying its message, so callers need no error
// path of their own.
std::string ReadText(const std::string& relative) {
    std::string text;
    std::string error;
    if (!velmozel::workbench::ReadFile(SourcePath(relative), text, error)) throw std::runtime_error(error);
    return text;
}

struct Inputs {
    velmozel::workbench::Scene example;
    std::vector<char> example_tuning;
    std::vector<char> full_tuning;
    std::vector<char> gage_tuning;
};

std::vector<char> BuildTuning(const std::string& relative) {
    velmozel::tuning::Container container;
    std::string error;
    if (!velmozel::workbench::ParseTuningDescription(ReadText(relative), container, error))
        throw std::runtime_error(relative + ": " + error);
    // BuildContainer signals failure by an empty blob, with the reason in the same string the
    // parser used; the description's path is put in front so the message names the input.
    std::vector<char> blob = velmozel::tuning::BuildContainer(container, &error);
    if (blob.empty()) throw std::runtime_error(relative + ": " + error);
    return blob;
}

// Hands out one set of inputs, built on the first call and kept until the program ends. Cases hold
// raw pointers to its tuning vectors, so these must neither move nor change afterwards. If
// building throws, the static stays uninitialised and the next call tries again.
const Inputs& CorpusInputs() {
    static const Inputs inputs = [] {
        Inputs in;
        std::string error;
        if (!velmozel::workbench::ParseScene(ReadText("examples/scene.json"), in.example, error))
            throw std::runtime_error("examples/scene.json: " + error);
        in.example_tuning = BuildTuning("examples/tuning.json");
        in.full_tuning = BuildTuning("examples/full_tuning.json");
        in.gage_tuning = BuildTuning("tests/data/identity/gage_tuning.json");
        return in;
    }();
    return inputs;
}

// The example scene as `velmozel run` plays it: every step, each as often as it repeats.
std::vector<Step> ExampleSteps() {
    std::vector<Step> steps;
    for (const velmozel::workbench::SceneStep& s : CorpusInputs().example.steps) {
        // A scene step with a repeat of 0 adds nothing; with 3 it adds three equal steps, resets
        // included.
        for (int64_t i = 0; i < s.repeat; ++i) {
            Step step;
            step.reset = s.kind == velmozel::workbench::SceneStep::Kind::kReset;
            step.pipes = s.pipes;
            steps.push_back(step);
        }
    }
    return steps;
}

// An AE weight grid of width x height cells whose weights differ from cell to cell.
void SetWeights(FrameState& s, uint16_t width, uint16_t height) {
    std::vector<uint8_t> weights(static_cast<size_t>(width) * height);
    // The row term matters: at width 16, a row advances i * 37 by 592, a multiple of 16, so
    // without it every row would be the same. With it cell 0 gets 0, cell 1 gets 37 % 16 = 5 and
    // cell 16, the start of the second row, gets 603 % 16 = 11. A zero width leaves the loop
    // empty, so nothing is divided by it.
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = static_cast<uint8_t>((i * 37 + i / width * 11) % 16);
    s.ae_weight_grid =
        velmozel::workbench::WeightGridValue{width, height, SharedArray<uint8_t>(std::move(weights))};
}

// The first frame of the example scene with every input present: its grids, plus a tone-map curve, a focus
// rectangle and AE weights that differ from cell to cell.
FrameState FirstFrame() {
    // Copies the state, so the shared example stays unchanged. The scene must have a first step,
    // and that step must carry tone curves and shading parameters, since both are written through
    // below.
    FrameState s = CorpusInputs().example.steps.front().pipes[0];
    std::vector<float> tone_map(33);
    // 33 nodes spaced evenly from 0 to 1: node 0 gives 0, node 16 gives 0.5 to the power 0.8,
    // about 0.574, and node 32 gives 1.
    for (size_t i = 0; i < tone_map.size(); ++i) tone_map[i] = std::pow(static_cast<float>(i) / 32.0f, 0.8f);
    s.tone_curves->tone_map_lut = SharedArray<float>(std::move(tone_map));
    s.focus_rect = xo_rectangle{1024, 1024, 3072, 3072};
    // Sequences start with grids not marked as new; NewGrids sets the mark, which then stays in
    // the running state until a frame clears it.
    s.shading_params->grid_update = 0;
    SetWeights(s, 16, 12);
    return s;
}

// Builds a sequence of steps, each a change of the state the steps before it left.
class Sequence {
  public:
    explicit Sequence(FrameState first) : state_(std::move(first)) {}
    // A frame (run `times` times) after applying `change`.
    Sequence& Frame(const std::function<void(FrameState&)>& change = nullptr, int times = 1) {
        // The change is applied once, however large `times` is, and stays in the state for all
        // later frames. Without a change the frame repeats the state as it stands.
        if (change) change(state_);
        for (int i = 0; i < times; ++i) Add(false);
        return *this;
    }
    Sequence& Reset() {
        // Only the step is marked as a reset: it carries the current state, and the frames after
        // it go on from that state, not from the first frame.
        Add(true);
        return *this;
    }
    std::vector<Step> steps() const { return steps_; }

  private:
    void Add(bool reset) {
        Step step;
        step.reset = reset;
        // Both pipes get the same state; TwoPipeSteps makes the second differ afterwards.
        step.pipes[0] = state_;
        step.pipes[1] = state_;
        steps_.push_back(step);
    }
    FrameState state_;
    std::vector<Step> steps_;
};

// Leaving out `digital` sets it back to 1 and does not keep the last value: after gains of 3.0 and
// 1.5, SetGain(s, 1.5f) gives 1.5 and 1.0. The exposure must be present.
void SetGain(FrameState& s, float analog, float digital = 1.0f) {
    s.exposure->analog_gain = analog;
    s.exposure->digital_gain = digital;
}

// The white-balance results must be present, so a frame that follows their removal has to assign
// them first.
void SetCct(FrameState& s, uint32_t kelvin) {
    s.awb_results->color_temperature = kelvin;
}

// Frames that change what the tuned parameters are evaluated at, and frames that change nothing of it, in
// orders that would catch anything kept from one frame to the next that should not be: the same gage values
// under another tuning record or frame use, earlier gage values coming back, inputs left out and brought
// back, resets, and gage values outside the nodes and not a number.
std::vector<Step> TunedSequence() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Sequence q(FirstFrame());
    // Each lambda edits what the previous frame left, so moving or removing one alters every later
    // frame that relies on its values.
    q.Frame(nullptr, 3)
        .Frame([](FrameState& s) { SetGain(s, 1.5f); })
        .Frame([](FrameState& s) { SetGain(s, 3.0f, 1.5f); }, 2)
        .Frame([](FrameState& s) { SetGain(s, 1.5f); })
        .Frame([](FrameState& s) { SetCct(s, 2300); })
        .Frame([](FrameState& s) { SetCct(s, 3100); })
        .Frame([](FrameState& s) { s.tuning_index = 1; })
        .Frame([](FrameState& s) { s.tuning_index = 2; }, 2)
        .Frame([](FrameState& s) { s.tuning_index = 7; })
        .Frame([](FrameState& s) { s.tuning_index = -1; })
        .Frame([](FrameState& s) { s.tuning_index = 0; })
        .Frame([](FrameState& s) { s.frame_use = static_cast<xo_ume_frame_use>(1); }, 2)
        .Frame([](FrameState& s) { s.frame_use = static_cast<xo_ume_frame_use>(2); })
        .Frame([](FrameState& s) { s.frame_use = static_cast<xo_ume_frame_use>(3); })
        .Frame([](FrameState& s) {
            // Frame use 1 ran before with tuning index 0; here it meets index 1. The index then
            // stays 1 through the gage, manual and effects frames, until the frame after the first
            // reset sets it to 2.
            s.frame_use = static_cast<xo_ume_frame_use>(1);
            s.tuning_index = 1;
        })
        .Frame([](FrameState& s) { s.frame_use = static_cast<xo_ume_frame_use>(0); })
        .Frame([](FrameState& s) {
            // 200 and 9000 lie far above, and 0.25 and 1000 in the next frame far below, the other
            // finite values this sequence sets: gains from 1 to 6 and colour temperatures from
            // 2300 to 6500.
            SetGain(s, 200.0f);
            SetCct(s, 9000);
        })
        .Frame([](FrameState& s) {
            SetGain(s, 0.25f);
            SetCct(s, 1000);
        })
        .Frame([](FrameState& s) { s.exposure->exposure_time = 500; })
        .Frame([](FrameState& s) {
            // Exposure time and gain move together here, while the frames on either side change
            // the time alone.
            s.exposure->exposure_time = 20000;
            SetGain(s, 5.0f);
        })
        .Frame([](FrameState& s) { s.exposure->exposure_time = 60000; })
        .Frame([](FrameState& s) { s.awb_results.reset(); })
        .Frame([](FrameState& s) { s.exposure.reset(); })
        .Frame([](FrameState& s) {
            // Both structures were removed in the two frames before, so they must be assigned
            // before SetGain and SetCct write through them. Fields not set here start from their
            // defaults and not from the earlier values.
            s.exposure = exposure_params{};
            s.exposure->exposure_time = 10000;
            SetGain(s, 1.0f);
            s.awb_results = xo_ume_awb_results{};
            s.awb_results->r_per_g = 0.52f;
            s.awb_results->b_per_g = 0.61f;
            SetCct(s, 6500);
        })
        .Frame([nan](FrameState& s) { SetGain(s, nan); })
        .Frame([inf](FrameState& s) { SetGain(s, inf); })
        .Frame([](FrameState& s) {
            // Puts a finite gain back; otherwise the infinity of the frame before would carry on
            // into the rest of the sequence.
            SetGain(s, 2.0f);
            s.ull2_enable = 1;
        })
        .Frame([](FrameState& s) { SetGain(s, 6.0f, 2.0f); })
        .Frame([](FrameState& s) { s.ull2_enable = 0; })
        .Frame([](FrameState& s) {
            // These three stay set to the end of the sequence, as do the brightness and contrast
            // below; of this group only `effects` is put back to 0.
            s.manual_sharpness = 20;
            s.manual_saturation = -10;
            s.manual_hue = 5;
        })
        .Frame([](FrameState& s) {
            s.effects = 1;
            s.manual_brightness = 3;
            s.manual_contrast = -4;
        })
        .Frame([](FrameState& s) { s.effects = 0; })
        .Reset()
        .Frame(nullptr, 2)
        .Frame([](FrameState& s) {
            // The reset that follows carries this index and frame use, and the frame after it
            // changes the index but keeps frame use 1, so the two settings do not change together.
            s.tuning_index = 2;
            s.frame_use = static_cast<xo_ume_frame_use>(1);
        })
        .Reset()
        .Frame([](FrameState& s) {
            SetGain(s, 1.0f);
            SetCct(s, 5000);
            s.tuning_index = 0;
        })
        .Frame([](FrameState& s) { s.frame_use = static_cast<xo_ume_frame_use>(0); }, 2);
    return q.steps();
}

// The example's gain grids scaled by `factor` and tilted by `tilt` per column, handed over as new.
void NewGrids(FrameState& s, uint16_t width, uint16_t height, float factor, float tilt) {
    velmozel::workbench::ShadingValue& sp = *s.shading_params;
    // Values are taken from the example each time and not from the grids in `s`, so factors do not
    // pile up: 1.1 after 1.2 gives 1.1 times the example. It is a copy because FirstFrame returns
    // a temporary.
    const velmozel::workbench::ShadingValue example = *FirstFrame().shading_params;
    sp.grid_width = width;
    sp.grid_height = height;
    // Stays 1 in the running state, so a repeated frame hands over the same grids as new once
    // more.
    sp.grid_update = 1;
    for (size_t k = 0; k < 4; ++k) {
        std::vector<float> grid(static_cast<size_t>(width) * height);
        for (size_t r = 0; r < height; ++r) {
            for (size_t c = 0; c < width; ++c) {
                // The nearest entry of the example's grid, so any size keeps the shape of the example.
                const size_t er = r * (example.grid_height - 1) / (height > 1 ? height - 1 : 1);
                // The division rounds down, and the first and last columns map to the first and
                // last of the example; a 2 x 2 grid thus takes its four corners. For a width of 1
                // the divisor becomes 1, which avoids dividing by zero.
                const size_t ec = c * (example.grid_width - 1) / (width > 1 ? width - 1 : 1);
                // The 0.01 * k added below keeps the four grids apart even where the example's are
                // equal: grid 3 is raised by 0.03.
                const float v = example.grid[k].data()[er * example.grid_width + ec];
                grid[r * width + c] =
                    v * factor + tilt * static_cast<float>(c) + 0.01f * static_cast<float>(k);
            }
        }
        sp.grid[k] = SharedArray<float>(std::move(grid));
    }
}

// Sets input and output to the same size and the cropped size somewhat larger: 4096 x 3072 gives
// 4192 x 3504. Scaling ratios and padding are left alone, so values from earlier frames remain in
// force.
void SetWindow(FrameState& s, uint16_t width, uint16_t height) {
    stream_resolution& res = *s.resolution;
    s.frame_params->cropped_width = static_cast<uint16_t>(width + 96);
    s.frame_params->cropped_height = static_cast<uint16_t>(height + 432);
    res.input_width = width;
    res.input_height = height;
    res.output_width = width;
    res.output_height = height;
}

// New grids every frame, as a lens-shading algorithm hands them over, across resolutions, grid sizes,
// scalings and the three gain precisions; with frames that keep the grids, and a frame without any.
std::vector<Step> NewGridSequence() {
    Sequence q(FirstFrame());
    for (int k = 0; k < 4; ++k)
        q.Frame([k](FrameState& s) { NewGrids(s, 9, 7, 1.0f + 0.05f * static_cast<float>(k), 0.002f); });
    q.Frame([](FrameState& s) { NewGrids(s, 9, 7, 2.5f, 0.0f); })     // largest gain above 4
        .Frame([](FrameState& s) { NewGrids(s, 9, 7, 4.5f, 0.0f); })  // above 8
        .Frame([](FrameState& s) { s.shading_params->grid_update = 0; }, 2)
        .Frame([](FrameState& s) {
            NewGrids(s, 17, 13, 0.9f, -0.001f);
            SetWeights(s, 7, 5);
        })
        .Frame([](FrameState& s) { NewGrids(s, 2, 2, 1.2f, 0.01f); })
        .Frame([](FrameState& s) {
            SetWindow(s, 4096, 3072);
            NewGrids(s, 9, 7, 1.1f, 0.003f);
        })
        .Frame([](FrameState& s) {
            NewGrids(s, 33, 25, 1.05f, 0.0f);
            SetWeights(s, 40, 30);
        })
        .Frame([](FrameState& s) {
            // Must come before the output size is set, because it makes the output equal to the
            // input. The lines below then give 960 x 540 from 1280 x 720, three quarters each way.
            SetWindow(s, 1280, 720);
            s.resolution->output_width = 960;
            s.resolution->output_height = 540;
            s.resolution->output_padding = 64;
            NewGrids(s, 9, 7, 1.3f, 0.0f);
        })
        .Frame([](FrameState& s) {
            // The resolution, output size and padding of the frame before still hold; only these
            // ratios and the grids change.
            s.frame_params->h_scaling_num = 1;
            s.frame_params->h_scaling_den = 2;
            s.frame_params->v_scaling_num = 2;
            s.frame_params->v_scaling_den = 3;
            NewGrids(s, 9, 7, 1.4f, 0.0f);
        })
        .Frame([](FrameState& s) {
            // Input grids exactly the size of the tables, spaced as the tables' cells: copied entry by entry.
            SetWindow(s, 1920, 1080);
            *s.frame_params = sensor_frame_params{0, 0, 1920, 1088, 1, 1, 1, 1, 0, 0};
            *s.resolution = stream_resolution{0, 0, 1920, 1080, 1920, 1080, 0};
            // 61 columns make 60 intervals over 1920 and 35 rows make 34 over 1088, which is 32
            // for both; 1080 would not divide evenly. The whole-struct assignments above also
            // clear the ratios and padding that earlier frames left.
            NewGrids(s, 61, 35, 1.0f, 0.0f);
        })
        .Frame([](FrameState& s) { s.shading_params.reset(); })
        .Frame([](FrameState& s) {
            // The frame before removed the parameters, and NewGrids writes through them, so an
            // empty value has to be in place first.
            s.shading_params = velmozel::workbench::ShadingValue{};
            NewGrids(s, 9, 7, 1.0f, 0.0f);
        })
        .Frame([](FrameState& s) { NewGrids(s, 9, 7, 1.01f, 0.0f); }, 2);
    return q.steps();
}

#if VELMOZEL_VEK
// Two pipes of a video-HDR pair: the second runs a longer exposure and takes the first pipe's configuration
// on some frames.
std::vector<Step> TwoPipeSteps(std::vector<Step> steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        FrameState& second = steps[i].pipes[1];
        // Some frames leave the exposure out, and those stay without one on the second pipe too.
        // Otherwise 10000 on the first pipe becomes 40000 here.
        if (second.exposure) second.exposure->exposure_time *= 4;
        // Alternates in runs of three steps, resets counted: steps 0 to 2 get 1, steps 3 to 5 get
        // 0, steps 6 to 8 get 1 again.
        second.copy_main_config = (i / 3) % 2 == 0 ? 1 : 0;
    }
    return steps;
}
#endif

// Owns the characterisation data and the top-level structure pointing at it. Those pointers lead
// to this object's own members, so a copy would still point into the original, and the object must
// outlive every use of cmc().
class Characterisation {
  public:
    Characterisation() {
        const velmozel::workbench::EngineSetup& e = CorpusInputs().example.engine;
        // A colour order or saturation set that the scene does not give keeps its
        // value-initialised member.
        if (e.color_order) general_.color_order = *e.color_order;
        if (e.saturation_levels)
            for (size_t i = 0; i < 4; ++i) saturation_.saturation[i] = (*e.saturation_levels)[i];
        cmc_.cmc_general = &general_;
        cmc_.cmc_saturation_level = &saturation_;
    }
    const xo_cmc_t* cmc() const { return &cmc_; }

  private:
    cmc_general_t general_{};
    cmc_saturation_level_t saturation_{};
    xo_cmc_t cmc_{};
};

}  // namespace

// The digest test looks cases up by name and reads the name as the first word of a line, so names
// must be unique and free of spaces. It also compares the number of cases, so adding or renaming
// one calls for newly recorded digests.
std::vector<Case> Corpus() {
    const Inputs& in = CorpusInputs();
    std::vector<Case> cases;
    for (int v = 0; v <= 2; ++v) {
        const std::string pv = "/pipe-v" + std::to_string(v);
        cases.push_back(Case{"example" + pv, &in.example_tuning, v, 1, ExampleSteps()});
        cases.push_back(Case{"full-tuning" + pv, &in.full_tuning, v, 1, TunedSequence()});
        cases.push_back(Case{"gage-tuning" + pv, &in.gage_tuning, v, 1, TunedSequence()});
        cases.push_back(Case{"new-grids" + pv, &in.example_tuning, v, 1, NewGridSequence()});
    }
    cases.push_back(Case{"no-tuning/pipe-v1", nullptr, 1, 1, TunedSequence()});
#if VELMOZEL_VEK
    // Two-pipe cases start at version 1, unlike the one-pipe loop. They add six cases to the
    // thirteen above.
    for (int v = 1; v <= 2; ++v) {
        const std::string pv = "/pipe-v" + std::to_string(v);
        cases.push_back(
            Case{"two-pipes-example" + pv, &in.example_tuning, v, 2, TwoPipeSteps(ExampleSteps())});
        cases.push_back(
            Case{"two-pipes-full-tuning" + pv, &in.full_tuning, v, 2, TwoPipeSteps(TunedSequence())});
        cases.push_back(
            Case{"two-pipes-new-grids" + pv, &in.example_tuning, v, 2, TwoPipeSteps(NewGridSequence())});
    }
#endif
    return cases;
}

// The pointers are the same ones the cases hold, so a caller sees the very bytes that are played.
std::vector<std::pair<std::string, const std::vector<char>*>> CorpusTunings() {
    const Inputs& in = CorpusInputs();
    return {{"examples/tuning.json", &in.example_tuning},
            {"examples/full_tuning.json", &in.full_tuning},
            {"tests/data/identity/gage_tuning.json", &in.gage_tuning}};
}

void Play(const Case& c, ISPPipe& first_pipe, ISPPipe& second_pipe, bool account) {
    Characterisation cmc;
    // Points at the case's bytes without copying them, so the case's tuning must stay alive while
    // the engine is in use.
    const xo_binary_data blob =
        c.tuning != nullptr ? xo_binary_data{c.tuning->data(), static_cast<uint32_t>(c.tuning->size())}
                            : xo_binary_data{};
    // A case without a tuning passes a null pointer, not a pointer to an empty blob.
    const xo_binary_data* tuning = c.tuning != nullptr ? &blob : nullptr;
    int64_t frame_id = 0;

    if (c.pipes == 1) {
        // The first step's state is used twice: here to construct the engine, then again as step 0
        // of the loop. The case must therefore have at least one step.
        RuntimeRecord first(c.steps.front().pipes[0]);
        VelmoZelImpl engine(&first_pipe, cmc.cmc(), tuning, first.rt(), 0, 0);
        // Switched on before the loop, so step 0 is already covered.
        engine.EnableAccount(account);
        for (const Step& step : c.steps) {
            RuntimeRecord record(step.pipes[0]);
            // Resets use up a frame id too, so the id equals the index of the step.
            record.set_frame_id(frame_id++);
            if (step.reset)
                engine.Reset(record.rt());
            else
                engine.Run(record.rt());
        }
    } else {
#if VELMOZEL_VEK
        RuntimeRecord first(c.steps.front().pipes[0]);
        ISPPipe* objects[2] = {&first_pipe, &second_pipe};
        Vek_Zel vek(objects, 2, cmc.cmc(), tuning, first.rt(), 0, 0);
        vek.EnableAccount(0, account);
        vek.EnableAccount(1, account);
        for (const Step& step : c.steps) {
            RuntimeRecord r0(step.pipes[0]);
            RuntimeRecord r1(step.pipes[1]);
            r0.set_frame_id(frame_id);
            // Only the second line increments, so both records of a step carry the same id.
            r1.set_frame_id(frame_id++);
            if (step.reset) {
                // A reset takes the first pipe's record alone; the second pipe's state in that
                // step is not handed over.
                vek.Reset(r0.rt());
            } else {
                // The order matches `objects`: entry 0 belongs to the first pipe. Both records
                // stay in scope until Run returns.
                OrlaZelRuntimeParams rts[2] = {r0.rt(), r1.rt()};
                vek.Run(rts, 2);
            }
        }
#else
        (void)second_pipe;
        // Reached for any pipe count other than 1 in a build without Vek, so such a case fails
        // loudly and is not played on one pipe.
        throw std::runtime_error(c.name + ": two pipes need the Vek library");
#endif
    }
}

}  // namespace identity
}  // namespace velmozel
