// SPDX-License-Identifier: Apache-2.0
#include "report/report_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmozel::workbench {
namespace report {

namespace {

// Builds charts as SVG text. A Chart holds two axis ranges and a pixel frame, and X and Y turn
// data values into pixel positions for its drawing calls. Those calls append finished markup to
// body_ and entries to legend_, so the order of calls is the order of painting, and later shapes
// cover earlier ones. HeatMap also fills colour_bar_. Render changes nothing in the chart; it
// wraps the collected pieces with frame, grid, tick labels and legend.
constexpr int kLevels = 48;  // colour levels of a heat map

std::string F(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", v);
    return text;
}

// Non-finite input gives 0, plus infinity included, so callers can safely turn the result into an
// index.
double Clamp01(double t) {
    return std::isfinite(t) ? std::min(1.0, std::max(0.0, t)) : 0.0;
}

// The colour at `t` (0 to 1) along five evenly spaced control points.
std::string ScaleColour(const double (&stops)[5][3], double t) {
    const double x = Clamp01(t) * 4.0;
    // The cap at 3 keeps stops[i + 1] inside the table: t = 1 gives x = 4, i = 3 and f = 1, which
    // is exactly the last stop. For t = 0.6, x is 2.4, so the colour lies 0.4 of the way from stop
    // 2 to stop 3.
    const int i = std::min(3, static_cast<int>(x));
    const double f = x - i;
    char text[16];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x",
                  static_cast<int>(std::lround(stops[i][0] + f * (stops[i + 1][0] - stops[i][0]))),
                  static_cast<int>(std::lround(stops[i][1] + f * (stops[i + 1][1] - stops[i][1]))),
                  static_cast<int>(std::lround(stops[i][2] + f * (stops[i + 1][2] - stops[i][2]))));
    return text;
}

}  // namespace

// Covers element text and double-quoted attributes. The single quote passes unchanged, so the
// result does not belong in a single-quoted attribute.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Num(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    // Whole numbers print in full, where four significant digits would turn 123456 into 1.235e+05.
    // The bound also keeps the cast within the range of long long.
    if (v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(static_cast<long long>(v));
    char text[32];
    std::snprintf(text, sizeof(text), "%.4g", v);
    return text;
}

