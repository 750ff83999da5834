// SPDX-License-Identifier: Apache-2.0
// The records wing: kernel records decoded into arrays of their natural shape, the used part of a table as
// the record's own sizes say, and the elements copied out in that order.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/record_layouts.h"
#include "records/record_arrays.h"

namespace velmozel::workbench {
namespace {

const FieldLayout* Field(const RecordLayout& layout, const std::string& name) {
    for (size_t f = 0; f < layout.field_count; ++f)
        if (name == layout.fields[f].name) return &layout.fields[f];
    ADD_FAILURE() << layout.slot << " has no field " << name;
    return nullptr;
}

// Element `i` of an unsigned integer field set to `v`.
void SetElement(const FieldLayout& f, std::vector<unsigned char>& record, size_t i, uint32_t v) {
    unsigned char* p = record.data() + f.offset + i * ElemSize(f.type);
    if (f.type == ElemType::u8) *p = static_cast<uint8_t>(v);
    if (f.type == ElemType::u16) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    }
    if (f.type == ElemType::u32) std::memcpy(p, &v, 4);
}

const RecordArray* ArrayNamed(const std::vector<RecordArray>& arrays, const std::string& name) {
    for (const RecordArray& a : arrays)
        if (a.name == name) return &a;
    return nullptr;
}

TEST(RecordArrays, ShapesFollowTheRecordsOwnSizes) {
    const RecordLayout& shd = *FindRecordLayout("shd");
    const size_t whole = Field(shd, "tables[0]")->count;
    struct Case {
        size_t height, width;
        std::vector<size_t> shape;  // of the stack "tables"
    };
    const Case cases[] = {
        {3, 5, {4, 3, 5}},
        {0, 5, {4, whole}},         // no height: the whole table, flat
        {whole, 2, {4, whole}},     // more than the table holds: flat
        {1, whole, {4, 1, whole}},  // exactly the table
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> record(shd.size);
        SetElement(*Field(shd, "table_height"), record, 0, static_cast<uint32_t>(c.height));
        SetElement(*Field(shd, "table_width"), record, 0, static_cast<uint32_t>(c.width));
        const std::vector<RecordArray> arrays = RecordArrays(shd, record.data());
        const RecordArray* stack = ArrayNamed(arrays, "tables");
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->shape, c.shape) << c.height << " x " << c.width;
        const RecordArray* first = ArrayNamed(arrays, "tables[0]");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->shape, std::vector<size_t>(c.shape.begin() + 1, c.shape.end()));
    }
}

TEST(RecordArrays, FixedShapesAndScalars) {
    const RecordLayout& rgbpp = *FindRecordLayout("rgbpp");
    std::vector<unsigned char> record(rgbpp.size);
    const std::vector<RecordArray> arrays = RecordArrays(rgbpp, record.data());
    ASSERT_EQ(arrays.size(), rgbpp.field_count);  // no stacks in this record
    EXPECT_EQ(ArrayNamed(arrays, "ccm.matrix")->shape, (std::vector<size_t>{3, 3}));
    for (const RecordArray& a : arrays) {
        EXPECT_EQ(a.shape.empty(), a.parts[0]->count == 1) << a.name;
    }
}

TEST(RecordArrays, CopyTakesTheUsedPartOfEveryChannelInOrder) {
    const RecordLayout& shd = *FindRecordLayout("shd");
    std::vector<unsigned char> record(shd.size);
    SetElement(*Field(shd, "table_height"), record, 0, 2);
    SetElement(*Field(shd, "table_width"), record, 0, 3);
    for (int k = 0; k < 4; ++k) {
        const FieldLayout& t = *Field(shd, "tables[" + std::to_string(k) + "]");
        for (size_t i = 0; i < t.count; ++i) SetElement(t, record, i, static_cast<uint32_t>(k * 10 + i));
    }
    const std::vector<RecordArray> arrays = RecordArrays(shd, record.data());
    const RecordArray& stack = *ArrayNamed(arrays, "tables");
    ASSERT_EQ(stack.PartElements(), 6u);
    const size_t size = ElemSize(stack.type);
    std::vector<unsigned char> out(4 * 6 * size);
    CopyRecordArray(stack, record.data(), out.data());
    std::vector<unsigned char> expected(4 * 6 * size);
    for (int k = 0; k < 4; ++k)
        std::memcpy(expected.data() + k * 6 * size, record.data() + stack.parts[k]->offset, 6 * size);
    EXPECT_EQ(out, expected);
    // The first element of channel 2 is that channel's first table entry.
    EXPECT_EQ(out[2 * 6 * size], 20);
}

}  // namespace
}  // namespace velmozel::workbench
