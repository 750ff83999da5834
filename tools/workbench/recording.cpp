/*
 * Loads a recorded run from dump files that share a path prefix, and compares its stored record
 * images with freshly computed records. ReadRecording lists the runtime dumps, narrows them to one
 * id, parses each and attaches the images with the same number where they exist. It then derives
 * the pipe version and the Vek requirement from presence bytes in those images. CompareWithImages
 * takes one such frame and walks a table of slots, counting matches and describing differences. It
 * indexes the frame's kernel-record image directly, so the frame must have one.
 */
#include "recording.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/record_layouts.h"
#include "file_io.h"
#include "record_printer.h"

namespace velmozel::workbench {

namespace {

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
    // %n stores the number of characters consumed and does not count towards sscanf's result, so
    // the remainder can be required to be exactly ".bin". "12_3.bin" gives index 12, id 3 and 4
    // characters consumed.
    if (std::sscanf(rest.c_str(), "%d_%d%n", &index, &id, &consumed) == 2 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    // The first attempt may have stored an id before failing on the suffix, so both values are
    // reset before trying the form without an id.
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
    // The prefix is split at its last slash: "runs/a" searches "runs" for names starting with "a"
    // plus the kind. Without a slash the current directory is searched, and a slash at position 0
    // means the root.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    const std::string base = (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + kind;
    std::vector<DumpFile> files;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened looks the same as one without dumps; ReadRecording reports
    // this for the runtime dumps and treats it as no images for the others.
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
    // readdir promises no order. Sorting by number rather than by name puts frame 2 before frame
    // 10; entries with equal numbers have no defined order between them.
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
        // An exact id match wins at once, whatever other images share the number.
        if (f.id == id) return &f;
        only = &f;
        ++count;
    }
    // Without an id match, a single candidate is accepted: a runtime dump 5 with id 3 can take an
    // image 5 with id 1. Two or more candidates are ambiguous and give null.
    return count == 1 ? only : nullptr;
}

// Reads an image of `size` bytes; `what` names it in the error.
bool ReadImage(const DumpFile& file, size_t size, const char* what, std::string& bytes, std::string& error) {
    if (!ReadFile(file.path, bytes, error)) return false;
    if (bytes.size() == size) return true;
    error = file.path + ": " + what + " is " + std::to_string(size) + " bytes, not " +
            std::to_string(bytes.size());
    return false;
}

// What a record reads that a runtime dump does not hold.
enum Missing : unsigned {
    kCharacterisation = 1,  // the characterisation record (unless a scene gives it)
    kUll2Flag = 2,          // ull2_enable (Vek library only)
    kDefects = 4,           // the static defect list
    kLinearGamma = 8,       // linear_gamma
    kToneMap = 16,          // the tone-map curve
};

// Ties a slot's name, used to find its record layout, to its place in the dump image and to the
// `Missing` bits that may explain a difference.
struct SlotEntry {
    const char* slot;
    ZelDumpEntry entry;
    unsigned missing;
};

// Differences are reported in this order. "vhdr" is not listed because its record lives in the
// separate video-HDR image, which CompareWithImages handles after the loop.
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
std::string MissingInputs(unsigned missing, bool have_characterisation) {
    std::vector<std::string> what;
    if ((missing & kCharacterisation) != 0 && !have_characterisation)
        what.push_back("the characterisation record (--scene)");
    if ((missing & kUll2Flag) != 0 && VELMOZEL_VEK) what.push_back("the ull2_enable flag");
    if ((missing & kDefects) != 0) what.push_back("the static defect list");
    if ((missing & kLinearGamma) != 0) what.push_back("the linear_gamma flag");
    if ((missing & kToneMap) != 0) what.push_back("the tone-map curve");
    std::string s;
    // The last item is joined with "and", the others with commas, so three inputs read "a, b and
    // c". With no inputs the result is empty and nothing is added to the message.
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
        // A field that extends beyond the compared size is skipped, so neither buffer is read past
        // `size`.
        if (field.offset + bytes > size) continue;
        if (std::memcmp(a + field.offset, b + field.offset, bytes) == 0) continue;
        // Six names are listed; a seventh differing field adds only ", ..." and ends the search.
        if (shown++ == 6) {
            names += ", ...";
            break;
        }
        names += (names.empty() ? "" : ", ") + std::string(field.name);
    }
    return names;
}

}  // namespace

