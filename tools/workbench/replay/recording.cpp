// SPDX-License-Identifier: Apache-2.0
#include "replay/recording.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/kernel_table.h"
#include "engine/record_layouts.h"
#include "io/file_io.h"
#include "records/record_printer.h"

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
    // For "12_2.bin" the scan stores 12 and 2, and %n stores 4, leaving ".bin" to match. %n does
    // not add to the returned count, and `consumed` is read only after both numbers matched.
    // Comparing the whole remainder rejects names with anything extra at the end.
    if (std::sscanf(rest.c_str(), "%d_%d%n", &index, &id, &consumed) == 2 &&
        rest.substr(static_cast<size_t>(consumed)) == ".bin")
        return true;
    // The first scan may have stored an id before the rest of the name failed, so the form without
    // a suffix starts over from id 1.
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
    // "/tmp/ZelDump" is split into "/tmp" and "ZelDump". A prefix without a slash means the
    // current directory, and one directly under the root keeps "/" where the cut would leave an
    // empty name.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    const std::string base = (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + kind;
    std::vector<DumpFile> files;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened looks like one without dumps. ReadRecording turns an empty
    // list of runtime dumps into an error and accepts an empty list of images.
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The test is on the leading characters only; ParseNumbers then decides whether the rest
        // is a dump number.
        if (name.compare(0, base.size(), base) != 0) continue;
        DumpFile f;
        if (!ParseNumbers(name.substr(base.size()), f.index, f.id)) continue;
        // The root is dropped here because the slash is added anyway, which would otherwise give
        // "//name".
        f.path = (dir == "/" ? "" : dir) + "/" + name;
        files.push_back(f);
    }
    closedir(d);
    // readdir gives no useful order. Sorting by number, not by name, puts 10 after 9, and
    // ReadRecording relies on it to build its sets in number order. Files of the same number with
    // different ids stay in no fixed order.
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
        // An exact id wins at once, wherever it stands in the list. Otherwise dump 5 of id 2
        // accepts a single image 5 of id 1, but with images of ids 1 and 3 the choice would be
        // ambiguous and the result is null. The pointer is into `images`, which must outlive it.
        if (f.id == id) return &f;
        only = &f;
        ++count;
    }
    return count == 1 ? only : nullptr;
}

// Reads an image of `size` bytes; `what` names it in the error.
bool ReadImage(const DumpFile& file, size_t size, const char* what, std::string& bytes, std::string& error) {
    if (!ReadFile(file.path, bytes, error)) return false;
    // After a size mismatch `bytes` still holds the content of the file, so the caller has to
    // clear it.
    if (bytes.size() == size) return true;
    error = file.path + ": " + what + " is " + std::to_string(size) + " bytes, not " +
            std::to_string(bytes.size());
    return false;
}

// Reads the runtime dump and the images of one file. False when the runtime dump cannot be used; it, or an
// image that cannot be read (which is then left out of `out`), is added to `unreadable`.
bool ReadPipeDump(const DumpFile& f, const std::vector<DumpFile>& images,
                  const std::vector<DumpFile>& cp_images, PipeDump& out,
                  std::vector<UnreadableFile>& unreadable) {
    std::string bytes;
    std::string error;
    out.index = f.index;
    out.id = f.id;
    out.path = f.path;
    if (ReadFile(f.path, bytes, error)) {
        out.dump = ParseRunTimeDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!out.dump) error = f.path + ": not a well-formed runtime dump (cut short, or not a runtime dump)";
    }
    // A failed read and a failed parse meet here, each having set its own `error`.
    if (!out.dump) {
        unreadable.push_back({f.index, f.id, error});
        return false;
    }
    if (const DumpFile* img = FindImage(images, f.index, f.id)) {
        if (!ReadImage(*img, kIspConfigDumpSize, "a kernel-record image", out.image, error)) {
            // The image may hold bytes of the wrong size. Clearing it matters because later code
            // takes a non-empty image as complete and indexes into it. The runtime dump stays
            // usable, so the function still returns true.
            out.image.clear();
            out.image_unreadable = true;
            unreadable.push_back({f.index, f.id, error});
        }
    }
    if (const DumpFile* img = FindImage(cp_images, f.index, f.id)) {
        if (!ReadImage(*img, kCpConfigDumpSize, "a video-HDR image", out.cp_image, error)) {
            out.cp_image.clear();
            out.image_unreadable = true;
            unreadable.push_back({f.index, f.id, error});
        }
    }
    return true;
}

