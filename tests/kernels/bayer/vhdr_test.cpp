// SPDX-License-Identifier: Apache-2.0
// Video HDR configuration (libVelmoZelVek only, pipe version 2).

#if VELMOZEL_VEK

#include "kernels/bayer/vhdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

using namespace velmozel::tuning;

// Returns the defaults by value, so each test compares against a copy of its own. Several tests
// use memcmp over the whole record, which also compares padding, so GetVHDR has to give the same
// bytes each time.
xo_vhdr_config DefaultRecord() {
    Zel_Defaults defaults;
    xo_vhdr_config r;
    defaults.GetVHDR(&r);
    return r;
}

// An engine on a version-2 pipe with a runtime record that has resolution, tone curves and exposure.
class VhdrEngine : public ::testing::Test {
  protected:
    // The result points at the fixture's curves rather than holding a copy, so the curves must
    // outlive the Run. Tests change b.exposure or curves first and then call this. With curves
    // left as constructed, both tables are null with size 0.
    OrlaZelRuntimeParams Frame() {
        OrlaZelRuntimeParams rt = b.Typical();
        rt.tone_curves = &curves;
        return rt;
    }
    // Reads through the newest CP output, so a Run must have recorded one first. The reference
    // follows the engine's record; a test that compares across frames copies the bytes before the
    // next Run.
    const xo_vhdr_config& Record() const { return *pipe.cp_outputs.back().vhdr; }

    // Declared before the engine, which takes its address: members are built in this order and
    // destroyed in reverse, so the pipe outlives the engine.
    RecordingPipe pipe{ISPPipe::pipe_ver_c0_vhdr};
    RuntimeBuilder b;
    tone_curves curves{};
    VelmoZelImpl engine{&pipe, nullptr, nullptr, RuntimeBuilder::Empty(), 0, 0};
};

TEST(VhdrChain, OnlyPipeVersion2HasTheRecord) {
    RuntimeBuilder b;
    for (auto ver : {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0}) {
        RecordingPipe pipe(ver);
        VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
        engine.Run(b.Typical());
        // An engine on these pipes still sends CP outputs; only the vhdr pointer in them has to
        // stay null.
        for (const xo_cp_output& cp : pipe.cp_outputs) EXPECT_EQ(cp.vhdr, nullptr);
    }
    // With no pipe to record anything, the CP output is read from the engine itself.
    VelmoZelImpl no_pipe(nullptr, nullptr, nullptr, b.Typical(), 0, 0);
    no_pipe.Run(b.Typical());
    EXPECT_EQ(no_pipe.CpOutput().vhdr, nullptr);

    RecordingPipe pipe(ISPPipe::pipe_ver_c0_vhdr);
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    // The constructor and one Run together must leave a single CP output. The two ASSERTs stop the
    // test before an empty vector is indexed or a null record is compared.
    ASSERT_EQ(pipe.cp_outputs.size(), 1u);
    ASSERT_NE(pipe.cp_outputs[0].vhdr, nullptr);
    // Without tuning or curves the record is the default record.
    const xo_vhdr_config def = DefaultRecord();
    EXPECT_EQ(std::memcmp(pipe.cp_outputs[0].vhdr, &def, sizeof(def)), 0);
}

TEST_F(VhdrEngine, TotalExposureIsTheTruncatedProduct) {
    struct Case {
        int32_t time;
        float analog, digital;
        uint32_t expected;
    };
    // The product is time x analog x digital: 10000 x 2.0 x 1.5 = 30000, and 333 x 1.1 = 366.3,
    // which drops to 366. A negative product gives 0 instead of wrapping to a large unsigned
    // value.
    const Case cases[] = {{10000, 2.0f, 1.5f, 30000}, {333, 1.1f, 1.0f, 366}, {-5, 1.0f, 1.0f, 0}};
    for (const Case& c : cases) {
        b.exposure = exposure_params{c.time, c.analog, c.digital, 0, 0, 0, 0};
        engine.Run(Frame());
        EXPECT_EQ(Record().total_exposure[0], c.expected) << c.time;
        EXPECT_EQ(Record().total_exposure[1], c.expected) << c.time;
    }
}

