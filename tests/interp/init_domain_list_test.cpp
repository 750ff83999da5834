// SPDX-License-Identifier: Apache-2.0
#include "interp/init_domain_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "interp/velmozel_block.h"
#include "support/loaded_tuning.h"

namespace {

using namespace velmozel::tuning;
using velmozel::testing::LoadedTuning;

// Section 0: gages 1 and 2, domains 5 {1}, 6 {2, 1}, 5 {2} (a repeated id); section 1: gage 3, domain 9 {3}.
CpfRecord TwoSections() {
    // Gage 1 sits at index 0 of the section and gage 2 at index 1, so the ids that domains list
    // differ from the positions that machines hold.
    Section s0;
    s0.gages = {{1, 0, NodeType_f32, {1.0}}, {2, 1, NodeType_s32, {1}}};
    s0.domains = {{5, {1}}, {6, {2, 1}}, {5, {2}}};
    Section s1;
    s1.gages = {{3, 0, NodeType_f32, {1.0, 2.0}}};
    s1.domains = {{9, {3}}};
    CpfRecord cpf;
    cpf.sections = {s0, s1};
    return cpf;
}

// Members are initialized in declaration order: count becomes -1 before InitDomainList writes the
// real number into it, and array reads owner only once owner holds the result. With count declared
// after owner, the -1 would overwrite the returned number.
struct Machines {
    // The use arrives as a plain int so that a test can pass values such as 4 and -1.
    Machines(const CPFF* cpff, int use)
        : owner(InitDomainList(cpff, static_cast<xo_ume_frame_use>(use), count)), array(owner.get()) {}
    int count = -1;
    std::unique_ptr<InterpMachine[]> owner;
    InterpMachine* array = reinterpret_cast<InterpMachine*>(1);
};

TEST(InitDomainList, BuildsOneMachinePerDomainOfTheUsesSection) {
    LoadedTuning tuning(TwoSections());
    ASSERT_TRUE(tuning.ok());
    const CPFF* cpff = tuning.cpffs()[0];
    // These three uses resolve to section 0 with its three domains; use 1 resolves to section 1
    // below.
    for (int use : {0, 2, 3}) {
        Machines m(cpff, use);
        ASSERT_EQ(m.count, 3) << use;
        EXPECT_EQ(m.array[0].axis_count, 1);
        // The machine points at the section's own gage array, so the loaded tuning must outlive
        // it.
        EXPECT_EQ(m.array[0].gages, cpff->isp[0]->gages.get());
        // An axis is a position in the gage array: gage id 1 is at index 0.
        EXPECT_EQ(m.array[0].axes[0], 0);
        EXPECT_EQ(m.array[1].axis_count, 2);
        EXPECT_EQ(m.array[1].axes[0], 1);  // outer axis first
        EXPECT_EQ(m.array[1].axes[1], 0);
        EXPECT_EQ(m.array[2].axes[0], 0);  // a repeated id takes the first domain with it
    }
    Machines still(cpff, 1);
    ASSERT_EQ(still.count, 1);
    EXPECT_EQ(still.array[0].gages, cpff->isp[1]->gages.get());
    for (int use : {4, -1}) {
        Machines none(cpff, use);
        EXPECT_EQ(none.count, 0);
        EXPECT_EQ(none.array, nullptr);
    }
    Machines null_record(nullptr, 0);
    EXPECT_EQ(null_record.count, 0);
    EXPECT_EQ(null_record.array, nullptr);
}

TEST(InitDomainList, MissingSectionsAndEmptySections) {
    CpfRecord cpf = TwoSections();
    cpf.sections[1].domains.clear();
    // Use 0 is mapped to no section and use 1 to section 1, which is present but has lost its
    // domains. The count is 0 in both cases, so only the pointer tells them apart: null for an
    // absent section, non-null for an empty one.
    cpf.use = {{-1, 1}};
    LoadedTuning tuning(cpf);
    ASSERT_TRUE(tuning.ok());
    Machines absent(tuning.cpffs()[0], 0);
    EXPECT_EQ(absent.count, 0);
    EXPECT_EQ(absent.array, nullptr);
    Machines empty(tuning.cpffs()[0], 1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_NE(empty.array, nullptr);  // an empty array
}

// The validator rejects a domain naming a missing gage; relocated directly, such a domain has an invalid
// grid, and a parameter over it leaves its field at the default.
TEST(InitDomainList, ADomainNamingAMissingGageIsInvalid) {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0}}};
    s.domains = {{5, {1}}, {6, {1, 9}}};
    // Parameter 1 lies over domain 5 and holds 42; parameter 2 lies over domain 6, whose gage 9
    // does not exist, and holds 43.
    s.records = {{Blocks_DM, {{1, Type_s16, 0, 5, {1}, {42}}, {2, Type_s16, 0, 6, {1}, {43}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    const std::vector<char> body = BuildCpfBody(cpf);
    std::unique_ptr<char[]> copy(new char[body.size()]);
    std::memcpy(copy.get(), body.data(), body.size());
    const CPFF* cpff = ReadCpff(copy.get());
    Machines m(cpff, 0);
    ASSERT_EQ(m.count, 2);
    EXPECT_TRUE(m.array[0].IsGridValid());
    EXPECT_FALSE(m.array[1].IsGridValid());

    const ISP* isp = cpff->isp[0].get();
    const OrlaZelRuntimeParams rt{};
    for (int id : {1, 2}) {
        // The lookup receives the address of this pointer, so each pass starts from a fresh copy
        // and isp keeps naming the section that the machines were built from.
        const ISP* section = isp;
        const RecordParam* param = VelmoZelBlock::GetParamsFromRecord(&section, Blocks_DM, id);
        ASSERT_NE(param, nullptr) << id;
        // The default is neither 42 nor 43, so a field that was written cannot be mistaken for one
        // left alone.
        int16_t field = -7;
        EXPECT_EQ(VelmoZelBlock::CalcDomain(isp, param, m.array, rt, Type_s16_6, &field, sizeof field),
                  id == 1);
        EXPECT_EQ(field, id == 1 ? 42 : -7);
    }
}

}  // namespace
