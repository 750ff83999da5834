// SPDX-License-Identifier: Apache-2.0
#include "tuning_document.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "tuned/tuned_parameter.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;
using OJson = nlohmann::ordered_json;

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    // The length is compared first, because s.size() - tail.size() would wrap around for a shorter
    // string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The number as the description writes it: an integer when it is one.
OJson NumberJson(double v) {
    // Below 9.0e15 a double holds every integer exactly and the cast to int64_t cannot overflow.
    // 7.0 is written as 7, while 2.5 stays a floating-point number.
    if (std::fabs(v) < 9.0e15 && v == std::floor(v)) return OJson(static_cast<int64_t>(v));
    return OJson(v);
}

// The `index`-th number of a nested array, counting depth first; null when there is none.
OJson* Leaf(OJson& j, size_t& index) {
    // `index` is shared by the whole recursion and counts down at each leaf passed. In [[12, 12],
    // [10, 11]] index 2 passes both 12s, reaches 0 and returns the 10. Anything that is not an
    // array counts as a leaf, so the caller checks that it is a number.
    if (!j.is_array()) {
        if (index == 0) return &j;
        --index;
        return nullptr;
    }
    for (OJson& e : j) {
        if (OJson* leaf = Leaf(e, index)) return leaf;
    }
    return nullptr;
}

}  // namespace

bool TuningDocument::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    // Resolves symbolic links, so that a later save replaces the file itself and not the link. It
    // also fails for a missing file, with the path as the caller gave it in the message.
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) {
        error = "cannot open " + path + ": " + ec.message();
        return false;
    }
    path_ = real.string();
    if (!ReadFile(path_, on_disk_, error)) return false;
    // The resolved name decides the format: a link called a.json that points to b.bin is opened as
    // a container.
    format_ = EndsWith(path_, ".json") ? Format::kDescription : Format::kContainer;

    Version v;
    // Ids count up and are not reset by another Open, so two versions of one document do not share
    // an id.
    v.id = next_id_++;
    if (format_ == Format::kDescription) {
        if (!ParseTuningDescription(on_disk_, v.container, error)) {
            error = path + ": " + error;
            return false;
        }
        // Kept beside the container because the description can hold things such as comments that
        // edits and saves must preserve. The ordered JSON type keeps the keys in the file's order.
        v.doc = OJson::parse(on_disk_, nullptr, false);
        const std::vector<char> blob = BuildTuningBlob(v.container, error);
        if (blob.empty()) {
            error = path + ": " + error;
            return false;
        }
        v.bytes.assign(blob.begin(), blob.end());
    } else {
        if (!LoadTuningBlob(path_, v.bytes, error)) return false;
        if (!tuning::ShowContainer(v.bytes.data(), v.bytes.size(), v.container, &error)) {
            error = path + ": not a readable tuning container: " + error;
            return false;
        }
        // A container gets a description as well, so edits to both formats go through the same
        // JSON and the same rebuild.
        v.doc = OJson::parse(TuningDescriptionToJson(v.container), nullptr, false);
    }
    current_ = std::move(v);
    saved_id_ = current_.id;
    written_ = false;
    undo_.clear();
    return true;
}

const TuningEngine& TuningDocument::engine() const {
    // Built on first use and kept with its version. Commit starts a version with no engine, so an
    // edit cannot be answered from the old one, and Undo brings an earlier version back with any
    // engine it had.
    if (!current_.engine) {
        const xo_binary_data blob = BlobOf(current_.bytes);
        current_.engine = std::make_shared<const TuningEngine>(&blob);
    }
    return *current_.engine;
}

// Turns the engine's answer into positions in the container and the description. The engine may
// have fallen back to record 0, so the record comes from p.tuning_record and not from
// ref.tuning_index.
bool TuningDocument::Locate(const ParamRef& ref, Location& at) const {
    // use_ind later indexes cpf.use, which has an entry for each of the two frame uses.
    if (ref.use_ind < 0 || ref.use_ind > 1) return false;
    TunedParameter p;
    if (!FindTunedParameter(engine().params(), ref.use_ind, ref.tuning_index, ref.block, ref.param, p))
        return false;
    // The engine's tuning records are the container's CPF records, in order.
    int cpf_index = 0;
    // Counts only CPF records. With records {other, CPF, CPF} and tuning_record 1, the first is
    // skipped, the second compares 0 with 1, the third compares 1 with 1, and at.record stops at
    // 2.
    for (at.record = 0; at.record < current_.container.records.size(); ++at.record) {
        if (!std::holds_alternative<tuning::CpfRecord>(current_.container.records[at.record])) continue;
        if (cpf_index++ == p.tuning_record) break;
    }
    if (at.record == current_.container.records.size()) return false;
    const auto& cpf = std::get<tuning::CpfRecord>(current_.container.records[at.record]);
    const int section = cpf.use[static_cast<size_t>(ref.use_ind)];
    // A negative entry means that this frame use has no section.
    if (section < 0 || static_cast<size_t>(section) >= cpf.sections.size()) return false;
    at.section = static_cast<size_t>(section);
    at.block = static_cast<size_t>(p.record_pos);
    at.param = static_cast<size_t>(p.param_pos);
    // The container is built from the description in its order: the positions name the same parameter.
    const tuning::Section& s = cpf.sections[at.section];
    // Checks the ids as well as the bounds, so a mismatch between engine and container gives "not
    // found" instead of an edit to another parameter.
    return at.block < s.records.size() && s.records[at.block].block_id == ref.block &&
           at.param < s.records[at.block].params.size() &&
           s.records[at.block].params[at.param].param_id == ref.param;
}

