// SPDX-License-Identifier: Apache-2.0
#include "explorer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "diff/tuning_diff_page.h"
#include "engine/record_layouts.h"
#include "explore_page_assets.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "interp/velmozel_block.h"
#include "operating_point.h"
#include "records/account_view.h"
#include "records/record_printer.h"
#include "report/report_account.h"
#include "report/report_page.h"
#include "report/report_records.h"
#include "report/report_tuning.h"
#include "run/engine_driver.h"
#include "tuned/tuned_parameter.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

// How the charts name the operating point.
const char* kOperatingPoint = "operating point";

// The message goes through the JSON serializer, so quotes and backslashes in it are escaped and
// the body stays valid JSON.
Reply Refuse(int status, const std::string& message) {
    return Reply{status, OJson{{"error", message}}.dump()};
}

// Keeps the fraction of a millisecond: a span of 1500 microseconds comes out as 1.5, not 1.
double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Step 2 with frame_id 7 and the comment "dark" gives "step 2: frame_id 7 (dark)". A reset step
// shows "reset" in place of the frame_id.
std::string StepLabel(const SceneStep& s, size_t index) {
    std::string label = "step " + std::to_string(index) + ": ";
    label += s.kind == SceneStep::Kind::kReset ? "reset" : "frame_id " + std::to_string(s.pipes[0].frame_id);
    if (!s.comment.empty()) label += " (" + s.comment + ")";
    return label;
}

std::vector<std::string> WarningsOf(const std::string& bytes) {
    std::vector<std::string> warnings;
    const TuningCheckResult check = CheckTuning(bytes.data(), bytes.size());
    // A rejected tuning yields its fault as the single entry, so callers see why it was rejected
    // rather than an empty list that would read as no warnings.
    if (!check.accepted) return {check.fault.text};
    for (const TuningFinding& f : check.findings) {
        if (f.severity == TuningFinding::Severity::kWarning) warnings.push_back(f.text);
    }
    return warnings;
}

// Two axes A and B and 3 elements give "<name>, 3 elements over A x B". A single element is not
// mentioned, and a parameter without axes has no "over" part.
std::string ParamLabel(const TunedParameter& p) {
    std::string label = ParameterLabel(p.block, p.param_id);
    std::string over;
    for (const GageAxis& a : p.axes) over += (over.empty() ? "" : " x ") + GageAxisName(a);
    if (p.elements > 1) label += ", " + std::to_string(p.elements) + " elements";
    return over.empty() ? label : label + " over " + over;
}

// The values of a parameter's description at each node of its domain, for editing.
OJson NodeTable(const TunedParameter& p, const velmozel::tuning::Param& desc,
                const std::vector<int64_t>& at_op) {
    OJson axes = OJson::array();
    // The product of the axes' node counts. It stays 1 without axes, which gives one row with an
    // empty "node"; an axis without nodes makes it 0, so the loop below does not run and never
    // divides by that count.
    size_t nodes = 1;
    for (const GageAxis& a : p.axes) {
        axes.push_back(GageAxisJson(a));
        nodes *= a.nodes.size();
    }
    const size_t elements = p.elements > 0 ? static_cast<size_t>(p.elements) : 0;
    OJson rows = OJson::array();
    for (size_t n = 0; n < nodes && elements > 0; ++n) {
        // Node n of the domain: outer gage first.
        OJson at = OJson::array();
        // Splits n into one index per axis, from the last axis to the first, so the last varies
        // fastest. With axes of 2 and 3 nodes, n = 4 gives 4 % 3 = 1 for the last axis, then 1 % 2
        // = 1 for the first: node [1, 1].
        size_t rest = n;
        for (size_t k = p.axes.size(); k-- > 0;) {
            const size_t count = p.axes[k].nodes.size();
            at.insert(at.begin(), rest % count);
            rest /= count;
        }
        OJson values = OJson::array();
        for (size_t e = 0; e < elements; ++e) {
            // Nodes lie one after another in the data, each with its elements side by side: with 5
            // elements, node 4 starts at 20. The row's "index" is that start, and adding e to it
            // gives the index that an edit's "set" takes. Data shorter than the domain shows as
            // null instead of being read past its end.
            const size_t i = n * elements + e;
            values.push_back(i < desc.data.size() ? OJson(static_cast<int64_t>(desc.data[i]))
                                                  : OJson(nullptr));
        }
        rows.push_back(OJson{{"node", at}, {"index", n * elements}, {"values", values}});
    }
    return OJson{{"axes", axes}, {"elements", elements}, {"rows", rows}, {"at_operating_point", at_op}};
}

