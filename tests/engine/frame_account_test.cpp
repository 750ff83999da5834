// SPDX-License-Identifier: Apache-2.0
// The account of a frame through the public facade: what each read of a small tuning says (tuned from which
// record, nodes and weights; or why the default stands), why a record is null, and what a kernel computed.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/cmc_builder.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/velmozel.h"

namespace velmozel {
namespace {

using testing::Constant;
using testing::KernelTuning;
using testing::OverGain;
using testing::TuningBlob;

// Copies the fields one at a time into a value-initialised struct, so anything not listed here
// stays zero or null. The exposure input is shared with the builder rather than snapshotted: a
// gain set on the builder after Typical() still reaches the engine.
VelmoZelRuntimeParams Velmo(const OrlaZelRuntimeParams& rt) {
    VelmoZelRuntimeParams v{};
    v.frame_id = rt.frame_id;
    v.frame_use = rt.frame_use;
    v.tuning_index = rt.tuning_index;
    v.frame_params = rt.frame_params;
    v.resolution = rt.resolution;
    v.exposure = rt.exposure;
    v.awb_results = rt.awb_results;
    v.color_params = rt.color_params;
    return v;
}

// Scans in order and returns the first read whose reader and field both match by text, or null
// when there is none. The result points into the account, so it must not outlive it.
const AccountRead* FindRead(const FrameAccount& a, const char* reader, const char* field) {
    for (size_t i = 0; i < a.read_count; ++i)
        if (std::strcmp(a.reads[i].reader, reader) == 0 && std::strcmp(a.reads[i].field, field) == 0)
            return &a.reads[i];
    return nullptr;
}

const AccountKernel* FindKernel(const FrameAccount& a, const char* record) {
    for (size_t i = 0; i < a.kernel_count; ++i)
        if (std::strcmp(a.kernels[i].record, record) == 0) return &a.kernels[i];
    return nullptr;
}

// One frame at analog gain 2 through a fresh engine on `container`, the account on.
struct Frame {
    // The steps are ordered: Typical() fills the inputs before the gain is overridden, and the
    // account is enabled after construction but before Run, since Account() is null until then and
    // the frame would go unrecorded.
    Frame(const tuning::Container& container, int tuning_index = 0) : blob(container) {
        rt = inputs.Typical();
        inputs.exposure.analog_gain = 2.0f;
        rt.tuning_index = tuning_index;
        zel = std::make_unique<VelmoZel>(&pipe, cmc.General(), blob.get(), Velmo(rt), 0, 0);
        EXPECT_EQ(zel->Account(), nullptr) << "off until enabled";
        zel->EnableAccount(true);
        zel->Run(Velmo(rt));
    }
    // Dereferences without a check, which holds because the constructor has already enabled the
    // account. The reference is into the engine, so the Frame must stay alive while it is used.
    const FrameAccount& account() const { return *zel->Account(); }

