// SPDX-License-Identifier: Apache-2.0
// The RGB post-processing record through the engine: defaults after construction and Reset, every
// colour-effect bit, the composite's own behaviour, and the block-22 tuning of the colour-space conversion.

#include "kernels/yuv/rgbpp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "kernels/yuv/csc.h"
#include "kernels/yuv/gamma.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

// The record as built from the defaults alone.
xo_css_m7_rgbpp_kernel_config DefaultRecord() {
    Zel_Defaults defaults;
    xo_css_m7_rgbpp_kernel_config r{};
    defaults.GetCCM(&r.ccm);
    gamma_corr_public_config g;
    // GetGamma fills a separate public record, and only its table is copied across. The enable
    // flag is not part of that copy and has to be set by hand.
    defaults.GetGamma(&g);
    std::memcpy(r.gamma.lut, g.lut, sizeof(r.gamma.lut));
    r.gamma.enable = 1;
    defaults.GetCsc(&r.csc);
    defaults.GetCds(&r.cds);
    return r;
}

// Field-wise comparison (the padding byte after `cds` is not part of the record's content).
void ExpectSameRecord(const xo_css_m7_rgbpp_kernel_config& a, const xo_css_m7_rgbpp_kernel_config& b) {
    EXPECT_EQ(0, std::memcmp(&a.ccm, &b.ccm, sizeof(a.ccm))) << "ccm";
    EXPECT_EQ(0, std::memcmp(&a.gamma, &b.gamma, sizeof(a.gamma))) << "gamma";
    EXPECT_EQ(0, std::memcmp(&a.csc, &b.csc, sizeof(a.csc))) << "csc";
    EXPECT_EQ(0, std::memcmp(&a.cds, &b.cds, sizeof(a.cds))) << "cds";
}

// The pipe already holds a record before the first Run, so the constructor itself hands one over.
// The test then disturbs that record with a frame and checks that Reset brings back the defaults.
TEST(RgbppEngine, ConstructionAndResetHandOverTheDefaultRecord) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    ASSERT_NE(pipe.last().rgbpp, nullptr);
    ExpectSameRecord(*pipe.last().rgbpp, DefaultRecord());

    OrlaZelRuntimeParams rt = b.Typical();
    b.color.color_matrix[0][1] = 0.25f;
    // Each effect spoils one sub-record: sepia replaces the matrix, black and white replaces the
    // curve, and negative inverts the conversion.
    rt.effects = effect_sepia | effect_black_white | effect_negative;
    rt.manual_brightness = 40;
    engine.Run(rt);
    xo_css_m7_rgbpp_kernel_config* handed = pipe.last().rgbpp;
    ASSERT_NE(handed, nullptr);
    const xo_css_m7_rgbpp_kernel_config def = DefaultRecord();
    // These three checks are the precondition of the Reset check below. If the frame had left the
    // record at its defaults, a Reset that did nothing would pass.
    EXPECT_NE(0, std::memcmp(&handed->gamma, &def.gamma, sizeof(def.gamma)));
    EXPECT_NE(0, std::memcmp(&handed->ccm, &def.ccm, sizeof(def.ccm)));
    EXPECT_NE(0, std::memcmp(&handed->csc, &def.csc, sizeof(def.csc)));

    // Reset gets the same parameters, effects included, and must still give plain defaults. It
    // refills the record in place, so the address handed to the pipe stays the same.
    engine.Reset(rt);
    EXPECT_EQ(pipe.last().rgbpp, handed);
    ExpectSameRecord(*pipe.last().rgbpp, DefaultRecord());
}

