// SPDX-License-Identifier: Apache-2.0
#include "defaults/zel_defaults.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Layout of the block. Each default is kept as the byte image of its record (little-endian, offsets from the
// start of the record); the records and tables sit back to back, each on an 8-byte boundary.
// ---------------------------------------------------------------------------------------------------------

constexpr size_t kLinBytes = 520;
// Four of these fill the linearisation record exactly: 4 * 130 = 520.
constexpr size_t kLinCurveBytes = 130;  // 65 entries
constexpr size_t kBnrBytes = 128;
constexpr size_t kShdBytes = 32172;
constexpr size_t kDmBytes = 8;
constexpr size_t kCcmBytes = 24;
// 256 entries of two bytes and the two-byte enable word: 512 + 2.
constexpr size_t kGammaBytes = 514;
constexpr size_t kCscBytes = 24;
constexpr size_t kCdsBytes = 9;
constexpr size_t kChNrBytes = 16;
constexpr size_t kYeeNrBytes = 42;
// One byte longer than the chroma down-scaling record; the first nine default bytes of the two are
// equal.
constexpr size_t kYdsBytes = 10;
constexpr size_t kIefdBytes = 220;
constexpr size_t kYtmBytes = 516;
constexpr size_t kTccBytes = 724;
constexpr size_t kTnr3Bytes = 84;
constexpr size_t kDpcScalarsBytes = 12;  // gradient threshold, then the two defect counts, u32 each
// Size of one defect table. The block holds two of them, which make up most of its length.
constexpr size_t kDpcLutBytes = 59136;
constexpr size_t kAwbBytes = 18;
constexpr size_t kAwbFrBytes = 24;
constexpr size_t kAfBytes = 48;
constexpr size_t kAeBytes = 818;
constexpr size_t kAnrBytes = 604;
constexpr size_t kXnr3Bytes = 44;
#if VELMOZEL_VEK
// Three leading s16 values, three maps of 10 x 17 s16 and one closing s16: 6 + 3 * 340 + 2 = 1028.
constexpr size_t kRgbirBytes = 1028;
constexpr size_t kVhdrBytes = 4268;
#endif

// Start of the record that follows one of `bytes` bytes at `at`: the end of the first, rounded up
// to a multiple of 8. After(0, 520) is 520, already aligned, while After(648, 32172) turns 32820
// into 32824.
constexpr size_t After(size_t at, size_t bytes) {
    return (at + bytes + 7) & ~static_cast<size_t>(7);
}

// Each offset is computed from the one before it, so a new record must be linked in at both ends:
// its own start names its predecessor, and the next start names it. Skipping the second step would
// make two records overlap.
constexpr size_t kLinAt = 0;
constexpr size_t kBnrAt = After(kLinAt, kLinBytes);
constexpr size_t kShdAt = After(kBnrAt, kBnrBytes);
constexpr size_t kDmAt = After(kShdAt, kShdBytes);
constexpr size_t kCcmAt = After(kDmAt, kDmBytes);
constexpr size_t kGammaAt = After(kCcmAt, kCcmBytes);
constexpr size_t kCscAt = After(kGammaAt, kGammaBytes);
constexpr size_t kCdsAt = After(kCscAt, kCscBytes);
// Two records of the same type and size follow each other here, one for each of the two chroma NR
// getters.
constexpr size_t kChNrB0At = After(kCdsAt, kCdsBytes);
constexpr size_t kChNrAt = After(kChNrB0At, kChNrBytes);
constexpr size_t kYeeNrAt = After(kChNrAt, kChNrBytes);
constexpr size_t kYdsP1At = After(kYeeNrAt, kYeeNrBytes);
constexpr size_t kIefdAt = After(kYdsP1At, kYdsBytes);
constexpr size_t kYtmAt = After(kIefdAt, kIefdBytes);
constexpr size_t kYdsP2At = After(kYtmAt, kYtmBytes);
constexpr size_t kTccAt = After(kYdsP2At, kYdsBytes);
constexpr size_t kTnr3At = After(kTccAt, kTccBytes);
constexpr size_t kDpcScalarsAt = After(kTnr3At, kTnr3Bytes);
constexpr size_t kDpcLutGrAt = After(kDpcScalarsAt, kDpcScalarsBytes);
constexpr size_t kDpcLutBgAt = After(kDpcLutGrAt, kDpcLutBytes);
constexpr size_t kAwbAt = After(kDpcLutBgAt, kDpcLutBytes);
constexpr size_t kAwbFrAt = After(kAwbAt, kAwbBytes);
constexpr size_t kAfAt = After(kAwbFrAt, kAwbFrBytes);
constexpr size_t kAeAt = After(kAfAt, kAfBytes);
constexpr size_t kAnrAt = After(kAeAt, kAeBytes);
constexpr size_t kXnr3At = After(kAnrAt, kAnrBytes);
#if VELMOZEL_VEK
// Only the RGB-IR record joins the chain in this build. The video-HDR record has an allocation of
// its own and so has no offset here.
constexpr size_t kRgbirAt = After(kXnr3At, kXnr3Bytes);
constexpr size_t kBlockBytes = After(kRgbirAt, kRgbirBytes);
#else
// The end of the last record rounded up to 8, so the allocation is a whole number of 8-byte units.
constexpr size_t kBlockBytes = After(kXnr3At, kXnr3Bytes);
#endif

