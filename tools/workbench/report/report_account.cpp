// SPDX-License-Identifier: Apache-2.0
#include "report/report_account.h"

#include "records/account_view.h"
#include "report/report_page.h"
#include "report/report_svg.h"

namespace velmozel::workbench {
namespace report {

using OJson = nlohmann::ordered_json;

// Turns the engine's account of one call into report content: a map from record name to note, and
// an HTML section with one collapsible block per kernel record. Both walk the kernels in account
// order and take their wording from KernelNote, so the reason given for an absent chart and the
// summary line here agree. Both accept a null account and give an empty object or a short notice.
// A kernel with an empty note gets no entry in the map.
OJson Notes(const velmozel::FrameAccount* account) {
    OJson notes = OJson::object();
    if (account == nullptr) return notes;
    for (size_t i = 0; i < account->kernel_count; ++i) {
        const std::string note = KernelNote(*account, account->kernels[i]);
        if (!note.empty()) notes[account->kernels[i].record] = note;
    }
    return notes;
}

std::string AccountSection(const velmozel::FrameAccount* account, const OJson& where) {
    std::string html = "<h3>Where the tuned fields came from</h3>\n";
    if (account == nullptr)
        return html +
               "<div class=\"note wide\">The engine's account starts after its creation: this step has none."
               "</div>\n";
    html += "<div class=\"account\">\n";
    for (size_t i = 0; i < account->kernel_count; ++i) {
        const velmozel::AccountKernel& k = account->kernels[i];
        const std::string note = KernelNote(*account, k);
        std::string summary = std::string(k.record) + ": " + (k.published ? "handed over" : "") +
                              (k.published && !note.empty() ? "; " : "") + note;
        if (k.read_count > 0)
            summary +=
                " (" + std::to_string(k.tuned) + " of " + std::to_string(k.read_count) + " reads tuned)";
        std::string rows;
        // A kernel's reads are a slice of the account's one read array: first_read 10 with
        // read_count 3 covers entries 10, 11 and 12. The second bound ends the walk where the
        // array ends.
        for (uint32_t r = k.first_read; r < k.first_read + k.read_count && r < account->read_count; ++r) {
            const velmozel::AccountRead& read = account->reads[r];
            const bool tuned = read.outcome == velmozel::ReadOutcome::kTuned;
            rows += "<tr class=\"" + std::string(tuned ? "tuned" : "default") + "\" data-field=\"" +
                    Escape(read.field) + "\"><td>" + Escape(read.field) + "</td><td>" +
                    (tuned ? "" : "default: ") + Escape(ReadOrigin(read)) + "</td></tr>\n";
        }
        for (size_t c = 0; c < account->change_count; ++c) {
            const velmozel::AccountChange& change = account->changes[c];
            // The changes of all kernels share one list, so each kernel scans it whole and keeps
            // those that carry its index.
            if (change.kernel != i) continue;
            rows += "<tr class=\"change\" data-field=\"" + Escape(change.field) + "\"><td>" +
                    Escape(change.field) + "</td><td>" + Escape(ChangeText(*account, change)) +
                    "</td></tr>\n";
        }
        html +=
            "<details data-record=\"" + Escape(k.record) + "\"><summary>" + Escape(summary) + "</summary>\n";
        if (!rows.empty()) html += "<table class=\"origins\">\n" + rows + "</table>\n";
        html += "</details>\n";
    }
    OJson data = where;
    data["account"] = AccountToJson(*account, AccountFilter{}, false);
    html += "<script type=\"application/json\" class=\"account-data\">" + ScriptJson(data) +
            "</script>\n</div>\n";
    return html;
}

}  // namespace report
}  // namespace velmozel::workbench
