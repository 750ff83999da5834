// SPDX-License-Identifier: Apache-2.0
#pragma once

// Random engine inputs for property tests: runtime records with every input record and array present or
// absent (arrays always as large as their record says, or null), sizes from tiny to the largest the fields
// hold, and floats that are often NaN, infinite, zero, negative or huge; and random tuning containers that
// the validator accepts, with parameters of every kernel block over random gages.
//
// Everything is drawn from a caller's std::mt19937, so a fixed seed gives the same inputs on every machine.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel {
namespace testing {

// Turns the caller's generator into engine inputs in three layers. RandomDraw mixes plain ranges
// with edge values, and both RandomFrame and RandomTuning draw through it. RandomFrame fills its
// records first and decides separately whether the runtime record points to them, so later steps
// can use sizes from a record that stays unreachable. RandomTuning builds from gages to domains to
// parameters, because the amount of data a parameter needs follows from the node counts of its
// domain. Adding, removing or reordering a draw changes what a given seed produces from that point
// on.
class RandomDraw {
  public:
    // Keeps a reference, not a copy, so draws advance the caller's generator, which must outlive
    // this object.
    explicit RandomDraw(std::mt19937& rng) : rng_(rng) {}

    // Uniform in [lo, hi].
    long long Int(long long lo, long long hi) {
        // Both ends are included and lo must not exceed hi. The distribution is built afresh for
        // each call, so no state is kept here besides the generator.
        return std::uniform_int_distribution<long long>(lo, hi)(rng_);
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // Entries are equally likely, so a value listed twice comes up twice as often; callers use
    // this to set weights. The vector must not be empty, since the index range would then be 0 to
    // -1. The result refers into the vector, so with a temporary vector it has to be copied within
    // the same expression, as the callers here do.
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Int(0, static_cast<long long>(v.size()) - 1))];
    }

    // A float in [lo, hi], or with probability `special` a value no caller should send.
    float Float(float lo, float hi, double special = 0.15) {
        // Passing 0.0 for `special` keeps the result an ordinary number from the range, and 1.0
        // makes it an entry of the list below, whatever lo and hi are.
        if (Chance(special)) {
            const float inf = std::numeric_limits<float>::infinity();
            static const std::vector<float> odd = {std::numeric_limits<float>::quiet_NaN(),
                                                   inf,
                                                   -inf,
                                                   0.0f,
                                                   -0.0f,
                                                   -1.0f,
                                                   1e30f,
                                                   -1e30f,
                                                   std::numeric_limits<float>::max(),
                                                   std::numeric_limits<float>::denorm_min(),
                                                   65536.0f,
                                                   4.5e9f};
            return Pick(odd);
        }
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }

    // A picture size: often one that sits on a limit of some block, sometimes anything the field holds.
    uint16_t Size() {
        static const std::vector<int> edges = {
            0,    1,    2,    3,    7,    8,    9,    15,   16,   17,   31,   100,   127,  128,
            133,  148,  149,  150,  640,  1023, 1024, 1025, 1080, 1154, 1535, 1536,  1920, 2047,
            2048, 2049, 2050, 3843, 3844, 4096, 5139, 5140, 5141, 8191, 8192, 16384, 65535};
        // Half of the draws take an edge value, a quarter stay within 0 to 4200 and a quarter span
        // the whole 16-bit field.
        switch (Int(0, 3)) {
            case 0:
            case 1:
                return static_cast<uint16_t>(Pick(edges));
            case 2:
                return static_cast<uint16_t>(Int(0, 4200));
            default:
                return static_cast<uint16_t>(Int(0, 65535));
        }
    }

    // A 32-bit value biased towards 0, small values and the limits.
    int32_t Word() {
        switch (Int(0, 3)) {
            case 0:
                return static_cast<int32_t>(Int(0, 16));
            case 1:
                return static_cast<int32_t>(Int(-70000, 70000));
            case 2:
                // Returned by value, so the number is copied out before the temporary vector goes
                // away.
                return Pick(std::vector<int32_t>{std::numeric_limits<int32_t>::min(), -1, 0, 1,
                                                 std::numeric_limits<int32_t>::max()});
            default:
                return static_cast<int32_t>(
                    Int(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
    }

  private:
    std::mt19937& rng_;
};

// A runtime record whose input records and arrays live in this object; not copyable, since the record points
// into it.
class RandomFrame {
  public:
    // The default member initializers have run before this body, so a pointer that is not set
    // below stays null and a value that is not drawn stays zero. The generator is used only during
    // construction. The finished object must stay alive for as long as `rt` is in use.
    explicit RandomFrame(std::mt19937& rng) {
        RandomDraw d(rng);
        rt.frame_id = d.Int(-5, 1000000);
        // 0 and 1 have twice the weight of the other values, and -1 and 9 are mixed in to exercise
        // uses outside 0 to 3.
        rt.frame_use = static_cast<xo_ume_frame_use>(d.Pick(std::vector<int>{0, 1, 2, 3, 1, 0, -1, 9}));
        // RandomTuning makes at most two CPF records, so 2 and -1 select none of them, while 0 is
        // drawn two times in five.
        rt.tuning_index = static_cast<int32_t>(d.Pick(std::vector<int>{0, 0, 1, 2, -1}));

        resolution.output_width = d.Size();
        resolution.output_height = d.Size();
        resolution.output_padding = static_cast<uint16_t>(d.Chance(0.8) ? d.Int(0, 64) : d.Int(0, 65535));
        // Copying the output size half of the time makes equal input and output sizes common; two
        // independent draws would seldom match.
        resolution.input_width = d.Chance(0.5) ? resolution.output_width : d.Size();
        resolution.input_height = d.Chance(0.5) ? resolution.output_height : d.Size();
        resolution.input_left = static_cast<uint16_t>(d.Chance(0.7) ? d.Int(0, 32) : d.Int(0, 65535));
        resolution.input_top = static_cast<uint16_t>(d.Chance(0.7) ? d.Int(0, 32) : d.Int(0, 65535));
        // The record keeps its drawn values even when it is not linked here; the static defects
        // below still compute with them.
        if (d.Chance(0.9)) rt.resolution = &resolution;

        frame_params.crop_offset_x = static_cast<uint16_t>(d.Chance(0.7) ? d.Int(0, 32) : d.Int(0, 65535));
        frame_params.crop_offset_y = static_cast<uint16_t>(d.Chance(0.7) ? d.Int(0, 32) : d.Int(0, 65535));
        frame_params.cropped_width = d.Size();
        frame_params.cropped_height = d.Size();
        // One draw decides for all four numbers, so a frame either has 1/1 in both directions or
        // gets four independent values. A denominator from 0 to 4 is zero about one time in five.
        const bool unscaled = d.Chance(0.6);
        frame_params.h_scaling_num = static_cast<uint8_t>(unscaled ? 1 : d.Int(0, 255));
        frame_params.h_scaling_den = static_cast<uint8_t>(unscaled ? 1 : d.Int(0, 4));
        frame_params.v_scaling_num = static_cast<uint8_t>(unscaled ? 1 : d.Int(0, 255));
        frame_params.v_scaling_den = static_cast<uint8_t>(unscaled ? 1 : d.Int(0, 4));
        if (d.Chance(0.85)) rt.frame_params = &frame_params;

        // `aux` is linked without any draw of its own, so its fields are all zero.
        if (d.Chance(0.2)) rt.aux_input = &aux;

        exposure.exposure_time = d.Word();
        exposure.analog_gain = d.Float(0.0f, 16.0f);
        exposure.digital_gain = d.Float(0.0f, 4.0f);
        if (d.Chance(0.85)) rt.exposure = &exposure;

        ae_grid.width = static_cast<uint16_t>(d.Chance(0.8) ? d.Int(0, 40) : d.Int(0, 300));
        ae_grid.height = static_cast<uint16_t>(d.Chance(0.8) ? d.Int(0, 30) : d.Int(0, 300));
        if (d.Chance(0.8)) {
            // The width is widened to size_t before the multiplication, so the product is computed
            // in that type. The largest grid is 300 x 300, or 90000 weights. The vector is not
            // resized again, which keeps the pointer taken below valid.
            ae_weights.resize(size_t{ae_grid.width} * ae_grid.height);
            for (uint8_t& w : ae_weights) w = static_cast<uint8_t>(d.Int(0, 255));
            ae_grid.weights = ae_weights.data();
        }
        if (d.Chance(0.6)) rt.ae_weight_grid = &ae_grid;

        awb.r_per_g = d.Float(0.0f, 4.0f);
        awb.b_per_g = d.Float(0.0f, 4.0f);
        // A negative Word wraps around in the unsigned field: -1 becomes 4294967295.
        awb.color_temperature = static_cast<uint32_t>(d.Chance(0.8) ? d.Int(1500, 12000) : d.Word());
        awb.saturation_offset = d.Float(-2.0f, 2.0f);
        if (d.Chance(0.85)) rt.awb_results = &awb;

        FillCurve(d, gamma, curves.gamma_lut, curves.gamma_lut_size);
        FillCurve(d, tone_map, curves.tone_map_lut, curves.tone_map_lut_size);
        // The curves are filled before this choice, so a linked record can still hold a null array
        // for one curve or both.
        if (d.Chance(0.7)) rt.tone_curves = &curves;

        for (auto& row : color.color_matrix)
            for (float& v : row) v = d.Float(-2.0f, 2.0f);
        for (float& v : color.black_level.channel) v = d.Float(0.0f, 512.0f);
        color.saturation_factor = d.Float(0.0f, 3.0f);
        color.effect_threshold = d.Float(0.0f, 1.0f);
        // About one time in five the size is any Word, and a negative one wraps to a huge unsigned
        // value. The limit of 64 below keeps such sizes from being allocated.
        ir.width = static_cast<uint32_t>(d.Chance(0.8) ? d.Int(0, 20) : d.Word());
        ir.height = static_cast<uint32_t>(d.Chance(0.8) ? d.Int(0, 12) : d.Word());
        // Each map is as large as the record says, or null (always null when the record claims a huge map).
        const bool small_maps = ir.width <= 64 && ir.height <= 64;
        // Addresses of the record's three pointer fields, so that the loop can set them by index.
        const uint16_t** maps[3] = {&ir.map_0, &ir.map_1, &ir.map_2};
        for (int k = 0; k < 3; ++k) {
            if (!small_maps || d.Chance(0.1)) continue;
            // The extra element keeps the vector from being empty, so a map with a zero side still
            // has a non-null array. With the limit of 64 on each side, a map holds at most 64 * 64
            // + 1 = 4097 values.
            ir_maps[k].resize(size_t{ir.width} * ir.height + 1);
            for (uint16_t& v : ir_maps[k]) v = static_cast<uint16_t>(d.Int(0, 65535));
            *maps[k] = ir_maps[k].data();
        }
        // The weights hang off the colour record, so they reach the engine only if the next line
        // links that record too: about 0.5 * 0.85, or 42 percent of frames.
        if (d.Chance(0.5)) color.ir_weight = &ir;
        if (d.Chance(0.85)) rt.color_params = &color;

        shading.grid_width = static_cast<uint16_t>(d.Chance(0.8) ? d.Int(0, 80) : d.Int(0, 300));
        shading.grid_height = static_cast<uint16_t>(d.Chance(0.8) ? d.Int(0, 60) : d.Int(0, 300));
        shading.grid_update = static_cast<uint8_t>(d.Int(0, 1));
        // The four grids share one upper limit, so the gains of a frame have a similar scale
        // across its channels.
        const float top = d.Pick(std::vector<float>{2.0f, 4.0f, 8.0f, 30.0f});
        for (int k = 0; k < 4; ++k) {
            // A skipped grid keeps its null pointer while the other grids of the same record may
            // be present.
            if (d.Chance(0.1)) continue;
            grids[k].resize(size_t{shading.grid_width} * shading.grid_height);
            // The special rate is lowered from 0.15 to 0.02 because it applies to each sample. An
            // 80 x 60 grid still gets about 96 odd values, but most of its surface stays
            // plausible.
            for (float& v : grids[k]) v = d.Float(0.5f, top, 0.02);
            shading.grid[k] = grids[k].data();
        }
        if (d.Chance(0.7)) rt.shading_params = &shading;

        rt.aux_value = static_cast<uint32_t>(d.Word());
        rt.manual_brightness = static_cast<int8_t>(d.Int(-128, 127));
        rt.manual_contrast = static_cast<int8_t>(d.Int(-128, 127));
        rt.manual_hue = static_cast<int8_t>(d.Int(-128, 127));
        rt.manual_saturation = static_cast<int8_t>(d.Int(-128, 127));
        rt.manual_sharpness = static_cast<int8_t>(d.Int(-128, 127));
        // Half of the frames have no effect bits set; the others take any bit pattern that Word
        // yields.
        rt.effects = d.Chance(0.5) ? 0u : static_cast<uint32_t>(d.Word());

        // The four edges are drawn independently, so the rectangle may be empty or inverted, with
        // left beyond right or top beyond bottom.
        focus.left = d.Chance(0.7) ? static_cast<int32_t>(d.Int(0, 8191)) : d.Word();
        focus.top = d.Chance(0.7) ? static_cast<int32_t>(d.Int(0, 8191)) : d.Word();
        focus.right = d.Chance(0.7) ? static_cast<int32_t>(d.Int(0, 8191)) : d.Word();
        focus.bottom = d.Chance(0.7) ? static_cast<int32_t>(d.Int(0, 8191)) : d.Word();
        if (d.Chance(0.5)) rt.focus_rect = &focus;

        // Static defects: the caller's rows reach at least to the bottom of the window.
        defects.max_per_row = d.Pick(std::vector<int32_t>{0, 1, 3, 8, 8, 70, -2});
        defects.changed = static_cast<uint8_t>(d.Int(0, 1));
        // The sum is formed in size_t and includes both vertical offsets, which is what makes the
        // rows reach the window's bottom. Offsets of 10 and 4 with a height of 1080 give 1094
        // rows.
        const size_t rows =
            size_t{frame_params.crop_offset_y} + resolution.input_top + resolution.input_height;
        const size_t per_row = defects.max_per_row > 0 ? static_cast<size_t>(defects.max_per_row) : 0;
        // The limit of 2^20 entries bounds memory. With 8 slots per row it allows 131072 rows,
        // with 70 slots 14979; beyond that the array stays null although `max_per_row` is
        // positive.
        if (per_row > 0 && rows * per_row <= (size_t{1} << 20) && d.Chance(0.8)) {
            // Zeroing all slots first leaves the rows that are not picked below with empty lists,
            // and ends a run that is shorter than its row.
            positions.assign(rows * per_row, 0);
            // Some rows get a run of columns from their first slot on (a 0 ends a row's list).
            const int width = resolution.input_width + frame_params.crop_offset_x + resolution.input_left + 8;
            const double fill = d.Pick(std::vector<double>{0.001, 0.05, 0.5, 1.0});
            // Adding one guarantees at least one draw: 480 rows at 0.001 truncate to 0 and give 1,
            // and 1000 rows at 0.5 give 501. Rows may repeat, so this is an upper bound on the
            // rows that get a list.
            const size_t listed = static_cast<size_t>(static_cast<double>(rows) * fill) + 1;
            for (size_t i = 0; i < listed; ++i) {
                const size_t row = static_cast<size_t>(d.Int(0, static_cast<long long>(rows) - 1));
                // The count never exceeds `per_row`, so a run stays inside its own row. If a row
                // is picked twice, the second run overwrites the first from slot 0, and a shorter
                // one leaves the tail of the first in place.
                const size_t count = static_cast<size_t>(d.Int(1, static_cast<long long>(per_row)));
                for (size_t k = 0; k < count; ++k) {
                    // Columns may lie past the window because `width` includes a margin of 8. One
                    // in twenty is any Word cut to 16 bits, which can be negative, or 0 and so end
                    // the list early.
                    positions[row * per_row + k] =
                        static_cast<int16_t>(d.Chance(0.95) ? d.Int(1, width) : d.Word());
                }
            }
            defects.positions = positions.data();
        }
        if (d.Chance(0.6)) rt.static_defects = &defects;

        rt.linear_gamma = static_cast<uint8_t>(d.Int(0, 1));
        rt.copy_main_config = static_cast<uint8_t>(d.Int(0, 1));
        rt.ull2_enable = static_cast<uint8_t>(d.Int(0, 1));
    }
    RandomFrame(const RandomFrame&) = delete;
    RandomFrame& operator=(const RandomFrame&) = delete;

    // The `{}` matters: the constructor sets pointers only when a draw says so and relies on the
    // others being null already.
    OrlaZelRuntimeParams rt{};

    stream_resolution resolution{};
    sensor_frame_params frame_params{};
    aux_input_params aux{};
    exposure_params exposure{};
    weight_grid ae_grid{};
    std::vector<uint8_t> ae_weights;
    xo_ume_awb_results awb{};
    tone_curves curves{};
    std::vector<float> gamma, tone_map;
    color_params color{};
    xo_ume_ir_weight_t ir{};
    std::vector<uint16_t> ir_maps[3];
    shading_params shading{};
    std::vector<float> grids[4];
    xo_rectangle focus{};
    static_defects defects{};
    std::vector<int16_t> positions;

  private:
    // A curve of a random size (0, negative, 1, short, long) rising from 0 to about 1, or a null array with a
    // count.
    static void FillCurve(RandomDraw& d, std::vector<float>& samples, const float*& array, int32_t& size) {
        // The count is set before the early return, so a null array can come with a positive
        // count, and a count of 0 or -1 can come with a non-null array of one sample.
        size = d.Pick(std::vector<int32_t>{0, -1, 1, 2, 16, 17, 256, 1024, 8192, 100000});
        if (d.Chance(0.1)) return;  // a null array, whatever the count
        samples.resize(size > 0 ? static_cast<size_t>(size) : 1);
        // A special rate of 0 keeps the exponent an ordinary positive number; a NaN here would
        // spoil nearly the whole curve.
        const float power = d.Float(0.3f, 3.0f, 0.0);
        for (size_t k = 0; k < samples.size(); ++k) {
            // Dividing by size - 1 makes the last sample land on exactly 1. With 17 samples and a
            // power of 2, sample 8 has x = 0.5 and value 0.25. A lone sample takes x = 1, which
            // avoids dividing by zero.
            const float x =
                samples.size() > 1 ? static_cast<float>(k) / static_cast<float>(samples.size() - 1) : 1;
            // The rate of 1.0 makes this an odd value, so the range given is not used. About two
            // samples of a 1024-entry curve are replaced.
            samples[k] = d.Chance(0.002) ? d.Float(-1.0f, 2.0f, 1.0) : std::pow(x, power);
        }
        // `samples` is a member of the frame, so the pointer stays valid after this function
        // returns.
        array = samples.data();
    }
};

// A random tuning container that the validator accepts: an optional ULL2 record, then one or two CPF records
// (tuning indices 0 and 1), each with one or two sections of random gages, domains and parameters of every
// kernel block.
inline tuning::Container RandomTuning(std::mt19937& rng) {
    RandomDraw d(rng);
    // `max_id` is the highest parameter id drawn for the block and is itself included.
    struct BlockIds {
        Blocks block;
        int max_id;
    };
    static const std::vector<BlockIds> kBlocks = {
        {Blocks_DPC, 2},    {Blocks_LIN, 5},     {Blocks_AWB, 10},  {Blocks_AF, 30},
        {Blocks_BNR, 35},   {Blocks_ANR, 45},    {Blocks_DM, 12},   {Blocks_CSC, 4},
        {Blocks_YEENR, 32}, {Blocks_CHNR, 12},   {Blocks_XNR3, 11}, {Blocks_TCC, 6},
        {Blocks_TNR3, 20},  {Blocks_AWB_FR, 10}, {Blocks_IEFD, 76}, {Blocks_VHDR, 24}};
    static const std::vector<int> kTypes = {Type_u32_0, Type_u8, Type_s16, Type_u16, Type_s16_6, Type_s8};
    // Six of the 17 entries are 1, so single values dominate while tables of up to 258 elements
    // still occur.
    static const std::vector<int32_t> kSizes = {1, 1, 1, 1, 1, 1, 2, 3, 4, 6, 9, 12, 16, 64, 65, 256, 258};

    // Draws one tuning value for a parameter type: small, anywhere in the type's range, on a
    // limit, or up to 4096. The last choice ignores the type, so a Type_u8 parameter may be given
    // 3000.
    auto value = [&d](int type) -> double {
        double lo = 0, hi = 0;
        switch (type) {
            case Type_u8:
                hi = 255;
                break;
            case Type_s8:
                lo = -128;
                hi = 127;
                break;
            case Type_s16:
            case Type_s16_6:
                lo = -32768;
                hi = 32767;
                break;
            case Type_u16:
                hi = 65535;
                break;
            // Type_u32_0 ends up here; a double holds its upper limit exactly.
            default:
                hi = 4294967295.0;
                break;
        }
        switch (d.Int(0, 3)) {
            case 0:
                return static_cast<double>(d.Int(0, 64));
            case 1:
                return static_cast<double>(d.Int(static_cast<long long>(lo), static_cast<long long>(hi)));
            case 2:
                return d.Pick(std::vector<double>{lo, hi, 0, lo < 0 ? -1.0 : 1.0});
            default:
                return static_cast<double>(d.Int(0, 4096));
        }
    };

    // Builds one complete section. Gages come first, then domains that name them by id, then
    // parameters that name a domain, so each reference is to something that already exists.
    auto section = [&]() {
        tuning::Section s;
        const int gage_count = static_cast<int>(d.Int(1, 3));
        for (int g = 0; g < gage_count; ++g) {
            tuning::Gage gage;
            // Ids count from 1 in order, so a gage sits at index id - 1; the data size computation
            // below depends on this.
            gage.id = g + 1;
            gage.gage_type = static_cast<int32_t>(d.Int(0, 7));
            gage.node_type = d.Chance(0.7) ? NodeType_f32 : NodeType_s32;
            gage.interpolation = d.Chance(0.75) ? INTERPOLATION_LINEAR : INTERPOLATION_NEAREST;
            double x = static_cast<double>(d.Int(0, 4));
            const int nodes = static_cast<int>(d.Int(1, 4));
            for (int n = 0; n < nodes; ++n) {
                gage.nodes.push_back(x);
                // Node positions are whole numbers that never decrease. One step in ten is zero
                // and repeats the previous position, so steps of 5, 0 and 3 from 2 give 2, 7, 7,
                // 10. Gage type 1 gets much wider steps.
                x += d.Chance(0.1) ? 0.0 : static_cast<double>(d.Int(1, gage.gage_type == 1 ? 3000 : 8));
            }
            s.gages.push_back(gage);
        }
        const int domain_count = static_cast<int>(d.Int(1, 3));
        for (int k = 0; k < domain_count; ++k) {
            tuning::Domain dom;
            dom.id = k + 1;
            const int outer = static_cast<int>(d.Int(1, gage_count));
            dom.gage_ids = {outer};
            if (gage_count > 1 && d.Chance(0.4)) {
                int inner = static_cast<int>(d.Int(1, gage_count));
                // Moves to the next id, wrapping at the end, so that a domain never names one gage
                // twice: with three gages, 3 becomes 1 and 1 becomes 2.
                if (inner == outer) inner = outer % gage_count + 1;
                dom.gage_ids.push_back(inner);
            }
            s.domains.push_back(dom);
        }
        for (const BlockIds& b : kBlocks) {
            if (d.Chance(0.2)) continue;
            tuning::Block block;
            block.block_id = b.block;
            // At most `max_id` + 1 parameters, so using the loop index as an id on the line below
            // stays within the block's range. Random ids may repeat or be out of order.
            const int params = static_cast<int>(d.Int(1, b.max_id + 1));
            for (int p = 0; p < params; ++p) {
                tuning::Param param;
                param.param_id = static_cast<int32_t>(d.Chance(0.8) ? d.Int(0, b.max_id) : p);
                param.type = d.Pick(kTypes);
                param.precision = d.Chance(0.8) ? 0 : static_cast<int32_t>(d.Int(20, 26));
                // The reference stays valid because no domain is added after this point.
                const tuning::Domain& dom = d.Pick(s.domains);
                param.domain_id = dom.id;
                const int32_t elements =
                    d.Chance(0.95) ? d.Pick(kSizes) : static_cast<int32_t>(d.Int(1, 300));
                param.shape = {elements};
                // The data holds `elements` values for each combination of nodes: 3 elements over
                // gages with 4 and 2 nodes need 3 * 4 * 2 = 24 values. The size must change with
                // the shape and the domain.
                size_t nodes = 1;
                for (int id : dom.gage_ids) nodes *= s.gages[static_cast<size_t>(id - 1)].nodes.size();
                param.data.resize(static_cast<size_t>(elements) * nodes);
                // Mostly one value per parameter and node, so that the fields see consistent tuning; now
                // and then every element on its own.
                const bool each = d.Chance(0.3);
                // Even with a common value, about one element in ten is drawn again, so
                // neighbouring nodes sometimes differ sharply.
                double v = value(param.type);
                for (double& x : param.data)
                    x = each ? value(param.type) : (d.Chance(0.1) ? value(param.type) : v);
                block.params.push_back(param);
            }
            s.records.push_back(block);
        }
        return s;
    };

    tuning::Container c;
    // The ULL2 record goes in ahead of the CPF records because reading a container fails unless
    // its last record is a CPF record.
    if (d.Chance(0.6)) {
        tuning::Ull2Record ull2;
        // Special values are switched off for the first key and for the steps. Each step is at
        // least 0.5, so the keys rise strictly, whereas a NaN would carry over into all later
        // keys.
        float key = d.Float(0.0f, 2.0f, 0.0);
        const int entries = static_cast<int>(d.Int(1, 4));
        for (int e = 0; e < entries; ++e) {
            tuning::Ull2Entry entry;
            entry.gain_key = key;
            key += d.Float(0.5f, 8.0f, 0.0);
            for (uint8_t& t : entry.tuning)
                t = static_cast<uint8_t>(d.Chance(0.5) ? d.Int(64, 255) : d.Int(0, 255));
            ull2.entries.push_back(entry);
        }
        c.records.push_back(ull2);
    }
    const int cpf_count = static_cast<int>(d.Int(1, 2));
    for (int r = 0; r < cpf_count; ++r) {
        tuning::CpfRecord cpf;
        cpf.sections.push_back(section());
        if (d.Chance(0.5)) cpf.sections.push_back(section());
        // Each pair gives the section index for frame uses 0 and 1, with -1 for a use that has no
        // section. {0, 0} makes both uses share one section.
        cpf.use = d.Pick(std::vector<std::array<int, 2>>{{{0, 0}}, {{0, 1}}, {{0, -1}}, {{-1, 0}}, {{1, 0}}});
        c.records.push_back(cpf);
    }
    return c;
}

}  // namespace testing
}  // namespace velmozel