// Slices inside the records.
constexpr size_t kTccMaccAt = 4;  // 16 elements of four s16
// The slices of this record touch: 4 + 128 = 132, 132 + 28 = 160, 160 + 516 = 676, and 676 + 48 =
// 724, the record size. A change to one length moves all the later offsets.
constexpr size_t kTccMaccBytes = 128;
constexpr size_t kTccInvYAt = 132;  // 14 entries
constexpr size_t kTccInvYBytes = 28;
constexpr size_t kTccGainAt = 160;  // 258 entries
constexpr size_t kTccGainBytes = 516;
constexpr size_t kTccRSqrAt = 676;  // 24 entries
constexpr size_t kTccRSqrBytes = 48;
constexpr size_t kTnr3KneeYAt = 24;  // 2 entries
constexpr size_t kTnr3KneeYBytes = 8;
// Three tables of four u32 each, 16 bytes apart, starting right after the two knee values (24 + 8
// = 32).
constexpr size_t kTnr3SigmaYAt = 32;  // 4 entries each
constexpr size_t kTnr3SigmaUAt = 48;
constexpr size_t kTnr3SigmaVAt = 64;
constexpr size_t kTnr3SigmaBytes = 16;
// The pyramid is the tail of its record: 476 + 128 = 604.
constexpr size_t kAnrPyramidAt = 476;  // 8 x 8 entries
constexpr size_t kAnrPyramidBytes = 128;
constexpr size_t kAnrWeightsBytes = 32;  // 16 entries

// Colour weight vector of one transform plane; colours in the order GR, R, B, GB.
enum AnrColour : size_t { kGR = 0, kR = 1, kB = 2, kGB = 3 };
// Byte offset within the noise-reduction record. The vectors start at 26, planes are 152 bytes
// apart and colours 32, so plane 1, colour R is at 26 + 152 + 32 = 210. Four vectors take 128
// bytes, which leaves 24 other bytes before the next plane's vectors.
constexpr size_t AnrWeightsAt(size_t plane, AnrColour colour) {
    return 26 + 152 * plane + 32 * colour;
}

// A configuration unit of the image enhancement filter: `points` x values, then points - 1 slopes, then
// points - 1 intercepts, all s16, back to back from `at`.
struct ConfigUnit {
    // Byte offset from the start of the filter's record, not of the block; the getters add kIefdAt
    // to it.
    size_t at;
    // Must be at least 1, since points - 1 is unsigned. A unit takes 6 * points - 4 bytes: 8 for
    // two points, 20 for four and 32 for six.
    size_t points;
    constexpr size_t XAt() const { return at; }
    constexpr size_t XBytes() const { return 2 * points; }
    // The slopes start where the x values end. For kCuEd, at 8 with six points, x covers bytes 8
    // to 19, the slopes 20 to 29 and the intercepts 30 to 39.
    constexpr size_t AAt() const { return at + XBytes(); }
    constexpr size_t ABytes() const { return 2 * (points - 1); }
    constexpr size_t BAt() const { return AAt() + ABytes(); }
    constexpr size_t BBytes() const { return 2 * (points - 1); }
};
// Each unit starts where the one before it ends, for example 8 + 32 = 40 for kCu3. The assertion
// below checks only the end of the last unit, so the starts in between must be kept in step by
// hand.
constexpr ConfigUnit kCu1{0, 2};
constexpr ConfigUnit kCuEd{8, 6};
constexpr ConfigUnit kCu3{40, 2};
constexpr ConfigUnit kCu5{48, 2};
constexpr ConfigUnit kCu6{56, 4};
constexpr ConfigUnit kCu7{76, 2};
constexpr ConfigUnit kCuUnsharp{84, 4};
constexpr ConfigUnit kCuRadial{104, 6};
constexpr ConfigUnit kCuVssnlm{136, 2};
static_assert(kCuVssnlm.BAt() + kCuVssnlm.BBytes() == 144, "the units end where the scalars begin");

// ---------------------------------------------------------------------------------------------------------
// Writing byte images.
// ---------------------------------------------------------------------------------------------------------

// One record inside a zero-filled block; writes little-endian values at offsets from the record's start.
class RecordImage {
  public:
    // Keeps a plain pointer and does not own the bytes. Offsets are not checked, so a writer must
    // stay within its record's size or it changes the neighbouring record.
    explicit RecordImage(uint8_t* record) : p_(record) {}

