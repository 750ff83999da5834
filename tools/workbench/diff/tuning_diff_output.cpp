// SPDX-License-Identifier: Apache-2.0
// The tuning diff written as JSON (documented in the header) and as text.
#include <cmath>

#include "diff/diff_text.h"
#include "diff/tuning_diff.h"
#include "inputs/tuning_json.h"

namespace velmozel::workbench {

using namespace diff_text;

namespace {

// An input the point lacks is written as null instead of being left out, so a reader can tell "no
// exposure record" from a gain of 0 and can count on the key being there.
nlohmann::ordered_json Optional(const std::optional<double>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// JSON has no number for NaN or infinity, and the library would write either as null, which
// elsewhere in this output means an absent value. They go out as strings instead, so a consumer of
// old, new, largest and by_point has to accept a string where it expects a number.
nlohmann::ordered_json Value(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

// Inputs the point does not have are left out of the text altogether. With gain 2, digital gain 1
// and no white balance, only the gain follows the tuning index.
std::string PointText(const OperatingPoint& p, size_t index) {
    std::string out =
        "point " + std::to_string(index) + " (pipe version " + std::to_string(p.pipe_version) + ", ";
    out += std::string("frame use ") + std::to_string(p.frame_use) + ", tuning_index " +
           std::to_string(p.tuning_index);
    if (p.gain) out += ", gain " + Number(*p.gain);
    // A digital gain of 1 changes nothing, so it is dropped here to keep the line short; the JSON
    // still carries it.
    if (p.digital_gain && *p.digital_gain != 1) out += ", digital gain " + Number(*p.digital_gain);
    if (p.cct) out += ", cct " + Number(*p.cct);
    if (p.exposure_time) out += ", exposure time " + Number(*p.exposure_time);
    return out + ")";
}

// Pipe 0 goes unnamed, so the common single-pipe case stays short: slot bnr and field tuned_9 give
// "bnr.tuned_9" on pipe 0 and "pipe 1 bnr.tuned_9" on pipe 1. An empty field leaves the slot
// alone, which stands for the record itself.
std::string FieldName(const FieldMove& m) {
    return (m.pipe != 0 ? "pipe " + std::to_string(m.pipe) + " " : std::string()) + m.slot +
           (m.field.empty() ? "" : "." + m.field);
}

std::string MoveText(const FieldMove& m, const RecordsDiff& r) {
    std::string out = FieldName(m) + ": moved at " + std::to_string(m.points) + " of " +
                      std::to_string(r.points.size()) + " points";
    // For a whole record old and new are presence flags (1 or 0), not field values, so a nonzero
    // new value means the new tuning's run has the record. The early return keeps the flags from
    // being printed as an element that moved from 0 to 1.
    if (m.field.empty()) {
        return out + "; " +
               (m.new_value != 0 ? "present only with the new tuning" : "present only with the old");
    }
    // The position of the largest move indexes the diff's own point list. The bound check prints
    // "?" for a position outside it rather than reading past the end.
    out += ", largest " + Number(m.largest) + " at " +
           (m.at < r.points.size() ? PointText(r.points[m.at], m.at) : std::string("?")) + ": ";
    out += "[" + std::to_string(m.element) + "] " + Number(m.old_value) + " -> " + Number(m.new_value);
    return out;
}

}  // namespace

// The ordered JSON type writes keys in the order they are assigned, so the order of the statements
// below is the order in the output and should stay that of the layout in the header.
nlohmann::ordered_json TuningDiffJson(const TuningDiff& diff) {
    using J = nlohmann::ordered_json;
    J j;
    j["same"] = diff.Same();
    j["library"] = diff.library;
    j["old"] = diff.old_name;
    j["new"] = diff.new_name;
    J changes = J::array();
    for (const TuningChange& c : diff.tuning) {
        J e;
        e["what"] = c.what;
        e["change"] = c.change;
        e["record"] = c.record;
        e["tuning_index"] = c.tuning_index;
        e["frame_uses"] = c.frame_uses;
        e["gage"] = c.gage;
        e["domain"] = c.domain;
        e["block"] = c.block;
        // The name is looked up only for a real block number, as -1 means the change concerns no
        // kernel. The pointer has to be tested before it is turned into JSON, because a string
        // cannot be built from a null pointer.
        const char* kernel = c.block >= 0 ? KernelName(c.block) : nullptr;
        e["kernel"] = kernel != nullptr ? J(kernel) : J(nullptr);
        e["param"] = c.param;
        e["text"] = c.text;
        e["details"] = c.details;
        e["axes"] = c.axes;
        J values = J::array();
        // A braced list becomes a JSON object only while every item is a pair that starts with a
        // string. One item of another shape would turn the whole entry into an array.
        for (const ValueChange& v : c.values)
            values.push_back(J{{"index", v.index},
                               {"element", v.element},
                               {"nodes", v.nodes},
                               {"old", Value(v.old_value)},
                               {"new", Value(v.new_value)}});
        e["values"] = std::move(values);
        e["largest"] = Value(c.largest);
        e["reach"] = c.reach;
        e["reach_text"] = c.reach_text;
        e["fields"] = c.fields;
        changes.push_back(std::move(e));
    }
    j["tuning"] = std::move(changes);
    J records;
    records["source"] = diff.records.source;
    J points = J::array();
    // The index written here is the position in the array, the same numbering that "at" and the
    // entries of by_point use below, so points must be neither filtered nor reordered on the way
    // out.
    for (size_t i = 0; i < diff.records.points.size(); ++i) {
        const OperatingPoint& p = diff.records.points[i];
        points.push_back(J{{"index", i},
                           {"step", p.step},
                           {"frame_id", p.frame_id},
                           {"pipe_version", p.pipe_version},
                           {"frame_use", p.frame_use},
                           {"tuning_index", p.tuning_index},
                           {"gain", Optional(p.gain)},
                           {"digital_gain", Optional(p.digital_gain)},
                           {"cct", Optional(p.cct)},
                           {"exposure_time", Optional(p.exposure_time)}});
    }
    records["points"] = std::move(points);
    J fields = J::array();
    for (const FieldMove& m : diff.records.fields) {
        J by_point = J::array();
        // The values are converted one by one, since handing over the whole vector would skip the
        // string form of NaN and infinity.
        for (double v : m.by_point) by_point.push_back(Value(v));
        fields.push_back(J{{"pipe", m.pipe},
                           {"slot", m.slot},
                           {"field", m.field},
                           {"points", m.points},
                           {"largest", Value(m.largest)},
                           {"at", m.at},
                           {"element", m.element},
                           {"old", Value(m.old_value)},
                           {"new", Value(m.new_value)},
                           {"by_point", std::move(by_point)}});
    }
    records["fields"] = std::move(fields);
    j["records"] = std::move(records);
    return j;
}

// The summary and the details are built in two separate strings, which lets the details heading
// appear only when there is something under it. The records part is written even for equal
// tunings, so the reader sees which operating points were run.
std::string TuningDiffText(const TuningDiff& diff) {
    // The first screen: at most this many lines per part; the details list the rest, and at most this many
    // values or points per entry (the JSON holds every one).
    constexpr size_t kScreen = 16;
    std::string out;
    const RecordsDiff& r = diff.records;
    if (diff.Same()) {
        out += "same tuning: " + diff.old_name + " and " + diff.new_name +
               " hold the same tuning as the engine (" + diff.library + " library) reads it\n";
    } else {
        out += "tuning: " + Plural(diff.tuning.size(), "change") + " from " + diff.old_name + " to " +
               diff.new_name + " (" + diff.library + " library)\n";
        // With 20 changes the first 16 are printed here and the line after the loop says "and 4
        // more".
        for (size_t i = 0; i < diff.tuning.size() && i < kScreen; ++i)
            out += "  " + diff.tuning[i].text + "\n";
        if (diff.tuning.size() > kScreen)
            out += "  ... and " + std::to_string(diff.tuning.size() - kScreen) + " more (details below)\n";
    }
    out += "records: " + Plural(r.fields.size(), "field") + " moved over " +
           Plural(r.points.size(), "operating point") + " (" + r.source + ")\n";
    for (size_t i = 0; i < r.fields.size() && i < kScreen; ++i) out += "  " + MoveText(r.fields[i], r) + "\n";
    if (r.fields.size() > kScreen)
        out += "  ... and " + std::to_string(r.fields.size() - kScreen) + " more (details below)\n";

    // The details: every change with its values, and where each field moved.
    std::string details;
    for (size_t i = 0; i < diff.tuning.size(); ++i) {
        const TuningChange& c = diff.tuning[i];
        // A change with neither values nor fields has nothing to add to its line on the first
        // screen, so it is not repeated. Past the limit it was never shown: such a change at index
        // 3 is skipped, while one at index 16 is printed here.
        if (c.values.empty() && c.fields.empty() && i < kScreen) continue;
        details += "\n" + c.text + "\n";
        if (!c.fields.empty()) {
            details += "  read into";
            for (const std::string& f : c.fields) details += " " + f;
            details += "\n";
        }
        for (size_t k = 0; k < c.values.size() && k < kScreen; ++k) {
            const ValueChange& v = c.values[k];
            details += "  [" + std::to_string(v.index) + "]";
            // Gage names are matched to node values by position, outer gage first, with "gage"
            // standing in where a name is lacking. Nodes 4 and 2800 on axes total_gain and
            // color_temperature read " at total_gain 4, color_temperature 2800".
            for (size_t g = 0; g < v.nodes.size(); ++g)
                details += (g == 0 ? " at " : ", ") + (g < c.axes.size() ? c.axes[g] : "gage") + " " +
                           Number(v.nodes[g]);
            // The element is named when the value sits on a node or the element is not 0. A plain
            // value at index 2 therefore reads "[2]: 10 -> 14", without an element that would say
            // nothing.
            if (v.element != 0 || !v.nodes.empty()) details += ", element " + std::to_string(v.element);
            details += ": " + Number(v.old_value) + " -> " + Number(v.new_value) + "\n";
        }
        if (c.values.size() > kScreen)
            details +=
                "  ... and " + std::to_string(c.values.size() - kScreen) + " more values (--format json)\n";
    }
    for (const FieldMove& m : r.fields) {
        details += "\n" + FieldName(m) + " moved at " + Plural(m.points, "point") + ":\n";
        // Counts the lines printed, not the points visited, so points where the field stayed put
        // do not use up the limit.
        size_t shown = 0;
        for (size_t i = 0; i < m.by_point.size() && i < r.points.size() && shown < kScreen; ++i) {
            // Only an exact zero means no move. A NaN compares unequal to zero, so such a point is
            // still listed.
            if (m.by_point[i] == 0) continue;
            details += "  " + PointText(r.points[i], i) + ": by " + Number(m.by_point[i]) + "\n";
            ++shown;
        }
        // Relies on the point count of the move being the number of nonzero entries in by_point:
        // 20 moved points with 16 shown leave "4 more".
        if (m.points > shown)
            details += "  ... and " + std::to_string(m.points - shown) + " more points (--format json)\n";
    }
    // Every details block opens with a newline to part it from the one before; cutting the first
    // character removes that blank line under the heading. The empty check is needed, as taking a
    // substring from position 1 of an empty string throws.
    if (!details.empty()) out += "\ndetails:\n" + details.substr(1);
    return out;
}

}  // namespace velmozel::workbench
