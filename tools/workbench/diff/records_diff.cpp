// SPDX-License-Identifier: Apache-2.0
// The record fields that move between two tunings over the operating points, and the whole diff.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "diff/tuning_diff.h"
#include "inputs/tuning_blob.h"
#include "records/record_printer.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "run/session.h"

namespace velmozel::workbench {

namespace {

// Gathers what identifies one operating point from the frame's runtime parameters. The exposure
// and AWB pointers may each be null; the matching fields then keep the defaults of OperatingPoint,
// so a reader must not take them for measured values.
OperatingPoint PointOf(size_t step, int64_t frame_id, int pipe_version, const OrlaZelRuntimeParams& rt) {
    OperatingPoint p;
    p.step = step;
    p.frame_id = frame_id;
    p.pipe_version = pipe_version;
    p.frame_use = static_cast<int>(rt.frame_use);
    p.tuning_index = rt.tuning_index;
    if (rt.exposure != nullptr) {
        p.gain = rt.exposure->analog_gain;
        p.digital_gain = rt.exposure->digital_gain;
        p.exposure_time = rt.exposure->exposure_time;
    }
    if (rt.awb_results != nullptr) p.cct = rt.awb_results->color_temperature;
    return p;
}

// What a pipe holds: every record handed over so far, the latest of each slot (a call hands over only the
// records that changed; a null slot keeps what the pipe had).
struct HeldRecords {
    // Index l here is the same l as in AllRecordLayouts(), which lets two HeldRecords be compared
    // slot by slot. An empty vector is the only sign that a slot was never handed over.
    std::vector<std::vector<unsigned char>> slots;  // in the order of the record layouts; empty: never handed

    // Must run after each call whose output may matter, since a call that is skipped loses the
    // records it changed. The resize creates empty slots the first time and changes nothing
    // afterwards as long as the number of layouts stays the same.
    void Take(const zel_output& out, const xo_cp_output& cp) {
        const auto& layouts = AllRecordLayouts();
        slots.resize(layouts.size());
        for (size_t l = 0; l < layouts.size(); ++l) {
            const void* r = SlotRecord(out, cp, layouts[l]);
            if (r == nullptr) continue;
            const unsigned char* bytes = static_cast<const unsigned char*>(r);
            // The bytes are copied, so the held record does not depend on what happens to the
            // driver's output later on.
            slots[l].assign(bytes, bytes + layouts[l].size);
        }
    }
    // The pointer goes into the slot's own vector, so use it before the next Take, which may
    // reallocate that storage.
    const void* Record(size_t l) const {
        return l < slots.size() && !slots[l].empty() ? slots[l].data() : nullptr;
    }
};

class RecordComparer {
  public:
    explicit RecordComparer(RecordsDiff& out) : out_(out) {}

    // Compares slot by slot, then field by field, and passes at most one Move per field and point:
    // the element with the largest difference. Slots that neither side has are skipped. `point` is
    // an index into out_.points.
    void Compare(size_t point, int pipe, const HeldRecords& a, const HeldRecords& b) {
        const auto& layouts = AllRecordLayouts();
        for (size_t l = 0; l < layouts.size(); ++l) {
            const RecordLayout& layout = layouts[l];
            const void* ra = a.Record(l);
            const void* rb = b.Record(l);
            if (ra == nullptr && rb == nullptr) continue;
            if (ra == nullptr || rb == nullptr) {
                // Only one side has the record, so there is no field to compare. The move is made
                // with a null field and presence flags as values: 0 -> 1 when only the new tuning
                // has it, 1 -> 0 when only the old one does.
                Move(point, pipe, l, layout, nullptr, 0, 0, ra != nullptr ? 1 : 0, rb != nullptr ? 1 : 0);
                continue;
            }
            // A shortcut for equal records. Unequal bytes do not yet mean a move: if they lie
            // outside the fields of the layout, the loop below finds nothing to report.
            if (std::memcmp(ra, rb, layout.size) == 0) continue;
            for (size_t f = 0; f < layout.field_count; ++f) {
                const FieldLayout& field = layout.fields[f];
                const unsigned char* fa = static_cast<const unsigned char*>(ra) + field.offset;
                const unsigned char* fb = static_cast<const unsigned char*>(rb) + field.offset;
                if (std::memcmp(fa, fb, field.count * ElemSize(field.type)) == 0) continue;
                // Starts below zero so that a field whose bytes differ but whose values compare
                // equal, such as 0.0 and -0.0, still picks an element. Otherwise the values would
                // stay at their initial zeros whatever the record holds.
                double largest = -1;
                size_t element = 0;
                double va = 0;
                double vb = 0;
                for (size_t e = 0; e < field.count; ++e) {
                    const double x = FieldElementAsDouble(field, ra, e);
                    const double y = FieldElementAsDouble(field, rb, e);
                    // A NaN on one side only counts as an infinite difference, so it wins over all
                    // finite ones; a NaN on both sides counts as no difference.
                    const double d = std::isnan(x) || std::isnan(y)
                                         ? (std::isnan(x) != std::isnan(y) ? HUGE_VAL : 0)
                                         : std::fabs(y - x);
                    // The strict comparison keeps the first element on a tie: differences 2, 5, 5
                    // report element 1.
                    if (d > largest) {
                        largest = d;
                        element = e;
                        va = x;
                        vb = y;
                    }
                }
                Move(point, pipe, l, layout, &field, f, element, va, vb);
            }
        }
    }

