// SPDX-License-Identifier: Apache-2.0
#include "report/report_tuning.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "inputs/parameter_reads.h"
#include "inputs/tuning_json.h"
#include "report/report_page.h"
#include "report/report_svg.h"
#include "tuned/tuned_parameter.h"

namespace velmozel::workbench {
namespace report {

using OJson = nlohmann::ordered_json;

namespace {

// Charts pick from these with an index modulo 6, so a seventh element, point or step reuses the
// first colour. Changing the length means changing each "% 6" as well.
const char* kLineColours[] = {"#1f77b4", "#e6550d", "#2ca02c", "#d62728", "#7b4ea3", "#8c564b"};
// The caption built in ParameterFigure calls the operating points "red dots", so a change of this
// colour has to be matched in that text.
const char* kOpColour = "#d62728";

// A gage type that GageTypeOf does not know has no descriptive label, so the axis falls back to
// the plain gage name.
std::string GageLabel(const GageAxis& a) {
    GageType const* type = GageTypeOf(a.type);
    return type != nullptr ? type->label : GageAxisName(a);
}

std::string TypeName(int type) {
    return ElementTypeOf(type).label;
}

// The runtime record the gages read (exposure and white balance only).
struct GageRecord {
    // Copies the exposure and white balance into the record's own members and points rt at those
    // copies. The pointers therefore hold only as long as this object lives, and a copied record
    // would still point into the one it was copied from; build it in place, one per frame, as the
    // callers do.
    explicit GageRecord(const FrameInputs& in) {
        rt = OrlaZelRuntimeParams{};
        rt.frame_use = static_cast<xo_ume_frame_use>(in.frame_use);
        rt.tuning_index = in.tuning_index;
        if (in.exposure) {
            exposure = *in.exposure;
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

// A frame without exposure or white balance still gets the matching keys, set to null, so the
// objects for all frames have the same shape.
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
    // The ids of the steps that share this point, in the order of the frames.
    std::vector<std::string> steps;
    // One value per gage of the parameter's domain: gages[k] belongs to axes[k].
    std::vector<float> gages;
    std::vector<int64_t> value;  // empty when not evaluated
    // The inputs of the first step at this point. Later steps that join it may differ in inputs
    // that the parameter's gages do not read.
    OJson inputs;
};

std::vector<OperatingPoint> OperatingPoints(const TunedParameter& p,
                                            const std::vector<const FrameInputs*>& frames) {
    // Points keep the order in which their gage values first appear. Steps 1, 2 and 3 at gages
    // 100, 200 and 100 give two points: one with steps 1 and 3, one with step 2.
    std::vector<OperatingPoint> points;
    for (const FrameInputs* f : frames) {
        const GageRecord record(*f);
        const std::vector<float> g = FrameGages(p, record.rt);
        // The comparison is exact, without a tolerance. A NaN gage is unequal even to itself, so
        // such a step gets a point of its own.
        auto same =
            std::find_if(points.begin(), points.end(), [&](const OperatingPoint& o) { return o.gages == g; });
        if (same != points.end()) {
            same->steps.push_back(f->step);
            continue;
        }
        OperatingPoint o;
        o.steps.push_back(f->step);
        o.gages = g;
        // The returned flag is not kept here; the code that draws or lists a point looks at
        // whether its value is empty.
        EvaluateTuned(p, g, p.type, o.value);
        o.inputs = InputsJson(*f);
        points.push_back(o);
    }
    return points;
}

// Joins the ids with spaces in one attribute, so a marker can belong to several steps: ids 1 and 3
// give data-op-step="1 3". The rows of the table in TuningSection carry the same class and
// attribute, so both must be renamed together.
std::string StepsAttribute(const std::vector<std::string>& steps) {
    std::string s;
    for (const std::string& id : steps) s += (s.empty() ? "" : " ") + id;
    return "class=\"op\" data-op-step=\"" + Escape(s) + "\"";
}

// One id "3" gives "step 3", and ids "1" and "3" give "steps 1, 3". The cast to unsigned char is
// needed because isdigit is undefined for negative char values.
std::string StepsText(const std::vector<std::string>& steps) {
    // An id that is not a step number ("operating point") names itself.
    if (steps.size() == 1 && !steps[0].empty() && !std::isdigit(static_cast<unsigned char>(steps[0][0])))
        return steps[0];
    std::string s = steps.size() == 1 ? "step " : "steps ";
    for (size_t i = 0; i < steps.size(); ++i) s += (i == 0 ? "" : ", ") + steps[i];
    return s;
}

// Shows at most eight values: a parameter of ten elements gives the first eight followed by "
// ...", while one of exactly eight is shown whole.
std::string ValueText(const std::vector<int64_t>& v) {
    if (v.empty()) return "not evaluated";
    std::string s;
    for (size_t i = 0; i < v.size() && i < 8; ++i) s += (i == 0 ? "" : " ") + std::to_string(v[i]);
    return v.size() > 8 ? s + " ..." : s;
}

// The sweep of one gage: its nodes with a margin on both sides, and every operating point.
void SweepRange(const GageAxis& a, const std::vector<OperatingPoint>& ops, size_t k, double& lo, double& hi) {
    // Nodes have to be in ascending order, since the first and last are taken as the ends. Nodes
    // from 1 to 16 give a margin of 15 * 0.08 = 1.2 and so -0.2 to 17.2; the low end then becomes
    // 0 for a measured gage. A single node at 5 has no width, so the margin is 1 and the sweep
    // runs from 4 to 6.
    lo = a.nodes.empty() ? 0.0 : a.nodes.front();
    hi = a.nodes.empty() ? 1.0 : a.nodes.back();
    const double margin = hi > lo ? (hi - lo) * 0.08 : std::max(1.0, std::fabs(lo) * 0.1);
    lo -= margin;
    hi += margin;
    // A gage that measures a frame input (a gain, a time, a temperature) is never negative.
    GageType const* type = GageTypeOf(a.type);
    // The cut at 0 comes before the operating points are added, so it can trim the margin but not
    // hide a point. Constant gages and unknown types keep their negative range.
    if (type != nullptr && type->source != GageSource::kConstant) lo = std::max(0.0, lo);
    for (const OperatingPoint& o : ops) {
        // A NaN or infinite gage value would spoil the range for the whole chart, so it does not
        // take part.
        if (k < o.gages.size() && std::isfinite(o.gages[k])) {
            lo = std::min(lo, static_cast<double>(o.gages[k]));
            hi = std::max(hi, static_cast<double>(o.gages[k]));
        }
    }
}

// Gives n evenly spaced positions including both ends, plus the extra ones that lie inside the
// range. From 0 to 160 with n = 161 the step is 1, and an extra 2.5 lands between 2 and 3. The set
// sorts them and drops exact duplicates. n must be at least 2 because of the division by n - 1.
std::vector<double> Samples(double lo, double hi, int n, const std::vector<double>& extra) {
    std::set<double> s;
    for (int i = 0; i < n; ++i) s.insert(lo + (hi - lo) * i / (n - 1));
    for (double e : extra) {
        // A NaN fails both comparisons and is left out, which matters because a NaN in the set
        // would break its ordering.
        if (e >= lo && e <= hi) s.insert(e);
    }
    return std::vector<double>(s.begin(), s.end());
}

OJson AxesJson(const std::vector<GageAxis>& axes) {
    OJson j = OJson::array();
    for (const GageAxis& a : axes) j.push_back(GageAxisJson(a));
    return j;
}

OJson OpsJson(const std::vector<OperatingPoint>& ops) {
    OJson j = OJson::array();
    for (const OperatingPoint& o : ops) {
        OJson g = OJson::array();
        for (float v : o.gages) g.push_back(v);
        j.push_back(OJson{{"steps", o.steps}, {"inputs", o.inputs}, {"gages", g}, {"value", o.value}});
    }
    return j;
}

// A parameter as a chart draws it: the report draws one; a comparison draws an old one (dashed) and a new
// one.
struct Drawn {
    // Not owned. It is null for the side of a comparison that does not exist, so it has to be
    // checked before drawing.
    const TunedParameter* p = nullptr;
    std::string key;   // its values' name in the chart's data ("value", "old", "new")
    std::string name;  // its name in the legend; empty when it is drawn alone
    bool dashed = false;
};

// The gage a curve runs along: the parameter's one gage, or the inner one of two of one type.
size_t CurveGage(const TunedParameter& p) {
    // The parameter must have at least one gage; KindOf returns kCurve only for such parameters.
    return p.axes.size() == 1 ? 0 : 1;
}

// Element 2 of several in a parameter named "old" becomes "element 2, old". With a single element
// only the parameter's name is left, and if that is empty too, the line gets no legend entry.
std::string LegendName(const Drawn& d, size_t element, size_t elements) {
    const std::string e = elements > 1 ? "element " + std::to_string(element) : "";
    return e.empty() || d.name.empty() ? e + d.name : e + ", " + d.name;
}

// Parameters over one gage: a curve per element (up to six elements) of each.
std::string CurveChart(const std::vector<Drawn>& drawn, const std::vector<OperatingPoint>& ops, OJson& data) {
    // The list must not be empty. The first parameter supplies the gage axis and its label, and
    // the operating points are taken to be its own.
    const TunedParameter& first = *drawn.front().p;
    const size_t k = CurveGage(first);
    const GageAxis& a = first.axes[k];
    double lo = 0, hi = 0;
    std::set<double> nodes;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const TunedParameter& p = *drawn[i].p;
        double l, h;
        // Operating points widen only the first parameter's sweep. The chart's range is then the
        // union of all sweeps, so nodes at 1 to 8 in one and 1 to 16 in the other are both
        // covered.
        SweepRange(p.axes[CurveGage(p)], i == 0 ? ops : std::vector<OperatingPoint>(), CurveGage(p), l, h);
        lo = i == 0 ? l : std::min(lo, l);
        hi = i == 0 ? h : std::max(hi, h);
        nodes.insert(p.axes[CurveGage(p)].nodes.begin(), p.axes[CurveGage(p)].nodes.end());
    }
    // Nodes and operating points are sampled in addition to the 161 even positions. Without them a
    // curve could cut off a bend at a node that falls between two samples, or pass beside an
    // operating point's marker.
    std::vector<double> extra(nodes.begin(), nodes.end());
    for (const OperatingPoint& o : ops) extra.push_back(o.gages[k]);
    const std::vector<double> xs = Samples(lo, hi, 161, extra);
    // Every element of every parameter drawn, as a line.
    std::vector<Series> lines;
    OJson samples = OJson::array();
    double vlo = 0, vhi = 0;
    bool first_value = true;
    for (const Drawn& d : drawn) {
        // The lines are laid out parameter by parameter with their elements side by side. The
        // sampling loop below finds them again by counting in the same order, so both loops must
        // walk the parameters alike.
        const size_t elements = static_cast<size_t>(d.p->elements);
        for (size_t e = 0; e < elements; ++e) {
            Series s;
            s.colour = kLineColours[e % 6];
            s.name = LegendName(d, e, elements);
            s.dashed = d.dashed;
            lines.push_back(s);
        }
    }
    for (double x : xs) {
        OJson sample = OJson{{"gage", x}};
        size_t line = 0;
        for (const Drawn& d : drawn) {
            const size_t elements = static_cast<size_t>(d.p->elements);
            // (a domain of one gage type: every gage reads the same input)
            std::vector<float> g(kMaxDomainGages, 0.0f);
            for (size_t j = 0; j < d.p->axes.size(); ++j) g[j] = static_cast<float>(x);
            std::vector<int64_t> v;
            // Where the evaluation fails, this parameter gets neither a value in the sample nor a
            // point on its lines; other parameters at the same position are still recorded.
            if (EvaluateTuned(*d.p, g, d.p->type, v)) {
                sample[d.key] = v;
                for (size_t e = 0; e < elements && e < v.size(); ++e) {
                    lines[line + e].x.push_back(x);
                    lines[line + e].y.push_back(static_cast<double>(v[e]));
                    // The first value sets both limits. Starting from 0 instead would squeeze a
                    // curve between 500 and 600 into a thin band at the top.
                    vlo = first_value ? v[e] : std::min(vlo, static_cast<double>(v[e]));
                    vhi = first_value ? v[e] : std::max(vhi, static_cast<double>(v[e]));
                    first_value = false;
                }
            }
            // Advances even after a failed evaluation, or the next parameter would write into this
            // one's lines. With one old element and three new ones, the old line is 0 and the new
            // ones start at 1.
            line += elements;
        }
        // A sample that holds nothing but its "gage" key had no parameter to evaluate and is left
        // out.
        if (sample.size() > 1) samples.push_back(sample);
    }
    // Leaves a tenth of the value range free above and below. Values from 5 to 105 give a pad of
    // 10: the top is 115, and the bottom, which would be -5, stops at 0. A constant curve gets a
    // pad of at least 1 so that the axis keeps some height.
    const double pad = vhi > vlo ? (vhi - vlo) * 0.1 : std::max(1.0, std::fabs(vhi) * 0.1);
    // The value axis stops at 0 rather than going below it for values that are never negative.
    const double axis_lo = vlo >= 0 ? std::max(0.0, vlo - pad) : vlo - pad;
    // The value axis takes the type name of the last parameter drawn, which in a comparison is the
    // new one.
    Chart chart(420, 270, Axis{GageLabel(a), lo, hi},
                Axis{"value (" + TypeName(drawn.back().p->type) + ")", axis_lo, vhi + pad});
    for (double n : nodes) chart.VLine(n, "#bbbbbb", "");
    for (const Series& s : lines) chart.Line(s);
    const size_t elements = static_cast<size_t>(first.elements);
    for (const OperatingPoint& o : ops) {
        // An operating point that was not evaluated has no values, so it gets no marker on the
        // curve.
        for (size_t e = 0; e < o.value.size() && e < elements; ++e)
            chart.Marker(o.gages[k], static_cast<double>(o.value[e]), kOpColour,
                         StepsText(o.steps) + ": " + GageAxisName(a) + " = " + Num(o.gages[k]) + ", value " +
                             std::to_string(o.value[e]),
                         StepsAttribute(o.steps));
    }
    data["samples"] = samples;
    return chart.Render();
}

// The cells of a heat map: edges over the sweeps of its two gages, outer gage down, inner gage across.
struct HeatCells {
    // Cell edges, not centres: kColumns + 1 across and kRows + 1 down, as Chart::HeatMap expects
    // them.
    std::vector<double> xe, ye;

