// SPDX-License-Identifier: Apache-2.0
#pragma once

// Charts of the report as plain SVG: a plot area with labelled axes, and what can be drawn in it (lines,
// stems, rectangles, grids, heat maps, markers). Data coordinates are mapped linearly onto the plot area;
// an axis may grow downwards, as image rows do.

#include <string>
#include <utility>
#include <vector>

namespace velmozel::workbench {
namespace report {

// Text made safe for HTML and SVG.
std::string Escape(const std::string& text);

// A number in its shortest readable form ("8191", "0.25", "1.5e+06").
std::string Num(double v);

struct Axis {
    std::string label;  // with its unit, e.g. "input (13-bit code)"
    double lo = 0.0;
    double hi = 1.0;
    bool down = false;  // values grow downwards (image rows)
};

struct Series {
    std::vector<double> x;
    std::vector<double> y;
    std::string colour;
    std::string name;  // legend entry; empty: none
    bool dashed = false;
    bool dots = false;  // a dot at every point
};

class Chart {
  public:
    // `colour_bar`: room on the right for the colour bar of a heat map.
    Chart(int width, int height, Axis x, Axis y, bool colour_bar = false);

    void Line(const Series& s);
    // Vertical bars from 0 to each value, labelled with the value.
    void Stems(const std::vector<double>& x, const std::vector<double>& y, const std::string& colour,
               const std::string& name);
    void Rect(double x0, double y0, double x1, double y1, const std::string& stroke, const std::string& fill,
              bool dashed, const std::string& title);
    // A grid of `cols` x `rows` cells of `cw` x `ch` from (x0, y0): its outline and cell lines.
    void Grid(double x0, double y0, int cols, int rows, double cw, double ch, const std::string& colour,
              const std::string& name);
    // Cells between evenly spaced edges (cols + 1 x edges, rows + 1 y edges), values row by row, coloured
    // from lo to hi (a value that is not finite is left blank); a colour bar labelled `unit` is drawn beside
    // the plot. `diverging`: the scale of a difference, white in the middle of lo..hi, blue below, red above.
    void HeatMap(const std::vector<double>& x_edges, const std::vector<double>& y_edges,
                 const std::vector<double>& values, double lo, double hi, const std::string& unit,
                 bool diverging = false);
    // A dot with a hover title; `attributes` are added to its element (e.g. data-step="3").
    void Marker(double x, double y, const std::string& colour, const std::string& title,
                const std::string& attributes = "", double radius = 4.5);
    // A labelled vertical line across the plot.
    void VLine(double x, const std::string& colour, const std::string& label);
    // A label at a data position.
    void Label(double x, double y, const std::string& text, const std::string& colour);

    std::string Render() const;

    double X(double v) const;
    double Y(double v) const;

  private:
    void Legend(const std::string& colour, const std::string& name, bool dashed);

    int width_;
    int height_;
    Axis x_;
    Axis y_;
    double left_ = 62;
    double right_ = 16;
    double top_ = 26;
    double bottom_ = 44;
    std::string body_;
    std::vector<std::pair<std::string, size_t>> legend_;  // markup, characters of the name
    std::string colour_bar_;
};

// The colour of a value between 0 and 1 on the heat-map scale (dark blue through green to yellow).
std::string HeatColour(double t);
// The colour of a value between 0 and 1 on the scale of a difference (blue through white at 0.5 to red).
std::string DivergingColour(double t);

// Evenly spaced, round tick values covering lo..hi.
std::vector<double> Ticks(double lo, double hi, int target = 6);

}  // namespace report
}  // namespace velmozel::workbench