    // Call it once, after the last Compare. Sorting moves the entries, while index_ still holds
    // their old positions, so a later Move would update the wrong entry.
    void Finish() {
        std::sort(out_.fields.begin(), out_.fields.end(), [](const FieldMove& x, const FieldMove& y) {
            return std::tie(x.pipe, x.layout, x.field_index) < std::tie(y.pipe, y.layout, y.field_index);
        });
    }

  private:
    void Move(size_t point, int pipe, size_t l, const RecordLayout& layout, const FieldLayout* field,
              size_t f, size_t element, double va, double vb) {
        // Field f is stored as f + 1, which leaves 0 for a move of the whole record. In the sort
        // of Finish the whole-record entry therefore comes before the fields of the same pipe and
        // layout.
        const auto key = std::make_tuple(pipe, l, field != nullptr ? f + 1 : 0);
        auto it = index_.find(key);
        if (it == index_.end()) {
            FieldMove m;
            m.pipe = pipe;
            m.slot = layout.slot;
            m.field = field != nullptr ? field->name : "";
            m.layout = l;
            m.field_index = field != nullptr ? f + 1 : 0;
            m.largest = -1;
            // Sized from the points already collected, so out_.points has to be complete before
            // the first Compare. Points at which the field does not move keep 0.
            m.by_point.assign(out_.points.size(), 0.0);
            // The position is taken before the push_back below, so it is the index the new entry
            // will get. Positions are stored instead of pointers because the vector may reallocate
            // as it grows.
            it = index_.emplace(key, out_.fields.size()).first;
            out_.fields.push_back(std::move(m));
        }
        FieldMove& m = out_.fields[it->second];
        const double d = std::isnan(va) || std::isnan(vb) ? HUGE_VAL : std::fabs(vb - va);
        ++m.points;
        if (point < m.by_point.size()) m.by_point[point] = d;
        // Keeps the values of the point with the largest difference, the earliest one on a tie.
        // Since largest starts at -1, even a first difference of 0 fills in the point, the element
        // and both values.
        if (d > m.largest) {
            m.largest = d;
            m.at = point;
            m.element = element;
            m.old_value = va;
            m.new_value = vb;
        }
    }

