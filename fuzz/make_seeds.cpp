// SPDX-License-Identifier: Apache-2.0
// Writes the seed corpus of every fuzz target into OUTDIR/<target>/: containers made by the tuning writer
// from the example and test descriptions, runtime records of the example scene (and of a frame that also
// carries static defects, RGB-IR maps and a tone-map curve), the example JSON files, and scatter-to-grid
// operation sequences, and the explorer's requests.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "example_inputs.h"
#include "explorer_requests.h"
#include "inputs/tuning_json.h"
#include "runtime_codec.h"
#include "tuning/writer.h"

namespace fs = std::filesystem;
using velmozel::workbench::FrameState;
using velmozel::workbench::RuntimeRecord;

namespace {

// Root of the corpus. main sets it once before any seed function runs, and Write is the only
// reader.
fs::path g_out;

// Puts `size` bytes in g_out/target/name, making the directory first so that callers need no
// setup. Opening the stream truncates, so a second run, or a second seed of the same name in one
// target, replaces the file. Binary mode keeps the bytes exact on every platform.
void Write(const std::string& target, const std::string& name, const void* data, size_t size) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(data), size);
}

void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    Write(target, name, bytes.data(), bytes.size());
}

// Reads the whole file unchanged, line ends included. A file that does not open reads as an empty
// string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JSON descriptions shipped with the sources.
std::vector<fs::path> JsonFiles() {
    const fs::path source(VELMOZEL_SOURCE_DIR);
    std::vector<fs::path> files = {source / "examples/scene.json", source / "examples/tuning.json"};
    // The iterator does not descend into subdirectories and its order is unspecified. That does no
    // harm, because each seed takes its name from its file and not from a position in this list.
    for (const auto& entry : fs::directory_iterator(source / "tools/velmozel/tests/data")) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

void TuningSeeds() {
    // A zero-length input, which the tuning target turns into a null data pointer with size 0.
    Write("tuning", "empty", "", 0);
    for (const fs::path& file : JsonFiles()) {
        velmozel::tuning::Container container;
        std::string error;
        // JsonFiles also returns the example scene, so parsing is the filter: a file that does not
        // read as a tuning description leaves no seed here.
        if (!velmozel::workbench::ParseTuningDescription(ReadText(file), container, error)) continue;
        const std::vector<char> blob = velmozel::tuning::BuildContainer(container, &error);
        Write("tuning", file.stem().string(), blob.data(), blob.size());
    }
}

void Ull2Seeds() {
    const std::vector<char>& example = ExampleTuning();
    // Each seed is a four-byte float followed by a whole container, the layout the ull2 target
    // takes apart.
    for (float gain : {0.5f, 1.0f, 6.0f, 64.0f}) {
        ByteWriter seed;
        seed.Write(gain);
        seed.WriteBytes(example.data(), example.size());
        // The factor of ten keeps the fraction in the name: gain 0.5 gives example-gain-5, where a
        // plain cast would give 0, and 64 gives example-gain-640.
        Write("ull2", "example-gain-" + std::to_string(static_cast<int>(gain * 10)), seed.bytes());
    }
}

// The example's first frame with the inputs the scene leaves out.
FrameState FullFrame() {
    // A copy, so the fields set below do not change the shared example scene.
    FrameState state = ExampleScene().steps.front().pipes[0];
    velmozel::workbench::DefectsValue defects;
    defects.max_per_row = 4;
    defects.changed = 1;
    std::vector<std::pair<int32_t, int32_t>> positions;
    // Thirty pairs, from (216, 264) to (1289, 1337), with at most one per row and so within
    // max_per_row. The remainder never wraps here, since every row is below 1900.
    for (int32_t row = 216; row < 1296; row += 37) positions.push_back({row, 48 + row % 1900});
    defects.positions = velmozel::workbench::SharedArray<std::pair<int32_t, int32_t>>(positions);
    state.static_defects = defects;

    velmozel::workbench::IrWeightValue ir;
    ir.width = 8;
    ir.height = 6;
    for (int m = 0; m < 3; ++m) {
        // 48 is width times height, 8 x 6, and has to follow them if they change. The maps hold
        // 0-47, 100-147 and 200-247, so no value occurs in two of them.
        std::vector<uint16_t> map(48);
        for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(100 * m + i);
        ir.maps[m] = velmozel::workbench::SharedArray<uint16_t>(map);
    }
    // The infrared maps hang off the colour parameters, so a frame without those goes without the
    // maps too.
    if (state.color_params) state.color_params->ir_weight = ir;

    // Starts from the curves the scene already has, if any, so that only the tone map is replaced.
    velmozel::workbench::ToneCurvesValue curves =
        state.tone_curves.value_or(velmozel::workbench::ToneCurvesValue{});
    std::vector<float> tone_map(64);
    // A straight line over 64 samples; dividing by 63 makes the last one exactly 1.
    for (size_t i = 0; i < tone_map.size(); ++i) tone_map[i] = static_cast<float>(i) / 63.0f;
    curves.tone_map_lut = velmozel::workbench::SharedArray<float>(tone_map);
    state.tone_curves = curves;
    state.manual_sharpness = 12;
    state.manual_hue = -20;
    state.ull2_enable = 1;
    return state;
}

void RuntimeSeeds() {
    struct Setup {
        const char* name;
        // For example 0x6b is binary 0110 1011: cmc and tuning on, both version fields 2, two
        // pipes. 0x17 has both version fields 1 and a single pipe.
        uint8_t bits;
    };
    // bit 0 cmc, bit 1 example tuning, bits 2-3 / 4-5 pipe versions, bit 6 two pipes (Vek library)
    const Setup setups[] = {{"defaults-b0", 0x00}, {"tuned-c0", 0x17}, {"tuned-vhdr-two-pipes", 0x6b}};
    const auto& steps = ExampleScene().steps;
    for (const Setup& setup : setups) {
        const bool two = setup.bits & 0x40;
        // The order of writes from here on must mirror the reads in PlayRuntimeInput: setup byte,
        // colour order, four saturation levels, construction record, then an op byte and its
        // records per step. Each value is given the exact type read there, because a wider one
        // would shift everything after it.
        ByteWriter seed;
        seed.Write(setup.bits);
        seed.Write(uint16_t{0});
        for (int i = 0; i < 4; ++i) seed.Write(uint16_t{1023});
        RuntimeRecord first(steps.front().pipes[0]);
        EncodeRuntimeRecord(first.rt(), seed);
        for (const auto& step : steps) {
            const bool reset = step.kind == velmozel::workbench::SceneStep::Kind::kReset;
            // The shift binds tighter than the conditional, so the byte is 1 for a reset and 4 for
            // a run: bit 0 clear and a pipe count of 2 in bits 1-2.
            seed.Write(static_cast<uint8_t>(reset ? 1 : 2 << 1));
            RuntimeRecord a(step.pipes[0]);
            EncodeRuntimeRecord(a.rt(), seed);
            // A reset step carries the second record as well, because the target reads a step's
            // records before it acts on the op.
            if (two) {
                FrameState second = step.pipes[1];
                second.copy_main_config = 1;
                RuntimeRecord b(second);
                EncodeRuntimeRecord(b.rt(), seed);
            }
        }
        Write("runtime", std::string("scene-") + setup.name, seed.bytes());

        // The second seed of each setup uses the full frame both for construction and for its
        // single run step, with other colour order and saturation values.
        ByteWriter full;
        full.Write(setup.bits);
        full.Write(uint16_t{1});
        for (int i = 0; i < 4; ++i) full.Write(uint16_t{4095});
        RuntimeRecord frame(FullFrame());
        EncodeRuntimeRecord(frame.rt(), full);
        full.Write(uint8_t{2 << 1});
        EncodeRuntimeRecord(frame.rt(), full);
        if (two) EncodeRuntimeRecord(frame.rt(), full);
        Write("runtime", std::string("full-") + setup.name, full.bytes());
    }
}

void JsonSeeds() {
    for (const fs::path& file : JsonFiles()) {
        const std::string text = ReadText(file);
        // The text goes in unparsed, scenes included, since the json target tries both of its
        // readers on every input. The full file name keeps the extension.
        Write("json", file.filename().string(), text.data(), text.size());
    }
}

void ScatterSeeds() {
    // ops: 0 list init, 1 add vertex, 2 build grid, 3 look up, 4 read cell, 5 list header
    for (int8_t dims : {1, 2}) {
        ByteWriter seed;
        seed.Write(uint8_t{0});
        seed.Write(dims);
        // One dimension gets a single row of 4 vertices, two dimensions get 3 rows, 12 vertices in
        // all.
        for (int y = 0; y < (dims == 1 ? 1 : 3); ++y) {
            for (int x = 0; x < 4; ++x) {
                seed.Write(uint8_t{1});
                seed.Write(100.0f * x);
                seed.Write(50.0f * y);
                // The value encodes the position: x = 3, y = 2 gives the vertex (300, 100) with
                // value 23.
                seed.Write(static_cast<float>(x + 10 * y));
            }
        }
        seed.Write(uint8_t{2});
        seed.Write(int8_t{0});
        // Looks up the same point with each method number from 0 to 4. 150 lies midway between the
        // vertices at 100 and 200, and 60 lies between the rows at 50 and 100, so in two
        // dimensions the point is on no vertex.
        for (int8_t method = 0; method <= 4; ++method) {
            seed.Write(uint8_t{3});
            seed.Write(method);
            seed.Write(150.0f);
            seed.Write(60.0f);
        }
        Write("scatter", "grid-" + std::to_string(dims) + "d", seed.bytes());
    }
}

// The requests of the explorer's browser test (tools/velmozel/tests/browser/): the raw ones its server must
// refuse or serve, and what its page sends while the test drives it (a gain moved, the CHNR taps selected,
// node value 7 set to 20, saved, undone, the gain moved again), on the container it explores and on the
// description.
void ExplorerSeeds() {
    const std::string own = "127.0.0.1:" + std::to_string(kExplorerFuzzPort);
    auto request = [&](const std::string& method, const std::string& target,
                       std::map<std::string, std::string> headers, const std::string& body) {
        // The empty value is a placeholder: ExplorerSessionText writes the body's length in its
        // place. Without the header the parser would take no body and read those bytes as the next
        // request line.
        if (method == "POST") headers.emplace("content-length", "");
        return ExplorerRequest{method, target, std::move(headers), body};
    };
    const std::map<std::string, std::string> json = {{"host", own}, {"content-type", "application/json"}};
    const std::map<std::string, std::string> page = {
        {"host", own}, {"origin", "http://" + own}, {"content-type", "application/json"}};

    ExplorerSession refusals;
    refusals.tuning_file = "tuning.bin";
    // The first five each depart from an ordinary request: another Host, another Origin, a
    // plain-text body, a 70000-byte body that is not JSON, and a path that climbs above the root.
    // The last is an ordinary page load.
    refusals.requests = {
        request("GET", "/", {{"host", "evil.example:" + std::to_string(kExplorerFuzzPort)}}, ""),
        request("POST", "/api/save",
                {{"host", own}, {"origin", "http://evil.example"}, {"content-type", "application/json"}},
                "{}"),
        request("POST", "/api/save", {{"host", own}, {"content-type", "text/plain"}}, "{}"),
        request("POST", "/api/run", json, std::string(70000, 'x')),
        request("GET", "/../../etc/passwd", {{"host", own}}, ""),
        request("GET", "/", {{"host", own}}, ""),
    };
    const std::string chnr = R"("param": {"block": 27, "param": 9})";
    // Returns the opening of a JSON object, left unclosed so that callers append further members
    // and the final brace. at_gain("2") + chnr + "}" gives an object with "op" and "param".
    auto at_gain = [](const char* gain) {
        return std::string(R"({"op": {"step": 0, "analog_gain": )") + gain + R"(, "effects": 0}, )";
    };
    ExplorerSession session;
    // Order matters, as the undo follows the edit it takes back. The ten requests stay below
    // kMaxExplorerRequests; any beyond that limit would not be served.
    session.requests = {
        request("GET", "/", {{"host", own}}, ""),
        request("GET", "/api/state", {{"host", own}}, ""),
        request("POST", "/api/run", page, R"({"op": {"step": 0, "effects": 0}, "param": null})"),
        request("POST", "/api/run", page, at_gain("11.2") + R"("param": null})"),
        request("POST", "/api/run", page, at_gain("11.2") + chnr + "}"),
        request("POST", "/api/edit", page, at_gain("11.2") + chnr + R"(, "set": {"index": 7, "value": 20}})"),
        request("POST", "/api/save", page, R"({"overwrite": false})"),
        request("POST", "/api/undo", page, at_gain("11.2") + chnr + "}"),
        request("POST", "/api/run", page, at_gain("2") + chnr + "}"),
        request("POST", "/api/run", page, at_gain("13") + chnr + "}"),
    };
    auto write = [](const std::string& name, const ExplorerSession& s) {
        const std::string text = ExplorerSessionText(s);
        Write("explorer", name, text.data(), text.size());
    };
    write("browser-refusals", refusals);
    // The same requests run once against the container and once against the description; only the
    // file name differs.
    for (const char* file : {"tuning.bin", "tuning.json"}) {
        session.tuning_file = file;
        write(std::string("browser-page-") + file, session);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    // These calls do not depend on each other, as each one writes to its own target's directory.
    TuningSeeds();
    Ull2Seeds();
    RuntimeSeeds();
    JsonSeeds();
    ScatterSeeds();
    ExplorerSeeds();
    return 0;
}
