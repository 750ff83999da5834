// SPDX-License-Identifier: Apache-2.0
#include "engine.h"

#include <pybind11/stl.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "inputs/scene.h"
#include "inputs/tuning_blob.h"
#include "record.h"
#include "records/account_view.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "run/session.h"

namespace py = pybind11;

namespace velmozel::python {

using namespace velmozel::workbench;

namespace {

using Snapshot = std::vector<std::vector<std::shared_ptr<Record>>>;  // per pipe, per slot

// Both callers run this with the GIL released, so it builds C++ values only; PipeDicts makes the
// Python objects later. The copy is taken right after each call because the next Run or Reset
// overwrites the records inside the engine.
Snapshot Copy(const EngineDriver& driver, const std::vector<const velmozel::RecordLayout*>& slots) {
    Snapshot s;
    for (int k = 0; k < driver.pipes(); ++k)
        s.push_back(CopySlots(driver.Output(k), driver.CpOutput(k), slots));
    return s;
}

// Needs the GIL. `slots` must be the list that Copy was given, since the records are matched to
// their layouts by position.
py::list PipeDicts(const Snapshot& s, const std::vector<const velmozel::RecordLayout*>& slots) {
    py::list pipes;
    for (const auto& records : s) pipes.append(SlotDict(slots, records));
    return pipes;
}

// What the engines' accounts of the last call say, copied out: per pipe, why each record is null or on its
// defaults, and with `explain` the whole account as the workbench writes it (JSON text).
struct Accounts {
    // Keyed by record name; a record with nothing to explain has no entry.
    std::vector<std::map<std::string, std::string>> notes;
    // Stays empty without `explain`; with it there is one text per pipe, "null" for a pipe that
    // has no account.
    std::vector<std::string> json;
};

// Copies the text out because the next Run or Reset invalidates the engine's account. Like Copy,
// it touches no Python object. One entry is pushed per pipe even when its account is null, so an
// index into `notes` is always the pipe number.
Accounts CopyAccounts(const EngineDriver& driver, bool explain) {
    Accounts a;
    for (int k = 0; k < driver.pipes(); ++k) {
        std::map<std::string, std::string> notes;
        const velmozel::FrameAccount* account = driver.Account(k);
        if (account != nullptr)
            for (size_t i = 0; i < account->kernel_count; ++i) {
                const std::string note = KernelNote(*account, account->kernels[i]);
                if (!note.empty()) notes[account->kernels[i].record] = note;
            }
        a.notes.push_back(std::move(notes));
        // The `replace` handler substitutes bytes that are not valid UTF-8; with the default
        // handler the JSON library would throw in the middle of the call.
        if (explain)
            a.json.push_back(account != nullptr
                                 ? AccountToJson(*account, AccountFilter{}, true)
                                       .dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)
                                 : std::string("null"));
    }
    return a;
}

py::list NotesList(const Accounts& a) {
    py::list pipes;
    for (const auto& notes : a.notes) pipes.append(py::cast(notes));
    return pipes;
}

// Keeps None apart from empty bytes: None gives no value, b"" gives an empty string that still
// counts as a tuning. An object that is neither None nor bytes makes the cast throw.
std::optional<std::string> OptionalBytes(const py::object& o) {
    if (o.is_none()) return std::nullopt;
    return std::string(py::cast<py::bytes>(o));
}

// One engine (or the two-pipe facade), created at its first call with that call's records, as a camera stack
// creates it at stream start.
class Engine {
  public:
    // Only checks and stores the setup; the driver is built by the first Call, which has the
    // records it needs.
    Engine(const py::object& tuning, const std::string& engine_json, int pipes) : pipes_(pipes) {
        std::string error;
        if (!ParseEngineSetup(engine_json, setup_, error)) RaiseError(error);
        if (pipes != 1 && pipes != 2) RaiseError("pipes: expected 1 or 2");
        // VELMOZEL_VEK stands in an ordinary expression here, so it needs a value in builds
        // without the Vek library too.
        if (pipes == 2 && !VELMOZEL_VEK) RaiseError("two pipes need the Vek library (library=\"vek\")");
        if (pipes == 2 && (!setup_.pipe_version[0] || !setup_.pipe_version[1]))
            RaiseError("two pipes need a pipe version for both pipes (pipe_version is None)");
        tuning_ = OptionalBytes(tuning);
        // An xo_binary_data is a bare pointer and size and owns nothing, so the bytes are moved
        // into the member first and the blob is made from that member, not from the argument.
        if (tuning_) blob_ = BlobOf(*tuning_);
    }