const tuning::Param* TuningDocument::FindParam(const ParamRef& ref) const {
    Location at;
    if (!Locate(ref, at)) return nullptr;
    const auto& cpf = std::get<tuning::CpfRecord>(current_.container.records[at.record]);
    // Points into the current version, so look it up again after an edit, Undo or Open.
    return &cpf.sections[at.section].records[at.block].params[at.param];
}

const tuning::Gage* TuningDocument::FindGage(const ParamRef& ref, int gage_id) const {
    Location at;
    if (!Locate(ref, at)) return nullptr;
    const auto& cpf = std::get<tuning::CpfRecord>(current_.container.records[at.record]);
    for (const tuning::Gage& g : cpf.sections[at.section].gages) {
        if (g.id == gage_id) return &g;
    }
    return nullptr;
}

// Checks here that the value is a whole number and the index exists. Whether it fits the
// parameter's type, such as 0 to 255 for u8, is left to the rebuild in Commit.
bool TuningDocument::SetValue(const ParamRef& ref, size_t index, double value, std::string& error) {
    Location at;
    if (!Locate(ref, at)) {
        error = "the tuning has no such parameter";
        return false;
    }
    if (!std::isfinite(value) || value != std::floor(value)) {
        error = "a tuned value is an integer";
        return false;
    }
    // Works on a copy, so every failure from here on leaves the current version untouched.
    OJson doc = current_.doc;
    OJson& data =
        doc["records"][at.record]["sections"][at.section]["records"][at.block]["params"][at.param]["data"];
    // Leaf counts its argument down, so it gets a copy and the error message can still name the
    // requested index.
    size_t n = index;
    OJson* leaf = Leaf(data, n);
    if (leaf == nullptr || !leaf->is_number()) {
        error = "the parameter has no value " + std::to_string(index);
        return false;
    }
    // The value it already holds is no edit: nothing to keep, nothing to undo.
    if (leaf->get<double>() == value) return true;
    *leaf = NumberJson(value);
    return Commit(std::move(doc), error);
}

bool TuningDocument::SetNode(const ParamRef& ref, int gage_id, size_t node, double value,
                             std::string& error) {
    Location at;
    if (!Locate(ref, at)) {
        error = "the tuning has no such parameter";
        return false;
    }
    if (!std::isfinite(value)) {
        error = "a node is a finite number";
        return false;
    }
    const auto& cpf = std::get<tuning::CpfRecord>(current_.container.records[at.record]);
    const std::vector<tuning::Gage>& gages = cpf.sections[at.section].gages;
    for (size_t g = 0; g < gages.size(); ++g) {
        if (gages[g].id != gage_id) continue;
        // Leaves the loop for the shared error at the end. Only the first gage with this id is
        // considered, as in FindGage.
        if (node >= gages[g].nodes.size()) break;
        // Only f32 gages take fractions: 2800.5 is refused for an s32 gage, while 2.5 is accepted
        // for an f32 one.
        if (gages[g].node_type != NodeType_f32 && value != std::floor(value)) {
            error = "the nodes of gage " + std::to_string(gage_id) + " are integers (s32)";
            return false;
        }
        OJson doc = current_.doc;
        OJson& at_node = doc["records"][at.record]["sections"][at.section]["gages"][g]["nodes"][node];
        if (at_node.is_number() && at_node.get<double>() == value) return true;  // no edit
        at_node = NumberJson(value);
        return Commit(std::move(doc), error);
    }
    error = "the section has no node " + std::to_string(node) + " of gage " + std::to_string(gage_id);
    return false;
}

// Sends the edited description through the same parser and builder as an opened file. Nothing in
// the document changes until both have succeeded, so a refused edit uses up no id and no undo
// step.
bool TuningDocument::Commit(OJson doc, std::string& error) {
    Version v;
    v.doc = std::move(doc);
    if (!ParseTuningDescription(v.doc.dump(), v.container, error)) return false;
    const std::vector<char> blob = BuildTuningBlob(v.container, error);
    if (blob.empty()) return false;
    v.bytes.assign(blob.begin(), blob.end());
    v.id = next_id_++;
    undo_.push_back(std::move(current_));
    // Drops the oldest version once there are more than 256. After 257 kept edits the opened
    // version is gone, and undoing everything stops at the first edit.
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    current_ = std::move(v);
    return true;
}

bool TuningDocument::Undo() {
    if (undo_.empty()) return false;
    // The version returns whole, with its old id. That is how Modified can turn false again when
    // undoing reaches the saved version. The version being left is discarded, so there is no redo.
    current_ = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

std::string TuningDocument::FileText() const {
    if (format_ == Format::kDescription) return PrettyJson(current_.doc);
    return current_.bytes;
}

TuningDocument::SaveStatus TuningDocument::Save(bool overwrite_changed, std::string& error) {
    // Comes before the disk check, so an unmodified document neither reads nor writes the file,
    // even when overwriting is allowed.
    if (!Modified()) return SaveStatus::kUnchanged;
    std::string now;
    std::string read_error;
    // A failed read counts as a change, which covers a file that was removed. Its message goes to
    // read_error, so the caller sees only the one about the change.
    if (!overwrite_changed && (!ReadFile(path_, now, read_error) || now != on_disk_)) {
        error = path_ + " changed on disk since it was " + (written_ ? "last saved" : "opened");
        return SaveStatus::kChangedOnDisk;
    }
    const std::string text = FileText();
    if (!WriteFileAtomically(path_, text, error)) return SaveStatus::kFailed;
    // Updated only after the write succeeded. After a failure the document still counts as
    // modified, and the next save compares against the old contents.
    on_disk_ = text;
    saved_id_ = current_.id;
    written_ = true;
    return SaveStatus::kSaved;
}

}  // namespace velmozel::workbench
