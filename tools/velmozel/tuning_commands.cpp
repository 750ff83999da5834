// SPDX-License-Identifier: Apache-2.0
#include "tuning_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "inputs/description_findings.h"
#include "inputs/parameter_reads.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "interp/velmozel_block.h"
#include "io/file_io.h"
#include "library_switch.h"
#include "run/engine_driver.h"
#include "tuned/gage_inputs.h"
#include "tuned/tuned_parameter.h"
#include "tuning/validator.h"
#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace tuning = velmozel::tuning;

namespace {

// Builds, shows, checks and evaluates tunings, one function per subcommand, each returning the
// exit status. A tuning comes as JSON description or as container bytes; descriptions are first
// built into bytes, so showing, checking and evaluating work on what the engine would read.
// Evaluation goes further and asks a real engine what each kernel's read writes at given gage
// inputs. Status 2 means that the arguments or files could not be used, 1 that the tuning was
// judged invalid or the parameter unused. The Add functions at the end bind the options and store
// the status.
int Error(const char* command, const std::string& message) {
    std::fprintf(stderr, "velmozel tuning %s: %s\n", command, message.c_str());
    return 2;
}

// Only exactly 1 takes the singular, so zero gives "0 warnings". Words that do not just add an s
// pass their plural, as "entry" and "entries" do.
std::string Plural(size_t n, const char* word, const char* words = nullptr) {
    return std::to_string(n) + " " +
           (n == 1             ? std::string(word)
            : words != nullptr ? words
                               : word + std::string("s"));
}

// %g keeps six significant digits and drops trailing zeros: 6500 prints as "6500", 0.25 as "0.25"
// and 1234567 as "1.23457e+06". The longest such text fits well within the buffer.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

}  // namespace

int TuningBuild(const std::string& json_path, const std::string& out_path) {
    std::string text;
    std::string error;
    if (!ReadFile(json_path, text, error)) return Error("build", error);
    tuning::Container container;
    std::vector<std::string> warnings;
    // The warnings are gathered rather than printed, because DescriptionFindings below reports
    // them together with the checker's findings.
    if (!ParseTuningDescription(text, container, error, &warnings))
        return Error("build", json_path + ": " + error);
    const std::vector<char> blob = BuildTuningBlob(container, error);
    // An empty result is the builder's sign of failure; the reason is then in `error`.
    if (blob.empty()) return Error("build", json_path + ": " + error);
    // What the engine makes of it: the tuning checker's findings, at their places in the description.
    const std::string bytes(blob.begin(), blob.end());
    // Findings are advice: they go to stderr, the container is still written and the status stays
    // 0. `tuning check --strict` is the way to make warnings fail.
    for (const std::string& line : DescriptionFindings(bytes, container, warnings))
        std::fprintf(stderr, "velmozel tuning build: %s: %s\n", json_path.c_str(), line.c_str());
    if (!WriteFileAtomically(out_path, bytes, error)) return Error("build", error);
    return 0;
}

int TuningShow(const std::string& blob_path, const std::string& out_path) {
    std::string bytes;
    std::string error;
    if (!ReadFile(blob_path, bytes, error)) return Error("show", error);
    tuning::Container container;
    const bool description = LooksLikeDescription(bytes);
    if (description) {
        // A description shows as `tuning show` writes the container it builds.
        TuningFile file;
        if (!LoadTuningFile(blob_path, file, error)) return Error("show", error);
        // From here on `bytes` holds a container whichever kind of file was given.
        bytes = file.bytes;
    }
    if (!tuning::ShowContainer(bytes.data(), bytes.size(), container, &error))
        return Error("show", blob_path + ": not a readable tuning container: " + error);
    const std::string json = TuningDescriptionToJson(container);
    // The description holds everything the engine reads; a container laid out otherwise than the writer
    // lays it out (or holding bytes nothing reads) builds back to the same tuning, not the same bytes.
    const std::vector<char> rebuilt = tuning::BuildContainer(container);
    // The sizes are compared first because std::equal takes its length from `rebuilt` alone and
    // would read past the end of a shorter `bytes`. A description is left out, as its bytes have
    // just been built and the note is about containers from elsewhere.
    if (!description &&
        (rebuilt.size() != bytes.size() || !std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin())))
        std::fprintf(
            stderr,
            "velmozel tuning show: %s: note: laid out otherwise than `tuning build` writes it; building "
            "this description gives the same tuning in the writer's layout, not the same bytes\n",
            blob_path.c_str());
    // Only the JSON goes to standard output, while the note above went to stderr, so the output
    // can be redirected into a file and built again.
    if (out_path.empty()) {
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    if (!WriteFileAtomically(out_path, json, error)) return Error("show", error);
    return 0;
}

