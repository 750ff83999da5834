// SPDX-License-Identifier: Apache-2.0
// The engine's account names where every tuned field came from, and it is right: over the example scene and
// the full tuning (on every pipe version of the library), changing the node values of one parameter the
// account names changes the fields of that parameter's reads, and no field the account does not tie to that
// parameter (its reads' fields, and the fields the account says were computed from those, record by record).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/record_layouts.h"
#include "inputs/scene.h"
#include "inputs/tuning_json.h"
#include "interp/void_buffer.h"
#include "io/file_io.h"
#include "records/record_printer.h"
#include "run/call_plan.h"
#include "run/engine_driver.h"
#include "tuning/writer.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

// A parameter of the tuning: the tuning record (among the CPF records), the section's frame-use index, the
// kernel record and the parameter id.
using Param = std::tuple<int, int, int, int>;

// Bytes of one record: [offset, offset + bytes).
struct Span {
    std::string record;
    size_t offset;
    size_t bytes;
};
bool Overlap(const Span& a, const Span& b) {
    return a.record == b.record && a.offset < b.offset + b.bytes && b.offset < a.offset + a.bytes;
}

// What the account of one call of one pipe says, copied out of the engine.
struct Read {
    Param param;
    Span field;
    bool tuned;
};
struct Change {
    Span field;
    velmozel::ChangeCause cause;
    bool overrides = false;       // its values after differ from those before
    std::vector<Span> from;       // operand elements
    std::vector<int> from_param;  // reads of this kernel record, by parameter
};
struct Call {
    bool reset = false;
    std::map<std::string, std::vector<unsigned char>> records;  // the published records, by slot
    std::vector<Read> reads;
    std::vector<Change> changes;
};
using Calls = std::vector<std::array<Call, 2>>;  // per call, per pipe

Span OperandSpan(const velmozel::AccountOperand& o) {
    const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(o.record);
    if (layout != nullptr)
        for (size_t i = 0; i < layout->field_count; ++i) {
            const velmozel::FieldLayout& f = layout->fields[i];
            if (std::strcmp(f.name, o.field) != 0) continue;
            const size_t es = velmozel::ElemSize(f.type);
            return Span{o.record, f.offset + o.element * es, es};
        }
    return Span{o.record, 0, 0};
}

Call Copy(const EngineDriver& driver, int pipe) {
    Call call;
    for (const velmozel::RecordLayout& layout : velmozel::AllRecordLayouts()) {
        const auto* record =
            static_cast<const unsigned char*>(SlotRecord(driver.Output(pipe), driver.CpOutput(pipe), layout));
        if (record != nullptr) call.records[layout.slot].assign(record, record + layout.size);
    }
    const velmozel::FrameAccount* a = driver.Account(pipe);
    if (a == nullptr) return call;
    EXPECT_EQ(a->dropped, 0u);
    call.reset = a->call == velmozel::AccountCall::kReset;
    for (size_t i = 0; i < a->read_count; ++i) {
        const velmozel::AccountRead& r = a->reads[i];
        const std::string record = a->kernels[r.kernel].record;
        call.reads.push_back(Read{Param{r.tuning_record, r.section, r.block, r.param},
                                  Span{record, r.field_offset, r.field_bytes},
                                  r.outcome == velmozel::ReadOutcome::kTuned});
    }
    for (size_t i = 0; i < a->change_count; ++i) {
        const velmozel::AccountChange& c = a->changes[i];
        Change change;
        change.field = Span{a->kernels[c.kernel].record, c.field_offset, c.field_bytes};
        change.cause = c.cause;
        for (uint32_t v = 0; v < c.value_count; ++v)
            change.overrides = change.overrides || c.before[v] != c.after[v];
        for (uint32_t o = c.first_operand; o < c.first_operand + c.operand_count; ++o) {
            if (a->operands[o].param >= 0)
                change.from_param.push_back(a->operands[o].param);
            else
                change.from.push_back(OperandSpan(a->operands[o]));
        }
        call.changes.push_back(std::move(change));
    }
    return call;
}

