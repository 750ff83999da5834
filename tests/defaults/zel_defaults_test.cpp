// SPDX-License-Identifier: Apache-2.0
#include "defaults/zel_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Getter = std::function<void(const Zel_Defaults&, uint8_t*)>;

// Destinations are plain byte buffers handed to the getters as the record pointer types.
template <class T>
T* As(uint8_t* p) {
    // The tests never read through the cast pointer; they inspect the raw bytes, so the offsets in
    // this file are byte offsets, even for records made of shorts or words.
    return reinterpret_cast<T*>(p);
}

const Zel_Defaults& Defaults() {
    // Built on first use and then shared by the tests, which reach it only through a const
    // reference.
    static const Zel_Defaults defaults;
    return defaults;
}

// Runs the getter into a buffer prefilled with `fill` and followed by guard bytes; returns the whole buffer.
Bytes RunInto(const Getter& get, size_t bytes, uint8_t fill) {
    // The 16 extra bytes carry the same fill as the rest, so a getter that runs a little past its
    // record changes them and Fetch can tell.
    Bytes buf(bytes + 16, fill);
    get(Defaults(), buf.data());
    return buf;
}

// The bytes a getter writes. Fails the test when it writes past `bytes` or leaves any of them unwritten (a
// byte left alone keeps the prefill, which differs between the two runs).
Bytes Fetch(const Getter& get, size_t bytes) {
    // Two fills are needed because one cannot tell a written byte from an untouched one: a getter
    // that stores 0x00 leaves a zero-filled buffer looking unchanged. An untouched byte comes out
    // as 0x00 here and 0xFF in the second run.
    const Bytes a = RunInto(get, bytes, 0x00);
    const Bytes b = RunInto(get, bytes, 0xFF);
    for (size_t i = bytes; i < bytes + 16; ++i) {
        // Both runs are checked, since a stray 0x00 past the end shows only in the 0xFF buffer and
        // a stray 0xFF only in the zero one.
        EXPECT_EQ(a[i], 0x00) << "written past byte " << bytes;
        EXPECT_EQ(b[i], 0xFF) << "written past byte " << bytes;
    }
    // This also fails when a getter gives different bytes on two calls, so callers may treat the
    // result as stable.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(bytes), b.begin()))
        << "not every one of the " << bytes << " bytes is written";
    // The guard bytes are dropped, so the result has exactly the requested length and can be
    // compared with another buffer as a whole.
    return Bytes(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(bytes));
}

