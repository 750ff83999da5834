// SPDX-License-Identifier: Apache-2.0
#include "inputs/description_findings.h"

#include <memory>
#include <variant>

#include "tuning/cpf.h"
#include "tuning/validator.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;

namespace {

// Extends a path by one list step: "records[1]", "sections" and 0 give "records[1].sections[0]".
std::string Index(const std::string& path, const char* list, size_t i) {
    return path + "." + list + "[" + std::to_string(i) + "]";
}

}  // namespace

// Fills a map from byte offset in the blob to description path, which Of later searches with the
// offset of a finding. Only offsets and strings are kept, so the copy can be freed when the
// constructor returns.
DescriptionPaths::DescriptionPaths(const std::string& bytes, const tuning::Container& container) {
    // The container as the checker reads it: a private copy, relocated, whose offsets are the blob's.
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::vector<RecordSpan> spans;
    // If the walk fails the map stays empty, and findings are then reported without a path.
    if (!ValidateRecordWalk(copy.get(), bytes.size(), &spans).ok) return;
    const char* base = copy.get();
    // Holds only for pointers into the private copy; the address of a local copy of an element
    // would give a meaningless offset.
    auto offset = [&](const void* p) { return static_cast<size_t>(static_cast<const char*>(p) - base); };
    // Spans and container records are paired by position, so both must list the records in the
    // same order. The shorter list ends the loop.
    for (size_t i = 0; i < spans.size() && i < container.records.size(); ++i) {
        const std::string record = "records[" + std::to_string(i) + "]";
        paths_[spans[i].offset] = record;
        const auto* cpf = std::get_if<tuning::CpfRecord>(&container.records[i]);
        if (cpf == nullptr || spans[i].record_id != kCpfRecordId) continue;
        CPFF const* cpff = ReadCpff(copy.get() + spans[i].body_offset());
        for (int use = 0; use < 2 && cpff != nullptr; ++use) {
            // The blob knows a section by frame use, the description by its place in the section
            // list, and this index links the two. When both uses have index 0, both passes write
            // the same "sections[0]" paths.
            const int s = cpf->use[static_cast<size_t>(use)];
            ISP const* isp = cpff->isp[use].get();
            if (isp == nullptr || s < 0 || static_cast<size_t>(s) >= cpf->sections.size()) continue;
            const std::string section = Index(record, "sections", static_cast<size_t>(s));
            paths_[offset(isp)] = section;
            // The array pointer is tested along with the count, so a count without an array adds
            // nothing. The loops below do the same.
            for (int32_t g = 0; g < isp->gage_count && isp->gages; ++g)
                paths_[offset(&isp->gages[g])] = Index(section, "gages", static_cast<size_t>(g));
            for (int32_t d = 0; d < isp->domain_count && isp->domains; ++d)
                paths_[offset(&isp->domains[d])] = Index(section, "domains", static_cast<size_t>(d));
            for (int32_t r = 0; r < isp->record_count && isp->records; ++r) {
                // Must stay a reference: its address, and those of its parameters, are turned into
                // offsets.
                const ISPRecord& kernel = isp->records[r];
                const std::string at = Index(section, "records", static_cast<size_t>(r));
                paths_[offset(&kernel)] = at;
                for (int32_t p = 0; p < kernel.param_count && kernel.params; ++p)
                    paths_[offset(&kernel.params[p])] = Index(at, "params", static_cast<size_t>(p));
            }
        }
    }
}

// An empty path means the finding has no element to name, either because it concerns the whole
// container or because its offset is not in the map.
std::string DescriptionPaths::Of(const TuningFinding& finding) const {
    if (finding.scope == TuningScope::kContainer) return "";
    const auto it = paths_.find(finding.where.offset);
    return it != paths_.end() ? it->second : "";
}

std::vector<std::string> DescriptionWarningLines(const std::vector<std::string>& description_warnings) {
    std::vector<std::string> lines;
    for (const std::string& w : description_warnings) {
        // "PATH: TEXT" as the description reader words it.
        const size_t colon = w.find(": ");
        // Moves the severity behind the path, so these lines look like the checker's: "records[0]:
        // rounded" becomes "records[0]: warning: rounded". Only the first ": " splits, so later
        // ones stay in the text.
        lines.push_back(colon == std::string::npos
                            ? "warning: " + w
                            : w.substr(0, colon) + ": warning: " + w.substr(colon + 2));
    }
    return lines;
}

std::vector<std::string> DescriptionFindings(const std::string& bytes, const tuning::Container& container,
                                             const std::vector<std::string>& description_warnings,
                                             bool notes) {
    std::vector<std::string> lines = DescriptionWarningLines(description_warnings);
    const TuningCheckResult check = CheckTuning(bytes.data(), bytes.size());
    // A rejected container yields its fault as the last line, after the description's own
    // warnings; no paths are built for it.
    if (!check.accepted) {
        lines.push_back("warning: " + check.fault.text);
        return lines;
    }
    const DescriptionPaths paths(bytes, container);
    for (const TuningFinding& f : check.findings) {
        // Only notes are optional; a finding of any other severity is listed whatever the flag
        // says.
        if (f.severity == TuningFinding::Severity::kNote && !notes) continue;
        const std::string path = paths.Of(f);
        const char* kind = f.severity == TuningFinding::Severity::kWarning ? "warning: " : "note: ";
        lines.push_back((path.empty() ? "" : path + ": ") + kind + f.text);
    }
    return lines;
}

}  // namespace velmozel::workbench