    // Each parameter needs two gages, the outer one at index 0 and the inner one at index 1. With
    // several parameters the edges cover all their sweeps, so their values can be compared cell by
    // cell.
    HeatCells(const std::vector<const TunedParameter*>& ps, const std::vector<OperatingPoint>& ops) {
        double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
        for (size_t i = 0; i < ps.size(); ++i) {
            // The two branches yield a temporary vector, a copy of ops in the first case. Binding
            // it to a const reference keeps it alive until the end of this pass of the loop.
            const std::vector<OperatingPoint>& o = i == 0 ? ops : std::vector<OperatingPoint>();
            double l, h;
            SweepRange(ps[i]->axes[1], o, 1, l, h);
            xlo = i == 0 ? l : std::min(xlo, l);
            xhi = i == 0 ? h : std::max(xhi, h);
            SweepRange(ps[i]->axes[0], o, 0, l, h);
            ylo = i == 0 ? l : std::min(ylo, l);
            yhi = i == 0 ? h : std::max(yhi, h);
        }
        // A sweep from 0 to 88 over the 44 columns gives edges 0, 2, 4 and so on up to 88, and the
        // parameter is then evaluated at 1, 3, 5 and so on.
        for (int i = 0; i <= kColumns; ++i) xe.push_back(xlo + (xhi - xlo) * i / kColumns);
        for (int j = 0; j <= kRows; ++j) ye.push_back(ylo + (yhi - ylo) * j / kRows);
    }