std::string HeatColour(double t) {
    // Control points of a perceptually even scale, dark to light.
    static const double kStops[5][3] = {
        {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    return ScaleColour(kStops, t);
}

// The near-white middle stop sits at t = 0.5, so a heat map shows zero as neutral only when its lo
// and hi lie equally far on either side of zero.
std::string DivergingColour(double t) {
    static const double kStops[5][3] = {
        {59, 76, 192}, {141, 176, 254}, {247, 247, 247}, {244, 154, 123}, {180, 4, 38}};
    return ScaleColour(kStops, t);
}

// Picks a round step no smaller than (hi - lo) / target, so target, which must be positive, is a
// rough upper limit on the intervals. For 0 to 1023 and target 5, raw is 204.6 and mag 100; the
// factors 1 and 2 are too small, 2.5 gives 250, and the ticks are 0, 250, 500, 750 and 1000.
std::vector<double> Ticks(double lo, double hi, int target) {
    std::vector<double> ticks;
    // Written as a negated comparison so that NaN also ends here, along with empty and reversed
    // ranges.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
        ticks.push_back(lo);
        return ticks;
    }
    const double raw = (hi - lo) / target;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * mag;
        if (step >= raw) break;
    }
    // The small tolerances keep an end tick that rounding has pushed just past a limit. A sum that
    // should be zero but carries rounding residue is set to 0, or its label would read like 1e-17.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

Chart::Chart(int width, int height, Axis x, Axis y, bool colour_bar)
    : width_(width), height_(height), x_(std::move(x)), y_(std::move(y)) {
    // Makes room for the colour bar: HeatMap starts it 14 pixels right of the plot and its labels
    // 32 pixels right.
    if (colour_bar) right_ = 84;
    // An empty or reversed range becomes one unit long, since X and Y divide by its length.
    if (!(x_.hi > x_.lo)) x_.hi = x_.lo + 1.0;
    if (!(y_.hi > y_.lo)) y_.hi = y_.lo + 1.0;
}

// Maps x_.lo to the left edge of the plot and x_.hi to the right edge. Values outside the range
// are not clamped and land outside the plot.
double Chart::X(double v) const {
    return left_ + (v - x_.lo) / (x_.hi - x_.lo) * (width_ - left_ - right_);
}

// SVG y grows downwards, so the normal case flips the axis; y_.down leaves lo at the top, as for
// image rows.
double Chart::Y(double v) const {
    const double t = (v - y_.lo) / (y_.hi - y_.lo);
    return y_.down ? top_ + t * (height_ - top_ - bottom_)
                   : height_ - bottom_ - t * (height_ - top_ - bottom_);
}

// Stores the entry drawn around its own origin, with the text baseline at y = 0, for Render to
// move into place. The length kept beside it is that of the unescaped name, because an escape such
// as &amp; shows as one character.
void Chart::Legend(const std::string& colour, const std::string& name, bool dashed) {
    if (name.empty()) return;
    legend_.emplace_back("<line x1=\"0\" y1=\"-4\" x2=\"18\" y2=\"-4\" stroke=\"" + colour +
                             "\" stroke-width=\"2.5\"" + (dashed ? " stroke-dasharray=\"5 3\"" : "") +
                             "/><text x=\"23\" y=\"0\">" + Escape(name) + "</text>",
                         name.size());
}

void Chart::Line(const Series& s) {
    std::string d;
    // Points beyond the shorter of the two vectors are ignored. The command letters separate the
    // points, as in M10.0 20.0L30.0 40.0.
    for (size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
        d += (i == 0 ? "M" : "L") + F(X(s.x[i])) + " " + F(Y(s.y[i]));
    body_ += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"2\"" +
             (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
    if (s.dots) {
        for (size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            body_ += "<circle cx=\"" + F(X(s.x[i])) + "\" cy=\"" + F(Y(s.y[i])) + "\" r=\"2.5\" fill=\"" +
                     s.colour + "\"><title>" + Escape(Num(s.x[i]) + ", " + Num(s.y[i])) + "</title></circle>";
        body_ += "\n";
    }
    Legend(s.colour, s.name, s.dashed);
}

void Chart::Stems(const std::vector<double>& x, const std::vector<double>& y, const std::string& colour,
                  const std::string& name) {
    // Bars start at zero, or at the nearest end of the axis when zero is outside it: on an axis
    // from 10 to 20 they start at 10.
    const double zero = Y(std::max(y_.lo, std::min(y_.hi, 0.0)));
    // Half the bar width, kept between 4 and 18 pixels. With 600 pixels and 20 bars it is 600 /
    // 61, about 9.8, so a bar fills roughly two thirds of its 30 pixel share. The added 1 keeps
    // the divisor above zero for empty input.
    const double half = std::max(4.0, std::min(18.0, (width_ - left_ - right_) / (3.0 * x.size() + 1)));
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const double cx = X(x[i]);
        const double cy = Y(y[i]);
        // A rect needs its upper edge and a non-negative height, hence min and fabs; negative
        // values hang below the baseline, with their label above it.
        body_ += "<rect x=\"" + F(cx - half) + "\" y=\"" + F(std::min(cy, zero)) + "\" width=\"" +
                 F(2 * half) + "\" height=\"" + F(std::fabs(zero - cy)) + "\" fill=\"" + colour +
                 "\"><title>" + Escape(Num(y[i])) + "</title></rect>";
        body_ += "<text x=\"" + F(cx) + "\" y=\"" + F(std::min(cy, zero) - 4) + "\" text-anchor=\"middle\">" +
                 Escape(Num(y[i])) + "</text>\n";
    }
    Legend(colour, name, false);
}

void Chart::Rect(double x0, double y0, double x1, double y1, const std::string& stroke,
                 const std::string& fill, bool dashed, const std::string& title) {
    // Corners may come in any order, and Y usually reverses the vertical one, so the upper left
    // corner is worked out in pixels.
    const double a = std::min(X(x0), X(x1));
    const double b = std::min(Y(y0), Y(y1));
    body_ += "<rect x=\"" + F(a) + "\" y=\"" + F(b) + "\" width=\"" + F(std::fabs(X(x1) - X(x0))) +
             "\" height=\"" + F(std::fabs(Y(y1) - Y(y0))) + "\" fill=\"" + fill + "\" stroke=\"" + stroke +
             "\" stroke-width=\"2\"" + (dashed ? " stroke-dasharray=\"6 4\"" : "") + ">" +
             (title.empty() ? "" : "<title>" + Escape(title) + "</title>") + "</rect>\n";
    // The title serves as both tooltip and legend name; when empty, neither is written.
    Legend(stroke, title, dashed);
}

void Chart::Grid(double x0, double y0, int cols, int rows, double cw, double ch, const std::string& colour,
                 const std::string& name) {
    std::string d;
    // Cells need one more line than their count in each direction: 16 by 12 cells give 17 + 13
    // segments, all in one path.
    for (int c = 0; c <= cols; ++c)
        d += "M" + F(X(x0 + c * cw)) + " " + F(Y(y0)) + "V" + F(Y(y0 + rows * ch));
    for (int r = 0; r <= rows; ++r)
        d += "M" + F(X(x0)) + " " + F(Y(y0 + r * ch)) + "H" + F(X(x0 + cols * cw));
    body_ += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.6\"/>\n";
    body_ += "<rect x=\"" + F(std::min(X(x0), X(x0 + cols * cw))) + "\" y=\"" +
             F(std::min(Y(y0), Y(y0 + rows * ch))) + "\" width=\"" + F(std::fabs(X(x0 + cols * cw) - X(x0))) +
             "\" height=\"" + F(std::fabs(Y(y0 + rows * ch) - Y(y0))) + "\" fill=\"" + colour +
             "\" fill-opacity=\"0.08\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
    Legend(colour, name, false);
}

// Takes values row by row, rows * cols of them, with row 0 at y_edges.front(). Only the first and
// last edges decide the placement.
void Chart::HeatMap(const std::vector<double>& x_edges, const std::vector<double>& y_edges,
                    const std::vector<double>& values, double lo, double hi, const std::string& unit,
                    bool diverging) {
    const auto colour = [diverging](double t) { return diverging ? DivergingColour(t) : HeatColour(t); };
    if (x_edges.size() < 2 || y_edges.size() < 2) return;
    const size_t cols = x_edges.size() - 1;
    const size_t rows = y_edges.size() - 1;
    const double span = hi > lo ? hi - lo : 1.0;
    // The finite check must come before Clamp01, which would colour a NaN as the lowest value.
    // Missing and non-finite cells get -1 and stay undrawn; values outside lo to hi take the end
    // colours. The middle of the range gives 0.5 * 47 + 0.5, level 24.
    auto level = [&](size_t i) {
        return i < values.size() && std::isfinite(values[i])
                   ? static_cast<int>(Clamp01((values[i] - lo) / span) * (kLevels - 1) + 0.5)
                   : -1;
    };
    // Cells are drawn in cell units (column, row) and scaled onto the edges, which are evenly spaced; one
    // path per colour level, and runs of equal level along a row become one rectangle.
    std::vector<std::string> paths(kLevels);
    for (size_t r = 0; r < rows; ++r) {
        size_t c = 0;
        while (c < cols) {
            const int l = level(r * cols + c);
            // Levels 5 5 5 9 in row 0 become M0 0h3v1h-3z in paths[5] and M3 0h1v1h-1z in
            // paths[9].
            size_t e = c + 1;
            while (e < cols && level(r * cols + e) == l) ++e;
            if (l >= 0)
                paths[l] += "M" + std::to_string(c) + " " + std::to_string(r) + "h" + std::to_string(e - c) +
                            "v1h-" + std::to_string(e - c) + "z";
            c = e;
        }
    }
    const double sx = (X(x_edges.back()) - X(x_edges.front())) / cols;
    // Negative when the y axis points up, which makes the transform flip the rows to match.
    const double sy = (Y(y_edges.back()) - Y(y_edges.front())) / rows;
    char transform[128];
    // The scale needs more decimals than F gives, because its rounding error is multiplied by the
    // column or row number.
    std::snprintf(transform, sizeof(transform), "translate(%.2f %.2f) scale(%.4f %.4f)", X(x_edges.front()),
                  Y(y_edges.front()), sx, sy);
    body_ += std::string("<g transform=\"") + transform + "\" shape-rendering=\"crispEdges\">";
    for (int l = 0; l < kLevels; ++l) {
        if (!paths[l].empty())
            body_ += "<path fill=\"" + colour(l / double(kLevels - 1)) + "\" d=\"" + paths[l] + "\"/>";
    }
    body_ += "</g>\n";
    // Colour bar.
    const double bx = width_ - right_ + 14;
    const double top = top_;
    const double h = height_ - top_ - bottom_;
    std::string bar;
    for (int l = 0; l < kLevels; ++l) {
        // Level 0 is at the bottom whichever way the y axis runs. Each strip is half a pixel
        // taller than its share and overlaps the one below, which hides seams.
        const double y = top + h * (1.0 - (l + 1.0) / kLevels);
        bar += "<rect x=\"" + F(bx) + "\" y=\"" + F(y) + "\" width=\"12\" height=\"" + F(h / kLevels + 0.5) +
               "\" fill=\"" + colour(l / double(kLevels - 1)) + "\"/>";
    }
    for (double t : Ticks(lo, hi, 4)) {
        // Uses the same span as the cells, so ticks line up with colours. When hi equals lo, the
        // single tick sits at the bottom.
        const double y = top + h * (1.0 - (t - lo) / span);
        bar += "<line x1=\"" + F(bx + 12) + "\" x2=\"" + F(bx + 16) + "\" y1=\"" + F(y) + "\" y2=\"" + F(y) +
               "\" stroke=\"#444\"/><text x=\"" + F(bx + 18) + "\" y=\"" + F(y + 4) + "\">" + Escape(Num(t)) +
               "</text>";
    }
    bar += "<text x=\"" + F(bx) + "\" y=\"" + F(top - 8) + "\">" + Escape(unit) + "</text>";
    // Replaces the bar of an earlier heat map, whose cells remain in body_.
    colour_bar_ = bar + "\n";
}

// The attributes text goes into the tag as it stands, so it must be complete, already escaped
// name="value" pairs.
void Chart::Marker(double x, double y, const std::string& colour, const std::string& title,
                   const std::string& attributes, double radius) {
    body_ += "<circle cx=\"" + F(X(x)) + "\" cy=\"" + F(Y(y)) + "\" r=\"" + F(radius) + "\" fill=\"" +
             colour + "\" stroke=\"#fff\" stroke-width=\"1.5\"" +
             (attributes.empty() ? "" : " " + attributes) + "><title>" + Escape(title) +
             "</title></circle>\n";
}

void Chart::VLine(double x, const std::string& colour, const std::string& label) {
    body_ += "<line x1=\"" + F(X(x)) + "\" x2=\"" + F(X(x)) + "\" y1=\"" + F(top_) + "\" y2=\"" +
             F(height_ - bottom_) + "\" stroke=\"" + colour + "\" stroke-dasharray=\"3 3\"/>";
    body_ += "<text x=\"" + F(X(x) + 3) + "\" y=\"" + F(top_ + 12) + "\" fill=\"" + colour + "\">" +
             Escape(label) + "</text>\n";
}

void Chart::Label(double x, double y, const std::string& text, const std::string& colour) {
    body_ += "<text x=\"" + F(X(x)) + "\" y=\"" + F(Y(y)) + "\" fill=\"" + colour + "\">" + Escape(text) +
             "</text>\n";
}

std::string Chart::Render() const {
    const double x0 = left_;
    const double x1 = width_ - right_;
    const double y0 = top_;
    const double y1 = height_ - bottom_;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width_) +
                    "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " + std::to_string(width_) +
                    " " + std::to_string(height_) + "\">\n";
    s += "<rect x=\"" + F(x0) + "\" y=\"" + F(y0) + "\" width=\"" + F(x1 - x0) + "\" height=\"" + F(y1 - y0) +
         "\" fill=\"#fff\" stroke=\"#bbb\"/>\n";
    // Ticks and light grid lines.
    std::string grid;
    // Collected apart from the grid because the grid goes under the data and the labels are
    // written after it.
    std::string labels;
    for (double t : Ticks(x_.lo, x_.hi)) {
        const double x = X(t);
        grid += "M" + F(x) + " " + F(y0) + "V" + F(y1);
        labels += "<text x=\"" + F(x) + "\" y=\"" + F(y1 + 15) + "\" text-anchor=\"middle\">" +
                  Escape(Num(t)) + "</text>";
    }
    for (double t : Ticks(y_.lo, y_.hi, 5)) {
        const double y = Y(t);
        grid += "M" + F(x0) + " " + F(y) + "H" + F(x1);
        labels += "<text x=\"" + F(x0 - 5) + "\" y=\"" + F(y + 4) + "\" text-anchor=\"end\">" +
                  Escape(Num(t)) + "</text>";
    }
    s += "<path d=\"" + grid + "\" stroke=\"#eee\" fill=\"none\"/>\n";
    s += "<g class=\"plot\">\n" + body_ + "</g>\n";
    // The frame is drawn again without fill, since data may have covered the border of the
    // background.
    s += "<rect x=\"" + F(x0) + "\" y=\"" + F(y0) + "\" width=\"" + F(x1 - x0) + "\" height=\"" + F(y1 - y0) +
         "\" fill=\"none\" stroke=\"#888\"/>\n";
    s += labels + "\n";
    s += "<text x=\"" + F((x0 + x1) / 2) + "\" y=\"" + F(height_ - 8.0) +
         "\" text-anchor=\"middle\" class=\"axis\">" + Escape(x_.label) + "</text>\n";
    s += "<text transform=\"translate(14 " + F((y0 + y1) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" class=\"axis\">" + Escape(y_.label) + "</text>\n";
    // Legend along the top; entries that do not fit there go in rows over the top of the plot area.
    double lx = x0;
    double ly = top_ - 9;
    std::string extra;
    for (const auto& item : legend_) {
        // An estimate, as text cannot be measured here: 34 pixels for the line sample and gaps
        // plus 6.6 per byte of the name, so 10 letters take 100.
        const double w = 34 + 6.6 * static_cast<double>(item.second);
        // An entry wider than the whole row stays where it is if it is the first there; wrapping
        // it would only leave an empty row.
        if (lx + w > x1 && lx > x0) {
            lx = x0;
            // The first wrap moves ly from top_ - 9 to top_ + 6, and being below top_ is what
            // marks an entry as lying inside the plot.
            ly += 15;
        }
        const std::string g = "<g transform=\"translate(" + F(lx + (ly > top_ ? 6 : 0)) + " " +
                              F(ly + (ly > top_ ? 6 : 0)) + ")\">" + item.first + "</g>";
        (ly > top_ ? extra : s) += g;
        lx += w;
    }
    // The panel's height depends on the final row, so wrapped entries wait in extra and are
    // written after it. One wrapped row gives a height of 18, two give 33.
    if (!extra.empty())
        s += "<rect x=\"" + F(x0 + 1) + "\" y=\"" + F(y0 + 1) + "\" width=\"" + F(x1 - x0 - 2) +
             "\" height=\"" + F(ly - top_ + 12) + "\" fill=\"#fff\" fill-opacity=\"0.85\"/>" + extra;
    s += colour_bar_;
    return s + "</svg>";
}

}  // namespace report
}  // namespace velmozel::workbench
