// SPDX-License-Identifier: Apache-2.0
// The same records on every architecture: this program plays scenes and writes every byte of every record
// the engine hands over to a stream, or plays them again and compares every byte with a stream written on
// another machine (scripts/compare-architectures.sh writes it on aarch64 under the emulator and compares it
// on x86-64).
//
// The scenes: the tuning containers the tuning writer builds from the corpus's descriptions; every case of
// the record-identity corpus (identity/record_corpus.h: the example scene, the example, full and gage
// tunings, pipe versions 0 to 2, two pipes in the Vek library); and every runtime input named on the command
// line, played as the runtime fuzz target plays it (the seed corpus). The bytes of a hand-over are those the
// record-identity digests take (support/record_digest.h): every field of every record, and which slots are
// null; padding is not part of a record.
//
// Usage: <library>_record_stream write STREAM [RUNTIME_INPUT|DIR]...
//        <library>_record_stream compare STREAM [RUNTIME_INPUT|DIR]...
// STREAM "-" is the standard output (write) or input (compare).
// compare prints the counts and every difference found (scene, hand-over, record, field, element and byte,
// with both values), and exits 1 when anything differs.

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/record_layouts.h"
#include "identity/record_corpus.h"
#include "runtime_input.h"
#include "support/record_digest.h"
#include "velmozel/types.h"

namespace {

#if VELMOZEL_VEK
constexpr const char* kLibrary = "VelmoZelVek";
#else
constexpr const char* kLibrary = "VelmoZel";
#endif
constexpr char kMagic[] = "velmozel record stream 1";

// What one scene gives: its name and the bytes of each hand-over, in the order the pipes were handed them.
struct HandOver {
    uint8_t pipe = 0;
    std::vector<uint8_t> bytes;
};
struct Scene {
    std::string name;
    std::vector<HandOver> hand_overs;
};

// Collects the bytes of every hand-over to its pipe into the scene.
class HandOverBytes {
  public:
    HandOverBytes(Scene& scene, uint8_t pipe) : scene_(scene), pipe_(pipe) {}
    void AddByte(unsigned char b) { bytes_->push_back(b); }
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_->insert(bytes_->end(), p, p + size);
    }
    void Start() {
        scene_.hand_overs.push_back(HandOver{pipe_, {}});
        bytes_ = &scene_.hand_overs.back().bytes;
    }

  private:
    Scene& scene_;
    uint8_t pipe_;
    std::vector<uint8_t>* bytes_ = nullptr;
};

class BytesPipe : public ISPPipe {
  public:
    BytesPipe(Scene& scene, uint8_t pipe, pipe_ver ver) : bytes_(scene, pipe), ver_(ver) {}
    int SetIspConfig(zel_output out) override {
        bytes_.Start();
        velmozel::testing::AddIspHandOver(bytes_, out);
        return 0;
    }
    int SetCpConfig(xo_cp_output cp) override {
        bytes_.Start();
        velmozel::testing::AddCpHandOver(bytes_, cp);
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

  private:
    HandOverBytes bytes_;
    pipe_ver ver_;
};

// Why the last file operation failed, for a message.
std::string Reason() {
    return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string() + Reason());
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream "-" is standard input or output: the check pipes the emulated writer into the comparer, so
// that no copy of the stream (a hundred megabytes and more) is kept on disk.
bool IsStandardStream(const std::filesystem::path& stream) {
    return stream == "-";
}

std::vector<uint8_t> ReadStream(const std::filesystem::path& stream) {
    if (!IsStandardStream(stream)) return ReadBytes(stream);
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(stdin)) throw std::runtime_error("cannot read the standard input" + Reason());
    return bytes;
}

void WriteStream(const std::filesystem::path& stream, const std::vector<uint8_t>& bytes) {
    errno = 0;
    if (IsStandardStream(stream)) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw std::runtime_error("cannot write the standard output" + Reason());
        return;
    }
    std::ofstream out(stream, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + stream.string() + Reason());
}

