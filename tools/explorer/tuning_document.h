// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuning the explorer edits. It is kept as its JSON description, as the file had it (comments and all,
// or as `tuning show` prints a container), together with the container built from it. An edit changes one
// value of the description and is kept only when the result still builds into a container the engine
// accepts; every kept edit can be undone. Saving writes the tuning back, whole or not at all, to the file it
// was opened from, in that file's format, and only while that file still holds what was read from it (or
// last written to it).

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

class TuningEngine;

// A tuned parameter as the engine looks it up (FindTunedParameter): in tuning record `tuning_index`, or in
// record 0 when that record has no such parameter or no section for the frame-use index.
struct ParamRef {
    int use_ind = 0;  // frame-use index
    int tuning_index = 0;
    int block = 0;
    int param = 0;
};

class TuningDocument {
  public:
    enum class Format { kDescription, kContainer };
    enum class SaveStatus { kSaved, kUnchanged, kChangedOnDisk, kFailed };

    // Opens `path`: a JSON description when it ends in ".json", a tuning container otherwise. False, with
    // `error` set, when the file cannot be read or holds nothing the engine accepts.
    bool Open(const std::string& path, std::string& error);

    const std::string& path() const { return path_; }
    Format format() const { return format_; }
    const velmozel::tuning::Container& container() const { return current_.container; }
    // The container the engine reads: the file's own bytes until the first edit.
    const std::string& bytes() const { return current_.bytes; }

    // The tuning as the engine reads the current version: what every lookup goes through.
    const TuningEngine& engine() const;

    // The description of the parameter the engine finds at `ref`; null when there is none.
    const velmozel::tuning::Param* FindParam(const ParamRef& ref) const;
    // The gage of the parameter's section with id `gage_id` (the first, as domains read it); null if none.
    const velmozel::tuning::Gage* FindGage(const ParamRef& ref, int gage_id) const;

    // Sets value `index` of the parameter's data (nodes outer gage first, a node's elements together).
    // Setting the value it holds is no edit: true, and nothing to undo.
    bool SetValue(const ParamRef& ref, size_t index, double value, std::string& error);
    // Sets node `node` of the gage `gage_id` of the parameter's section (its value: no edit, as above).
    bool SetNode(const ParamRef& ref, int gage_id, size_t node, double value, std::string& error);
    // Takes back the last edit; false when there is none.
    bool Undo();
    size_t UndoDepth() const { return undo_.size(); }
    // Whether the tuning differs from what the file held when it was opened or last saved.
    bool Modified() const { return current_.id != saved_id_; }

    // Writes the tuning to the file it was opened from. kChangedOnDisk (nothing written) when the file no
    // longer holds what was read from it or last written to it, unless `overwrite_changed`; kUnchanged
    // (nothing written) when there is nothing to save.
    SaveStatus Save(bool overwrite_changed, std::string& error);

  private:
    struct Version {
        uint64_t id = 0;
        nlohmann::ordered_json doc;
        velmozel::tuning::Container container;
        std::string bytes;
        std::shared_ptr<const TuningEngine> engine;  // made from `bytes` when first asked for
    };
    struct Location {
        size_t record, section, block, param;
    };

    // Where in the description the engine finds the parameter.
    bool Locate(const ParamRef& ref, Location& at) const;
    // Keeps `doc` as the new version when it builds into a container the engine accepts.
    bool Commit(nlohmann::ordered_json doc, std::string& error);
    std::string FileText() const;

    static constexpr size_t kUndoDepth = 256;

    std::string path_;
    Format format_ = Format::kDescription;
    mutable Version current_;
    std::vector<Version> undo_;
    uint64_t next_id_ = 1;
    uint64_t saved_id_ = 0;
    bool written_ = false;  // saved since it was opened
    std::string on_disk_;   // the file's bytes as read or last written
};

}  // namespace velmozel::workbench