int S16(const Bytes& b, size_t at) {
    // Low byte first. The narrowing cast restores the sign: bytes 0xFF 0xFF combine to 65535 and
    // come back as -1. Without it negative coefficients would read as large positive numbers.
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
// The start is a byte offset but the count is in elements, so 65 values from offset 130 cover
// bytes 130 to 259.
std::vector<int> S16s(const Bytes& b, size_t at, size_t count) {
    std::vector<int> v;
    for (size_t i = 0; i < count; ++i) v.push_back(S16(b, at + 2 * i));
    return v;
}

// The member name and the pointer type have to be spelled in the lambda, hence a macro. The type
// must be the one the getter's parameter takes, or the call does not compile.
#define WHOLE(getter, type) [](const Zel_Defaults& d, uint8_t* p) { d.getter(As<type>(p)); }

// These are namespace-scope objects that the case tables copy. The tables are function-local
// statics, filled on the first call from a test, when these have already been constructed.
const Getter kLin = WHOLE(GetLin, xo_css_m7_lin_kernel_config);
const Getter kBnr = WHOLE(GetBnr, xo_css_m7_bnr_kernel_config);
const Getter kShd = WHOLE(GetShd, xo_css_m7_shd_kernel_config);
const Getter kDm = WHOLE(GetDm, xo_css_m7_dm_kernel_config);
const Getter kCcm = WHOLE(GetCCM, ccm_public_config);
const Getter kGamma = WHOLE(GetGamma, gamma_corr_public_config);
const Getter kCsc = WHOLE(GetCsc, csc_public_config);
const Getter kCds = WHOLE(GetCds, cds_public_config);
const Getter kChNrB0 = WHOLE(GetChNrB0, yuvp1_chnr_public_config);
const Getter kChNr = WHOLE(GetChNr, yuvp1_chnr_public_config);
const Getter kYeeNr = WHOLE(GetYeeNr, yuvp1_y_ee_nr_public_config);
const Getter kYdsP1 = WHOLE(GetYDSP1, yuvp1_yds_public_config);
const Getter kIefd = WHOLE(GetIefd, yuvp1_iefd_public_config);
const Getter kYtm = WHOLE(GetYTM, yuvp2_ytm_public_config);
const Getter kYdsP2 = WHOLE(GetYDSP2, yuvp2_yds_public_config);
const Getter kTcc = WHOLE(GetTcc, yuvp2_tcc_public_config);
const Getter kTnr3 = WHOLE(GetTnr3, xo_css_tnr3_kernel_config);
const Getter kAwb = WHOLE(GetAwb, xo_css_m7_awb_kernel_config);
const Getter kAwbFr = WHOLE(GetAwbFr, xo_css_m7_awb_fr_kernel_config);
const Getter kAf = WHOLE(GetAf, xo_css_m7_af_kernel_config);
const Getter kAe = WHOLE(GetAe, xo_css_m7_ae_kernel_config);
const Getter kAnr = WHOLE(GetAnr, xo_css_m7_anr_kernel_config);
const Getter kXnr3 = WHOLE(GetXnr3, xo_css_xnr3_config);
const Getter kDpcLutGr = WHOLE(GetDpc_dpc_lut_gr_elems, dpc_public_lut_elem);
const Getter kDpcLutBg = WHOLE(GetDpc_dpc_lut_bg_elems, dpc_public_lut_elem);
#if VELMOZEL_VEK
// Present only when VELMOZEL_VEK is non-zero; their rows in RecordCases and the tests that use
// them sit under the same condition.
const Getter kRgbir = WHOLE(GetRGBIR, xo_css_m7_rgbir_kernel_config);
const Getter kVhdr = WHOLE(GetVHDR, xo_vhdr_config);
#endif
#undef WHOLE

// ---------------------------------------------------------------------------------------------------------
// Slices agree with their whole records.
// ---------------------------------------------------------------------------------------------------------

struct SliceCase {
    const char* name;
    Getter whole;
    size_t whole_bytes;
    // Byte offset of the slice inside the whole record.
    size_t at;
    // Length in bytes, not elements: a curve of 65 shorts is 130. The sum of offset and length
    // must not exceed the whole record's size, because the test forms iterators from it without
    // checking.
    size_t bytes;
    Getter slice;
};

// clang-format off
#define SLICE(getter, type, whole, whole_bytes, at, bytes) \
    SliceCase{#getter, whole, whole_bytes, at, bytes, \
              [](const Zel_Defaults& d, uint8_t* p) { d.getter(As<type>(p)); }}
// clang-format on

const std::vector<SliceCase>& SliceCases() {
    // Sums such as 178 + 32 are the start of a plane's weights plus the position of one vector in
    // it. A vector is 16 shorts, 32 bytes, and the planes start 152 bytes apart, at 26, 178 and
    // 330.
    static const std::vector<SliceCase> cases = {
        SLICE(GetLin_curve_lut_GR, short, kLin, 520, 0, 130),
        SLICE(GetLin_curve_lut_R, short, kLin, 520, 130, 130),
        SLICE(GetLin_curve_lut_B, short, kLin, 520, 260, 130),
        SLICE(GetLin_curve_lut_GB, short, kLin, 520, 390, 130),
        SLICE(GetYuvp2_tcc_macc_table_entries, yuvp2_tcc_macc_elem_public_config, kTcc, 724, 4, 128),
        SLICE(Getyuvp2_tcc_inv_y_lut_entries, unsigned short, kTcc, 724, 132, 28),
        SLICE(GetYuvp2_tcc_gain_pcwl_entries, unsigned short, kTcc, 724, 160, 516),
        SLICE(GetYuvp2_tcc_r_sqr_lut_entries, unsigned short, kTcc, 724, 676, 48),
        SLICE(GetTnr3_knee_y, unsigned int, kTnr3, 84, 24, 8),
        SLICE(GetTnr3_sigma_y, unsigned int, kTnr3, 84, 32, 16),
        SLICE(GetTnr3_sigma_u, unsigned int, kTnr3, 84, 48, 16),
        SLICE(GetTnr3_sigma_v, unsigned int, kTnr3, 84, 64, 16),
        SLICE(GetAnr_stitch_pyramid_reg, short, kAnr, 604, 476, 128),
        SLICE(GetAnr_transform_plane_0_color_reg_w_GR, short, kAnr, 604, 26 + 0, 32),
        SLICE(GetAnr_transform_plane_0_color_reg_w_R, short, kAnr, 604, 26 + 32, 32),
        SLICE(GetAnr_transform_plane_0_color_reg_w_B, short, kAnr, 604, 26 + 64, 32),
        SLICE(GetAnr_transform_plane_0_color_reg_w_GB, short, kAnr, 604, 26 + 96, 32),
        SLICE(GetAnr_transform_plane_1_color_reg_w_GR, short, kAnr, 604, 178 + 0, 32),
        SLICE(GetAnr_transform_plane_1_color_reg_w_R, short, kAnr, 604, 178 + 32, 32),
        SLICE(GetAnr_transform_plane_1_color_reg_w_B, short, kAnr, 604, 178 + 64, 32),
        SLICE(GetAnr_transform_plane_1_color_reg_w_GB, short, kAnr, 604, 178 + 96, 32),
        SLICE(GetAnr_transform_plane_2_color_reg_w_GR, short, kAnr, 604, 330 + 0, 32),
        SLICE(GetAnr_transform_plane_2_color_reg_w_R, short, kAnr, 604, 330 + 32, 32),
        SLICE(GetAnr_transform_plane_2_color_reg_w_B, short, kAnr, 604, 330 + 64, 32),
        SLICE(GetAnr_transform_plane_2_color_reg_w_GB, short, kAnr, 604, 330 + 96, 32),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu1_x, short, kIefd, 220, 0, 4),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu1_a, short, kIefd, 220, 4, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu1_b, short, kIefd, 220, 6, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_ed_x, short, kIefd, 220, 8, 12),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_ed_a, short, kIefd, 220, 20, 10),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_ed_b, short, kIefd, 220, 30, 10),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu3_x, short, kIefd, 220, 40, 4),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu3_a, short, kIefd, 220, 44, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu3_b, short, kIefd, 220, 46, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu5_x, short, kIefd, 220, 48, 4),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu5_a, short, kIefd, 220, 52, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu5_b, short, kIefd, 220, 54, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu6_x, short, kIefd, 220, 56, 8),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu6_a, short, kIefd, 220, 64, 6),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu6_b, short, kIefd, 220, 70, 6),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu7_x, short, kIefd, 220, 76, 4),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu7_a, short, kIefd, 220, 80, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu7_b, short, kIefd, 220, 82, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_unsharp_x, short, kIefd, 220, 84, 8),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_unsharp_a, short, kIefd, 220, 92, 6),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_unsharp_b, short, kIefd, 220, 98, 6),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_radial_x, short, kIefd, 220, 104, 12),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_radial_a, short, kIefd, 220, 116, 10),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_radial_b, short, kIefd, 220, 126, 10),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_vssnlm_x, short, kIefd, 220, 136, 4),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_vssnlm_a, short, kIefd, 220, 140, 2),
        SLICE(GetYuvp1C0_iefd_cfg_units_cu_vssnlm_b, short, kIefd, 220, 142, 2),
    };
    return cases;
}
#undef SLICE