// The runtime inputs named: files, and the files of directories (in name order, without hidden ones).
std::vector<std::filesystem::path> RuntimeInputs(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 0; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (!std::filesystem::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

std::vector<Scene> PlayScenes(const std::vector<std::filesystem::path>& runtime_inputs) {
    std::vector<Scene> scenes;
    for (const auto& [source, container] : velmozel::identity::CorpusTunings()) {
        Scene scene{"tuning container of " + source, {}};
        scene.hand_overs.push_back(HandOver{0, std::vector<uint8_t>(container->begin(), container->end())});
        scenes.push_back(std::move(scene));
    }
    for (const velmozel::identity::Case& c : velmozel::identity::Corpus()) {
        scenes.push_back(Scene{"corpus " + c.name, {}});
        const auto version = static_cast<ISPPipe::pipe_ver>(c.pipe_version);
        BytesPipe first(scenes.back(), 0, version);
        BytesPipe second(scenes.back(), 1, version);
        velmozel::identity::Play(c, first, second);
    }
    for (const std::filesystem::path& path : runtime_inputs) {
        scenes.push_back(Scene{"runtime input " + path.filename().string(), {}});
        // (the pipes' version is the input's: these pipes only collect what the input's pipes are handed)
        BytesPipe first(scenes.back(), 0, ISPPipe::pipe_ver_b0);
        BytesPipe second(scenes.back(), 1, ISPPipe::pipe_ver_b0);
        ISPPipe* const next[2] = {&first, &second};
        const std::vector<uint8_t> input = ReadBytes(path);
        PlayRuntimeInput(input.data(), input.size(), next);
    }
    return scenes;
}

// ---------------------------------------------------------------------------------------------------------
// The stream: the magic line, the library's name, then per scene its name and hand-overs (a pipe byte and
// the bytes, each with its length); numbers are little-endian u32.
// ---------------------------------------------------------------------------------------------------------

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    PutU32(out, static_cast<uint32_t>(size));
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

std::vector<uint8_t> Encode(const std::vector<Scene>& scenes) {
    std::vector<uint8_t> out;
    PutBytes(out, kMagic, sizeof(kMagic) - 1);
    PutBytes(out, kLibrary, std::strlen(kLibrary));
    PutU32(out, static_cast<uint32_t>(scenes.size()));
    for (const Scene& s : scenes) {
        PutBytes(out, s.name.data(), s.name.size());
        PutU32(out, static_cast<uint32_t>(s.hand_overs.size()));
        for (const HandOver& h : s.hand_overs) {
            out.push_back(h.pipe);
            PutBytes(out, h.bytes.data(), h.bytes.size());
        }
    }
    return out;
}

class StreamReader {
  public:
    explicit StreamReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint8_t U8() {
        Need(1);
        return bytes_[at_++];
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_++]) << (8 * i);
        return v;
    }
    std::vector<uint8_t> Bytes() {
        const uint32_t n = U32();
        Need(n);
        std::vector<uint8_t> v(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return v;
    }
    std::string Text() {
        const std::vector<uint8_t> v = Bytes();
        return std::string(v.begin(), v.end());
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    void Need(size_t n) const {
        if (bytes_.size() - at_ < n) throw std::runtime_error("the stream ends early");
    }
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

std::vector<Scene> Decode(std::vector<uint8_t> bytes) {
    StreamReader in(std::move(bytes));
    if (in.Text() != kMagic) throw std::runtime_error("not a record stream");
    const std::string library = in.Text();
    if (library != kLibrary) throw std::runtime_error("a stream of " + library + ", not of " + kLibrary);
    std::vector<Scene> scenes(in.U32());
    for (Scene& s : scenes) {
        s.name = in.Text();
        s.hand_overs.resize(in.U32());
        for (HandOver& h : s.hand_overs) {
            h.pipe = in.U8();
            h.bytes = in.Bytes();
        }
    }
    if (!in.AtEnd()) throw std::runtime_error("bytes after the last scene");
    return scenes;
}

// ---------------------------------------------------------------------------------------------------------
// Comparing
// ---------------------------------------------------------------------------------------------------------

bool IsContainer(const Scene& s) {
    return s.name.rfind("tuning container", 0) == 0;
}

// Where a record lies in a hand-over's bytes: its presence byte, then (when present) its fields from `start`.
struct RecordAt {
    const velmozel::RecordLayout* layout;
    size_t presence;
    bool present;
    size_t start;
};

// The records of a hand-over's bytes, found by walking the layouts over them.
std::vector<RecordAt> RecordsOf(const std::vector<uint8_t>& bytes) {
    std::vector<const velmozel::RecordLayout*> layouts;
    if (!bytes.empty() && bytes[0] == 'C') {
        layouts.push_back(velmozel::FindRecordLayout("vhdr"));
    } else {
        for (const velmozel::RecordLayout& layout : velmozel::AllRecordLayouts()) layouts.push_back(&layout);
    }
    std::vector<RecordAt> records;
    size_t pos = 1;
    for (const velmozel::RecordLayout* layout : layouts) {
        if (pos >= bytes.size()) break;
        RecordAt r{layout, pos, bytes[pos] != 0, pos + 1};
        pos = r.start;
        if (r.present)
            for (size_t i = 0; i < layout->field_count; ++i)
                pos += velmozel::ElemSize(layout->fields[i].type) * layout->fields[i].count;
        records.push_back(r);
    }
    return records;
}

// What byte `at` of a hand-over's bytes is: the hand-over's kind, a record's presence, or a byte of a field
// (record, field, element, byte of the element, offset in the record).
std::string ByteOf(const std::vector<uint8_t>& bytes, size_t at) {
    if (at == 0) return "the kind of hand-over";
    for (const RecordAt& r : RecordsOf(bytes)) {
        if (at == r.presence) return std::string("whether record ") + r.layout->slot + " is handed over";
        if (!r.present) continue;
        size_t pos = r.start;
        for (size_t i = 0; i < r.layout->field_count; ++i) {
            const velmozel::FieldLayout& f = r.layout->fields[i];
            const size_t elem = velmozel::ElemSize(f.type);
            if (at < pos + elem * f.count) {
                const size_t k = at - pos;
                char where[200];
                std::snprintf(where, sizeof(where), "%s.%s[%zu] byte %zu (offset %zu in the record)",
                              r.layout->slot, f.name, k / elem, k % elem, f.offset + k);
                return where;
            }
            pos += elem * f.count;
        }
    }
    return "a byte past the records";
}

struct Counts {
    size_t scenes = 0;
    size_t hand_overs = 0;
    size_t records = 0;
    size_t bytes = 0;
    size_t differences = 0;
};

// Records handed over: the records present (a tuning container counts as one).
size_t RecordsIn(const Scene& s, const HandOver& h) {
    if (IsContainer(s)) return 1;
    const std::vector<RecordAt> records = RecordsOf(h.bytes);
    return static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [](const RecordAt& r) { return r.present; }));
}

constexpr size_t kShownDifferences = 20;

void Report(Counts& c, const std::string& what) {
    if (++c.differences <= kShownDifferences) std::printf("  differs: %s\n", what.c_str());
}

Counts Compare(const std::vector<Scene>& here, const std::vector<Scene>& there) {
    Counts c;
    if (here.size() != there.size())
        Report(c, std::to_string(here.size()) + " scenes here, " + std::to_string(there.size()) + " there");
    for (size_t i = 0; i < here.size() && i < there.size(); ++i) {
        const Scene& a = here[i];
        const Scene& b = there[i];
        if (a.name != b.name) {
            Report(c, "scene " + std::to_string(i) + " is " + a.name + " here, " + b.name + " there");
            continue;
        }
        ++c.scenes;
        if (a.hand_overs.size() != b.hand_overs.size())
            Report(c, a.name + ": " + std::to_string(a.hand_overs.size()) + " hand-overs here, " +
                          std::to_string(b.hand_overs.size()) + " there");
        for (size_t k = 0; k < a.hand_overs.size() && k < b.hand_overs.size(); ++k) {
            const HandOver& x = a.hand_overs[k];
            const HandOver& y = b.hand_overs[k];
            ++c.hand_overs;
            c.records += RecordsIn(a, x);
            const std::string where =
                a.name + ", hand-over " + std::to_string(k) + " (pipe " + std::to_string(x.pipe) + ")";
            if (x.pipe != y.pipe || x.bytes.size() != y.bytes.size()) {
                Report(c, where + ": pipe " + std::to_string(y.pipe) + " and " +
                              std::to_string(y.bytes.size()) + " bytes there, " +
                              std::to_string(x.bytes.size()) + " here");
                continue;
            }
            c.bytes += x.bytes.size();
            for (size_t j = 0; j < x.bytes.size(); ++j) {
                if (x.bytes[j] == y.bytes[j]) continue;
                char values[64];
                std::snprintf(values, sizeof(values), ": 0x%02x here, 0x%02x there", x.bytes[j], y.bytes[j]);
                Report(c, where + ", " + (IsContainer(a) ? "byte " + std::to_string(j) : ByteOf(x.bytes, j)) +
                              values);
            }
        }
    }
    return c;
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s write|compare STREAM [RUNTIME_INPUT|DIR]...\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    const std::string mode = argv[1];
    const std::filesystem::path stream = argv[2];
    try {
        const std::vector<Scene> scenes = PlayScenes(RuntimeInputs(argc - 3, argv + 3));
        if (mode == "write") {
            const std::vector<uint8_t> bytes = Encode(scenes);
            WriteStream(stream, bytes);
            std::fprintf(stderr, "%s: %zu scenes, %zu bytes written to %s\n", kLibrary, scenes.size(),
                         bytes.size(), IsStandardStream(stream) ? "the standard output" : stream.c_str());
            return 0;
        }
        if (mode != "compare") return Usage(argv[0]);
        const Counts c = Compare(scenes, Decode(ReadStream(stream)));
        if (c.differences > kShownDifferences)
            std::printf("  ... and %zu more differences\n", c.differences - kShownDifferences);
        std::printf("%s: %zu scenes, %zu hand-overs, %zu records, %zu bytes compared, %zu differences\n",
                    kLibrary, c.scenes, c.hand_overs, c.records, c.bytes, c.differences);
        return c.differences == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 2;
    }
}
