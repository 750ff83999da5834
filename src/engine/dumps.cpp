// SPDX-License-Identifier: Apache-2.0
#include "engine/dumps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <utility>

#include "engine/logging.h"
#include "velmozel/records.h"

// Each record is copied into the image by the size of its entry.
static_assert(sizeof(xo_css_m7_bnr_kernel_config) == kDumpBnr.size, "bnr image");
static_assert(sizeof(xo_css_m7_lin_kernel_config) == kDumpLin.size, "lin image");
static_assert(sizeof(xo_css_m7_obgrid_kernel_config) == kDumpObgrid.size, "obgrid image");
static_assert(sizeof(xo_css_m7_shd_kernel_config) == kDumpShd.size, "shd image");
static_assert(sizeof(xo_css_m7_dm_kernel_config) == kDumpDm.size, "dm image");
static_assert(sizeof(xo_css_m7_rgbpp_kernel_config) == kDumpRgbpp.size, "rgbpp image");
static_assert(sizeof(xo_css_m7_yuvp1_b0_kernel_config) == kDumpYuvp1B0.size, "yuvp1_b0 image");
static_assert(sizeof(xo_css_m7_yuvp1_c0_kernel_config) == kDumpYuvp1C0.size, "yuvp1_c0 image");
static_assert(sizeof(xo_css_m7_yuvp2_kernel_config) == kDumpYuvp2.size, "yuvp2 image");
static_assert(sizeof(xo_css_m7_dpc_kernel_config) == kDumpDpc.size, "dpc image");
static_assert(sizeof(xo_css_m7_awb_kernel_config) == kDumpAwb.size, "awb image");
static_assert(sizeof(xo_css_m7_awb_fr_kernel_config) == kDumpAwbFr.size, "awb_fr image");
static_assert(sizeof(xo_css_m7_anr_kernel_config) == kDumpAnr.size, "anr image");
static_assert(sizeof(xo_css_m7_af_kernel_config) == kDumpAf.size, "af image");
static_assert(sizeof(xo_css_m7_ae_kernel_config) == kDumpAe.size, "ae image");
static_assert(sizeof(xo_css_xnr3_config) == kDumpXnr3.size, "xnr3 image");
static_assert(sizeof(xo_css_tnr3_kernel_config) == kDumpTnr3.size, "tnr3 image");
static_assert(sizeof(xo_css_m7_rgbir_kernel_config) == kDumpRgbir.size, "rgbir image");
static_assert(sizeof(xo_vhdr_config) == kDumpVhdr.size, "vhdr image");

namespace {

// Every entry ends in its presence byte, and the entries follow each other without overlap.
constexpr ZelDumpEntry kIspEntries[] = {
    kDumpBnr, kDumpLin, kDumpObgrid, kDumpShd, kDumpDm, kDumpRgbpp, kDumpYuvp1B0, kDumpYuvp1C0, kDumpYuvp2,
    kDumpDpc, kDumpAwb, kDumpAwbFr,  kDumpAnr, kDumpAf, kDumpAe,    kDumpXnr3,    kDumpTnr3,    kDumpRgbir};

constexpr bool EntriesInOrder() {
    size_t end = kDumpTuningIndexOffset + 4;
    for (const ZelDumpEntry& e : kIspEntries) {
        if (e.offset < end || e.presence != e.offset + e.size) return false;
        end = e.presence + 1;
    }
    return end < kIspConfigDumpSize;
}
static_assert(EntriesInOrder(), "kernel-record image entries");
static_assert(kDumpVhdr.presence + 1 + 3 == kCpConfigDumpSize, "video-HDR image");

std::string DumpFileName(const char* prefix, const char* kind, int index, int id) {
    std::string name = std::string(prefix) + kind + std::to_string(index);
    if (id != 1) name += "_" + std::to_string(id);
    return name + ".bin";
}

// Creates a file for writing under the name `path` + "." + 16 random hexadecimal digits, exclusively and
// without following a symbolic link; -1 with errno set when it cannot. `temp` receives the name.
int CreateTemporary(const std::string& path, std::string& temp) {
    try {
        std::random_device random;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const uint64_t r = (uint64_t{random()} << 32) | random();
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(r));
            temp = path + suffix;
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST) return fd;
        }
    } catch (const std::exception&) {
        errno = EIO;  // no source of random numbers
        return -1;
    }
    return -1;
}