// The pipes to replay: `id`, or the only id present, or ids 1 and 2. False, with `error` set, otherwise.
bool ChoosePipeIds(const std::vector<DumpFile>& runtimes, const std::optional<int>& id,
                   std::vector<int>& pipe_ids, std::string& error) {
    std::vector<int> ids;
    for (const DumpFile& f : runtimes) {
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) ids.push_back(f.id);
    }
    // Sorted so that the comparison with {1, 2} below does not depend on the order of the files,
    // and so that id 1 becomes the first pipe.
    std::sort(ids.begin(), ids.end());
    if (id) {
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) {
            error = "no runtime dumps with id " + std::to_string(*id);
            return false;
        }
        pipe_ids = {*id};
        return true;
    }
    // Only a lone id or exactly 1 and 2 can be chosen without asking. Ids 1 and 3, or 1, 2 and 3,
    // end in the error that lists them.
    if (ids.size() == 1 || ids == std::vector<int>{1, 2}) {
        pipe_ids = ids;
        return true;
    }
    std::string list;
    for (int i : ids) list += (list.empty() ? "" : ", ") + std::to_string(i);
    error = "runtime dumps of several ids (" + list + "): choose one with --id";
    return false;
}

// The kernel records in the order of their dump images: the kernel-record image, then the video-HDR image.
std::vector<const KernelRecord*> InDumpOrder() {
    std::vector<const KernelRecord*> rows;
    // The rows are pointed to, not copied, so the result is valid only as long as the kernel
    // table.
    for (const KernelRecord& row : KernelRecords()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const KernelRecord* a, const KernelRecord* b) {
        // When just one of the two is a `cp` record, returning `b->cp` puts the other first.
        // Within one image the records follow their offsets.
        return a->cp != b->cp ? b->cp : a->dump.offset < b->dump.offset;
    });
    return rows;
}

// The names of the inputs in `inputs`; `calls` names the calls the dumps do not show.
std::vector<std::string> InputNames(unsigned inputs, const std::string& calls) {
    std::vector<std::string> what;
    if ((inputs & kInputCharacterisation) != 0) what.push_back("the characterisation record (--scene)");
    // The flag is named only in a build with VELMOZEL_VEK set.
    if ((inputs & kInputUll2Flag) != 0 && VELMOZEL_VEK) what.push_back("the ull2_enable flag");
    if ((inputs & kInputDefects) != 0) what.push_back("the static defect list");
    if ((inputs & kInputLinearGamma) != 0) what.push_back("the linear_gamma flag");
    if ((inputs & kInputToneMap) != 0) what.push_back("the tone-map curve");
    if ((inputs & kInputCopyFlag) != 0) what.push_back("the copy_main_config flag");
    // Either bit, or both, gives this one phrase, so it is not repeated.
    if ((inputs & (kInputFirstPipeCopy | kInputFirstPipeVhdr)) != 0)
        what.push_back("the first pipe's records");
    if ((inputs & kInputCalls) != 0) what.push_back(calls);
    return what;
}

