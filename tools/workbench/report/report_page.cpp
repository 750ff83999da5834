// SPDX-License-Identifier: Apache-2.0
#include "report/report_page.h"

#include "report/report_svg.h"

namespace velmozel::workbench {
namespace report {

namespace {

// Assembles the HTML of the report. Page gathers step sections and tuning HTML in the order they
// are added, and Html joins them with the step controls; PlainPage makes a page without steps, and
// both go through Document. Figure and Absent make the pieces that stand inside sections. The
// markup, this style sheet and the scripts are tied together by class names, element ids and data
// attributes, so a rename in one has to be made in the others.
const char* kStyle = R"CSS(
body { margin: 0; font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #222;
       background: #f4f5f7; }
header { position: sticky; top: 0; z-index: 2; background: #fff; border-bottom: 1px solid #ddd;
         padding: 10px 24px; display: flex; flex-wrap: wrap; gap: 16px; align-items: center; }
header h1 { font-size: 18px; margin: 0; }
header select, header button { font: inherit; padding: 3px 8px; }
main { padding: 8px 24px 40px; }
.summary { color: #555; margin: 8px 0; }
h2 { font-size: 17px; margin: 22px 0 6px; border-bottom: 2px solid #d5d9e0; padding-bottom: 3px; }
h3 { font-size: 15px; margin: 16px 0 6px; color: #333; }
.charts { display: flex; flex-wrap: wrap; gap: 14px; align-items: flex-start; }
figure.chart, div.absent { margin: 0; background: #fff; border: 1px solid #dde1e6; border-radius: 6px;
                           padding: 8px 10px; }
figure.chart { width: min-content; }
figcaption { font-weight: 600; margin-bottom: 4px; }
.note { color: #555; font-size: 12.5px; max-width: 640px; margin-top: 2px; }
figure.chart .note { min-width: 100%; }
.note.wide { flex-basis: 100%; max-width: none; }
div.absent { color: #777; font-style: italic; min-width: 240px; }
svg { display: block; }
svg text { font: 11.5px system-ui, sans-serif; fill: #333; }
svg text.axis { font-size: 12.5px; font-weight: 600; fill: #222; }
table { border-collapse: collapse; background: #fff; font-size: 13px; }
td, th { border: 1px solid #dde1e6; padding: 2px 8px; text-align: right; }
th { background: #f0f2f5; }
td:first-child, th:first-child { text-align: left; }
.facts { display: flex; flex-wrap: wrap; gap: 6px 22px; background: #fff; border: 1px solid #dde1e6;
         border-radius: 6px; padding: 8px 12px; }
.facts b { font-weight: 600; }
circle.op { opacity: 0.35; }
circle.op.current { opacity: 1; r: 7px; stroke: #000; }
tr.op.current td { background: #fff3c4; }
table.words td, table.words th { text-align: left; }
.account details { margin: 2px 0; }
.account summary { cursor: pointer; font-size: 13px; }
table.origins td { text-align: left; vertical-align: top; }
table.origins tr.default td { color: #777; }
table.origins tr.change td { color: #7b4ea3; }
.side-by-side { display: flex; gap: 10px; align-items: flex-start; }
.panel-title { font-size: 12.5px; font-weight: 600; color: #555; text-align: center; }
)CSS";

// Shows one step at a time and marks its operating points in the tuning charts. When it has run to the end
// it sets data-ready on <body> to the number of charts whose data it read back.
const char* kScript = R"JS(
(function () {
  var select = document.getElementById('step-select');
  var sections = Array.prototype.slice.call(document.querySelectorAll('section.step'));
  function show(id) {
    sections.forEach(function (s) { s.hidden = s.getAttribute('data-step') !== id; });
    document.querySelectorAll('[data-op-step]').forEach(function (m) {
      if (m.getAttribute('data-op-step').split(' ').indexOf(id) >= 0) m.classList.add('current');
      else m.classList.remove('current');
    });
    select.value = id;
  }
  function move(by) {
    var i = select.selectedIndex + by;
    if (i >= 0 && i < select.options.length) show(select.options[i].value);
  }
  select.addEventListener('change', function () { show(select.value); });
  document.getElementById('step-prev').addEventListener('click', function () { move(-1); });
  document.getElementById('step-next').addEventListener('click', function () { move(1); });
  document.getElementById('step-all').addEventListener('click', function () {
    sections.forEach(function (s) { s.hidden = false; });
  });
  var charts = 0;
  document.querySelectorAll('script.chart-data').forEach(function (s) { JSON.parse(s.textContent); charts++; });
  // A link to #step=N opens that step.
  var wanted = /^#step=(\d+)$/.exec(window.location.hash);
  if (wanted && document.getElementById('step-' + wanted[1])) {
    show(wanted[1]);
    window.scrollTo(0, 0);
  }
  else if (sections.length) show(sections[0].getAttribute('data-step'));
  document.body.setAttribute('data-ready', String(charts));
})();
)JS";

// The script of a page without steps: it only reads back the charts' data.
const char* kPlainScript = R"JS(
(function () {
  var charts = 0;
  document.querySelectorAll('script.chart-data').forEach(function (s) { JSON.parse(s.textContent); charts++; });
  document.body.setAttribute('data-ready', String(charts));
})();
)JS";

// A whole document: the style, a header holding `header`, `main` and the script.
std::string Document(const std::string& title, const std::string& header, const std::string& main,
                     const char* script) {
    // The title is escaped, while header and main go in as markup. The script stands last in the
    // body because it looks up elements as soon as it runs, and they must already exist by then.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escape(title) +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<header><h1>" + Escape(title) +
           "</h1>" + header + "</header>\n<main>\n" + main + "</main>\n<script>" + script +
           "</script>\n</body>\n</html>\n";
}

// JSON text that cannot end the <script> element holding it.
std::string ScriptSafe(const std::string& json) {
    // Inside a JSON string an escaped slash reads back as a plain slash, so the parsed data is
    // unchanged: the text </b> is stored as <\/b> and parses to </b> again. In JSON a < can only
    // occur within a string, so no other syntax is touched.
    std::string out;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') {
            out += "<\\/";
            // Skips the slash, which was already written as part of the escape.
            ++i;
        } else {
            out += json[i];
        }
    }
    return out;
}

}  // namespace

const char* Style() {
    return kStyle;
}

// Kind and caption are plain text and are escaped here; svg and note are inserted as markup, which
// lets notes use entities such as &times; but leaves the escaping of plain text in them to the
// caller.
std::string Figure(const std::string& kind, const std::string& caption, const std::string& svg,
                   const nlohmann::ordered_json& data, const std::string& note) {
    // Works on a copy so the caller's data stays as it was. The data must be an object or null,
    // since setting a key on another JSON type throws; a "chart" key already in it is replaced.
    nlohmann::ordered_json d = data;
    d["chart"] = kind;
    return "<figure class=\"chart\" data-chart=\"" + Escape(kind) + "\"><figcaption>" + Escape(caption) +
           "</figcaption>\n" + svg + "\n" + (note.empty() ? "" : "<div class=\"note\">" + note + "</div>") +
           "<script type=\"application/json\" class=\"chart-data\">" +
           ScriptSafe(d.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)) +
           "</script></figure>\n";
}

std::string ScriptJson(const nlohmann::ordered_json& data) {
    // Compact output with non-ASCII text kept. The replace handler substitutes invalid UTF-8 where
    // the default handler would throw, and the library writes numbers that are not finite as null.
    return ScriptSafe(data.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

// Unlike a figure's note, the reason is plain text and is escaped. There is no chart-data block,
// so the page's script does not count this box in data-ready.
std::string Absent(const std::string& kind, const std::string& caption, const std::string& why) {
    return "<div class=\"absent\" data-chart=\"" + Escape(kind) + "\"><b>" + Escape(caption) + "</b><br>" +
           Escape(why) + "</div>\n";
}

Page::Page(const std::string& title, const std::string& summary_html)
    : title_(title), summary_(summary_html) {}

// The id is used three times and must match: step 3 gets the element id step-3, which a #step=3
// link looks for, and data-step 3, which is compared with the option value written by Html. That
// link form accepts digits only.
void Page::AddStep(const StepEntry& step, const std::string& section_html) {
    steps_.push_back(step);
    step_sections_ += "<section class=\"step\" id=\"step-" + Escape(step.id) + "\" data-step=\"" +
                      Escape(step.id) + "\">\n<h2>" + Escape(step.label) + "</h2>\n" + section_html +
                      "</section>\n";
}

// Appends, so several calls add up in the order they are made.
void Page::AddTuning(const std::string& html) {
    tuning_ += html;
}

// Changes nothing in the page, so it can be called repeatedly. All sections are written visible;
// the script hides every one but the chosen step when the page loads.
std::string Page::Html() const {
    std::string options;
    for (const StepEntry& s : steps_)
        options += "<option value=\"" + Escape(s.id) + "\">" + Escape(s.label) + "</option>";
    return Document(title_,
                    "<label>Step <select id=\"step-select\">" + options +
                        "</select></label><button id=\"step-prev\" type=\"button\">&#8592; previous</button>"
                        "<button id=\"step-next\" type=\"button\">next &#8594;</button>"
                        "<button id=\"step-all\" type=\"button\">show all steps</button>"
                        "<a href=\"#tuning\">tuning</a>",
                    "<div class=\"summary\">" + summary_ + "</div>\n" + step_sections_ +
                        "<section id=\"tuning\" class=\"tuning\">\n" + tuning_ + "</section>\n",
                    kScript);
}

// Uses the plain script because the other one attaches handlers to the step controls, which this
// page does not have.
std::string PlainPage(const std::string& title, const std::string& body_html) {
    return Document(title, "", body_html, kPlainScript);
}

}  // namespace report
}  // namespace velmozel::workbench