// Each bit on its own: what it does to the matrix, the curve and the conversion.
TEST(RgbppEngine, EveryEffectBit) {
    enum Matrix { kRuntime, kGrey, kSepia };
    struct Case {
        uint32_t bit;
        Matrix matrix;
        bool threshold_curve;
        bool inverted;
    };
    // The combined case shows that matrix and curve are decided separately: sepia wins the matrix
    // while black and white still sets the curve. Blue, green, the skin bits and saturate leave
    // this record alone, and so does 0x800.
    const Case cases[] = {
        {0, kRuntime, false, false},
        {effect_blue, kRuntime, false, false},
        {effect_green, kRuntime, false, false},
        {effect_skin_low, kRuntime, false, false},
        {effect_skin_medium, kRuntime, false, false},
        {effect_skin_high, kRuntime, false, false},
        {effect_sepia, kSepia, false, false},
        {effect_black_white, kGrey, true, false},
        {effect_negative, kRuntime, false, true},
        {effect_saturate, kRuntime, false, false},
        {effect_invert, kRuntime, false, true},
        {effect_grayscale, kGrey, false, false},
        {effect_sepia | effect_black_white, kSepia, true, false},
        {0x800, kRuntime, false, false},
    };
    // The three grey rows are equal, so all three outputs get the same value. Each row adds up to
    // 8191, one short of the 8192 that stands for 1.0.
    const int16_t grey[9] = {2458, 4095, 1638, 2458, 4095, 1638, 2458, 4095, 1638};
    const int16_t sepia[9] = {3219, 6299, 1548, 2859, 5619, 1376, 2228, 4374, 1073};
    // Entry 6 is row 2, column 0. The -0.5 written to color_matrix[2][0] below becomes -0.5 x 8192
    // = -4096.
    const int16_t runtime[9] = {8192, 0, 0, 0, 8192, 0, -4096, 0, 8192};

    const xo_css_m7_rgbpp_kernel_config def = DefaultRecord();
    csc_public_config inverted = def.csc;
    // The expected conversion comes from the kernel's own helper, so this test checks when the
    // inversion is applied, not its arithmetic. The last test of this group pins one result by
    // number.
    invert_gamma(inverted);
    uint16_t threshold_curve[256];
    // The expected curve is the one for 4095, which is where the effect_threshold of 0.5 set below
    // has to lead.
    threshhold_gamma(4095, threshold_curve);

    RecordingPipe pipe;
    RuntimeBuilder b;
    // One engine serves all cases in turn, so anything an effect leaves behind shows up in the
    // next case. Grayscale, for example, must find the default conversion again after invert.
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (const Case& c : cases) {
        OrlaZelRuntimeParams rt = b.Typical();
        // These writes come after Typical() has built rt, yet the frame must see them: rt refers
        // to the builder's colour block rather than holding a copy. The builder must therefore
        // outlive each Run that uses rt.
        b.color.color_matrix[2][0] = -0.5f;
        b.color.effect_threshold = 0.5f;
        rt.effects = c.bit;
        engine.Run(rt);
        const xo_css_m7_rgbpp_kernel_config& r = *pipe.last().rgbpp;
        const int16_t* m = c.matrix == kGrey ? grey : c.matrix == kSepia ? sepia : runtime;
        EXPECT_EQ(0, std::memcmp(r.ccm.matrix, m, sizeof(r.ccm.matrix))) << "bit 0x" << std::hex << c.bit;
        // Effects that replace the matrix must still leave its offsets at the defaults.
        EXPECT_EQ(0, std::memcmp(r.ccm.offsets, def.ccm.offsets, sizeof(r.ccm.offsets)));
        const uint16_t* lut = c.threshold_curve ? threshold_curve : def.gamma.lut;
        EXPECT_EQ(0, std::memcmp(r.gamma.lut, lut, sizeof(r.gamma.lut))) << "bit 0x" << std::hex << c.bit;
        EXPECT_EQ(r.gamma.enable, 1);
        const csc_public_config& csc = c.inverted ? inverted : def.csc;
        EXPECT_EQ(0, std::memcmp(&r.csc, &csc, sizeof(csc))) << "bit 0x" << std::hex << c.bit;
        EXPECT_EQ(0, std::memcmp(&r.cds, &def.cds, sizeof(def.cds)));
    }
}

TEST(RgbppComposite, NullRecordIsWithdrawnWithoutTouchingSubRecords) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    zel_output out{};
    VelmoZelRBGpp block(zel_parameters{}, b.Typical(), defaults, nullptr, &out);
    EXPECT_EQ(out.rgbpp, nullptr);
    OrlaZelRuntimeParams rt = b.Typical();
    // All effect bits are set so that Configure is asked for every colour effect while there is no
    // record to write to. It has to return without dereferencing the null pointer.
    rt.effects = 0xFFFFFFFFu;
    block.Configure(zel_parameters{}, rt, defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    block.Reset(zel_parameters{}, rt, defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, nullptr);
    EXPECT_TRUE(block.CheckNUpdateDiff_RGBPP());
}

