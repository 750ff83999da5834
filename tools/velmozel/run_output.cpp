// SPDX-License-Identifier: Apache-2.0
#include "run_output.h"

#include <cstdio>

#include "records/record_printer.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

using OJson = nlohmann::ordered_json;

namespace {

// Prints the engines' records after each call as JSON, as a summary or as changes. Begin writes
// the setup, Step picks the form by the format string, and End closes the document, so they have
// to be called in that order. The records and the account are read from the driver at the time of
// the call. The json form depends on `first_` for its commas, and the changes form on the bytes
// and notes kept from the step before, so steps must come in order, starting with index 0.
std::string Header(const RunStep& s) {
    std::string h = "step " + std::to_string(s.index) + ": " + s.kind + " (scene frame " +
                    std::to_string(s.scene_frame) + ", frame_id " + std::to_string(s.frame_id) + ")";
    if (!s.comment.empty()) h += "  " + s.comment;
    return h;
}

// "  slot: a, b, c" wrapped at 110 columns.
std::string Wrapped(const std::string& slot, const std::vector<std::string>& items) {
    // Widths count the two leading spaces, the slot and the colon: for slot "bnr" the line starts
    // at 6 columns.
    std::string out = "  " + slot + ":";
    size_t line = out.size();
    for (size_t i = 0; i < items.size(); ++i) {
        // The comma belongs to the item before it, so it counts towards the width and a line never
        // starts with one.
        const std::string item = " " + items[i] + (i + 1 < items.size() ? "," : "");
        // At 99 columns an item of 11 still fits (110), at 100 it moves down. The second test
        // holds the first item on the slot's own line even when it is too long, so the slot name
        // never stands alone.
        if (line + item.size() > 110 && line > slot.size() + 3) {
            out += "\n     ";
            line = 5;
        }
        out += item;
        line += item.size();
    }
    return out + "\n";
}

}  // namespace

// The driver is kept by reference and must outlive this object.
RunOutput::RunOutput(const std::string& format, bool full, const EngineDriver& driver, bool explain,
                     AccountFilter filter)
    : format_(format), full_(full), driver_(driver), explain_(explain), filter_(std::move(filter)) {}

// Notes are keyed by record name, and empty ones are dropped, so a missing key means there is
// nothing to explain. Without an account the map is empty. If several kernels name the same
// record, the last note that is not empty stays.
std::map<std::string, std::string> RunOutput::Notes(int pipe) const {
    std::map<std::string, std::string> notes;
    const velmozel::FrameAccount* account = driver_.Account(pipe);
    if (account == nullptr) return notes;
    for (size_t i = 0; i < account->kernel_count; ++i) {
        const std::string note = KernelNote(*account, account->kernels[i]);
        if (!note.empty()) notes[account->kernels[i].record] = note;
    }
    return notes;
}

std::string RunOutput::ExplainText(int pipe) const {
    const velmozel::FrameAccount* account = driver_.Account(pipe);
    if (account == nullptr) return "  account: none (the account starts after the engine's creation)\n";
    return AccountText(*account, filter_);
}

