// SPDX-License-Identifier: Apache-2.0
#pragma once

// The CPF tuning record and its in-memory model.
//
// A CPF record body is relocated in place: every 64-bit offset (from the start of the body, 0 = absent) is
// replaced by a pointer. All structures are packed and little-endian, with the exact sizes asserted below.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "velmozel/export.h"

// Element i of an array of T that may start at any byte position (tuning arrays follow packed records).
template <class T>
inline T LoadUnaligned(const void* p, long long i) {
    T v;
    std::memcpy(&v, static_cast<const char*>(p) + i * static_cast<long long>(sizeof(T)), sizeof(T));
    return v;
}

// A stored 64-bit offset that becomes a pointer once its record is relocated.
template <class T>
struct RelocRef {
    uint64_t value;

    T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(value)); }
    explicit operator bool() const { return value != 0; }
    T* operator->() const { return get(); }
    // Element i of a table of packed records. Arrays of numbers may be unaligned: read them with
    // LoadUnaligned.
    template <class U = T>
    U& operator[](long i) const {
        return get()[i];
    }
    // base + offset for a non-zero offset; 0 stays null.
    void Relocate(char* base) {
        if (value != 0) value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(base) + value);
    }
} __attribute__((packed));

#pragma pack(push, 1)

// One interpolation axis (49 bytes).
struct ISPGage {
    int32_t id;
    int32_t gage_type;
    int32_t node_type;  // NodeType of the node values
    RelocRef<char> ref_12;
    RelocRef<char> ref_20;
    uint8_t node_count;
    uint8_t reserved_29[4];
    RelocRef<const unsigned char> nodes;  // node_count values of 4 bytes, ascending
    int32_t interpolation;                // INTERPOLATION_TYPE along this axis
    uint8_t reserved_45[4];

    // Relocates the offsets at 12, 20 and 33.
    void Relocate(char* base);
};

// One interpolation grid (13 bytes).
struct ISPDomain {
    int32_t id;
    uint8_t gage_count;
    RelocRef<const int8_t> gage_ids;  // outer axis first

    void Relocate(char* base);
};

// One tuned parameter (60 bytes).
struct RecordParam {
    int32_t param_id;
    int32_t type;       // Type of the stored elements
    int32_t precision;  // Precision of the stored elements
    int32_t domain_id;
    RelocRef<char> ref_16;
    RelocRef<char> ref_24;
    uint8_t reserved_32[4];
    int32_t shape_rank;
    RelocRef<const int32_t> shape;
    uint8_t reserved_48[4];
    RelocRef<const void> data;

    // Relocates the offsets at 40 (shape), 16, 24 and 52 (data).
    void Relocate(char* base);
};

// The tuning of one kernel block (16 bytes).
struct ISPRecord {
    int32_t block_id;
    int32_t param_count;
    RelocRef<const RecordParam> params;

    // Relocates every parameter, then `params` (nothing when `params` is absent).
    void Relocate(char* base);
};

// Domain table entry (16 bytes): relocated on load, not consulted otherwise.
struct DomainsTable {
    int32_t reserved_0;
    int32_t cleared;  // set to 0 on load
    RelocRef<char> ref;

    void Relocate(char* base);
};

// Parameters-in-domain entry (16 bytes); no table refers to it.
struct ParamsInDomain {
    uint8_t reserved[8];
    RelocRef<char> ref;

    void Relocate(char* base);
};

// One tuning section (77 bytes).
struct ISP {
    uint8_t reserved[29];
    int32_t gage_count;
    RelocRef<const ISPGage> gages;
    int32_t domain_count;
    RelocRef<const ISPDomain> domains;
    int32_t record_count;
    RelocRef<const ISPRecord> records;
    int32_t table_count;
    RelocRef<DomainsTable> tables;

    // Relocates the gage, domain, record and domain tables and everything they reference.
    void Relocate(char* base);
};

// CPF record body (16 bytes): one section per frame-use index.
struct CPFF {
    RelocRef<const ISP> isp[2];

    // Relocates both sections; a section referenced by both frame uses is relocated once.
    void Relocate(char* base);
};

#pragma pack(pop)

static_assert(sizeof(RelocRef<char>) == 8, "offsets are 64-bit");
static_assert(sizeof(ISPGage) == 49 && offsetof(ISPGage, gage_type) == 4 &&
                  offsetof(ISPGage, node_type) == 8 && offsetof(ISPGage, ref_12) == 12 &&
                  offsetof(ISPGage, ref_20) == 20 && offsetof(ISPGage, node_count) == 28 &&
                  offsetof(ISPGage, nodes) == 33 && offsetof(ISPGage, interpolation) == 41,
              "ISPGage layout");
static_assert(sizeof(ISPDomain) == 13 && offsetof(ISPDomain, gage_count) == 4 &&
                  offsetof(ISPDomain, gage_ids) == 5,
              "ISPDomain layout");
static_assert(sizeof(RecordParam) == 60 && offsetof(RecordParam, type) == 4 &&
                  offsetof(RecordParam, precision) == 8 && offsetof(RecordParam, domain_id) == 12 &&
                  offsetof(RecordParam, ref_16) == 16 && offsetof(RecordParam, ref_24) == 24 &&
                  offsetof(RecordParam, shape_rank) == 36 && offsetof(RecordParam, shape) == 40 &&
                  offsetof(RecordParam, data) == 52,
              "RecordParam layout");
