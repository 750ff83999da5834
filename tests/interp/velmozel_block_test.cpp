// SPDX-License-Identifier: Apache-2.0
#include "interp/velmozel_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/loaded_tuning.h"

namespace {

using namespace velmozel::tuning;
using velmozel::testing::EmptyRuntime;
using velmozel::testing::LoadedTuning;

// Gage types of the tests: 0 analog gain, 1 colour temperature, 5 the constant 32.
Gage GainGage(int id, std::vector<double> nodes) {
    // The gage type is fixed at 0 whatever the id, and interpolation keeps the default of Gage.
    return {id, 0, NodeType_f32, nodes};
}

// Record A (tuning index 0): section 0 with domains 7 {gain} and 8 {gain, colour temperature} and parameters
// 1, 2 (over 7) and 3 (over 8) of the BNR block; section 1 with parameter 1 only.
CpfRecord RecordA() {
    // Gain nodes 1 and 4 put the fixture's gain of 2.5 exactly halfway, so results over the gain
    // are plain averages of two entries.
    Section s0;
    s0.gages = {GainGage(1, {1.0, 4.0}), {2, 1, NodeType_s32, {3000, 6000}}};
    s0.domains = {{7, {1}}, {8, {1, 2}}};
    // Data runs node by node with the last gage of the domain varying fastest: for parameter 3, 0
    // and 10 belong to gain 1 at 3000 and 6000, and 1000 and 1010 to gain 4.
    s0.records = {{Blocks_BNR,
                   {{1, Type_s16, 0, 7, {1}, {10, 40}},
                    {2, Type_s16, 0, 7, {1}, {100, 400}},
                    {3, Type_s16, 0, 8, {1}, {0, 10, 1000, 1010}}}}};
    // The same parameter gets other values here, so a result shows which section was read: at gain
    // 2.5 section 0 gives 25 and this one 50.
    Section s1;
    s1.gages = {GainGage(1, {1.0, 4.0})};
    s1.domains = {{7, {1}}};
    s1.records = {{Blocks_BNR, {{1, Type_s16, 0, 7, {1}, {20, 80}}}}};
    CpfRecord cpf;
    cpf.sections = {s0, s1};
    return cpf;
}

// Record B (tuning index 1): section 0 only, whose domain 7 is its second domain and uses a gage of type 5;
// parameter 1 only.
CpfRecord RecordB() {
    Section s0;
    // Gage ids are local to a section: id 1 is the constant 32 here but the analog gain in record
    // A. Keep the two different, or reading one record with the other's gages would go unnoticed.
    s0.gages = {GainGage(5, {1.0, 2.0}), {1, 5, NodeType_f32, {0.0, 64.0}}};
    // Domain 7 is at position 1 here and at position 0 in record A, so a parameter of A combined
    // with B's machines would be bracketed on the wrong domain.
    s0.domains = {{3, {5}}, {7, {1}}};
    s0.records = {{Blocks_BNR, {{1, Type_s16, 0, 7, {1}, {50, 70}}}}};
    CpfRecord cpf;
    cpf.sections = {s0};
    // The -1 leaves frame use 1 without a section, which sends stills with tuning index 1 to
    // record A.
    cpf.use = {{0, -1}};
    return cpf;
}

Container TwoRecords() {
    Container c;
    // The position in this list is the tuning index, and the record at position 0 is the one
    // lookups fall back on.
    c.records = {RecordA(), RecordB()};
    return c;
}

// Loads both records for each test and keeps one set of runtime parameters pointing at the
// fixture's own exposure. Tests change the tuning index and frame use through Eval and attach an
// AWB result themselves when they need one.
class TwoTuningRecords : public ::testing::Test {
  protected:
    TwoTuningRecords() : tuning_(TwoRecords()) {
        exposure_.analog_gain = 2.5f;
        exposure_.digital_gain = 1.0f;
        rt_.exposure = &exposure_;
    }
    // Evaluates parameter `id` of the BNR block for this tuning index and frame use; -1 when it falls back.
    int Eval(int tuning_index, int id, xo_ume_frame_use use) {
        // Only these two fields are set per call; whatever a test stored in rt_ before, such as an
        // AWB result, stays in force for later calls.
        rt_.tuning_index = tuning_index;
        rt_.frame_use = use;
        // No table entry or blend expected in these tests is -1, so the value can stand for a
        // failed evaluation.
        int16_t out = -1;
        if (!VelmoZelBlock::CalcTunedParam(Blocks_BNR, tuning_.cpffs(), tuning_.machines(), id, rt_,
                                           VelmoZelBlock::CalcFrameUseInd(use), Type_s16_6, &out, 1)) {
            return -1;
        }
        return out;
    }
    LoadedTuning tuning_;
    exposure_params exposure_{};
    // Not linked to rt_ by the constructor: until a test does so, the colour temperature gage
    // takes its default of 6500.
    xo_ume_awb_results awb_{};
    OrlaZelRuntimeParams rt_ = EmptyRuntime();
};

// Covers the choice of record and the fallback to record 0, which happens when the index names no
// record, when the record has no section for the use and when its section lacks the parameter.
TEST_F(TwoTuningRecords, SelectsTheRecordAndFallsBackOnTheFirst) {
    ASSERT_TRUE(tuning_.ok());
    ASSERT_EQ(tuning_.cpffs().size(), 2u);
    const xo_ume_frame_use preview = xo_ume_frame_use_preview, still = xo_ume_frame_use_still;
    EXPECT_EQ(Eval(0, 1, preview), 25);  // A, section 0: gain 2.5 between 1 and 4
    EXPECT_EQ(Eval(1, 1, preview), 60);  // B: its gage 1 is the constant 32, halfway from 0 to 64
    // Present only in A: evaluated from A with A's machines (B's first domain would bracket on gage 5).
    EXPECT_EQ(Eval(1, 2, preview), 250);
    // Halfway between 20 and 80. The fallback changes the record but keeps the frame use; A's
    // section 0 would have given 25.
    EXPECT_EQ(Eval(1, 1, still), 50);     // B has no section 1: A's section 1
    EXPECT_EQ(Eval(5, 1, preview), 25);   // index out of range
    EXPECT_EQ(Eval(-1, 1, preview), 25);  // negative index
    EXPECT_EQ(Eval(0, 9, preview), -1);   // no such parameter
    // Parameter 3 does exist in A's section 0, but a still lookup never moves over to the preview
    // section.
    EXPECT_EQ(Eval(0, 3, still), -1);     // not in section 1 of either record
    // Both uses map to index 0 and therefore read B's section 0 rather than falling back to A.
    for (xo_ume_frame_use use : {xo_ume_frame_use_video, xo_ume_frame_use_continuous}) {
        EXPECT_EQ(Eval(1, 1, use), 60) << use;  // index 0
    }
}

// Checks the section and machines handed back with the parameter. They must come from the same
// record and section, because the machines hold brackets computed for that section's domains.
TEST_F(TwoTuningRecords, GetParamReturnsTheSectionAndMachinesItUsed) {
    // Cells are laid out with two columns per record, one per frame use index: record 1, column 0
    // is cell 2 * 1 + 0 = 2.
    const Array2DInterpMachine& m = tuning_.machines();
    struct Case {
        // Passed to GetParam as it is, without CalcFrameUseInd, so uses 2 and 3 stay distinct from
        // use 0.
        int use;
        int tuning_index;
        int param_id;
        const ISP* isp;
        const InterpMachine* machines;
        bool found;
    };
    const ISP* a0 = tuning_.cpffs()[0]->isp[0].get();
    const ISP* a1 = tuning_.cpffs()[0]->isp[1].get();
    const ISP* b0 = tuning_.cpffs()[1]->isp[0].get();
    // The last two rows find nothing yet still expect defined outputs: a null section for use 2,
    // and A's section 0 for the unknown id 42.
    const Case cases[] = {
        {0, 1, 1, b0, m.cells[2], true},   {3, 1, 1, b0, m.cells[2], true},  // use 3: column 0
        {0, 1, 2, a0, m.cells[0], true},   {1, 1, 1, a1, m.cells[1], true},
        {1, 0, 1, a1, m.cells[1], true},   {0, 7, 1, a0, m.cells[0], true},
        {0, -1, 1, a0, m.cells[0], true},  {2, 0, 1, nullptr, m.cells[0], false},  // use 2 has no section
        {0, 0, 42, a0, m.cells[0], false},
    };
    for (const Case& c : cases) {
        // Both outputs start at a non-null marker, so a call that leaves them unset fails the
        // comparison even where a null section is expected.
        const ISP* isp = reinterpret_cast<const ISP*>(1);
        const InterpMachine* machines = reinterpret_cast<const InterpMachine*>(1);
        const RecordParam* p =
            VelmoZelBlock::GetParam(static_cast<xo_ume_frame_use>(c.use), c.tuning_index, Blocks_BNR,
                                    tuning_.cpffs(), c.param_id, m, &isp, &machines);
        const std::string label = "use " + std::to_string(c.use) + ", index " +
                                  std::to_string(c.tuning_index) + ", parameter " +
                                  std::to_string(c.param_id);
        EXPECT_EQ(p != nullptr, c.found) << label;
        if (p) {
            EXPECT_EQ(int32_t{p->param_id}, c.param_id) << label;
        }
        // Compared for failed lookups too, since the outputs are set whether or not the parameter
        // is found.
        EXPECT_EQ(isp, c.isp) << label;
        EXPECT_EQ(machines, c.machines) << label;
    }

    const ISP* isp = nullptr;
    const InterpMachine* machines = nullptr;
    // With an empty record list there is no record 0 to fall back on, so the result is null and
    // the section stays null.
    EXPECT_EQ(VelmoZelBlock::GetParam(xo_ume_frame_use_preview, 0, Blocks_BNR, {}, 1, m, &isp, &machines),
              nullptr);
    EXPECT_EQ(isp, nullptr);
}

TEST_F(TwoTuningRecords, TwoAxisDomainsUseBothGages) {
    // Midway between the nodes 3000 and 6000. The gain 1 row blends to 5 and the gain 4 row to
    // 1005, and gain 2.5 averages them to 505.
    awb_.color_temperature = 4500;
    rt_.awb_results = &awb_;
    EXPECT_EQ(Eval(0, 3, xo_ume_frame_use_preview), 505);  // halfway on both axes
    rt_.awb_results = nullptr;                             // 6500: beyond the last node
    // The colour temperature holds at its last node instead of extrapolating, leaving 10 and 1010,
    // whose average is 510.
    EXPECT_EQ(Eval(0, 3, xo_ume_frame_use_preview), 510);
}

TEST(VelmoZelBlock, LookupHelpers) {
    // The index selects a column of the machine table. Of the values checked here only still gives
    // 1; even a negative use gives 0.
    EXPECT_EQ(VelmoZelBlock::CalcFrameUseInd(xo_ume_frame_use_preview), 0);
    EXPECT_EQ(VelmoZelBlock::CalcFrameUseInd(xo_ume_frame_use_still), 1);
    EXPECT_EQ(VelmoZelBlock::CalcFrameUseInd(xo_ume_frame_use_video), 0);
    EXPECT_EQ(VelmoZelBlock::CalcFrameUseInd(xo_ume_frame_use_continuous), 0);
    EXPECT_EQ(VelmoZelBlock::CalcFrameUseInd(static_cast<xo_ume_frame_use>(-4)), 0);

    LoadedTuning tuning(RecordA());
    ASSERT_TRUE(tuning.ok());
    const CPFF* cpff = tuning.cpffs()[0];
    EXPECT_EQ(VelmoZelBlock::GetISP(xo_ume_frame_use_preview, cpff), cpff->isp[0].get());
    EXPECT_EQ(VelmoZelBlock::GetISP(xo_ume_frame_use_continuous, cpff), cpff->isp[0].get());
    EXPECT_EQ(VelmoZelBlock::GetISP(xo_ume_frame_use_still, cpff), cpff->isp[1].get());
    // Unlike CalcFrameUseInd, GetISP takes the use itself: video has no section in this record
    // although its index would be 0.
    EXPECT_EQ(VelmoZelBlock::GetISP(xo_ume_frame_use_video, cpff), nullptr);
    EXPECT_EQ(VelmoZelBlock::GetISP(static_cast<xo_ume_frame_use>(4), cpff), nullptr);
    EXPECT_EQ(VelmoZelBlock::GetISP(xo_ume_frame_use_preview, nullptr), nullptr);

    const ISP* isp = cpff->isp[0].get();
    // The result is the position of the domain in the section, not its id.
    EXPECT_EQ(VelmoZelBlock::GetDomainID(isp, 8), 1);
    // An unknown id also gives 0, the position of the first domain, so the return value alone
    // cannot show that a domain is absent.
    EXPECT_EQ(VelmoZelBlock::GetDomainID(isp, 99), 0);
    EXPECT_EQ(int32_t{VelmoZelBlock::GetParamsFromRecord(&isp, Blocks_BNR, 3)->param_id}, 3);
    EXPECT_EQ(VelmoZelBlock::GetParamsFromRecord(&isp, Blocks_DM, 3), nullptr);
    const ISP* none = nullptr;
    // A null section is accepted and gives null, as long as the pointer to it is valid.
    EXPECT_EQ(VelmoZelBlock::GetParamsFromRecord(&none, Blocks_BNR, 3), nullptr);
}

TEST(VelmoZelBlock, OnlyTheFirstRecordOfABlockIsSearched) {
    Section s;
    s.gages = {GainGage(1, {1.0})};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_BNR, {{1, Type_s16, 0, 1, {1}, {5}}}},
                 {Blocks_BNR, {{2, Type_s16, 0, 1, {1}, {6}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    LoadedTuning tuning(cpf);
    const ISP* isp = tuning.cpffs()[0]->isp[0].get();
    // Finding parameter 1 shows that the block itself is matched, so the null for parameter 2
    // comes from ending the search at the first BNR record.
    EXPECT_NE(VelmoZelBlock::GetParamsFromRecord(&isp, Blocks_BNR, 1), nullptr);
    EXPECT_EQ(VelmoZelBlock::GetParamsFromRecord(&isp, Blocks_BNR, 2), nullptr);
}

TEST(VelmoZelBlock, GageValuesFollowTheGageTypeWithDefaultsForMissingInputs) {
    Section s;
    // One gage for each type from 0 to 7, with id 10 + type, so id 16 in a domain below means type
    // 6.
    for (int type = 0; type <= 7; ++type) s.gages.push_back({10 + type, type, NodeType_f32, {1.0}});
    // Domain 2 lists its gages out of order on purpose: values have to follow the order of the
    // domain's list, not that of the section's gages.
    s.domains = {{1, {10, 11, 16}}, {2, {13, 12, 15}}, {3, {14, 17}}};
    CpfRecord cpf;
    cpf.sections = {s};
    LoadedTuning tuning(cpf);
    ASSERT_TRUE(tuning.ok());
    const ISP* isp = tuning.cpffs()[0]->isp[0].get();

    auto values = [&](const OrlaZelRuntimeParams& rt, int domain) {
        // GetCurrentGage is given no size, so the buffer must hold as many values as the largest
        // domain has gages, three here. Slots it does not write keep -1.
        std::vector<float> v = {-1.0f, -1.0f, -1.0f};
        VelmoZelBlock::GetCurrentGage(isp, rt, domain, v.data());
        return v;
    };
    const OrlaZelRuntimeParams empty = EmptyRuntime();
    EXPECT_EQ(values(empty, 1), (std::vector<float>{1.0f, 6500.0f, 1.0f}));
    EXPECT_EQ(values(empty, 2), (std::vector<float>{1.0f, 1.0f, 32.0f}));
    EXPECT_EQ(values(empty, 3), (std::vector<float>{1.0f, -1.0f, -1.0f}));   // type 7 leaves its value
    EXPECT_EQ(values(empty, 4), (std::vector<float>{-1.0f, -1.0f, -1.0f}));  // no such domain

    exposure_params exposure{};
    exposure.exposure_time = 250;
    exposure.analog_gain = 2.0f;
    exposure.digital_gain = 1.5f;
    xo_ume_awb_results awb{};
    // The value is above the signed 32-bit maximum; read as signed it would become -294967296.
    awb.color_temperature = 4000000000u;  // read unsigned
    OrlaZelRuntimeParams rt = EmptyRuntime();
    rt.exposure = &exposure;
    rt.awb_results = &awb;
    // Type 6 is the product of analog and digital gain: 2.0 * 1.5 = 3.0.
    EXPECT_EQ(values(rt, 1), (std::vector<float>{2.0f, 4e9f, 3.0f}));
    // Type 3 takes the exposure time, while type 2 stays at 1 even with an exposure and an AWB
    // result present.
    EXPECT_EQ(values(rt, 2), (std::vector<float>{250.0f, 1.0f, 32.0f}));
}

// One parameter over a gain gage; `edit` changes the fixture before it is built.
template <class Edit>
bool EvalEdited(Edit edit, void* out, size_t out_bytes, Type out_type = Type_s16_6) {
    // Two nodes of four elements each; the gain of 2 set below lies halfway, so the unedited
    // parameter evaluates to 6, 7, 8, 9.
    Section s;
    s.gages = {GainGage(1, {1.0, 3.0})};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_XNR3, {{1, Type_s16, 0, 1, {4}, {1, 2, 3, 4, 11, 12, 13, 14}}}}};
    edit(s);
    CpfRecord cpf;
    cpf.sections = {s};
    LoadedTuning tuning(cpf);
    // An edited section still has to load: the tests are about the evaluation refusing the
    // parameter, not about the loader.
    EXPECT_TRUE(tuning.ok());
    exposure_params exposure{};
    exposure.analog_gain = 2.0f;
    OrlaZelRuntimeParams rt = EmptyRuntime();
    rt.exposure = &exposure;
    // Passing a void pointer makes the size a byte count; the typed form used elsewhere counts
    // elements.
    return VelmoZelBlock::CalcTunedParam(Blocks_XNR3, tuning.cpffs(), tuning.machines(), 1, rt, 0, out_type,
                                         out, out_bytes);
}

TEST(VelmoZelBlock, UnusableParametersLeaveTheFieldAlone) {
    auto no_change = [](Section&) {};
    // Each edit breaks one property of the fixture, so a failure names the one condition that was
    // not detected.
    const std::vector<std::pair<const char*, std::function<void(Section&)>>> unusable = {
        {"no domains", [](Section& s) { s.domains.clear(); }},
        {"no data", [](Section& s) { s.records[0].params[0].data.clear(); }},
        {"shape_rank 1 without a shape",
         [](Section& s) {
             s.records[0].params[0].shape.clear();
             s.records[0].params[0].shape_rank = 1;
         }},
        {"zero-sized shape", [](Section& s) { s.records[0].params[0].shape = {0}; }},
        {"gage without nodes", [](Section& s) { s.gages[0].nodes.clear(); }},
        {"unknown interpolation", [](Section& s) { s.gages[0].interpolation = 2; }},
        {"three-gage domain",
         [](Section& s) {
             // Three gages of two nodes make 8 nodes, and 8 * 4 elements are 32 values. The data
             // size therefore fits, leaving the number of gages as the reason for refusal.
             s.domains[0].gage_ids = {1, 1, 1};
             s.records[0].params[0].data.resize(32);
         }},
    };
    for (const auto& [name, edit] : unusable) {
        int16_t out[4] = {-7, -7, -7, -7};
        EXPECT_FALSE(EvalEdited(edit, out, sizeof(out))) << name;
        EXPECT_EQ(out[0], -7) << name;
    }
    int16_t out[4] = {};
    // The untouched fixture evaluates, so the refusals above are due to the edits. The first
    // element is halfway between 1 and 11.
    EXPECT_TRUE(EvalEdited(no_change, out, sizeof(out)));
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{6, 7, 8, 9}));
}