void RunOutput::Begin(const std::string& scene, const std::string& tuning) {
    std::string versions;
    OJson version_list = OJson::array();
    for (int k = 0; k < driver_.pipes(); ++k) {
        // The version is optional: a pipe without one becomes null in the JSON list and "no pipe
        // object" in the text line.
        const auto v = driver_.pipe_version(k);
        version_list.push_back(v ? OJson(*v) : OJson(nullptr));
        versions += (k == 0 ? "" : ", ") + (v ? std::to_string(*v) : std::string("no pipe object"));
    }
    if (format_ == "json") {
        // The object and its "steps" array are left open here: each step is printed as it happens
        // and End adds the closing brackets.
        std::printf("{\n  \"library\": \"%s\",\n  \"pipe_count\": %d,\n  \"pipe_version\": %s,\n",
                    LibraryName(), driver_.pipes(), version_list.dump().c_str());
        // The paths go through the JSON writer so that quotes and backslashes in them are escaped.
        // The temporary strings live until printf returns, which keeps the c_str pointers valid.
        std::printf("  \"scene\": %s,\n  \"tuning\": %s,\n  \"steps\": [",
                    scene.empty() ? "null" : OJson(scene).dump().c_str(),
                    tuning.empty() ? "null" : OJson(tuning).dump().c_str());
        return;
    }
    std::printf("velmozel: %s library, %d pipe%s (pipe version %s), tuning %s, scene %s\n", LibraryName(),
                driver_.pipes(), driver_.pipes() == 1 ? "" : "s", versions.c_str(),
                tuning.empty() ? "(built-in defaults)" : tuning.c_str(),
                scene.empty() ? "(built-in default scene)" : scene.c_str());
}

void RunOutput::Step(const RunStep& step) {
    if (format_ == "json") {
        JsonStep(step);
    } else if (format_ == "summary") {
        SummaryStep(step);
    } else {
        // Any format other than "json" and "summary" lands here; the command line admits only the
        // three names.
        ChangesStep(step);
    }
}

void RunOutput::End() {
    if (format_ == "json") std::printf("\n  ]\n}\n");
    std::fflush(stdout);
}

void RunOutput::JsonStep(const RunStep& s) {
    OJson step = OJson::object();
    step["step"] = s.index;
    step["kind"] = s.kind;
    step["scene_frame"] = s.scene_frame;
    step["frame_id"] = s.frame_id;
    if (!s.comment.empty()) step["comment"] = s.comment;
    OJson pipes = OJson::array();
    OJson notes = OJson::array();
    OJson accounts = OJson::array();
    for (int k = 0; k < driver_.pipes(); ++k) {
        pipes.push_back(OutputToJson(driver_.Output(k), driver_.CpOutput(k), full_));
        OJson pipe_notes = OJson::object();
        for (const auto& n : Notes(k)) pipe_notes[n.first] = n.second;
        notes.push_back(std::move(pipe_notes));
        const velmozel::FrameAccount* account = driver_.Account(k);
        // Each pipe gets an entry, null when it has no account, so that an index in "account"
        // means the same pipe as in "pipes" and "notes".
        accounts.push_back(account != nullptr ? AccountToJson(*account, filter_, full_) : OJson(nullptr));
    }
    step["pipes"] = std::move(pipes);
    // Why a record is null or on its defaults, per pipe and slot; and with --explain the whole account.
    step["notes"] = std::move(notes);
    if (explain_) step["account"] = std::move(accounts);
    // Indent the step inside the "steps" array.
    const std::string text = step.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::string indented = "    ";
    // Only line breaks of the layout are met here, since the JSON writer escapes those inside
    // strings; the added spaces therefore never change a value.
    for (char c : text) {
        indented += c;
        if (c == '\n') indented += "    ";
    }
    // The comma is printed before every step but the first, because it is not known here whether
    // another step follows.
    std::printf("%s\n%s", first_ ? "" : ",", indented.c_str());
    first_ = false;
}

void RunOutput::SummaryStep(const RunStep& s) {
    std::printf("%s\n", Header(s).c_str());
    for (int k = 0; k < driver_.pipes(); ++k) {
        if (driver_.pipes() > 1) std::printf(" pipe %d\n", k);
        // The summary's lines, each null or default record with why.
        const std::map<std::string, std::string> notes = Notes(k);
        const std::string summary = OutputSummary(driver_.Output(k), driver_.CpOutput(k));
        size_t at = 0;
        while (at < summary.size()) {
            const size_t end = summary.find('\n', at);
            // Without a final line break `end` is npos, and the length is then large enough for
            // substr to take the rest of the text.
            std::string line = summary.substr(at, end - at);
            at = end == std::string::npos ? summary.size() : end + 1;
            // The slot is the first word of the line: a line starting "  bnr " gives "bnr", which
            // is looked up in the notes. A blank line gives an empty slot.
            const size_t name_start = line.find_first_not_of(' ');
            const size_t name_end = line.find(' ', name_start);
            const std::string slot =
                name_start == std::string::npos ? "" : line.substr(name_start, name_end - name_start);
            const auto note = notes.find(slot);
            if (note != notes.end()) line += "  (" + note->second + ")";
            std::printf("%s\n", line.c_str());
        }
        if (explain_) std::fputs(ExplainText(k).c_str(), stdout);
    }
}

