// SPDX-License-Identifier: Apache-2.0
#include "engine/record_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "velmozel/records.h"

namespace velmozel {
namespace {

// Every slot resolves to a record of the size the pipe and the dumps expect.
TEST(RecordLayouts, EverySlotHasItsRecord) {
    const struct {
        const char* slot;
        size_t size;
    } kSlots[] = {{"lin", 520},    {"obgrid", 128500}, {"bnr", 128},    {"shd", 32172},    {"dm", 8},
                  {"rgbpp", 572},  {"yuvp1_b0", 68},   {"yuvp2", 1252}, {"yuvp1_c0", 248}, {"tnr3", 84},
                  {"dpc", 118284}, {"awb", 18},        {"awb_fr", 24},  {"anr", 604},      {"af", 48},
                  {"ae", 818},     {"xnr3", 44},       {"rgbir", 1028}, {"vhdr", 4268}};
    ASSERT_EQ(AllRecordLayouts().size(), sizeof(kSlots) / sizeof(kSlots[0]));
    for (const auto& s : kSlots) {
        const RecordLayout* layout = FindRecordLayout(s.slot);
        ASSERT_NE(layout, nullptr) << s.slot;
        EXPECT_EQ(layout->size, s.size) << s.slot;
    }
    EXPECT_EQ(FindRecordLayout("yuvp1"), nullptr);
}

// The fields of each table are in ascending order, do not overlap, stay inside the record, and leave no gap
// larger than alignment padding: a field missing from a table shows up as a gap.
TEST(RecordLayouts, FieldsCoverEachRecord) {
    for (const RecordLayout& layout : AllRecordLayouts()) {
        SCOPED_TRACE(layout.slot);
        ASSERT_GT(layout.field_count, 0u);
        std::set<std::string> names;
        size_t end = 0;
        for (size_t i = 0; i < layout.field_count; ++i) {
            const FieldLayout& f = layout.fields[i];
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(names.insert(f.name).second) << "duplicate name";
            EXPECT_GT(f.count, 0u);
            ASSERT_GE(f.offset, end) << "overlaps the previous field";
            // Padding only brings the offset up to the alignment of the field or of the sub-record it starts.
            const size_t alignment = f.offset % 4 == 0 ? 4 : f.offset % 2 == 0 ? 2 : 1;
            EXPECT_LT(f.offset - end, alignment) << "gap before the field is more than padding";
            EXPECT_EQ(f.offset % ElemSize(f.type), 0u) << "misaligned";
            end = f.offset + ElemSize(f.type) * f.count;
        }
        ASSERT_LE(end, layout.size);
        EXPECT_LT(layout.size - end, 4u) << "tail is more than padding";
    }
}

// A few slices that other parts of the engine address by offset.
TEST(RecordLayouts, KnownSlices) {
    const struct {
        const char* slot;
        const char* field;
        size_t offset;
        ElemType type;
        size_t count;
    } kCases[] = {
        {"anr", "transform[1].color_reg_w_B", 26 + 152 * 1 + 32 * 2, ElemType::s16, 16},
        {"anr", "pyramid_reg", 476, ElemType::s16, 64},
        {"yuvp2", "tcc.macc_table.entries", 526 + 4, ElemType::s16, 64},
        {"yuvp2", "tcc.gain_pcwl.entries", 526 + 160, ElemType::u16, 258},
        {"yuvp1_c0", "iefd.cfg_units.cu_ed.a", 20, ElemType::s16, 5},
        {"yuvp1_c0", "iefd.cfg_units.cu_radial.b", 126, ElemType::s16, 5},
        {"yuvp1_c0", "iefd.center_x_sqr", 188, ElemType::u32, 1},
        {"tnr3", "knee_y", 24, ElemType::u32, 2},
        {"shd", "tables[1]", 8082, ElemType::u16, 4015},
        {"dpc", "dpc_lut_bg_elems", 12 + 14784 * 4, ElemType::u32, 14784},
        {"bnr", "radial_shift", 16, ElemType::s8, 1},
        {"awb_fr", "x_start", 18, ElemType::u16, 1},
        {"vhdr", "cds.norm_shift", 4264, ElemType::u8, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.slot) + "." + c.field);
        const RecordLayout* layout = FindRecordLayout(c.slot);
        ASSERT_NE(layout, nullptr);
        const FieldLayout* found = nullptr;
        for (size_t i = 0; i < layout->field_count; ++i) {
            if (std::string(layout->fields[i].name) == c.field) found = &layout->fields[i];
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->offset, c.offset);
        EXPECT_EQ(found->type, c.type);
        EXPECT_EQ(found->count, c.count);
    }
}

// The defect table word packs its fields from bit 0 upwards.
TEST(RecordLayouts, DefectWordBitOrder) {
    dpc_public_lut_elem filler{};
    filler.row_delta = 15;
    filler.x = 15;
    filler.all_bad = 1;
    uint32_t word = 0;
    std::memcpy(&word, &filler, sizeof(word));
    EXPECT_EQ(word, 0xF007A0u);

    dpc_public_lut_elem entry{};
    entry.nghbr_str = 31;
    entry.far_nghbr = 1;
    entry.x = 8191;
    std::memcpy(&word, &entry, sizeof(word));
    EXPECT_EQ(word, 0x1F | (1u << 6) | (8191u << 7));
}

}  // namespace
}  // namespace velmozel
