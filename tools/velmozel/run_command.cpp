#include "run_command.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "velmozel/velmozel.h"

namespace {

// FNV-1a over a record's bytes.
uint32_t Checksum(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

struct Slot {
    const char* name;
    const void* record;
    size_t size;
};

std::vector<Slot> Slots(const zel_output& o) {
    return {
        {"lin", o.lin, sizeof(*o.lin)},
        {"obgrid", o.obgrid, sizeof(*o.obgrid)},
        {"bnr", o.bnr, sizeof(*o.bnr)},
        {"shd", o.shd, sizeof(*o.shd)},
        {"dm", o.dm, sizeof(*o.dm)},
        {"rgbpp", o.rgbpp, sizeof(*o.rgbpp)},
        {"yuvp1_b0", o.yuvp1_b0, sizeof(*o.yuvp1_b0)},
        {"yuvp2", o.yuvp2, sizeof(*o.yuvp2)},
        {"yuvp1_c0", o.yuvp1_c0, sizeof(*o.yuvp1_c0)},
        {"tnr3", o.tnr3, sizeof(*o.tnr3)},
        {"dpc", o.dpc, sizeof(*o.dpc)},
        {"awb", o.awb, sizeof(*o.awb)},
        {"awb_fr", o.awb_fr, sizeof(*o.awb_fr)},
        {"anr", o.anr, sizeof(*o.anr)},
        {"af", o.af, sizeof(*o.af)},
        {"ae", o.ae, sizeof(*o.ae)},
        {"xnr3", o.xnr3, sizeof(*o.xnr3)},
        {"rgbir", o.rgbir, sizeof(*o.rgbir)},
    };
}

// Prints every hand-over it receives.
class PrintingPipe : public ISPPipe {
  public:
    explicit PrintingPipe(pipe_ver ver) : ver_(ver) {}
    int SetCpConfig(xo_cp_output cp) override {
        if (cp.vhdr != nullptr)
            std::printf("  %-9s present  %6zu bytes  checksum %08x\n", "vhdr", sizeof(*cp.vhdr),
                        Checksum(cp.vhdr, sizeof(*cp.vhdr)));
        else
            std::printf("  %-9s null\n", "vhdr");
        return 0;
    }
    int SetIspConfig(zel_output out) override {
        std::printf("%s\n", label_);
        for (const Slot& s : Slots(out)) {
            if (s.record != nullptr)
                std::printf("  %-9s present  %6zu bytes  checksum %08x\n", s.name, s.size,
                            Checksum(s.record, s.size));
            else
                std::printf("  %-9s null\n", s.name);
        }
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }
    void SetLabel(const char* label) { label_ = label; }

  private:
    pipe_ver ver_;
    const char* label_ = "reset";
};

}  // namespace

int RunCommand(const RunOptions& options) {
    stream_resolution resolution{0,
                                 0,
                                 static_cast<uint16_t>(options.width),
                                 static_cast<uint16_t>(options.height),
                                 static_cast<uint16_t>(options.width),
                                 static_cast<uint16_t>(options.height),
                                 0};
    sensor_frame_params frame{
        0, 0, static_cast<uint16_t>(options.width), static_cast<uint16_t>(options.height), 1, 1, 1, 1, 0, 0};
    exposure_params exposure{10000, 1.0f, 1.0f, 0, 0, 0, 0};
    xo_ume_awb_results awb{0, 0, 0.55f, 0.65f, 5000, 0.0f};

    VelmoZelRuntimeParams rt{};
    rt.resolution = &resolution;
    rt.frame_params = &frame;
    rt.exposure = &exposure;
    rt.awb_results = &awb;

    PrintingPipe pipe(static_cast<ISPPipe::pipe_ver>(options.pipe_version));
    std::printf("velmozel: %s library, built-in defaults, %dx%d, pipe version %d\n",
                VELMOZEL_VEK ? "Vek" : "single-pipe", options.width, options.height, options.pipe_version);
    VelmoZel zel(&pipe, nullptr, nullptr, rt, 0, 0);
    char label[64];
    for (int f = 0; f < options.frames; ++f) {
        std::snprintf(label, sizeof(label), "frame %d", f);
        pipe.SetLabel(label);
        rt.frame_id = f;
        exposure.analog_gain = 1.0f + static_cast<float>(f);
        zel.Run(rt);
    }
    return 0;
}
