// SPDX-License-Identifier: Apache-2.0
#include "operating_point.h"

#include <gtest/gtest.h>

namespace velmozel::workbench {
namespace {

using Json = nlohmann::json;

// Drives a frame state through JSON controls and back: ApplyControls writes a set of controls into
// a FrameState, and ControlsOf lists a state's values as controls again. The tests start either
// from this function's step, whose exposure, white balance and resolution records are filled, or
// from an empty FrameState. They check the fields a set names, the fields it leaves out, records
// that did not exist before, and refusals that must leave the state as it was. The refusal test
// compares against a second call of this function, so it has to return the same values every time.
FrameState StepWithRecords() {
    FrameState s;
    s.frame_id = 4;
    s.exposure = exposure_params{10000, 2.0f, 1.5f, 0, 0, 0, 0};
    s.awb_results = xo_ume_awb_results{0, 0, 0.5f, 0.6f, 5000, 0.0f};
    s.resolution = stream_resolution{48, 216, 1920, 1080, 1920, 1080, 0};
    s.effects = 0x20;
    return s;
}

TEST(OperatingPoint, ControlsSetTheirFieldsAndKeepTheRestOfTheStep) {
    FrameState s = StepWithRecords();
    std::string error;
    ASSERT_TRUE(ApplyControls(Json::parse(R"({"step": 3, "analog_gain": 12, "color_temperature": 2900,
        "frame_use": 1, "tuning_index": 2, "output_width": 1280, "output_height": 720, "manual_hue": -5,
        "manual_sharpness": 127, "effects": 1024})"),
                              s, error))
        << error;
    EXPECT_EQ(s.exposure->analog_gain, 12.0f);
    EXPECT_EQ(s.exposure->digital_gain, 1.5f);  // not given: as the step has it
    EXPECT_EQ(s.exposure->exposure_time, 10000);
    EXPECT_EQ(s.awb_results->color_temperature, 2900u);
    EXPECT_EQ(s.awb_results->r_per_g, 0.5f);
    EXPECT_EQ(s.frame_use, xo_ume_frame_use_still);
    EXPECT_EQ(s.tuning_index, 2);
    EXPECT_EQ(s.resolution->output_width, 1280);
    EXPECT_EQ(s.resolution->output_height, 720);
    EXPECT_EQ(s.resolution->input_width, 1920);  // the input window stays
    EXPECT_EQ(s.resolution->input_left, 48);
    EXPECT_EQ(s.manual_hue, -5);
    EXPECT_EQ(s.manual_sharpness, 127);
    EXPECT_EQ(s.effects, 1024u);
    // The set held "step": 3, yet the frame id is still 4: the step is accepted as a control
    // without being written here.
    EXPECT_EQ(s.frame_id, 4);

    const nlohmann::ordered_json c = ControlsOf(s, 3);
    EXPECT_EQ(c["step"], 3);
    EXPECT_EQ(c["analog_gain"], 12.0);
    EXPECT_EQ(c["output_width"], 1280);
    // Comparing the dumped text also fails when the number is right but printed with extra digits.
    EXPECT_EQ(c["digital_gain"].dump(), "1.5");
    // What the controls say of a state sets the same state again.
    FrameState again = StepWithRecords();
    // The dump and parse turn the ordered JSON into the plain Json type. The round trip relies on
    // the records being present: a missing one reads as null, and a null color_temperature is
    // refused.
    ASSERT_TRUE(ApplyControls(Json::parse(c.dump()), again, error)) << error;
    EXPECT_EQ(ControlsOf(again, 3), c);
}

TEST(OperatingPoint, GainsReadAsTheDecimalsTheyWereGivenAs) {
    FrameState s = StepWithRecords();
    std::string error;
    // Neither gain is exact in binary. The float nearest 1.1, widened to double, would print as
    // 1.100000023841858, so the dumps below show whether the given decimals come back.
    ASSERT_TRUE(ApplyControls(Json::parse(R"({"analog_gain": 1.1, "digital_gain": 12.05})"), s, error));
    const nlohmann::ordered_json c = ControlsOf(s, 0);
    EXPECT_EQ(c["analog_gain"].dump(), "1.1");
    EXPECT_EQ(c["digital_gain"].dump(), "12.05");
}

TEST(OperatingPoint, AControlOfAMissingRecordGivesTheFrameThatRecord) {
    FrameState s;  // a step without exposure, white balance or resolution
    // An absent record reads as null and not as 0, which could pass for a real value.
    const nlohmann::ordered_json none = ControlsOf(s, 0);
    EXPECT_TRUE(none["analog_gain"].is_null());
    EXPECT_TRUE(none["color_temperature"].is_null());
    EXPECT_TRUE(none["output_width"].is_null());
    std::string error;
    ASSERT_TRUE(ApplyControls(Json::parse(R"({"digital_gain": 2, "color_temperature": 3000,
        "output_width": 640, "output_height": 480})"),
                              s, error))
        << error;
    ASSERT_TRUE(s.exposure.has_value());
    // Only digital_gain was given, so the new record's other gain starts at the neutral 1.0, not
    // at 0.
    EXPECT_EQ(s.exposure->analog_gain, 1.0f);
    EXPECT_EQ(s.exposure->digital_gain, 2.0f);
    ASSERT_TRUE(s.awb_results.has_value());
    EXPECT_EQ(s.awb_results->color_temperature, 3000u);
    ASSERT_TRUE(s.resolution.has_value());
    // There is no input window to keep here, so the new record takes 640x480 for its input as well
    // as its output.
    EXPECT_EQ(s.resolution->input_width, 640);
    EXPECT_EQ(s.resolution->input_height, 480);
    EXPECT_EQ(s.resolution->output_width, 640);
}

TEST(OperatingPoint, RefusesUnknownControlsAndValuesOutOfRangeWithoutChangingTheState) {
    // All of these parse as JSON, so the refusal is left to ApplyControls. Several sit just past a
    // limit: 128 and -129 are the first values outside -128 to 127, and 3000000000 is above the
    // largest signed 32-bit integer, 2147483647.
    const char* bad[] = {
        R"({"analog_gian": 2})",
        R"({"analog_gain": "2"})",
        R"({"analog_gain": 0})",
        R"({"analog_gain": 1e9})",
        R"({"frame_use": 4})",
        R"({"frame_use": 1.5})",
        R"({"manual_hue": 128})",
        R"({"manual_hue": -129})",
        R"({"output_width": 0})",
        R"({"tuning_index": -1})",
        R"({"effects": -1})",
        R"({"exposure_time": 3000000000})",
        R"({"color_temperature": null})",
        R"([1, 2])",
    };
    for (const char* text : bad) {
        FrameState s = StepWithRecords();
        std::string error;
        EXPECT_FALSE(ApplyControls(Json::parse(text), s, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(ControlsOf(s, 0), ControlsOf(StepWithRecords(), 0)) << text;
    }
    FrameState s = StepWithRecords();
    std::string error;
    // One bad control refuses the whole set.
    EXPECT_FALSE(ApplyControls(Json::parse(R"({"analog_gain": 8, "manual_hue": 300})"), s, error));
    // Json keeps its keys sorted, so analog_gain comes before manual_hue. An apply that wrote
    // fields while walking the set would have left 8 here.
    EXPECT_EQ(s.exposure->analog_gain, 2.0f);
    EXPECT_NE(error.find("manual_hue"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmozel::workbench