TEST(RgbppComposite, PublishesItsRecordAndFillsItOnConstruction) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    zel_output out{};
    xo_css_m7_rgbpp_kernel_config record;
    // The fill pattern makes any field the constructor fails to write differ from the defaults.
    // The record belongs to the caller, and the block publishes its address, not a copy.
    std::memset(&record, 0x5A, sizeof(record));
    VelmoZelRBGpp block(zel_parameters{}, b.Typical(), defaults, &record, &out);
    EXPECT_EQ(out.rgbpp, &record);
    ExpectSameRecord(record, DefaultRecord());
    // The output pointer is cleared so that the next check proves Configure publishes the record
    // again, rather than relying on what the constructor stored.
    out.rgbpp = nullptr;
    block.Configure(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
    EXPECT_EQ(out.rgbpp, &record);
    ExpectSameRecord(record, DefaultRecord());
}

}  // namespace

namespace {

using namespace velmozel::tuning;

// The lengths 9, 3, 8 and 1 are exactly what the destination fields hold. The matrix entries all
// differ, so a swapped index would be noticed.
const std::vector<double> kTunedMatrix = {100, 101, 102, 103, 104, 105, 106, 107, 108};
const std::vector<double> kTunedOffsets = {5, 6, 7};
const std::vector<double> kTunedCoeffs = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<double> kTunedNormShift = {3};

// A block-22 parameter over the gain axis (nodes 1 and 4) with the same values at both nodes, except the
// first matrix entry, which is 100 at gain 1 and 400 at gain 4.
Param CscParam(int id, std::vector<double> values, Type type) {
    std::vector<double> data = values;
    // Values are stored node after node: the full set for gain 1, then the full set for gain 4.
    // Index values.size() is therefore the first value of the second node, index 9 for a matrix.
    data.insert(data.end(), values.begin(), values.end());
    if (id == 0) data[values.size()] = 400;
    return Param{id, type, 0, 1, {static_cast<int32_t>(values.size())}, data};
}

Section CscSection(const std::vector<Param>& params) {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 4.0}}};
    s.domains = {{1, {1}}};
    // An empty list leaves the record out altogether, so the "no record" case tests a section
    // without the block, not a block without parameters.
    if (!params.empty()) s.records = {{Blocks_CSC, params}};
    return s;
}

struct CascadeCase {
    const char* name;
    std::vector<Param> params;
    bool matrix, offsets, coeffs, norm_shift;  // which fields come from tuning
};

// The parameters are taken in the order 0, 1, 2, 3, and the first unusable one ends the chain.
// Without 1, the matrix is tuned but coefficients and norm shift keep their defaults, although 2
// and 3 are present.
TEST(RgbppEngine, ColourSpaceTuningIsACascade) {
    const Param p0 = CscParam(0, kTunedMatrix, Type_s16);
    const Param p1 = CscParam(1, kTunedOffsets, Type_s16);
    const Param p2 = CscParam(2, kTunedCoeffs, Type_u8);
    const Param p3 = CscParam(3, kTunedNormShift, Type_u8);
    const CascadeCase cases[] = {
        {"no record", {}, false, false, false, false},
        {"all four", {p0, p1, p2, p3}, true, true, true, true},
        {"order in the record does not matter", {p3, p2, p1, p0}, true, true, true, true},
        {"without 0", {p1, p2, p3}, false, false, false, false},
        {"without 1", {p0, p2, p3}, true, false, false, false},
        {"without 2", {p0, p1, p3}, true, true, false, false},
        {"without 3", {p0, p1, p2}, true, true, true, false},
        // Parameters that deliver more values than their destination holds are missing.
        {"matrix of 10",
         {CscParam(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Type_s16), p1, p2, p3},
         false,
         false,
         false,
         false},
        {"offsets of 4", {p0, CscParam(1, {1, 2, 3, 4}, Type_s16), p2, p3}, true, false, false, false},
        {"coeffs of 9",
         {p0, p1, CscParam(2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, Type_u8), p3},
         true,
         true,
         false,
         false},
        {"norm shift of 2", {p0, p1, p2, CscParam(3, {3, 3}, Type_u8)}, true, true, true, false},
    };
    const xo_css_m7_rgbpp_kernel_config def = DefaultRecord();
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CpfRecord cpf;
        cpf.sections = {CscSection(c.params)};
        const std::vector<char> blob = BuildContainer(cpf);
        ASSERT_FALSE(blob.empty());
        // This descriptor only points into the blob, so the blob is declared before the engine and
        // outlives it.
        const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};

        RecordingPipe pipe;
        RuntimeBuilder b;
        VelmoZelImpl engine(&pipe, nullptr, &tuning, b.Typical(), 0, 0);
        // This proves that the container was parsed. Otherwise the cases that expect defaults
        // would also pass with tuning that was rejected.
        ASSERT_EQ(engine.Params().cpffs.size(), 1u);
        // Reset takes the defaults, whatever the tuning.
        ExpectSameRecord(*pipe.last().rgbpp, def);

        OrlaZelRuntimeParams rt = b.Typical();
        // Gain 2.5 lies halfway between the nodes 1 and 4, so the first matrix entry becomes 100 +
        // 0.5 x 300 = 250. The other values are equal at both nodes and come through unchanged.
        b.exposure.analog_gain = 2.5f;
        // The second frame repeats the same input and must give the same record, so a result may
        // not depend on the frame before.
        for (int frame = 0; frame < 2; ++frame) {
            engine.Run(rt);
            const xo_css_m7_rgbpp_kernel_config& r = *pipe.last().rgbpp;
            for (int i = 0; i < 9; ++i) {
                const int expected = !c.matrix ? def.csc.matrix[i] : i == 0 ? 250 : kTunedMatrix[i];
                EXPECT_EQ(r.csc.matrix[i], expected) << "matrix " << i;
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(r.csc.offsets[i], c.offsets ? kTunedOffsets[i] : def.csc.offsets[i])
                    << "offset " << i;
            // The tuning record spans two sub-records: matrix and offsets land in csc,
            // coefficients and norm shift in cds.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(r.cds.coeffs[i], c.coeffs ? kTunedCoeffs[i] : def.cds.coeffs[i]) << "coeff " << i;
            EXPECT_EQ(r.cds.norm_shift, c.norm_shift ? kTunedNormShift[0] : def.cds.norm_shift);
            // The rest of the record is untouched by the tuning.
            EXPECT_EQ(0, std::memcmp(&r.ccm, &def.ccm, sizeof(def.ccm)));
            EXPECT_EQ(0, std::memcmp(&r.gamma, &def.gamma, sizeof(def.gamma)));
        }
    }
}