// Names of the fields whose bytes differ within the first `size` bytes of the record.
std::vector<std::string> DifferingFields(const velmozel::RecordLayout& layout, const unsigned char* a,
                                         const unsigned char* b, size_t size) {
    std::vector<std::string> names;
    for (size_t f = 0; f < layout.field_count; ++f) {
        const velmozel::FieldLayout& field = layout.fields[f];
        const size_t bytes = field.count * velmozel::ElemSize(field.type);
        // The image holds only the first `size` bytes of the record. With 520 bytes, an 8-byte
        // field at offset 516 is skipped whole, since comparing it would read past the end of that
        // record in the image.
        if (field.offset + bytes > size) continue;
        if (std::memcmp(a + field.offset, b + field.offset, bytes) == 0) continue;
        names.push_back(field.name);
    }
    return names;
}

}  // namespace

bool ReadRecording(const std::string& prefix, const std::optional<int>& id, Recording& out,
                   std::string& error) {
    const std::vector<DumpFile> runtimes = ListDumps(prefix, "_Zel_RunTimeParams");
    if (runtimes.empty()) {
        error = "no runtime dumps " + prefix + "_Zel_RunTimeParams<n>[_<id>].bin";
        return false;
    }
    // Clears what an earlier call left, as the lists below are appended to. When there are no
    // runtime dumps at all, `out` is left as it was.
    out = Recording{};
    if (!ChoosePipeIds(runtimes, id, out.pipe_ids, error)) return false;
    const std::vector<DumpFile> images = ListDumps(prefix, "_Zel_ispConfigOut");
    const std::vector<DumpFile> cp_images = ListDumps(prefix, "_Zel_cpConfigOut");

    std::set<int> left_out;  // numbers with a runtime dump that cannot be read
    for (const DumpFile& f : runtimes) {
        // Each dump of the first pipe id starts one set, and the other pipe is looked up by
        // number. With ids 1 and 2 the sets therefore follow the dumps of id 1.
        if (f.id != out.pipe_ids[0]) continue;
        DumpSet set;
        set.index = f.index;
        bool whole = true;
        for (int pipe_id : out.pipe_ids) {
            const auto file = std::find_if(runtimes.begin(), runtimes.end(), [&](const DumpFile& r) {
                return r.index == f.index && r.id == pipe_id;
            });
            // A missing partner ends the whole read with an error, unlike an unreadable one, which
            // only drops its number.
            if (file == runtimes.end()) {
                error = "dump " + std::to_string(f.index) + " has no runtime dump of id " +
                        std::to_string(pipe_id) + ": give --id to replay one pipe";
                return false;
            }
            PipeDump p;
            // The call stands left of && so that it runs for each pipe. The other way round, an
            // unreadable first pipe would skip the second, and its problems would be missing from
            // `unreadable`.
            whole = ReadPipeDump(*file, images, cp_images, p, out.unreadable) && whole;
            set.pipes.push_back(std::move(p));
        }
        if (whole) {
            out.sets.push_back(std::move(set));
        } else {
            // Remembered so that the check for dumps without a partner does not mistake this
            // number for one that lacks id 1.
            left_out.insert(f.index);
        }
    }
    // The loop above walks the dumps of id 1, so a number that exists only for id 2 would go
    // unnoticed. Here such a number is one that is neither in a set nor left out as unreadable.
    if (out.pipes() == 2) {
        for (const DumpFile& f : runtimes) {
            if (f.id == 2 && left_out.count(f.index) == 0 &&
                std::none_of(out.sets.begin(), out.sets.end(),
                             [&](const DumpSet& s) { return s.index == f.index; })) {
                error = "dump " + std::to_string(f.index) +
                        " has no runtime dump of id 1: give --id to replay one pipe";
                return false;
            }
        }
    }
    // Getting here without sets means that each number was dropped for an unreadable runtime dump,
    // so the reasons make up the message.
    if (out.sets.empty()) {
        error = "no runtime dump can be read:";
        for (const UnreadableFile& u : out.unreadable) error += "\n  " + u.reason;
        return false;
    }

    // What the images show of each pipe's version and of the library.
    out.needs_vek = out.pipes() == 2;
    for (int k = 0; k < out.pipes(); ++k) {
        RecordedVersion v;
        // What is seen adds up over all sets: one dump that holds a record is enough, even if the
        // others do not.
        for (const DumpSet& s : out.sets) {
            const std::string& image = s.pipes[k].image;
            const std::string& cp_image = s.pipes[k].cp_image;
            // An image that is not empty passed the size check in ReadImage, so it has the full
            // dump size when the presence bytes are indexed. An empty one tells nothing and is
            // passed over.
            if (!image.empty() && (image[kDumpYuvp1B0.presence] != 0 || image[kDumpYuvp1C0.presence] != 0))
                v.known = true;
            // The maximum keeps a 2 found in an earlier dump: a video-HDR record in dump 1 and a
            // C0 record in dump 2 still give version 2.
            if (!image.empty() && image[kDumpYuvp1C0.presence] != 0) v.version = std::max(v.version, 1);
            if (!image.empty() && image[kDumpRgbir.presence] != 0) out.needs_vek = true;
            // This raises the version but leaves `known` alone, which only the YUV-P1 records set.
            if (!cp_image.empty() && cp_image[kDumpVhdr.presence] != 0) {
                v.version = 2;
                out.needs_vek = true;
            }
        }
        out.versions.push_back(v);
    }
    return true;
}

