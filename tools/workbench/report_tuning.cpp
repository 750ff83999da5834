// SPDX-License-Identifier: Apache-2.0
#include "report_tuning.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "report_page.h"
#include "report_svg.h"
#include "tuned_parameter.h"
#include "tuning_json.h"

namespace velmozel::workbench {
namespace report {

using OJson = nlohmann::ordered_json;

namespace {

// Both chart functions pick from this list with an index modulo 6, so adding or removing a colour
// means changing those two expressions as well.
const char* kLineColours[] = {"#1f77b4", "#e6550d", "#2ca02c", "#d62728", "#7b4ea3", "#8c564b"};
const char* kOpColour = "#d62728";

// Falls back to the plain axis name when the type number has no entry, so an axis of an unknown
// type still gets a title.
std::string GageLabel(const GageAxis& a) {
    GageType const* type = GageTypeOf(a.type);
    return type != nullptr ? type->label : GageAxisName(a);
}

std::string TypeName(int type) {
    return ElementTypeOf(type).label;
}

// The runtime record the gages read (exposure and white balance only).
struct GageRecord {
    // The record points into its own exposure and awb members, so a copy of it would still point
    // at the members of the object it was copied from. Callers build one per step as a local and
    // pass rt on while that local is alive.
    explicit GageRecord(const FrameInputs& in) {
        rt = OrlaZelRuntimeParams{};
        rt.frame_use = static_cast<xo_ume_frame_use>(in.frame_use);
        rt.tuning_index = in.tuning_index;
        if (in.exposure) {
            exposure = *in.exposure;
            // Set only when the step carried exposure data; otherwise the pointer keeps the value
            // of a fresh record, which is how absent input reaches the gages.
            rt.exposure = &exposure;
        }
        if (in.awb) {
            awb = *in.awb;
            rt.awb_results = &awb;
        }
    }
    exposure_params exposure{};
    xo_ume_awb_results awb{};
    OrlaZelRuntimeParams rt{};
};

// An absent exposure or white balance is written as null, not 0, so the page data keeps a missing
// reading apart from a reading of zero.
OJson InputsJson(const FrameInputs& in) {
    OJson j = OJson::object();
    j["frame_use"] = in.frame_use;
    j["tuning_index"] = in.tuning_index;
    j["analog_gain"] = in.exposure ? OJson(in.exposure->analog_gain) : OJson(nullptr);
    j["digital_gain"] = in.exposure ? OJson(in.exposure->digital_gain) : OJson(nullptr);
    j["exposure_time"] = in.exposure ? OJson(in.exposure->exposure_time) : OJson(nullptr);
    j["color_temperature"] = in.awb ? OJson(in.awb->color_temperature) : OJson(nullptr);
    return j;
}

// The operating points of the steps: steps at the same gage values share one.
struct OperatingPoint {
    std::vector<std::string> steps;
    std::vector<float> gages;
    std::vector<int64_t> value;  // empty when not evaluated
    // Inputs of the first step that landed on this point; steps merged into it later add their id
    // and nothing else.
    OJson inputs;
};

// Merging compares the gage vectors exactly, without a tolerance. If steps 1 and 4 both give (12,
// 2900), one point lists both; 12 and 12.001 stay apart. A NaN gage equals nothing, so such a step
// gets its own point. Points keep the order in which the steps first produced them.
std::vector<OperatingPoint> OperatingPoints(const TunedParameter& p,
                                            const std::vector<const FrameInputs*>& frames) {
    std::vector<OperatingPoint> points;
    for (const FrameInputs* f : frames) {
        const GageRecord record(*f);
        const std::vector<float> g = FrameGages(p, record.rt);
        auto same =
            std::find_if(points.begin(), points.end(), [&](const OperatingPoint& o) { return o.gages == g; });
        if (same != points.end()) {
            same->steps.push_back(f->step);
            continue;
        }
        OperatingPoint o;
        o.steps.push_back(f->step);
        o.gages = g;
        // The result flag is not looked at here: the code that draws and prints points goes by
        // whether value is empty.
        EvaluateTuned(p, g, p.type, o.value);
        o.inputs = InputsJson(*f);
        points.push_back(o);
    }
    return points;
}

// Builds attribute text for a marker, with the ids of all merged steps separated by spaces, as in
// "1 4". Escaping is done here, once, on the joined text.
std::string StepsAttribute(const std::vector<std::string>& steps) {
    std::string s;
    for (const std::string& id : steps) s += (s.empty() ? "" : " ") + id;
    return "class=\"op\" data-op-step=\"" + Escape(s) + "\"";
}

// One id "3" reads "step 3", and "3" with "5" reads "steps 3, 5". The cast to unsigned char is
// needed because isdigit is undefined for negative char values, which non-ASCII ids can produce.
std::string StepsText(const std::vector<std::string>& steps) {
    // An id that is not a step number ("operating point") names itself.
    if (steps.size() == 1 && !steps[0].empty() && !std::isdigit(static_cast<unsigned char>(steps[0][0])))
        return steps[0];
    std::string s = steps.size() == 1 ? "step " : "steps ";
    for (size_t i = 0; i < steps.size(); ++i) s += (i == 0 ? "" : ", ") + steps[i];
    return s;
}

// Cuts the text off after eight values: nine elements print as eight numbers followed by an
// ellipsis, exactly eight print in full.
std::string ValueText(const std::vector<int64_t>& v) {
    if (v.empty()) return "not evaluated";
    std::string s;
    for (size_t i = 0; i < v.size() && i < 8; ++i) s += (i == 0 ? "" : " ") + std::to_string(v[i]);
    return v.size() > 8 ? s + " ..." : s;
}

// The sweep of one gage: its nodes with a margin on both sides, and every operating point.
void SweepRange(const GageAxis& a, const std::vector<OperatingPoint>& ops, size_t k, double& lo, double& hi) {
    // Reads the first and last node as the ends of the range, so the nodes have to be in ascending
    // order. Without nodes the range starts as 0 to 1.
    lo = a.nodes.empty() ? 0.0 : a.nodes.front();
    hi = a.nodes.empty() ? 1.0 : a.nodes.back();
    // Nodes from 1 to 16 give a margin of 1.2, so the range becomes -0.2 to 17.2 before the clamp
    // below raises the start to 0. A single node at 100 has no span and gets 10 on each side; a
    // single node at 0 gets 1, so the range never collapses to zero width.
    const double margin = hi > lo ? (hi - lo) * 0.08 : std::max(1.0, std::fabs(lo) * 0.1);
    lo -= margin;
    hi += margin;
    // A gage that measures a frame input (a gain, a time, a temperature) is never negative.
    GageType const* type = GageTypeOf(a.type);
    if (type != nullptr && type->source != GageSource::kConstant) lo = std::max(0.0, lo);
    for (const OperatingPoint& o : ops) {
        // Points widen the range after the margin and the clamp, so one lying outside is still in
        // view, right at the edge. Infinite or NaN gages are left out because they would make the
        // axis unusable.
        if (k < o.gages.size() && std::isfinite(o.gages[k])) {
            lo = std::min(lo, static_cast<double>(o.gages[k]));
            hi = std::max(hi, static_cast<double>(o.gages[k]));
        }
    }
}

// Takes n evenly spaced positions including both ends, so n must be at least 2, and adds the extra
// positions that fall inside the range. The set sorts them and drops exact duplicates. From 0 to
// 16 with n = 161 the spacing is 0.1.
std::vector<double> Samples(double lo, double hi, int n, const std::vector<double>& extra) {
    std::set<double> s;
    for (int i = 0; i < n; ++i) s.insert(lo + (hi - lo) * i / (n - 1));
    for (double e : extra) {
        if (e >= lo && e <= hi) s.insert(e);
    }
    return std::vector<double>(s.begin(), s.end());
}

OJson AxesJson(const std::vector<GageAxis>& axes) {
    OJson j = OJson::array();
    for (const GageAxis& a : axes) j.push_back(GageAxisJson(a));
    return j;
}

// A point that could not be evaluated is still listed, with an empty value array.
OJson OpsJson(const std::vector<OperatingPoint>& ops) {
    OJson j = OJson::array();
    for (const OperatingPoint& o : ops) {
        OJson g = OJson::array();
        for (float v : o.gages) g.push_back(v);
        j.push_back(OJson{{"steps", o.steps}, {"inputs", o.inputs}, {"gages", g}, {"value", o.value}});
    }
    return j;
}

// A parameter over one gage: a curve per element (up to six elements).
std::string CurveChart(const TunedParameter& p, size_t k, const std::vector<OperatingPoint>& ops,
                       OJson& data) {
    const GageAxis& a = p.axes[k];
    double lo, hi;
    SweepRange(a, ops, k, lo, hi);
    // Nodes and operating points are sampled in addition to the even grid, so bends at nodes are
    // not cut off and the curve is evaluated at the very positions where markers go.
    std::vector<double> extra = a.nodes;
    for (const OperatingPoint& o : ops) extra.push_back(o.gages[k]);
    const std::vector<double> xs = Samples(lo, hi, 161, extra);
    const size_t elements = static_cast<size_t>(p.elements);
    std::vector<std::vector<double>> ys(elements);
    OJson samples = OJson::array();
    double vlo = 0, vhi = 0;
    bool first = true;
    for (double x : xs) {
        std::vector<float> g(kMaxDomainGages, 0.0f);
        // Every axis gets the same x because they all read one input; setting just axis k would
        // evaluate a combination that no frame can produce.
        for (size_t j = 0; j < p.axes.size(); ++j) g[j] = static_cast<float>(x);  // a domain of one gage type
        std::vector<int64_t> v;
        if (!EvaluateTuned(p, g, p.type, v)) continue;
        samples.push_back(OJson{{"gage", x}, {"value", v}});
        for (size_t e = 0; e < elements && e < v.size(); ++e) {
            ys[e].push_back(static_cast<double>(v[e]));
            // The first value seeds both limits. Starting from 0 instead would stretch the axis
            // down to zero for a curve that runs between 900 and 1000.
            vlo = first ? v[e] : std::min(vlo, static_cast<double>(v[e]));
            vhi = first ? v[e] : std::max(vhi, static_cast<double>(v[e]));
            first = false;
        }
    }
    // Values from 900 to 1000 get 10 on each side. A flat curve at 50 gets 5, and one at 0 gets 1,
    // so the axis keeps some height.
    const double pad = vhi > vlo ? (vhi - vlo) * 0.1 : std::max(1.0, std::fabs(vhi) * 0.1);
    // The value axis stops at 0 rather than going below it for values that are never negative.
    const double axis_lo = vlo >= 0 ? std::max(0.0, vlo - pad) : vlo - pad;
    Chart chart(420, 270, Axis{GageLabel(a), lo, hi},
                Axis{"value (" + TypeName(p.type) + ")", axis_lo, vhi + pad});
    for (double n : a.nodes) chart.VLine(n, "#bbbbbb", "");
    for (size_t e = 0; e < elements; ++e) {
        Series s;
        s.x = std::vector<double>(xs.begin(), xs.begin() + static_cast<long>(ys[e].size()));
        s.y = ys[e];
        s.colour = kLineColours[e % 6];
        s.name = elements > 1 ? "element " + std::to_string(e) : "";
        chart.Line(s);
    }
    for (const OperatingPoint& o : ops) {
        // An operating point without values draws no marker here, since the loop runs over its
        // values.
        for (size_t e = 0; e < o.value.size() && e < elements; ++e)
            chart.Marker(o.gages[k], static_cast<double>(o.value[e]), kOpColour,
                         StepsText(o.steps) + ": " + GageAxisName(a) + " = " + Num(o.gages[k]) + ", value " +
                             std::to_string(o.value[e]),
                         StepsAttribute(o.steps));
    }
    data["samples"] = samples;
    return chart.Render();
}

// A scalar over two gages: a heat map, outer gage down, inner gage across.
std::string HeatChart(const TunedParameter& p, const std::vector<OperatingPoint>& ops, OJson& data) {
    // Needs exactly the case its caller selects: two axes of different types and one element. The
    // gage order is fixed, index 0 for the outer gage on the y axis and index 1 for the inner one
    // on the x axis.
    const GageAxis& outer = p.axes[0];
    const GageAxis& inner = p.axes[1];
    double xlo, xhi, ylo, yhi;
    SweepRange(inner, ops, 1, xlo, xhi);
    SweepRange(outer, ops, 0, ylo, yhi);
    const int nx = 44;
    const int ny = 30;
    std::vector<double> xe, ye, values;
    // These are cell edges, one more than there are cells: 45 across for 44 columns and 31 down
    // for 30 rows.
    for (int i = 0; i <= nx; ++i) xe.push_back(xlo + (xhi - xlo) * i / nx);
    for (int j = 0; j <= ny; ++j) ye.push_back(ylo + (yhi - ylo) * j / ny);
    double vlo = 0, vhi = 0;
    bool first = true;
    OJson grid = OJson::array();
    for (int j = 0; j < ny; ++j) {
        OJson row = OJson::array();
        for (int i = 0; i < nx; ++i) {
            std::vector<float> g(kMaxDomainGages, 0.0f);
            // Each cell is evaluated at its centre, so a cell from 2 to 4 shows the value at 3.
            // Values at the nodes themselves need not appear in any cell.
            g[0] = static_cast<float>((ye[j] + ye[j + 1]) / 2);
            g[1] = static_cast<float>((xe[i] + xe[i + 1]) / 2);
            std::vector<int64_t> v;
            const double value =
                EvaluateTuned(p, g, p.type, v) && !v.empty() ? static_cast<double>(v[0]) : NAN;
            // Cells are stored row by row, with the inner gage changing fastest. A failed cell is
            // pushed as NaN, not skipped, because skipping it would shift the cells after it.
            values.push_back(value);
            row.push_back(std::isnan(value) ? OJson(nullptr) : OJson(static_cast<int64_t>(value)));
            // NaN is kept out of the limits, as it would spoil the colour scale for the cells that
            // did evaluate.
            if (!std::isnan(value)) {
                vlo = first ? value : std::min(vlo, value);
                vhi = first ? value : std::max(vhi, value);
                first = false;
            }
        }
        grid.push_back(row);
    }
    Chart chart(440, 290, Axis{GageLabel(inner), xlo, xhi}, Axis{GageLabel(outer), ylo, yhi}, true);
    // A map with one value throughout gets an upper limit one above the lower, so the colour scale
    // has a span that can be divided by.
    chart.HeatMap(xe, ye, values, vlo, vhi > vlo ? vhi : vlo + 1, "value (" + TypeName(p.type) + ")");
    for (double y : outer.nodes)
        for (double x : inner.nodes)
            chart.Marker(x, y, "#ffffff", "node (" + Num(y) + ", " + Num(x) + ")", "", 2.2);
    // Unlike the curve, a point that was not evaluated is still marked here, as its position needs
    // only the gages; its text then says "not evaluated".
    for (const OperatingPoint& o : ops)
        chart.Marker(o.gages[1], o.gages[0], kOpColour,
                     StepsText(o.steps) + ": " + GageAxisName(outer) + " = " + Num(o.gages[0]) + ", " +
                         GageAxisName(inner) + " = " + Num(o.gages[1]) + ", value " + ValueText(o.value),
                     StepsAttribute(o.steps));
    // The inner and outer lists hold the cell edges, not the centres, so each is one longer than
    // the matching dimension of cell_values.
    data["samples"] = OJson{{"inner", std::vector<double>(xe.begin(), xe.end())},
                            {"outer", std::vector<double>(ye.begin(), ye.end())},
                            {"cell_values", grid}};
    return chart.Render();
}

// Many elements: the values at every operating point (and at the domain's nodes) over the element index.
std::string ElementsChart(const TunedParameter& p, const std::vector<OperatingPoint>& ops, OJson& data) {
    const size_t elements = static_cast<size_t>(p.elements);
    std::vector<std::pair<std::string, std::vector<int64_t>>> lines;
    // The corners of the domain: the first and last node of every gage.
    std::vector<std::vector<float>> corners(1, std::vector<float>(kMaxDomainGages, 0.0f));
    std::vector<std::string> names(1, "");
    // Each axis multiplies the corners found so far by its end nodes. Nodes from 1 to 16 and from
    // 2500 to 6500 grow one start point to two, then to four: (1, 2500), (1, 6500), (16, 2500),
    // (16, 6500). An axis without nodes is passed over and its gage stays 0.
    for (size_t k = 0; k < p.axes.size(); ++k) {
        if (p.axes[k].nodes.empty()) continue;
        std::vector<std::vector<float>> next;
        std::vector<std::string> next_names;
        // As a set, an axis with a single node yields one end, so no corner is drawn twice.
        std::set<double> ends = {p.axes[k].nodes.front(), p.axes[k].nodes.back()};
        for (size_t c = 0; c < corners.size(); ++c) {
            for (double e : ends) {
                next.push_back(corners[c]);
                next.back()[k] = static_cast<float>(e);
                next_names.push_back(names[c] + (names[c].empty() ? "" : ", ") + GageAxisName(p.axes[k]) +
                                     " " + Num(e));
            }
        }
        corners = next;
        names = next_names;
    }
    OJson corner_json = OJson::array();
    // The range 0 to 1 stands when nothing could be evaluated; the first real value replaces both
    // limits.
    double vlo = 0, vhi = 1;
    bool first = true;
    auto extend = [&](const std::vector<int64_t>& v) {
        for (int64_t x : v) {
            vlo = first ? x : std::min(vlo, static_cast<double>(x));
            vhi = first ? x : std::max(vhi, static_cast<double>(x));
            first = false;
        }
    };
    for (size_t c = 0; c < corners.size(); ++c) {
        std::vector<int64_t> v;
        if (!EvaluateTuned(p, corners[c], p.type, v)) continue;
        extend(v);
        lines.emplace_back("node " + names[c], v);
        corner_json.push_back(OJson{{"gages", corners[c]}, {"value", v}});
    }
    // Step values count towards the limits too, because a step's operating point may give values
    // beyond those at the corners.
    for (const OperatingPoint& o : ops) extend(o.value);
    const double pad = vhi > vlo ? (vhi - vlo) * 0.08 : 1.0;
    Chart chart(520, 300, Axis{"element index", 0, static_cast<double>(elements > 1 ? elements - 1 : 1)},
                Axis{"value (" + TypeName(p.type) + ")", vlo - pad, vhi + pad});
    for (size_t i = 0; i < lines.size(); ++i) {
        Series s;
        for (size_t e = 0; e < lines[i].second.size(); ++e) {
            s.x.push_back(static_cast<double>(e));
            s.y.push_back(static_cast<double>(lines[i].second[e]));
        }
        s.colour = "#c8c8c8";
        s.dashed = true;
        // Just the first corner line carries a name, so the group is named once and not once per
        // corner.
        s.name = i == 0 ? "domain corners" : "";
        chart.Line(s);
    }
    std::string paths;
    for (size_t i = 0; i < ops.size(); ++i) {
        const OperatingPoint& o = ops[i];
        if (o.value.empty()) continue;
        Series s;
        for (size_t e = 0; e < o.value.size(); ++e) {
            s.x.push_back(static_cast<double>(e));
            s.y.push_back(static_cast<double>(o.value[e]));
        }
        // The colour follows the point's index in ops, so a skipped point uses up its colour, and
        // the seventh point repeats the first one's.
        s.colour = kLineColours[i % 6];
        s.name = StepsText(o.steps);
        // Points are dotted up to 16 elements; longer tables are drawn as plain lines.
        s.dots = elements <= 16;
        chart.Line(s);
    }
    data["corners"] = corner_json;
    return chart.Render();
}

}  // namespace

// Computes the operating points once and uses them for the page data, the chart and the list of
// values under it, so the three agree. The chosen chart function then adds its own samples or
// corners to data, which is why data is handed to Figure last.
std::string ParameterFigure(const TunedParameter& p, const std::vector<const FrameInputs*>& frames) {
    const char* kernel = KernelName(p.block);
    const std::string name = ParameterLabel(p.block, p.param_id);
    const std::vector<OperatingPoint> ops = OperatingPoints(p, frames);
    OJson data = OJson::object();
    // A block without a kernel name is identified by its number instead.
    data["kernel"] = kernel != nullptr ? OJson(kernel) : OJson(p.block);
    data["block"] = p.block;
    data["param"] = p.param_id;
    data["type"] = TypeName(p.type);
    data["elements"] = p.elements;
    data["axes"] = AxesJson(p.axes);
    data["operating_points"] = OpsJson(ops);
    // Has to come before the charts: they index the axes directly and convert the element count to
    // an unsigned size, where a negative count would turn huge.
    if (p.axes.empty() || p.elements < 1)
        return Absent("tuning", name, "its domain or data is missing: the engine keeps the default");
    // Two gages of one type read the same input: the parameter varies along one line only.
    const bool one_input = p.axes.size() == 1 || p.axes[0].type == p.axes[1].type;
    std::string svg;
    std::string how;
    // One element over two inputs gets the heat map and three elements over one input get three
    // curves. Three elements over two inputs, or seven over one, go to the chart by element index,
    // since neither of the others can show them.
    if (p.elements > 6 || (!one_input && p.elements > 1)) {
        svg = ElementsChart(p, ops, data);
        how = std::to_string(p.elements) +
              " elements at each step's operating point, and at the corners of the "
              "domain (dashed).";
    } else if (one_input) {
        // With two axes of one type the inner one, index 1, supplies the nodes and the label. That
        // is the same axis the caption names through back().
        svg = CurveChart(p, p.axes.size() == 1 ? 0 : 1, ops, data);
        how = "Over " + GageAxisName(p.axes.back()) + "; grey lines are the nodes.";
    } else {
        svg = HeatChart(p, ops, data);
        how = "Over " + GageAxisName(p.axes[0]) + " (down) and " + GageAxisName(p.axes[1]) +
              " (across); white dots are "
              "the nodes.";
    }
    std::string values;
    // Each piece is escaped as it is joined, because the separator is markup; values must
    // therefore not be escaped again when the caption is put together.
    for (const OperatingPoint& o : ops)
        values += "<br>" + Escape(StepsText(o.steps)) + ": " + Escape(ValueText(o.value));
    return Figure(
        "tuning",
        name + " (" + TypeName(p.type) + (p.elements > 1 ? " x " + std::to_string(p.elements) : "") + ")",
        svg, data,
        Escape(how) + " Red dots: the steps' operating points (the selected step is ringed)." + values);
}

// Copies what the exposure and white balance pointers refer to, so the result can outlive the
// runtime record. A null pointer leaves the optional empty, and GageRecord later turns that back
// into an absent input.
FrameInputs InputsOf(const std::string& step, const OrlaZelRuntimeParams& rt) {
    FrameInputs in;
    in.step = step;
    in.frame_use = static_cast<int>(rt.frame_use);
    in.use_ind = VelmoZelBlock::CalcFrameUseInd(rt.frame_use);
    in.tuning_index = rt.tuning_index;
    if (rt.exposure != nullptr) in.exposure = *rt.exposure;
    if (rt.awb_results != nullptr) in.awb = *rt.awb_results;
    return in;
}

std::string GageSummary(const zel_parameters& params, const FrameInputs& in) {
    // Keyed by gage type, so a gage shared by many parameters is listed once, and the text follows
    // the order of the type numbers, not of the parameters.
    std::map<int, std::pair<std::string, float>> seen;
    const GageRecord record(in);
    for (const TunedParameter& p : TunedParameters(params, in.use_ind, in.tuning_index)) {
        const std::vector<float> g = FrameGages(p, record.rt);
        for (size_t k = 0; k < p.axes.size(); ++k) seen[p.axes[k].type] = {GageAxisName(p.axes[k]), g[k]};
    }
    std::string s;
    for (const auto& e : seen) s += (s.empty() ? "" : ", ") + e.second.first + " = " + Num(e.second.second);
    return s;
}

std::string TuningSection(const zel_parameters& params, const std::vector<FrameInputs>& frames) {
    std::string html = "<h2>Tuning</h2>\n";
    if (params.cpffs.empty()) return html + "<p>No tuning: every kernel uses its built-in defaults.</p>\n";
    // One part per (frame-use index, tuning record) the steps use.
    std::map<std::pair<int, int>, std::vector<const FrameInputs*>> groups;
    // The groups hold pointers into frames, which must stay unchanged while the section is built.
    // Steps with the pairs (0, 0), (1, 0), (0, 0) form two parts, the first with two steps in
    // their original order.
    for (const FrameInputs& f : frames) groups[{f.use_ind, f.tuning_index}].push_back(&f);
    for (const auto& g : groups) {
        const std::vector<TunedParameter> list = TunedParameters(params, g.first.first, g.first.second);
        html += "<h3>Frame-use index " + std::to_string(g.first.first) + ", tuning_index " +
                std::to_string(g.first.second) + ": " + std::to_string(list.size()) +
                " tuned parameters</h3>\n";
        // The gage values each step produced.
        std::map<int, std::string> types;
        // Collects the columns from all parameters of the part before any row is written. Header
        // and rows both walk this map, which keeps the cells under their headings.
        for (const TunedParameter& p : list)
            for (const GageAxis& a : p.axes) types[a.type] = GageAxisName(a);
        html += "<table><tr><th>step</th>";
        for (const auto& t : types) html += "<th>" + Escape(t.second) + "</th>";
        html += "</tr>";
        for (const FrameInputs* f : g.second) {
            const GageRecord record(*f);
            std::map<int, float> v;
            for (const TunedParameter& p : list) {
                const std::vector<float> gv = FrameGages(p, record.rt);
                for (size_t k = 0; k < p.axes.size(); ++k) v[p.axes[k].type] = gv[k];
            }
            // Uses the same class and step attribute as the chart markers, so a row and the
            // markers of its step can be matched on the page.
            html += "<tr class=\"op\" data-op-step=\"" + Escape(f->step) + "\"><td>step " + Escape(f->step) +
                    "</td>";
            // The lookup finds a value for each column, since columns and values were gathered
            // from the same parameter list.
            for (const auto& t : types) html += "<td>" + Escape(Num(v[t.first])) + "</td>";
            html += "</tr>";
        }
        html += "</table>\n";
        // The value -1 means no chart group is open yet, so no real block may have that number.
        int block = -1;
        for (const TunedParameter& p : list) {
            // Relies on the list keeping parameters of one block together. Blocks 2, 2, 5 open a
            // group, add to it, then close it and open the next; a block that came back later
            // would get a second heading.
            if (p.block != block) {
                if (block != -1) html += "</div>\n";
                html += "<h3>" + Escape(KernelLabel(p.block)) + " (block " + std::to_string(p.block) +
                        ")</h3>\n<div class=\"charts\">\n";
                block = p.block;
            }
            html += ParameterFigure(p, g.second);
        }
        // Closes the last group, which no later block change does. A part without parameters
        // opened none, so nothing is closed.
        if (block != -1) html += "</div>\n";
    }
    return html;
}

}  // namespace report
}  // namespace velmozel::workbench
