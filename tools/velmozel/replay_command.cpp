#include "replay_command.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/dumps.h"
#include "engine/record_layouts.h"
#include "engine/velmozel_impl.h"
#include "engine_driver.h"
#include "file_io.h"
#include "library_switch.h"
#include "record_printer.h"
#include "scene.h"
#include "tuning_blob.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel replay: %s\n", message.c_str());
    return 2;
}

// One dump file: its number and id as the file name gives them.
struct DumpFile {
    int index = 0;
    int id = 1;  // no suffix in the name means id 1
    std::string path;
};

// Parses "<index>[_<id>].bin"; false for anything else.
bool ParseNumbers(const std::string& rest, int& index, int& id) {
    int consumed = 0;
    id = 1;
    if (std::sscanf(rest.c_str(), "%d_%d%n", &index, &id, &consumed) == 2 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    id = 1;
    consumed = 0;
    if (std::sscanf(rest.c_str(), "%d%n", &index, &consumed) == 1 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    return false;
}

// Every file "<prefix><kind><index>[_<id>].bin".
std::vector<DumpFile> ListDumps(const std::string& prefix, const char* kind) {
    const size_t slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    const std::string base = (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + kind;
    std::vector<DumpFile> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, base.size(), base) != 0) continue;
        DumpFile f;
        if (!ParseNumbers(name.substr(base.size()), f.index, f.id)) continue;
        f.path = (dir == "/" ? "" : dir) + "/" + name;
        files.push_back(f);
    }
    closedir(d);
    std::sort(files.begin(), files.end(),
              [](const DumpFile& a, const DumpFile& b) { return a.index < b.index; });
    return files;
}

// The image with this number: the one with the same id, else the only one with the number.
const DumpFile* FindImage(const std::vector<DumpFile>& images, int index, int id) {
    const DumpFile* only = nullptr;
    int count = 0;
    for (const DumpFile& f : images) {
        if (f.index != index) continue;
        if (f.id == id) return &f;
        only = &f;
        ++count;
    }
    return count == 1 ? only : nullptr;
}

// What a record reads that a runtime dump does not hold.
enum Missing : unsigned {
    kCharacterisation = 1,  // the characterisation record (unless a scene gives it)
    kUll2Flag = 2,          // ull2_enable (Vek library only)
    kDefects = 4,           // the static defect list
    kLinearGamma = 8,       // linear_gamma
    kToneMap = 16,          // the tone-map curve
};

struct SlotEntry {
    const char* slot;
    ZelDumpEntry entry;
    unsigned missing;
};

const SlotEntry kSlots[] = {
    {"bnr", kDumpBnr, kCharacterisation | kUll2Flag},
    {"lin", kDumpLin, kCharacterisation},
    {"obgrid", kDumpObgrid, 0},
    {"shd", kDumpShd, kCharacterisation},
    {"dm", kDumpDm, 0},
    {"rgbpp", kDumpRgbpp, kLinearGamma},
    {"yuvp1_b0", kDumpYuvp1B0, kUll2Flag},
    {"yuvp1_c0", kDumpYuvp1C0, kUll2Flag},
    {"yuvp2", kDumpYuvp2, 0},
    {"dpc", kDumpDpc, kDefects},
    {"awb", kDumpAwb, 0},
    {"awb_fr", kDumpAwbFr, 0},
    {"anr", kDumpAnr, 0},
    {"af", kDumpAf, 0},
    {"ae", kDumpAe, 0},
    {"xnr3", kDumpXnr3, kUll2Flag},
    {"tnr3", kDumpTnr3, 0},
    {"rgbir", kDumpRgbir, 0},
};

// "; it reads the static defect list and ..., which the dump lacks", for the inputs that apply here.
std::string MissingInputs(unsigned missing, bool have_scene) {
    std::vector<std::string> what;
    if ((missing & kCharacterisation) != 0 && !have_scene)
        what.push_back("the characterisation record (--scene)");
    if ((missing & kUll2Flag) != 0 && VELMOZEL_VEK) what.push_back("the ull2_enable flag");
    if ((missing & kDefects) != 0) what.push_back("the static defect list");
    if ((missing & kLinearGamma) != 0) what.push_back("the linear_gamma flag");
    if ((missing & kToneMap) != 0) what.push_back("the tone-map curve");
    std::string s;
    for (size_t i = 0; i < what.size(); ++i)
        s += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
    return s.empty() ? s : " - it reads " + s + ", which the runtime dump lacks";
}