namespace {

std::string GageLine(const tuning::Gage& g) {
    // A gage type without a name is shown by its number, so a tuning with unknown types can still
    // be listed.
    std::string type = GageTypeName(g.gage_type) != nullptr ? GageTypeName(g.gage_type)
                                                            : "type " + std::to_string(g.gage_type);
    char line[200];
    // The range is the first and the last node as stored; the check for no nodes has to come
    // first, since front and back need at least one.
    std::string range =
        g.nodes.empty() ? "no nodes" : Number(g.nodes.front()) + " .. " + Number(g.nodes.back());
    const char* interp = g.interpolation == INTERPOLATION_LINEAR    ? "linear"
                         : g.interpolation == INTERPOLATION_NEAREST ? "nearest"
                                                                    : "unknown interpolation";
    // The widths line the gages up in columns. snprintf cuts a line that would outgrow the buffer
    // instead of writing past it.
    std::snprintf(line, sizeof(line), "    gage %-4d %-18s %-3s %3zu nodes  %-20s %s\n", g.id, type.c_str(),
                  g.node_type == NodeType_f32 ? "f32" : "s32", g.nodes.size(), range.c_str(), interp);
    return line;
}

std::string SectionSummary(const tuning::Section& s, int index, const std::string& users) {
    // Parameters are counted over all blocks of the section, so two blocks with 3 and 4 parameters
    // give "2 kernels, 7 parameters".
    size_t params = 0;
    for (const tuning::Block& b : s.records) params += b.params.size();
    std::string out = "  section " + std::to_string(index) + " (" + users +
                      "): " + Plural(s.gages.size(), "gage") + ", " + Plural(s.domains.size(), "domain") +
                      ", " + Plural(s.records.size(), "kernel") + ", " + Plural(params, "parameter") + "\n";
    for (const tuning::Gage& g : s.gages) out += GageLine(g);
    for (const tuning::Domain& d : s.domains) {
        out += "    domain " + std::to_string(d.id) + ":";
        for (size_t k = 0; k < d.gage_ids.size(); ++k) {
            out += k == 0 ? " " : " x ";
            // A domain names its gages by id, not by position, hence the search. The pointer stays
            // null when the section has no gage with that id, and the line then shows the bare id.
            const tuning::Gage* gage = nullptr;
            for (const tuning::Gage& g : s.gages) {
                if (g.id == d.gage_ids[k]) {
                    gage = &g;
                    break;
                }
            }
            std::string type;
            if (gage != nullptr)
                type =
                    (GageTypeName(gage->gage_type) != nullptr ? GageTypeName(gage->gage_type)
                                                              : "type " + std::to_string(gage->gage_type)) +
                    " ";
            // For gages 1 and 2 with 16 and 4 nodes the line ends "(gage 1, 16 nodes) x (gage 2, 4
            // nodes)", each bracket preceded by its type name.
            out += type + "(gage " + std::to_string(d.gage_ids[k]) +
                   (gage != nullptr ? ", " + Plural(gage->nodes.size(), "node") : std::string()) + ")";
        }
        out += d.gage_ids.empty() ? " no gages\n" : "\n";
    }
    for (const tuning::Block& b : s.records) {
        // A block id that no kernel claims is still listed, by number and marked as read by no
        // kernel, so that parameters without effect stay visible.
        const char* name = KernelName(b.block_id);
        std::string line = "    " + std::string(name != nullptr ? name : "block") + " (" +
                           std::to_string(b.block_id) + (name != nullptr ? "" : ", read by no kernel") +
                           "): parameters";
        for (const tuning::Param& p : b.params) line += " " + std::to_string(p.param_id);
        out += line + "\n";
    }
    return out;
}

}  // namespace