// A dump file, written under a temporary name and renamed over its own by Finish when complete. Writing stops
// at the first failure; a file not finished, or failed, leaves no temporary file behind.
// Small values are collected in a buffer; large arrays go straight from the caller's memory to the file.
class DumpFile {
  public:
    explicit DumpFile(std::string path) : path_(std::move(path)) {
        fd_ = CreateTemporary(path_, temp_);
        if (fd_ < 0) Fail(DumpFailure::kCreate);
    }
    ~DumpFile() { Discard(); }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    void Put(const void* data, size_t n) {
        if (buffer_.size() + n > kBufferSize) Flush();
        if (n > kBufferSize) {
            WriteAll(data, n);
            return;
        }
        const uint8_t* p = static_cast<const uint8_t*>(data);
        buffer_.insert(buffer_.end(), p, p + n);
    }
    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I32(int32_t v) { Put(&v, 4); }
    void I64(int64_t v) { Put(&v, 8); }
    void F32(float v) { Put(&v, 4); }
    // Writes the marker of an optional record; true when the record is present.
    bool Marker(const void* record) {
        U8(record != nullptr ? 1 : 0);
        return record != nullptr;
    }

    // One write of the whole image (repeated only for the rest after a short write).
    void WriteAll(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n > 0 && !error_) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = EIO;
                Fail(DumpFailure::kWrite);
                break;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
    }

    // Completes the file and renames it over its name; the failure, if any. A symbolic link at the name is
    // not replaced.
    std::optional<DumpError> Finish() {
        Flush();
        if (!error_) {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) Fail(DumpFailure::kWrite);
        }
        struct stat st {};
        if (!error_ && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            Fail(DumpFailure::kReplace);
        }
        if (!error_ && std::rename(temp_.c_str(), path_.c_str()) != 0) Fail(DumpFailure::kReplace);
        if (!error_) temp_.clear();
        Discard();
        return error_;
    }

  private:
    static constexpr size_t kBufferSize = 64 * 1024;

    void Flush() {
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    // Records the first failure, with errno.
    void Fail(DumpFailure failure) {
        if (!error_) error_ = DumpError{failure, path_, errno};
    }
    // Closes and removes the temporary file, if still there.
    void Discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    std::optional<DumpError> error_;
    std::vector<uint8_t> buffer_;
};

// Writes a whole image as the file `path`.
std::optional<DumpError> WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
    DumpFile f(path);
    f.WriteAll(image.data(), image.size());
    return f.Finish();
}

// Copies `size` bytes of a record into the image and sets its presence byte; a null record leaves both 0.
void PutRecord(uint8_t* image, const ZelDumpEntry& e, const void* record) {
    if (record == nullptr) return;
    std::memcpy(image + e.offset, record, e.size);
    image[e.presence] = 1;
}