// The tuned parameters of the section the operating point reads, for the page's picker.
OJson ParameterList(const zel_parameters& params, const report::FrameInputs& inputs) {
    OJson list = OJson::array();
    for (const TunedParameter& p : TunedParameters(params, inputs.use_ind, inputs.tuning_index)) {
        // KernelName can return null, and a JSON string cannot be built from a null pointer, so
        // such a block is listed with a null kernel.
        const char* kernel = KernelName(p.block);
        list.push_back(OJson{{"block", p.block},
                             {"kernel", kernel != nullptr ? OJson(kernel) : OJson(nullptr)},
                             {"param", p.param_id},
                             {"label", ParamLabel(p)}});
    }
    return list;
}

}  // namespace

// Makes one slot for each layout, an absent record included, so that position i means the same
// record in every snapshot. Changes relies on this when it pairs two snapshots by index.
Explorer::Snapshot Explorer::SnapshotOf(const zel_output& out, const xo_cp_output& cp) {
    Snapshot images;
    for (const velmozel::RecordLayout& layout : velmozel::AllRecordLayouts()) {
        const auto* r = static_cast<const unsigned char*>(SlotRecord(out, cp, layout));
        // The bytes are copied because the records come from the driver of the request, which is
        // gone by the time the next run compares against them.
        images.push_back(Slot{r != nullptr, r != nullptr ? std::vector<unsigned char>(r, r + layout.size)
                                                         : std::vector<unsigned char>()});
    }
    return images;
}

// Both snapshots must come from SnapshotOf, since the slots are matched by position alone. A slot
// without differences is left out of the result.
nlohmann::ordered_json Explorer::Changes(const Snapshot& was, const Snapshot& is) {
    OJson changes = OJson::array();
    size_t i = 0;
    for (const velmozel::RecordLayout& layout : velmozel::AllRecordLayouts()) {
        const Slot& before = was[i];
        const Slot& after = is[i++];
        std::vector<std::string> fields;
        // Presence is compared first, because an absent record has no bytes for FieldChanges to
        // read. A record that is null in both runs reaches neither branch and so reports nothing.
        if (before.present != after.present) {
            fields.push_back(after.present ? "now present" : "now null");
        } else if (after.present) {
            fields = FieldChanges(layout, before.bytes.data(), after.bytes.data());
        }
        if (!fields.empty()) changes.push_back(OJson{{"slot", layout.slot}, {"fields", fields}});
    }
    return changes;
}

// Answers 400 when "set" has the wrong shape and 422 when it is well formed but the tuning does
// not keep the value; the reply then carries the tuning's own reason. `refusal` is written only
// when the result is false.
bool Explorer::ApplyEdit(const nlohmann::json& request, const ParamRef& ref, Reply& refusal) {
    const std::string expected =
        "set: expected {\"index\": I, \"value\": V} or {\"gage\": G, \"node\": N, \"value\": V}";
    const auto set = request.find("set");
    if (set == request.end() || !set->is_object() || !set->contains("value") ||
        !(*set)["value"].is_number()) {
        refusal = Refuse(400, expected);
        return false;
    }
    const double value = (*set)["value"].get<double>();
    std::string error;
    bool kept = false;
    // The index form is tried first, so a request that carries both forms is applied by index. A
    // negative or fractional index is not an unsigned number and falls through to the gage form,
    // or to the 400 below.
    if (set->contains("index") && (*set)["index"].is_number_unsigned()) {
        kept = tuning_.SetValue(ref, (*set)["index"].get<size_t>(), value, error);
    } else if (set->contains("gage") && (*set)["gage"].is_number_integer() && set->contains("node") &&
               (*set)["node"].is_number_unsigned()) {
        kept = tuning_.SetNode(ref, (*set)["gage"].get<int>(), (*set)["node"].get<size_t>(), value, error);
    } else {
        refusal = Refuse(400, expected);
        return false;
    }
    if (!kept) refusal = Refuse(422, "the edit was not kept: " + error);
    return kept;
}

