// SPDX-License-Identifier: Apache-2.0
#include "report/report_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/record_layouts.h"
#include "io/json_float.h"
#include "kernels/yuv/gamma.h"
#include "records/record_printer.h"
#include "report/report_page.h"
#include "report/report_svg.h"

namespace velmozel::workbench {
namespace report {

using OJson = nlohmann::ordered_json;

namespace {

// Draws the charts of one step from the kernel records the engine handed over. RecordCharts calls
// the chart functions in page order; each opens its record through a RecordView, returns a box
// with the reason if the record is absent, and otherwise reads the fields it needs. A read both
// returns numbers for drawing and stores the field in a JSON object, which Data joins with the
// step's position and Figure embeds beside the SVG. The charts share no changing state, only these
// colours and the small helpers.
const char* kBlue = "#1f77b4";
const char* kOrange = "#e6550d";
const char* kGreen = "#2ca02c";
const char* kRed = "#d62728";
const char* kPurple = "#7b4ea3";
const char* kGrey = "#888888";

// One record of the step, read field by field through its layout. Every value read is also put into the
// chart data under the field's name, so that a chart holds exactly what it draws.
class RecordView {
  public:
    // A slot name without a layout gives a null record too, so present() is false in that case as
    // well. The other members use layout_ without a check and may be called only once present()
    // has returned true.
    RecordView(const zel_output& out, const xo_cp_output& cp, const char* slot)
        : layout_(velmozel::FindRecordLayout(slot)),
          record_(layout_ != nullptr ? SlotRecord(out, cp, *layout_) : nullptr) {}

    bool present() const { return record_ != nullptr; }
    const char* slot() const { return layout_->slot; }

    // The first `count` elements of a field (all of them by default).
    std::vector<double> Values(const char* name, OJson& fields, size_t count = SIZE_MAX) const {
        std::vector<double> values;
        const velmozel::FieldLayout* field = Find(name);
        // An unknown field name gives an empty list and leaves no entry in the chart data.
        if (field == nullptr) return values;
        const size_t n = std::min(count, field->count);
        OJson json = OJson::array();
        for (size_t i = 0; i < n; ++i) {
            const OJson v = FieldElement(*field, record_, i);
            // An element whose JSON is not a number is drawn as NaN, while the chart data keeps it
            // as it was read.
            values.push_back(v.is_number() ? v.get<double>() : NAN);
            json.push_back(v);
        }
        // The form depends on the field's own length, not on how much was asked for: a one-element
        // field is stored as a bare value, but one element read from a field of three is stored as
        // an array of one.
        fields[name] = field->count == 1 ? json.at(0) : json;
        return values;
    }
    // Falls back to 0 when the layout has no such field, so the result alone does not tell a
    // missing field from a stored zero. In that case the chart data has no entry for it.
    double Value(const char* name, OJson& fields) const {
        const std::vector<double> v = Values(name, fields, 1);
        return v.empty() ? 0.0 : v[0];
    }

  private:
    // Compares whole names: "gamma.lut" is one name in the layout, not a path to be followed.
    const velmozel::FieldLayout* Find(const char* name) const {
        for (size_t f = 0; f < layout_->field_count; ++f) {
            if (std::string(layout_->fields[f].name) == name) return &layout_->fields[f];
        }
        return nullptr;
    }