    // A scalar parameter at the centre of every cell, row by row (NaN where it cannot be evaluated), and
    // the range of what it can.
    std::vector<double> Values(const TunedParameter& p, double& lo, double& hi, bool& any) const {
        // lo, hi and any carry on from what the caller passes in. Passing the same three variables
        // for a second parameter therefore gives one scale for both, as the comparison of old and
        // new needs. The caller must set any to false before the first call; until a value is
        // found, lo and hi stay as they were.
        std::vector<double> values;
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                std::vector<float> g(kMaxDomainGages, 0.0f);
                // Slot 0 is the outer gage, read from the rows, and slot 1 the inner one, read
                // from the columns. Swapping them would transpose the map.
                g[0] = static_cast<float>((ye[j] + ye[j + 1]) / 2);
                g[1] = static_cast<float>((xe[i] + xe[i + 1]) / 2);
                std::vector<int64_t> v;
                const double value =
                    EvaluateTuned(p, g, p.type, v) && !v.empty() ? static_cast<double>(v[0]) : NAN;
                values.push_back(value);
                if (!std::isnan(value)) {
                    lo = any ? std::min(lo, value) : value;
                    hi = any ? std::max(hi, value) : value;
                    any = true;
                }
            }
        }
        return values;
    }

    // Values row by row as the chart's data holds them (null where there is none).
    OJson Json(const std::vector<double>& values) const {
        OJson grid = OJson::array();
        for (int j = 0; j < kRows; ++j) {
            OJson row = OJson::array();
            for (int i = 0; i < kColumns; ++i) {
                // The index repeats the order in which Values appends: row 2, column 3 is entry 2
                // * 44 + 3 = 91. The vector must therefore hold a value for each cell.
                const double v = values[static_cast<size_t>(j * kColumns + i)];
                // NaN has to be caught first, since converting it to an integer is undefined.
                row.push_back(std::isnan(v) ? OJson(nullptr) : OJson(static_cast<int64_t>(v)));
            }
            grid.push_back(row);
        }
        return grid;
    }

