// SPDX-License-Identifier: Apache-2.0
#include "interp/bracketed_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "interp/void_buffer.h"

namespace {

// Every form the processor runs gives the bits of the form every processor runs (which
// InterpMachine.EveryElementIsTheScalarBlendOfItsCorners compares, through the widest form, with the
// one-element rule): every element type with its extremes, every store width, element counts around the
// vector widths and a row's length, and each axis linear, taking its lower node or its upper one.
TEST(BracketedBlend, EveryFormTheProcessorRunsGivesTheSameBits) {
    // Brackets of a 3 x 3 grid: linear inside the nodes, a nearest axis taking the lower or the upper node.
    const InterpMachine::Bracket linear_outer{0, 1, 1.0, 2.5, false};
    const InterpMachine::Bracket linear_inner{1, 2, 3000.0, 6500.0, false};
    const InterpMachine::Bracket nearest{1, 2, 3000.0, 6500.0, true};
    // Nodes a power of two apart: blended by the exact inverse of their distance.
    const InterpMachine::Bracket power_of_two_outer{0, 1, 2.0, 4.0, false};
    struct Case {
        int axes;
        InterpMachine::Bracket outer, inner;
        float gage_values[2];
    };
    const Case cases[] = {
        {1, linear_outer, {}, {1.7f, 0.0f}},
        {1, power_of_two_outer, {}, {2.7f, 0.0f}},
        {2, power_of_two_outer, linear_inner, {3.3f, 4100.0f}},
        {2, power_of_two_outer, nearest, {3.9f, 6400.0f}},
        {1, nearest, {}, {3100.0f, 0.0f}},
        {2, linear_outer, linear_inner, {1.3f, 4100.0f}},
        {2, linear_outer, nearest, {2.2f, 6400.0f}},
        {2, nearest, linear_inner, {3100.0f, 5000.0f}},
        {2, nearest, nearest, {6400.0f, 3100.0f}},
    };
    uint32_t seed = 2024;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int compared = 0;
    for (VectorForm form : kVectorForms) {
        if (form == VectorForm::kAnyProcessor || !ProcessorRuns(form)) continue;
        for (const Case& c : cases) {
            const InterpMachine::Bracket brackets[2] = {c.outer, c.inner};
            const AxesBlend axes = BlendOf(BracketedAxes{c.axes, brackets, c.gage_values, 3});
            for (int type = 0; type < kElementTypeCount; ++type) {
                const ElementType& e = ElementTypeOf(type);
                for (long long count : {1LL, 3LL, 4LL, 7LL, 8LL, 9LL, 17LL, 64LL, 65LL, 200LL}) {
                    std::vector<unsigned char> data(static_cast<size_t>(9 * count) * 4);
                    for (long long i = 0; i < 9 * count; ++i) {
                        int64_t v =
                            e.lo + static_cast<int64_t>(next()) % std::min<int64_t>(e.hi - e.lo + 1, 1 << 24);
                        if (i % 5 == 1) v = e.hi;
                        if (i % 7 == 2) v = e.lo;
                        StoreLowBits(v, e.width, data.data(), i);
                    }
                    for (int width : {1, 2, 4}) {
                        std::vector<unsigned char> want(static_cast<size_t>(count) * 4, 0xAB);
                        std::vector<unsigned char> got(want);
                        ASSERT_TRUE(BlendElementsAs(VectorForm::kAnyProcessor, axes, static_cast<Type>(type),
                                                    data.data(), count, width, want.data()));
                        ASSERT_TRUE(BlendElementsAs(form, axes, static_cast<Type>(type), data.data(), count,
                                                    width, got.data()));
                        ASSERT_EQ(got, want)
                            << "form " << VectorFormName(form) << ", type " << type << ", " << count
                            << " elements, store width " << width << ", " << c.axes << " axes";
                        ++compared;
                    }
                }
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "this processor runs only the form every processor runs";
}

}  // namespace