// Goes from the outside in: file, description, container, contents, findings. A file that cannot
// be read gives 2, while an invalid description or container gives 1, because that is an answer to
// the check rather than a failure to run it.
int TuningCheck(const std::string& blob_path, bool strict) {
    std::string bytes;
    std::string error;
    if (!ReadFile(blob_path, bytes, error)) return Error("check", error);
    // A description is checked as the container it builds, each finding at its place in the description.
    TuningFile file;
    if (LooksLikeDescription(bytes)) {
        if (!LoadTuningFile(blob_path, file, error)) {
            std::fprintf(stderr, "%s: invalid tuning description: %s\n", blob_path.c_str(), error.c_str());
            return 1;
        }
        bytes = file.bytes;
    }
    // The engine's checker decides on acceptance before anything is summarised, so the lines on
    // stdout only ever describe an accepted container.
    const velmozel::TuningCheckResult check = velmozel::CheckTuning(bytes.data(), bytes.size());
    if (!check.accepted) {
        std::fprintf(stderr, "%s: invalid tuning container: %s\n", blob_path.c_str(),
                     check.fault.text.c_str());
        return 1;
    }
    tuning::Container container;
    if (!tuning::ShowContainer(bytes.data(), bytes.size(), container, &error)) {
        std::fprintf(stderr, "%s: invalid tuning container: %s\n", blob_path.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: valid tuning container, %zu bytes, %s\n", blob_path.c_str(), bytes.size(),
                Plural(container.records.size(), "record").c_str());
    // Only CPF records advance this index. With the records CPF, ULL2, CPF, record 0 has
    // tuning_index 0 and record 2 has tuning_index 1.
    int cpf_index = 0;
    for (size_t i = 0; i < container.records.size(); ++i) {
        const tuning::Record& r = container.records[i];
        if (const auto* cpf = std::get_if<tuning::CpfRecord>(&r)) {
            std::printf("record %zu: CPF tuning record (tuning_index %d), %s\n", i, cpf_index++,
                        Plural(cpf->sections.size(), "section").c_str());
            for (size_t s = 0; s < cpf->sections.size(); ++s) {
                std::string users;
                // `use` maps each frame-use index to a section, and both may point to the same
                // one, which then reads "frame-use index 0 and 1". A section that neither names is
                // reported as used by no frame use.
                for (int k = 0; k < 2; ++k) {
                    if (cpf->use[k] == static_cast<int>(s))
                        users += (users.empty() ? "frame-use index " : " and ") + std::to_string(k);
                }
                if (users.empty()) users = "used by no frame use";
                std::fputs(SectionSummary(cpf->sections[s], static_cast<int>(s), users).c_str(), stdout);
            }
        } else if (const auto* ull2 = std::get_if<tuning::Ull2Record>(&r)) {
            std::string gains;
            // The keys shown are those of the first and last entry, so a record without entries
            // has to skip this.
            if (!ull2->entries.empty())
                gains = ", gain keys " + Number(ull2->entries.front().gain_key) + " .. " +
                        Number(ull2->entries.back().gain_key);
            std::printf("record %zu: ULL2 low-light record, %s%s\n", i,
                        Plural(ull2->entries.size(), "entry", "entries").c_str(), gains.c_str());
        } else {
            // std::get throws for anything but a RawRecord, so a further record type in the
            // variant needs its own branch above.
            const auto& raw = std::get<tuning::RawRecord>(r);
            std::printf("record %zu: record id %u, %zu bytes (not read by the engine)\n", i, raw.record_id,
                        raw.body.size());
        }
    }

    // What the engine cannot use: warnings take tuned values out of use, notes do not.
    const size_t warnings = check.WarningCount();
    // WarningCount counts a part of the findings, so the rest are notes and the subtraction cannot
    // go below zero.
    const size_t notes = check.findings.size() - warnings;
    if (!check.findings.empty()) {
        std::printf("%s (libVelmoZel%s):\n",
                    (Plural(warnings, "warning") + ", " + Plural(notes, "note")).c_str(),
                    std::string(LibraryName()) == "vek" ? "Vek" : "");
        // Paths exist only for a description, since they name places in its JSON. For a container
        // the pointer stays null, and each finding is printed without a place.
        const std::unique_ptr<DescriptionPaths> paths =
            file.from_description ? std::make_unique<DescriptionPaths>(bytes, file.container) : nullptr;
        for (const velmozel::TuningFinding& f : check.findings) {
            const bool warning = f.severity == velmozel::TuningFinding::Severity::kWarning;
            const std::string path = paths != nullptr ? paths->Of(f) : std::string();
            std::printf("  %s%s: %s\n", path.empty() ? "" : (path + ": ").c_str(),
                        warning ? "warning" : "note", f.text.c_str());
        }
    } else {
        std::printf("no warnings: the kernels can use every tuned parameter\n");
    }
    // What only the description holds (the container does not keep it), as `tuning build` says it.
    if (!file.warnings.empty()) {
        std::printf("the description (not kept in the container):\n");
        for (const std::string& line : DescriptionWarningLines(file.warnings))
            std::printf("  %s\n", line.c_str());
    }
    // Only warnings from the engine's check count here; notes and the description's own warnings
    // never change the status, even with --strict.
    if (strict && warnings > 0) {
        std::fprintf(stderr, "%s: %s (--strict)\n", blob_path.c_str(), Plural(warnings, "warning").c_str());
        return 1;
    }
    return 0;
}

namespace {

// One --sweep argument: the input it varies and its evenly spaced values, with TO included when a
// step lands on it.
struct Sweep {
    std::string key;  // gain, digital-gain, cct, exposure-time
    double from = 0;
    double to = 0;
    double step = 1;

    // The small addition makes up for rounding in the division. For 0:0.3:0.1 the quotient comes
    // out just under 3, and floor alone would give 3 rows and lose 0.3; with it there are 4: 0,
    // 0.1, 0.2 and 0.3.
    long long Rows() const { return static_cast<long long>(std::floor((to - from) / step + 1e-9)) + 1; }
    // Each value is computed from its index instead of by repeated adding, so rounding errors do
    // not pile up over a long sweep.
    double At(long long i) const { return from + static_cast<double>(i) * step; }
};

bool ParseSweep(const std::string& text, Sweep& sweep, std::string& error) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "--sweep expects KEY=FROM:TO:STEP, e.g. gain=1:16:1";
        return false;
    }
    sweep.key = text.substr(0, eq);
    // These names must also be known to GageInputFromName, because SetInput passes over a name it
    // does not know without a word.
    if (sweep.key != "gain" && sweep.key != "digital-gain" && sweep.key != "cct" &&
        sweep.key != "exposure-time") {
        error = "--sweep: unknown key \"" + sweep.key + "\" (known: gain, digital-gain, cct, exposure-time)";
        return false;
    }
    char tail = 0;
    // The trailing %c catches leftovers: "1:16:1" fills three fields, "1:16:1x" fills four and
    // "1:16" only two, and anything but three is refused. Writing the step test as !(step > 0)
    // refuses NaN along with zero and negative steps. The quotient limit keeps the row count small
    // enough to loop over.
    if (std::sscanf(text.c_str() + eq + 1, "%lf:%lf:%lf%c", &sweep.from, &sweep.to, &sweep.step, &tail) !=
            3 ||
        !std::isfinite(sweep.from) || !std::isfinite(sweep.to) || !(sweep.step > 0) ||
        (sweep.to - sweep.from) / sweep.step > 100000) {
        error =
            "--sweep expects KEY=FROM:TO:STEP with a positive step and at most 100000 rows, e.g. gain=1:16:1";
        return false;
    }
    return true;
}

