// SPDX-License-Identifier: Apache-2.0
#include "runtime_input.h"

#include <memory>

#include "byte_stream.h"
#include "engine_session.h"
#include "example_inputs.h"
#include "runtime_codec.h"

namespace {
constexpr int kMaxSteps = 8;

// Two bits can hold 3, which wraps to 0, so every input names one of three versions.
ISPPipe::pipe_ver Version(unsigned bits) {
    return static_cast<ISPPipe::pipe_ver>(bits % 3);
}
}  // namespace

void PlayRuntimeInput(const uint8_t* data, size_t size, ISPPipe* const next[2]) {
    ByteReader in(data, size);
    const auto setup_bits = in.Read<uint8_t>();

    cmc_general_t general{};
    cmc_saturation_level_t saturation{};
    xo_cmc_t cmc{};
    general.color_order = in.Read<uint16_t>();
    for (auto& level : saturation.saturation) level = in.Read<uint16_t>();
    // cmc, and later setup, hold pointers to these locals, so they are declared before the session
    // and outlive it.
    cmc.cmc_general = &general;
    cmc.cmc_saturation_level = &saturation;

    const std::vector<char>& example = ExampleTuning();
    const xo_binary_data tuning{example.data(), static_cast<uint32_t>(example.size())};

    SessionSetup setup;
    setup.cmc = (setup_bits & 1) ? &cmc : nullptr;
    setup.tuning = (setup_bits & 2) ? &tuning : nullptr;
    setup.versions[0] = Version(setup_bits >> 2 & 3);
    setup.versions[1] = Version(setup_bits >> 4 & 3);
    setup.two_pipes = VELMOZEL_VEK && (setup_bits & 0x40);
    setup.next[0] = next[0];
    setup.next[1] = next[1];

    FuzzRuntimeRecord first(in);
    EngineSession session(setup, first.rt());
    for (int step = 0; step < kMaxSteps && in.Remaining() > 0; ++step) {
        const auto op = in.Read<uint8_t>();
        // Records are read before the op is examined, so a reset with two pipes still consumes
        // both and the next op byte stays aligned.
        FuzzRuntimeRecord a(in);
        std::unique_ptr<FuzzRuntimeRecord> b;
        if (setup.two_pipes) b = std::make_unique<FuzzRuntimeRecord>(in);
        if (op & 1) {
            session.Reset(a.rt());
        } else {
            // With one pipe, the second entry repeats the first record, so both are filled
            // whatever the count.
            const OrlaZelRuntimeParams rts[2] = {a.rt(), b ? b->rt() : a.rt()};
            // Op 4 gives a count of 2. The two bits also allow 0 and 3, whatever number of pipes
            // was set up.
            session.Run(rts, op >> 1 & 3);
        }
    }
}
