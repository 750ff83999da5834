// SPDX-License-Identifier: Apache-2.0
#include "report/report_builder.h"

#include <memory>

#include "engine/effect_names.h"
#include "report/report_account.h"
#include "report/report_page.h"
#include "report/report_records.h"
#include "report/report_svg.h"
#include "report/report_tuning.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "tuned/tuned_parameter.h"

namespace velmozel::workbench {

using report::Escape;
using OJson = nlohmann::ordered_json;

namespace {

// Plays a scene through the engines and turns each call into one section of an HTML page.
// BuildReport starts the play and switches the account on; its callback then builds the section of
// each call from the runtime inputs, the driver's output records and the account, pipe by pipe.
// The inputs gathered on the way feed the tuning section, which therefore comes after the play.
// Fact escapes its name and value, so the helpers hand it plain text.
std::string Fact(const std::string& name, const std::string& value) {
    return "<span><b>" + Escape(name) + "</b> " + Escape(value) + "</span>";
}

// Names follow the order of kEffectNames, not the order in which effects were set. A bit without
// an entry there adds nothing, so "none" also stands for a mask holding only such bits.
std::string EffectsText(uint32_t effects) {
    std::string s;
    for (const EffectName& e : kEffectNames)
        if (effects & e.bit) s += (s.empty() ? "" : ", ") + std::string(e.name);
    return s.empty() ? "none" : s;
}

// The runtime inputs of a step, in a line of facts.
std::string Facts(const OrlaZelRuntimeParams& rt, const std::string& gages) {
    std::string f;
    f += Fact("frame_id", std::to_string(rt.frame_id));
    f += Fact("frame_use", std::to_string(static_cast<int>(rt.frame_use)));
    f += Fact("tuning_index", std::to_string(rt.tuning_index));
    // The pointers of the runtime record are optional: a null one leaves its fact out of the line.
    if (rt.resolution != nullptr)
        f += Fact("output", std::to_string(rt.resolution->output_width) + " x " +
                                std::to_string(rt.resolution->output_height) + " px");
    if (rt.exposure != nullptr)
        f += Fact("gain", report::Num(rt.exposure->analog_gain) + " x " +
                              report::Num(rt.exposure->digital_gain) + " (total " +
                              report::Num(rt.exposure->analog_gain * rt.exposure->digital_gain) +
                              "), exposure time " + std::to_string(rt.exposure->exposure_time));
    if (rt.awb_results != nullptr)
        f += Fact("colour temperature", std::to_string(rt.awb_results->color_temperature) + " K");
    if (rt.focus_rect != nullptr)
        f += Fact("focus_rect",
                  std::to_string(rt.focus_rect->left) + ", " + std::to_string(rt.focus_rect->top) + ", " +
                      std::to_string(rt.focus_rect->right) + ", " + std::to_string(rt.focus_rect->bottom));
    f += Fact("effects", EffectsText(rt.effects));
    // One nonzero control is enough to show all five, zeros included; with all at zero the fact is
    // left out.
    if (rt.manual_brightness || rt.manual_contrast || rt.manual_hue || rt.manual_saturation ||
        rt.manual_sharpness)
        f +=
            Fact("manual", "brightness " + std::to_string(rt.manual_brightness) + ", contrast " +
                               std::to_string(rt.manual_contrast) + ", hue " + std::to_string(rt.manual_hue) +
                               ", saturation " + std::to_string(rt.manual_saturation) + ", sharpness " +
                               std::to_string(rt.manual_sharpness));
    if (!gages.empty()) f += Fact("gage values", gages);
    return "<div class=\"facts\">" + f + "</div>\n";
}

}  // namespace

bool BuildReport(const Scene& scene, const ReportSetup& setup, std::string& html, std::string& error) {
    const int pipes = setup.pipes;

    // An engine of its own that the tuning charts evaluate through.
    const TuningEngine tuning_engine(setup.tuning);
    const zel_parameters& tuned = tuning_engine.params();

    ScenePlay play;
    // Start can fail with an empty error, which stands for a scene without frames; the text is
    // filled in here so that a false result carries a reason. html is left untouched on this path.
    if (!play.Start(scene, pipes, setup.tuning, std::nullopt, error)) {
        if (error.empty()) error = "the scene has no frames";
        return false;
    }
    EngineDriver& driver = play.driver();
    // The engines' account of every call after their creation says where each tuned field came from.
    driver.EnableAccount(true);

    // The page inserts the summary as HTML unchanged, so the two names must be escaped here.
    std::string summary =
        "Scene <b>" + Escape(setup.scene_name.empty() ? "(built-in default scene)" : setup.scene_name) +
        "</b>, tuning <b>" + Escape(setup.tuning_name.empty() ? "(built-in defaults)" : setup.tuning_name) +
        "</b>, " + LibraryName() + " library, " + std::to_string(pipes) + " pipe" + (pipes == 1 ? "" : "s") +
        ". Pick a step above; every chart shows what the engine handed "
        "the pipe after that call.";
    report::Page page("VelmoZel report", summary);
    std::vector<report::FrameInputs> frames;

    // Each step's section is drawn right after its call, while the records hold its configuration.
    play.Play([&](int64_t index, const Call& c, const CallRecords& rts) {
        const std::string id = std::to_string(index);
        std::string label =
            "step " + id + ": " + KindName(c.kind) + ", frame_id " + std::to_string(c.frame_id);
        if (!c.step->comment.empty()) label += " (" + c.step->comment + ")";
        std::string section;
        for (int k = 0; k < pipes; ++k) {
            const OrlaZelRuntimeParams& rt = *rts[k];
            report::FrameInputs in = report::InputsOf(id, rt);
            if (pipes > 1) section += "<h2>pipe " + std::to_string(k) + "</h2>\n";
            section += Facts(rt, report::GageSummary(tuned, in));
            // Fetched after the call it describes. It can be null, which both Notes and
            // AccountSection handle.
            const velmozel::FrameAccount* account = driver.Account(k);
            section += report::RecordCharts(
                rt, driver.Output(k), driver.CpOutput(k),
                OJson{{"step", index}, {"pipe", k}, {"why_null", report::Notes(account)}});
            section += report::AccountSection(account, OJson{{"step", index}, {"pipe", k}});
            // Only the first pipe's inputs are kept, so a run with two pipes still adds one entry
            // per step to the tuning charts.
            if (k == 0) frames.push_back(in);
        }
        page.AddStep(report::StepEntry{id, label}, section);
        return true;
    });

    page.AddTuning(report::TuningSection(tuned, frames));
    html = page.Html();
    return true;
}

}  // namespace velmozel::workbench