    RecordsDiff& out_;
    std::map<std::tuple<int, size_t, size_t>, size_t> index_;
};

}  // namespace

namespace {

// An engine setup without a pipe version for pipe 0 is recorded as version 0.
int PipeVersionOf(const Scene& scene) {
    return scene.engine.pipe_version[0] ? *scene.engine.pipe_version[0] : 0;
}

// Plays one scene through an engine per tuning, comparing what the pipes hold after every frame; the
// frames are operating points `first_point` on.
bool PlayBoth(const DiffTuning& old_t, const DiffTuning& new_t, const Scene& scene, size_t first_point,
              RecordComparer& compare, std::string& error) {
    CallPlan plan(scene, std::nullopt);
    Call first{};
    // A scene without calls has nothing to compare and counts as success; no engine is created for
    // it.
    if (!plan.Next(first)) return true;
    const int pipes = PipesOf(scene.engine);
    std::unique_ptr<EngineDriver> drivers[2];
    {
        // The runtime records of the first call's step serve both engines, so the two start from
        // the same parameters and differ only in their tuning. The records live until the end of
        // this block, past both Create calls.
        const RuntimeRecord r0(first.step->pipes[0]);
        const RuntimeRecord r1(first.step->pipes[1]);
        const DiffTuning* tunings[2] = {&old_t, &new_t};
        for (int k = 0; k < 2; ++k) {
            const xo_binary_data blob = BlobOf(tunings[k]->bytes);
            // A tuning marked `none` is passed as a null blob pointer, which keeps "no tuning"
            // apart from a tuning with empty bytes.
            drivers[k] = EngineDriver::Create(scene.engine, pipes, tunings[k]->none ? nullptr : &blob,
                                              {{&r0.rt(), &r1.rt()}}, error);
            if (drivers[k] == nullptr) {
                error = tunings[k]->name + ": " + error;
                return false;
            }
        }
    }
    // What each pipe holds from the creation on.
    std::vector<HeldRecords> held[2];
    for (int k = 0; k < 2; ++k) {
        // Sized by the pipes the driver reports, and filled once before the first call, so that a
        // record handed over at creation and never again still takes part in the comparison.
        held[k].resize(static_cast<size_t>(drivers[k]->pipes()));
        for (int p = 0; p < drivers[k]->pipes(); ++p)
            held[k][static_cast<size_t>(p)].Take(drivers[k]->Output(p), drivers[k]->CpOutput(p));
    }
    size_t point = first_point;
    PlayCalls(plan, first, {drivers[0].get(), drivers[1].get()}, [&](const Call& c, const CallRecords&) {
        // The outputs are taken for whatever kind of call this is, but compared only on frames. A
        // record changed by another kind of call thus shows up at the next frame instead of being
        // lost.
        for (int k = 0; k < 2; ++k) {
            for (int p = 0; p < drivers[k]->pipes(); ++p)
                held[k][static_cast<size_t>(p)].Take(drivers[k]->Output(p), drivers[k]->CpOutput(p));
        }
        if (c.kind == CallKind::kFrame) {
            for (int p = 0; p < drivers[0]->pipes(); ++p)
                compare.Compare(point, p, held[0][static_cast<size_t>(p)], held[1][static_cast<size_t>(p)]);
            // Advances on frame calls only, in step with the loop of DiffRecords that fills
            // out.points. Both walk a CallPlan built with the same arguments; a change to one of
            // them must be made in the other, or moves land on the wrong point.
            ++point;
        }
        return true;
    });
    return true;
}

}  // namespace

bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const std::vector<Scene>& scenes,
                 RecordsDiff& out, std::string& error) {
    // Only points and fields are reset. out.source is left alone, and DiffRecordsAt relies on that
    // by setting it before the call.
    out.points.clear();
    out.fields.clear();
    // The points first, so that every move has its row of points.
    std::vector<size_t> first_points;
    for (const Scene& scene : scenes) {
        // The index at which the scene's own points begin. Scenes of 3 and 2 frames give 0 and 3,
        // and the five points are numbered 0 to 4 across both.
        first_points.push_back(out.points.size());
        CallPlan plan(scene, std::nullopt);
        for (Call c; plan.Next(c);) {
            if (c.kind != CallKind::kFrame) continue;
            // The point is described by the state of pipe 0, also when the scene runs more than
            // one pipe.
            const RuntimeRecord r(c.step->pipes[0]);
            out.points.push_back(PointOf(c.step->source, c.frame_id, PipeVersionOf(scene), r.rt()));
        }
    }
    RecordComparer compare(out);
    for (size_t k = 0; k < scenes.size(); ++k)
        if (!PlayBoth(old_t, new_t, scenes[k], first_points[k], compare, error)) return false;
    // Reached only when all scenes have played. After a failure, `out` keeps the points and the
    // moves found so far, in the order in which they were found.
    compare.Finish();
    return true;
}

bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const Scene& scene, RecordsDiff& out,
                 std::string& error) {
    return DiffRecords(old_t, new_t, std::vector<Scene>{scene}, out, error);
}

bool DiffRecordsAt(const DiffTuning& old_t, const DiffTuning& new_t, const EngineSetup& engine,
                   const FrameState& state, RecordsDiff& out, std::string& error) {
    Scene scene;
    scene.engine = engine;
    scene.engine.pipes = 1;
    scene.engine.dump_id = 0;
    scene.engine.dump_every_frame = 0;
    SceneStep step;
    // Both entries get the state although one pipe runs, because PlayBoth builds a runtime record
    // from each of them when it creates the engines.
    step.pipes[0] = state;
    step.pipes[1] = state;
    scene.steps.push_back(step);
    out.source = "the operating point";
    return DiffRecords(old_t, new_t, scene, out, error);
}

bool DiffTuningsAndRecords(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                           TuningDiff& out, std::string& error) {
    // Clears what an earlier diff left. The tuning changes are filled in before the steps that can
    // fail, so on a false return `out` already holds them, but the source of the records is not
    // set.
    out = TuningDiff{};
    out.library = LibraryName();
    out.old_name = old_t.name;
    out.new_name = new_t.name;
    out.tuning = DiffTunings(old_t, new_t);
    std::vector<Scene> scenes;
    std::string source;
    if (!PlanOperatingPoints(old_t, new_t, points, scenes, source, error)) return false;
    if (!DiffRecords(old_t, new_t, scenes, out.records, error)) return false;
    out.records.source = source;
    return true;
}

}  // namespace velmozel::workbench