    // Keeps the low 8 bits of the value; the other Put methods all end up here, one byte at a
    // time.
    void PutU8(size_t at, unsigned v) { p_[at] = static_cast<uint8_t>(v); }
    void PutU8s(size_t at, std::initializer_list<unsigned> vs) {
        for (unsigned v : vs) PutU8(at++, v);
    }
    // Writes the low byte first by shifting, so the image is the same whatever the byte order of
    // the host.
    void PutU16(size_t at, unsigned v) {
        PutU8(at, v & 0xFFu);
        PutU8(at + 1, (v >> 8) & 0xFFu);
    }
    // Negative values keep their two's complement pattern: -2764 becomes 0xF534 and is stored as
    // the bytes 34 F5.
    void PutS16(size_t at, int v) { PutU16(at, static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void PutS16s(size_t at, std::initializer_list<int> vs) {
        for (int v : vs) {
            PutS16(at, v);
            at += 2;
        }
    }
    // Low half first, which with PutU16 gives the full little-endian order.
    void PutU32(size_t at, uint32_t v) {
        PutU16(at, v & 0xFFFFu);
        PutU16(at + 2, v >> 16);
    }
    void PutS32(size_t at, int32_t v) { PutU32(at, static_cast<uint32_t>(v)); }
    void PutF32(size_t at, float v) {
        uint32_t bits;
        // Copies the bit pattern without breaking the aliasing rules. 1.0f has the bits 0x3F800000
        // and is stored as 00 00 80 3F.
        std::memcpy(&bits, &v, sizeof bits);
        PutU32(at, bits);
    }
    // The lists must hold points, points - 1 and points - 1 values. Their lengths are not checked,
    // and a longer one would run into the array after it.
    void PutUnit(const ConfigUnit& unit, std::initializer_list<int> x, std::initializer_list<int> a,
                 std::initializer_list<int> b) {
        PutS16s(unit.XAt(), x);
        PutS16s(unit.AAt(), a);
        PutS16s(unit.BAt(), b);
    }

  private:
    uint8_t* p_;
};

// The nine coefficients of the RGB-to-YUV conversion (16384 = 1.0), row-major. The video-HDR default carries
// a copy.
constexpr int kCscMatrix[9] = {4899, 9617, 1868, -2764, -5426, 8192, 8192, -6859, -1331};

// The chroma down-scaling record; the video-HDR default carries a copy.
constexpr unsigned kCds[9] = {0, 1, 1, 0, 0, 1, 1, 0, 2};

// Stores the same curve four times, once per colour channel. It rises from 0 to 2047 in steps of
// about 32.
void WriteLin(RecordImage r) {
    static constexpr int kCurve[65] = {
        0,    31,   64,   96,   128,  161,  193,  225,  258,  290,  322,  354,  387,  419,  451,  484,  516,
        548,  581,  613,  645,  678,  710,  742,  775,  807,  839,  872,  904,  936,  968,  1001, 1033, 1065,
        1098, 1130, 1162, 1195, 1227, 1259, 1292, 1324, 1356, 1389, 1421, 1453, 1486, 1518, 1550, 1582, 1615,
        1647, 1679, 1712, 1744, 1776, 1809, 1841, 1873, 1906, 1938, 1970, 2003, 2035, 2047};
    for (size_t curve = 0; curve < 4; ++curve)
        for (size_t i = 0; i < 65; ++i) r.PutS16(curve * kLinCurveBytes + 2 * i, kCurve[i]);
}

// Sets only the non-zero bytes and a few zeros that fall inside a run; the gaps between the
// offsets rely on the block being zeroed beforehand.
void WriteBnr(RecordImage r) {
    r.PutU8(16, 13);
    r.PutU8s(18, {8, 8, 8, 8});
    r.PutU8s(24, {192, 254, 16, 255, 0, 144, 1});
    r.PutU8(33, 225);
    r.PutU8s(36, {16, 1});
    r.PutU32(40, 4);
    r.PutU32(44, 8);
    r.PutU32(48, 8);
    r.PutU8s(52, {12, 2, 2, 0, 8});
    r.PutU8s(62, {17, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64,
                  66, 68, 70, 72, 73, 75, 77, 78, 80, 82, 83, 85, 86, 88, 89, 90});
    r.PutU32(96, 4);
    r.PutU32(100, 4);
    r.PutU32(104, 4);
    r.PutU32(108, 50);
    r.PutU32(112, 10);
    r.PutU32(116, 2);
    r.PutU32(120, 1);
}

void WriteDm(RecordImage r) {
    r.PutU8s(0, {1, 1, 1, 8, 7, 8, 8, 4});
}

// Identity matrix, 8192 = 1.0, offsets 0.
void WriteCcm(RecordImage r) {
    r.PutS16s(0, {8192, 0, 0, 0, 8192, 0, 0, 0, 8192, 0, 0, 0});
}

// A linear curve from 0 to 8191 over 256 entries: entry k = k * 8192 / 255 rounded half up, at most 8191;
// then the enable word 1.
void WriteGamma(RecordImage r) {
    for (int k = 0; k < 256; ++k) {
        // Doubling both parts and adding 255, half of 510, rounds in integer arithmetic. For k = 1
        // this is 16639 / 510 = 32. For k = 255 it gives 8192, the one entry that the limit of
        // 8191 cuts.
        const int entry = (2 * k * 8192 + 255) / 510;
        r.PutS16(2 * static_cast<size_t>(k), entry < 8191 ? entry : 8191);
    }
    r.PutS16(512, 1);
}

void WriteCsc(RecordImage r) {
    // The first row sums to 16384, so a grey input keeps its level as luma. The other two rows
    // each sum to 2, almost zero chroma. The nine values take 18 of the 24 bytes and the rest stay
    // zero.
    for (size_t i = 0; i < 9; ++i) r.PutS16(2 * i, kCscMatrix[i]);
}

void WriteCds(RecordImage r) {
    for (size_t i = 0; i < 9; ++i) r.PutU8(i, kCds[i]);
}

// Applied to the second of the two chroma NR records only; the B0 one stays all zero.
void WriteChNr(RecordImage r) {
    r.PutS16s(4, {-1, -1, -1});
    r.PutS16(10, 32);
}

// Used for both luma down-scaling records, so a change here reaches both pipeline stages.
void WriteYds(RecordImage r) {
    r.PutU8s(0, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0});
}

// In each unit the slopes are all zero, so every segment is flat at its intercept: 64 over the
// whole range for kCu5, 511 for kCuEd. The x values rise from 0 to 511, except for kCuRadial,
// which ends at 255.
void WriteIefd(RecordImage r) {
    r.PutUnit(kCu1, {0, 511}, {0}, {0});
    r.PutUnit(kCuEd, {0, 110, 220, 330, 440, 511}, {0, 0, 0, 0, 0}, {511, 511, 511, 511, 511});
    r.PutUnit(kCu3, {0, 511}, {0}, {0});
    r.PutUnit(kCu5, {0, 511}, {0}, {64});
    r.PutUnit(kCu6, {0, 180, 360, 511}, {0, 0, 0}, {127, 127, 127});
    r.PutUnit(kCu7, {0, 511}, {0}, {0});
    r.PutUnit(kCuUnsharp, {0, 180, 360, 511}, {0, 0, 0}, {127, 127, 127});
    r.PutUnit(kCuRadial, {0, 51, 102, 153, 204, 255}, {0, 0, 0, 0, 0}, {511, 511, 511, 511, 511});
    r.PutUnit(kCuVssnlm, {0, 511}, {0}, {0});
    // From here on the offsets lie past the units, which end at 144; the last byte written is 217
    // of 220.
    r.PutU8(144, 45);
    r.PutU8(147, 64);
    r.PutU8(170, 255);
    r.PutU8(206, 1);
    r.PutU8(208, 1);
    r.PutU8s(213, {255, 255, 8, 8, 8});
}

// A linear tone map, 32 * k, then two zero words.
void WriteYtm(RecordImage r) {
    // The last entry is 32 * 255 = 8160, so the curve needs no limit like the one in the gamma
    // table.
    for (int k = 0; k < 256; ++k) r.PutS16(2 * static_cast<size_t>(k), 32 * k);
}

void WriteTcc(RecordImage r) {
    r.PutU8(0, 3);
    r.PutU8(1, 1);
    r.PutS16(2, 8);
    for (size_t e = 0; e < 16; ++e)
        r.PutS16s(kTccMaccAt + 8 * e, {1024, 0, 0, 1024});  // identity, 1024 = 1.0
    // Six zeros, then 1023 and values that halve from 512 down to 8.
    r.PutS16s(kTccInvYAt, {0, 0, 0, 0, 0, 0, 1023, 512, 256, 128, 64, 32, 16, 8});
    for (size_t i = 0; i < 258; ++i) r.PutU16(kTccGainAt + 2 * i, 1023);
    // The squares of the entries follow a pattern. From 32 to 512 they roughly double at each step
    // (32, 44, 64: 1024, 1936, 4096); after 512 they grow by about 131072 each time, up to 1448,
    // whose square is close to 8 * 512 * 512.
    r.PutS16s(kTccRSqrAt, {0,   32,  44,  64,   92,   128,  180,  256,  364,  512,  628,  724,
                           808, 888, 956, 1024, 1088, 1144, 1200, 1256, 1304, 1356, 1404, 1448});
}

// Sets the two luma knee values only, so the three sigma tables read back as zeros.
void WriteTnr3(RecordImage r) {
    r.PutU32(kTnr3KneeYAt, 700);
    r.PutU32(kTnr3KneeYAt + 4, 1399);
}

// Gradient threshold 240; no defects in either table.
void WriteDpcScalars(RecordImage r) {
    // The two counts at offsets 4 and 8 are left to the zero fill.
    r.PutU32(0, 240);
}

void WriteAwb(RecordImage r) {
    r.PutS16s(0, {8190, 8190, 8190, 8190});
    r.PutU8s(8, {1, 1});
}

void WriteAwbFr(RecordImage r) {
    r.PutU8(5, 128);
    r.PutU8(12, 7);
}

// Fills the first 40 of the record's 48 bytes; the last eight stay zero.
void WriteAf(RecordImage r) {
    r.PutU8s(0, {0,  1,  3, 7, 11, 13, 1,   2,   8,   19,  34, 242, 254, 251, 223, 127, 0, 1, 6, 6,
                 13, 25, 3, 0, 25, 3,  117, 254, 114, 202, 83, 78,  8,   8,   8,   8,   9, 9, 0, 0});
}

// The stitch pyramid is the outer product of (1, 3, 5, 7, 7, 5, 3, 1) with itself, row-major; the colour
// weight vectors are zero.
void WriteAnr(RecordImage r) {
    // Two copies of these taps shifted by four add up to 8 at every position (1 + 7, 3 + 5, 5 + 3,
    // 7 + 1). For the outer product, tiles overlapped by half in both directions therefore sum to
    // a constant 64. Corner entries are 1 and the four middle ones 49.
    static constexpr int kTaps[8] = {1, 3, 5, 7, 7, 5, 3, 1};
    r.PutU8(0, 1);
    for (size_t row = 0; row < 8; ++row)
        for (size_t col = 0; col < 8; ++col)
            r.PutS16(kAnrPyramidAt + 2 * (8 * row + col), kTaps[row] * kTaps[col]);
}

void WriteXnr3(RecordImage r) {
    r.PutS32(40, 2047);
}

#if VELMOZEL_VEK

// RGB-IR: a level of 64, a 10 x 17 grid, three weight maps and the constant 512.
//
// Each map is the same bowl, low in the middle of the frame and rising toward the borders like a vignetting
// profile: value = column profile (the top row, lowest at the centre column, easing off at the two outermost
// columns) - 12 + row lift (a quadratic in the distance from the centre row, 12 at the top and bottom rows, 0
// at the two middle rows). The values run from 23 (centre) to 61.
void WriteRgbir(RecordImage r) {
    static constexpr int kColumnProfile[17] = {59, 61, 59, 55, 50, 44, 39, 36, 35,
                                               36, 39, 44, 50, 55, 59, 61, 59};
    static constexpr int kRowLift[10] = {12, 7, 4, 1, 0, 0, 1, 4, 7, 12};
    // The maps are adjacent: the three header values take 6 bytes and each map 340, giving 6, 346
    // and 686. The third ends at 1026, where the closing constant goes.
    static constexpr size_t kMapAt[3] = {6, 346, 686};
    r.PutS16s(0, {64, 10, 17});
    for (size_t map = 0; map < 3; ++map)
        for (size_t row = 0; row < 10; ++row)
            for (size_t col = 0; col < 17; ++col)
                r.PutS16(kMapAt[map] + 2 * (17 * row + col), kColumnProfile[col] - 12 + kRowLift[row]);
    // Overwriting this position with map data would need an eleventh row, so the grid size in the
    // header, the loops and kMapAt have to change together.
    r.PutS16(1026, 512);
}

// Video HDR.
//
// The gamma samples at 40 are the power curve t^g over t = i / 1023, with g = ln(0.0052286) / ln(1 / 1023)
// (about 0.758), so the curve starts at 0.0, its second entry is 0.0052286 and its last 1.0.
// The tone-map samples at 4136 are 0.0, then sixteen values falling linearly (per octave of the sample
// positions 2^-16 .. 2^-1) from 2.48975 to 1.36575, then 1.0.
// The 16 bytes at 4208 are the first eight entries of the inverse of the default conversion matrix (16384 =
// 1.0, rounded down); the ninth entry, -1, follows at 4224.
void WriteVhdr(RecordImage r) {
    // The direct writes up to offset 37 cover the scalars in front of the gamma samples at 40;
    // bytes not named stay zero.
    r.PutU32(0, 1);
    r.PutU32(4, 8);
    r.PutU8(9, 7);
    r.PutU8(10, 250);
    r.PutU32(12, 2);
    r.PutU32(16, 5);
    r.PutF32(20, 0.0625f);
    r.PutF32(24, 0.5f);
    r.PutF32(28, 0.1f);
    r.PutF32(32, 0.17f);
    r.PutS16(36, -156);

    // The exponent is solved from the second sample: raising 1/1023 to it gives 0.0052286 back. It
    // is computed when the object is built, so the last bits of the samples depend on the maths
    // library's log and pow.
    const double gamma = std::log(0.0052286) / std::log(1.0 / 1023.0);
    // 1024 floats run from 40 to 4136. The first is pow(0, gamma) = 0 and the last pow(1, gamma) =
    // 1.
    for (size_t i = 0; i < 1024; ++i)
        r.PutF32(40 + 4 * i, static_cast<float>(std::pow(static_cast<double>(i) / 1023.0, gamma)));

    // Starts at 4140 because the 0.0 at 4136 comes from the zero fill. Each step lowers the value
    // by 1.124 / 15, about 0.075, and k = 15 lands on 1.36575 at offset 4200.
    for (size_t k = 0; k < 16; ++k)
        r.PutF32(4140 + 4 * k,
                 static_cast<float>(2.48975 + (1.36575 - 2.48975) * static_cast<double>(k) / 15.0));
    r.PutF32(4204, 1.0f);

    r.PutS16s(4208, {16381, -4, 22970, 16386, -5638, -11702, 16380, 29032});
    r.PutS16(4224, -1);
    r.PutS16(4228, 0);
    // Takes the matrix and, below, the down-scaling bytes from the shared constants, so these
    // copies stay equal to the stand-alone records.
    for (size_t i = 0; i < 9; ++i) r.PutS16(4232 + 2 * i, kCscMatrix[i]);
    for (size_t i = 0; i < 9; ++i) r.PutU8(4256 + i, kCds[i]);
}

#endif

}  // namespace