void SetInput(GageInputs& in, const std::string& key, double v) {
    GageInput input;
    if (GageInputFromName(key, input)) in.Set(input, v);
}

// What a read gives, for the line that introduces its values: "bnr reads it as u8 into blend_w0", and what
// the kernel does with it besides.
std::string ReadLine(const TunedParamSpec& read) {
    std::string line = std::string(TunedReaderName(read.reader)) + " reads it as " +
                       ElementTypeOf(read.type).label + " into " + read.field.name;
    // A negative gate means that the read has no condition; otherwise it is the id of the
    // parameter that must have been read first.
    if (read.gate >= 0) line += " (only when it has read parameter " + std::to_string(read.gate) + ")";
    if (read.use == TunedUse::kComputed)
        line += "; the kernel computes further from it: " + std::string(read.computes);
    if (read.use == TunedUse::kRecomputed)
        line += "; the kernel then recomputes the field from " + std::string(read.computes) +
                ", so this value never reaches the record";
    return line;
}

}  // namespace

// Finds one parameter in the tuning and prints what it yields, for one operating point or over a
// sweep. The status is 0 as soon as one printed value of one read is used by the engine, and 1
// when none is or the parameter is not in the tuning.
int TuningEval(const EvalOptions& o) {
    const char* cmd = "eval";
    std::string error;
    TuningFile file;
    if (!LoadTuningFile(o.blob_path, file, error)) return Error(cmd, error);

    int block = 0;
    if (!ParseKernel(o.kernel, block, error)) return Error(cmd, error);
    // -1 stands for "not given", so a negative --param ends in the same message as a missing one.
    int param_id = o.param_id.value_or(-1);
    if (!o.field.empty()) {
        const TunedParamSpec* read = ReadOfField(block, o.field);
        if (read == nullptr)
            return Error(cmd, "--field: no parameter of " + KernelLabel(block) + " is read into \"" +
                                  o.field + "\" (`velmozel tuning reads` lists the fields)");
        // Both --param and --field may be given, but they must agree; a silent preference for one
        // would show values of a parameter the user did not ask for.
        if (o.param_id && *o.param_id != read->param_id)
            return Error(cmd, "--field " + o.field + " is parameter " + std::to_string(read->param_id) +
                                  ", not " + std::to_string(*o.param_id));
        param_id = read->param_id;
    }
    if (param_id < 0) return Error(cmd, "give the parameter by --param ID or --field NAME");
    std::vector<Sweep> sweeps;
    for (const std::string& text : o.sweeps) {
        Sweep sweep;
        if (!ParseSweep(text, sweep, error)) return Error(cmd, error);
        sweeps.push_back(sweep);
    }
    if (sweeps.size() > 2) return Error(cmd, "at most two --sweep: rows and columns");
    // With the same key twice, the column value would overwrite the row value in every cell, and
    // all rows would look alike.
    if (sweeps.size() == 2 && sweeps[0].key == sweeps[1].key)
        return Error(cmd, "the two --sweep give the same input (" + sweeps[0].key + ")");
    int out_type = -1;
    if (!o.as.empty() && !ParseElementType(o.as, out_type))
        return Error(cmd, "--as: unknown element type \"" + o.as + "\" (" + ElementTypeNames() +
                              ", or a type number)");

    // The engine reads the tuning exactly as it would for a camera: its tuning records and machines are the
    // ones every block evaluates through.
    const xo_binary_data blob = BlobOf(file.bytes);
    const TuningEngine engine(&blob);
    const zel_parameters& params = engine.params();
    // What a read writes: the account of a frame of the engine at the operating point.
    FrameReads frames(&blob, o.pipe_version.value_or(-1));

    // The fields not set here stay zero; the gage inputs are added later by Apply, on a copy for
    // each evaluated point.
    OrlaZelRuntimeParams rt{};
    rt.frame_use = static_cast<xo_ume_frame_use>(o.frame_use);
    rt.tuning_index = o.tuning_index;
    // The engine's own mapping turns the frame use into a section index, so the lookup lands in
    // the section a real frame would use.
    const int use_ind = VelmoZelBlock::CalcFrameUseInd(rt.frame_use);
    TunedParameter param;
    const bool found = FindTunedParameter(params, use_ind, rt.tuning_index, block, param_id, param);
    const std::string what = ParameterTitle(block, param_id);
    if (!found) {
        std::fprintf(
            stderr, "%s: not in the tuning for frame use %d, tuning_index %d: the engine keeps the default\n",
            what.c_str(), o.frame_use, o.tuning_index);
        // Not being tuned is a result, not a usage error, hence 1 and not 2.
        return 1;
    }
    // One parameter can have several reads, and each is printed on its own, because each may write
    // other values.
    const std::vector<const TunedParamSpec*> reads = ReadsOf(block, param_id);
    // The values: what each read writes into its field (the engine's own read), or the parameter evaluated
    // as its stored type (--stored) or as another type (--as).
    const bool stored = o.stored || out_type >= 0;
    if (out_type < 0) out_type = param.type;

    GageInputs base;
    // Only inputs given on the command line are set. The others keep the defaults of GageInputs,
    // so a gain that was left out is not the same as one set to some value here.
    if (o.gain) SetInput(base, "gain", *o.gain);
    if (o.digital_gain) SetInput(base, "digital-gain", *o.digital_gain);
    if (o.exposure_time) SetInput(base, "exposure-time", *o.exposure_time);
    if (o.cct) SetInput(base, "cct", *o.cct);

    // The values at one set of inputs, and why the engine does not use them when it does not.
    struct Values {
        std::string text;
        bool used = false;
        std::string why;
    };
    // Evaluates one point. The values come either from the parameter alone or from the engine's
    // read, but whether they are used is always the engine's answer, so --stored and --as cannot
    // change the exit status.
    auto values_at = [&](const GageInputs& in, const TunedParamSpec* read) {
        Values v;
        const OrlaZelRuntimeParams frame = in.Apply(rt);
        if (read == nullptr || stored) {
            std::vector<int64_t> result;
            // A failed evaluation leaves the text empty, which prints as no line for a single
            // point and as "-" in a sweep.
            if (EvaluateTuned(param, FrameGages(param, frame), out_type, result))
                for (size_t i = 0; i < result.size(); ++i)
                    v.text += (i == 0 ? "" : " ") + std::to_string(result[i]);
        }
        if (read == nullptr) {
            v.why = "no kernel reads this parameter";
            return v;
        }
        const ReadAnswer answer = frames.Read(*read, frame);
        // A recomputed field does not count as used even though the read succeeds, since the value
        // never reaches the record. The next line still shows what was read.
        v.used = answer.outcome == ReadOutcome::kTuned && read->use != TunedUse::kRecomputed;
        if (!stored && answer.outcome == ReadOutcome::kTuned) v.text = ReadValuesText(*read, answer.values);
        if (answer.outcome == ReadOutcome::kGated) {
            v.why = std::string(TunedReaderName(read->reader)) +
                    " reads it only when it has read parameter " + std::to_string(read->gate) +
                    ", which is not tuned here";
        } else if (answer.outcome == ReadOutcome::kNotOnPipe) {
            v.why = std::string(TunedReaderName(read->reader)) + " does not run on " +
                    (o.pipe_version ? "pipe version " + std::to_string(*o.pipe_version)
                                    : std::string("any pipe")) +
                    " in this library";
        } else if (answer.outcome != ReadOutcome::kTuned) {
            v.why = std::string(ReadOutcomeText(answer.outcome)) + ", so " + TunedReaderName(read->reader) +
                    " keeps the default";
        } else if (read->use == TunedUse::kRecomputed) {
            v.why = std::string(TunedReaderName(read->reader)) + " recomputes " + read->field.name +
                    " from " + read->computes;
        }
        return v;
    };

    std::printf("%s, frame use %d, tuning_index %d, domain %d\n", what.c_str(), o.frame_use, o.tuning_index,
                param.domain_id);
    std::vector<const TunedParamSpec*> shown = reads;
    // The null entry makes the loop run once for a parameter that no kernel reads, so its values
    // are printed all the same; values_at and the heading test for it.
    if (shown.empty()) shown.push_back(nullptr);
    bool any_used = false;
    std::string why_not;
    for (const TunedParamSpec* read : shown) {
        if (read != nullptr)
            std::printf("%s%s\n", ReadLine(*read).c_str(), stored ? " (values as stored)" : "");
        if (sweeps.empty()) {
            std::string gages;
            // The gages are listed one per axis of the parameter's domain, so `g` is read in step
            // with `param.axes`.
            const std::vector<float> g = FrameGages(param, base.Apply(rt));
            for (size_t k = 0; k < param.axes.size(); ++k)
                gages += (k == 0 ? "" : ", ") + GageAxisName(param.axes[k]) + " = " + Number(g[k]);
            std::printf("gages: %s\n", gages.empty() ? "(none)" : gages.c_str());
            const Values v = values_at(base, read);
            any_used = any_used || v.used;
            // Only the first reason is kept, because the closing message has room for one and is
            // printed only when nothing was used.
            if (!v.used && why_not.empty()) why_not = v.why;
            if (!v.text.empty()) std::printf("%s\n", v.text.c_str());
            continue;
        }
        // One sweep: a row per value; two: a table, the first sweep down, the second across. Columns are 14
        // characters and a space wide, wider where a cell needs it.
        auto column = [](std::string text) {
            if (text.size() < 14) text.resize(14, ' ');
            return text + " ";
        };
        const Sweep& rows = sweeps[0];
        // A null pointer means a single sweep; the header, the inner loop and the cell padding all
        // depend on it.
        const Sweep* columns = sweeps.size() == 2 ? &sweeps[1] : nullptr;
        std::string header = column(rows.key);
        if (columns == nullptr) {
            header += "values";
        } else {
            for (long long c = 0; c < columns->Rows(); ++c)
                header += column(columns->key + "=" + Number(columns->At(c)));
        }
        while (!header.empty() && header.back() == ' ') header.pop_back();
        std::printf("%s\n", header.c_str());
        for (long long r = 0; r < rows.Rows(); ++r) {
            // Each row starts again from the base inputs, so the swept value replaces a --gain or
            // other option of the same name and the rest stay as given.
            GageInputs in = base;
            SetInput(in, rows.key, rows.At(r));
            std::string line = column(Number(rows.At(r)));
            // Without a second sweep the body runs once, and the only cell holds the values.
            for (long long c = 0; c < (columns != nullptr ? columns->Rows() : 1); ++c) {
                GageInputs cell_in = in;
                if (columns != nullptr) SetInput(cell_in, columns->key, columns->At(c));
                const Values v = values_at(cell_in, read);
                any_used = any_used || v.used;
                if (!v.used && why_not.empty()) why_not = v.why;
                // The dash fills a cell without values, so the cells after it stay under their own
                // headings.
                const std::string cell = v.text.empty() ? "-" : v.text;
                line += columns != nullptr ? column(cell) : cell;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::printf("%s\n", line.c_str());
        }
    }
    // The table has already gone to stdout; this line on stderr and the status tell a script that
    // the tuned value has no effect.
    if (!any_used) {
        std::fprintf(stderr, "%s: the engine does not use it: %s\n", what.c_str(),
                     why_not.empty() ? "it cannot be evaluated" : why_not.c_str());
        return 1;
    }
    return 0;
}

void AddTuningBuildCommand(CLI::App& tuning, int& status) {
    struct Files {
        std::string in;
        std::string out;
    };
    // The struct is shared with the callback, which parsing runs after this function has returned.
    auto files = std::make_shared<Files>();
    CLI::App* build_cmd =
        tuning.add_subcommand("build", "build a tuning container from its JSON description");
    build_cmd->add_option("description", files->in, "JSON description")->required();
    build_cmd->add_option("-o,--output", files->out, "container file to write")->required();
    build_cmd->callback([files, &status]() { status = TuningBuild(files->in, files->out); });
}

void AddTuningShowCommand(CLI::App& tuning, int& status) {
    struct Files {
        std::string in;
        std::string out;
    };
    auto files = std::make_shared<Files>();
    CLI::App* show_cmd = tuning.add_subcommand("show", "print a tuning container as its JSON description");
    show_cmd->add_option("container", files->in, "tuning container")->required();
    show_cmd->add_option("-o,--output", files->out,
                         "write the description to this file instead of standard output");
    show_cmd->callback([files, &status]() { status = TuningShow(files->in, files->out); });
}

void AddTuningCheckCommand(CLI::App& tuning, int& status) {
    struct Check {
        std::string in;
        std::string library;
        bool strict = false;
    };
    auto check = std::make_shared<Check>();
    CLI::App* check_cmd = tuning.add_subcommand(
        "check", "check a tuning container as the engine reads it, summarise it and say what it cannot use");
    check_cmd->add_option("container", check->in, "tuning container")->required();
    check_cmd->add_flag("--strict", check->strict,
                        "fail (exit 1) on warnings too, for a tuning repository's CI");
    check_cmd
        ->add_option("--library", check->library,
                     "engine library the tuning is checked for (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    check_cmd->callback([check, &status]() {
        // The checker belongs to the library this binary is linked with, so another library needs
        // another binary. The lines after ExecSibling run only when it comes back, which is
        // treated as a failure: the error is printed and the status is 2.
        if (!check->library.empty() && check->library != velmozel::workbench::LibraryName()) {
            std::string error;
            ExecSibling(check->library, error);
            std::fprintf(stderr, "velmozel tuning check: %s\n", error.c_str());
            status = 2;
            return;
        }
        status = TuningCheck(check->in, check->strict);
    });
}

