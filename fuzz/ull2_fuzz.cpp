// SPDX-License-Identifier: Apache-2.0
// The ULL2 parser on fuzz bytes: first a gain, then a container; the parser builds its table from the
// container's ULL2 record and from the same bytes taken as a bare record, and interpolates at the gain.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tuning/ull2_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float gain = 0.0f;
    if (size < sizeof(gain)) return 0;
    std::memcpy(&gain, data, sizeof(gain));
    data += sizeof(gain);
    size -= sizeof(gain);

    // An exact-size copy, so a read one byte past the blob is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    const xo_binary_data blob{bytes.get(), static_cast<uint32_t>(size)};

    xo_cp_cpf_ull2_tuning_parameters out{};
    ULL2_CPFParser from_container(&blob);
    from_container.InterpolateTuning(gain, out);

    if (size >= 8) {
        ULL2_CPFParser bare(nullptr);
        bare.xo_cp_recognize_cpf_data_ull2(bytes.get() + 8, size - 8);
        bare.InterpolateTuning(gain, out);
    }
    return 0;
}
