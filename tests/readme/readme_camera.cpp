// SPDX-License-Identifier: Apache-2.0
// The README's C++ example, compiled as it stands there and run over a tuning of one BNR blend weight over
// total gain: the weight handed to the pipe follows the frame's gain.
//   readme_camera TUNING.bin
#include <velmozel/velmozel.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

// What the example takes from the camera stack around it: the 3A result of a frame, where the frames come
// from, and the driver that programs the kernels (here it keeps the blend weight it was handed).
struct AeResult {
    int32_t exposure_time;
    float analog_gain;
    float digital_gain;
};

class Camera {
  public:
    explicit Camera(std::vector<AeResult> frames) : frames_(std::move(frames)) {}
    bool NextFrame(AeResult& ae) {
        if (next_ == frames_.size()) return false;
        ae = frames_[next_++];
        return true;
    }

  private:
    std::vector<AeResult> frames_;
    size_t next_ = 0;
};

std::vector<int> handed_blend_w0;  // per hand-over; -1 for a null BNR record

void ProgramKernels(const zel_output& out) {
    handed_blend_w0.push_back(out.bnr != nullptr ? out.bnr->blend_w0 : -1);
}

#include "readme_snippet.inc"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: readme_camera TUNING.bin\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> tuning{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (tuning.empty()) {
        std::fprintf(stderr, "readme_camera: cannot read %s\n", argv[1]);
        return 2;
    }
    const xo_cmc_t cmc{};
    // Total gains 1, 2, 4 (as 2 x 2), 4, 8 and 16; the tuning's nodes are 1, 4 and 16.
    Camera camera({{10000, 1.0f, 1.0f},
                   {10000, 2.0f, 1.0f},
                   {10000, 2.0f, 2.0f},
                   {10000, 4.0f, 1.0f},
                   {10000, 8.0f, 1.0f},
                   {10000, 16.0f, 1.0f}});
    RunCamera(tuning, cmc, camera);

    for (size_t i = 0; i < handed_blend_w0.size(); ++i) std::printf("%s%d", i ? " " : "", handed_blend_w0[i]);
    std::printf("\n");
    // The hand-over at construction, then one per frame.
    const std::vector<int>& w = handed_blend_w0;
    const bool ok = w.size() == 7 && w[1] == 12 && w[3] == 8 && w[4] == 8 && w[6] == 4 && w[2] < 12 &&
                    w[2] > 8 && w[5] < 8 && w[5] > 4;
    if (!ok) std::fprintf(stderr, "readme_camera: the blend weight does not follow the total gain\n");
    return ok ? 0 : 1;
}