// Takes the reference that later requests are measured against: the warnings, the diff form and an
// engine of the tuning as opened. This has to happen here, before an edit can change tuning_.
Explorer::Explorer(Scene scene, std::string scene_name, TuningDocument tuning)
    : scene_(std::move(scene)), scene_name_(std::move(scene_name)), tuning_(std::move(tuning)) {
    // The explorer writes no dumps, whatever the scene asks of the engine.
    scene_.engine.dump_id = 0;
    scene_.engine.dump_every_frame = 0;
    for (const std::string& w : WarningsOf(tuning_.bytes())) opened_warnings_.insert(w);
    if (DiffTuningOf(tuning_.container(), "as opened", opened_, opened_error_)) {
        // The blob is built from opened_.bytes, the kept copy, and not from tuning_, whose bytes
        // change with edits. If the opened tuning cannot be prepared for a diff, opened_engine_
        // stays null and opened_error_ says why.
        const xo_binary_data blob = BlobOf(opened_.bytes);
        opened_engine_ = std::make_shared<const TuningEngine>(&blob);
    }
}

std::string Explorer::Page() {
    std::string html = explore_assets::kHtml;
    const std::pair<const char*, std::string> parts[] = {
        {"/*REPORT_STYLE*/", report::Style()},
        {"/*EXPLORE_STYLE*/", explore_assets::kStyle},
        {"/*EXPLORE_SCRIPT*/", explore_assets::kScript},
    };
    // Each marker is replaced once, at its first occurrence, and a marker the page lacks is
    // skipped. The search also covers the parts already put in, so the text of an earlier part
    // must not contain a later marker.
    for (const auto& part : parts) {
        const size_t at = html.find(part.first);
        if (at != std::string::npos) html.replace(at, std::string(part.first).size(), part.second);
    }
    return html;
}

// Describes what the explorer starts from and runs no engine: the controls are those of the
// scene's steps, not those of the last run.
Reply Explorer::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    OJson steps = OJson::array();
    for (size_t i = 0; i < scene_.steps.size(); ++i)
        steps.push_back(OJson{{"index", i},
                              {"label", StepLabel(scene_.steps[i], i)},
                              {"controls", ControlsOf(scene_.steps[i].pipes[0], i)}});
    OJson j = OJson::object();
    j["library"] = LibraryName();
    j["scene"] = scene_name_.empty() ? "(built-in default scene)" : scene_name_;
    j["tuning"] = tuning_.path();
    j["format"] = tuning_.format() == TuningDocument::Format::kDescription ? "description" : "container";
    j["steps"] = steps;
    j["controls"] = ControlInputs();
    return Reply{200, j.dump()};
}

// Run, Edit and Undo differ only in the action they name, so the three answer with the same reply.
// They take no lock themselves because Handle does, and the mutex is not recursive.
Reply Explorer::Run(const std::string& body) {
    return Handle(body, "run");
}

Reply Explorer::Edit(const std::string& body) {
    return Handle(body, "edit");
}

Reply Explorer::Undo(const std::string& body) {
    return Handle(body, "undo");
}

Reply Explorer::Save(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // it gets the same 400 as valid JSON of another type.
    const Json request = Json::parse(body, nullptr, false);
    if (!request.is_object()) return Refuse(400, "the request must be a JSON object");
    const auto overwrite = request.find("overwrite");
    // A missing "overwrite" counts as false, but one of another type, null included, is refused
    // rather than guessed at.
    if (overwrite != request.end() && !overwrite->is_boolean())
        return Refuse(400, "overwrite: expected true or false");
    std::string error;
    // Having nothing to save is a success with "saved" false. A file changed on disk gets its own
    // status and flag, so that the page can tell it from a failed write and ask again with
    // "overwrite" set.
    switch (tuning_.Save(overwrite != request.end() && overwrite->get<bool>(), error)) {
        case TuningDocument::SaveStatus::kSaved:
            return Reply{200, OJson{{"saved", true}, {"path", tuning_.path()}}.dump()};
        case TuningDocument::SaveStatus::kUnchanged:
            return Reply{
                200, OJson{{"saved", false}, {"path", tuning_.path()}, {"why", "nothing to save"}}.dump()};
        case TuningDocument::SaveStatus::kChangedOnDisk:
            return Reply{409, OJson{{"error", error}, {"changed_on_disk", true}}.dump()};
        case TuningDocument::SaveStatus::kFailed:
            break;
    }
    return Refuse(500, error);
}