// Slices are compared with their whole record instead of with literals, so the value tests further
// down vouch for the slices as well.
TEST(ZelDefaults, SliceGettersReturnTheBytesOfTheWholeRecord) {
    for (const SliceCase& c : SliceCases()) {
        // Fetch does not know which getter it runs, so the trace supplies the name for failures
        // raised inside it.
        SCOPED_TRACE(c.name);
        const Bytes whole = Fetch(c.whole, c.whole_bytes);
        const Bytes slice = Fetch(c.slice, c.bytes);
        // The range may end exactly at the end of the record, as for the last slice of kTcc: 676 +
        // 48 = 724.
        EXPECT_EQ(slice, Bytes(whole.begin() + static_cast<std::ptrdiff_t>(c.at),
                               whole.begin() + static_cast<std::ptrdiff_t>(c.at + c.bytes)));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Whole records: exact byte counts, the same bytes on every call, and the stated non-zero bytes.
// ---------------------------------------------------------------------------------------------------------

struct RecordCase {
    const char* name;
    Getter get;
    // The exact number of bytes the getter writes. Fetch fails if it is too small, through the
    // guard bytes, or too large, through the bytes left unwritten.
    size_t bytes;
};

const std::vector<RecordCase>& RecordCases() {
    // The counts follow from the layouts checked below: 520 is four curves of 65 shorts, 514 is
    // 256 samples and one more short, 516 is 256 samples and two more.
    static const std::vector<RecordCase> cases = {
        {"GetLin", kLin, 520},
        {"GetBnr", kBnr, 128},
        {"GetShd", kShd, 32172},
        {"GetDm", kDm, 8},
        {"GetCCM", kCcm, 24},
        {"GetGamma", kGamma, 514},
        {"GetCsc", kCsc, 24},
        {"GetCds", kCds, 9},
        {"GetChNrB0", kChNrB0, 16},
        {"GetChNr", kChNr, 16},
        {"GetYeeNr", kYeeNr, 42},
        {"GetYDSP1", kYdsP1, 10},
        {"GetIefd", kIefd, 220},
        {"GetYTM", kYtm, 516},
        {"GetYDSP2", kYdsP2, 10},
        {"GetTcc", kTcc, 724},
        {"GetTnr3", kTnr3, 84},
        {"GetAwb", kAwb, 18},
        {"GetAwbFr", kAwbFr, 24},
        {"GetAf", kAf, 48},
        {"GetAe", kAe, 818},
        {"GetAnr", kAnr, 604},
        {"GetXnr3", kXnr3, 44},
        {"GetDpc_dpc_lut_gr_elems", kDpcLutGr, 59136},
        {"GetDpc_dpc_lut_bg_elems", kDpcLutBg, 59136},
#if VELMOZEL_VEK
        {"GetRGBIR", kRgbir, 1028},
        {"GetVHDR", kVhdr, 4268},
#endif
    };
    return cases;
}

TEST(ZelDefaults, EveryRecordGetterCopiesItsByteCountAndTheSameBytesEveryTime) {
    // A separate object from the shared one, so the comparison shows that the defaults do not
    // depend on the instance.
    const Zel_Defaults other;
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        const Bytes first = Fetch(c.get, c.bytes);
        EXPECT_EQ(Fetch(c.get, c.bytes), first);
        // No guard bytes are needed here: Fetch has just checked the same getter against this
        // count.
        Bytes from_other(c.bytes);
        c.get(other, from_other.data());
        EXPECT_EQ(from_other, first) << "a second object holds the same defaults";
    }
}

TEST(ZelDefaults, ZeroRecordsAndDefectDefaults) {
    const struct {
        const char* name;
        Getter get;
        size_t bytes;
    } zero[] = {{"GetShd", kShd, 32172},
                {"GetAe", kAe, 818},
                {"GetYeeNr", kYeeNr, 42},
                {"GetChNrB0", kChNrB0, 16},
                {"GetDpc_dpc_lut_gr_elems", kDpcLutGr, 59136},
                {"GetDpc_dpc_lut_bg_elems", kDpcLutBg, 59136}};
    for (const auto& c : zero) {
        SCOPED_TRACE(c.name);
        // Since Fetch also runs with a 0xFF fill, these zeros were stored by the getter and are
        // not left over from the buffer.
        EXPECT_EQ(Fetch(c.get, c.bytes), Bytes(c.bytes, 0));
    }
    // These three return their value instead of copying into a buffer, so they are called directly
    // and not through a Getter.
    EXPECT_EQ(Defaults().GetDpc_dpc_grad_threshold(), 240u);
    EXPECT_EQ(Defaults().GetDpc_dpc_num_of_dp_gr(), 0u);
    EXPECT_EQ(Defaults().GetDpc_dpc_num_of_dp_bg(), 0u);
}

// Non-zero bytes of a record, as (offset, value) pairs of one width; every byte not named is checked to be 0.
struct Expected {
    std::vector<std::pair<size_t, int>> u8;
    // Offsets count bytes here too, and a value fills two of them, low byte first.
    std::vector<std::pair<size_t, int>> s16;
    std::vector<std::pair<size_t, uint32_t>> u32;
};

// Starts from an all-zero image and lays the named values over it, so a byte that is unexpectedly
// non-zero fails just like a wrong value. Offsets are not range-checked: a value must fit wholly
// inside the record. If entries overlap, the later list wins.
void ExpectImage(const Bytes& b, const Expected& e) {
    Bytes rebuilt(b.size(), 0);
    for (const auto& [at, v] : e.u8) rebuilt[at] = static_cast<uint8_t>(v);
    for (const auto& [at, v] : e.s16) {
        // The inverse of S16: -2764 becomes 0x34 and then 0xF5.
        rebuilt[at] = static_cast<uint8_t>(v & 0xFF);
        rebuilt[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    // Four bytes, lowest first: 700 is 0x2BC and is laid down as BC 02 00 00.
    for (const auto& [at, v] : e.u32)
        for (size_t i = 0; i < 4; ++i) rebuilt[at + i] = static_cast<uint8_t>(v >> (8 * i));
    // Comparing byte by byte lets a failure name the offset, which a comparison of whole buffers
    // would not point out as directly.
    for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i], rebuilt[i]) << "byte " << i;
}

// The width is the step between offsets, 1 for bytes and 2 for shorts. It is not stored in the
// result, so the caller must put the pairs into the list of the matching width.
std::vector<std::pair<size_t, int>> Seq(size_t at, size_t width, std::vector<int> values) {
    std::vector<std::pair<size_t, int>> out;
    for (int v : values) {
        out.emplace_back(at, v);
        at += width;
    }
    return out;
}

// The two vectors must be distinct, because a vector may not insert its own range into itself.
template <class T>
void Append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

TEST(ZelDefaults, BnrImage) {
    Expected e;
    e.u8 = {{16, 13}, {33, 225}};
    Append(e.u8, Seq(18, 1, {8, 8, 8, 8}));
    // Zeros inside a run hold its positions: the 0 stands for byte 28, so that 144 lands on byte
    // 29.
    Append(e.u8, Seq(24, 1, {192, 254, 16, 255, 0, 144, 1}));
    Append(e.u8, Seq(36, 1, {16, 1}));
    Append(e.u8, Seq(52, 1, {12, 2, 2, 0, 8}));
    // Thirty-two values, bytes 62 to 93. Bytes 94 and 95 are not named and so must be zero before
    // the words that start at 96.
    Append(e.u8, Seq(62, 1, {17, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64,
                             66, 68, 70, 72, 73, 75, 77, 78, 80, 82, 83, 85, 86, 88, 89, 90}));
    e.u32 = {{40, 4},  {44, 8},   {48, 8},   {96, 4},  {100, 4},
             {104, 4}, {108, 50}, {112, 10}, {116, 2}, {120, 1}};
    ExpectImage(Fetch(kBnr, 128), e);
}

TEST(ZelDefaults, SmallRecordImages) {
    // The three brace lists are the byte, short and word values, in that order, so an empty list
    // still has to keep its place.
    ExpectImage(Fetch(kDm, 8), {Seq(0, 1, {1, 1, 1, 8, 7, 8, 8, 4}), {}, {}});
    // Byte offsets 0, 8 and 16 are shorts 0, 4 and 8, the diagonal of a three by three matrix
    // stored row by row.
    ExpectImage(Fetch(kCcm, 24), {{}, {{0, 8192}, {8, 8192}, {16, 8192}}, {}});
    // Taken as rows of three, the first adds up to 16384 and the other two to 2 each, so equal
    // inputs give nearly zero in the last two outputs.
    ExpectImage(Fetch(kCsc, 24),
                {{}, Seq(0, 2, {4899, 9617, 1868, -2764, -5426, 8192, 8192, -6859, -1331}), {}});
    ExpectImage(Fetch(kCds, 9), {Seq(0, 1, {0, 1, 1, 0, 0, 1, 1, 0, 2}), {}, {}});
    ExpectImage(Fetch(kChNr, 16), {{}, {{4, -1}, {6, -1}, {8, -1}, {10, 32}}, {}});
    // The nine bytes of the GetCds record followed by one zero; GetYDSP2 gives the same ten.
    ExpectImage(Fetch(kYdsP1, 10), {Seq(0, 1, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0}), {}, {}});
    ExpectImage(Fetch(kYdsP2, 10), {Seq(0, 1, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0}), {}, {}});
    // These two words are the bytes that GetTnr3_knee_y returns. The three sigma slices lie in the
    // part that must be zero.
    ExpectImage(Fetch(kTnr3, 84), {{}, {}, {{24, 700}, {28, 1399}}});
    ExpectImage(Fetch(kAwb, 18), {{{8, 1}, {9, 1}}, Seq(0, 2, {8190, 8190, 8190, 8190}), {}});
    ExpectImage(Fetch(kAwbFr, 24), {{{5, 128}, {12, 7}}, {}, {}});
    // Forty bytes are listed; the remaining eight are held to zero by ExpectImage.
    ExpectImage(Fetch(kAf, 48), {Seq(0, 1, {0,   1,   3,  7,  11, 13, 1,  2,  8, 19, 34, 242, 254, 251,
                                            223, 127, 0,  1,  6,  6,  13, 25, 3, 0,  25, 3,   117, 254,
                                            114, 202, 83, 78, 8,  8,  8,  8,  9, 9,  0,  0}),
                                 {},
                                 {}});
    ExpectImage(Fetch(kXnr3, 44), {{}, {}, {{40, 2047}}});
}