// Names of the fields whose bytes differ within the first `size` bytes of the record.
std::string DifferingFields(const velmozel::RecordLayout& layout, const unsigned char* a,
                            const unsigned char* b, size_t size) {
    std::string names;
    int shown = 0;
    for (size_t f = 0; f < layout.field_count; ++f) {
        const velmozel::FieldLayout& field = layout.fields[f];
        const size_t bytes = field.count * velmozel::ElemSize(field.type);
        if (field.offset + bytes > size) continue;
        if (std::memcmp(a + field.offset, b + field.offset, bytes) == 0) continue;
        if (shown++ == 6) {
            names += ", ...";
            break;
        }
        names += (names.empty() ? "" : ", ") + std::string(field.name);
    }
    return names;
}

}  // namespace

int ReplayCommand(const ReplayOptions& o) {
    std::string error;
    std::vector<DumpFile> runtimes = ListDumps(o.prefix, "_Zel_RunTimeParams");
    if (runtimes.empty()) return Error("no runtime dumps " + o.prefix + "_Zel_RunTimeParams<n>[_<id>].bin");
    std::vector<int> ids;
    for (const DumpFile& f : runtimes) {
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) ids.push_back(f.id);
    }
    if (o.id) {
        runtimes.erase(std::remove_if(runtimes.begin(), runtimes.end(),
                                      [&](const DumpFile& f) { return f.id != *o.id; }),
                       runtimes.end());
        if (runtimes.empty()) return Error("no runtime dumps with id " + std::to_string(*o.id));
    } else if (ids.size() > 1) {
        std::string list;
        for (int id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
        return Error("runtime dumps of several ids (" + list + "): choose one with --id");
    }
    const std::vector<DumpFile> images = ListDumps(o.prefix, "_Zel_ispConfigOut");
    const std::vector<DumpFile> cp_images = ListDumps(o.prefix, "_Zel_cpConfigOut");

    // Read everything first: a dump that cannot be used stops the replay before anything runs.
    struct Frame {
        const DumpFile* file;
        std::unique_ptr<RunTimeDump> dump;
        std::string image;     // empty: no kernel-record image
        std::string cp_image;  // empty: no video-HDR image
    };
    std::vector<Frame> frames;
    for (const DumpFile& f : runtimes) {
        std::string bytes;
        if (!ReadFile(f.path, bytes, error)) return Error(error);
        Frame frame;
        frame.file = &f;
        frame.dump = ParseRunTimeDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!frame.dump) return Error(f.path + ": not a well-formed runtime dump");
        if (const DumpFile* img = FindImage(images, f.index, f.id)) {
            if (!ReadFile(img->path, frame.image, error)) return Error(error);
            if (frame.image.size() != kIspConfigDumpSize)
                return Error(img->path + ": a kernel-record image is " + std::to_string(kIspConfigDumpSize) +
                             " bytes, not " + std::to_string(frame.image.size()));
        }
        if (const DumpFile* img = FindImage(cp_images, f.index, f.id)) {
            if (!ReadFile(img->path, frame.cp_image, error)) return Error(error);
            if (frame.cp_image.size() != kCpConfigDumpSize)
                return Error(img->path + ": a video-HDR image is " + std::to_string(kCpConfigDumpSize) +
                             " bytes, not " + std::to_string(frame.cp_image.size()));
        }
        frames.push_back(std::move(frame));
    }

    // The pipe version and library the recording ran with, as far as the images show them.
    int version = 0;
    bool needs_vek = false;
    bool version_known = false;
    for (const Frame& f : frames) {
        if (!f.image.empty() && (f.image[kDumpYuvp1B0.presence] != 0 || f.image[kDumpYuvp1C0.presence] != 0))
            version_known = true;
        if (!f.image.empty() && f.image[kDumpYuvp1C0.presence] != 0) version = std::max(version, 1);
        if (!f.image.empty() && f.image[kDumpRgbir.presence] != 0) needs_vek = true;
        if (!f.cp_image.empty() && f.cp_image[kDumpVhdr.presence] != 0) {
            version = 2;
            needs_vek = true;
        }
    }
    const char* version_source =
        version_known ? "from the records" : "assumed: no YUV-P1 record tells; give --pipe-version";
    if (o.pipe_version) {
        version = *o.pipe_version;
        version_source = "as given";
    }
    const std::string library = !o.library.empty() ? o.library : (needs_vek ? "vek" : ThisLibrary());
    if (library != ThisLibrary()) {
        ExecSibling(library, error);
        return Error(error);
    }

    // Characterisation and tuning.
    Scene scene;
    if (!o.scene_path.empty()) {
        std::string text;
        if (!ReadFile(o.scene_path, text, error)) return Error(error);
        if (!ParseScene(text, scene, error)) return Error(o.scene_path + ": " + error);
    }
    Characterisation cmc(scene.engine);
    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }

    std::printf(
        "replay %s: %zu runtime dump%s (numbers %d .. %d), %s library, pipe version %d (%s), tuning %s\n",
        o.prefix.c_str(), frames.size(), frames.size() == 1 ? "" : "s", frames.front().file->index,
        frames.back().file->index, ThisLibrary(), version, version_source,
        o.tuning_path.empty() ? "built-in defaults" : o.tuning_path.c_str());
    std::printf(
        "not in a runtime dump, so not reproduced: the static defect list (dpc), the tone-map curve "
        "(vhdr), the linear_gamma, copy_main_config and ull2_enable flags, %sreset steps, and engine "
        "state from before the first dump\n",
        o.scene_path.empty() ? "the characterisation record (give the recording's scene with --scene), "
                             : "");

    CapturingPipe pipe(static_cast<ISPPipe::pipe_ver>(version));
    VelmoZelImpl engine(&pipe, cmc.cmc(), o.tuning_path.empty() ? nullptr : &blob, frames.front().dump->rt, 0,
                        0);

    int exact = 0;
    int compared = 0;
    for (const Frame& f : frames) {
        engine.Run(f.dump->rt);
        const zel_output& out = engine.Output();
        const xo_cp_output& cp = engine.CpOutput();
        std::printf("dump %d (frame_id %lld): ", f.file->index, static_cast<long long>(f.dump->rt.frame_id));
        if (f.image.empty()) {
            std::printf("replayed; no kernel-record image to compare with\n");
            continue;
        }
        ++compared;
        const auto* image = reinterpret_cast<const unsigned char*>(f.image.data());
        int matching = 0;
        std::string differences;
        auto compare = [&](const char* slot, const ZelDumpEntry& e, const unsigned char* recorded,
                           unsigned missing) {
            const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(slot);
            const auto* now = static_cast<const unsigned char*>(SlotRecord(out, cp, *layout));
            const bool was = recorded[e.presence] != 0;
            std::string diff;
            if (was != (now != nullptr)) {
                diff = was ? "recorded, now null" : "null in the recording, now present";
            } else if (now != nullptr && std::memcmp(recorded + e.offset, now, e.size) != 0) {
                diff = DifferingFields(*layout, recorded + e.offset, now, e.size);
            }
            if (diff.empty()) {
                ++matching;
                return;
            }
            differences += std::string(differences.empty() ? "" : "; ") + slot + " (" + diff + ")";
            differences += MissingInputs(missing, !o.scene_path.empty());
        };
        for (const SlotEntry& s : kSlots) {
            // The image holds the B0 group only on pipe version 0 and the C0 group only on the others.
            if (std::strcmp(s.slot, "yuvp1_b0") == 0 && version != 0) continue;
            if (std::strcmp(s.slot, "yuvp1_c0") == 0 && version == 0) continue;
            compare(s.slot, s.entry, image, s.missing);
        }
        if (!f.cp_image.empty())
            compare("vhdr", kDumpVhdr, reinterpret_cast<const unsigned char*>(f.cp_image.data()), kToneMap);
        if (differences.empty()) {
            ++exact;
            std::printf("all %d records match\n", matching);
        } else {
            std::printf("%d records match; differs: %s\n", matching, differences.c_str());
        }
    }
    std::printf("%d of %d compared dump%s reproduced exactly\n", exact, compared, compared == 1 ? "" : "s");
    return exact == compared ? 0 : 1;
}

}  // namespace velmozel_tool