// Runs under the lock that Handle holds. A failure here becomes an "error" object inside the
// reply, so the run it belongs to is still shown.
OJson Explorer::SinceOpened(const FrameState& state, const std::optional<ParamRef>& ref) {
    // This return also guards opened_engine_, which is null when the opened tuning could not be
    // prepared and is dereferenced further down.
    if (!opened_error_.empty()) return OJson{{"error", opened_error_}};
    std::string error;
    DiffTuning now;
    if (!DiffTuningOf(tuning_.container(), "as edited", now, error)) return OJson{{"error", error}};
    TuningDiff diff;
    diff.library = LibraryName();
    diff.old_name = opened_.name;
    diff.new_name = now.name;
    diff.tuning = DiffTunings(opened_, now);
    diff.records.source = "the operating point";
    // The records are compared only when the tunings differ; an unchanged tuning skips that work
    // and keeps the records part empty.
    if (!diff.tuning.empty() && !DiffRecordsAt(opened_, now, scene_.engine, state, diff.records, error))
        return OJson{{"error", error}};
    OJson j = TuningDiffJson(diff);
    // The selected parameter, as opened against as edited, when the engine finds a changed one.
    j["figure"] = nullptr;
    TunedParameter p;
    // The parameter is looked up in the tuning as edited. Without a selection, or when the lookup
    // finds nothing, "figure" stays null and the rest of the diff is still returned.
    if (ref && FindTunedParameter(tuning_.engine().params(), ref->use_ind, ref->tuning_index, ref->block,
                                  ref->param, p)) {
        for (const TuningChange& c : diff.tuning) {
            // The same block and parameter can be changed in a section that other frame uses read,
            // so a change counts only if the selected use is among its uses. The first match is
            // drawn.
            const bool used =
                std::find(c.frame_uses.begin(), c.frame_uses.end(), ref->use_ind) != c.frame_uses.end();
            if (c.what != "parameter" || c.block != p.block || c.param != p.param_id ||
                c.tuning_index != p.tuning_record || !used)
                continue;
            j["figure"] = ChangedParameterChart(c, opened_engine_->params(), tuning_.engine().params());
            break;
        }
    }
    return j;
}