void AddTuningEvalCommand(CLI::App& tuning, int& status) {
    auto eval = std::make_shared<EvalOptions>();
    CLI::App* eval_cmd =
        tuning.add_subcommand("eval",
                              "what the engine writes for one tuned parameter at given gage inputs: the "
                              "value each kernel's read puts "
                              "into its field (exit 1 when the engine does not use the parameter)");
    eval_cmd->add_option("tuning", eval->blob_path, "tuning container or JSON description")->required();
    eval_cmd->add_option("--kernel", eval->kernel, "kernel name (bnr, lin, ...) or block id")->required();
    // Neither --param nor --field is marked as required, since either will do; TuningEval refuses
    // the call when both are missing.
    eval_cmd->add_option("--param", eval->param_id, "parameter id");
    eval_cmd->add_option(
        "--field", eval->field,
        "the field a kernel reads the parameter into (blend_w0, chnr.tuned_0, ...), instead of "
        "--param");
    eval_cmd->add_option("--frame-use", eval->frame_use,
                         "frame use (default 0; 1 selects the second section)");
    eval_cmd->add_option("--tuning-index", eval->tuning_index, "tuning record index (default 0)");
    eval_cmd
        ->add_option("--pipe-version", eval->pipe_version,
                     "pipe version whose chain reads it (0: B0, 1: C0, 2: C0 + video HDR; default: any that "
                     "runs the kernel)")
        ->check(CLI::Range(0, 2));
    // The gage options have no default value here, so TuningEval can tell an input that was left
    // out from one given as 1.
    eval_cmd->add_option("--gain", eval->gain, "analog gain (default 1: no exposure record)");
    eval_cmd->add_option("--digital-gain", eval->digital_gain, "digital gain (default 1)");
    eval_cmd->add_option("--cct", eval->cct,
                         "colour temperature in kelvin (default 6500: no white-balance record)");
    eval_cmd->add_option("--exposure-time", eval->exposure_time, "exposure time (default 1)");
    eval_cmd->add_flag(
        "--stored", eval->stored,
        "the parameter evaluated as its stored element type instead of as the kernel reads it");
    eval_cmd->add_option("--as", eval->as,
                         "the parameter evaluated as this element type (u8, s16, ... or a number)");
    // The values collect in a list in the order given, and that order decides the table: the first
    // sweep gives the rows, the second the columns. The limit of two is enforced in TuningEval,
    // not by the parser.
    eval_cmd->add_option(
        "--sweep", eval->sweeps,
        "KEY=FROM:TO:STEP: rows across gain, digital-gain, cct or exposure-time; a second --sweep "
        "gives the columns of a table");
    eval_cmd->callback([eval, &status]() { status = TuningEval(*eval); });
}

}  // namespace velmozel_tool
