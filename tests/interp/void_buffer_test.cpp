// SPDX-License-Identifier: Apache-2.0
#include "interp/void_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(VoidBuffer, PrecisionCodesMapToShifts) {
    // Entry i belongs to code 20 + i, which gives 31 entries for the codes 20 to 50.
    const int expected[] = {2, 2, 4, 2, 14, 6, 16, 0, 13, 8, 6, 3, 3,  4,  4, 10,
                            6, 4, 4, 4, 6,  5, 8,  4, 4,  0, 0, 8, 10, 15, 13};
    for (int code = 20; code <= 50; ++code) {
        EXPECT_EQ(VoidBuffer::GetPrecShift(static_cast<Precision>(code)), expected[code - 20]) << code;
    }
    // Codes outside the table give 0, as do some codes inside it such as 27, so a shift of 0 does
    // not reveal an unknown code.
    for (int code : {-1, 0, 19, 51, 1000})
        EXPECT_EQ(VoidBuffer::GetPrecShift(static_cast<Precision>(code)), 0);
}

TEST(VoidBuffer, TypesReadWithTheirWidthAndSign) {
    struct Case {
        int type;
        int width;
        // Held in 64 bits so that an unsigned 32-bit element with all bits set stays distinct from
        // -1.
        int64_t all_ones;  // the element with every bit set
    };
    // The codes 12 and -3 show the default for unknown types: four bytes, unsigned.
    const Case cases[] = {
        {0, 4, 4294967295LL}, {1, 4, 4294967295LL}, {2, 4, 4294967295LL},  {3, 1, 255},          {4, 2, -1},
        {5, 2, 65535},        {6, 2, -1},           {7, 2, 65535},         {8, 1, 255},          {9, 2, -1},
        {10, 1, -1},          {11, 1, -1},          {12, 4, 4294967295LL}, {-3, 4, 4294967295LL}};
    for (const Case& c : cases) {
        const Type t = static_cast<Type>(c.type);
        EXPECT_EQ(TypeWidth(t), c.width) << c.type;
        unsigned char bytes[8];
        std::memset(bytes, 0xff, sizeof(bytes));
        // Clearing the byte right after the element exposes a read that is too wide, since its
        // result would no longer be all ones.
        bytes[c.width] = 0;  // the next element
        EXPECT_EQ(ReadTypedElement(t, bytes, 0), c.all_ones) << c.type;
    }
}

TEST(VoidBuffer, StoresScaledTruncatedLowBits) {
    int16_t s16[2] = {};
    // Given a pointer, the buffer works directly on the caller's array, which is why s16 can be
    // inspected below.
    VoidBuffer b(2, Type_s16, static_cast<Precision>(24), s16);  // shift 14
    b.SetBufferValue(1.0f, 0);
    EXPECT_EQ(s16[0], 16384);
    EXPECT_FLOAT_EQ(b.GetBufferValue(0), 1.0f);
    b.SetBufferValue(2.0f, 1);  // 32768 keeps its low 16 bits
    EXPECT_EQ(s16[1], -32768);

    int32_t s32[3] = {};
    VoidBuffer plain(3, Type_u32_0, static_cast<Precision>(19), s32);  // unknown code: shift 0
    // Fractions are dropped toward zero; rounding down would give -1 here and -3 for -2.9.
    plain.SetBufferValue(-0.7f, 0);
    plain.SetBufferValue(2.9f, 1);
    plain.SetBufferValue(-2.9f, 2);
    EXPECT_EQ(s32[0], 0);
    EXPECT_EQ(s32[1], 2);
    EXPECT_EQ(s32[2], -2);
    // A 32-bit element holding the pattern of -1 reads as 4294967295 rounded to single precision.
    s32[2] = -1;
    EXPECT_EQ(plain.GetBufferValue(2), 4294967296.0f);
}

TEST(VoidBuffer, OutOfRangeAndNanSaturateBeforeTakingLowBits) {
    uint8_t u8[4] = {1, 1, 1, 1};
    VoidBuffer b(4, Type_u8, Precision_none, u8);
    // NaN is stored as 0; the elements start at 1 so that this write is visible.
    b.SetBufferValue(std::numeric_limits<float>::quiet_NaN(), 0);
    b.SetBufferValue(1e30f, 1);   // saturates to INT64_MAX: low byte 0xff
    b.SetBufferValue(-1e30f, 2);  // INT64_MIN: low byte 0
    // 257 is 0x101 and within the 64-bit range, so nothing saturates and only the low byte, 1, is
    // kept.
    b.SetBufferValue(257.0f, 3);
    EXPECT_EQ(u8[0], 0);
    EXPECT_EQ(u8[1], 255);
    EXPECT_EQ(u8[2], 0);
    EXPECT_EQ(u8[3], 1);
}

TEST(VoidBuffer, AssignmentCopiesIntoExistingStorage) {
    // Without a pointer the buffer allocates its own storage, whereas the view below uses src.
    VoidBuffer owned(3, Type_s16, Precision_none);
    int16_t src[3] = {7, -8, 9};
    VoidBuffer view(3, Type_s16, static_cast<Precision>(22), src);
    void* storage = owned.Data();
    // Elements and precision are copied into the allocation already held, so pointers obtained
    // from Data() earlier remain usable and src is not shared.
    owned = view;
    EXPECT_EQ(owned.Data(), storage);
    EXPECT_EQ(owned.Prec(), static_cast<Precision>(22));
    EXPECT_EQ(static_cast<int16_t*>(owned.Data())[1], -8);
    VoidBuffer& same = owned;
    owned = same;  // self-assignment does nothing
    EXPECT_EQ(owned.Size(), 3);

    VoidBuffer empty(0, Type_u8, Precision_none);
    EXPECT_EQ(empty.Data(), nullptr);
    owned = empty;  // data becomes null; the allocation is released
    EXPECT_EQ(owned.Data(), nullptr);
    EXPECT_EQ(owned.Size(), 0);
}

}  // namespace