TEST(ZelDefaults, LinearizationCurves) {
    // Sixty-five points that climb by 31 to 33 each, except the last, which stops at 2047, only 12
    // above its neighbour.
    const std::vector<int> curve = {
        0,    31,   64,   96,   128,  161,  193,  225,  258,  290,  322,  354,  387,  419,  451,  484,  516,
        548,  581,  613,  645,  678,  710,  742,  775,  807,  839,  872,  904,  936,  968,  1001, 1033, 1065,
        1098, 1130, 1162, 1195, 1227, 1259, 1292, 1324, 1356, 1389, 1421, 1453, 1486, 1518, 1550, 1582, 1615,
        1647, 1679, 1712, 1744, 1776, 1809, 1841, 1873, 1906, 1938, 1970, 2003, 2035, 2047};
    const Bytes lin = Fetch(kLin, 520);
    // A curve takes 2 x 65 = 130 bytes, so the four start at 0, 130, 260 and 390, and all of them
    // must hold the same points.
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(S16s(lin, 130 * c, 65), curve) << "curve " << c;
}

TEST(ZelDefaults, GammaIsLinearRoundedHalfUpAndCappedAt8191) {
    const Bytes g = Fetch(kGamma, 514);
    // The picked entries fit k x 8192 / 255. Entry 4 is 128.502 and rounds to 129, while a scale
    // of 8191 would give 128. Entry 255 reaches 8192 and is capped to 8191, the largest value
    // here.
    const struct {
        size_t k;
        int value;
    } cases[] = {{0, 0}, {1, 32}, {4, 129}, {128, 4112}, {254, 8160}, {255, 8191}};
    for (const auto& c : cases) EXPECT_EQ(S16(g, 2 * c.k), c.value) << "entry " << c.k;
    // Covers the entries that are not pinned above: none may fall below its predecessor, though
    // equal neighbours are accepted.
    for (size_t k = 1; k < 256; ++k) EXPECT_GE(S16(g, 2 * k), S16(g, 2 * (k - 1)));
    // The 256 samples end at byte 512, where one more short follows.
    EXPECT_EQ(S16(g, 512), 1);
}