void WriteFramingAndInputs(DumpFile& f, const OrlaZelRuntimeParams& rt) {
    f.I32(rt.frame_use);
    f.I32(rt.tuning_index);
    f.I64(rt.frame_id);

    if (f.Marker(rt.frame_params)) {
        const sensor_frame_params& p = *rt.frame_params;
        f.U16(p.crop_offset_x);
        f.U16(p.crop_offset_y);
        f.U16(p.cropped_width);
        f.U16(p.cropped_height);
        f.U8(p.h_scaling_num);
        f.U8(p.h_scaling_den);
        f.U8(p.v_scaling_num);
        f.U8(p.v_scaling_den);
        f.U8(p.aux_0);
        f.U8(p.aux_1);
    }

    if (f.Marker(rt.resolution)) {
        const stream_resolution& r = *rt.resolution;
        f.U16(r.input_left);
        f.U16(r.input_top);
        f.U16(r.input_width);
        f.U16(r.input_height);
        f.U16(r.output_width);
        f.U16(r.output_height);
        f.U16(r.output_padding);
    }

    if (f.Marker(rt.aux_input)) {
        const aux_input_params& a = *rt.aux_input;
        f.U16(a.value_0);
        f.U16(a.value_1);
        f.U8(a.flag_0);
        f.U8(a.flag_1);
    }

    if (f.Marker(rt.exposure)) {
        const exposure_params& e = *rt.exposure;
        f.I32(e.exposure_time);
        f.F32(e.analog_gain);
        f.F32(e.digital_gain);
        f.U32(e.aux_0);
        f.U32(e.aux_1);
        f.U8(e.aux_flag);
        f.U32(e.aux_2);
    }

    if (f.Marker(rt.ae_weight_grid)) {
        const weight_grid& g = *rt.ae_weight_grid;
        const bool has_weights = g.weights != nullptr;
        f.U16(has_weights ? g.width : 0);
        f.U16(has_weights ? g.height : 0);
        if (has_weights) f.Put(g.weights, size_t{g.width} * g.height);
    }

    if (f.Marker(rt.awb_results)) {
        const xo_ume_awb_results& a = *rt.awb_results;
        f.U32(a.aux_0);
        f.U32(a.aux_1);
        f.F32(a.r_per_g);
        f.F32(a.b_per_g);
        f.U32(a.color_temperature);
        f.F32(a.saturation_offset);
    }

    if (f.Marker(rt.tone_curves)) {
        const tone_curves& t = *rt.tone_curves;
        const int32_t size = t.gamma_lut != nullptr ? t.gamma_lut_size : 0;
        f.I32(size);
        if (size > 0) f.Put(t.gamma_lut, sizeof(float) * static_cast<size_t>(size));
    }

    if (f.Marker(rt.color_params)) {
        const color_params& c = *rt.color_params;
        for (const auto& row : c.color_matrix) {
            for (float v : row) f.F32(v);
        }
        for (float v : c.black_level.channel) f.F32(v);
        for (float v : c.aux_floats) f.F32(v);
        f.F32(c.saturation_factor);
        f.F32(c.effect_threshold);
        if (f.Marker(c.ir_weight)) {
            const xo_ume_ir_weight_t& ir = *c.ir_weight;
            const uint16_t* const maps[3] = {ir.map_0, ir.map_1, ir.map_2};
            const bool has_maps = maps[0] != nullptr && maps[1] != nullptr && maps[2] != nullptr;
            f.U32(has_maps ? ir.width : 0);
            f.U32(has_maps ? ir.height : 0);
            if (has_maps) {
                for (const uint16_t* map : maps)
                    f.Put(map, sizeof(uint16_t) * uint64_t{ir.width} * ir.height);
            }
        }
    }

    if (f.Marker(rt.shading_params)) {
        const shading_params& s = *rt.shading_params;
        bool has_grids = true;
        for (const float* grid : s.grid) has_grids = has_grids && grid != nullptr;
        f.U16(has_grids ? s.grid_height : 0);
        f.U16(has_grids ? s.grid_width : 0);
        f.U8(s.grid_update);
        if (has_grids) {
            for (const float* grid : s.grid)
                f.Put(grid, sizeof(float) * size_t{s.grid_width} * s.grid_height);
        }
    }

    f.U32(rt.aux_value);
    f.U8(static_cast<uint8_t>(rt.manual_brightness));
    f.U8(static_cast<uint8_t>(rt.manual_contrast));
    f.U8(static_cast<uint8_t>(rt.manual_hue));
    f.U8(static_cast<uint8_t>(rt.manual_saturation));
    f.U8(static_cast<uint8_t>(rt.manual_sharpness));
    f.U32(rt.effects);

    if (f.Marker(rt.focus_rect)) {
        const xo_rectangle& r = *rt.focus_rect;
        f.I32(r.left);
        f.I32(r.top);
        f.I32(r.bottom);
        f.I32(r.right);
    }

    f.U8(0);  // the place of static_defects, which is never written
}

// Bounded reading of a runtime dump; any read past the end marks the dump malformed.
class DumpReader {
  public:
    DumpReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    bool ok() const { return ok_; }
    bool at_end() const { return left_ == 0; }

