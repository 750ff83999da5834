// SPDX-License-Identifier: Apache-2.0
// A camera stack in miniature: creates the engine on built-in defaults and runs one frame.
#include <velmozel/velmozel.h>

#include <cstdio>

class CountingPipe : public ISPPipe {
  public:
    int SetCpConfig(xo_cp_output) override { return 0; }
    int SetIspConfig(zel_output out) override {
        ++handovers;
        have_bnr = out.bnr != nullptr;
        return 0;
    }
    pipe_ver GetPipeVer() override { return pipe_ver_b0; }
    int handovers = 0;
    bool have_bnr = false;
};

int main() {
    CountingPipe pipe;
    stream_resolution res{0, 0, 1920, 1080, 1920, 1080, 0};
    VelmoZelRuntimeParams rt{};
    rt.resolution = &res;
    {
        VelmoZel engine(&pipe, nullptr, nullptr, rt, 0, 0);
        engine.Run(rt);
    }
    std::printf("handovers=%d\n", pipe.handovers);
    return pipe.handovers == 2 ? 0 : 1;
}