ImageComparison CompareWithImages(const PipeDump& dump, const zel_output& out, const xo_cp_output& cp,
                                  int pipe_version, unsigned lacking, const std::string& calls) {
    ImageComparison result;
    auto compare = [&](const KernelRecord& s, const std::string& recorded_image) {
        // The layout is used without a null check, so each slot in the kernel table needs a row in
        // the record layouts.
        const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(s.slot);
        const ZelDumpEntry& entry = s.dump;
        const auto* recorded = reinterpret_cast<const unsigned char*>(recorded_image.data());
        const auto* now = static_cast<const unsigned char*>(SlotRecord(out, cp, *layout));
        const bool was = recorded[entry.presence] != 0;
        RecordDifference d;
        d.slot = s.slot;
        // With the record on one side only there are no two sets of bytes to compare, so `fields`
        // stays empty and `presence` alone tells the difference.
        if (was != (now != nullptr)) {
            d.presence =
                was ? RecordDifference::Presence::kRecordedOnly : RecordDifference::Presence::kReplayedOnly;
        } else if (now != nullptr && std::memcmp(recorded + entry.offset, now, entry.size) != 0) {
            d.fields = DifferingFields(*layout, recorded + entry.offset, now, entry.size);
        }
        // The byte comparison can fail while DifferingFields names nothing, when the differing
        // bytes lie outside the fields it compares. Such a record counts as matching.
        if (d.presence == RecordDifference::Presence::kBoth && d.fields.empty()) {
            ++result.matching;
            return;
        }
        // Every record may depend on calls the dumps do not show.
        d.lacking = InputNames((s.inputs | kInputCalls) & lacking, calls);
        result.differences.push_back(std::move(d));
    };
    // Going through the rows in dump order lists the differences as the records lie in the images,
    // with the video-HDR record after the others.
    for (const KernelRecord* s : InDumpOrder()) {
        // The image holds the B0 group only on pipe version 0 and the C0 group only on the others.
        if (s->pipes == TunedPipes::kB0 && pipe_version != 0) continue;
        if (s->pipes == TunedPipes::kC0 && pipe_version == 0) continue;
        // The kernel-record image is indexed without a check, so the caller must make sure it is
        // not empty. A missing video-HDR image is allowed: its record then counts neither as
        // matching nor as different.
        if (!s->cp) {
            compare(*s, dump.image);
        } else if (!dump.cp_image.empty()) {
            compare(*s, dump.cp_image);
        }
    }
    return result;
}

}  // namespace velmozel::workbench