    // Edges, Values and Json all build on these two constants. Their product, 44 * 30 = 1320, is
    // the number of evaluations per parameter drawn, so a finer grid costs time and makes the
    // report's data larger.
    static constexpr int kColumns = 44;
    static constexpr int kRows = 30;
};

// A heat map of `values` over the cells, with the parameter's nodes as white dots and the operating points.
std::string HeatChart(const TunedParameter& p, const HeatCells& cells, const std::vector<double>& values,
                      double lo, double hi, const std::string& unit, bool diverging,
                      const std::vector<OperatingPoint>& ops) {
    const GageAxis& outer = p.axes[0];
    const GageAxis& inner = p.axes[1];
    Chart chart(440, 290, Axis{GageLabel(inner), cells.xe.front(), cells.xe.back()},
                Axis{GageLabel(outer), cells.ye.front(), cells.ye.back()}, true);
    // A map with a single value would have a scale of zero width, so its top is raised by 1:
    // values that are all 7 are coloured on 7 to 8.
    chart.HeatMap(cells.xe, cells.ye, values, lo, hi > lo ? hi : lo + 1, unit, diverging);
    // One marker per combination of an outer and an inner node. They are smaller than the default
    // marker and carry no step attribute, so they are not tied to a step.
    for (double y : outer.nodes)
        for (double x : inner.nodes)
            chart.Marker(x, y, "#ffffff", "node (" + Num(y) + ", " + Num(x) + ")", "", 2.2);
    // The inner gage is the horizontal position and comes first, although it is the second entry
    // of gages.
    for (const OperatingPoint& o : ops)
        chart.Marker(o.gages[1], o.gages[0], kOpColour,
                     StepsText(o.steps) + ": " + GageAxisName(outer) + " = " + Num(o.gages[0]) + ", " +
                         GageAxisName(inner) + " = " + Num(o.gages[1]) + ", value " + ValueText(o.value),
                     StepsAttribute(o.steps));
    return chart.Render();
}

// A scalar over two gages: a heat map, outer gage down, inner gage across.
std::string HeatChart(const TunedParameter& p, const std::vector<OperatingPoint>& ops, OJson& data) {
    // The cells are sized to hold the operating points too, so a step outside the nodes still lies
    // on the map.
    const HeatCells cells({&p}, ops);
    double lo = 0, hi = 0;
    bool any = false;
    const std::vector<double> values = cells.Values(p, lo, hi, any);
    data["samples"] = OJson{{"inner", cells.xe}, {"outer", cells.ye}, {"cell_values", cells.Json(values)}};
    return HeatChart(p, cells, values, lo, hi, "value (" + TypeName(p.type) + ")", false, ops);
}

// The corners of the domain: the first and last node of every gage.
std::vector<GagePoint> Corners(const TunedParameter& p) {
    // Starts with one unnamed point at 0 and replaces each point by one per end of the next gage.
    // Two gages with nodes 1 to 16 and 100 to 800 give two points after the first gage and four
    // after the second: (1, 100), (1, 800), (16, 100) and (16, 800).
    std::vector<GagePoint> corners = {{"", std::vector<float>(kMaxDomainGages, 0.0f)}};
    for (size_t k = 0; k < p.axes.size(); ++k) {
        // A gage without nodes has no ends; its slot stays 0 and it does not appear in the names.
        if (p.axes[k].nodes.empty()) continue;
        std::vector<GagePoint> next;
        // As a set, the two ends become one when the gage has a single node, so no corner appears
        // twice.
        std::set<double> ends = {p.axes[k].nodes.front(), p.axes[k].nodes.back()};
        for (const GagePoint& c : corners) {
            for (double e : ends) {
                next.push_back(c);
                next.back().name += (c.name.empty() ? "" : ", ") + GageAxisName(p.axes[k]) + " " + Num(e);
                next.back().gages[k] = static_cast<float>(e);
            }
        }
        corners = next;
    }
    return corners;
}

// Many elements: the values at every operating point (and at the domain's nodes) over the element index.
std::string ElementsChart(const TunedParameter& p, const std::vector<OperatingPoint>& ops, OJson& data) {
    const size_t elements = static_cast<size_t>(p.elements);
    std::vector<std::pair<std::string, std::vector<int64_t>>> lines;
    OJson corner_json = OJson::array();
    // This range holds only if nothing can be evaluated; the first real value replaces both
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
    // Corners and operating points are evaluated before the chart is built, because the value axis
    // is fixed in its constructor and must cover all the lines.
    for (const GagePoint& corner : Corners(p)) {
        std::vector<int64_t> v;
        if (!EvaluateTuned(p, corner.gages, p.type, v)) continue;
        extend(v);
        lines.emplace_back("node " + corner.name, v);
        corner_json.push_back(OJson{{"gages", corner.gages}, {"value", v}});
    }
    for (const OperatingPoint& o : ops) extend(o.value);
    const double pad = vhi > vlo ? (vhi - vlo) * 0.08 : 1.0;
    // The axis ends at the last index, so 17 elements run from 0 to 16. A single element would
    // give an axis without width and gets 0 to 1.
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
        // The dashed corner lines look alike, so only the first is named and the legend has one
        // entry for the group.
        s.name = i == 0 ? "domain corners" : "";
        chart.Line(s);
    }
    for (size_t i = 0; i < ops.size(); ++i) {
        const OperatingPoint& o = ops[i];
        // A point without values is skipped but still counts for the colour, which follows its
        // place in ops.
        if (o.value.empty()) continue;
        Series s;
        for (size_t e = 0; e < o.value.size(); ++e) {
            s.x.push_back(static_cast<double>(e));
            s.y.push_back(static_cast<double>(o.value[e]));
        }
        s.colour = kLineColours[i % 6];
        s.name = StepsText(o.steps);
        // Dots are drawn for up to 16 elements; with more they would crowd the line.
        s.dots = elements <= 16;
        chart.Line(s);
    }
    data["corners"] = corner_json;
    return chart.Render();
}

// Many elements of each parameter drawn, at the gage values `points`: a line over the element index per point
// and parameter (a colour per point).
std::string ElementsAt(const std::vector<Drawn>& drawn, const std::vector<GagePoint>& points, OJson& data) {
    // The widest parameter sets the index axis, so parameters with different element counts fit in
    // one chart and the shorter one ends early.
    size_t elements = 1;
    for (const Drawn& d : drawn) elements = std::max(elements, static_cast<size_t>(d.p->elements));
    std::vector<Series> lines;
    OJson points_json = OJson::array();
    double vlo = 0, vhi = 1;
    bool first = true;
    for (size_t i = 0; i < points.size(); ++i) {
        OJson j = OJson{{"name", points[i].name}, {"gages", points[i].gages}};
        for (const Drawn& d : drawn) {
            std::vector<int64_t> v;
            // The point's entry then lacks this parameter's key. ElementDifferences looks for
            // "old" and "new" and skips a point where one is absent.
            if (!EvaluateTuned(*d.p, points[i].gages, d.p->type, v)) continue;
            j[d.key] = v;
            Series s;
            for (size_t e = 0; e < v.size(); ++e) {
                s.x.push_back(static_cast<double>(e));
                s.y.push_back(static_cast<double>(v[e]));
                vlo = first ? v[e] : std::min(vlo, static_cast<double>(v[e]));
                vhi = first ? v[e] : std::max(vhi, static_cast<double>(v[e]));
                first = false;
            }
            // Colour tells the points apart and dashes the parameters, so old and new at one point
            // share a colour.
            s.colour = kLineColours[i % 6];
            s.name = d.name.empty() ? points[i].name : points[i].name + ", " + d.name;
            s.dashed = d.dashed;
            s.dots = elements <= 16;
            lines.push_back(s);
        }
        // Added even when nothing could be evaluated. The index in this array thus equals the
        // index in points, which lets ElementDifferences give a point the same colour as here.
        points_json.push_back(j);
    }
    const double pad = vhi > vlo ? (vhi - vlo) * 0.08 : 1.0;
    Chart chart(520, 300, Axis{"element index", 0, static_cast<double>(elements > 1 ? elements - 1 : 1)},
                Axis{"value (" + TypeName(drawn.front().p->type) + ")", vlo - pad, vhi + pad});
    for (const Series& s : lines) chart.Line(s);
    data["points"] = points_json;
    return chart.Render();
}

enum class ChartKind { kNone, kCurve, kSurface, kElements };

// Three elements over one gage make a curve chart with three lines, and so do three over two gages
// of one type. Over two different gages a single element becomes a surface, but three become an
// elements chart, since a heat map shows one value per cell. Above six elements the result is an
// elements chart in either case.
ChartKind KindOf(const TunedParameter& p) {
    if (p.axes.empty() || p.elements < 1) return ChartKind::kNone;
    // Two gages of one type read the same input: the parameter varies along one line only.
    const bool one_input = p.axes.size() == 1 || p.axes[0].type == p.axes[1].type;
    // The limit of six matches the number of line colours, so the elements of one curve chart have
    // distinct colours.
    if (p.elements > 6 || (!one_input && p.elements > 1)) return ChartKind::kElements;
    return one_input ? ChartKind::kCurve : ChartKind::kSurface;
}

// Whether two parameters can be drawn in one chart: the same kind of chart over the same frame inputs.
bool Comparable(const TunedParameter& a, const TunedParameter& b) {
    const ChartKind kind = KindOf(a);
    if (kind != KindOf(b) || kind == ChartKind::kNone) return false;
    // Curves need only the same input along the axis, so a parameter with one gage can share a
    // chart with one that has two gages of that type. The number of elements may differ as well.
    if (kind == ChartKind::kCurve) return a.axes[CurveGage(a)].type == b.axes[CurveGage(b)].type;
    // For the other kinds the gages must match position by position: the same two types in swapped
    // order do not compare, because rows and columns would mean different inputs.
    if (a.axes.size() != b.axes.size()) return false;
    for (size_t k = 0; k < a.axes.size(); ++k)
        if (a.axes[k].type != b.axes[k].type) return false;
    return true;
}

// Charts in a row, each with a title above it.
std::string SideBySide(const std::vector<std::pair<std::string, std::string>>& titled) {
    // Titles are escaped here, but the second string of each pair is inserted as it is and must
    // already be finished markup.
    std::string html = "<div class=\"side-by-side\">";
    for (const auto& t : titled)
        html += "<div><div class=\"panel-title\">" + Escape(t.first) + "</div>" + t.second + "</div>";
    return html + "</div>";
}

// The difference (new - old) at every point of an elements chart of old and new, a line per point.
std::string ElementDifferences(const OJson& points, long long elements) {
    std::vector<Series> lines;
    // Both limits start at 0, so the zero line stays within the axis even if all differences have
    // one sign. Old values 10 and 20 against new values 12 and 15 give 2 and -5, and a range of -5
    // to 2 before padding.
    double lo = 0, hi = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].contains("old") || !points[i].contains("new")) continue;
        const std::vector<int64_t> a = points[i]["old"].get<std::vector<int64_t>>();
        const std::vector<int64_t> b = points[i]["new"].get<std::vector<int64_t>>();
        Series s;
        // Only the elements that both sides have are compared; those added or removed at the end
        // have no difference.
        for (size_t e = 0; e < a.size() && e < b.size(); ++e) {
            s.x.push_back(static_cast<double>(e));
            s.y.push_back(static_cast<double>(b[e] - a[e]));
            lo = std::min(lo, s.y.back());
            hi = std::max(hi, s.y.back());
        }
        s.colour = kLineColours[i % 6];
        s.dots = elements <= 16;
        lines.push_back(s);
    }
    const double pad = hi > lo ? (hi - lo) * 0.08 : 1.0;
    Chart chart(420, 300, Axis{"element index", 0, static_cast<double>(elements > 1 ? elements - 1 : 1)},
                Axis{"new - old", lo - pad, hi + pad});
    for (const Series& s : lines) chart.Line(s);
    return chart.Render();
}

