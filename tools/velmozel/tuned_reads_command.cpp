// SPDX-License-Identifier: Apache-2.0
#include "tuned_reads_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "io/file_io.h"
#include "kernels/tuned_params.h"
#include "tuned/tuned_parameter.h"
#include "velmozel/types.h"

namespace velmozel_tool {

namespace {

using OJson = nlohmann::ordered_json;

// Lists what each kernel reads from its tuning record as a JSON document. ReadsJson turns each
// entry of the TunedParams table into one JSON object, and TuningReads prints the text or writes
// it to a file. No tuning is needed, as the table is part of the program.
OJson ReadsJson() {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    OJson reads = OJson::array();
    for (size_t i = 0; i < count; ++i) {
        reads.push_back(velmozel::workbench::TunedReadJson(table[i]));
    }
    // The ordered JSON type keeps insertion order, so the comment stands above the long list.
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
    // An empty path means standard output; only the file branch can end with status 2.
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

void AddTuningReadsCommand(CLI::App& tuning, int& status) {
    // The option writes straight into this string during parsing, and the callback's copy of the
    // pointer keeps it alive until then.
    auto out = std::make_shared<std::string>();
    CLI::App* reads_cmd = tuning.add_subcommand(
        "reads",
        "print what every kernel reads from its tuning record (block, parameter, type, size) as JSON");
    reads_cmd->add_option("-o,--output", *out, "write the table to this file instead of standard output");
    reads_cmd->callback([out, &status]() { status = TuningReads(*out); });
}

}  // namespace velmozel_tool
