// SPDX-License-Identifier: Apache-2.0
#include "engine/runtime_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Table {
    const char* record;
    RuntimeFields fields;
    size_t size;
};

// Every byte of a runtime record that holds only numbers is in one field of its table (a field added to the
// record but not to the table leaves a gap); the tables of the other records stay inside them.
TEST(RuntimeFields, TablesCoverTheirRecords) {
    const Table kPlain[] = {
        {"sensor_frame_params", RuntimeFieldsOf<sensor_frame_params>(), sizeof(sensor_frame_params)},
        {"stream_resolution", RuntimeFieldsOf<stream_resolution>(), sizeof(stream_resolution)},
        {"aux_input_params", RuntimeFieldsOf<aux_input_params>(), sizeof(aux_input_params)},
        {"exposure_params", RuntimeFieldsOf<exposure_params>(), sizeof(exposure_params)},
        {"xo_ume_awb_results", RuntimeFieldsOf<xo_ume_awb_results>(), sizeof(xo_ume_awb_results)},
        {"xo_rectangle", RuntimeFieldsOf<xo_rectangle>(), sizeof(xo_rectangle)},
    };
    const Table kPartial[] = {
        {"color_params", RuntimeFieldsOf<color_params>(), sizeof(color_params)},
        {"OrlaZelRuntimeParams", RuntimeFieldsOf<OrlaZelRuntimeParams>(), sizeof(OrlaZelRuntimeParams)},
    };
    auto covered = [](const Table& t) {
        std::vector<int> bytes(t.size, 0);
        std::set<std::string> names;
        for (const RuntimeField& f : t.fields) {
            EXPECT_TRUE(names.insert(f.name).second) << t.record << "." << f.name << " twice";
            const size_t end = f.offset + f.count * velmozel::ElemSize(f.type);
            EXPECT_LE(end, t.size) << t.record << "." << f.name;
            for (size_t b = f.offset; b < end && b < t.size; ++b) ++bytes[b];
        }
        return bytes;
    };
    for (const Table& t : kPlain) {
        const std::vector<int> bytes = covered(t);
        size_t uncovered = 0;
        for (size_t b = 0; b < bytes.size(); ++b) {
            EXPECT_LE(bytes[b], 1) << t.record << " byte " << b << " in two fields";
            uncovered += bytes[b] == 0 ? 1 : 0;
        }
        // Only alignment padding is left out: less than one word per field.
        EXPECT_LT(uncovered, 4 * t.fields.count) << t.record;
    }
    for (const Table& t : kPartial) covered(t);
}

// Byte for byte the same, or the same float values: +0 and -0 compare equal as scalars.
TEST(RuntimeFields, SameDumpedFields) {
    exposure_params a{100, 2.0f, 1.0f, 0, 0, 0, 0};
    exposure_params b = a;
    EXPECT_TRUE(SameDumpedFields(RuntimeFieldsOf<exposure_params>(), &a, &b));
    b.aux_2 = 1;
    EXPECT_FALSE(SameDumpedFields(RuntimeFieldsOf<exposure_params>(), &a, &b));
    b = a;
    a.digital_gain = 0.0f;
    b.digital_gain = -0.0f;
    EXPECT_TRUE(SameDumpedFields(RuntimeFieldsOf<exposure_params>(), &a, &b));

    color_params c{};
    color_params d{};
    d.aux_0 = 7;  // not dumped
    EXPECT_TRUE(SameDumpedFields(RuntimeFieldsOf<color_params>(), &c, &d));
    d.black_level.channel[2] = 1.0f;
    EXPECT_FALSE(SameDumpedFields(RuntimeFieldsOf<color_params>(), &c, &d));
}

}  // namespace