// One parameter drawn alone, in the chart its domain calls for; empty when it cannot be evaluated.
std::string Alone(const Drawn& d, OJson& data) {
    // No operating points are passed, so these charts show the parameter over its domain alone. An
    // elements chart uses the corners of the parameter's own domain.
    switch (KindOf(*d.p)) {
        case ChartKind::kCurve:
            return CurveChart({d}, {}, data);
        case ChartKind::kSurface:
            return HeatChart(*d.p, {}, data);
        case ChartKind::kElements:
            return ElementsAt({d}, Corners(*d.p), data);
        case ChartKind::kNone:
            break;
    }
    return "";
}

OJson ParameterJson(const TunedParameter* p) {
    // Becomes a JSON null, which marks the side that does not exist in an added or removed
    // parameter.
    if (p == nullptr) return nullptr;
    return OJson{{"type", TypeName(p->type)}, {"elements", p->elements}, {"axes", AxesJson(p->axes)}};
}

std::string SizeText(const TunedParameter& p) {
    return TypeName(p.type) + (p.elements > 1 ? " x " + std::to_string(p.elements) : "");
}

}  // namespace

namespace {

// What the kernels reading `p` do with it at the steps of `frames`: the field each read fills, and where the
// engine's read at a step does not use it, why.
std::string ReadsText(const zel_parameters& params, const TunedParameter& p,
                      const std::vector<const FrameInputs*>& frames) {
    const std::vector<const TunedParamSpec*> reads = ReadsOf(p.block, p.param_id);
    if (reads.empty()) return " No kernel reads it.";
    std::string text;
    for (const TunedParamSpec* read : reads) {
        text += std::string(" ") + TunedReaderName(read->reader) + " reads it as " +
                ElementTypeOf(read->type).label + " into " + read->field.name + ".";
        for (const FrameInputs* f : frames) {
            const GageRecord record(*f);
            // The read is evaluated again for the frame because the outcome can depend on its
            // inputs and on the field being read, not just on the parameter.
            const ReadOutcome outcome = EvaluateRead(params, *read, record.rt).outcome;
            if (outcome == ReadOutcome::kTuned) continue;
            text += " At step " + f->step + " the engine does not use it: " +
                    (outcome == ReadOutcome::kGated
                         ? "it is read only when parameter " + std::to_string(read->gate) + " is tuned"
                         : std::string(ReadOutcomeText(outcome))) +
                    ".";
            // One step is enough to explain a read: the text names the first step at which the
            // value is not used and leaves out later ones.
            break;
        }
        if (read->use == TunedUse::kRecomputed)
            text += std::string(" The kernel recomputes the field from ") + read->computes + ".";
    }
    return text;
}

}  // namespace