class AccountNodes : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string text;
        std::string error;
        const std::string root = VELMOZEL_SOURCE_DIR;
        ASSERT_TRUE(ReadFile(root + "/examples/full_tuning.json", text, error)) << error;
        ASSERT_TRUE(ParseTuningDescription(text, full_, error)) << error;
        ASSERT_TRUE(LoadScene(root + "/examples/scene.json", scene_, error)) << error;
    }

    Calls Play(const tuning::Container& container, int pipe_version) {
        std::string error;
        const std::vector<char> blob = tuning::BuildContainer(container, &error);
        EXPECT_FALSE(blob.empty()) << error;
        const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
        Scene scene = scene_;
        scene.engine.pipe_version = {{pipe_version, pipe_version}};
        ScenePlay play;
        Calls run;
        if (!play.Start(scene, 1, &data, std::nullopt, error)) {
            ADD_FAILURE() << error;
            return run;
        }
        play.driver().EnableAccount(true);
        play.Play([&](int64_t, const velmozel::workbench::Call&, const CallRecords&) {
            run.push_back({Copy(play.driver(), 0), Call{}});
            return true;
        });
        return run;
    }

    // The container with every node value of `param` moved by `delta` (or against it, where the stored type
    // would not hold the value), or with `delta` 0 each set to 17; false when the tuning has no such
    // parameter.
    bool Moved(const Param& param, double delta, tuning::Container& out) const {
        out = full_;
        int cpf = -1;
        for (tuning::Record& record : out.records) {
            auto* r = std::get_if<tuning::CpfRecord>(&record);
            if (r == nullptr || ++cpf != std::get<0>(param)) continue;
            const int section = r->use[static_cast<size_t>(std::get<1>(param))];
            if (section < 0 || static_cast<size_t>(section) >= r->sections.size()) return false;
            for (tuning::Block& block : r->sections[static_cast<size_t>(section)].records) {
                if (block.block_id != std::get<2>(param)) continue;
                for (tuning::Param& p : block.params) {
                    if (p.param_id != std::get<3>(param)) continue;
                    const ElementType& type = ElementTypeOf(static_cast<Type>(p.type));
                    for (double& v : p.data) {
                        const double up = delta == 0.0 ? 17.0 : v + delta;
                        v = up >= static_cast<double>(type.lo) && up <= static_cast<double>(type.hi)
                                ? up
                                : v - delta;
                    }
                    return true;
                }
            }
        }
        return false;
    }

    tuning::Container full_;
    Scene scene_;
};

// The bytes the account ties to `param` in one call: its reads' fields, then, until nothing is added, the
// fields of every change computed from a field tied or from a read of `param`.
std::vector<Span> Tied(const Call& call, const Param& param) {
    std::vector<Span> tied;
    std::set<std::string> records_reading;  // records with a read of the parameter
    for (const Read& r : call.reads)
        if (r.tuned && r.param == param) {
            tied.push_back(r.field);
            records_reading.insert(r.field.record);
        }
    for (bool added = true; added;) {
        added = false;
        for (const Change& c : call.changes) {
            if (std::any_of(tied.begin(), tied.end(), [&](const Span& t) { return Overlap(t, c.field); }))
                continue;
            bool from = false;
            for (const Span& o : c.from)
                for (const Span& t : tied) from = from || Overlap(o, t);
            for (int p : c.from_param)
                from = from || (p == std::get<3>(param) && records_reading.count(c.field.record) > 0);
            if (from) {
                tied.push_back(c.field);
                added = true;
            }
        }
    }
    return tied;
}

std::string Name(const Param& p) {
    return "record " + std::to_string(std::get<0>(p)) + " section " + std::to_string(std::get<1>(p)) +
           " block " + std::to_string(std::get<2>(p)) + " parameter " + std::to_string(std::get<3>(p));
}

// The fields of `slot` whose bytes differ between the two images.
std::vector<Span> ChangedFields(const std::string& slot, const std::vector<unsigned char>& a,
                                const std::vector<unsigned char>& b) {
    std::vector<Span> changed;
    const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(slot);
    for (size_t i = 0; layout != nullptr && i < layout->field_count; ++i) {
        const velmozel::FieldLayout& f = layout->fields[i];
        const size_t bytes = f.count * velmozel::ElemSize(f.type);
        if (std::memcmp(a.data() + f.offset, b.data() + f.offset, bytes) != 0)
            changed.push_back(Span{slot, f.offset, bytes});
    }
    return changed;
}

