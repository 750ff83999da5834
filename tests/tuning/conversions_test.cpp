// SPDX-License-Identifier: Apache-2.0
// The numeric rules: three float-to-integer conversions that saturate to the destination type (NaN gives 0),
// integer saturation, and what a non-finite or huge runtime value becomes once it has passed through the
// engine.

#include "tuning/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using velmozel::AddHalfTruncate;
using velmozel::RoundHalfAway;
using velmozel::SaturateInt;
using velmozel::Truncate;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each rule to int16_t, uint8_t and int32_t. In-range values follow the rule; everything else saturates.
TEST(Conversions, EachRuleThenSaturation) {
    struct Case {
        float v;
        int16_t add_half, round_away, truncate;  // to int16_t
        uint8_t add_half_u8;
        int32_t add_half_i32;
    };
    const Case cases[] = {
        {2.5f, 3, 3, 2, 3, 3},
        {-2.5f, -2, -3, -2, 0, -2},
        {-2.7f, -2, -3, -2, 0, -2},
        {-0.5f, 0, -1, 0, 0, 0},
        {32767.4f, 32767, 32767, 32767, 255, 32767},
        {32767.5f, 32767, 32767, 32767, 255, 32768},  // 32768 saturates in 16 bits
        {-32768.9f, -32768, -32768, -32768, 0, -32768},
        {-32769.0f, -32768, -32768, -32768, 0, -32768},
        {255.6f, 256, 256, 255, 255, 256},
        {3e9f, 32767, 32767, 32767, 255, 2147483647},
        {-3e9f, -32768, -32768, -32768, 0, -2147483647 - 1},
        {1e38f, 32767, 32767, 32767, 255, 2147483647},
        {kInf, 32767, 32767, 32767, 255, 2147483647},
        {-kInf, -32768, -32768, -32768, 0, -2147483647 - 1},
        {kNaN, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(AddHalfTruncate<int16_t>(c.v), c.add_half);
        EXPECT_EQ(RoundHalfAway<int16_t>(c.v), c.round_away);
        EXPECT_EQ(Truncate<int16_t>(c.v), c.truncate);
        EXPECT_EQ(AddHalfTruncate<uint8_t>(c.v), c.add_half_u8);
        EXPECT_EQ(AddHalfTruncate<int32_t>(c.v), c.add_half_i32);
        // The double forms agree wherever the value is exact in single precision.
        EXPECT_EQ(AddHalfTruncate<int32_t>(static_cast<double>(c.v)), c.add_half_i32);
    }
    // The largest values of a 64-bit destination, where the limit itself is not a float.
    EXPECT_EQ(Truncate<int64_t>(9.3e18f), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Truncate<uint64_t>(1.9e19), std::numeric_limits<uint64_t>::max());
    // Around 2^63 and 2^64, where double rounds the maximum up: the doubles next to each limit saturate or
    // convert exactly as they do when compared with the limits themselves.
    for (const double v : {0x1p63, std::nextafter(0x1p63, 0.0), -0x1p63, std::nextafter(-0x1p63, -0x1p64),
                           std::nextafter(-0x1p63, 0.0)}) {
        const long double x = v;
        const int64_t expected = x >= static_cast<long double>(std::numeric_limits<int64_t>::max())
                                     ? std::numeric_limits<int64_t>::max()
                                 : x <= static_cast<long double>(std::numeric_limits<int64_t>::min())
                                     ? std::numeric_limits<int64_t>::min()
                                     : static_cast<int64_t>(v);
        EXPECT_EQ(Truncate<int64_t>(v), expected) << v;
    }
    for (const double v : {0x1p64, std::nextafter(0x1p64, 0.0), 0.0, -0.5, -1.0}) {
        const long double x = v;
        const uint64_t expected = x >= static_cast<long double>(std::numeric_limits<uint64_t>::max())
                                      ? std::numeric_limits<uint64_t>::max()
                                  : x <= 0.0L ? 0u
                                              : static_cast<uint64_t>(v);
        EXPECT_EQ(Truncate<uint64_t>(v), expected) << v;
    }
    EXPECT_EQ(Truncate<uint32_t>(-1.0), 0u);
    EXPECT_EQ(Truncate<uint32_t>(4294967295.0), 4294967295u);
    // The half is added in the precision of the value: 0.49999997f + 0.5f rounds to 1.0f.
    EXPECT_EQ(AddHalfTruncate<int32_t>(0.49999997f), 1);
    EXPECT_EQ(AddHalfTruncate<int32_t>(0.49999997), 0);
}

// The branch-free truncation into a range gives what truncation, saturation and a clamp give, around both
// limits, inside, far outside and for non-finite values, with ranges on either side of zero.
TEST(Conversions, TruncateClampedIsTruncationThenClamp) {
    using velmozel::Clamp;
    using velmozel::SaturateTruncate;
    using velmozel::TruncateClamped;
    const double values[] = {0.0,    -0.0,   0.5,    -0.5,    0.999,   -0.999,  4.5,    5.0,    5.5,
                             2047.0, 2047.5, 2048.0, -2048.0, -2048.5, -2049.0, 8191.4, 8191.9, 8192.0,
                             -1e300, 1e300,  3e9,    -3e9,    kInf,    -kInf,   kNaN};
    const int32_t ranges[][2] = {{-2048, 2047}, {0, 8191}, {5, 9}, {-9, -5}};
    for (const double v : values) {
        for (const auto& r : ranges) {
            SCOPED_TRACE(testing::Message() << v << " into [" << r[0] << ", " << r[1] << "]");
            EXPECT_EQ(TruncateClamped<int32_t>(v, r[0], r[1]),
                      Clamp(SaturateTruncate<int32_t>(v), r[0], r[1]));
            const float f = static_cast<float>(v);
            EXPECT_EQ(TruncateClamped<int32_t>(f, r[0], r[1]),
                      Clamp(SaturateTruncate<int32_t>(f), r[0], r[1]));
        }
    }
}

TEST(Conversions, IntegerSaturation) {
    EXPECT_EQ(SaturateInt<uint8_t>(-1), 0);
    EXPECT_EQ(SaturateInt<uint8_t>(256), 255);
    EXPECT_EQ(SaturateInt<int16_t>(70000), 32767);
    EXPECT_EQ(SaturateInt<int16_t>(-70000LL), -32768);
    EXPECT_EQ(SaturateInt<int32_t>(std::numeric_limits<uint64_t>::max()),
              std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateInt<uint16_t>(std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ(SaturateInt<int8_t>(uint8_t{200}), 127);
    EXPECT_EQ(SaturateInt<uint32_t>(int32_t{-5}), 0u);
    EXPECT_EQ(SaturateInt<int64_t>(-5), -5);
}

// Through the engine: colour-matrix entries NaN, infinite or far too large for the 13-bit fixed point reach
// the published record as 0 or the 16-bit limits (the sanitizer build checks that no conversion overflows).
TEST(Conversions, NonFiniteRuntimeValuesReachTheRecordsSaturated) {
    struct Case {
        float v;
        int16_t entry;
    };
    const Case cases[] = {{kNaN, 0},      {kInf, 32767},    {-kInf, -32768},
                          {3e38f, 32767}, {-1e10f, -32768}, {0.25f, 2048}};
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        OrlaZelRuntimeParams rt = b.Typical();
        b.color.color_matrix[2][1] = c.v;
        b.exposure.analog_gain = c.v;
        b.awb.r_per_g = c.v;
        b.color.saturation_factor = c.v;
        engine.Run(rt);
        const zel_output& out = pipe.last();
        ASSERT_NE(out.rgbpp, nullptr);
        EXPECT_EQ(out.rgbpp->ccm.matrix[7], c.entry);
        EXPECT_EQ(out.rgbpp->ccm.matrix[0], 8192);
    }
}

}  // namespace
