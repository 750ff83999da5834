// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuning part of the report: every tuned parameter the engine finds, drawn over its gages (a curve over
// one gage, a heat map over two) as the engine evaluates it, with the operating point of every step marked,
// and the gage values each step produced.

#include <optional>
#include <string>
#include <vector>

#include "tuned/tuned_parameter.h"
#include "velmozel/velmozel.h"

namespace velmozel::workbench {
namespace report {

// What a step's runtime record gives the gages.
struct FrameInputs {
    std::string step;  // step id, as the page names it
    int frame_use = 0;
    int use_ind = 0;  // frame-use index
    int tuning_index = 0;
    std::optional<exposure_params> exposure;
    std::optional<xo_ume_awb_results> awb;
};

FrameInputs InputsOf(const std::string& step, const OrlaZelRuntimeParams& rt);

// "total_gain = 12, color_temperature = 2900": the values of every gage type the step's tuning section
// uses; empty without tuning.
std::string GageSummary(const zel_parameters& params, const FrameInputs& in);

// The chart of one tuned parameter of `params` over its gages (its stored values), with the operating points
// of `frames` marked (a step id that is not a number, such as "operating point", is named as it stands); a
// note in its place when the parameter cannot be evaluated. Its text says what each kernel reading it
// writes, and where the engine does not use it at a step, why (the engine's own read at that step).
std::string ParameterFigure(const zel_parameters& params, const TunedParameter& p,
                            const std::vector<const FrameInputs*>& frames);

// Gage values of a parameter's domain (outer gage first, kMaxDomainGages values), and how a chart names them.
struct GagePoint {
    std::string name;
    std::vector<float> gages;
};

// The chart of a parameter that changed between two tunings, old against new, in the chart its domain calls
// for: curves overlaid (old dashed), a surface over two gages drawn old, new and their difference side by
// side, many elements at `points` (empty: at the corners of the domain). A parameter added (`was` null),
// removed (`is` null) or now over other frame inputs is drawn as each side has it. `note_html` goes under it.
std::string ChangedParameterFigure(const TunedParameter* was, const TunedParameter* is,
                                   const std::vector<GagePoint>& points, const std::string& note_html);

// The tuning section of the page for the steps `frames`.
std::string TuningSection(const zel_parameters& params, const std::vector<FrameInputs>& frames);

}  // namespace report
}  // namespace velmozel::workbench