    template <class T>
    T Get() {
        T v{};
        Read(&v, sizeof v);
        return v;
    }
    // A marker byte: true for 1, false for 0; any other value is malformed.
    bool Marker() {
        const uint8_t m = Get<uint8_t>();
        if (m > 1) ok_ = false;
        return ok_ && m == 1;
    }
    // `count` elements of T into `out`; the count is checked against the bytes left before anything is
    // allocated.
    template <class T>
    void Array(std::vector<T>& out, uint64_t count) {
        if (!ok_ || count > left_ / sizeof(T)) {
            ok_ = false;
            return;
        }
        out.resize(static_cast<size_t>(count));
        Read(out.data(), sizeof(T) * out.size());
    }

  private:
    void Read(void* dst, size_t n) {
        if (!ok_ || n > left_) {
            ok_ = false;
            return;
        }
        if (n > 0) std::memcpy(dst, p_, n);
        p_ += n;
        left_ -= n;
    }

    const uint8_t* p_;
    size_t left_;
    bool ok_ = true;
};

template <class T>
const T* DataOrNull(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

void ReadInputs(DumpReader& r, RunTimeDump& d) {
    OrlaZelRuntimeParams& rt = d.rt;
    rt.frame_use = static_cast<xo_ume_frame_use>(r.Get<int32_t>());
    rt.tuning_index = r.Get<int32_t>();
    rt.frame_id = r.Get<int64_t>();

    if (r.Marker()) {
        sensor_frame_params& p = d.frame_params;
        p.crop_offset_x = r.Get<uint16_t>();
        p.crop_offset_y = r.Get<uint16_t>();
        p.cropped_width = r.Get<uint16_t>();
        p.cropped_height = r.Get<uint16_t>();
        p.h_scaling_num = r.Get<uint8_t>();
        p.h_scaling_den = r.Get<uint8_t>();
        p.v_scaling_num = r.Get<uint8_t>();
        p.v_scaling_den = r.Get<uint8_t>();
        p.aux_0 = r.Get<uint8_t>();
        p.aux_1 = r.Get<uint8_t>();
        rt.frame_params = &p;
    }

    if (r.Marker()) {
        stream_resolution& s = d.resolution;
        s.input_left = r.Get<uint16_t>();
        s.input_top = r.Get<uint16_t>();
        s.input_width = r.Get<uint16_t>();
        s.input_height = r.Get<uint16_t>();
        s.output_width = r.Get<uint16_t>();
        s.output_height = r.Get<uint16_t>();
        s.output_padding = r.Get<uint16_t>();
        rt.resolution = &s;
    }

    if (r.Marker()) {
        aux_input_params& a = d.aux_input;
        a.value_0 = r.Get<uint16_t>();
        a.value_1 = r.Get<uint16_t>();
        a.flag_0 = r.Get<uint8_t>();
        a.flag_1 = r.Get<uint8_t>();
        rt.aux_input = &a;
    }

    if (r.Marker()) {
        exposure_params& e = d.exposure;
        e.exposure_time = r.Get<int32_t>();
        e.analog_gain = r.Get<float>();
        e.digital_gain = r.Get<float>();
        e.aux_0 = r.Get<uint32_t>();
        e.aux_1 = r.Get<uint32_t>();
        e.aux_flag = r.Get<uint8_t>();
        e.aux_2 = r.Get<uint32_t>();
        rt.exposure = &e;
    }

    if (r.Marker()) {
        weight_grid& g = d.ae_weight_grid;
        g.width = r.Get<uint16_t>();
        g.height = r.Get<uint16_t>();
        r.Array(d.ae_weights, uint64_t{g.width} * g.height);
        g.weights = DataOrNull(d.ae_weights);
        rt.ae_weight_grid = &g;
    }

    if (r.Marker()) {
        xo_ume_awb_results& a = d.awb_results;
        a.aux_0 = r.Get<uint32_t>();
        a.aux_1 = r.Get<uint32_t>();
        a.r_per_g = r.Get<float>();
        a.b_per_g = r.Get<float>();
        a.color_temperature = r.Get<uint32_t>();
        a.saturation_offset = r.Get<float>();
        rt.awb_results = &a;
    }

    if (r.Marker()) {
        tone_curves& t = d.tone_curves;
        t.gamma_lut_size = r.Get<int32_t>();
        if (t.gamma_lut_size > 0) r.Array(d.gamma_lut, static_cast<uint64_t>(t.gamma_lut_size));
        t.gamma_lut = DataOrNull(d.gamma_lut);
        rt.tone_curves = &t;
    }

    if (r.Marker()) {
        color_params& c = d.color_params;
        for (auto& row : c.color_matrix) {
            for (float& v : row) v = r.Get<float>();
        }
        for (float& v : c.black_level.channel) v = r.Get<float>();
        for (float& v : c.aux_floats) v = r.Get<float>();
        c.saturation_factor = r.Get<float>();
        c.effect_threshold = r.Get<float>();
        if (r.Marker()) {
            xo_ume_ir_weight_t& ir = d.ir_weight;
            ir.width = r.Get<uint32_t>();
            ir.height = r.Get<uint32_t>();
            for (int i = 0; i < 3; ++i) r.Array(d.ir_maps[i], uint64_t{ir.width} * ir.height);
            ir.map_0 = DataOrNull(d.ir_maps[0]);
            ir.map_1 = DataOrNull(d.ir_maps[1]);
            ir.map_2 = DataOrNull(d.ir_maps[2]);
            c.ir_weight = &ir;
        }
        rt.color_params = &c;
    }

    if (r.Marker()) {
        shading_params& s = d.shading_params;
        s.grid_height = r.Get<uint16_t>();
        s.grid_width = r.Get<uint16_t>();
        s.grid_update = r.Get<uint8_t>();
        for (int i = 0; i < 4; ++i) {
            r.Array(d.shading_grids[i], uint64_t{s.grid_width} * s.grid_height);
            s.grid[i] = DataOrNull(d.shading_grids[i]);
        }
        rt.shading_params = &s;
    }

    rt.aux_value = r.Get<uint32_t>();
    rt.manual_brightness = r.Get<int8_t>();
    rt.manual_contrast = r.Get<int8_t>();
    rt.manual_hue = r.Get<int8_t>();
    rt.manual_saturation = r.Get<int8_t>();
    rt.manual_sharpness = r.Get<int8_t>();
    rt.effects = r.Get<uint32_t>();

    if (r.Marker()) {
        xo_rectangle& f = d.focus_rect;
        f.left = r.Get<int32_t>();
        f.top = r.Get<int32_t>();
        f.bottom = r.Get<int32_t>();
        f.right = r.Get<int32_t>();
        rt.focus_rect = &f;
    }
}

}  // namespace