    // The records of the call, and with `explain` the account of each pipe as JSON text (None without).
    py::tuple Call(bool reset, const std::optional<std::string>& frame, const py::object& slot_names,
                   bool explain) {
        // Reads the Python slot names while the GIL is held and before Advance changes the records
        // and the cursor, so an exception here leaves both as they were.
        const std::vector<const velmozel::RecordLayout*> slots = SlotLayouts(slot_names);
        Advance(reset, frame);
        // Advance fills both records even for one pipe, so records_[1] is not null here.
        const CallRecords rts = {{&records_[0]->rt(), &records_[1]->rt()}};
        Snapshot snapshot;
        std::string error;
        {
            py::gil_scoped_release unlocked;
            // The first call creates the driver with its own records and then still goes on to
            // Reset or Run with the same ones. After a failed creation driver_ stays null, so the
            // next call tries again.
            if (!driver_) {
                driver_ = EngineDriver::Create(setup_, pipes_, tuning_ ? &blob_ : nullptr, rts, error);
                // The account of every call after the creation says why a record is null or on its defaults.
                if (driver_) driver_->EnableAccount(true);
            }
            if (driver_) {
                if (reset) {
                    driver_->Reset(rts);
                } else {
                    driver_->Run(rts);
                }
                snapshot = Copy(*driver_, slots);
                accounts_ = CopyAccounts(*driver_, explain);
            }
        }
        // Raised only here, after the block has ended and the GIL is held again.
        if (!driver_) RaiseError(error);
        py::list pipes = PipeDicts(snapshot, slots);
        // One pipe gives its dict directly, two give a list of dicts. The account texts and
        // `notes` are lists per pipe in both cases.
        py::object records = pipes_ == 1 ? py::object(pipes[0]) : py::object(pipes);
        return py::make_tuple(records,
                              explain ? py::object(py::cast(accounts_.json)) : py::object(py::none()));
    }

    // An empty list before the first call, not a list with an empty dict per pipe.
    py::list notes() const { return NotesList(accounts_); }

    // Before the first call there is no record yet, so this gives the id the cursor holds for the
    // next frame.
    int64_t frame_id() const { return records_[0] ? records_[0]->rt().frame_id : cursor_.next_frame_id; }
    int pipes() const { return pipes_; }
    py::list pipe_versions() const {
        py::list versions;
        for (int k = 0; k < pipes_; ++k) {
            const auto v = setup_.pipe_version[k];
            versions.append(v ? py::object(py::int_(*v)) : py::object(py::none()));
        }
        return versions;
    }

  private:
    // Reads the frame onto the records. A run without a frame, or with an empty one, keeps the records and
    // takes the next frame id, as a frame of a scene that states nothing new.
    void Advance(bool reset, const std::optional<std::string>& frame) {
        // The comparison is with the exact text "{}"; "{ }" goes through the parser. The first
        // call is parsed even without a frame, because the records do not exist yet.
        if (reset || !records_[0] || (frame && *frame != "{}")) {
            SceneStep step;
            std::string error;
            // A missing frame is replaced by the smallest text that fits the call. A frame passed
            // to reset() is used as it stands, so it must state the reset itself or the check
            // below refuses it.
            const std::string text = frame ? *frame : reset ? "{\"reset\": true}" : "{}";
            if (!ParseSceneFrame(text, "frame", cursor_, step, error)) RaiseError(error);
            if (reset != (step.kind == SceneStep::Kind::kReset))
                RaiseError(reset ? "frame.reset: reset() resets; a frame that does not belongs to run()"
                                 : "frame.reset: run() runs a frame; call reset() to reset");
            // One Call makes one engine call, so a repeat count is refused rather than silently
            // dropped.
            if (step.repeat != 1) RaiseError("frame.repeat: run() runs one frame; call it again");
            // Reached only after every check has passed, so a refused frame leaves the previous
            // records in place.
            for (int k = 0; k < 2; ++k) records_[k] = std::make_unique<RuntimeRecord>(step.pipes[k]);
            return;
        }
        // The parser is skipped on this path, so the cursor is moved by hand: with next_frame_id
        // 7, both records get id 7 and the next frame starts from 8.
        const int64_t id = cursor_.next_frame_id;
        cursor_.next_frame_id = id + 1;
        cursor_.any_frame = true;
        for (auto& r : records_) r->set_frame_id(id);
    }