bool ReadRecording(const std::string& prefix, const std::optional<int>& id, Recording& out,
                   std::string& error) {
    std::vector<DumpFile> runtimes = ListDumps(prefix, "_Zel_RunTimeParams");
    if (runtimes.empty()) {
        error = "no runtime dumps " + prefix + "_Zel_RunTimeParams<n>[_<id>].bin";
        return false;
    }
    // The ids are collected before filtering, so that without a requested id the error can list
    // all the choices.
    std::vector<int> ids;
    for (const DumpFile& f : runtimes) {
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) ids.push_back(f.id);
    }
    if (id) {
        // remove_if only moves the kept entries to the front; erase then drops the rest, and the
        // order by number is preserved.
        runtimes.erase(
            std::remove_if(runtimes.begin(), runtimes.end(), [&](const DumpFile& f) { return f.id != *id; }),
            runtimes.end());
        if (runtimes.empty()) {
            error = "no runtime dumps with id " + std::to_string(*id);
            return false;
        }
    } else if (ids.size() > 1) {
        std::string list;
        for (int i : ids) list += (list.empty() ? "" : ", ") + std::to_string(i);
        error = "runtime dumps of several ids (" + list + "): choose one with --id";
        return false;
    }
    // Images are optional: a frame without one keeps an empty string, which later steps test for.
    const std::vector<DumpFile> images = ListDumps(prefix, "_Zel_ispConfigOut");
    const std::vector<DumpFile> cp_images = ListDumps(prefix, "_Zel_cpConfigOut");

    // Errors up to here leave `out` untouched. If a later file fails, it holds the frames read
    // before it, so callers should use it only on success.
    out = Recording{};
    for (const DumpFile& f : runtimes) {
        std::string bytes;
        if (!ReadFile(f.path, bytes, error)) return false;
        RecordedFrame frame;
        frame.index = f.index;
        frame.id = f.id;
        frame.path = f.path;
        frame.dump = ParseRunTimeDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!frame.dump) {
            error = f.path + ": not a well-formed runtime dump";
            return false;
        }
        if (const DumpFile* img = FindImage(images, f.index, f.id)) {
            // The exact size is required because the presence bytes and records are later read at
            // fixed offsets without further checks.
            if (!ReadImage(*img, kIspConfigDumpSize, "a kernel-record image", frame.image, error))
                return false;
        }
        if (const DumpFile* img = FindImage(cp_images, f.index, f.id)) {
            if (!ReadImage(*img, kCpConfigDumpSize, "a video-HDR image", frame.cp_image, error)) return false;
        }
        out.frames.push_back(std::move(frame));
    }

    for (const RecordedFrame& f : out.frames) {
        if (!f.image.empty() && (f.image[kDumpYuvp1B0.presence] != 0 || f.image[kDumpYuvp1C0.presence] != 0))
            out.pipe_version_known = true;
        // A C0 group raises the version to at least 1; max keeps a 2 that an earlier frame's
        // video-HDR record has set.
        if (!f.image.empty() && f.image[kDumpYuvp1C0.presence] != 0)
            out.pipe_version = std::max(out.pipe_version, 1);
        if (!f.image.empty() && f.image[kDumpRgbir.presence] != 0) out.needs_vek = true;
        if (!f.cp_image.empty() && f.cp_image[kDumpVhdr.presence] != 0) {
            // A video-HDR record sets version 2 outright, over anything the kernel-record images
            // suggested.
            out.pipe_version = 2;
            out.needs_vek = true;
        }
    }
    return true;
}

FrameComparison CompareWithImages(const RecordedFrame& frame, const zel_output& out, const xo_cp_output& cp,
                                  int pipe_version, bool have_characterisation) {
    FrameComparison result;
    // Shared by both images: `recorded` is the start of whichever image holds the slot, and the
    // offsets in `e` are relative to it.
    auto compare = [&](const char* slot, const ZelDumpEntry& e, const unsigned char* recorded,
                       unsigned missing) {
        const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(slot);
        const auto* now = static_cast<const unsigned char*>(SlotRecord(out, cp, *layout));
        const bool was = recorded[e.presence] != 0;
        std::string diff;
        // Presence is compared before content, so memcmp runs only when both sides have the
        // record. If both lack it, `diff` stays empty and the slot counts as matching.
        if (was != (now != nullptr)) {
            diff = was ? "recorded, now null" : "null in the recording, now present";
        } else if (now != nullptr && std::memcmp(recorded + e.offset, now, e.size) != 0) {
            // Only bytes that belong to listed fields produce names, so a record that differs only
            // in padding gives an empty `diff` and counts as matching.
            diff = DifferingFields(*layout, recorded + e.offset, now, e.size);
        }
        if (diff.empty()) {
            ++result.matching;
            return;
        }
        result.differences += std::string(result.differences.empty() ? "" : "; ") + slot + " (" + diff + ")";
        // The note on inputs the dump lacks follows every kind of difference, since such an input
        // may be the cause rather than the computation.
        result.differences += MissingInputs(missing, have_characterisation);
    };
    const auto* image = reinterpret_cast<const unsigned char*>(frame.image.data());
    for (const SlotEntry& s : kSlots) {
        // The image holds the B0 group only on pipe version 0 and the C0 group only on the others.
        if (std::strcmp(s.slot, "yuvp1_b0") == 0 && pipe_version != 0) continue;
        if (std::strcmp(s.slot, "yuvp1_c0") == 0 && pipe_version == 0) continue;
        compare(s.slot, s.entry, image, s.missing);
    }
    // The video-HDR image is optional; without it the slot is neither a match nor a difference.
    if (!frame.cp_image.empty())
        compare("vhdr", kDumpVhdr, reinterpret_cast<const unsigned char*>(frame.cp_image.data()), kToneMap);
    return result;
}

}  // namespace velmozel::workbench
