// SPDX-License-Identifier: Apache-2.0
#include "tuned_reads_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "file_io.h"
#include "kernels/tuned_params.h"
#include "velmozel/types.h"

namespace velmozel_tool {

namespace {

using OJson = nlohmann::ordered_json;

const char* RoleName(TunedRole role) {
    switch (role) {
        case TunedRole::kValue:
            return "value";
        case TunedRole::kUnitX:
            return "unit_x";
        case TunedRole::kUnitSlopes:
            return "unit_slopes";
        case TunedRole::kUnitIntercepts:
            return "unit_intercepts";
    }
    return "?";
}

const char* PipesName(TunedPipes pipes) {
    switch (pipes) {
        case TunedPipes::kEvery:
            return "every";
        case TunedPipes::kB0:
            return "b0";
        case TunedPipes::kC0:
            return "c0";
        case TunedPipes::kVideoHdr:
            return "video_hdr";
    }
    return "?";
}

// Whether elements of type t are signed (their width is TypeWidth).
bool IsSignedType(Type t) {
    bool is_signed = false;
    WithElementType(t, [&is_signed](auto zero) {
        is_signed = static_cast<decltype(zero)>(-1) < 0;
        return 0;
    });
    return is_signed;
}

OJson ReadsJson() {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    OJson reads = OJson::array();
    for (size_t i = 0; i < count; ++i) {
        const TunedParamSpec& r = table[i];
        OJson row;
        row["kernel"] = TunedReaderName(r.reader);
        row["block"] = static_cast<int>(r.block);
        row["block_name"] = TunedBlockName(r.block);
        row["param"] = r.param_id;
        row["type"] = static_cast<int>(r.type);
        row["width"] = TypeWidth(r.type);
        row["signed"] = IsSignedType(r.type);
        row["elements"] = r.elements;
        row["destination_elements"] = TunedDestinationElements(r);
        row["role"] = RoleName(r.role);
        row["pipes"] = PipesName(r.pipes);
        row["field"] = r.field;
        row["recomputed_from"] = r.recomputed_from != nullptr ? OJson(r.recomputed_from) : OJson(nullptr);
        reads.push_back(row);
    }
    OJson doc;
    doc["comment"] =
        "What every kernel reads from its tuning record: the block and parameter, the type the kernel "
        "evaluates "
        "it as (width and signedness of an element), the elements its destination holds, the role in a "
        "configuration unit and the pipe versions that run the kernel.";
    doc["reads"] = reads;
    return doc;
}

}  // namespace

int TuningReads(const std::string& out_path) {
    const std::string text = ReadsJson().dump(2) + "\n";
    if (out_path.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::string error;
    if (!velmozel::workbench::WriteFileAtomically(out_path, text, error)) {
        std::fprintf(stderr, "velmozel tuning reads: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

}  // namespace velmozel_tool