TEST_F(VhdrEngine, DerivedPartsNeedResolutionCurvesAndExposure) {
    // A complete frame sets the baseline. Only the time is changed here, and the result equals it,
    // so the builder's gains multiply to 1.
    b.exposure.exposure_time = 1234;
    engine.Run(Frame());
    ASSERT_EQ(Record().total_exposure[0], 1234u);

    // The new inputs would show up at once if they were used: the total would become 999 and the
    // gamma samples 5. The later runs must therefore keep 1234 from the first frame.
    b.exposure.exposure_time = 999;
    const float lut[2] = {5.0f, 5.0f};
    curves.gamma_lut = lut;
    curves.gamma_lut_size = 2;
    // One engine serves all three rounds, and each round drops one input from a fresh Frame(). The
    // exposure total and the gamma samples share the same condition: losing any one input stops
    // both, while the record is still handed over.
    for (int missing = 0; missing < 3; ++missing) {
        OrlaZelRuntimeParams rt = Frame();
        if (missing == 0) rt.resolution = nullptr;
        if (missing == 1) rt.tone_curves = nullptr;
        if (missing == 2) rt.exposure = nullptr;
        engine.Run(rt);
        EXPECT_EQ(Record().total_exposure[0], 1234u) << missing;
        EXPECT_NE(Record().gamma_samples[0], 5.0f) << missing;
        EXPECT_NE(pipe.cp_outputs.back().vhdr, nullptr);
    }
}

TEST_F(VhdrEngine, GammaSamples) {
    // Two entries {0, 1}: sample i is i / 1023, and the last sample takes the last entry.
    const float two[2] = {0.0f, 1.0f};
    curves.gamma_lut = two;
    curves.gamma_lut_size = 2;
    engine.Run(Frame());
    for (int i = 0; i < 1024; ++i) EXPECT_FLOAT_EQ(Record().gamma_samples[i], i / 1023.0f) << i;
    // The loop's EXPECT_FLOAT_EQ accepts a few units of rounding error; the end point must match
    // exactly, with no blend of the last two entries.
    EXPECT_EQ(Record().gamma_samples[1023], 1.0f);

    // 1024 entries: every sample is the entry at its own index.
    std::vector<float> full(1024);
    for (int i = 0; i < 1024; ++i) full[i] = std::sqrt(i / 1023.0f) * 8191.0f;
    curves.gamma_lut = full.data();
    curves.gamma_lut_size = 1024;
    engine.Run(Frame());
    // Sample i sits at table position i x 1023 / 1023 = i. The tolerance leaves room for float
    // rounding of that position, which mixes in a trace of a neighbouring entry.
    for (int i = 0; i < 1024; ++i) EXPECT_NEAR(Record().gamma_samples[i], full[i], 0.01f) << i;

    // One entry: every sample is that entry.
    const float single = 42.0f;
    curves.gamma_lut = &single;
    curves.gamma_lut_size = 1;
    engine.Run(Frame());
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(Record().gamma_samples[i], 42.0f);
}

TEST_F(VhdrEngine, ToneMapSamplesAtPowersOfTwo) {
    // A straight line resamples to the same line: 20 x at x = 0, 2^-16, ..., 0.5, 1.
    const float line[3] = {0.0f, 10.0f, 20.0f};
    curves.tone_map_lut = line;
    curves.tone_map_lut_size = 3;
    engine.Run(Frame());
    EXPECT_EQ(Record().tone_map_samples[0], 0.0f);
    // Sample j lies at x = 2^(j - 17). For j = 16, x = 0.5 falls on the middle entry and gives 10;
    // for j = 17, x = 1 gives the last entry, 20. Sample 0 is x = 0, which the formula does not
    // produce, so it is checked separately.
    for (int j = 1; j < 18; ++j)
        EXPECT_FLOAT_EQ(Record().tone_map_samples[j], 20.0f * std::ldexp(1.0f, j - 17));

    const float single = 3.0f;
    curves.tone_map_lut = &single;
    curves.tone_map_lut_size = 1;
    engine.Run(Frame());
    for (int j = 0; j < 18; ++j) EXPECT_EQ(Record().tone_map_samples[j], 3.0f);
}

