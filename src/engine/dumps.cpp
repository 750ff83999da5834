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
#include <type_traits>
#include <utility>

#include "engine/kernel_table.h"
#include "engine/logging.h"
#include "engine/runtime_fields.h"

namespace {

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
    // The dumped fields of a record, in the order of its field table.
    void Fields(const RuntimeFields& fields, const void* record) {
        for (const RuntimeField& field : fields) {
            if (field.dumped)
                Put(static_cast<const unsigned char*>(record) + field.offset,
                    field.count * velmozel::ElemSize(field.type));
        }
    }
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

    if (f.Marker(rt.frame_params)) f.Fields(RuntimeFieldsOf<sensor_frame_params>(), rt.frame_params);
    if (f.Marker(rt.resolution)) f.Fields(RuntimeFieldsOf<stream_resolution>(), rt.resolution);
    if (f.Marker(rt.aux_input)) f.Fields(RuntimeFieldsOf<aux_input_params>(), rt.aux_input);
    if (f.Marker(rt.exposure)) f.Fields(RuntimeFieldsOf<exposure_params>(), rt.exposure);

    if (f.Marker(rt.ae_weight_grid)) {
        const weight_grid& g = *rt.ae_weight_grid;
        const bool has_weights = g.weights != nullptr;
        f.U16(has_weights ? g.width : 0);
        f.U16(has_weights ? g.height : 0);
        if (has_weights) f.Put(g.weights, size_t{g.width} * g.height);
    }

    if (f.Marker(rt.awb_results)) f.Fields(RuntimeFieldsOf<xo_ume_awb_results>(), rt.awb_results);

    if (f.Marker(rt.tone_curves)) {
        const tone_curves& t = *rt.tone_curves;
        const int32_t size = t.gamma_lut != nullptr ? t.gamma_lut_size : 0;
        f.I32(size);
        if (size > 0) f.Put(t.gamma_lut, sizeof(float) * static_cast<size_t>(size));
    }

    if (f.Marker(rt.color_params)) {
        const color_params& c = *rt.color_params;
        f.Fields(RuntimeFieldsOf<color_params>(), &c);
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

    f.Fields(RuntimeFieldsOf<OrlaZelRuntimeParams>(), &rt);
    f.U32(rt.effects);

    if (f.Marker(rt.focus_rect)) f.Fields(RuntimeFieldsOf<xo_rectangle>(), rt.focus_rect);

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
    // The dumped fields of a record, in the order of its field table.
    void Fields(const RuntimeFields& fields, void* record) {
        for (const RuntimeField& field : fields) {
            if (field.dumped)
                Read(static_cast<unsigned char*>(record) + field.offset,
                     field.count * velmozel::ElemSize(field.type));
        }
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

    // A record of plain fields, when its marker says it is present.
    auto record = [&](auto& storage, auto const*& pointer) {
        if (!r.Marker()) return;
        r.Fields(RuntimeFieldsOf<std::remove_reference_t<decltype(storage)>>(), &storage);
        pointer = &storage;
    };
    record(d.frame_params, rt.frame_params);
    record(d.resolution, rt.resolution);
    record(d.aux_input, rt.aux_input);
    record(d.exposure, rt.exposure);

    if (r.Marker()) {
        weight_grid& g = d.ae_weight_grid;
        g.width = r.Get<uint16_t>();
        g.height = r.Get<uint16_t>();
        r.Array(d.ae_weights, uint64_t{g.width} * g.height);
        g.weights = DataOrNull(d.ae_weights);
        rt.ae_weight_grid = &g;
    }

    record(d.awb_results, rt.awb_results);

    if (r.Marker()) {
        tone_curves& t = d.tone_curves;
        t.gamma_lut_size = r.Get<int32_t>();
        if (t.gamma_lut_size > 0) r.Array(d.gamma_lut, static_cast<uint64_t>(t.gamma_lut_size));
        t.gamma_lut = DataOrNull(d.gamma_lut);
        rt.tone_curves = &t;
    }

    if (r.Marker()) {
        color_params& c = d.color_params;
        r.Fields(RuntimeFieldsOf<color_params>(), &c);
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

    r.Fields(RuntimeFieldsOf<OrlaZelRuntimeParams>(), &rt);
    rt.effects = r.Get<uint32_t>();

    record(d.focus_rect, rt.focus_rect);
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
    std::vector<uint8_t> vhdr(kCpConfigDumpSize, 0);
    for (const KernelRecord& row : KernelRecords()) {
        // Of the two YUV-P1 records, pipe version 0 writes the B0 record, every other version the C0 record.
        if (row.pipes == TunedPipes::kB0 && ver != 0) continue;
        if (row.pipes == TunedPipes::kC0 && ver == 0) continue;
        PutRecord(row.cp ? vhdr.data() : image.data(), row.dump, Published(row, out, cp));
    }
    std::optional<DumpError> error = WriteImage(DumpFileName(prefix, "_Zel_ispConfigOut", index, id), image);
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