// The trailing parentheses zero the allocation. The writers depend on this, because they skip most
// bytes whose default is zero, and the records that have no writer depend on it entirely.
Zel_Defaults::Zel_Defaults() : block_(new uint8_t[kBlockBytes]()) {
    uint8_t* b = block_.get();
    // Lens shading, Y edge-enhancement NR, the B0 chroma NR, the defect tables and the AE record stay zero.
    WriteLin(RecordImage(b + kLinAt));
    // The records do not overlap, so the order of these calls does not matter; what matters is
    // that each writer gets the offset of its own record.
    WriteBnr(RecordImage(b + kBnrAt));
    WriteDm(RecordImage(b + kDmAt));
    WriteCcm(RecordImage(b + kCcmAt));
    WriteGamma(RecordImage(b + kGammaAt));
    WriteCsc(RecordImage(b + kCscAt));
    WriteCds(RecordImage(b + kCdsAt));
    WriteChNr(RecordImage(b + kChNrAt));
    WriteYds(RecordImage(b + kYdsP1At));
    WriteIefd(RecordImage(b + kIefdAt));
    WriteYtm(RecordImage(b + kYtmAt));
    WriteYds(RecordImage(b + kYdsP2At));
    WriteTcc(RecordImage(b + kTccAt));
    WriteTnr3(RecordImage(b + kTnr3At));
    WriteDpcScalars(RecordImage(b + kDpcScalarsAt));
    WriteAwb(RecordImage(b + kAwbAt));
    WriteAwbFr(RecordImage(b + kAwbFrAt));
    WriteAf(RecordImage(b + kAfAt));
    WriteAnr(RecordImage(b + kAnrAt));
    WriteXnr3(RecordImage(b + kXnr3At));
#if VELMOZEL_VEK
    WriteRgbir(RecordImage(b + kRgbirAt));
    // A second zeroed allocation, needed for the same reason as the first: WriteVhdr leaves gaps,
    // among them the first tone-map sample.
    vhdr_block_.reset(new uint8_t[kVhdrBytes]());
    WriteVhdr(RecordImage(vhdr_block_.get()));
#endif
}

