// SPDX-License-Identifier: Apache-2.0
#include "run/call_plan.h"

#include <memory>

#include "run/engine_driver.h"

namespace velmozel::workbench {

// Turns a scene's steps into engine calls and makes them. ScenePlay::Start takes the first call
// from the plan, since the engines are created with its records. Play then reports the creation as
// step 0 and hands that held call to PlayCalls, which makes it before asking the plan for more.
// Play reads what Start stored without checking it, so Start must have returned true first.
const char* KindName(CallKind k) {
    return k == CallKind::kCreate ? "create" : k == CallKind::kFrame ? "frame" : "reset";
}

// With one frame step of id 10, repeat 2 and a limit of 4, the ids are 10 and 11 from the scene,
// then 12 and 13 from the repeated last frame. A step with repeat 0 is skipped.
bool CallPlan::Next(Call& c) {
    // Only frames count against the limit, but once it is reached a reset still waiting in the
    // scene is not made either.
    if (limit_ && frames_ >= *limit_) return false;
    while (step_ < scene_.steps.size()) {
        const SceneStep& s = scene_.steps[step_];
        if (s.kind == SceneStep::Kind::kReset) {
            ++step_;
            c = Call{&s, CallKind::kReset, s.pipes[0].frame_id};
            return true;
        }
        if (repeat_ < s.repeat) {
            c = Call{&s, CallKind::kFrame, s.pipes[0].frame_id + repeat_++};
            last_frame_ = &s;
            next_id_ = c.frame_id + 1;
            ++frames_;
            return true;
        }
        ++step_;
        repeat_ = 0;
    }
    // A scene of resets alone has no frame to repeat, so it ends here even under a limit.
    if (!limit_ || last_frame_ == nullptr) return false;
    c = Call{last_frame_, CallKind::kFrame, next_id_++};
    ++frames_;
    return true;
}

int64_t CallPlan::TotalFrames() const {
    int64_t n = 0;
    for (const SceneStep& s : scene_.steps) n += s.kind == SceneStep::Kind::kFrame ? s.repeat : 0;
    return limit_ ? *limit_ : n;
}

void PlayCalls(CallPlan& plan, Call first, EngineDriver& driver,
               const std::function<bool(const Call&, const CallRecords&)>& after) {
    PlayCalls(plan, first, std::vector<EngineDriver*>{&driver}, after);
}

void PlayCalls(CallPlan& plan, Call first, const std::vector<EngineDriver*>& drivers,
               const std::function<bool(const Call&, const CallRecords&)>& after) {
    const SceneStep* built_for = nullptr;
    std::unique_ptr<RuntimeRecord> records[2];
    for (Call c = first;;) {
        // Steps are compared by address, so repeats keep their records and just get a new frame
        // id. Moving to another step destroys the old records, so `after` must not keep their
        // pointers.
        if (built_for != c.step) {
            for (int k = 0; k < 2; ++k) records[k].reset(new RuntimeRecord(c.step->pipes[k]));
            built_for = c.step;
        }
        for (auto& r : records) r->set_frame_id(c.frame_id);
        const CallRecords rts = {{&records[0]->rt(), &records[1]->rt()}};
        for (EngineDriver* driver : drivers) {
            if (c.kind == CallKind::kReset) {
                driver->Reset(rts);
            } else {
                driver->Run(rts);
            }
        }
        if (!after(c, rts) || !plan.Next(c)) break;
    }
}

ScenePlay::ScenePlay() = default;
ScenePlay::~ScenePlay() = default;

bool ScenePlay::Start(const Scene& scene, int pipes, const xo_binary_data* tuning,
                      const std::optional<int64_t>& frames, std::string& error) {
    error.clear();
    plan_ = std::make_unique<CallPlan>(scene, frames);
    if (!plan_->Next(first_)) return false;
    const RuntimeRecord r0(first_.step->pipes[0]);
    const RuntimeRecord r1(first_.step->pipes[1]);
    driver_ = EngineDriver::Create(scene.engine, pipes, tuning, {{&r0.rt(), &r1.rt()}}, error);
    return driver_ != nullptr;
}

void ScenePlay::Play(const std::function<bool(int64_t step, const Call&, const CallRecords&)>& each) {
    {
        RuntimeRecord r0(first_.step->pipes[0]);
        RuntimeRecord r1(first_.step->pipes[1]);
        r0.set_frame_id(first_.frame_id);
        r1.set_frame_id(first_.frame_id);
        // Returning false here ends the play before any call. Otherwise the first call follows as
        // step 1 with the same frame id.
        if (!each(0, Call{first_.step, CallKind::kCreate, first_.frame_id}, {{&r0.rt(), &r1.rt()}})) return;
    }
    int64_t step = 0;
    PlayCalls(*plan_, first_, *driver_,
              [&](const Call& c, const CallRecords& rts) { return each(++step, c, rts); });
}

}  // namespace velmozel::workbench