// Collects what identifies the parameter, lets the chart function for its kind add the sampled
// values to the same JSON object, and hands chart, data and caption to Figure. The frames should
// be those that use the tuning record p came from, as TuningSection groups them.
std::string ParameterFigure(const zel_parameters& params, const TunedParameter& p,
                            const std::vector<const FrameInputs*>& frames) {
    const char* kernel = KernelName(p.block);
    const std::string name = ParameterLabel(p.block, p.param_id);
    const std::vector<OperatingPoint> ops = OperatingPoints(p, frames);
    OJson data = OJson::object();
    // A block without a kernel name is identified by its number, so the key is present either way.
    data["kernel"] = kernel != nullptr ? OJson(kernel) : OJson(p.block);
    data["block"] = p.block;
    data["param"] = p.param_id;
    data["type"] = TypeName(p.type);
    data["elements"] = p.elements;
    data["axes"] = AxesJson(p.axes);
    data["operating_points"] = OpsJson(ops);
    std::string svg;
    std::string how;
    switch (KindOf(p)) {
        case ChartKind::kNone:
            // Leaves before a figure is made, so the data gathered so far is dropped and only the
            // note appears.
            return Absent("tuning", name, "its domain or data is missing: the engine keeps the default");
        case ChartKind::kElements:
            svg = ElementsChart(p, ops, data);
            how = std::to_string(p.elements) +
                  " elements at each step's operating point, and at the corners of the domain (dashed).";
            break;
        case ChartKind::kCurve:
            // With an empty name the legend lists elements only, and a single curve gets no entry
            // at all.
            svg = CurveChart({Drawn{&p, "value", "", false}}, ops, data);
            how = "Over " + GageAxisName(p.axes.back()) + "; grey lines are the nodes.";
            break;
        case ChartKind::kSurface:
            svg = HeatChart(p, ops, data);
            how = "Over " + GageAxisName(p.axes[0]) + " (down) and " + GageAxisName(p.axes[1]) +
                  " (across); white dots are the nodes.";
            break;
    }
    std::string values;
    for (const OperatingPoint& o : ops)
        values += "<br>" + Escape(StepsText(o.steps)) + ": " + Escape(ValueText(o.value));
    // The sentence part is escaped as a whole, while the list of values brings its own line breaks
    // and has its pieces escaped above. Escaping the two together would print the breaks as text.
    return Figure("tuning", name + " (" + SizeText(p) + ")", svg, data,
                  Escape(how + ReadsText(params, p, frames)) +
                      " Red dots: the steps' operating points (the selected step is ringed)." + values);
}