std::string DumpError::Message() const {
    const char* what = failure == DumpFailure::kCreate  ? "cannot create a temporary file for "
                       : failure == DumpFailure::kWrite ? "cannot write "
                                                        : "cannot replace ";
    return what + path + ": " + std::strerror(error);
}

std::optional<DumpError> DumpRunTimeParams(int index, const OrlaZelRuntimeParams& rt, const char* prefix,
                                           int id) {
    if (prefix == nullptr) return std::nullopt;
    DumpFile f(DumpFileName(prefix, "_Zel_RunTimeParams", index, id));
    WriteFramingAndInputs(f, rt);
    return f.Finish();
}

std::optional<DumpError> DumpZelOutPut(xo_ume_frame_use use, int tuning_index, int index,
                                       const zel_output& out, const xo_cp_output& cp, ISPPipe::pipe_ver ver,
                                       const char* prefix, int id) {
    if (prefix == nullptr) return std::nullopt;

    std::vector<uint8_t> image(kIspConfigDumpSize, 0);
    const int32_t use_value = use;
    std::memcpy(&image[kDumpUseOffset], &use_value, 4);
    std::memcpy(&image[kDumpTuningIndexOffset], &tuning_index, 4);
    PutRecord(image.data(), kDumpBnr, out.bnr);
    PutRecord(image.data(), kDumpLin, out.lin);
    PutRecord(image.data(), kDumpObgrid, out.obgrid);
    PutRecord(image.data(), kDumpShd, out.shd);
    PutRecord(image.data(), kDumpDm, out.dm);
    PutRecord(image.data(), kDumpRgbpp, out.rgbpp);
    if (ver == 0) {
        PutRecord(image.data(), kDumpYuvp1B0, out.yuvp1_b0);
    } else {
        PutRecord(image.data(), kDumpYuvp1C0, out.yuvp1_c0);
    }
    PutRecord(image.data(), kDumpYuvp2, out.yuvp2);
    PutRecord(image.data(), kDumpDpc, out.dpc);
    PutRecord(image.data(), kDumpAwb, out.awb);
    PutRecord(image.data(), kDumpAwbFr, out.awb_fr);
    PutRecord(image.data(), kDumpAnr, out.anr);
    PutRecord(image.data(), kDumpAf, out.af);
    PutRecord(image.data(), kDumpAe, out.ae);
    PutRecord(image.data(), kDumpXnr3, out.xnr3);
    PutRecord(image.data(), kDumpTnr3, out.tnr3);
    PutRecord(image.data(), kDumpRgbir, out.rgbir);
    std::optional<DumpError> error = WriteImage(DumpFileName(prefix, "_Zel_ispConfigOut", index, id), image);

    std::vector<uint8_t> vhdr(kCpConfigDumpSize, 0);
    PutRecord(vhdr.data(), kDumpVhdr, cp.vhdr);
    std::optional<DumpError> cp_error = WriteImage(DumpFileName(prefix, "_Zel_cpConfigOut", index, id), vhdr);
    return error ? error : cp_error;
}

