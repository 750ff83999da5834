// SPDX-License-Identifier: Apache-2.0
#include "bench_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "inputs/tuning_json.h"
#include "io/file_io.h"

namespace {

// Ends the process with status 2 when the file can't be read, so callers use the returned text
// without a check.
std::string ReadExampleFile(const char* name) {
    const std::string path = std::string(VELMOZEL_SOURCE_DIR) + "/examples/" + name;
    std::string text;
    std::string error;
    if (!velmozel::workbench::ReadFile(path, text, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(2);
    }
    return text;
}

std::vector<char> BuildExampleTuning(const char* name) {
    std::string error;
    velmozel::tuning::Container container;
    std::vector<char> blob;
    if (velmozel::workbench::ParseTuningDescription(ReadExampleFile(name), container, error))
        blob = velmozel::tuning::BuildContainer(container, &error);
    // A failed parse skips the build and leaves blob empty, so this one test catches both
    // failures, with error filled in by whichever step failed.
    if (blob.empty()) {
        std::fprintf(stderr, "bench: examples/%s: %s\n", name, error.c_str());
        std::exit(2);
    }
    return blob;
}

ExampleInputs LoadExample() {
    ExampleInputs in;
    std::string error;
    in.tuning = BuildExampleTuning("tuning.json");
    in.full_tuning = BuildExampleTuning("full_tuning.json");
    // A scene without steps is refused here because BenchFrameState takes steps.front(), which is
    // undefined on an empty vector.
    if (!velmozel::workbench::ParseScene(ReadExampleFile("scene.json"), in.scene, error) ||
        in.scene.steps.empty()) {
        std::fprintf(stderr, "bench: examples/scene.json: %s\n", error.c_str());
        std::exit(2);
    }
    return in;
}

// Distinct defect positions (sensor row, 1-based sensor column) inside the window, from a fixed
// pseudo-random sequence so every run lists the same defects.
std::vector<std::pair<int32_t, int32_t>> DefectPositions(int count, int x0, int y0, int width, int height,
                                                         int32_t& max_per_row) {
    // The set rejects repeated positions and keeps them sorted by row, then column, which is the
    // order the returned list needs.
    std::set<std::pair<int32_t, int32_t>> taken;
    std::map<int32_t, int32_t> per_row;
    uint32_t state = 12345u;
    auto next = [&state]() {
        // Unsigned wraparound serves as the modulus 2^32. The low bits of such a generator repeat
        // after short periods, so the next line drops eight of them.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Runs until count distinct positions exist, so count must not exceed height * (width - 1),
    // which is 306720 for 640x480. The remainders below need height of at least 1 and width of at
    // least 2. A count of 0 skips the loop and leaves max_per_row at 0.
    while (static_cast<int>(taken.size()) < count) {
        const int32_t row = y0 + static_cast<int32_t>(next() % static_cast<uint32_t>(height));
        // Columns x0 + 1 .. x0 + width - 1 lie inside the window.
        const int32_t column = x0 + 1 + static_cast<int32_t>(next() % static_cast<uint32_t>(width - 1));
        // Only a position that was really inserted counts towards its row; counting repeated draws
        // would overstate max_per_row.
        if (taken.insert({row, column}).second) ++per_row[row];
    }
    max_per_row = 0;
    for (const auto& r : per_row) max_per_row = std::max(max_per_row, r.second);
    // Each row lists its columns in ascending order.
    return std::vector<std::pair<int32_t, int32_t>>(taken.begin(), taken.end());
}

}  // namespace

const ExampleInputs& Example() {
    static const ExampleInputs inputs = LoadExample();
    return inputs;
}

xo_binary_data TuningBlob(BenchTuning tuning) {
    if (tuning == BenchTuning::kNone) return xo_binary_data{};
    const std::vector<char>& t = tuning == BenchTuning::kFull ? Example().full_tuning : Example().tuning;
    // The blob points into the static example inputs and owns nothing, so those vectors must never
    // be resized.
    return xo_binary_data{t.data(), static_cast<uint32_t>(t.size())};
}

xo_binary_data ExampleTuning() {
    return TuningBlob(BenchTuning::kExample);
}

ISPPipe::pipe_ver ExamplePipeVersion() {
    const auto& v = Example().scene.engine.pipe_version[0];
    // A scene that names no version for its first pipe gets version 0.
    return static_cast<ISPPipe::pipe_ver>(v ? *v : 0);
}

velmozel::workbench::FrameState BenchFrameState(uint16_t width, uint16_t height, int defects, bool changed,
                                                bool new_grids) {
    velmozel::workbench::FrameState s = Example().scene.steps.front().pipes[0];
    s.shading_params->grid_update = new_grids ? 1 : 0;

    // The window at the scene's place in a crop that surrounds it as the scene's crop surrounds 1920x1080.
    stream_resolution& res = *s.resolution;
    // Both margins must be taken before the sizes below are overwritten. If the scene's crop were
    // 96 wider than its window, a 640 wide window would get a 736 wide crop.
    const int margin_x = s.frame_params->cropped_width - res.input_width;
    const int margin_y = s.frame_params->cropped_height - res.input_height;
    s.frame_params->cropped_width = static_cast<uint16_t>(width + margin_x);
    s.frame_params->cropped_height = static_cast<uint16_t>(height + margin_y);
    res.input_width = width;
    res.input_height = height;
    res.output_width = width;
    res.output_height = height;

    // The inputs the first frame of the scene leaves out.
    std::vector<float> tone_map(33);
    // Dividing by 32 makes the 33 entries span 0 to 1 with both ends included; entry 16 is
    // 0.5^0.8, about 0.574.
    for (size_t i = 0; i < tone_map.size(); ++i) tone_map[i] = std::pow(static_cast<float>(i) / 32.0f, 0.8f);
    s.tone_curves->tone_map_lut = velmozel::workbench::SharedArray<float>(std::move(tone_map));
    s.focus_rect = xo_rectangle{1024, 1024, 3072, 3072};

    velmozel::workbench::DefectsValue d;
    d.changed = changed ? 1 : 0;
    // Defects are listed in sensor coordinates, so the crop's offset is added to the window's
    // offset inside the crop.
    const int x0 = s.frame_params->crop_offset_x + res.input_left;
    const int y0 = s.frame_params->crop_offset_y + res.input_top;
    // This call also fills d.max_per_row through its reference parameter, so it has to come before
    // d is stored in the frame.
    d.positions = velmozel::workbench::SharedArray<std::pair<int32_t, int32_t>>(
        DefectPositions(defects, x0, y0, width, height, d.max_per_row));
    s.static_defects = d;
    return s;
}

BenchCmc::BenchCmc() {
    const velmozel::workbench::EngineSetup& e = Example().scene.engine;
    if (e.color_order) general_.color_order = *e.color_order;
    if (e.saturation_levels)
        for (size_t i = 0; i < 4; ++i) saturation_.saturation[i] = (*e.saturation_levels)[i];
    // The record points at members of this same object, so a copied BenchCmc would still refer to
    // the original, and the object must outlive every user of cmc().
    cmc_.cmc_general = &general_;
    cmc_.cmc_saturation_level = &saturation_;
}
