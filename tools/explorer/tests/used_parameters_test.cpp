// SPDX-License-Identifier: Apache-2.0
// The tuning checker, `tuning build` and the engine agree on which tuned parameters the kernels use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/description_findings.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "interp/velmozel_block.h"
#include "kernels/tuned_params.h"
#include "test_files.h"
#include "tuned/tuned_parameter.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

// The tuning descriptions the fuzz seeds are made of, the generated full tuning among them.
const char* kDescriptions[] = {
    "examples/tuning.json",
    "examples/full_tuning.json",
    "tools/velmozel/tests/data/edge_tuning.json",
    "tools/velmozel/tests/data/eval_tuning.json",
    "tools/velmozel/tests/data/small_tuning.json",
    "tests/data/identity/gage_tuning.json",
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether the checker says that `read` of the parameter at `at` keeps its default.
bool CheckerRefuses(const TuningCheckResult& check, const TuningLocation& at, const TunedParamSpec& read) {
    for (const TuningFinding& f : check.findings) {
        if (f.severity != TuningFinding::Severity::kWarning || f.where.tuning_index != at.tuning_index ||
            f.where.section != at.section)
            continue;
        if (f.scope == TuningScope::kSection && Contains(f.text, "it has no domains")) return true;
        if (f.scope != TuningScope::kParameter || f.where.block != at.block || f.where.param != at.param)
            continue;
        if (Contains(f.text, "never evaluated")) return true;
        if (Contains(f.text, std::string(" into ") + read.field.name + " only when") &&
            Contains(f.text, "so it is never read"))
            return true;
        if (Contains(f.text, "keeps its default there") &&
            Contains(f.text, std::string(" into ") + read.field.name + ","))
            return true;
    }
    return false;
}

// Whether the checker warns that the parameter at `at` is never evaluated.
bool CheckerNeverEvaluates(const TuningCheckResult& check, const TuningLocation& at) {
    for (const TuningFinding& f : check.findings) {
        if (f.severity == TuningFinding::Severity::kWarning && f.scope == TuningScope::kParameter &&
            f.where.tuning_index == at.tuning_index && f.where.section == at.section &&
            f.where.block == at.block && f.where.param == at.param && Contains(f.text, "never evaluated"))
            return true;
    }
    return false;
}

// Whether `tuning build` warned, at the parameter at `path`, that it is never evaluated.
bool BuildRefuses(const std::vector<std::string>& warnings, const std::string& path) {
    for (const std::string& w : warnings) {
        if (w.rfind(path + ": warning: ", 0) == 0 && Contains(w, "never evaluated")) return true;
    }
    return false;
}

TEST(UsedParameters, CheckerBuildAndEngineAgreeOnEveryRead) {
    size_t reads_compared = 0;
    size_t refused = 0;
    for (const char* file : kDescriptions) {
        SCOPED_TRACE(file);
        tuning::Container container;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(ParseTuningDescription(Slurp(std::string(VELMOZEL_SOURCE_DIR) + "/" + file), container,
                                           error, &warnings))
            << error;
        const std::vector<char> built = BuildTuningBlob(container, error);
        ASSERT_FALSE(built.empty()) << error;
        const std::string bytes(built.begin(), built.end());
        // What `tuning build` prints.
        warnings = DescriptionFindings(bytes, container, warnings);
        const xo_binary_data blob = BlobOf(bytes);
        const TuningCheckResult check = CheckTuning(blob);
        ASSERT_TRUE(check.accepted) << check.fault.text;
        const TuningEngine engine(&blob);
        const zel_parameters& params = engine.params();

        size_t count = 0;
        const TunedParamSpec* table = TunedParams(count);
        int tuning_index = 0;
        for (size_t i = 0; i < container.records.size(); ++i) {
            const auto* cpf = std::get_if<tuning::CpfRecord>(&container.records[i]);
            if (cpf == nullptr) continue;
            const int k = tuning_index++;
            for (int use = 0; use < 2; ++use) {
                const int s = cpf->use[static_cast<size_t>(use)];
                // A section used by both frame uses is checked as section 0.
                if (s < 0 || (use == 1 && cpf->use[0] == s)) continue;
                const tuning::Section& section = cpf->sections[static_cast<size_t>(s)];
                for (size_t b = 0; b < section.records.size(); ++b) {
                    for (size_t p = 0; p < section.records[b].params.size(); ++p) {
                        const int block = section.records[b].block_id;
                        const int id = section.records[b].params[p].param_id;
                        TunedParameter found;
                        // Only what the engine reads from this record: the first kernel record of a block and
                        // the first parameter of an id.
                        if (!FindTunedParameter(params, use, k, block, id, found) ||
                            found.tuning_record != k || found.record_pos != static_cast<int>(b) ||
                            found.param_pos != static_cast<int>(p))
                            continue;
                        const std::string path = "records[" + std::to_string(i) + "].sections[" +
                                                 std::to_string(s) + "].records[" + std::to_string(b) +
                                                 "].params[" + std::to_string(p) + "]";
                        const ParamFault data =
                            VelmoZelBlock::DataFault(static_cast<bool>(found.param->data),
                                                     found.param->shape_rank, found.param->shape.get());
                        const TuningLocation at{0, static_cast<int>(i), k, use, block, id, -1, -1};
                        // Build says at the parameter's path what the checker says of it.
                        EXPECT_EQ(BuildRefuses(warnings, path), CheckerNeverEvaluates(check, at)) << path;
                        EXPECT_TRUE(data == ParamFault::kEvaluable || CheckerNeverEvaluates(check, at))
                            << path;

                        for (size_t r = 0; r < count; ++r) {
                            const TunedParamSpec& read = table[r];
                            if (read.block != block || read.param_id != id ||
                                read.role != TunedRole::kValue ||
                                (!VELMOZEL_VEK && read.pipes == TunedPipes::kVideoHdr))
                                continue;
                            // The engine: the kernel's read through the block base, its gates first.
                            OrlaZelRuntimeParams rt{};
                            rt.frame_use = static_cast<xo_ume_frame_use>(use);
                            rt.tuning_index = k;
                            const bool used = EvaluateRead(params, read, rt).outcome == ReadOutcome::kTuned;
                            EXPECT_EQ(used, !CheckerRefuses(check, at, read))
                                << path << " read into " << read.field.name;
                            EXPECT_TRUE(used == false || data == ParamFault::kEvaluable) << path;
                            ++reads_compared;
                            refused += used ? 0 : 1;
                        }
                    }
                }
            }
        }
    }
    // The corpus holds reads of both kinds.
    EXPECT_GT(reads_compared, 100u);
    EXPECT_GT(refused, 2u);
}

}  // namespace
}  // namespace velmozel::workbench