Zel_Defaults::~Zel_Defaults() {
    block_.reset();
#if VELMOZEL_VEK
    vhdr_block_.reset();
#endif
}

// `at` counts from the start of the block, so getters for a slice add the record's offset to the
// slice's. The bytes are copied raw: `dst` must have room for `bytes` bytes, and its type must
// have the layout of the image.
void Zel_Defaults::CopyOut(void* dst, size_t at, size_t bytes) const {
    std::memcpy(dst, block_.get() + at, bytes);
}

// Copies all four curves in one go; the four getters below each copy one of them.
void Zel_Defaults::GetLin(xo_css_m7_lin_kernel_config* cfg) const {
    CopyOut(cfg, kLinAt, kLinBytes);
}
// The curves are stored in the order GR, R, B, GB, so they start 0, 130, 260 and 390 bytes into
// the record. Each destination needs room for 65 values.
void Zel_Defaults::GetLin_curve_lut_GR(short* lut) const {
    CopyOut(lut, kLinAt + 0 * kLinCurveBytes, kLinCurveBytes);
}
void Zel_Defaults::GetLin_curve_lut_R(short* lut) const {
    CopyOut(lut, kLinAt + 1 * kLinCurveBytes, kLinCurveBytes);
}
void Zel_Defaults::GetLin_curve_lut_B(short* lut) const {
    CopyOut(lut, kLinAt + 2 * kLinCurveBytes, kLinCurveBytes);
}
void Zel_Defaults::GetLin_curve_lut_GB(short* lut) const {
    CopyOut(lut, kLinAt + 3 * kLinCurveBytes, kLinCurveBytes);
}

