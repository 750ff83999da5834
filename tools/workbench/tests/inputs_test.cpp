// SPDX-License-Identifier: Apache-2.0
// The inputs wing: what the scene reader fills in for what a scene leaves out, and errors that name the
// place.

#include <gtest/gtest.h>

#include <string>

#include "inputs/scene.h"

namespace velmozel::workbench {
namespace {

TEST(SceneReader, FillsWhatAFrameLeavesOutAndKeepsWhatAnEarlierFrameSaid) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(ParseScene(R"({"frames": [
        {"exposure": {"exposure_time": 20000, "analog_gain": 2.0}},
        {"exposure": {"analog_gain": 3.0}},
        {}
    ]})",
                           scene, error))
        << error;
    EXPECT_EQ(scene.engine.pipes, 0);  // not stated
    ASSERT_EQ(scene.steps.size(), 3u);
    for (const SceneStep& step : scene.steps) {
        const FrameState& s = step.pipes[0];
        ASSERT_TRUE(s.exposure.has_value());
        EXPECT_EQ(s.exposure->digital_gain, 1.0f);  // absent: no digital gain
        EXPECT_EQ(s.exposure->exposure_time, 20000);
    }
    EXPECT_EQ(scene.steps[0].pipes[0].exposure->analog_gain, 2.0f);
    EXPECT_EQ(scene.steps[2].pipes[0].exposure->analog_gain, 3.0f);
    EXPECT_EQ(scene.steps[2].pipes[0].frame_id, 2);
    EXPECT_FALSE(scene.steps[0].pipes[0].awb_results.has_value());
}

TEST(SceneReader, ErrorsNameThePlace) {
    struct Case {
        const char* text;
        const char* error;  // what the message starts with
    };
    const Case cases[] = {
        {R"({"frames": [{}, {"exposure": {"analog_gian": 2}}]})",
         "frames[1].exposure.analog_gian: unknown field"},
        {R"({"engine": {"pipes": 3}, "frames": [{}]})", "engine.pipes: "},
        {R"({"frames": [{"exposure": {"exposure_time": "long"}}]})", "frames[0].exposure.exposure_time: "},
        {"{\"frames\": [\n{}\n,]}", "line 3, column "},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(ParseScene(c.text, scene, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

}  // namespace
}  // namespace velmozel::workbench