// The RGB post-processing block runs before this one, so the copy is of this frame's conversion settings.
TEST_F(VhdrEngine, ConversionSettingsComeFromThisFramesRgbRecord) {
    // Starting from zeros makes the first frame's inequality check demand a non-zero matrix. In
    // the second round it demands that the negative effect changed the matrix, so a copy taken
    // from the previous frame's settings could not pass.
    int16_t previous[9] = {};
    for (uint32_t effects : {0u, static_cast<uint32_t>(effect_negative)}) {
        SCOPED_TRACE(effects);
        OrlaZelRuntimeParams rt = Frame();
        rt.effects = effects;
        engine.Run(rt);
        const xo_css_m7_rgbpp_kernel_config* rgbpp = pipe.last().rgbpp;
        ASSERT_NE(rgbpp, nullptr);
        EXPECT_EQ(std::memcmp(Record().csc_matrix, rgbpp->csc.matrix, sizeof(Record().csc_matrix)), 0);
        EXPECT_EQ(Record().csc_offset_0, rgbpp->csc.offsets[0]);
        EXPECT_EQ(std::memcmp(&Record().cds, &rgbpp->cds, sizeof(Record().cds)), 0);
        int16_t inverse[9];
        // The expected inverse comes from the block's own function, so this checks which matrix
        // was used; the numbers themselves are checked in the VhdrCsc tests.
        Vek_Zel_VHDR::CalcCscInverse(rgbpp->csc.matrix, inverse);
        EXPECT_EQ(std::memcmp(Record().csc_inverse, inverse, sizeof(inverse)), 0);
        EXPECT_NE(std::memcmp(previous, rgbpp->csc.matrix, sizeof(previous)), 0);
        std::memcpy(previous, rgbpp->csc.matrix, sizeof(previous));
    }
}

// Empty or missing curves leave their samples as they were.
TEST_F(VhdrEngine, EmptyCurvesLeaveTheSamples) {
    const float two[2] = {0.0f, 1.0f};
    curves.gamma_lut = two;
    curves.gamma_lut_size = 2;
    curves.tone_map_lut = two;
    curves.tone_map_lut_size = 2;
    engine.Run(Frame());
    xo_vhdr_config before;
    // A copy is needed because the next Run may rewrite the record that Record() refers to.
    std::memcpy(&before, &Record(), sizeof(before));

    const float other[2] = {7.0f, 7.0f};
    struct Case {
        const char* name;
        const float* lut;
        int32_t size;
    };
    const Case cases[] = {{"size 0", other, 0},
                          {"size -1", other, -1},
                          {"size INT32_MIN", other, INT32_MIN},
                          {"null array", nullptr, 2}};
    // Both curves get the same unusable table. The 7s in the array differ from the 0 to 1 ramp, so
    // a single resampled value would break the comparison, and the baseline has to survive all
    // four runs in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curves.gamma_lut = c.lut;
        curves.gamma_lut_size = c.size;
        curves.tone_map_lut = c.lut;
        curves.tone_map_lut_size = c.size;
        engine.Run(Frame());
        EXPECT_EQ(std::memcmp(Record().gamma_samples, before.gamma_samples, sizeof(before.gamma_samples)), 0);
        EXPECT_EQ(
            std::memcmp(Record().tone_map_samples, before.tone_map_samples, sizeof(before.tone_map_samples)),
            0);
    }
}