    // Neither pointer is owned, so a view must not outlive what they point to. The chart functions
    // keep their views as locals.
    const velmozel::RecordLayout* layout_;
    const void* record_;
};

// Needs a record that is present, as it asks for the slot name. The null reasons are dropped
// because they concern the step's absent records and would otherwise be repeated in the data of
// every chart; what remains of where, such as step and pipe, says where the chart belongs.
OJson Data(const OJson& where, const RecordView& r, const OJson& fields) {
    OJson d = where;
    d.erase("why_null");
    d["slot"] = r.slot();
    d["fields"] = fields;
    return d;
}

// A chart whose record is null: why, as the engine's account of the call says (in `where`'s "why_null").
std::string NullRecord(const std::string& kind, const std::string& caption, const char* slot,
                       const OJson& where) {
    // The general sentence stands unless the account's note for this slot starts with "null: ". A
    // note "null: switched off" for shd becomes "no shd record at this step: switched off"; a note
    // of another form is ignored here.
    std::string why = std::string("no ") + slot + " record at this step (null slot)";
    const auto notes = where.find("why_null");
    if (notes != where.end() && notes->contains(slot)) {
        const std::string note = (*notes)[slot].get<std::string>();
        const std::string null = "null: ";
        if (note.compare(0, null.size(), null) == 0)
            why = std::string("no ") + slot + " record at this step: " + note.substr(null.size());
    }
    return Absent(kind, caption, why);
}

// The title is escaped; the charts are finished HTML and go in unchanged.
std::string Group(const std::string& title, const std::string& charts) {
    return "<h3>" + Escape(title) + "</h3>\n<div class=\"charts\">\n" + charts + "</div>\n";
}

// --- RGB gamma and Y tone mapping ------------------------------------------------------------------------

std::string GammaChart(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                       const OJson& where) {
    // Lays up to three curves over each other: a grey identity line, the scene's tone curve where
    // there is one, and the table the record holds. The last two both divide their input position
    // by 8191, so they can be compared point by point.
    const char* caption = "RGB gamma curve";
    RecordView r(out, cp, "rgbpp");
    if (!r.present()) return NullRecord("gamma", caption, "rgbpp", where);
    OJson fields = OJson::object();
    const std::vector<double> lut = r.Values("gamma.lut", fields);
    Chart chart(520, 340, Axis{"input (normalised, gamma_x_axis / 8191)", 0, 1},
                Axis{"output (13-bit code)", 0, 8191});
    Series identity{{0, 1}, {0, 8191}, "#cccccc", "identity", true, false};
    chart.Line(identity);
    // Stays null in the chart data when the scene's curve is not drawn.
    OJson tone = nullptr;
    std::string note;
    const tone_curves* tc = rt.tone_curves;
    // The size limits protect the arithmetic below: a size of 0 would divide by zero, and one
    // above 8192 would give a step of 0 and put all samples at the same input.
    if (tc != nullptr && tc->gamma_lut != nullptr && tc->gamma_lut_size > 0 && tc->gamma_lut_size <= 8192) {
        // The engine reads sample k at input k x (8192 / n) and scales the curve so its last sample is 8191.
        const int n = tc->gamma_lut_size;
        // Whole-number division: 256 samples give a step of 32, and 1000 samples give 8, so that
        // curve ends at 999 x 8 = 7992 rather than near 8191.
        const unsigned step = 8192u / static_cast<unsigned>(n);
        const double last = tc->gamma_lut[n - 1];
        Series s;
        s.colour = kOrange;
        s.name = "scene tone curve (scaled)";
        s.dots = n <= 64;
        tone = OJson::array();
        for (int k = 0; k < n; ++k) {
            s.x.push_back(static_cast<double>(k) * step / 8191.0);
            // With a last sample of 1.0, a sample of 0.5 is drawn at 4095.5. A curve whose last
            // sample is 0 cannot be scaled and is drawn flat at 0.
            s.y.push_back(last != 0.0 ? tc->gamma_lut[k] * 8191.0 / last : 0.0);
            tone.push_back(FloatToJson(tc->gamma_lut[k]));
        }
        chart.Line(s);
        note = "The scene's tone curve: " + std::to_string(n) + " samples, sample k at input k &times; " +
               std::to_string(step) + " / 8191, scaled so its last sample is 8191 as the engine scales it.";
    } else {
        note = "The scene gives no tone curve at this step: the curve is the built-in default.";
    }
    // Has to follow the choice above because it replaces either note. A scene curve that was added
    // to the chart stays there and in the data.
    if (rt.linear_gamma) note = "linear_gamma is set: the curve is the identity over gamma_x_axis.";
    Series s;
    s.colour = kBlue;
    s.name = "gamma.lut";
    OJson x = OJson::array();
    // The table's index is also used on gamma_x_axis, so the axis must have at least as many
    // entries as the field.
    for (size_t i = 0; i < lut.size(); ++i) {
        s.x.push_back(gamma_x_axis[i] / 8191.0);
        s.y.push_back(lut[i]);
        x.push_back(gamma_x_axis[i]);
    }
    chart.Line(s);
    OJson d = Data(where, r, fields);
    d["x"] = x;
    d["tone_curve"] = tone;
    return Figure("gamma", caption, chart.Render(), d, note);
}

// Entry i stands at input 32 x i, so entry 10 is drawn at 320. The identity line ends at 8160,
// which is 255 x 32, the position of entry 255.
std::string ToneMapChart(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    const char* caption = "Y tone-mapping curve";
    RecordView r(out, cp, "yuvp2");
    if (!r.present()) return NullRecord("ytm", caption, "yuvp2", where);
    OJson fields = OJson::object();
    const std::vector<double> entries = r.Values("ytm.entries", fields);
    Chart chart(440, 340, Axis{"input Y (13-bit code, entry x 32)", 0, 8192},
                Axis{"output Y (13-bit code)", 0, 8191});
    chart.Line(Series{{0, 8160}, {0, 8160}, "#cccccc", "identity", true, false});
    Series s;
    s.colour = kPurple;
    s.name = "ytm.entries";
    for (size_t i = 0; i < entries.size(); ++i) {
        s.x.push_back(32.0 * i);
        s.y.push_back(entries[i]);
    }
    chart.Line(s);
    return Figure("ytm", caption, chart.Render(), Data(where, r, fields));
}

// --- Statistics grids ----------------------------------------------------------------------------------

struct GridValues {
    double w = 0, h = 0, bw = 0, bh = 0, x = 0, y = 0;
};

// Block sizes are held as powers of two: a block_width_log2 of 4 gives blocks 16 pixels wide. The
// chart data keeps the stored exponent, while the returned values are in pixels.
GridValues ReadGrid(const RecordView& r, OJson& fields) {
    GridValues g;
    g.w = r.Value("grid_width", fields);
    g.h = r.Value("grid_height", fields);
    g.bw = std::ldexp(1.0, static_cast<int>(r.Value("block_width_log2", fields)));
    g.bh = std::ldexp(1.0, static_cast<int>(r.Value("block_height_log2", fields)));
    g.x = r.Value("x_start", fields);
    g.y = r.Value("y_start", fields);
    return g;
}

// Each grid is drawn over the same output frame, one chart per unit. A missing record puts a box
// in the place of its own chart only, and the loop goes on with the next unit. The focus rectangle
// is worked out once beforehand, because it depends on the AWB grid and is shown on every chart
// drawn.
std::string StatisticsCharts(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                             const OJson& where) {
    struct Unit {
        const char* slot;
        const char* name;
        const char* colour;
    };
    const Unit units[] = {{"af", "AF statistics grid", kRed},
                          {"awb", "AWB statistics grid", kBlue},
                          {"ae", "AE statistics grid", kGreen},
                          {"awb_fr", "AWB filter-response grid", kPurple}};
    // Without a resolution the frame counts as 0 x 0: its outline is left out and the axes follow
    // the grid alone.
    const double fw = rt.resolution != nullptr ? rt.resolution->output_width : 0.0;
    const double fh = rt.resolution != nullptr ? rt.resolution->output_height : 0.0;

    // The focus rectangle (0..8191) as the AF planner places it: onto the area the AWB grid covers, from (10,
    // 2).
    OJson focus = nullptr;
    double fl = 0, ft = 0, fr = 0, fb = 0;
    RecordView awb(out, cp, "awb");
    if (rt.focus_rect != nullptr && awb.present()) {
        // The AWB fields read for the mapping go into a throwaway object, so that they do not turn
        // up in the data of another unit's chart.
        OJson ignored = OJson::object();
        const GridValues a = ReadGrid(awb, ignored);
        const double cw = a.w * a.bw;
        const double ch = a.h * a.bh;
        // For an AWB grid of 80 blocks of 32 pixels, cw is 2560. A left edge of 4096 then gives
        // 4096 x 2560 / 8191 = 1280.16, cut to 1280, and lands at x = 1290 after the offset of 10.
        fl = 10 + std::trunc(rt.focus_rect->left * cw / 8191);
        fr = 10 + std::trunc(rt.focus_rect->right * cw / 8191);
        ft = 2 + std::trunc(rt.focus_rect->top * ch / 8191);
        fb = 2 + std::trunc(rt.focus_rect->bottom * ch / 8191);
        // A non-null value also serves as the sign that the four edges are valid; the drawing and
        // the closing note below depend on it.
        focus = OJson{rt.focus_rect->left, rt.focus_rect->top, rt.focus_rect->right, rt.focus_rect->bottom};
    }

    std::string charts;
    for (const Unit& u : units) {
        RecordView r(out, cp, u.slot);
        if (!r.present()) {
            charts += NullRecord(std::string("grid_") + u.slot, u.name, u.slot, where);
            continue;
        }
        OJson fields = OJson::object();
        const GridValues g = ReadGrid(r, fields);
        // Covers both the frame and the grid, so that a grid reaching past the frame stays in
        // view: a grid from x = 10 with 80 blocks of 32 pixels ends at 2570 and widens the axis of
        // a 1920 pixel frame to 2570.
        const double w = std::max(fw, g.x + g.w * g.bw);
        const double h = std::max(fh, g.y + g.h * g.bh);
        const int width = 300;
        // The height follows the shape of the area: 1920 x 1080 gives 70 + 222 x 0.5625 = 194.9,
        // rounded to 195. The lower limit of 1 on w avoids a division by zero, and the chart's
        // height is capped at 420.
        const int height = static_cast<int>(std::lround(26 + 44 + (width - 62 - 16) * h / std::max(1.0, w)));
        Chart chart(width, std::min(height, 420), Axis{"x (pixels)", 0, w}, Axis{"y (pixels)", 0, h, true});
        if (fw > 0 && fh > 0) chart.Rect(0, 0, fw, fh, "#444", "#f7f7f7", false, "");
        chart.Grid(g.x, g.y, static_cast<int>(g.w), static_cast<int>(g.h), g.bw, g.bh, u.colour, "");
        if (!focus.is_null()) chart.Rect(fl, ft, fr, fb, "#000", "none", true, "focus rectangle");
        char note[200];
        std::snprintf(
            note, sizeof(note),
            "%d &times; %d blocks of %d &times; %d px from (%d, %d), covering %d &times; %d px of the "
            "%d &times; %d output frame.",
            static_cast<int>(g.w), static_cast<int>(g.h), static_cast<int>(g.bw), static_cast<int>(g.bh),
            static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.w * g.bw),
            static_cast<int>(g.h * g.bh), static_cast<int>(fw), static_cast<int>(fh));
        OJson d = Data(where, r, fields);
        d["frame"] = OJson{fw, fh};
        d["focus_rect"] = focus;
        charts += Figure(std::string("grid_") + u.slot, u.name, chart.Render(), d, note);
    }
    std::string text = charts;
    if (!focus.is_null())
        text +=
            "<div class=\"note wide\">The dashed rectangle is the focus rectangle (" + Escape(focus.dump()) +
            " on 0..8191) mapped onto the area of the AWB grid, as the AF grid planner places it.</div>\n";
    return text;
}

// --- Lens shading and optical-black grid ---------------------------------------------------------------

std::string ShadingCharts(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    // Draws four gain maps, one per table. The geometry fields are read once and copied into the
    // data of each map, so every chart's JSON can be understood without the others.
    RecordView r(out, cp, "shd");
    if (!r.present()) return NullRecord("shading", "Lens-shading tables", "shd", where);
    OJson geometry = OJson::object();
    const double enable = r.Value("enable", geometry);
    const int precision = static_cast<int>(r.Value("gain_precision", geometry));
    const int tw = static_cast<int>(r.Value("table_width", geometry));
    const int th = static_cast<int>(r.Value("table_height", geometry));
    const int bwl = static_cast<int>(r.Value("block_width_log2", geometry));
    const int bhl = static_cast<int>(r.Value("block_height_log2", geometry));
    // The exponents are limited to 0 to 15 so that the shift stays defined for any stored value;
    // an exponent of 6 gives cells of 64 pixels.
    const int bw = 1 << std::min(std::max(bwl, 0), 15);
    const int bh = 1 << std::min(std::max(bhl, 0), 15);
    // Precision 0, 1 and 2 leave 10, 9 and 8 fractional bits. A stored 512 therefore means a gain
    // of 1 + 512 / 1024 = 1.5 at precision 0, and 1 + 512 / 256 = 3 at precision 2.
    const int fraction = 10 - std::min(std::max(precision, 0), 2);
    // Only the part of each table in use is read. Negative sizes count as 0, because converting
    // them to size_t directly would give a huge count.
    const size_t cells = static_cast<size_t>(std::max(tw, 0)) * static_cast<size_t>(std::max(th, 0));
    const char* names[4] = {"tables[0]", "tables[1]", "tables[2]", "tables[3]"};

    std::vector<std::vector<double>> gains(4);
    std::vector<OJson> fields(4, geometry);
    // The largest gain is taken over all four tables before any is drawn, so the maps share one
    // range from 1.0 to hi and can be compared with each other.
    double hi = 1.0;
    for (int k = 0; k < 4; ++k) {
        const std::vector<double> raw = r.Values(names[k], fields[k], cells);
        for (double v : raw) gains[k].push_back(1.0 + v / std::ldexp(1.0, fraction));
        for (double g : gains[k]) hi = std::max(hi, g);
    }
    std::vector<double> xe;
    std::vector<double> ye;
    // Cell edges, not centres: tw columns need tw + 1 of them, hence the inclusive bound.
    for (int c = 0; c <= tw; ++c) xe.push_back(static_cast<double>(c) * bw);
    for (int row = 0; row <= th; ++row) ye.push_back(static_cast<double>(row) * bh);
    std::string charts;
    for (int k = 0; k < 4; ++k) {
        const double w = std::max(1.0, static_cast<double>(tw) * bw);
        const double h = std::max(1.0, static_cast<double>(th) * bh);
        const int width = 300;
        const int height = std::min(380, static_cast<int>(std::lround(70 + (width - 62 - 84) * h / w)));
        Chart chart(width, height, Axis{"x (pixels)", 0, w}, Axis{"y (pixels)", 0, h, true}, true);
        chart.HeatMap(xe, ye, gains[k], 1.0, hi, "gain");
        charts +=
            Figure("shading",
                   "Lens shading, table " + std::to_string(k) + " (Bayer channel " + std::to_string(k) + ")",
                   chart.Render(), Data(where, r, fields[k]));
    }
    char note[300];
    std::snprintf(
        note, sizeof(note),
        "enable %d; %d &times; %d cells of %d &times; %d px (covering %d &times; %d px); gain_precision %d: "
        "entries are (gain &minus; 1) with %d fractional bits, gains up to %s; largest gain here %.3f.",
        static_cast<int>(enable), tw, th, bw, bh, tw * bw, th * bh, precision, fraction,
        precision == 0   ? "4.0"
        : precision == 1 ? "8.0"
                         : "above 8.0",
        hi);
    return charts + "<div class=\"note wide\">" + std::string(note) + "</div>\n";
}

// The grid starts at the frame's origin and its cells are square, so one cell size serves both
// directions: 60 cells of 32 pixels cover 1920. The grid is drawn after the output frame and
// half-transparent, so the frame's outline shows through it.
std::string ObGridChart(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                        const OJson& where) {
    const char* caption = "Optical-black grid";
    RecordView r(out, cp, "obgrid");
    if (!r.present()) return NullRecord("obgrid", caption, "obgrid", where);
    OJson fields = OJson::object();
    const double cell = r.Value("cell_size", fields);
    const double gw = r.Value("grid_width", fields);
    const double gh = r.Value("grid_height", fields);
    const double fw = rt.resolution != nullptr ? rt.resolution->output_width : 0.0;
    const double fh = rt.resolution != nullptr ? rt.resolution->output_height : 0.0;
    // The 1.0 keeps the area from being empty when there is neither a resolution nor a grid, which
    // would make the height below divide by zero.
    const double w = std::max({fw, gw * cell, 1.0});
    const double h = std::max({fh, gh * cell, 1.0});
    const int width = 300;
    Chart chart(width, std::min(380, static_cast<int>(std::lround(70 + (width - 78) * h / w))),
                Axis{"x (pixels)", 0, w}, Axis{"y (pixels)", 0, h, true});
    if (fw > 0 && fh > 0) chart.Rect(0, 0, fw, fh, "#444", "#f7f7f7", false, "");
    chart.Rect(0, 0, gw * cell, gh * cell, "#555", "rgba(31,119,180,0.15)", false, "");
    char note[200];
    std::snprintf(note, sizeof(note), "%d &times; %d cells of %d px (covering %d &times; %d px).",
                  static_cast<int>(gw), static_cast<int>(gh), static_cast<int>(cell),
                  static_cast<int>(gw * cell), static_cast<int>(gh * cell));
    return Figure("obgrid", caption, chart.Render(), Data(where, r, fields), note);
}

// --- Total colour correction ---------------------------------------------------------------------------

std::string TccCharts(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    // Both charts come from the same record, so one box stands for the two when it is absent. Each
    // block below has its own fields object, so that a chart's data holds only the table it draws.
    RecordView r(out, cp, "yuvp2");
    if (!r.present()) return NullRecord("tcc", "Total colour correction", "yuvp2", where);
    std::string charts;
    {
        OJson fields = OJson::object();
        const std::vector<double> gain = r.Values("tcc.gain_pcwl.entries", fields);
        // The axis leaves a tenth of space above the highest gain, so a peak of 1000 gives a top
        // of 1100. The lower limit of 1 keeps the axis usable when all gains are 0.
        Chart chart(
            440, 320, Axis{"chroma amplitude (entry of gain_pcwl)", 0, static_cast<double>(gain.size() - 1)},
            Axis{"chroma gain (code)", 0, std::max(1.0, *std::max_element(gain.begin(), gain.end()) * 1.1)});
        Series s;
        s.colour = kBlue;
        s.name = "tcc.gain_pcwl.entries";
        for (size_t i = 0; i < gain.size(); ++i) {
            s.x.push_back(static_cast<double>(i));
            s.y.push_back(gain[i]);
        }
        chart.Line(s);
        charts += Figure("tcc_gain", "TCC chroma gain curve", chart.Render(), Data(where, r, fields),
                         "258 entries, limited to 4095 after the saturation controls.");
    }
    {
        // Sector wheel: sector k of the chroma plane is drawn as the unit vector at its centre angle and the
        // vector its matrix [[a, b], [c, d]] (1024 = 1.0) maps it to.
        OJson fields = OJson::object();
        const std::vector<double> m = r.Values("tcc.macc_table.entries", fields);
        const double size = 380;
        // The wheel is centred at (190, 190) and a length of 1.0 is 95 pixels. SVG's y grows
        // downwards, so the V part is subtracted from the centre wherever a point is placed.
        const double c = size / 2;
        const double unit = 95;
        std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"380\" height=\"400\" viewBox=\"0 0 380 400\">";
        svg += "<rect width=\"380\" height=\"400\" fill=\"#fff\"/>";
        for (double ring : {0.5, 1.0, 1.5}) {
            char t[200];
            std::snprintf(t, sizeof(t),
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"%s\"/>"
                          "<text x=\"%.1f\" y=\"%.1f\" fill=\"#999\">%s</text>",
                          c, c, ring * unit, ring == 1.0 ? "#999" : "#e3e3e3", c + 3, c - ring * unit - 2,
                          Num(ring).c_str());
            svg += t;
        }
        svg += "<path d=\"M10 190H370M190 10V370\" stroke=\"#ccc\"/>";
        svg += "<text x=\"372\" y=\"186\" text-anchor=\"end\" class=\"axis\">U</text>";
        svg += "<text x=\"196\" y=\"22\" class=\"axis\">V</text>";
        // Each sector takes four entries in a row, sector 3 those from 12 to 15. The second
        // condition stops before a sector whose four entries are not all there.
        for (int k = 0; k < 16 && 4 * k + 3 < static_cast<int>(m.size()); ++k) {
            const double pi = std::acos(-1.0);
            const double edge = k * pi / 8;
            // Sectors are 22.5 degrees wide, so sector 0 has its centre at 11.25 degrees and its
            // unit vector is (0.981, 0.195). A matrix [[2048, 0], [0, 1024]] doubles the U part
            // and maps it to (1.962, 0.195).
            const double angle = (k + 0.5) * pi / 8;
            const double u = std::cos(angle);
            const double v = std::sin(angle);
            const double a = m[4 * k] / 1024, b = m[4 * k + 1] / 1024, cc = m[4 * k + 2] / 1024,
                         d = m[4 * k + 3] / 1024;
            const double mu = a * u + b * v;
            const double mv = cc * u + d * v;
            // Compares the stored codes, where 1024 is exactly 1.0, so even a difference of one
            // code shows the sector as changed.
            const bool identity =
                m[4 * k] == 1024 && m[4 * k + 1] == 0 && m[4 * k + 2] == 0 && m[4 * k + 3] == 1024;
            // Has to hold the whole markup of a sector: snprintf cuts off what does not fit, which
            // would leave an element open in the SVG. Longer markup needs a larger buffer.
            char t[700];
            std::snprintf(
                t, sizeof(t),
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eee\"/>"
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#bbb\" stroke-dasharray=\"3 "
                "3\"/>"
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2.5\">"
                "<title>sector %d: [[%d, %d], [%d, %d]] maps (%.3f, %.3f) to (%.3f, %.3f)</title></line>"
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"/>"
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#666\">%d</text>",
                c, c, c + 1.75 * unit * std::cos(edge), c - 1.75 * unit * std::sin(edge), c, c, c + unit * u,
                c - unit * v, c, c, c + unit * mu, c - unit * mv, identity ? kGrey : kRed, k,
                static_cast<int>(m[4 * k]), static_cast<int>(m[4 * k + 1]), static_cast<int>(m[4 * k + 2]),
                static_cast<int>(m[4 * k + 3]), u, v, mu, mv, c + unit * mu, c - unit * mv,
                identity ? kGrey : kRed, c + 1.88 * unit * u, c - 1.88 * unit * v + 4, k);
            svg += t;
        }
        svg +=
            "<text x=\"10\" y=\"392\" fill=\"#555\">dashed: unit chroma vector at the sector centre; solid: "
            "its "
            "image (1.0 = inner ring)</text></svg>";
        charts +=
            Figure("tcc_matrices", "TCC chroma matrices (16 sectors)", svg, Data(where, r, fields),
                   "Sector k is drawn from k &times; 22.5&deg; counter-clockwise from +U; grey vectors are "
                   "identity matrices, red ones change chroma. Hover a vector for its matrix.");
    }
    return charts;
}

// --- TNR3, chroma noise reduction and unsharp filter ---------------------------------------------------

std::string Tnr3Chart(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    const char* caption = "TNR3 sigma curves";
    RecordView r(out, cp, "tnr3");
    if (!r.present()) return NullRecord("tnr3", caption, "tnr3", where);
    OJson fields = OJson::object();
    const std::vector<double> knee = r.Values("knee_y", fields);
    const std::vector<double> sy = r.Values("sigma_y", fields);
    const std::vector<double> su = r.Values("sigma_u", fields);
    const std::vector<double> sv = r.Values("sigma_v", fields);
    // One top for all three planes puts them on the same scale; starting at 1 keeps the axis
    // usable when every sigma is 0.
    double top = 1;
    for (const auto* s : {&sy, &su, &sv}) top = std::max(top, *std::max_element(s->begin(), s->end()));
    Chart chart(460, 320, Axis{"luma (11-bit code)", 0, 2047}, Axis{"sigma (11-bit code)", 0, top * 1.15});
    // Each sigma field is paired with these four positions by index, so it has to supply four
    // values in this order. Knees at 400 and 1200 give the positions 0, 400, 1200 and 2047.
    const std::vector<double> x = {0, knee[0], knee[1], 2047};
    chart.VLine(knee[0], kGrey, "knee 0 = " + Num(knee[0]));
    chart.VLine(knee[1], kGrey, "knee 1 = " + Num(knee[1]));
    chart.Line(Series{x, sy, "#333333", "Y", false, true});
    chart.Line(Series{x, su, kBlue, "U", false, true});
    chart.Line(Series{x, sv, kRed, "V", true, true});
    return Figure("tnr3", caption, chart.Render(), Data(where, r, fields),
                  "Sigma of each plane at luma 0, at the two knees and at 2047.");
}

std::string ChnrChart(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    const char* caption = "Chroma noise-reduction filter taps";
    RecordView c0(out, cp, "yuvp1_c0");
    RecordView b0(out, cp, "yuvp1_b0");
    // The c0 record is preferred and b0 is used only when c0 is absent. The field names read below
    // are the same for both, and the chart data names the slot that was used.
    const RecordView& r = c0.present() ? c0 : b0;
    if (!r.present())
        return Absent("chnr", caption, "no yuvp1_c0 or yuvp1_b0 record at this step (null slots)");
    OJson fields = OJson::object();
    const double centre = r.Value("chnr.fir_centre", fields);
    const double tap1 = r.Value("chnr.fir_tap1", fields);
    const double tap2 = r.Value("chnr.fir_tap2", fields);
    // The axis reaches at least 34, a little over the full weight of 32, and grows with a larger
    // centre: a centre of 40 gives 44.
    Chart chart(340, 260, Axis{"tap position (pixels)", -2.6, 2.6},
                Axis{"weight (of 32)", 0, std::max(34.0, centre + 4)});
    // Three stored weights make five taps, the outer ones mirrored. A centre of 12 with taps of 6
    // and 4 adds up to 12 + 2 x 6 + 2 x 4 = 32.
    chart.Stems({-2, -1, 0, 1, 2}, {tap2, tap1, centre, tap1, tap2}, kGreen, "");
    return Figure("chnr", caption, chart.Render(), Data(where, r, fields),
                  "Symmetric 5-tap filter (fir_tap2, fir_tap1, fir_centre, fir_tap1, fir_tap2); sum " +
                      Num(centre + 2 * tap1 + 2 * tap2) + ".");
}

std::string UnsharpChart(const zel_output& out, const xo_cp_output& cp, const OJson& where) {
    const char* caption = "Unsharp kernel weights";
    RecordView r(out, cp, "yuvp1_c0");
    if (!r.present())
        return Absent("unsharp", caption,
                      "no yuvp1_c0 record at this step (the B0 pipe has no image enhancement filter)");
    OJson fields = OJson::object();
    const char* names[6] = {"iefd.tuned_39", "iefd.tuned_40", "iefd.tuned_41",
                            "iefd.tuned_42", "iefd.tuned_43", "iefd.tuned_44"};
    // How often each weight occurs in the kernel; the counts add up to 25, the number of cells in
    // a 5 x 5 kernel. Weights 56, 20, 10, 5, 5, 5 give 56 + 80 + 40 + 20 + 40 + 20 = 256, which is
    // unity. The order must match that of the names above.
    const double counts[6] = {1, 4, 4, 4, 8, 4};
    std::vector<double> w;
    double sum = 0;
    for (int i = 0; i < 6; ++i) {
        w.push_back(r.Value(names[i], fields));
        sum += w.back() * counts[i];
    }
    Chart chart(360, 260, Axis{"weight w0 .. w5", -0.6, 5.6},
                Axis{"value", 0, std::max(16.0, *std::max_element(w.begin(), w.end()) * 1.15)});
    chart.Stems({0, 1, 2, 3, 4, 5}, w, kOrange, "");
    return Figure(
        "unsharp", caption, chart.Render(), Data(where, r, fields),
        "w0 is the centre, counted once; w1, w2, w3 and w5 count four times, w4 eight times. Weighted "
        "sum " +
            Num(sum) + " (256 = unity).");
}

// --- Static defects ------------------------------------------------------------------------------------

struct Defect {
    int x = 0;
    int y = 0;
    // Five bits, one per neighbour: bit 0 right, bit 1 left, bit 2 upper-right, bit 3 up, bit 4
    // upper-left.
    int pattern = 0;
    bool all_bad = false;
    bool far = false;
    bool odd = false;
};

// The defects of one table: half-rows advance by `row_delta`; the filler entry only advances.
void DecodeDefects(const std::vector<double>& words, bool odd, std::vector<Defect>& out) {
    // Counts the rows of this table only. An image row is twice this number, plus one in the
    // odd-row table, which is why it is called half.
    long half = 0;
    for (double v : words) {
        const uint32_t w = static_cast<uint32_t>(v);
        // Must come before the filler test, because the filler's own advance of 15 half-rows
        // counts towards the entries after it.
        half += (w >> 20) & 15;
        if (w == 0xF007A0u) continue;
        Defect d;
        // As an example, 0x203203 as the first word advances by 2 half-rows and holds column 100
        // and pattern 3 with both flags clear. It decodes to (100, 4) in the even-row table and to
        // (100, 5) in the odd-row table.
        d.pattern = static_cast<int>(w & 31);
        d.all_bad = (w >> 5) & 1;
        d.far = (w >> 6) & 1;
        d.x = static_cast<int>((w >> 7) & 8191);
        d.y = static_cast<int>(2 * half + (odd ? 1 : 0));
        d.odd = odd;
        out.push_back(d);
    }
}

// The neighbour pattern as a 2 x 3 glyph: upper-left, up, upper-right over left, the defect, right.
std::string PatternGlyph(int p) {
    // A set bit gives a filled square. Pattern 9 has bits 0 and 3 set, so the squares for right
    // and up are filled.
    auto cell = [&](int bit) { return (p >> bit) & 1 ? "&#9632;" : "&#9633;"; };
    return std::string("<span style=\"font-family:monospace;line-height:1\">") + cell(4) + cell(3) + cell(2) +
           "<br>" + cell(1) + "&#9673;" + cell(0) + "</span>";
}

std::string DefectCharts(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                         const OJson& where) {
    const char* caption = "Static defect map";
    RecordView r(out, cp, "dpc");
    if (!r.present()) return NullRecord("dpc", caption, "dpc", where);
    OJson fields = OJson::object();
    const double threshold = r.Value("dpc_grad_threshold", fields);
    // The stored counts limit how much of each table is read. A negative count is taken as 0
    // before the conversion to size_t, and Values further limits it to the field's length.
    const size_t n_gr = static_cast<size_t>(std::max(0.0, r.Value("dpc_num_of_dp_gr", fields)));
    const size_t n_bg = static_cast<size_t>(std::max(0.0, r.Value("dpc_num_of_dp_bg", fields)));
    std::vector<Defect> defects;
    // Both tables go into one list, all even-row defects first, so the list is not in image row
    // order as a whole.
    DecodeDefects(r.Values("dpc_lut_gr_elems", fields, n_gr), false, defects);
    DecodeDefects(r.Values("dpc_lut_bg_elems", fields, n_bg), true, defects);

    // Defect positions are set against the input size, unlike the grids, which use the output
    // size. The area then grows to take in every defect: one at column 4000 widens a 3840 pixel
    // window to 4001.
    double w = rt.resolution != nullptr ? rt.resolution->input_width : 0.0;
    double h = rt.resolution != nullptr ? rt.resolution->input_height : 0.0;
    for (const Defect& d : defects) {
        w = std::max(w, d.x + 1.0);
        h = std::max(h, d.y + 1.0);
    }
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    const int width = 440;
    Chart chart(width, std::min(420, static_cast<int>(std::lround(70 + (width - 78) * h / w))),
                Axis{"image column (pixels)", 0, w}, Axis{"image row (pixels)", 0, h, true});
    chart.Rect(0, 0, w, h, "#444", "#fafafa", false, "");
    // Indexed by the number of set bits in the pattern. The loop below counts five bits, so the
    // index runs from 0 to 5; pattern 19 has three bits set and takes the fourth colour.
    const char* colours[6] = {"#2ca02c", "#8cb33a", "#e6b800", "#f08c1a", "#e6550d", "#d62728"};
    for (const Defect& d : defects) {
        int bad = 0;
        for (int b = 0; b < 5; ++b) bad += (d.pattern >> b) & 1;
        char title[160];
        std::snprintf(title, sizeof(title), "(%d, %d), %s table: neighbour pattern %d (%d defective)%s%s",
                      d.x, d.y, d.odd ? "odd-row" : "even-row", d.pattern, bad, d.all_bad ? ", all bad" : "",
                      d.far ? ", far neighbours" : "");
        chart.Marker(d.x, d.y, colours[bad], title, "", 4);
    }
    std::string note = "gradient threshold " + Num(threshold) + "; " + std::to_string(n_gr) +
                       " entries in the even-row table, " + std::to_string(n_bg) + " in the odd-row table (" +
                       std::to_string(defects.size()) +
                       " defects with fillers removed), over the image window. Colour: defective or outside "
                       "neighbours, from none (green) to five (red).";
    std::string html = Figure("dpc", caption, chart.Render(), Data(where, r, fields), note);
    // Without defects the figure stands alone. Otherwise a table lists the first ones in decoding
    // order.
    if (!defects.empty()) {
        std::string table =
            "<div><table><tr><th>table</th><th>x</th><th>y</th><th>pattern</th><th>bits</th>"
            "<th>far</th><th>all bad</th></tr>";
        // At most 24 rows are written, and the rest is given as a number: 30 defects show 24 rows
        // and the line "and 6 more".
        const size_t shown = std::min<size_t>(defects.size(), 24);
        for (size_t i = 0; i < shown; ++i) {
            const Defect& d = defects[i];
            char bits[8];
            // Writes the highest bit first, in the reading order of the glyph, so pattern 9
            // becomes 01001. Five digits and the end mark fit in the eight bytes.
            std::snprintf(bits, sizeof(bits), "%d%d%d%d%d", (d.pattern >> 4) & 1, (d.pattern >> 3) & 1,
                          (d.pattern >> 2) & 1, (d.pattern >> 1) & 1, d.pattern & 1);
            table += "<tr><td>" + std::string(d.odd ? "odd" : "even") + "</td><td>" + std::to_string(d.x) +
                     "</td><td>" + std::to_string(d.y) + "</td><td style=\"text-align:center\">" +
                     PatternGlyph(d.pattern) + "</td><td>" + bits + "</td><td>" + (d.far ? "1" : "0") +
                     "</td><td>" + (d.all_bad ? "1" : "0") + "</td></tr>";
        }
        table += "</table>";
        if (shown < defects.size())
            table += "<div class=\"note\">and " + std::to_string(defects.size() - shown) + " more</div>";
        html += table +
                "<div class=\"note\">Pattern: upper-left, up, upper-right over left, the defect, right "
                "(&#9632; defective or outside).</div></div>\n";
    }
    return html;
}

}  // namespace

// Each chart function returns either a figure or a box that says why there is none, so every step
// shows the same groups in the same order, whatever records are null. The where object is passed
// on to all of them, for the chart data and for the reasons of absent records.
std::string RecordCharts(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                         const OJson& where) {
    std::string html;
    html += Group("Gamma and tone mapping", GammaChart(rt, out, cp, where) + ToneMapChart(out, cp, where));
    html += Group("Statistics grids over the output frame", StatisticsCharts(rt, out, cp, where));
    html += Group("Lens shading and optical-black grid",
                  ShadingCharts(out, cp, where) + ObGridChart(rt, out, cp, where));
    html += Group("Total colour correction", TccCharts(out, cp, where));
    html += Group("Noise reduction and sharpening",
                  Tnr3Chart(out, cp, where) + ChnrChart(out, cp, where) + UnsharpChart(out, cp, where));
    html += Group("Defect pixel correction", DefectCharts(rt, out, cp, where));
    return html;
}

}  // namespace report
}  // namespace velmozel::workbench