    int pipes_;
    EngineSetup setup_;
    // Members are destroyed in reverse order, so driver_ goes before the records, the blob and
    // these bytes it was created from. Keep the bytes declared ahead of it.
    std::optional<std::string> tuning_;
    xo_binary_data blob_{};
    SceneCursor cursor_;
    std::unique_ptr<RuntimeRecord> records_[2];
    std::unique_ptr<EngineDriver> driver_;
    Accounts accounts_;
};

// The pipe count a scene (JSON text, or the file at `path`) asks for; 0 when it does not say, or cannot be
// read (running it says why).
int ScenePipes(const std::string& text, const std::string& path) {
    Scene scene;
    std::string error;
    // A non-empty path wins over the text, and the error text is dropped.
    const bool read = path.empty() ? ParseScene(text, scene, error) : LoadScene(path, scene, error);
    return read ? scene.engine.pipes : 0;
}

py::list RunScene(const std::string& text, const std::string& path, const py::object& tuning,
                  std::optional<int> pipe_count, std::optional<int> pipe_version,
                  std::optional<int64_t> frames, const py::object& slot_names, bool explain) {
    const std::vector<const velmozel::RecordLayout*> slots = SlotLayouts(slot_names);
    SessionOptions options;
    options.scene_path = path;
    if (path.empty()) options.scene_text = text;
    options.pipes = pipe_count;
    options.pipe_version = pipe_version;
    // Returns whether `error` is empty, so it must be handed an empty string to accept a pipe
    // count.
    options.library = [](int pipes, std::string& error) {
        if (pipes == 2 && !VELMOZEL_VEK) error = "two pipes need the Vek library (library=\"vek\")";
        return error.empty();
    };
    options.tuning_bytes = OptionalBytes(tuning);
    std::string error;
    Session session;
    if (!session.Open(options, error)) RaiseError(error);

    // `call.step` is followed again when the dicts are built, after `play` has been destroyed, so
    // what it refers to has to outlive `play`.
    struct StepRecords {
        int64_t index;
        Call call;
        Snapshot records;
        Accounts accounts;
    };
    std::vector<StepRecords> steps;
    {
        // The whole scene runs without the GIL. Each step is therefore collected as C++ values,
        // and the Python list is built in a second pass.
        py::gil_scoped_release unlocked;
        ScenePlay play;
        // Start can fail with no error text, which means no step is left to run; a message is
        // supplied so that the raise below has one.
        if (!session.Start(play, frames, error)) {
            if (error.empty()) error = "nothing to run (frames=0)";
        } else {
            play.driver().EnableAccount(true);
            play.Play([&](int64_t index, const Call& c, const CallRecords&) {
                // Copied inside the callback because the next step overwrites the engine's records
                // and accounts.
                steps.push_back({index, c, Copy(play.driver(), slots), CopyAccounts(play.driver(), explain)});
                return true;
            });
        }
    }
    if (steps.empty()) RaiseError(error);
    py::list out;
    for (const StepRecords& s : steps) {
        py::dict step;
        step["step"] = s.index;
        step["kind"] = KindName(s.call.kind);
        step["scene_frame"] = s.call.step->source;
        step["frame_id"] = s.call.frame_id;
        if (!s.call.step->comment.empty()) step["comment"] = s.call.step->comment;
        // Always a list here, even for one pipe, unlike the records Engine::Call returns.
        step["pipes"] = PipeDicts(s.records, slots);
        step["notes"] = NotesList(s.accounts);
        if (explain) step["account"] = s.accounts.json;
        out.append(step);
    }
    return out;
}

}  // namespace

void BindEngine(py::module_& m) {
    // `module_local` keeps the registration of Engine private to this extension module, so another
    // module in the same process can register the same C++ type without a clash.
    py::class_<Engine>(m, "Engine", py::module_local(), "One engine, created at its first call.")
        .def(py::init<const py::object&, const std::string&, int>(), py::arg("tuning"), py::arg("engine"),
             py::arg("pipes"), "Reads the engine setup (the scene's \"engine\" part as JSON text).")
        .def(
            "run",
            [](Engine& e, const std::optional<std::string>& frame, const py::object& slots, bool explain) {
                return e.Call(false, frame, slots, explain);
            },
            py::arg("frame"), py::arg("slots"), py::arg("explain"),
            "Runs one frame (JSON text in the scene format, or None): the records, and with `explain` the "
            "account of each pipe (JSON text).")
        .def(
            "reset",
            [](Engine& e, const std::optional<std::string>& frame, const py::object& slots, bool explain) {
                return e.Call(true, frame, slots, explain);
            },
            py::arg("frame"), py::arg("slots"), py::arg("explain"),
            "Resets the engine with one frame (JSON text, or None), as run() returns.")
        .def_property_readonly("notes", &Engine::notes,
                               "Per pipe, why each record of the last call is null or on its defaults.")
        .def_property_readonly("frame_id", &Engine::frame_id, "The frame id of the last call.")
        .def_property_readonly("pipes", &Engine::pipes, "The number of pipes.")
        .def_property_readonly("pipe_versions", &Engine::pipe_versions, "The pipe version of each pipe.");
    m.def("scene_pipes", &ScenePipes, py::arg("text"), py::arg("path"),
          "The pipe count a scene states (0: not stated, or the scene cannot be read).");
    // No argument has a default, so the caller passes each one; None for `tuning`, `pipes`,
    // `pipe_version` or `frames` arrives as an unset option.
    m.def("run_scene", &RunScene, py::arg("text"), py::arg("path"), py::arg("tuning"), py::arg("pipes"),
          py::arg("pipe_version"), py::arg("frames"), py::arg("slots"), py::arg("explain"),
          "Runs a scene (JSON text, or the file at `path`): every step with the records of every pipe, why "
          "each is null or on its defaults, and with `explain` each pipe's account (JSON text).");
}

}  // namespace velmozel::python