// The conversion settings come from the RGB post-processing record; the block is driven directly with one.
class VhdrCsc : public ::testing::Test {
  protected:
    // Runs after the members are built, so the block was constructed while out.rgbpp was still
    // null. The rgbpp member has no initialiser, hence the memset before its address is published.
    void SetUp() override {
        std::memset(&rgbpp, 0, sizeof(rgbpp));
        out.rgbpp = &rgbpp;
    }
    // The block writes into the record whose address it got at construction, so the returned
    // reference is the fixture's own record and changes with the next call.
    const xo_vhdr_config& Configure() {
        block.Configure(zel_parameters{}, Frame(), defaults, &out, &cp);
        return record;
    }
    OrlaZelRuntimeParams Frame() {
        OrlaZelRuntimeParams rt = b.Typical();
        rt.tone_curves = &curves;
        return rt;
    }
    // Returns a copy, so the result stays valid when a later matrix is configured.
    std::vector<int16_t> Inverse() {
        Configure();
        return std::vector<int16_t>(record.csc_inverse, record.csc_inverse + 9);
    }
    // Takes the nine elements row by row, in units of 1/16384, so 16384 stands for 1.0. The list
    // length is not checked: more than nine values would write past the matrix.
    void SetMatrix(std::initializer_list<int16_t> m) { std::copy(m.begin(), m.end(), rgbpp.csc.matrix); }

    Zel_Defaults defaults;
    RuntimeBuilder b;
    tone_curves curves{};
    xo_css_m7_rgbpp_kernel_config rgbpp;
    zel_output out{};
    xo_cp_output cp{};
    xo_vhdr_config record{};
    // Must stay the last member: its constructor already writes the default record and cp.vhdr, so
    // defaults, record, out and cp have to exist by then.
    Vek_Zel_VHDR block{zel_parameters{}, RuntimeBuilder::Empty(), defaults, &record, &out, &cp};
};

TEST_F(VhdrCsc, ConstructionResetsToTheDefaultRecordAndSetsTheCpOutput) {
    const xo_vhdr_config def = DefaultRecord();
    EXPECT_EQ(std::memcmp(&record, &def, sizeof(def)), 0);
    EXPECT_EQ(cp.vhdr, &record);
    EXPECT_FALSE(block.IsDiffVhdr());
    EXPECT_TRUE(block.CopyVhdrConfig());
}

TEST_F(VhdrCsc, CopiesTheMatrixOffsetsAndChromaDownScaling) {
    // The first row sums to 16384 and the other two to 0, so equal inputs map to (1, 0, 0). That
    // is why the first column of the expected inverse is 16384 in each row.
    SetMatrix({4899, 9617, 1868, -2769, -5423, 8192, 8192, -6865, -1327});
    rgbpp.csc.offsets[0] = 100;
    rgbpp.csc.offsets[1] = -200;
    rgbpp.csc.offsets[2] = 300;
    for (int i = 0; i < 8; ++i) rgbpp.cds.coeffs[i] = static_cast<uint8_t>(i + 1);
    rgbpp.cds.norm_shift = 4;

    const xo_vhdr_config& r = Configure();
    EXPECT_EQ(std::vector<int16_t>(r.csc_matrix, r.csc_matrix + 9),
              std::vector<int16_t>(rgbpp.csc.matrix, rgbpp.csc.matrix + 9));
    EXPECT_EQ(r.csc_offset_0, 100);
    EXPECT_EQ(std::vector<int16_t>(r.csc_offsets_neg, r.csc_offsets_neg + 3),
              (std::vector<int16_t>{-100, 200, -300}));
    EXPECT_EQ(std::vector<int16_t>(r.csc_inverse, r.csc_inverse + 9),
              (std::vector<int16_t>{16384, -16, 22964, 16384, -5631, -11701, 16384, 29034, 16}));
    EXPECT_EQ(std::memcmp(&r.cds, &rgbpp.cds, sizeof(r.cds)), 0);
    // The default's fixed words stay.
    const xo_vhdr_config def = DefaultRecord();
    EXPECT_EQ(r.fixed_4252[0], def.fixed_4252[0]);
    EXPECT_EQ(r.fixed_4252[1], def.fixed_4252[1]);
    EXPECT_EQ(r.fixed_8, def.fixed_8);
}