std::string FieldName(const Span& s) {
    const velmozel::RecordLayout* layout = velmozel::FindRecordLayout(s.record);
    for (size_t i = 0; layout != nullptr && i < layout->field_count; ++i)
        if (layout->fields[i].offset == s.offset) return s.record + "." + layout->fields[i].name;
    return s.record + " at " + std::to_string(s.offset);
}

TEST_F(AccountNodes, EveryTunedFieldMovesWithItsParameterAndNoFieldTheAccountDoesNotTieToIt) {
    const std::vector<int> versions = VELMOZEL_VEK ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
    size_t params_checked = 0;
    for (int version : versions) {
        SCOPED_TRACE("pipe version " + std::to_string(version));
        const Calls base = Play(full_, version);
        ASSERT_FALSE(base.empty());
        std::set<Param> named;
        for (const auto& call : base)
            for (const Read& r : call[0].reads)
                if (r.tuned) named.insert(r.param);
        ASSERT_GT(named.size(), 100u) << "the full tuning over the example scene tunes most reads";

        for (const Param& param : named) {
            SCOPED_TRACE(Name(param));
            // Every field of a read of the parameter moves with one of the changes (a limit the kernel
            // applies, or a shift, can hold the field against some), unless the account says the kernel
            // recomputed it from something else.
            std::map<std::pair<size_t, size_t>, bool> moved;  // (call, read) of the parameter
            for (double delta : {3.0, -5.0, 97.0, 0.0}) {
                tuning::Container container;
                ASSERT_TRUE(Moved(param, delta, container));
                const Calls run = Play(container, version);
                ASSERT_EQ(run.size(), base.size());
                std::vector<Span> tied;
                for (size_t c = 0; c < base.size(); ++c) {
                    const Call& before = base[c][0];
                    const Call& after = run[c][0];
                    // A reset reads no tuning; what it leaves keeps the origin the call before gave it.
                    if (!before.reset) tied.clear();
                    const std::vector<Span> tied_before = Tied(before, param);
                    const std::vector<Span> tied_after = Tied(after, param);
                    tied.insert(tied.end(), tied_before.begin(), tied_before.end());
                    tied.insert(tied.end(), tied_after.begin(), tied_after.end());
                    for (const auto& [slot, bytes] : after.records) {
                        const auto it = before.records.find(slot);
                        if (it == before.records.end()) continue;
                        for (const Span& field : ChangedFields(slot, it->second, bytes)) {
                            const bool ok = std::any_of(tied.begin(), tied.end(),
                                                        [&](const Span& t) { return Overlap(t, field); });
                            EXPECT_TRUE(ok) << "call " << c << ": " << FieldName(field)
                                            << " moved, and the account does not tie it to the parameter";
                        }
                    }
                    for (size_t r = 0; r < before.reads.size(); ++r) {
                        const Read& read = before.reads[r];
                        if (!read.tuned || read.param != param) continue;
                        const auto a = before.records.find(read.field.record);
                        const auto b = after.records.find(read.field.record);
                        if (a == before.records.end() || b == after.records.end())
                            continue;  // not handed over
                        // The kernel wrote something else than the read over the field: recomputed from
                        // elsewhere, or computed by a rule that can hold it (a limit, a normalisation).
                        const bool overridden =
                            std::any_of(before.changes.begin(), before.changes.end(), [&](const Change& ch) {
                                return Overlap(ch.field, read.field) &&
                                       (ch.cause == velmozel::ChangeCause::kRecomputed ||
                                        (ch.cause == velmozel::ChangeCause::kComputed && ch.overrides));
                            });
                        if (overridden) continue;
                        bool& m = moved[{c, r}];
                        m = m || std::memcmp(a->second.data() + read.field.offset,
                                             b->second.data() + read.field.offset, read.field.bytes) != 0;
                    }
                }
            }
            for (const auto& [at, m] : moved)
                EXPECT_TRUE(m) << "call " << at.first << ": "
                               << FieldName(base[at.first][0].reads[at.second].field)
                               << " stays whatever the parameter's nodes hold";
            ++params_checked;
        }
    }
    EXPECT_GT(params_checked, 0u);
}

}  // namespace
}  // namespace velmozel::workbench