TEST(ZelDefaults, ToneMapIsLinear) {
    const Bytes y = Fetch(kYtm, 516);
    // The step is exactly 32, so the last entry is 8160 and no cap comes into play, unlike the
    // gamma table. The assertion stops at the first mismatch instead of reporting up to 256 of
    // them.
    for (size_t k = 0; k < 256; ++k) ASSERT_EQ(S16(y, 2 * k), 32 * static_cast<int>(k)) << "entry " << k;
    EXPECT_EQ(S16(y, 512), 0);
    EXPECT_EQ(S16(y, 514), 0);
}

TEST(ZelDefaults, TccTables) {
    const Bytes t = Fetch(kTcc, 724);
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(S16(t, 2), 8);
    // Sixteen entries of four shorts, 8 bytes each, fill bytes 4 to 131. Each has 1024 first and
    // last and zeros between, the pattern of a scaled two by two identity matrix.
    for (size_t e = 0; e < 16; ++e) EXPECT_EQ(S16s(t, 4 + 8 * e, 4), (std::vector<int>{1024, 0, 0, 1024}));
    EXPECT_EQ(S16s(t, 132, 14), (std::vector<int>{0, 0, 0, 0, 0, 0, 1023, 512, 256, 128, 64, 32, 16, 8}));
    // Parentheses matter: they make 258 copies of 1023, while braces would make a vector of the
    // two numbers.
    EXPECT_EQ(S16s(t, 160, 258), std::vector<int>(258, 1023));
    EXPECT_EQ(S16s(t, 676, 24),
              (std::vector<int>{0,   32,  44,  64,   92,   128,  180,  256,  364,  512,  628,  724,
                                808, 888, 956, 1024, 1088, 1144, 1200, 1256, 1304, 1356, 1404, 1448}));
}