// Either side may be null, for a parameter that was added or removed; with both null there is
// nothing to draw and the result is empty. The points are used only for an elements chart of both
// sides. note_html goes into the caption unescaped, so the caller must pass finished HTML.
std::string ChangedParameterFigure(const TunedParameter* was, const TunedParameter* is,
                                   const std::vector<GagePoint>& points, const std::string& note_html) {
    const TunedParameter* any = is != nullptr ? is : was;
    if (any == nullptr) return "";
    const char* kernel = KernelName(any->block);
    std::string caption = ParameterLabel(any->block, any->param_id) + " (";
    // The old size is shown only when it differs: growing from 9 to 17 elements of one type gives
    // "x 9 -> " in front of the new size.
    if (was != nullptr && is != nullptr && SizeText(*was) != SizeText(*is))
        caption += SizeText(*was) + " -> ";
    caption += SizeText(*any) + (was == nullptr ? ", added)" : is == nullptr ? ", removed)" : ")");
    OJson data = OJson::object();
    data["kernel"] = kernel != nullptr ? OJson(kernel) : OJson(any->block);
    data["block"] = any->block;
    data["param"] = any->param_id;
    data["old"] = ParameterJson(was);
    data["new"] = ParameterJson(is);
    // These may hold a null parameter. The first branch below runs only when both exist, and the
    // other one checks each before drawing it.
    const Drawn old_drawn{was, "old", "old", true};
    const Drawn new_drawn{is, "new", "new", false};
    std::string body;
    std::string how;
    if (was != nullptr && is != nullptr && Comparable(*was, *is)) {
        switch (KindOf(*is)) {
            case ChartKind::kCurve:
                body = CurveChart({old_drawn, new_drawn}, {}, data);
                how = "Over " + GageAxisName(is->axes.back()) +
                      ": old dashed, new solid; grey lines are the nodes of both.";
                break;
            case ChartKind::kElements:
                // Must run before ElementDifferences, which reads the values this call stores in
                // data["points"].
                body = ElementsAt({old_drawn, new_drawn}, points.empty() ? Corners(*is) : points, data);
                body = SideBySide(
                    {{"old and new", body}, {"new - old", ElementDifferences(data["points"], is->elements)}});
                how = std::to_string(is->elements) +
                      " elements, old dashed and new solid, and their difference, at " +
                      (points.empty() ? "the corners of the domain." : "the nodes that changed most.");
                break;
            case ChartKind::kSurface: {
                // Both parameters share one set of cells, so entry i of the old values and entry i
                // of the new ones belong to the same gage values and can be subtracted.
                const HeatCells cells({was, is}, {});
                double lo = 0, hi = 0;
                bool any_value = false;
                // The two calls share lo, hi and any_value, which puts the old and the new map on
                // one colour scale.
                const std::vector<double> old_values = cells.Values(*was, lo, hi, any_value);
                const std::vector<double> new_values = cells.Values(*is, lo, hi, any_value);
                std::vector<double> difference;
                double most = 0;
                for (size_t i = 0; i < old_values.size(); ++i) {
                    difference.push_back(new_values[i] - old_values[i]);  // NaN where either is missing
                    if (std::isfinite(difference.back())) most = std::max(most, std::fabs(difference.back()));
                }
                // The difference is drawn from -most to most, so that 0 falls on the white middle:
                // differences between -3 and 8 use -8 to 8. If nothing changed, 1 keeps the scale
                // from having no width.
                if (most == 0) most = 1;
                const std::string unit = "value (" + TypeName(is->type) + ")";
                body = SideBySide(
                    {{"old", HeatChart(*was, cells, old_values, lo, hi, unit, false, {})},
                     {"new", HeatChart(*is, cells, new_values, lo, hi, unit, false, {})},
                     {"new - old", HeatChart(*is, cells, difference, -most, most, "difference", true, {})}});
                data["samples"] = OJson{{"inner", cells.xe},
                                        {"outer", cells.ye},
                                        {"old", cells.Json(old_values)},
                                        {"new", cells.Json(new_values)},
                                        {"difference", cells.Json(difference)}};
                how = "Over " + GageAxisName(is->axes[0]) + " (down) and " + GageAxisName(is->axes[1]) +
                      " (across), old and new on one scale, and their difference (red: new is higher); white "
                      "dots are the nodes.";
                break;
            }
            case ChartKind::kNone:
                break;
        }
    } else {
        // Added, removed, or over other inputs: each side in its own chart.
        std::vector<std::pair<std::string, std::string>> sides;
        for (const Drawn* d : {&old_drawn, &new_drawn}) {
            if (d->p == nullptr) continue;
            OJson side = OJson::object();
            Drawn alone = *d;
            // The panel's title already says old or new, so the name is removed from the legend.
            // The title and the data key below still take it from d.
            alone.name = "";
            const std::string svg = Alone(alone, side);
            sides.emplace_back(d->name, svg.empty()
                                            ? "<div class=\"absent\">its domain or data is missing: the "
                                              "engine keeps the default</div>"
                                            : svg);
            // Stored as "old_chart" and "new_chart", separate from the "old" and "new" keys that
            // describe the parameters.
            data[d->name + "_chart"] = side;
        }
        body = SideBySide(sides);
        how = was == nullptr  ? "Added: drawn as the new tuning has it."
              : is == nullptr ? "Removed: drawn as the old tuning had it; the kernel now keeps its default."
                              : "Its domain reads other frame inputs now: old and new drawn apart.";
    }
    return Figure("tuning-change", caption, body, data,
                  Escape(how) + (note_html.empty() ? "" : "<br>" + note_html));
}