TEST(RgbppEngine, TunedConversionIsInvertedAndFrameUseSelectsTheSection) {
    Section still = CscSection(
        {CscParam(0, {200, 0, 0, 0, 200, 0, 0, 0, 200}, Type_s16), CscParam(1, {10, 20, 30}, Type_s16)});
    CpfRecord cpf;
    cpf.sections = {CscSection({CscParam(0, kTunedMatrix, Type_s16), CscParam(1, kTunedOffsets, Type_s16)}),
                    still};
    const std::vector<char> blob = BuildContainer(cpf);
    const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, &tuning, b.Typical(), 0, 0);

    OrlaZelRuntimeParams rt = b.Typical();  // gain 1: the first matrix entry is 100 or 200
    csc_public_config expected{};
    for (int i = 0; i < 9; ++i) expected.matrix[i] = static_cast<int16_t>(kTunedMatrix[i]);
    for (int i = 0; i < 3; ++i) expected.offsets[i] = static_cast<int16_t>(kTunedOffsets[i]);
    csc_public_config inverted = expected;
    invert_gamma(inverted);
    // 50 + 50 + 51 + 5 = 156; 51 + 52 + 52 + 6 = 161; 53 + 53 + 54 + 7 = 167 (halves truncated).
    ASSERT_EQ(inverted.offsets[0], 156);

    for (xo_ume_frame_use use :
         {xo_ume_frame_use_preview, xo_ume_frame_use_video, xo_ume_frame_use_continuous}) {
        rt.frame_use = use;
        rt.effects = effect_invert;
        // Three inverted frames in a row must give the same conversion. The tuned values are
        // therefore fetched afresh each time, since inverting an already inverted record would
        // give something else.
        engine.Run(rt);
        EXPECT_EQ(0, std::memcmp(&pipe.last().rgbpp->csc, &inverted, sizeof(inverted))) << "use " << use;
    }
    // Still frames take the second section. With the effect switched off, the tuned values read
    // back directly, which also shows that no inversion is left over.
    rt.frame_use = xo_ume_frame_use_still;
    rt.effects = 0;
    engine.Run(rt);
    const csc_public_config& s = pipe.last().rgbpp->csc;
    EXPECT_EQ(s.matrix[0], 200);
    EXPECT_EQ(s.matrix[4], 200);
    EXPECT_EQ(s.offsets[2], 30);
}

}  // namespace