TEST(ZelDefaults, AnrPyramidIsTheOuterProductOfTheTaps) {
    const Bytes a = Fetch(kAnr, 604);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(S16s(a, 476, 8), (std::vector<int>{1, 3, 5, 7, 7, 5, 3, 1}));
    // Row r of the 8 x 8 table is the tap list times tap r. A row is 16 bytes, and tap 3 is 7,
    // which turns 1, 3, 5, 7 into 7, 21, 35, 49.
    EXPECT_EQ(S16s(a, 476 + 3 * 16, 8), (std::vector<int>{7, 21, 35, 49, 49, 35, 21, 7}));
    EXPECT_EQ(S16s(a, 476 + 7 * 16, 8), (std::vector<int>{1, 3, 5, 7, 7, 5, 3, 1}));
    // Row 2, column 5: both taps are 5, so the product is 25.
    EXPECT_EQ(S16(a, 476 + 2 * (8 * 2 + 5)), 25);
    // Everything else, the twelve colour weight vectors included, is zero.
    Bytes rest = a;
    rest[0] = 0;
    // The table runs to the end of the record, 476 + 128 = 604, so clearing from here on leaves
    // just the bytes outside it to compare.
    std::fill(rest.begin() + 476, rest.end(), 0);
    EXPECT_EQ(rest, Bytes(604, 0));
}