// Compares each slot with the copy kept from the step before. Step 0 has nothing to compare with,
// so it lists the present and null slots and fills the copies for step 1.
void RunOutput::ChangesStep(const RunStep& s) {
    std::printf("%s\n", Header(s).c_str());
    for (int k = 0; k < driver_.pipes(); ++k) {
        if (driver_.pipes() > 1) std::printf(" pipe %d\n", k);
        std::string present;
        std::string null_slots;
        std::string text;
        const std::map<std::string, std::string> notes = Notes(k);
        auto why = [&](const char* slot) {
            const auto note = notes.find(slot);
            return note != notes.end() ? " (" + note->second + ")" : std::string();
        };
        for (const velmozel::RecordLayout& layout : velmozel::AllRecordLayouts()) {
            const auto* record =
                static_cast<const unsigned char*>(SlotRecord(driver_.Output(k), driver_.CpOutput(k), layout));
            // `previous_` and `previous_notes_` have two entries, so the driver may have two pipes
            // at most.
            auto& prev = previous_[k];
            const auto it = prev.find(layout.slot);
            if (s.index == 0) {
                (record != nullptr ? present : null_slots) += std::string(" ") + layout.slot;
            } else if (record == nullptr && it != prev.end()) {
                text += std::string("  ") + layout.slot + ": now null" + why(layout.slot) + "\n";
            } else if (record != nullptr && it == prev.end()) {
                text += std::string("  ") + layout.slot + ": now present" + why(layout.slot) + "\n";
            } else {
                // Here the record is either present at both steps or null at both. If it is
                // present, `it` points to its old bytes, since the branch above took the case
                // without them.
                if (record != nullptr) {
                    const std::vector<std::string> changes = FieldChanges(layout, it->second.data(), record);
                    if (!changes.empty()) text += Wrapped(layout.slot, changes);
                }
                // A record that stays null, or on its defaults, says why when the reason is new.
                const auto note = notes.find(layout.slot);
                // A reason that holds for steps 4, 5 and 6 is printed at step 4 only. Step 0 has
                // no account yet, so a slot that was null from the start gives its reason at step
                // 1.
                const auto before = previous_notes_[k].find(layout.slot);
                if (note != notes.end() &&
                    (before == previous_notes_[k].end() || before->second != note->second))
                    text += std::string("  ") + layout.slot + ": " + note->second + "\n";
            }
            // This comes after the comparison because it overwrites the old bytes and erasing
            // invalidates `it`. Erasing a null slot is what makes its return show up as "now
            // present".
            if (record == nullptr) {
                prev.erase(layout.slot);
            } else {
                prev[layout.slot].assign(record, record + layout.size);
            }
        }
        if (s.index == 0) {
            text = "  present:" + (present.empty() ? std::string(" none") : present) +
                   "\n  null:" + (null_slots.empty() ? std::string(" none") : null_slots) + "\n";
        }
        // The notes are replaced only after the slot loop, which still compares against those of
        // the step before.
        previous_notes_[k] = notes;
        std::fputs(text.empty() ? "  no changes\n" : text.c_str(), stdout);
        if (explain_) std::fputs(ExplainText(k).c_str(), stdout);
    }
}

}  // namespace velmozel_tool
