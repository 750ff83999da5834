// SPDX-License-Identifier: Apache-2.0
#include "engine/dumps.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "velmozel/log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian byte builder for expected dump contents.
struct Expect {
    Bytes b;
    Expect& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Multi-byte values are appended in the byte order of the host, so the builder gives
    // little-endian output only on a little-endian machine. The parameter type fixes the width
    // whatever the argument looks like: U16(10) appends 0A 00, and I32(-1) appends four FF bytes.
    Expect& U16(uint16_t v) { return Raw(&v, 2); }
    Expect& U32(uint32_t v) { return Raw(&v, 4); }
    Expect& I32(int32_t v) { return Raw(&v, 4); }
    Expect& I64(int64_t v) { return Raw(&v, 8); }
    Expect& F32(float v) { return Raw(&v, 4); }
    Expect& Raw(const void* p, size_t n) {
        const uint8_t* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

// A stub whose version is its only meaningful answer; both configuration calls report success and
// discard what they are given.
class VersionPipe : public ISPPipe {
  public:
    explicit VersionPipe(pipe_ver v) : v_(v) {}
    int SetCpConfig(xo_cp_output) override { return 0; }
    int SetIspConfig(zel_output) override { return 0; }
    pipe_ver GetPipeVer() override { return v_; }

  private:
    pipe_ver v_;
};

class DumpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "zeldumpXXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer, and dir_ may be taken from tmpl only afterwards. A failed ASSERT in SetUp makes
        // the framework skip the test body.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        prefix_ = dir_ + "/ZelDump";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& rest) const { return prefix_ + rest; }
    bool Exists(const std::string& rest) const { return std::filesystem::exists(Path(rest)); }
    // A file that is missing or cannot be opened reads as an empty vector, not as an error. A test
    // that indexes into the result should therefore first establish its size or that it is not
    // empty.
    Bytes Read(const std::string& rest) const {
        std::ifstream in(Path(rest), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts every entry of the directory, not just dumps: temporary files, links and
    // subdirectories are included. That is what lets a test notice leftovers. The directory must
    // exist, since the iterator throws otherwise.
    size_t FileCount() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }

    std::string dir_;
    std::string prefix_;
};

// Value initialisation leaves every input pointer null. The scalars differ from each other and
// several are negative, so swapped fields or a wrong sign byte show up in the dump:
// manual_brightness -1 becomes FF and manual_hue -3 becomes FD.
OrlaZelRuntimeParams NullRecord() {
    OrlaZelRuntimeParams rt{};
    rt.frame_id = 7;
    rt.frame_use = xo_ume_frame_use_video;
    rt.tuning_index = 3;
    rt.aux_value = 0x11223344;
    rt.manual_brightness = -1;
    rt.manual_contrast = 2;
    rt.manual_hue = -3;
    rt.manual_saturation = 4;
    rt.manual_sharpness = -5;
    rt.effects = 0x440;
    rt.linear_gamma = 1;
    return rt;
}

TEST_F(DumpsTest, AllNullRuntimeRecordDumpsFortyBytes) {
    const OrlaZelRuntimeParams rt = NullRecord();
    DumpRunTimeParams(5, rt, prefix_.c_str(), 1);

    Expect e;
    // The header is frame_use (video is 2), then tuning_index, then frame_id as 64 bits, which
    // makes 16 bytes. Other tests rely on these offsets: tuning_index starts at byte 4 and the
    // first presence marker is byte 16.
    e.I32(2).I32(3).I64(7);
    for (int i = 0; i < 9; ++i) e.U8(0);  // frame_params through shading_params
    e.U32(0x11223344).U8(0xFF).U8(2).U8(0xFD).U8(4).U8(0xFB).U32(0x440);
    e.U8(0).U8(0);  // focus_rect marker, static_defects place
    // Checks the expectation itself before it is compared: 16 header bytes, 9 markers, 4 for
    // aux_value, 5 manual settings, 4 for effects and 2 closing bytes give 40.
    ASSERT_EQ(e.b.size(), 40u);
    EXPECT_EQ(Read("_Zel_RunTimeParams5.bin"), e.b);
}

// A runtime record with every input present and small arrays.
struct FullRecord {
    // The pointers in grid, tone, ir, shd, color and rt refer to members of this same object. A
    // copy would still point into the original, so tests build one in place, change its members
    // and pass rt by reference while the object lives.
    sensor_frame_params frame{10, 20, 1920, 1080, 2, 1, 3, 4, 5, 6};
    stream_resolution res{1, 2, 1280, 720, 640, 360, 16};
    aux_input_params aux{0x1111, 0x2222, 0x33, 0x44};
    exposure_params exposure{-33000, 2.5f, 1.25f, 7, 8, 9, 10};
    uint8_t weights[6] = {1, 2, 3, 4, 5, 6};
    weight_grid grid{3, 2, weights};
    xo_ume_awb_results awb{11, 12, 0.5f, 0.75f, 5000, 0.125f};
    float gamma[3] = {0.0f, 0.5f, 1.0f};
    // The tone-map values, the two leading numbers of tone (0x99 and 0x98) and color.aux_0 are
    // inputs that the dump leaves out. Being non-zero, they would break the byte comparison if a
    // writer started to emit them.
    float tone_map[2] = {9.0f, 9.0f};
    tone_curves tone{0x99, 0x98, gamma, 3, tone_map, 2};
    uint16_t ir_maps[3][2] = {{100, 101}, {200, 201}, {300, 301}};
    xo_ume_ir_weight_t ir{2, 1, ir_maps[0], ir_maps[1], ir_maps[2]};
    color_params color{};
    float shading[4][2] = {{1.0f, 1.5f}, {2.0f, 2.5f}, {3.0f, 3.5f}, {4.0f, 4.5f}};
    shading_params shd{{shading[0], shading[1], shading[2], shading[3]}, 1, 2, 1};
    xo_rectangle focus{100, 200, 300, 400};
    OrlaZelRuntimeParams rt = NullRecord();

    FullRecord() {
        // Fills the matrix row by row: i = 5 lands in row 1, column 2 with 5.25. The expected dump
        // lists the nine values in the same order, so a transposed write is detected.
        for (int i = 0; i < 9; ++i) color.color_matrix[i / 3][i % 3] = static_cast<float>(i) + 0.25f;
        for (int i = 0; i < 4; ++i) color.black_level.channel[i] = 64.0f + static_cast<float>(i);
        for (int i = 0; i < 4; ++i) color.aux_floats[i] = -1.0f - static_cast<float>(i);
        color.aux_0 = 77;
        color.saturation_factor = 1.5f;
        color.effect_threshold = 0.25f;
        color.ir_weight = &ir;
        rt.frame_params = &frame;
        rt.resolution = &res;
        rt.aux_input = &aux;
        rt.exposure = &exposure;
        rt.ae_weight_grid = &grid;
        rt.awb_results = &awb;
        rt.tone_curves = &tone;
        rt.color_params = &color;
        rt.shading_params = &shd;
        rt.focus_rect = &focus;
    }
};

TEST_F(DumpsTest, RuntimeDumpWritesEveryInputInOrder) {
    const FullRecord r;
    DumpRunTimeParams(0, r.rt, prefix_.c_str(), 0);

    Expect e;
    e.I32(2).I32(3).I64(7);
    // Each input starts with a marker byte of 1, followed by its fields one after another without
    // struct padding. A null input is the single byte 0, as in the all-null dump.
    e.U8(1).U16(10).U16(20).U16(1920).U16(1080).U8(2).U8(1).U8(3).U8(4).U8(5).U8(6);
    e.U8(1).U16(1).U16(2).U16(1280).U16(720).U16(640).U16(360).U16(16);
    e.U8(1).U16(0x1111).U16(0x2222).U8(0x33).U8(0x44);
    e.U8(1).I32(-33000).F32(2.5f).F32(1.25f).U32(7).U32(8).U8(9).U32(10);
    // The dimensions come first, width then height, and 3 x 2 means that exactly six weight bytes
    // follow. Shading grids use the opposite order for their dimensions, so the two must not share
    // a reader blindly.
    e.U8(1).U16(3).U16(2).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
    e.U8(1).U32(11).U32(12).F32(0.5f).F32(0.75f).U32(5000).F32(0.125f);
    e.U8(1).I32(3).F32(0.0f).F32(0.5f).F32(1.0f);  // no tone-map curve
    e.U8(1);
    for (int i = 0; i < 9; ++i) e.F32(static_cast<float>(i) + 0.25f);
    for (int i = 0; i < 4; ++i) e.F32(64.0f + static_cast<float>(i));
    for (int i = 0; i < 4; ++i) e.F32(-1.0f - static_cast<float>(i));
    e.F32(1.5f).F32(0.25f);
    // ir_weight is nested inside color_params with its own marker. The maps follow one another
    // whole, not interleaved: with width 2 and height 1, each contributes two 16-bit values.
    e.U8(1).U32(2).U32(1).U16(100).U16(101).U16(200).U16(201).U16(300).U16(301);
    e.U8(1).U16(2).U16(1).U8(1);  // grid_height before grid_width
    for (int g = 0; g < 4; ++g) e.F32(1.0f + static_cast<float>(g)).F32(1.5f + static_cast<float>(g));
    e.U32(0x11223344).U8(0xFF).U8(2).U8(0xFD).U8(4).U8(0xFB).U32(0x440);
    e.U8(1).I32(100).I32(200).I32(400).I32(300);  // left, top, bottom, right
    e.U8(0);
    EXPECT_EQ(Read("_Zel_RunTimeParams0_0.bin"), e.b);
}

// The ASSERT checks on dimensions come before the memcmp calls that use them, because different
// sizes would make the comparison read past the smaller array. A failed ASSERT returns from this
// helper only; the calling test carries on. Every pointer followed here must be non-null in both
// records.
void ExpectSameInputs(const OrlaZelRuntimeParams& a, const OrlaZelRuntimeParams& b) {
    EXPECT_EQ(a.frame_id, b.frame_id);
    EXPECT_EQ(a.frame_use, b.frame_use);
    EXPECT_EQ(a.tuning_index, b.tuning_index);
    EXPECT_EQ(0, std::memcmp(a.frame_params, b.frame_params, sizeof(sensor_frame_params)));
    EXPECT_EQ(0, std::memcmp(a.resolution, b.resolution, sizeof(stream_resolution)));
    EXPECT_EQ(0, std::memcmp(a.aux_input, b.aux_input, sizeof(aux_input_params)));
    EXPECT_EQ(a.exposure->exposure_time, b.exposure->exposure_time);
    EXPECT_EQ(a.exposure->digital_gain, b.exposure->digital_gain);
    EXPECT_EQ(a.exposure->aux_2, b.exposure->aux_2);
    ASSERT_EQ(a.ae_weight_grid->width, b.ae_weight_grid->width);
    ASSERT_EQ(a.ae_weight_grid->height, b.ae_weight_grid->height);
    EXPECT_EQ(0, std::memcmp(a.ae_weight_grid->weights, b.ae_weight_grid->weights,
                             size_t{a.ae_weight_grid->width} * a.ae_weight_grid->height));
    EXPECT_EQ(0, std::memcmp(a.awb_results, b.awb_results, sizeof(xo_ume_awb_results)));
    ASSERT_EQ(a.tone_curves->gamma_lut_size, b.tone_curves->gamma_lut_size);
    EXPECT_EQ(0, std::memcmp(a.tone_curves->gamma_lut, b.tone_curves->gamma_lut,
                             4 * static_cast<size_t>(a.tone_curves->gamma_lut_size)));
    // Compares 17 floats in one go: the nine matrix cells and the eight floats that follow them in
    // memory. It therefore depends on the member order of color_params; inserting a member there
    // changes what is compared.
    EXPECT_EQ(0, std::memcmp(a.color_params->color_matrix, b.color_params->color_matrix, 17 * 4));
    EXPECT_EQ(a.color_params->saturation_factor, b.color_params->saturation_factor);
    EXPECT_EQ(a.color_params->effect_threshold, b.color_params->effect_threshold);
    const xo_ume_ir_weight_t& ia = *a.color_params->ir_weight;
    const xo_ume_ir_weight_t& ib = *b.color_params->ir_weight;
    ASSERT_EQ(ia.width, ib.width);
    ASSERT_EQ(ia.height, ib.height);
    const size_t map_bytes = 2 * size_t{ia.width} * ia.height;
    EXPECT_EQ(0, std::memcmp(ia.map_0, ib.map_0, map_bytes));
    EXPECT_EQ(0, std::memcmp(ia.map_1, ib.map_1, map_bytes));
    EXPECT_EQ(0, std::memcmp(ia.map_2, ib.map_2, map_bytes));
    const shading_params& sa = *a.shading_params;
    const shading_params& sb = *b.shading_params;
    ASSERT_EQ(sa.grid_width, sb.grid_width);
    ASSERT_EQ(sa.grid_height, sb.grid_height);
    EXPECT_EQ(sa.grid_update, sb.grid_update);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, std::memcmp(sa.grid[i], sb.grid[i], 4 * size_t{sa.grid_width} * sa.grid_height));
    EXPECT_EQ(a.aux_value, b.aux_value);
    EXPECT_EQ(a.manual_brightness, b.manual_brightness);
    EXPECT_EQ(a.manual_sharpness, b.manual_sharpness);
    EXPECT_EQ(a.effects, b.effects);
    EXPECT_EQ(a.focus_rect->bottom, b.focus_rect->bottom);
    EXPECT_EQ(a.focus_rect->right, b.focus_rect->right);
}

TEST_F(DumpsTest, RuntimeDumpReadsBackIntoAnEquivalentRecord) {
    FullRecord r;
    // Arrays larger than any write buffer go through as well.
    std::vector<uint8_t> weights(1000 * 700);
    // The cast keeps the low 8 bits, so the pattern wraps: i = 37 gives 259, stored as 3. A chunk
    // that is dropped or shifted on the way through the file will generally not match this
    // pattern.
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<uint8_t>(i * 7);
    r.grid = weight_grid{1000, 700, weights.data()};
    std::vector<float> grids[4];
    for (int g = 0; g < 4; ++g) {
        grids[g].resize(300 * 200);
        for (size_t i = 0; i < grids[g].size(); ++i)
            grids[g][i] = static_cast<float>(i) * 0.5f + static_cast<float>(g);
        r.shd.grid[g] = grids[g].data();
    }
    // The dimensions must agree with the vectors just attached: 300 x 200 is the 60000 floats of
    // each grid, or 240000 bytes. The writer has only these numbers to tell it how far to read.
    r.shd.grid_width = 300;
    r.shd.grid_height = 200;

    DumpRunTimeParams(1, r.rt, prefix_.c_str(), 1);
    const Bytes first = Read("_Zel_RunTimeParams1.bin");
    const std::unique_ptr<RunTimeDump> d = ParseRunTimeDump(first);
    ASSERT_NE(d, nullptr);
    ExpectSameInputs(r.rt, d->rt);
    EXPECT_EQ(d->rt.static_defects, nullptr);
    // linear_gamma was 1 in the source record, but the dump does not carry it, so it comes back as
    // 0. The tone-map curve is lost in the same way and comes back null.
    EXPECT_EQ(d->rt.linear_gamma, 0);
    EXPECT_EQ(d->rt.tone_curves->tone_map_lut, nullptr);

    // Dumping the record read back gives the same bytes.
    DumpRunTimeParams(2, d->rt, prefix_.c_str(), 1);
    // Byte equality covers the fields that ExpectSameInputs does not compare, such as
    // manual_contrast, and shows that what is lost in the first dump has no influence on the
    // second.
    EXPECT_EQ(Read("_Zel_RunTimeParams2.bin"), first);

    // The all-null record reads back with every pointer null.
    DumpRunTimeParams(3, NullRecord(), prefix_.c_str(), 1);
    const std::unique_ptr<RunTimeDump> n = ParseRunTimeDump(Read("_Zel_RunTimeParams3.bin"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->rt.frame_params, nullptr);
    EXPECT_EQ(n->rt.shading_params, nullptr);
    EXPECT_EQ(n->rt.focus_rect, nullptr);
    EXPECT_EQ(n->rt.effects, 0x440u);
}

TEST_F(DumpsTest, NullArraysDumpAsEmptyAndAreNeverRead) {
    FullRecord r;
    // The sizes stay non-zero while the arrays are null, so a writer that trusted the size alone
    // would dereference null. The dump must record the size as 0 instead.
    r.tone.gamma_lut = nullptr;  // size 3
    r.grid.weights = nullptr;    // 3 x 2
    r.ir.map_1 = nullptr;
    r.shd.grid[3] = nullptr;
    DumpRunTimeParams(0, r.rt, prefix_.c_str(), 1);

    const std::unique_ptr<RunTimeDump> d = ParseRunTimeDump(Read("_Zel_RunTimeParams0.bin"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rt.tone_curves->gamma_lut_size, 0);
    EXPECT_EQ(d->rt.ae_weight_grid->width, 0);
    EXPECT_EQ(d->rt.ae_weight_grid->height, 0);
    // Only map_1 was null, but the three maps share one width and height, so all of them become
    // empty. The shading grids behave alike: the null grid[3] empties the other three.
    EXPECT_EQ(d->rt.color_params->ir_weight->width, 0u);
    EXPECT_EQ(d->rt.color_params->ir_weight->height, 0u);
    EXPECT_EQ(d->rt.shading_params->grid_width, 0);
    EXPECT_EQ(d->rt.shading_params->grid_height, 0);
    // Only the array dimensions are reduced to 0. Scalars beside them, such as grid_update here
    // and saturation_factor below, keep their values.
    EXPECT_EQ(d->rt.shading_params->grid_update, 1);
    EXPECT_EQ(d->rt.color_params->saturation_factor, 1.5f);
}

TEST_F(DumpsTest, ParseRejectsAnythingButOneWellFormedDump) {
    const FullRecord r;
    DumpRunTimeParams(0, r.rt, prefix_.c_str(), 1);
    const Bytes good = Read("_Zel_RunTimeParams0.bin");
    ASSERT_FALSE(good.empty());  // also tells the optimiser that good.back() below exists
    ASSERT_NE(ParseRunTimeDump(good), nullptr);

    // Tries every proper prefix, from no bytes at all up to one byte short, so each field and
    // array is cut at every possible position. None may yield a partly filled record.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(ParseRunTimeDump(good.data(), n), nullptr) << "truncated to " << n;
    }
    Bytes trailing = good;
    trailing.push_back(0);
    EXPECT_EQ(ParseRunTimeDump(trailing), nullptr);
    Bytes bad_marker = good;
    // Byte 16 is the frame_params marker, directly behind the 4 + 4 + 8 byte header. A marker must
    // be 0 or 1; 2 is rejected rather than taken as present.
    bad_marker[16] = 2;
    EXPECT_EQ(ParseRunTimeDump(bad_marker), nullptr);
    Bytes bad_end = good;
    // The last byte is the static_defects place, for which 0 is the only accepted value, because
    // no such data is ever written to the dump.
    bad_end.back() = 1;
    EXPECT_EQ(ParseRunTimeDump(bad_end), nullptr);
    // A weight grid claiming 65535 x 65535 bytes in a short file.
    Bytes huge = Expect().I32(0).I32(0).I64(0).U8(0).U8(0).U8(0).U8(0).U8(1).U16(0xFFFF).U16(0xFFFF).b;
    // The dimensions claim 65535 * 65535 = 4294836225 weight bytes, while the file is 25 bytes
    // long and ends right after them. The product also exceeds a signed 32-bit int, so the length
    // check has to be done in a wider or unsigned type.
    EXPECT_EQ(ParseRunTimeDump(huge), nullptr);
}

TEST_F(DumpsTest, FileNamesCarryTheIdUnlessItIsOne) {
    const OrlaZelRuntimeParams rt = NullRecord();
    const zel_output out{};
    const xo_cp_output cp{};
    // A last argument of 1 gives a name with the id alone, and any other value is appended after
    // an underscore: 42 with 0 becomes "42_0", and -3 with 12 becomes "-3_12".
    DumpRunTimeParams(4, rt, prefix_.c_str(), 1);
    DumpZelOutPut(rt.frame_use, 0, 4, out, cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 1);
    DumpRunTimeParams(42, rt, prefix_.c_str(), 0);
    DumpZelOutPut(rt.frame_use, 0, 42, out, cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 0);
    DumpZelOutPut(rt.frame_use, 0, -3, out, cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 12);

    for (const char* name :
         {"_Zel_RunTimeParams4.bin", "_Zel_ispConfigOut4.bin", "_Zel_cpConfigOut4.bin",
          "_Zel_RunTimeParams42_0.bin", "_Zel_ispConfigOut42_0.bin", "_Zel_cpConfigOut42_0.bin",
          "_Zel_ispConfigOut-3_12.bin", "_Zel_cpConfigOut-3_12.bin"}) {
        EXPECT_TRUE(Exists(name)) << name;
    }
    // Two runtime dumps at one file each and three output dumps at two files each make 8, so an
    // extra or differently named file fails here.
    EXPECT_EQ(FileCount(), 8u);
}

// One buffer per kernel record slot, each filled with its own byte value.
struct FakeRecords {
    // Pairs a record's place in the image with a setter for the matching member of zel_output. The
    // setter is needed because each member has its own pointer type. Positions in the list matter:
    // they determine the fill value, and the image test addresses entries 6 and 7 by number.
    struct Slot {
        ZelDumpEntry entry;
        std::function<void(zel_output&, void*)> set;
    };
    std::vector<Slot> slots{
        {kDumpBnr, [](zel_output& o, void* p) { o.bnr = static_cast<xo_css_m7_bnr_kernel_config*>(p); }},
        {kDumpLin, [](zel_output& o, void* p) { o.lin = static_cast<xo_css_m7_lin_kernel_config*>(p); }},
        {kDumpObgrid,
         [](zel_output& o, void* p) { o.obgrid = static_cast<xo_css_m7_obgrid_kernel_config*>(p); }},
        {kDumpShd, [](zel_output& o, void* p) { o.shd = static_cast<xo_css_m7_shd_kernel_config*>(p); }},
        {kDumpDm, [](zel_output& o, void* p) { o.dm = static_cast<xo_css_m7_dm_kernel_config*>(p); }},
        {kDumpRgbpp,
         [](zel_output& o, void* p) { o.rgbpp = static_cast<xo_css_m7_rgbpp_kernel_config*>(p); }},
        {kDumpYuvp1B0,
         [](zel_output& o, void* p) { o.yuvp1_b0 = static_cast<xo_css_m7_yuvp1_b0_kernel_config*>(p); }},
        {kDumpYuvp1C0,
         [](zel_output& o, void* p) { o.yuvp1_c0 = static_cast<xo_css_m7_yuvp1_c0_kernel_config*>(p); }},
        {kDumpYuvp2,
         [](zel_output& o, void* p) { o.yuvp2 = static_cast<xo_css_m7_yuvp2_kernel_config*>(p); }},
        {kDumpDpc, [](zel_output& o, void* p) { o.dpc = static_cast<xo_css_m7_dpc_kernel_config*>(p); }},
        {kDumpAwb, [](zel_output& o, void* p) { o.awb = static_cast<xo_css_m7_awb_kernel_config*>(p); }},
        {kDumpAwbFr,
         [](zel_output& o, void* p) { o.awb_fr = static_cast<xo_css_m7_awb_fr_kernel_config*>(p); }},
        {kDumpAnr, [](zel_output& o, void* p) { o.anr = static_cast<xo_css_m7_anr_kernel_config*>(p); }},
        {kDumpAf, [](zel_output& o, void* p) { o.af = static_cast<xo_css_m7_af_kernel_config*>(p); }},
        {kDumpAe, [](zel_output& o, void* p) { o.ae = static_cast<xo_css_m7_ae_kernel_config*>(p); }},
        {kDumpXnr3, [](zel_output& o, void* p) { o.xnr3 = static_cast<xo_css_xnr3_config*>(p); }},
        {kDumpTnr3, [](zel_output& o, void* p) { o.tnr3 = static_cast<xo_css_tnr3_kernel_config*>(p); }},
        {kDumpRgbir,
         [](zel_output& o, void* p) { o.rgbir = static_cast<xo_css_m7_rgbir_kernel_config*>(p); }},
    };
    std::vector<Bytes> buffers;
    Bytes vhdr = Bytes(kDumpVhdr.size, 0xC7);
    zel_output out{};
    xo_cp_output cp{};

    FakeRecords() {
        // Slot i is filled with i + 1, never 0, so a present record cannot be mistaken for the
        // zero bytes of an absent one. The 18 values are distinct, which exposes two records
        // written to each other's place. The out and cp pointers refer to storage owned by this
        // object.
        for (size_t i = 0; i < slots.size(); ++i)
            buffers.emplace_back(slots[i].entry.size, static_cast<uint8_t>(i + 1));
        for (size_t i = 0; i < slots.size(); ++i) slots[i].set(out, buffers[i].data());
        cp.vhdr = reinterpret_cast<xo_vhdr_config*>(vhdr.data());
    }
};

// The bytes the kernel-record image holds for the present slots; every other byte is 0.
Bytes ExpectedImage(const FakeRecords& f, int32_t use, int32_t tuning_index,
                    const std::vector<bool>& present) {
    // Starting from zeros means that gaps between records, the first four bytes and absent records
    // are all checked to be 0. frame_use is at byte 4 and tuning_index at byte 8; the presence
    // byte of a record lies at its own offset.
    Bytes image(kIspConfigDumpSize, 0);
    std::memcpy(&image[4], &use, 4);
    std::memcpy(&image[8], &tuning_index, 4);
    for (size_t i = 0; i < f.slots.size(); ++i) {
        if (!present[i]) continue;
        const ZelDumpEntry& e = f.slots[i].entry;
        std::memset(&image[e.offset], static_cast<int>(i + 1), e.size);
        image[e.presence] = 1;
    }
    return image;
}

TEST_F(DumpsTest, KernelRecordImageHoldsEachPresentRecordAtItsPlace) {
    const FakeRecords f;
    std::vector<bool> all(f.slots.size(), true);
    std::vector<bool> b0 = all, c0 = all;
    // Both yuvp1 pointers are set in f.out, yet only one is dumped: the pipe version decides
    // which. The record for the other version stays zero with presence 0, even though its pointer
    // is valid.
    c0[6] = false;  // yuvp1_b0
    b0[7] = false;  // yuvp1_c0

    DumpZelOutPut(xo_ume_frame_use_still, 9, 0, f.out, f.cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 1);
    EXPECT_EQ(Read("_Zel_ispConfigOut0.bin"), ExpectedImage(f, 1, 9, b0));
    DumpZelOutPut(xo_ume_frame_use_still, 9, 1, f.out, f.cp, ISPPipe::pipe_ver_c0_vhdr, prefix_.c_str(), 1);
    EXPECT_EQ(Read("_Zel_ispConfigOut1.bin"), ExpectedImage(f, 1, 9, c0));

    Bytes vhdr(kCpConfigDumpSize, 0);
    // The vhdr record takes bytes 0 to 4267, and its presence byte comes directly behind it at
    // 4268. Whatever remains of the image is zero.
    std::memset(vhdr.data(), 0xC7, 4268);
    vhdr[4268] = 1;
    EXPECT_EQ(Read("_Zel_cpConfigOut1.bin"), vhdr);

    // Null slots: zero bytes and presence 0.
    DumpZelOutPut(xo_ume_frame_use_preview, -2, 2, zel_output{}, xo_cp_output{}, ISPPipe::pipe_ver_c0,
                  prefix_.c_str(), 1);
    EXPECT_EQ(Read("_Zel_ispConfigOut2.bin"),
              ExpectedImage(f, 0, -2, std::vector<bool>(f.slots.size(), false)));
    EXPECT_EQ(Read("_Zel_cpConfigOut2.bin"), Bytes(kCpConfigDumpSize, 0));
}

// The cycle is dump_id + 2 calls long: the numbers 0 to dump_id, then one more 0 on wrapping,
// before the count starts again at 0. With 3 that gives 0, 1, 2, 3, 0 and then 0, 1, 2, 3, 0
// again.
TEST(DumpRing, NumbersWrapWithZeroTwice) {
    DumpRing ring;
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(ring.Next(1));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1}));

    DumpRing ring3;
    got.clear();
    for (int i = 0; i < 10; ++i) got.push_back(ring3.Next(3));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 0, 0, 1, 2, 3, 0}));
    ring3.Reset();
    EXPECT_EQ(ring3.Next(3), 0);
    EXPECT_EQ(ring3.Next(3), 1);
}