TEST(VelmoZelBlock, ParametersLargerThanTheDestinationAreMissing) {
    auto no_change = [](Section&) {};
    int16_t three[3] = {-7, -7, -7};
    // Four 16-bit elements need eight bytes and only six are offered. The parameter is refused
    // whole, with no leading elements written.
    EXPECT_FALSE(EvalEdited(no_change, three, sizeof(three)));
    EXPECT_EQ(three[0], -7);
    int16_t four[4] = {};
    EXPECT_TRUE(EvalEdited(no_change, four, sizeof(four)));
    // Output type 4 stores four bytes per element: eight bytes hold only two.
    EXPECT_FALSE(EvalEdited(no_change, four, sizeof(four), Type_s16));
    // Four elements of four bytes fill these 16 bytes exactly; the last is halfway between 4 and
    // 14.
    int32_t wide[4] = {};
    EXPECT_TRUE(EvalEdited(no_change, wide, sizeof(wide), Type_s16));
    EXPECT_EQ(wide[3], 9);
    // The typed form counts elements.
    Section s;
    // A single node leaves nothing to blend, so the stored values come out unchanged for any gain.
    s.gages = {GainGage(1, {1.0})};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_XNR3, {{1, Type_u8, 0, 1, {2}, {3, 4}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    LoadedTuning tuning(cpf);
    uint8_t bytes[2] = {};
    EXPECT_TRUE(VelmoZelBlock::CalcTunedParam(Blocks_XNR3, tuning.cpffs(), tuning.machines(), 1,
                                              EmptyRuntime(), 0, Type_u8, bytes, 2));
    EXPECT_EQ(bytes[1], 4);
    EXPECT_FALSE(VelmoZelBlock::CalcTunedParam(Blocks_XNR3, tuning.cpffs(), tuning.machines(), 1,
                                               EmptyRuntime(), 0, Type_u8, bytes, 1));
}

TEST(VelmoZelBlock, NoTuningMeansNoValue) {
    // Built from no bytes, the tuning reports failure, yet its records and machines can still be
    // passed to an evaluation, which then returns false and leaves the output alone.
    LoadedTuning none(std::vector<char>{});
    EXPECT_FALSE(none.ok());
    int16_t out = -7;
    EXPECT_FALSE(VelmoZelBlock::CalcTunedParam(Blocks_BNR, none.cpffs(), none.machines(), 1, EmptyRuntime(),
                                               0, Type_s16_6, &out, 1));
    EXPECT_EQ(out, -7);
    EXPECT_FALSE(VelmoZelBlock::CalcDomain(nullptr, nullptr, nullptr, EmptyRuntime(), Type_s16_6, &out, 2));
}

// ---- configuration units ----

// Unit of block 38: x (id 1, three points), slopes (id 2, 4 fractional bits) and intercepts (id 3), over
// gain.
Section UnitSection() {
    Section s;
    s.gages = {GainGage(1, {0.0, 2.0})};
    // Both domains list the same gage, so moving a parameter from one to the other changes its
    // domain id but none of its numbers.
    s.domains = {{1, {1}}, {2, {1}}};
    // Three points bound two segments, hence two slopes and two intercepts per node. A slope of 16
    // stands for 1.0: the first node's curve passes through (0, 0), (10, 10) and (20, 30), the
    // second's through (0, 0), (20, 40) and (40, 40).
    s.records = {{Blocks_IEFD,
                  {{1, Type_s16_6, 0, 1, {3}, {0, 10, 20, 0, 20, 40}},
                   {2, Type_s16_6, 22, 1, {2}, {16, 32, 32, 0}},
                   {3, Type_s16_6, 0, 1, {2}, {0, 10, 0, 40}}}}};
    return s;
}

// x must have room for x_count values, a and b for x_count - 1 each. Tuning index 1 adds a second
// record without slopes, which makes that one parameter fall back to record 0.
bool EvalUnit(const Section& s, int16_t* x, int16_t* a, int16_t* b, int x_count, int tuning_index = 0) {
    CpfRecord cpf;
    cpf.sections = {s};
    Container c;
    c.records = {cpf};
    if (tuning_index == 1) {
        Section other = s;
        other.records[0].params.erase(other.records[0].params.begin() + 1);  // no slopes in record 1
        CpfRecord second;
        second.sections = {other};
        c.records.push_back(second);
    }
    LoadedTuning tuning(c);
    EXPECT_TRUE(tuning.ok());
    exposure_params exposure{};
    // Halfway between the gain nodes 0 and 2.
    exposure.analog_gain = 1.0f;
    OrlaZelRuntimeParams rt = EmptyRuntime();
    rt.exposure = &exposure;
    rt.tuning_index = tuning_index;
    return VelmoZelBlock::CalcCUDomain(Blocks_IEFD, tuning.cpffs(), 1, 2, 3, rt, xo_ume_frame_use_preview,
                                       tuning.machines(), Type_s16_6, Type_s16_6, Type_s16_6, x, a, b,
                                       x_count);
}

TEST(VelmoZelBlock, ConfigurationUnitsAreBlendedAtTheFramesGages) {
    int16_t x[3] = {}, a[2] = {}, b[2] = {};
    ASSERT_TRUE(EvalUnit(UnitSection(), x, a, b, 3));
    EXPECT_EQ(std::vector<int16_t>(x, x + 3), (std::vector<int16_t>{0, 15, 30}));
    // Slopes are not averaged, which would give 24 and 16. The blended points are (0, 0), (15, 25)
    // and (30, 35), so the segments rise by 25/15 and 10/15; times 16 and truncated, that is 26
    // and 10.
    EXPECT_EQ(std::vector<int16_t>(a, a + 2), (std::vector<int16_t>{26, 10}));
    EXPECT_EQ(std::vector<int16_t>(b, b + 2), (std::vector<int16_t>{0, 25}));
}

TEST(VelmoZelBlock, ConfigurationUnitsThatDoNotFitAreMissing) {
    int16_t x[3] = {-7, -7, -7}, a[2] = {-7, -7}, b[2] = {-7, -7};
    EXPECT_FALSE(EvalUnit(UnitSection(), x, a, b, 2));  // three points; the destination holds two
    Section short_slopes = UnitSection();
    // Shape and data shrink together, so the parameter stays consistent by itself and only the
    // count against x is wrong.
    short_slopes.records[0].params[1].shape = {1};
    short_slopes.records[0].params[1].data.resize(2);
    EXPECT_FALSE(EvalUnit(short_slopes, x, a, b, 3));  // three points need two slopes per node
    Section other_domain = UnitSection();
    // The values would blend the same over domain 2; differing domain ids are enough to refuse the
    // unit.
    other_domain.records[0].params[2].domain_id = 2;
    EXPECT_FALSE(EvalUnit(other_domain, x, a, b, 3));
    // With tuning index 1 the slopes come from record 0 and the rest from record 1: not one section.
    EXPECT_FALSE(EvalUnit(UnitSection(), x, a, b, 3, 1));
    // The arrays are shared by all four calls, so this covers every refusal at once.
    EXPECT_EQ(x[0], -7);
    EXPECT_EQ(a[0], -7);
}

TEST(VelmoZelBlock, UnitsSmallerThanTheDestinationFillTheirBreakpoints) {
    // The three-point unit of the first test into a destination of five points.
    int16_t x[5] = {-7, -7, -7, -7, -7}, a[4] = {-7, -7, -7, -7}, b[4] = {-7, -7, -7, -7};
    // The unit's own point count decides what is written: three x values and two of each
    // coefficient. The rest of the destination is not padded.
    ASSERT_TRUE(EvalUnit(UnitSection(), x, a, b, 5));
    EXPECT_EQ(std::vector<int16_t>(x, x + 5), (std::vector<int16_t>{0, 15, 30, -7, -7}));
    EXPECT_EQ(std::vector<int16_t>(a, a + 4), (std::vector<int16_t>{26, 10, -7, -7}));
    EXPECT_EQ(std::vector<int16_t>(b, b + 4), (std::vector<int16_t>{0, 25, -7, -7}));
}

TEST(VelmoZelBlock, OnePointUnitsBlendOnlyX) {
    Section s = UnitSection();
    s.records[0].params[0].shape = {1};
    // One point per node and so no segment: the slopes and intercepts still in the section are not
    // used, and a and b keep their values.
    s.records[0].params[0].data = {10, 30};
    int16_t x = 0, a = -7, b = -9;
    ASSERT_TRUE(EvalUnit(s, &x, &a, &b, 1));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -9);
}

}  // namespace