static_assert(sizeof(ISPRecord) == 16 && offsetof(ISPRecord, param_count) == 4 &&
                  offsetof(ISPRecord, params) == 8,
              "ISPRecord layout");
static_assert(sizeof(DomainsTable) == 16 && offsetof(DomainsTable, cleared) == 4 &&
                  offsetof(DomainsTable, ref) == 8,
              "DomainsTable layout");
static_assert(sizeof(ParamsInDomain) == 16 && offsetof(ParamsInDomain, ref) == 8, "ParamsInDomain layout");
static_assert(sizeof(ISP) == 77 && offsetof(ISP, gage_count) == 29 && offsetof(ISP, gages) == 33 &&
                  offsetof(ISP, domain_count) == 41 && offsetof(ISP, domains) == 45 &&
                  offsetof(ISP, record_count) == 53 && offsetof(ISP, records) == 57 &&
                  offsetof(ISP, table_count) == 65 && offsetof(ISP, tables) == 69,
              "ISP layout");
static_assert(sizeof(CPFF) == 16, "CPFF layout");

// What a gage measures: the runtime input its value is read from, or a constant.
enum class GageSource {
    kAnalogGain,         // exposure.analog_gain; 1.0 without exposure
    kColourTemperature,  // awb_results.color_temperature; 6500 without white-balance results
    kExposureTime,       // exposure.exposure_time; 1.0 without exposure
    kTotalGain,          // exposure.analog_gain x digital_gain; 1.0 without exposure
    kConstant,           // GageType::constant whatever the frame
};

// One gage type (ISPGage::gage_type): what it measures and how it is named.
struct GageType {
    int code;
    GageSource source;
    float constant;     // the value of a kConstant gage
    const char* name;   // the name a tuning description gives it; null for a type written as its number
    const char* label;  // what it measures, with its unit, for people
};

// Every gage type with a value, in code order. A gage of any other type measures nothing: its value is
// left as it was (0.0 for a fresh evaluation).
inline constexpr GageType kGageTypes[] = {
    {0, GageSource::kAnalogGain, 0.0f, "analog_gain", "analog gain (x)"},
    {1, GageSource::kColourTemperature, 0.0f, "color_temperature", "colour temperature (K)"},
    {2, GageSource::kConstant, 1.0f, nullptr, "constant 1"},
    {3, GageSource::kExposureTime, 0.0f, "exposure_time", "exposure time (sensor units)"},
    {4, GageSource::kConstant, 1.0f, nullptr, "constant 1"},
    {5, GageSource::kConstant, 32.0f, nullptr, "constant 32"},
    {6, GageSource::kTotalGain, 0.0f, "total_gain", "total gain (x)"},
};
inline constexpr int kGageTypeCount = static_cast<int>(sizeof(kGageTypes) / sizeof(kGageTypes[0]));

// The row of gage type `code`, or null for a type that measures nothing.
constexpr GageType const* GageTypeOf(int code) {
    return code >= 0 && code < kGageTypeCount ? &kGageTypes[code] : nullptr;
}

namespace gage_type_checks {
constexpr bool RowsInCodeOrder() {
    for (int i = 0; i < kGageTypeCount; ++i)
        if (kGageTypes[i].code != i) return false;
    return true;
}
static_assert(RowsInCodeOrder(), "kGageTypes is indexed by code");
}  // namespace gage_type_checks

// Block ids of the kernel records inside a tuning section.
enum Blocks : int32_t {
    Blocks_DPC = 3,
    Blocks_LIN = 10,
    Blocks_AWB = 12,
    Blocks_AF = 13,
    Blocks_BNR = 17,
    Blocks_ANR = 18,
    Blocks_DM = 19,
    Blocks_CSC = 22,  // the AE statistics weights are read from the same record
    Blocks_YEENR = 25,
    Blocks_CHNR = 27,
    Blocks_XNR3 = 28,
    Blocks_TCC = 32,
    Blocks_TNR3 = 34,
    Blocks_AWB_FR = 37,
    Blocks_IEFD = 38,
    Blocks_VHDR = 40,
};

// Container layout.
constexpr int kContainerHeaderSize = 24;
constexpr int kRecordHeaderSize = 8;
constexpr uint16_t kCpfRecordId = 513;
constexpr uint16_t kUll2RecordId = 715;

// base + offset.
VELMOZEL_API char* GET_PTR(char* base, long long offset);

// Elements per node of a parameter: the product of its `shape_rank` sizes, 1 when `shape_rank` < 1. A size
// below 1 gives 0 (nothing to evaluate); products beyond any record that fits in a blob saturate at 2^40.
// `shape` may sit at any byte position.
long long ShapeElementCount(int32_t shape_rank, const void* shape);

// Relocates a CPF record body in place, with the body itself as the base of every offset, and returns it as a
// CPFF. A section referenced by both frame uses is relocated once. The base is passed down explicitly, so
// records may be read on several threads at once. The body must have passed ValidateCpfRecord: a body is
// relocated exactly once.
VELMOZEL_API CPFF* ReadCpff(char* body);