// Checks the whole operating point and the selection before it touches the tuning, so a request
// refused for those leaves the tuning as it was. Then it edits or undoes, runs the engine,
// compares with the last run and builds the reply, all under one lock.
Reply Explorer::Handle(const std::string& body, const char* action) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point start = Clock::now();
    const Json request = Json::parse(body, nullptr, false);
    if (!request.is_object()) return Refuse(400, "the request must be a JSON object");

    // The operating point: a step of the scene with the controls set.
    const auto op = request.find("op");
    if (op == request.end() || !op->is_object()) return Refuse(400, "op: expected the controls as an object");
    size_t step = 0;
    if (const auto s = op->find("step"); s != op->end()) {
        // The type is tested before the value is read: -1 and 1.0 are refused as not unsigned.
        // With 3 steps, 0 to 2 pass and 3 is refused.
        if (!s->is_number_unsigned() || s->get<size_t>() >= scene_.steps.size())
            return Refuse(400, "op.step: expected a step of the scene, 0 to " +
                                   std::to_string(scene_.steps.size() - 1));
        step = s->get<size_t>();
    }
    // A copy, so the controls never alter the scene: each request starts again from the step as
    // loaded, and a control it leaves out has the step's value.
    FrameState state = scene_.steps[step].pipes[0];
    std::string error;
    if (!ApplyControls(*op, state, error)) return Refuse(400, "op." + error);

    // The selected parameter, in the section the operating point reads.
    std::optional<ParamRef> ref;
    if (const auto p = request.find("param"); p != request.end() && !p->is_null()) {
        const auto block = p->find("block");
        const auto id = p->find("param");
        if (!p->is_object() || block == p->end() || id == p->end() || !block->is_number_integer() ||
            !id->is_number_integer())
            return Refuse(400, "param: expected {\"block\": B, \"param\": P} or null");
        // The section is taken from the state after the controls were applied. Changing the frame
        // use or tuning index therefore makes the same block and parameter ids refer to another
        // section, and an edit lands there.
        ref = ParamRef{VelmoZelBlock::CalcFrameUseInd(state.frame_use), state.tuning_index, block->get<int>(),
                       id->get<int>()};
    }

    // The edit, or the undo, before the run.
    bool undone = false;
    if (std::string(action) == "edit") {
        if (!ref) return Refuse(400, "an edit needs the parameter it changes (param)");
        Reply refusal;
        if (!ApplyEdit(request, *ref, refusal)) return refusal;
    } else if (std::string(action) == "undo") {
        // Having nothing to undo is no refusal: the run goes ahead and the reply says "undone":
        // false.
        undone = tuning_.Undo();
    }

    // The engine, created with the operating point and run with it.
    const Clock::time_point engine_start = Clock::now();
    // Taken after the edit or undo, so that the engine runs, and the warnings below check, the
    // tuning as it now stands.
    const std::string& bytes = tuning_.bytes();
    const xo_binary_data blob = BlobOf(bytes);
    // Declared before the driver, and so destroyed after it, because the driver is given pointers
    // to this record.
    const RuntimeRecord record(state);
    std::unique_ptr<EngineDriver> driver =
        EngineDriver::Create(scene_.engine, 1, &blob, {{&record.rt(), &record.rt()}}, error);
    // A refusal here leaves last_ alone, so the next run is still compared with the last one that
    // completed.
    if (!driver) return Refuse(400, error);
    // Switched on before Run, so that the account covers the frame being run. One pipe was
    // created, hence index 0 throughout.
    driver->EnableAccount(true);
    driver->Run({{&record.rt(), &record.rt()}});
    const velmozel::FrameAccount* account = driver->Account(0);
    const zel_output& out = driver->Output(0);
    const xo_cp_output& cp = driver->CpOutput(0);
    const Clock::time_point engine_end = Clock::now();

    // What changed since the last run.
    Snapshot now = SnapshotOf(out, cp);
    // The comparison must come before last_ is overwritten, and so must first_run, which lets the
    // page tell a first run from one that changed nothing. The last run may have had other
    // controls, another tuning or both.
    const OJson changes = last_ ? Changes(*last_, now) : OJson::array();
    const bool first_run = !last_;
    last_ = std::move(now);

    // The charts: the records, and the tuning as the kernels evaluate it.
    const report::FrameInputs inputs = report::InputsOf(kOperatingPoint, record.rt());
    const std::string records_html =
        report::RecordCharts(record.rt(), out, cp, OJson{{"pipe", 0}, {"why_null", report::Notes(account)}});
    const zel_parameters& params = tuning_.engine().params();
    OJson selected = nullptr;
    TunedParameter p;
    if (ref && FindTunedParameter(params, ref->use_ind, ref->tuning_index, ref->block, ref->param, p)) {
        const std::vector<const report::FrameInputs*> frames = {&inputs};
        std::vector<int64_t> value;
        // Evaluates the parameter at this frame's gages. One without axes has nothing to look up,
        // so its list stays empty and "at_operating_point" is [].
        if (!p.axes.empty()) EvaluateTuned(p, FrameGages(p, record.rt()), p.type, value);
        const velmozel::tuning::Param* desc = tuning_.FindParam(*ref);
        selected = OJson{{"block", p.block},
                         {"param", p.param_id},
                         {"label", ParamLabel(p)},
                         {"figure", report::ParameterFigure(params, p, frames)},
                         {"table", desc != nullptr ? NodeTable(p, *desc, value) : OJson(nullptr)}};
    }
    const Clock::time_point render_end = Clock::now();
    const OJson since_opened = SinceOpened(state, ref);
    const Clock::time_point diff_end = Clock::now();

    OJson warnings = OJson::array();
    // A warning is new when its exact text was not there at opening, so one whose wording changes
    // with an edited value counts as new.
    for (const std::string& w : WarningsOf(bytes))
        warnings.push_back(OJson{{"text", w}, {"new", opened_warnings_.count(w) == 0}});

    OJson j = OJson::object();
    j["op"] = ControlsOf(state, step);
    j["gages"] = report::GageSummary(params, inputs);
    j["records"] = records_html;
    j["origins"] = account != nullptr ? AccountFieldsJson(*account) : OJson::array();
    j["first_run"] = first_run;
    j["changes"] = changes;
    j["parameters"] = ParameterList(params, inputs);
    j["parameter"] = selected;
    j["tuning"] = OJson{{"path", tuning_.path()},
                        {"modified", tuning_.Modified()},
                        {"undo", tuning_.UndoDepth()},
                        {"undone", undone},
                        {"warnings", warnings}};
    j["since_opened"] = since_opened;
    // The render time also covers the snapshot comparison. The total exceeds the sum of the three,
    // as it includes parsing, the edit, the warnings and the parameter list, but not the final
    // serialization below.
    j["timing"] = OJson{{"engine_ms", Ms(engine_start, engine_end)},
                        {"render_ms", Ms(engine_end, render_end)},
                        {"since_opened_ms", Ms(render_end, diff_end)},
                        {"total_ms", Ms(start, Clock::now())}};
    // Invalid UTF-8 in a string, such as a path or a name, becomes the replacement character; the
    // default handler would throw and lose the whole reply.
    return Reply{200, j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)};
}

}  // namespace velmozel::workbench
