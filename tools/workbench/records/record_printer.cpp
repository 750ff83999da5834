// SPDX-License-Identifier: Apache-2.0
#include "records/record_printer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/kernel_table.h"
#include "io/json_float.h"

namespace velmozel::workbench {

using velmozel::ElemSize;
using velmozel::ElemType;
using velmozel::FieldLayout;
using velmozel::RecordLayout;
using OJson = nlohmann::ordered_json;

namespace {

template <class T>
T Load(const unsigned char* p) {
    T v;
    // The copy makes any byte offset in a record readable, whatever the alignment of T.
    std::memcpy(&v, p, sizeof(T));
    return v;
}

double ElementAsDouble(const FieldLayout& field, const unsigned char* p) {
    switch (field.type) {
        case ElemType::u8:
            return Load<uint8_t>(p);
        case ElemType::s8:
            return Load<int8_t>(p);
        case ElemType::u16:
            return Load<uint16_t>(p);
        case ElemType::s16:
            return Load<int16_t>(p);
        case ElemType::u32:
            return Load<uint32_t>(p);
        case ElemType::s32:
            return Load<int32_t>(p);
        case ElemType::f32:
            return Load<float>(p);
    }
    return 0.0;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", v);
    return text;
}

}  // namespace

uint32_t Checksum(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t h = 2166136261u;
    // The product wraps modulo 2^32, which unsigned arithmetic defines. With `size` 0 the starting
    // value comes back unchanged.
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

double FieldElementAsDouble(const FieldLayout& field, const void* record, size_t i) {
    // `i` is not checked against `field.count`; the caller must keep it below.
    return ElementAsDouble(
        field, static_cast<const unsigned char*>(record) + field.offset + i * ElemSize(field.type));
}

OJson FieldElement(const FieldLayout& field, const void* record, size_t i) {
    const auto* p = static_cast<const unsigned char*>(record) + field.offset + i * ElemSize(field.type);
    // Floats are converted straight from the stored 32-bit value. Integers are cast back from the
    // double below, so that JSON shows 16 and not 16.0.
    if (field.type == ElemType::f32) return FloatToJson(Load<float>(p));
    // Every integer element type is exact in a double.
    return static_cast<int64_t>(ElementAsDouble(field, p));
}

OJson RecordToJson(const RecordLayout& layout, const void* record, bool full) {
    OJson out = OJson::object();
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (size_t f = 0; f < layout.field_count; ++f) {
        const FieldLayout& field = layout.fields[f];
        // A field of one element becomes a bare value, not an array of one.
        if (field.count == 1) {
            out[field.name] = FieldElement(field, record, 0);
            continue;
        }
        // The limit is inclusive: 16 elements are still listed in full, 17 become a summary.
        if (full || field.count <= kLongTable) {
            OJson values = OJson::array();
            for (size_t i = 0; i < field.count; ++i) values.push_back(FieldElement(field, record, i));
            out[field.name] = std::move(values);
            continue;
        }
        const size_t width = ElemSize(field.type);
        double lo = 0.0;
        double hi = 0.0;
        for (size_t i = 0; i < field.count; ++i) {
            const double v = ElementAsDouble(field, bytes + field.offset + i * width);
            // The first element seeds both bounds, so the initial zeros never show: values from 5
            // to 9 give a minimum of 5, not 0.
            if (i == 0 || v < lo) lo = v;
            if (i == 0 || v > hi) hi = v;
        }
        OJson head = OJson::array();
        // Eight elements are there without a check, since only fields of more than kLongTable
        // reach this point.
        for (size_t i = 0; i < 8; ++i) head.push_back(FieldElement(field, record, i));
        OJson summary = OJson::object();
        summary["length"] = field.count;
        // The bounds were floats before they were widened, so narrowing them again loses nothing.
        if (field.type == ElemType::f32) {
            summary["min"] = FloatToJson(static_cast<float>(lo));
            summary["max"] = FloatToJson(static_cast<float>(hi));
        } else {
            summary["min"] = static_cast<int64_t>(lo);
            summary["max"] = static_cast<int64_t>(hi);
        }
        summary["head"] = std::move(head);
        // The checksum covers the whole field, so a change beyond the head that leaves the bounds
        // alone still shows in the summary.
        summary["checksum"] = Hex(Checksum(bytes + field.offset, field.count * width));
        out[field.name] = std::move(summary);
    }
    return out;
}

std::vector<std::string> FieldChanges(const RecordLayout& layout, const void* before, const void* after) {
    std::vector<std::string> changes;
    const auto* a = static_cast<const unsigned char*>(before);
    const auto* b = static_cast<const unsigned char*>(after);
    for (size_t f = 0; f < layout.field_count; ++f) {
        const FieldLayout& field = layout.fields[f];
        const size_t width = ElemSize(field.type);
        // Bytes are compared, not values: 0.0 and -0.0 count as different. Bytes that belong to no
        // field are not looked at.
        if (std::memcmp(a + field.offset, b + field.offset, field.count * width) == 0) continue;
        if (field.count == 1) {
            changes.push_back(std::string(field.name) + " " + FieldElement(field, before, 0).dump() + " -> " +
                              FieldElement(field, after, 0).dump());
            continue;
        }
        // Nine is enough to show a 3 x 3 matrix with all its values before and after.
        if (field.count <= 9) {
            OJson x = OJson::array();
            OJson y = OJson::array();
            for (size_t i = 0; i < field.count; ++i) {
                x.push_back(FieldElement(field, before, i));
                y.push_back(FieldElement(field, after, i));
            }
            changes.push_back(std::string(field.name) + " " + x.dump() + " -> " + y.dump());
            continue;
        }
        // Counted per element by the same byte comparison, so a field that got this far reports at
        // least 1.
        size_t changed = 0;
        for (size_t i = 0; i < field.count; ++i)
            changed +=
                std::memcmp(a + field.offset + i * width, b + field.offset + i * width, width) != 0 ? 1 : 0;
        changes.push_back(std::string(field.name) + ": " + std::to_string(changed) + " of " +
                          std::to_string(field.count) + " values changed");
    }
    return changes;
}

const void* SlotRecord(const zel_output& out, const xo_cp_output& cp, const RecordLayout& layout) {
    const KernelRecord* row = FindKernelRecord(layout.slot);
    // Null covers two cases alike: a slot with no row in the kernel table, and a slot whose record
    // was not published.
    return row != nullptr ? Published(*row, out, cp) : nullptr;
}

OJson OutputToJson(const zel_output& out, const xo_cp_output& cp, bool full) {
    OJson j = OJson::object();
    for (const RecordLayout& layout : velmozel::AllRecordLayouts()) {
        const void* record = SlotRecord(out, cp, layout);
        // The explicit OJson(nullptr) gives both branches one type. The slot stays in the object
        // with a null value, so a reader sees each slot name whether or not it has a record.
        j[layout.slot] = record == nullptr ? OJson(nullptr) : RecordToJson(layout, record, full);
    }
    return j;
}

std::string OutputSummary(const zel_output& out, const xo_cp_output& cp) {
    std::string text;
    char line[128];
    for (const RecordLayout& layout : velmozel::AllRecordLayouts()) {
        const void* record = SlotRecord(out, cp, layout);
        if (record == nullptr) {
            // The name is padded to nine columns in both forms, so the lines align.
            std::snprintf(line, sizeof(line), "  %-9s null\n", layout.slot);
        } else {
            // The checksum runs over `layout.size` bytes of the record, including those that no
            // field covers. Two records may therefore differ here while FieldChanges finds
            // nothing.
            std::snprintf(line, sizeof(line), "  %-9s present  %6zu bytes  checksum %08x\n", layout.slot,
                          layout.size, Checksum(record, layout.size));
        }
        text += line;
    }
    return text;
}

}  // namespace velmozel::workbench
