// SPDX-License-Identifier: Apache-2.0
#include "diff/tuning_diff_page.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "inputs/tuning_blob.h"
#include "report/report_page.h"
#include "report/report_svg.h"
#include "report/report_tuning.h"
#include "tuned/tuned_parameter.h"

namespace velmozel::workbench {

using report::Escape;
using report::Num;
using OJson = nlohmann::ordered_json;

namespace {

// The parameter a change names, as the blocks find it in its own tuning record.
bool Find(const zel_parameters& params, const TuningChange& c, TunedParameter& out) {
    // A section shared by both frame uses lists both, and either one leads to it, so the first is
    // enough. A change that lists none is looked up under frame use 0.
    const int use_ind = c.frame_uses.empty() ? 0 : c.frame_uses.front();
    // The second condition turns down a parameter that was found in a tuning record other than the
    // one the change names; charting that one would show values the change is not about. The
    // output can be filled in even then, so callers must go by the returned flag.
    return FindTunedParameter(params, use_ind, c.tuning_index, c.block, c.param, out) &&
           out.tuning_record == c.tuning_index;
}

// The nodes whose values changed most (up to three), as gage values to draw the elements at.
std::vector<report::GagePoint> MostChanged(const TuningChange& c) {
    // Sorts pointers into the change's own values instead of copying them, so the change must stay
    // untouched while they are in use. The stable sort leaves equal moves in data order, which
    // makes the chosen nodes the same on every run.
    std::vector<const ValueChange*> order;
    for (const ValueChange& v : c.values) order.push_back(&v);
    std::stable_sort(order.begin(), order.end(), [](const ValueChange* a, const ValueChange* b) {
        return std::fabs(a->new_value - a->old_value) > std::fabs(b->new_value - b->old_value);
    });
    std::vector<report::GagePoint> points;
    std::set<std::vector<double>> seen;
    for (const ValueChange* v : order) {
        if (points.size() == 3) break;
        // Elements of one node carry the same gage values, so the set lets a node through once, at
        // its largest move. Moves of 9 and 7 at node (4, 2800) and of 5 at (8, 2800) give two
        // points, not three. Values without nodes have no place on a gage axis and are passed
        // over.
        if (v->nodes.empty() || !seen.insert(v->nodes).second) continue;
        // The gage list has the full domain size whatever the parameter uses; gages beyond the
        // node's own stay 0. The loop is bounded by both lengths, so a longer node cannot write
        // past the end.
        report::GagePoint p{"", std::vector<float>(kMaxDomainGages, 0.0f)};
        for (size_t k = 0; k < v->nodes.size() && k < p.gages.size(); ++k) {
            p.name +=
                (k == 0 ? "" : ", ") + (k < c.axes.size() ? c.axes[k] : "gage") + " " + Num(v->nodes[k]);
            p.gages[k] = static_cast<float>(v->nodes[k]);
        }
        points.push_back(p);
    }
    return points;
}

// An empty reach, as entries other than parameters have, gives an empty string, and the caller
// then adds no line. Any reach but "kernel" is put in brackets, followed by the checker's
// explanation if there is one: "Reaches no kernel (no_kernel)." without it.
std::string ReachText(const TuningChange& c) {
    std::string s;
    if (c.reach == "kernel") {
        s = "Reaches a kernel";
        if (!c.fields.empty()) {
            s += ", read into";
            for (const std::string& f : c.fields) s += " " + f;
        }
        s += ".";
    } else if (!c.reach.empty()) {
        s = "Reaches no kernel (" + c.reach + ")" + (c.reach_text.empty() ? "" : ": " + c.reach_text) + ".";
    }
    return s;
}

// An operating point as the JSON of the diff gives it, in words: its set inputs.
std::string PointText(const OJson& point) {
    std::string s;
    for (const auto& e : point.items()) {
        // The index is only a position in the list and a null is an input the frame did not have,
        // so neither is printed. A point with index 0, gain 4 and a null cct gives just "gain 4".
        if (e.key() == "index" || e.value().is_null()) continue;
        s += (s.empty() ? "" : ", ") + e.key() + " " +
             (e.value().is_number() ? Num(e.value().get<double>()) : e.value().dump());
    }
    return s;
}

// Both parts are escaped here, so callers pass plain text; markup or an already escaped string
// would show up literally.
std::string Fact(const std::string& name, const std::string& value) {
    return "<span><b>" + Escape(name) + "</b> " + Escape(value) + "</span>";
}

}  // namespace

std::string ChangedParameterChart(const TuningChange& change, const zel_parameters& was,
                                  const zel_parameters& is) {
    if (change.what != "parameter") return "";
    TunedParameter a, b;
    // A parameter that was added is not found in the old tuning, and a removed one not in the new.
    // The flag of each side decides below whether the figure gets that side or a null pointer.
    const bool has_a = Find(was, change, a);
    const bool has_b = Find(is, change, b);
    // The note is HTML: each piece is escaped on its own and the line breaks are added between
    // them, so escaping the finished note would spoil the breaks.
    std::string note = Escape(change.text);
    for (const std::string& d : change.details) note += "<br>" + Escape(d);
    const std::string reach = ReachText(change);
    if (!reach.empty()) note += "<br>" + Escape(reach);
    return report::ChangedParameterFigure(has_a ? &a : nullptr, has_b ? &b : nullptr, MostChanged(change),
                                          note);
}

std::string TuningDiffPage(const TuningDiff& diff, const DiffTuning& old_t, const DiffTuning& new_t) {
    const RecordsDiff& r = diff.records;
    std::string html =
        "<div class=\"facts\">" + Fact("old", diff.old_name) + Fact("new", diff.new_name) +
        Fact("library", diff.library) +
        Fact("tuning", diff.Same() ? "the same tuning" : std::to_string(diff.tuning.size()) + " change(s)") +
        Fact("records", std::to_string(r.fields.size()) + " field(s) moved over " +
                            std::to_string(r.points.size()) + " operating point(s)") +
        "</div>\n<div class=\"summary\">Operating points: " + Escape(r.source) + "</div>\n";

    html += "<h2>What changed in the tuning</h2>\n";
    if (diff.Same()) {
        html += "<p>The two hold the same tuning as the engine reads it.</p>\n";
    } else {
        html += "<table class=\"words\"><tr><th>what</th><th>change</th><th>reaches</th></tr>";
        for (const TuningChange& c : diff.tuning)
            html += "<tr><td>" + Escape(c.what + " " + c.change) + "</td><td>" + Escape(c.text) +
                    "</td><td>" + Escape(c.reach) + "</td></tr>";
        html += "</table>\n";
    }

    // Every changed parameter, old against new, as the blocks of each tuning evaluate it.
    const xo_binary_data old_blob = BlobOf(old_t.bytes);
    const xo_binary_data new_blob = BlobOf(new_t.bytes);
    // A side with no tuning gets a null pointer rather than an empty blob, which stands for
    // running on the built-in defaults.
    const TuningEngine was(old_t.none ? nullptr : &old_blob);
    const TuningEngine is(new_t.none ? nullptr : &new_blob);
    std::string charts;
    // Changes that are not parameters return an empty chart, so a diff of sections or gages alone
    // leaves the string empty and the heading below is dropped.
    for (const TuningChange& c : diff.tuning) charts += ChangedParameterChart(c, was.params(), is.params());
    if (!charts.empty())
        html += "<h2>Changed parameters</h2>\n<div class=\"charts\">\n" + charts + "</div>\n";

    html += "<h2>Record fields that moved</h2>\n";
    if (r.fields.empty()) {
        html += "<p>No record field moved at any of the " + std::to_string(r.points.size()) +
                " operating points.</p>\n";
    } else {
        // The points are taken from the JSON form because absent inputs are nulls there, which the
        // wording helper skips. This builds the JSON of the whole diff, so it is done once,
        // outside the loop. It has to be a copy: a reference would point into a temporary that is
        // gone after this statement.
        const OJson points = TuningDiffJson(diff)["records"]["points"];
        html +=
            "<table class=\"words\"><tr><th>field</th><th>moved at</th><th>largest "
            "move</th><th>where</th><th>old -&gt; "
            "new</th></tr>";
        for (const FieldMove& m : r.fields) {
            const std::string name = (m.pipe != 0 ? "pipe " + std::to_string(m.pipe) + " " : std::string()) +
                                     m.slot + (m.field.empty() ? "" : "." + m.field);
            // A position outside the points leaves the cell empty instead of indexing past the
            // array.
            const std::string where = m.at < points.size() ? PointText(points[m.at]) : "";
            const std::string values =
                m.field.empty()
                    ? (m.new_value != 0 ? "present only with the new tuning"
                                        : "present only with the old tuning")
                    : "[" + std::to_string(m.element) + "] " + Num(m.old_value) + " -> " + Num(m.new_value);
            html += "<tr><td>" + Escape(name) + "</td><td>" + std::to_string(m.points) + " of " +
                    std::to_string(r.points.size()) + "</td><td>" + Escape(Num(m.largest)) + "</td><td>" +
                    Escape(where) + "</td><td>" + Escape(values) + "</td></tr>";
        }
        html += "</table>\n";
    }
    return report::PlainPage("Tuning diff: " + diff.old_name + " -> " + diff.new_name, html);
}

}  // namespace velmozel::workbench