TEST(ZelDefaults, IefdUnitsAndScalars) {
    const Bytes b = Fetch(kIefd, 220);
    const struct {
        const char* unit;
        size_t at;
        // A unit has one more x value than it has a or b values, so n segments are bounded by n +
        // 1 points.
        std::vector<int> x, a, bs;
    } units[] = {
        {"cu1", 0, {0, 511}, {0}, {0}},
        {"cu_ed", 8, {0, 110, 220, 330, 440, 511}, {0, 0, 0, 0, 0}, {511, 511, 511, 511, 511}},
        {"cu3", 40, {0, 511}, {0}, {0}},
        {"cu5", 48, {0, 511}, {0}, {64}},
        {"cu6", 56, {0, 180, 360, 511}, {0, 0, 0}, {127, 127, 127}},
        {"cu7", 76, {0, 511}, {0}, {0}},
        {"cu_unsharp", 84, {0, 180, 360, 511}, {0, 0, 0}, {127, 127, 127}},
        {"cu_radial", 104, {0, 51, 102, 153, 204, 255}, {0, 0, 0, 0, 0}, {511, 511, 511, 511, 511}},
        {"cu_vssnlm", 136, {0, 511}, {0}, {0}},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        // The three arrays follow one another without gaps. For cu_ed, x starts at 8 and holds six
        // shorts, so a is at 20; a holds five, so b is at 30, the offsets the slice table uses.
        const size_t a_at = u.at + 2 * u.x.size();
        const size_t b_at = a_at + 2 * u.a.size();
        EXPECT_EQ(S16s(b, u.at, u.x.size()), u.x);
        EXPECT_EQ(S16s(b, a_at, u.a.size()), u.a);
        EXPECT_EQ(S16s(b, b_at, u.bs.size()), u.bs);
    }
    // Bytes 144 on: the scalars, zero where not named.
    Bytes expected(220 - 144, 0);
    // Offsets stay those of the whole record, and 144 is subtracted to index the tail: 213 becomes
    // 69.
    for (const auto& [at, v] : Seq(213, 1, {255, 255, 8, 8, 8})) expected[at - 144] = static_cast<uint8_t>(v);
    // Only the first pair names its type. The loop deduces the list's element type from it, which
    // bare braces alone would not allow.
    for (const auto& [at, v] : {std::pair<size_t, int>{144, 45}, {147, 64}, {170, 255}, {206, 1}, {208, 1}})
        expected[at - 144] = static_cast<uint8_t>(v);
    EXPECT_EQ(Bytes(b.begin() + 144, b.end()), expected);
}

#if VELMOZEL_VEK