TEST_F(VhdrCsc, NegatedOffsetsWrapInSixteenBits) {
    // Negating -32768 gives 32768, which does not fit and wraps back to -32768, whereas 32767
    // becomes -32767 normally. The third offset is 0 from SetUp.
    rgbpp.csc.offsets[0] = -32768;
    rgbpp.csc.offsets[1] = 32767;
    const xo_vhdr_config& r = Configure();
    EXPECT_EQ(r.csc_offsets_neg[0], -32768);
    EXPECT_EQ(r.csc_offsets_neg[1], -32767);
    EXPECT_EQ(r.csc_offsets_neg[2], 0);
}

TEST_F(VhdrCsc, InverseOfSingularAndNearSingularMatrices) {
    // Singular: every element is 0/0 or x/0, none finite.
    SetMatrix({0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Inverse(), std::vector<int16_t>(9, -32768));
    // Only the last row is zero, yet the zero determinant divides every element, so the intact
    // upper part is lost too.
    SetMatrix({16384, 0, 0, 0, 16384, 0, 0, 0, 0});
    EXPECT_EQ(Inverse(), std::vector<int16_t>(9, -32768));

    // A finite scaled element beyond the 16-bit range saturates to the nearer limit.
    SetMatrix({16384, 0, 0, 0, 16384, 0, 0, 0, 1});
    EXPECT_EQ(Inverse(), (std::vector<int16_t>{16384, 0, 0, 0, 16384, 0, 0, 0, 32767}));
    SetMatrix({16384, 0, 0, 0, 16384, 0, 0, 0, -1});
    EXPECT_EQ(Configure().csc_inverse[8], -32768);
    // The determinant is negative here, but each element saturates by its own sign: element 8 is
    // +2^27 and goes to 32767.
    SetMatrix({-16384, 0, 0, 0, 16384, 0, 0, 0, 2});
    EXPECT_EQ(Configure().csc_inverse[0], -16384);
    EXPECT_EQ(record.csc_inverse[8], 32767);

    // A scaled element outside the signed 32-bit range is stored as -32768, whatever its sign.
    SetMatrix({16384, 16383, 0, 16383, 16382, 0, 0, 0, 16384});
    Configure();
    EXPECT_EQ(record.csc_inverse[0], -32768);
    EXPECT_EQ(record.csc_inverse[1], -32768);
}

TEST_F(VhdrCsc, WithoutTheRgbRecordTheConversionPartIsKept) {
    out.rgbpp = nullptr;
    xo_vhdr_config before;
    std::memcpy(&before, &record, sizeof(before));
    // A changed exposure shows that Configure still updates the other derived parts when the RGB
    // record is absent.
    b.exposure.exposure_time = 777;
    const xo_vhdr_config& r = Configure();
    EXPECT_EQ(r.total_exposure[0], 777u);
    EXPECT_EQ(std::memcmp(r.csc_inverse, before.csc_inverse, 4268 - offsetof(xo_vhdr_config, csc_inverse)),
              0);
    EXPECT_EQ(cp.vhdr, &record);
}

// The tuned fields of block 40, all tabulated over total gain at nodes 1 and 4.
class VhdrTuning : public ::testing::Test {
  protected:
    // Builds a parameter with one element per node, so data needs two values: the one at gain 1,
    // then the one at gain 4. The 7 names the domain that Build declares.
    static Param P(int id, std::vector<double> data, int32_t type = Type_s16, int32_t precision = 0) {
        return Param{id, type, precision, 7, {1}, data};
    }

    void Build(std::vector<Param> params) {
        Section s;
        // The ids link up: parameters refer to domain 7, which refers to gage 1, the gain axis.
        // Both frame uses then select section 0.
        s.gages = {{1, 6, NodeType_f32, {1.0, 4.0}}};
        s.domains = {{7, {1}}};
        s.records = {{Blocks_VHDR, params}};
        CpfRecord cpf;
        cpf.sections = {s};
        cpf.use = {{0, 0}};
        blob = BuildContainer(cpf);
        ASSERT_FALSE(blob.empty());
        // Only points into blob, which is therefore a member and stays unchanged while the engine
        // exists.
        data = xo_binary_data{blob.data(), static_cast<uint32_t>(blob.size())};
        engine.reset(new VelmoZelImpl(&pipe, nullptr, &data, RuntimeBuilder::Empty(), 0, 0));
    }

    // Needs Build first, since the engine is null until then. Gains between the nodes interpolate
    // linearly: 2.5 is halfway from 1 to 4, so 100 and 200 give 150.
    const xo_vhdr_config& RunAtGain(float gain) {
        b.exposure.analog_gain = gain;
        engine->Run(b.Typical());
        return *pipe.cp_outputs.back().vhdr;
    }

    RecordingPipe pipe{ISPPipe::pipe_ver_c0_vhdr};
    RuntimeBuilder b;
    std::vector<char> blob;
    xo_binary_data data{};
    std::unique_ptr<VelmoZelImpl> engine;
};

TEST_F(VhdrTuning, TwoByteResultsFillTheFields) {
    Build({
        P(0, {0x1234, 0x1234}),
        P(1, {0x0A05, 0x0A05}),
        P(2, {70000, 70000}, Type_u32_0),  // the low 16 bits of 70000 are 4464
        P(4, {8192, 8192}, Type_s16, 24),  // precision 24: 14 fractional bits
        P(5, {-4096, -4096}, Type_s16, 24),
        P(6, {3, 3}),
        P(8, {100, 200}),
        P(9, {0x0107, 0x0107}),
    });
    const xo_vhdr_config def = DefaultRecord();
    const xo_vhdr_config& r = RunAtGain(1.0f);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
    // The two bytes are stored low byte first. 0x34 lands in the field and 0x12 on tuned_1, which
    // parameter 1 then overwrites with 0x05.
    EXPECT_EQ(r.tuned_0, 0x34);
    EXPECT_EQ(r.tuned_1, 0x05);
    EXPECT_EQ(bytes[11], 0x0A);  // the high byte of parameter 1 lands on padding
    EXPECT_EQ(r.tuned_2, 4464u);
    EXPECT_EQ(r.tuned_3, def.tuned_3);  // missing: the default
    // 8192 + 0.5 truncates back to 8192, and 8192 / 16384 = 0.5.
    EXPECT_EQ(r.tuned_4, 0.5f);
    EXPECT_EQ(r.tuned_5, -4095.0f / 16384.0f);  // -4096 + 0.5, truncated toward zero
    EXPECT_EQ(r.tuned_6, 3.0f);
    EXPECT_EQ(r.tuned_7, def.tuned_7);
    EXPECT_EQ(r.tuned_8, 100);
    EXPECT_EQ(r.tuned_9, 0x07);
    EXPECT_EQ(bytes[38], 0x01);
    EXPECT_EQ(r.fixed_8, def.fixed_8);

    // Halfway along the gain axis.
    EXPECT_EQ(RunAtGain(2.5f).tuned_8, 150);
}

TEST_F(VhdrTuning, HighByteOfAByteFieldFallsOnTheNextField) {
    // Parameter 0 writes two bytes; parameter 1 is missing and copies its default over the high byte.
    Build({P(0, {0x1234, 0x1234})});
    const xo_vhdr_config def = DefaultRecord();
    const xo_vhdr_config& r = RunAtGain(1.0f);
    EXPECT_EQ(r.tuned_0, 0x34);
    EXPECT_EQ(r.tuned_1, def.tuned_1);
}

TEST_F(VhdrTuning, ParametersWithMoreThanOneElementAreMissing) {
    // Two elements at two nodes make four values. One parameter feeds a byte field and the other a
    // float field, so both kinds of store must fall back to the default.
    Build({Param{0, Type_s16, 0, 7, {2}, {1, 2, 3, 4}}, Param{4, Type_s16, 24, 7, {2}, {1, 2, 3, 4}}});
    const xo_vhdr_config def = DefaultRecord();
    const xo_vhdr_config& r = RunAtGain(1.0f);
    EXPECT_EQ(r.tuned_0, def.tuned_0);
    EXPECT_EQ(r.tuned_4, def.tuned_4);
}

}  // namespace

#endif  // VELMOZEL_VEK