void Zel_Defaults::GetBnr(xo_css_m7_bnr_kernel_config* cfg) const {
    CopyOut(cfg, kBnrAt, kBnrBytes);
}
// Has no writer in the constructor, so the caller receives 32172 zero bytes.
void Zel_Defaults::GetShd(xo_css_m7_shd_kernel_config* cfg) const {
    CopyOut(cfg, kShdAt, kShdBytes);
}
void Zel_Defaults::GetDm(xo_css_m7_dm_kernel_config* cfg) const {
    CopyOut(cfg, kDmAt, kDmBytes);
}

void Zel_Defaults::GetCCM(ccm_public_config* cfg) const {
    CopyOut(cfg, kCcmAt, kCcmBytes);
}
void Zel_Defaults::GetGamma(gamma_corr_public_config* cfg) const {
    CopyOut(cfg, kGammaAt, kGammaBytes);
}
void Zel_Defaults::GetCsc(csc_public_config* cfg) const {
    CopyOut(cfg, kCscAt, kCscBytes);
}
void Zel_Defaults::GetCds(cds_public_config* cfg) const {
    CopyOut(cfg, kCdsAt, kCdsBytes);
}

void Zel_Defaults::GetChNrB0(yuvp1_chnr_public_config* cfg) const {
    CopyOut(cfg, kChNrB0At, kChNrBytes);
}
void Zel_Defaults::GetChNr(yuvp1_chnr_public_config* cfg) const {
    CopyOut(cfg, kChNrAt, kChNrBytes);
}
void Zel_Defaults::GetYeeNr(yuvp1_y_ee_nr_public_config* cfg) const {
    CopyOut(cfg, kYeeNrAt, kYeeNrBytes);
}
void Zel_Defaults::GetYDSP1(yuvp1_yds_public_config* cfg) const {
    CopyOut(cfg, kYdsP1At, kYdsBytes);
}
void Zel_Defaults::GetIefd(yuvp1_iefd_public_config* cfg) const {
    CopyOut(cfg, kIefdAt, kIefdBytes);
}