// Each byte is widened before the shift. Otherwise it would be promoted to a signed int, and a top
// byte of 0x80 or more shifted by 24 would run into the sign bit.
uint32_t U32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
float F32(const Bytes& b, size_t at) {
    const uint32_t bits = U32(b, at);
    float f;
    // Copying the bits avoids reading the buffer through a float pointer, for which it might be
    // misaligned. For example, bytes 00 00 00 3F give 0.5.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// Widened to int so that the values compare with integer lists and print as numbers.
std::vector<int> U8s(const Bytes& b, size_t at, size_t count) {
    return std::vector<int>(b.begin() + static_cast<std::ptrdiff_t>(at),
                            b.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(ZelDefaults, RgbirHeaderAndWeightMaps) {
    const Bytes r = Fetch(kRgbir, 1028);
    EXPECT_EQ(S16s(r, 0, 3), (std::vector<int>{64, 10, 17}));
    EXPECT_EQ(S16(r, 1026), 512);
    EXPECT_EQ(S16s(r, 6, 17),
              (std::vector<int>{59, 61, 59, 55, 50, 44, 39, 36, 35, 36, 39, 44, 50, 55, 59, 61, 59}));
    // Each map is 170 shorts, 340 bytes: 6 + 340 = 346, 346 + 340 = 686, and the last ends at
    // 1026, where the closing short sits. 170 is also 10 x 17, the second and third header values.
    for (size_t map_at : {size_t{6}, size_t{346}, size_t{686}}) {
        for (int v : S16s(r, map_at, 170)) {
            // Only the first 17 weights of the first map are pinned exactly; the others are held
            // to the range 23 to 63.
            EXPECT_GE(v, 23) << "map at " << map_at;
            EXPECT_LE(v, 63) << "map at " << map_at;
        }
    }
}

TEST(ZelDefaults, VhdrImage) {
    const Bytes v = Fetch(kVhdr, 4268);
    EXPECT_EQ(U32(v, 0), 1u);
    EXPECT_EQ(U32(v, 4), 8u);
    EXPECT_EQ(U8s(v, 8, 4), (std::vector<int>{0, 7, 250, 0}));
    EXPECT_EQ(U32(v, 12), 2u);
    EXPECT_EQ(U32(v, 16), 5u);
    // Exact comparison works even for values such as 0.1 that a float cannot hold exactly, because
    // the literal rounds to the same bits that are expected in the record.
    EXPECT_EQ(F32(v, 20), 0.0625f);
    EXPECT_EQ(F32(v, 24), 0.5f);
    EXPECT_EQ(F32(v, 28), 0.1f);
    EXPECT_EQ(F32(v, 32), 0.17f);
    EXPECT_EQ(S16(v, 36), -156);

    // The 1024 gamma samples rise from 0.0 to 1.0.
    EXPECT_EQ(F32(v, 40), 0.0f);
    EXPECT_EQ(F32(v, 44), 0.0052286f);
    EXPECT_EQ(F32(v, 40 + 4 * 1023), 1.0f);
    // Offset 36 + 4 x i is the sample before i, and the rise must be strict, so repeated values
    // fail.
    for (size_t i = 1; i < 1024; ++i) ASSERT_GT(F32(v, 40 + 4 * i), F32(v, 36 + 4 * i)) << "sample " << i;

    // Tone-map samples: 0, sixteen falling values, 1.
    EXPECT_EQ(F32(v, 4136), 0.0f);
    EXPECT_EQ(F32(v, 4140), 2.48975f);
    EXPECT_EQ(F32(v, 4200), 1.36575f);
    // The sixteen values lie at 4140 to 4200. The loop starts at 1 because the sample before the
    // first of them is the leading 0, which is lower.
    for (size_t k = 1; k < 16; ++k) EXPECT_LT(F32(v, 4140 + 4 * k), F32(v, 4136 + 4 * k)) << "sample " << k;
    EXPECT_EQ(F32(v, 4204), 1.0f);

    // The inverse conversion matrix is the inverse of the default matrix, within rounding.
    const std::vector<int> inverse = S16s(v, 4208, 9);
    // One unit below zero, -1/16384, which reads correctly only because S16 extends the sign.
    EXPECT_EQ(inverse[8], -1);
    const std::vector<int> csc = S16s(v, 4232, 9);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            double sum = 0;
            // In both matrices 16384 stands for 1, so each factor is scaled back before
            // multiplying row i by column j.
            for (size_t k = 0; k < 3; ++k) sum += csc[3 * i + k] / 16384.0 * (inverse[3 * k + j] / 16384.0);
            // One unit of the inverse is about 0.00006, and the absolute values in a row of the
            // other matrix add up to at most 1, so the tolerance leaves ample room for rounding.
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-3) << "row " << i << " column " << j;
        }
    // The nine inverse values end at 4226, and three zero shorts fill the space up to the matrix
    // at 4232.
    EXPECT_EQ(S16s(v, 4226, 3), (std::vector<int>{0, 0, 0}));

    // Copies of the conversion and chroma down-scaling defaults.
    const Bytes csc_default = Fetch(kCsc, 24);
    // Nine shorts are 18 bytes, so the last six bytes of the 24-byte record are left out of the
    // comparison.
    EXPECT_EQ(Bytes(v.begin() + 4232, v.begin() + 4250),
              Bytes(csc_default.begin(), csc_default.begin() + 18));
    EXPECT_EQ(Bytes(v.begin() + 4256, v.begin() + 4265), Fetch(kCds, 9));
    EXPECT_EQ(U8s(v, 4250, 6), (std::vector<int>(6, 0)));
    // The nine copied bytes end at 4265, and these three zeros complete the 4268 bytes.
    EXPECT_EQ(U8s(v, 4265, 3), (std::vector<int>(3, 0)));
}

#endif

}  // namespace