TEST_F(DumpsTest, RingDumpNeedsAPipeAndReusesItsNumbers) {
    VersionPipe pipe(ISPPipe::pipe_ver_c0);
    DumpRing ring;
    DumpFailureLog failures;
    const zel_output out{};
    const xo_cp_output cp{};
    OrlaZelRuntimeParams rt = NullRecord();
    // A negative frame_id suppresses the per-frame dump, so every file counted below comes from
    // the ring: two numbers times three kinds of file make 6.
    rt.frame_id = -1;
    // Five frames with dump_id 1 are numbered 0, 1, 0, 0, 1: file 0 holds frame 3, file 1 frame 4.
    for (int frame = 0; frame < 5; ++frame) {
        rt.tuning_index = frame;
        DumpAfterRun(ring, failures, 1, 1, &pipe, rt, out, cp, prefix_.c_str());
    }
    EXPECT_EQ(FileCount(), 6u);
    // The tuning index doubles as a frame stamp. Its low byte is at offset 8 in the kernel-record
    // image but at offset 4 in the runtime dump, which has no leading four bytes before frame_use.
    EXPECT_EQ(Read("_Zel_ispConfigOut0.bin")[8], 3);
    EXPECT_EQ(Read("_Zel_ispConfigOut1.bin")[8], 4);
    EXPECT_EQ(Read("_Zel_RunTimeParams0.bin")[4], 3);

    // Without a pipe there is no ring dump.
    std::filesystem::remove_all(dir_);
    // The directory is put back so that the dump would have somewhere to write; otherwise the
    // absence of files would prove nothing, and FileCount would throw.
    std::filesystem::create_directory(dir_);
    DumpAfterRun(ring, failures, 1, 0, nullptr, rt, out, cp, prefix_.c_str());
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(DumpsTest, PerFrameDumpIsNamedByTheFrame) {
    DumpRing ring;
    DumpFailureLog failures;
    const FakeRecords f;
    OrlaZelRuntimeParams rt = NullRecord();
    rt.frame_id = 42;

    // No pipe: version 0, so the B0 record is written.
    DumpAfterRun(ring, failures, 0, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
    EXPECT_TRUE(Exists("_Zel_RunTimeParams42_0.bin"));
    EXPECT_TRUE(Exists("_Zel_cpConfigOut42_0.bin"));
    const Bytes image = Read("_Zel_ispConfigOut42_0.bin");
    ASSERT_EQ(image.size(), kIspConfigDumpSize);
    EXPECT_EQ(image[kDumpYuvp1B0.presence], 1);
    EXPECT_EQ(image[kDumpYuvp1C0.presence], 0);
    EXPECT_EQ(FileCount(), 3u);

    // The runtime file always carries "_0"; the output files carry the dump number.
    rt.frame_id = 0x100000007;  // truncated to 32 bits: 7
    DumpAfterRun(ring, failures, 3, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
    EXPECT_TRUE(Exists("_Zel_RunTimeParams7_0.bin"));
    EXPECT_TRUE(Exists("_Zel_ispConfigOut7_3.bin"));
    EXPECT_TRUE(Exists("_Zel_cpConfigOut7_3.bin"));

    // A negative frame_id writes no per-frame dump.
    rt.frame_id = -1;
    DumpAfterRun(ring, failures, 0, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
    // Still the three files of frame 42 and the three of frame 7; the last call added none.
    EXPECT_EQ(FileCount(), 6u);
}

TEST_F(DumpsTest, SymbolicLinkAtThePathIsRefusedAndNewFilesAreOwnerOnly) {
    const std::string target = dir_ + "/target";
    { std::ofstream(target) << "keep"; }
    // Both links lead to one target. Writing through a link would change "keep", and replacing the
    // link would leave a regular file; the checks below rule out the first for both links and the
    // second for the runtime dump.
    ASSERT_EQ(symlink(target.c_str(), Path("_Zel_RunTimeParams0.bin").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), Path("_Zel_ispConfigOut0.bin").c_str()), 0);

    const zel_output out{};
    const xo_cp_output cp{};
    DumpRunTimeParams(0, NullRecord(), prefix_.c_str(), 1);
    DumpZelOutPut(xo_ume_frame_use_preview, 0, 0, out, cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 1);

    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("_Zel_RunTimeParams0.bin")));
    // The file next to them was created, for the owner only.
    struct stat st {};
    ASSERT_EQ(stat(Path("_Zel_cpConfigOut0.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, static_cast<off_t>(kCpConfigDumpSize));

    // A directory that does not exist: nothing is written and nothing fails.
    const std::string missing = dir_ + "/missing/ZelDump";
    DumpRunTimeParams(0, NullRecord(), missing.c_str(), 1);
    DumpZelOutPut(xo_ume_frame_use_preview, 0, 0, out, cp, ISPPipe::pipe_ver_b0, missing.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

// Files larger than `bytes` cannot be written while it lives (writes past it fail with EFBIG).
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
    // ends the process instead of letting write fail. Only the soft limit changes, so it can be
    // raised again without privileges. Both settings apply to the whole process, including other
    // threads and the test's own output files.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Restores in reverse order: the limit goes back first, so no write can meet the lowered
        // limit once the old signal handler is active again.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Collects what the engine logs while it lives.
class LogCapture {
  public:
    // Registers this object's address with the logger, so it must stay where it is until the
    // destructor removes the handler. At level kError, less severe messages do not add to lines,
    // which lets a test count errors by its size.
    LogCapture() {
        velmozel::SetLogHandler(&Take, this);
        velmozel::SetLogLevel(velmozel::LogLevel::kError);
    }
    ~LogCapture() { velmozel::SetLogHandler(nullptr, nullptr); }
    std::vector<std::string> lines;

  private:
    // Static because the handler is a plain function pointer; the object travels through the last
    // argument. The append takes no lock, so use this class only where logging happens on one
    // thread.
    static void Take(velmozel::LogLevel, const char* category, const char* message, void* self) {
        static_cast<LogCapture*>(self)->lines.push_back(std::string(category) + ": " + message);
    }
};

TEST_F(DumpsTest, AFailedWriteLeavesThePreviousFileAndIsReportedOncePerKind) {
    LogCapture log;
    DumpRing ring;
    DumpFailureLog failures;
    const FakeRecords f;
    OrlaZelRuntimeParams rt = NullRecord();
    rt.frame_id = 5;
    rt.tuning_index = 1;
    DumpAfterRun(ring, failures, 0, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
    const Bytes before = Read("_Zel_ispConfigOut5_0.bin");
    ASSERT_EQ(before.size(), kIspConfigDumpSize);

    // Three frames in which the kernel-record image fails after 100000 of its bytes; the smaller files are
    // written. No test output may be written while the limit holds.
    std::optional<DumpError> direct;
    {
        const FileSizeLimit limit(100000);
        for (int frame = 0; frame < 3; ++frame) {
            // The frames carry tuning indexes 2, 3 and 4, against 1 in the files written before.
            // The index thus tells which run a surviving file belongs to.
            rt.tuning_index = 2 + frame;
            DumpAfterRun(ring, failures, 0, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
        }
        // Calls the writer directly, for the same file name, to inspect the error it returns. This
        // path neither logs nor counts in failures, which is why the totals below stay at 1. The
        // result is kept and checked only after the limit is lifted.
        direct = DumpZelOutPut(rt.frame_use, 9, 5, f.out, f.cp, ISPPipe::pipe_ver_b0, prefix_.c_str(), 0);
    }
    // The old image survives byte for byte, so a failed write must not have touched the file under
    // its final name. The smaller files were replaced in the same frames, so one failure does not
    // stop the other dumps.
    EXPECT_EQ(Read("_Zel_ispConfigOut5_0.bin"), before);
    EXPECT_EQ(Read("_Zel_RunTimeParams5_0.bin")[4], 4);  // the last frame's tuning index
    EXPECT_EQ(Read("_Zel_cpConfigOut5_0.bin").size(), kCpConfigDumpSize);
    EXPECT_EQ(FileCount(), 3u);  // no temporary file is left
    EXPECT_TRUE(failures.Reported(DumpFailure::kWrite));
    EXPECT_EQ(failures.reports(), 1);
    ASSERT_EQ(log.lines.size(), 1u);
    // Position 0 means that the line starts with this text; more may follow it.
    EXPECT_EQ(
        log.lines[0].find("dump: cannot write " + Path("_Zel_ispConfigOut5_0.bin") + ": File too large"), 0u)
        << log.lines[0];
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->failure, DumpFailure::kWrite);
    EXPECT_EQ(direct->error, EFBIG);
    EXPECT_EQ(direct->Message(), "cannot write " + Path("_Zel_ispConfigOut5_0.bin") + ": File too large");

    // Another kind of failure is reported once too: a directory in the way of the image's name.
    std::filesystem::remove(Path("_Zel_cpConfigOut5_0.bin"));
    // A file cannot be renamed over a directory, so the new data is written in full and the
    // failure comes only at the last step. That is why kReplace is reported below and kCreate is
    // not.
    std::filesystem::create_directory(Path("_Zel_cpConfigOut5_0.bin"));
    for (int frame = 0; frame < 2; ++frame)
        DumpAfterRun(ring, failures, 0, 1, nullptr, rt, f.out, f.cp, prefix_.c_str());
    EXPECT_TRUE(failures.Reported(DumpFailure::kReplace));
    EXPECT_FALSE(failures.Reported(DumpFailure::kCreate));
    // One report for the earlier write failure and one for this kind; the second frame repeats a
    // failure already reported and stays silent.
    EXPECT_EQ(failures.reports(), 2);
    EXPECT_EQ(log.lines.size(), 2u);
    // The runtime dump, the kernel-record image and the blocking directory. A temporary file left
    // behind by the failed replacement would make it more.
    EXPECT_EQ(FileCount(), 3u);
}

}  // namespace