// The getters for one unit share its ConfigUnit, which supplies both offset and length. For kCu1
// the x getter copies two values, and the a and b getters one each.
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_x(short* x) const {
    CopyOut(x, kIefdAt + kCu1.XAt(), kCu1.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_a(short* a) const {
    CopyOut(a, kIefdAt + kCu1.AAt(), kCu1.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu1_b(short* b) const {
    CopyOut(b, kIefdAt + kCu1.BAt(), kCu1.BBytes());
}
// With six points, x needs room for six values, and a and b for five each.
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_x(short* x) const {
    CopyOut(x, kIefdAt + kCuEd.XAt(), kCuEd.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_a(short* a) const {
    CopyOut(a, kIefdAt + kCuEd.AAt(), kCuEd.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_ed_b(short* b) const {
    CopyOut(b, kIefdAt + kCuEd.BAt(), kCuEd.BBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_x(short* x) const {
    CopyOut(x, kIefdAt + kCu3.XAt(), kCu3.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_a(short* a) const {
    CopyOut(a, kIefdAt + kCu3.AAt(), kCu3.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu3_b(short* b) const {
    CopyOut(b, kIefdAt + kCu3.BAt(), kCu3.BBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_x(short* x) const {
    CopyOut(x, kIefdAt + kCu5.XAt(), kCu5.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_a(short* a) const {
    CopyOut(a, kIefdAt + kCu5.AAt(), kCu5.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu5_b(short* b) const {
    CopyOut(b, kIefdAt + kCu5.BAt(), kCu5.BBytes());
}
// A four-point unit: four x values, then three slopes and three intercepts through the two getters
// that follow.
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_x(short* x) const {
    CopyOut(x, kIefdAt + kCu6.XAt(), kCu6.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_a(short* a) const {
    CopyOut(a, kIefdAt + kCu6.AAt(), kCu6.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu6_b(short* b) const {
    CopyOut(b, kIefdAt + kCu6.BAt(), kCu6.BBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_x(short* x) const {
    CopyOut(x, kIefdAt + kCu7.XAt(), kCu7.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_a(short* a) const {
    CopyOut(a, kIefdAt + kCu7.AAt(), kCu7.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu7_b(short* b) const {
    CopyOut(b, kIefdAt + kCu7.BAt(), kCu7.BBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_x(short* x) const {
    CopyOut(x, kIefdAt + kCuUnsharp.XAt(), kCuUnsharp.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_a(short* a) const {
    CopyOut(a, kIefdAt + kCuUnsharp.AAt(), kCuUnsharp.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_unsharp_b(short* b) const {
    CopyOut(b, kIefdAt + kCuUnsharp.BAt(), kCuUnsharp.BBytes());
}
// Same shape as cu_ed, six points, but stored at 104 in the record.
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_x(short* x) const {
    CopyOut(x, kIefdAt + kCuRadial.XAt(), kCuRadial.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_a(short* a) const {
    CopyOut(a, kIefdAt + kCuRadial.AAt(), kCuRadial.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_radial_b(short* b) const {
    CopyOut(b, kIefdAt + kCuRadial.BAt(), kCuRadial.BBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_x(short* x) const {
    CopyOut(x, kIefdAt + kCuVssnlm.XAt(), kCuVssnlm.XBytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_a(short* a) const {
    CopyOut(a, kIefdAt + kCuVssnlm.AAt(), kCuVssnlm.ABytes());
}
void Zel_Defaults::GetYuvp1C0_iefd_cfg_units_cu_vssnlm_b(short* b) const {
    CopyOut(b, kIefdAt + kCuVssnlm.BAt(), kCuVssnlm.BBytes());
}

void Zel_Defaults::GetYTM(yuvp2_ytm_public_config* cfg) const {
    CopyOut(cfg, kYtmAt, kYtmBytes);
}
void Zel_Defaults::GetYDSP2(yuvp2_yds_public_config* cfg) const {
    CopyOut(cfg, kYdsP2At, kYdsBytes);
}
void Zel_Defaults::GetTcc(yuvp2_tcc_public_config* cfg) const {
    CopyOut(cfg, kTccAt, kTccBytes);
}
// Copies 16 elements of 8 bytes, so the destination is an array of 16, not a single element.
void Zel_Defaults::GetYuvp2_tcc_macc_table_entries(yuvp2_tcc_macc_elem_public_config* elems) const {
    CopyOut(elems, kTccAt + kTccMaccAt, kTccMaccBytes);
}
void Zel_Defaults::Getyuvp2_tcc_inv_y_lut_entries(unsigned short* lut) const {
    CopyOut(lut, kTccAt + kTccInvYAt, kTccInvYBytes);
}
void Zel_Defaults::GetYuvp2_tcc_gain_pcwl_entries(unsigned short* lut) const {
    CopyOut(lut, kTccAt + kTccGainAt, kTccGainBytes);
}
void Zel_Defaults::GetYuvp2_tcc_r_sqr_lut_entries(unsigned short* lut) const {
    CopyOut(lut, kTccAt + kTccRSqrAt, kTccRSqrBytes);
}

void Zel_Defaults::GetTnr3(xo_css_tnr3_kernel_config* cfg) const {
    CopyOut(cfg, kTnr3At, kTnr3Bytes);
}
void Zel_Defaults::GetTnr3_knee_y(unsigned int* knee) const {
    CopyOut(knee, kTnr3At + kTnr3KneeYAt, kTnr3KneeYBytes);
}
// Room for four values is needed here and in the u and v variants; all three return zeros by
// default.
void Zel_Defaults::GetTnr3_sigma_y(unsigned int* sigma) const {
    CopyOut(sigma, kTnr3At + kTnr3SigmaYAt, kTnr3SigmaBytes);
}
void Zel_Defaults::GetTnr3_sigma_u(unsigned int* sigma) const {
    CopyOut(sigma, kTnr3At + kTnr3SigmaUAt, kTnr3SigmaBytes);
}
void Zel_Defaults::GetTnr3_sigma_v(unsigned int* sigma) const {
    CopyOut(sigma, kTnr3At + kTnr3SigmaVAt, kTnr3SigmaBytes);
}

// Reads the stored four bytes in the host's byte order, which gives 240 on a little-endian
// machine.
unsigned int Zel_Defaults::GetDpc_dpc_grad_threshold() const {
    unsigned int v;
    CopyOut(&v, kDpcScalarsAt + 0, sizeof v);
    return v;
}
unsigned int Zel_Defaults::GetDpc_dpc_num_of_dp_gr() const {
    unsigned int v;
    CopyOut(&v, kDpcScalarsAt + 4, sizeof v);
    return v;
}
unsigned int Zel_Defaults::GetDpc_dpc_num_of_dp_bg() const {
    unsigned int v;
    CopyOut(&v, kDpcScalarsAt + 8, sizeof v);
    return v;
}
// The caller's array must hold the full 59136 bytes, even though the default defect count is 0 and
// the table is all zeros.
void Zel_Defaults::GetDpc_dpc_lut_gr_elems(dpc_public_lut_elem* elems) const {
    CopyOut(elems, kDpcLutGrAt, kDpcLutBytes);
}
void Zel_Defaults::GetDpc_dpc_lut_bg_elems(dpc_public_lut_elem* elems) const {
    CopyOut(elems, kDpcLutBgAt, kDpcLutBytes);
}

void Zel_Defaults::GetAwb(xo_css_m7_awb_kernel_config* cfg) const {
    CopyOut(cfg, kAwbAt, kAwbBytes);
}
void Zel_Defaults::GetAwbFr(xo_css_m7_awb_fr_kernel_config* cfg) const {
    CopyOut(cfg, kAwbFrAt, kAwbFrBytes);
}
void Zel_Defaults::GetAf(xo_css_m7_af_kernel_config* cfg) const {
    CopyOut(cfg, kAfAt, kAfBytes);
}
void Zel_Defaults::GetAe(xo_css_m7_ae_kernel_config* cfg) const {
    CopyOut(cfg, kAeAt, kAeBytes);
}

void Zel_Defaults::GetAnr(xo_css_m7_anr_kernel_config* cfg) const {
    CopyOut(cfg, kAnrAt, kAnrBytes);
}
// Fills 64 values, row by row.
void Zel_Defaults::GetAnr_stitch_pyramid_reg(short* pyramid) const {
    CopyOut(pyramid, kAnrAt + kAnrPyramidAt, kAnrPyramidBytes);
}
// This getter and the eleven after it differ only in plane and colour; each copies 16 values, all
// zero by default.
void Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_GR(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(0, kGR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_R(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(0, kR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_B(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(0, kB), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_0_color_reg_w_GB(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(0, kGB), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_GR(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(1, kGR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_R(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(1, kR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_B(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(1, kB), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_1_color_reg_w_GB(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(1, kGB), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_GR(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(2, kGR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_R(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(2, kR), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_B(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(2, kB), kAnrWeightsBytes);
}
void Zel_Defaults::GetAnr_transform_plane_2_color_reg_w_GB(short* w) const {
    CopyOut(w, kAnrAt + AnrWeightsAt(2, kGB), kAnrWeightsBytes);
}

void Zel_Defaults::GetXnr3(xo_css_xnr3_config* cfg) const {
    CopyOut(cfg, kXnr3At, kXnr3Bytes);
}

#if VELMOZEL_VEK
void Zel_Defaults::GetRGBIR(xo_css_m7_rgbir_kernel_config* cfg) const {
    CopyOut(cfg, kRgbirAt, kRgbirBytes);
}
// Reads its own allocation directly, because CopyOut works only on offsets into the main block.
void Zel_Defaults::GetVHDR(xo_vhdr_config* cfg) const {
    std::memcpy(cfg, vhdr_block_.get(), kVhdrBytes);
}
#endif