bool DumpFailureLog::FirstOf(DumpFailure kind) {
    if (Reported(kind)) return false;
    reported_ |= Bit(kind);
    ++reports_;
    return true;
}

int DumpRing::Next(uint32_t dump_id) {
    if (counter_ > dump_id) {
        counter_ = 0;
        return 0;
    }
    const uint32_t index = counter_;
    counter_ = counter_ + 1;
    return static_cast<int>(index);
}

void DumpAfterRun(DumpRing& ring, DumpFailureLog& failures, uint32_t dump_id, int dump_every_frame,
                  ISPPipe* pipe, const OrlaZelRuntimeParams& rt, const zel_output& out,
                  const xo_cp_output& cp, const char* prefix) {
    // Logged as an error: the dumps asked for are not written. Once per engine and kind, not every frame.
    auto report = [&failures](const std::optional<DumpError>& error) {
        if (!error || !failures.FirstOf(error->failure)) return;
        if (velmozel::LogEnabled(velmozel::LogLevel::kError))
            velmozel::Log(velmozel::LogLevel::kError, "dump",
                          error->Message() + " (the earlier file is kept; this is said once per engine)");
    };
    const int id = static_cast<int>(dump_id);
    if (pipe != nullptr && dump_id != 0) {
        const int index = ring.Next(dump_id);
        report(DumpRunTimeParams(index, rt, prefix, id));
        report(DumpZelOutPut(rt.frame_use, rt.tuning_index, index, out, cp, pipe->GetPipeVer(), prefix, id));
    }
    if (dump_every_frame != 0 && rt.frame_id >= 0) {
        const int index = static_cast<int>(static_cast<uint32_t>(rt.frame_id));
        const ISPPipe::pipe_ver ver = pipe != nullptr ? pipe->GetPipeVer() : ISPPipe::pipe_ver_b0;
        report(DumpRunTimeParams(index, rt, prefix, 0));
        report(DumpZelOutPut(rt.frame_use, rt.tuning_index, index, out, cp, ver, prefix, id));
    }
}

std::unique_ptr<RunTimeDump> ParseRunTimeDump(const uint8_t* data, size_t size) {
    if (data == nullptr) return nullptr;
    std::unique_ptr<RunTimeDump> dump(new RunTimeDump());
    DumpReader r(data, size);
    ReadInputs(r, *dump);
    const uint8_t last = r.Get<uint8_t>();
    if (!r.ok() || last != 0 || !r.at_end()) return nullptr;
    return dump;
}