    // Declaration order matters here. Members are destroyed in reverse, so the engine, declared
    // last, goes before the pipe, tuning blob and inputs it was given.
    RuntimeBuilder inputs;
    OrlaZelRuntimeParams rt{};
    CmcBuilder cmc;
    TuningBlob blob;
    RecordingPipe pipe{ISPPipe::pipe_ver_c0};
    std::unique_ptr<VelmoZel> zel;
};

// Wraps the blocks in a container with a single CPF record, so that record has index 0.
tuning::Container One(std::vector<tuning::Block> blocks) {
    tuning::Container c;
    c.records = {KernelTuning(std::move(blocks))};
    return c;
}

TEST(FrameAccount, EachReadSaysWhereItsFieldCameFromOrWhyItKeptItsDefault) {
    // An invalid grid: a domain over a gage of an unknown interpolation.
    tuning::CpfRecord invalid = KernelTuning({{Blocks_BNR, {OverGain(9, Type_u8, 12, 10)}}});
    // The final 99 is the interpolation code. Domain 5 lists gage 5, so the defect is met only by
    // a parameter that uses domain 5.
    invalid.sections[0].gages.push_back(tuning::Gage{5, 0, NodeType_f32, {1.0, 4.0}, 99});
    invalid.sections[0].domains.push_back(tuning::Domain{5, {5}});
    // Moves the blend weight from the domain OverGain gave it to the faulty one; without this the
    // read would succeed.
    invalid.sections[0].records[0].params[0].domain_id = 5;
    tuning::Container invalid_container;
    invalid_container.records = {invalid};
    // A second tuning record without the blend weight: record 1 falls back on record 0's.
    tuning::Container two = One({{Blocks_BNR, {OverGain(9, Type_u8, 12, 10)}}});
    // Record 1 carries parameter 10 only. A request for record 1 therefore finds parameter 9 in
    // record 0, and the account reports tuning_record 0 with fell_back set while requested_record
    // stays 1.
    two.records.push_back(KernelTuning({{Blocks_BNR, {OverGain(10, Type_u8, 2, 4)}}}));

    // The expected values use -1 for "none": gate is -1 unless the read was gated, and
    // tuning_record is -1 when no parameter was found. A parameter that was found but refused, for
    // its grid or its element count, still names its record, 0.
    struct Case {
        const char* name;
        tuning::Container tuning;
        int tuning_index;
        const char* reader;
        const char* field;
        ReadOutcome outcome;
        int gate;
        GridDefect grid;
        int tuning_record;
        bool fell_back;
    };
    const GridDefect none = GridDefect::kGridValid;
    const std::vector<Case> cases = {
        {"tuned", One({{Blocks_BNR, {OverGain(9, Type_u8, 12, 10)}}}), 0, "bnr", "blend_w0",
         ReadOutcome::kTuned, -1, none, 0, false},
        {"missing", One({{Blocks_BNR, {OverGain(9, Type_u8, 12, 10)}}}), 0, "bnr", "tuned_4",
         ReadOutcome::kMissing, -1, none, -1, false},
        {"gated", One({{Blocks_XNR3, {OverGain(10, Type_u16, 300, 600)}}}), 0, "xnr3", "denoise_level",
         ReadOutcome::kGated, 9, none, -1, false},
        {"invalid grid", invalid_container, 0, "bnr", "blend_w0", ReadOutcome::kInvalidGrid, -1,
         GridDefect::kUnknownInterpolation, 0, false},
        {"too many elements", One({{Blocks_BNR, {Constant(9, Type_u8, {12, 12})}}}), 0, "bnr", "blend_w0",
         ReadOutcome::kTooManyElements, -1, none, 0, false},
        {"fell back on record 0", two, 1, "bnr", "blend_w0", ReadOutcome::kTuned, -1, none, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame(c.tuning, c.tuning_index);
        const FrameAccount& a = frame.account();
        EXPECT_EQ(a.call, AccountCall::kRun);
        EXPECT_EQ(a.dropped, 0u);
        const AccountRead* r = FindRead(a, c.reader, c.field);
        // A fatal assertion returns from the whole test, so a missing read also skips the
        // remaining cases instead of dereferencing null.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->outcome, c.outcome) << ReadOutcomeName(r->outcome);
        EXPECT_EQ(r->gate, c.gate);
        EXPECT_EQ(r->grid_fault, c.grid);
        EXPECT_EQ(r->tuning_record, c.tuning_record);
        EXPECT_EQ(r->fell_back, c.fell_back);
        EXPECT_EQ(r->requested_record, c.tuning_index);
        // Refused reads write nothing and have no interpolation to check. The cases that get past
        // this point both store 12 and 10, so one set of numbers serves them.
        if (r->outcome != ReadOutcome::kTuned) {
            EXPECT_EQ(r->written_count, 0u);
            continue;
        }
        // Gain 2 between the nodes at 1 and 4: a third of the way, 12 x 2/3 + 10 x 1/3.
        ASSERT_EQ(r->axis_count, 1u);
        EXPECT_STREQ(r->axes[0].gage_name, "analog_gain");
        EXPECT_EQ(r->axes[0].value, 2.0f);
        EXPECT_EQ(r->axes[0].lower, 0);
        EXPECT_EQ(r->axes[0].upper, 1);
        EXPECT_DOUBLE_EQ(r->axes[0].upper_weight, 1.0 / 3.0);
        ASSERT_EQ(r->node_count, 2u);
        EXPECT_EQ(r->nodes[0], 0);
        EXPECT_EQ(r->nodes[1], 1);
        EXPECT_DOUBLE_EQ(r->node_weights[0] + r->node_weights[1], 1.0);
        EXPECT_EQ(r->node_values[0], 12.0);
        EXPECT_EQ(r->node_values[1], 10.0);
        // 34/3 is about 11.33, compared with a tolerance because the thirds are inexact in binary;
        // the integer field then receives 11.
        EXPECT_NEAR(r->interpolated[0], 34.0 / 3.0, 1e-9);
        ASSERT_EQ(r->written_count, 1u);
        EXPECT_EQ(r->written[0], 11);
        ASSERT_NE(frame.pipe.last().bnr, nullptr);
        // Ties the account to the real output: the record handed to the pipe holds the same 11.
        EXPECT_EQ(frame.pipe.last().bnr->blend_w0, 11);
    }
}

// Builds its engine by hand because Frame always supplies a characterisation and frame parameters,
// and this test withholds both.
TEST(FrameAccount, ANullRecordNamesWhatItLacked) {
    const tuning::Container tuning = One({{Blocks_BNR, {OverGain(9, Type_u8, 12, 10)}}});
    TuningBlob blob(tuning);
    RuntimeBuilder inputs;
    OrlaZelRuntimeParams rt = inputs.Typical();
    rt.frame_params = nullptr;
    RecordingPipe pipe(ISPPipe::pipe_ver_c0);
    VelmoZel zel(&pipe, nullptr, blob.get(), Velmo(rt), 0, 0);
    zel.EnableAccount(true);
    zel.Run(Velmo(rt));
    const AccountKernel* bnr = FindKernel(*zel.Account(), "bnr");
    ASSERT_NE(bnr, nullptr);
    EXPECT_FALSE(bnr->published);
    // withheld_by is a bit mask compared exactly, so both lacks must be reported together and no
    // other. The tuning need is absent because the blob does hold a Blocks_BNR block.
    EXPECT_EQ(bnr->withheld_by, NeedBit(KernelNeed::kFrameParams) | NeedBit(KernelNeed::kCharacterisation));
    // Without its threshold the defect correction is off for the frame.
    const AccountKernel* dpc = FindKernel(*zel.Account(), "dpc");
    ASSERT_NE(dpc, nullptr);
    EXPECT_EQ(dpc->withheld_by, NeedBit(KernelNeed::kTuning));
    const AccountKernel* dm = FindKernel(*zel.Account(), "dm");
    ASSERT_NE(dm, nullptr);
    // The blob has no block for dm either, but here the lack of tuning shows as running on
    // defaults, not as a withheld record.
    EXPECT_TRUE(dm->on_defaults);
    zel.EnableAccount(false);
    // Disabling makes Account() null again, so this comes after the last use of the kernel
    // pointers found above.
    EXPECT_EQ(zel.Account(), nullptr);
}

TEST(FrameAccount, AComputedFieldNamesTheValuesItCameFrom) {
    // Weights 9 and 8: the third, 16 - 9 - 8 in 8 bits, is 255.
    const Frame frame(One({{Blocks_BNR, {OverGain(9, Type_u8, 9, 9), OverGain(10, Type_u8, 8, 8)}}}));
    const FrameAccount& a = frame.account();
    const AccountChange* w2 = nullptr;
    // There is no break, so the last change to the field wins, unlike FindRead, which stops at the
    // first match.
    for (size_t i = 0; i < a.change_count; ++i)
        if (std::strcmp(a.changes[i].field, "blend_w2") == 0) w2 = &a.changes[i];
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w2->cause, ChangeCause::kComputed);
    ASSERT_EQ(w2->value_count, 1u);
    EXPECT_EQ(w2->after[0], 255.0);
    ASSERT_EQ(w2->operand_count, 2u);
    // Operands sit in one array shared by the account; a change owns operand_count entries
    // starting at first_operand, here blend_w0 followed by blend_w1.
    EXPECT_STREQ(a.operands[w2->first_operand].field, "blend_w0");
    EXPECT_EQ(a.operands[w2->first_operand].value, 9.0);
    EXPECT_STREQ(a.operands[w2->first_operand + 1].field, "blend_w1");
    EXPECT_EQ(a.operands[w2->first_operand + 1].value, 8.0);
    ASSERT_NE(frame.pipe.last().bnr, nullptr);
    EXPECT_EQ(frame.pipe.last().bnr->blend_w2, 255);
}

}  // namespace
}  // namespace velmozel