// The counterpart of GageRecord: it copies what the runtime record points to, so the result stays
// valid after the record's exposure and white balance are gone. A null pointer leaves the optional
// field unset.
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

// Keyed by gage type, so a gage read by many parameters appears once, and the list is ordered by
// type number rather than by parameter.
std::string GageSummary(const zel_parameters& params, const FrameInputs& in) {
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
    // Steps with the same pair are drawn together, even when other steps lie between them: steps
    // 1, 2 and 3 with pairs (0, 0), (1, 0) and (0, 0) give one part for steps 1 and 3 and one for
    // step 2. The groups hold pointers into frames, which must not change while they are in use.
    for (const FrameInputs& f : frames) groups[{f.use_ind, f.tuning_index}].push_back(&f);
    for (const auto& g : groups) {
        const std::vector<TunedParameter> list = TunedParameters(params, g.first.first, g.first.second);
        html += "<h3>Frame-use index " + std::to_string(g.first.first) + ", tuning_index " +
                std::to_string(g.first.second) + ": " + std::to_string(list.size()) +
                " tuned parameters</h3>\n";
        // The gage values each step produced.
        std::map<int, std::string> types;
        // The header and each row walk this same map, which keeps the cells under their headings.
        // Both it and the row's values are filled from the same list, so each column has a value.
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
            html += "<tr class=\"op\" data-op-step=\"" + Escape(f->step) + "\"><td>step " + Escape(f->step) +
                    "</td>";
            for (const auto& t : types) html += "<td>" + Escape(Num(v[t.first])) + "</td>";
            html += "</tr>";
        }
        html += "</table>\n";
        // Here -1 means that no group of charts is open yet. A heading is written whenever the
        // block changes from one parameter to the next, so the list has to keep the parameters of
        // a block together for each block to get one heading.
        int block = -1;
        for (const TunedParameter& p : list) {
            if (p.block != block) {
                if (block != -1) html += "</div>\n";
                html += "<h3>" + Escape(KernelLabel(p.block)) + " (block " + std::to_string(p.block) +
                        ")</h3>\n<div class=\"charts\">\n";
                block = p.block;
            }
            html += ParameterFigure(params, p, g.second);
        }
        // Closes the last group; for an empty list none was opened.
        if (block != -1) html += "</div>\n";
    }
    return html;
}

}  // namespace report
}  // namespace velmozel::workbench
