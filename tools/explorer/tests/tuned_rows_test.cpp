// SPDX-License-Identifier: Apache-2.0
// Every row of the table of tuned reads is its kernel's read: the field it names is a field of the record
// layouts, a tuning that tunes only that parameter (and its gates) moves exactly the bytes of that field in
// the published record to what `tuning eval` says the read writes, and without its gate the engine reads
// nothing of it and the tuning checker says why.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diff/tuning_diff.h"
#include "engine/kernel_table.h"
#include "engine/record_layouts.h"
#include "inputs/scene.h"
#include "kernels/tuned_params.h"
#include "run/engine_driver.h"
#include "tuned/tuned_parameter.h"
#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

std::vector<const TunedParamSpec*> Rows() {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    std::vector<const TunedParamSpec*> rows;
    for (size_t i = 0; i < count; ++i) rows.push_back(&table[i]);
    return rows;
}

// The pipe version whose chain runs the row's kernel (the C0 form for kernels on every pipe).
int PipeVersionOf(const TunedParamSpec& row) {
    switch (row.pipes) {
        case TunedPipes::kB0:
            return 0;
        case TunedPipes::kVideoHdr:
            return 2;
        case TunedPipes::kEvery:
        case TunedPipes::kC0:
            return 1;
    }
    return 1;
}

// The record the row's kernel publishes on that pipe version, in this library.
const KernelRecord* RecordOf(const TunedParamSpec& row) {
    const auto ver = static_cast<ISPPipe::pipe_ver>(PipeVersionOf(row));
    for (const KernelRecord& r : KernelRecords()) {
        if (r.create == nullptr || !RunsOn(r.pipes, ver)) continue;
        for (TunedReader reader : r.readers)
            if (reader == row.reader) return &r;
    }
    return nullptr;
}

// Where the row's field lies in the published record: the field of the record's layout it names, or the
// element `k` of one when its path ends in "[k]" (a row of a table, an element of an array). Null when the
// layout has no such field of the row's element type.
struct Place {
    size_t offset = 0;  // in the published record
    size_t bytes = 0;   // of the row's field
};
bool PlaceOf(const TunedParamSpec& row, const KernelRecord& record, Place& out) {
    const RecordFields fields = record.fields();
    const std::string path = row.field.name;
    const size_t bytes = row.field.count * ElemSize(row.field.type);
    for (size_t i = 0; i < fields.count; ++i) {
        const FieldLayout& f = fields.fields[i];
        if (f.type != row.field.type) continue;
        size_t at = f.offset;
        if (path != f.name) {
            const std::string prefix = std::string(f.name) + "[";
            if (path.rfind(prefix, 0) != 0 || path.back() != ']') continue;
            const std::string index = path.substr(prefix.size(), path.size() - prefix.size() - 1);
            if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) continue;
            at += std::stoul(index) * bytes;
        }
        if (at + bytes > f.offset + f.count * ElemSize(f.type)) continue;
        out = Place{at, bytes};
        return true;
    }
    return false;
}

TEST(TunedRows, EveryRowNamesAFieldOfTheRecordLayouts) {
    // Where the reader's own record lies in the published record, by the first part of the rows' paths (the
    // sub-record "chnr" of "chnr.tuned_0"; csc fills two): the same for every row of it.
    std::map<std::string, size_t> base;
    for (const TunedParamSpec* row : Rows()) {
        SCOPED_TRACE(std::string(TunedReaderName(row->reader)) + " parameter " +
                     std::to_string(row->param_id));
        bool published = false;
        for (const KernelRecord& r : KernelRecords()) {
            for (TunedReader reader : r.readers) {
                if (reader != row->reader) continue;
                published = true;
                Place place;
                EXPECT_TRUE(PlaceOf(*row, r, place)) << r.slot << " has no field " << row->field.name
                                                     << " of " << ElemTypeName(row->field.type);
                const std::string path = row->field.name;
                const std::string key = std::string(r.slot) + " " + TunedReaderName(reader) + " " +
                                        path.substr(0, path.find_first_of(".["));
                const auto [at, added] = base.emplace(key, place.offset - row->field.offset);
                EXPECT_EQ(at->second, place.offset - row->field.offset) << key;
                (void)added;
            }
        }
        EXPECT_TRUE(published) << "no record holds what " << TunedReaderName(row->reader) << " reads";
    }
}

// The published record's bytes after one frame of the default scene's operating point.
struct Frame {
    bool published = false;
    std::vector<unsigned char> bytes;
};

class TunedRowsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        Scene base;
        std::string error;
        ASSERT_TRUE(ParseScene(DiffBaseSceneText(), base, error)) << error;
        engine_ = base.engine;
        state_ = base.steps[0].pipes[0];
    }

    Frame Run(const std::vector<char>& blob, const TunedParamSpec& row, const KernelRecord& record) {
        EngineSetup setup = engine_;
        const int pv = PipeVersionOf(row);
        setup.pipe_version = {{pv, pv}};
        const RuntimeRecord rt(state_);
        const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
        std::string error;
        std::unique_ptr<EngineDriver> driver =
            EngineDriver::Create(setup, 1, blob.empty() ? nullptr : &data, {&rt.rt(), nullptr}, error);
        EXPECT_NE(driver, nullptr) << error;
        Frame frame;
        if (driver == nullptr) return frame;
        // The record as the kernel hands it over: at the frame, or at the reset before it for a record
        // handed over by Reset only (its contents are the engine's storage, which the frame updates).
        const void* at_reset = Published(record, driver->Output(0), driver->CpOutput(0));
        driver->Run({&rt.rt(), nullptr});
        const void* p = Published(record, driver->Output(0), driver->CpOutput(0));
        if (p == nullptr) p = at_reset;
        frame.published = p != nullptr;
        if (p != nullptr)
            frame.bytes.assign(static_cast<const unsigned char*>(p),
                               static_cast<const unsigned char*>(p) + record.size);
        return frame;
    }

    // What `tuning eval` prints for the read at the scene's operating point.
    ReadAnswer Eval(const std::vector<char>& blob, const TunedParamSpec& row) {
        const std::string bytes(blob.begin(), blob.end());
        const xo_binary_data data{bytes.data(), static_cast<uint32_t>(bytes.size())};
        FrameReads frames(&data, PipeVersionOf(row));
        const RuntimeRecord rt(state_);
        return frames.Read(row, rt.rt());
    }

    EngineSetup engine_;
    FrameState state_;
};

// One parameter: `values` per node of a domain over total gain (nodes 1 and 8), the same at both nodes.
tuning::Param ParamOf(int id, Type type, const std::vector<int64_t>& values) {
    tuning::Param p;
    p.param_id = id;
    p.type = type;
    p.domain_id = 1;
    p.shape = {static_cast<int32_t>(values.size())};
    for (int node = 0; node < 2; ++node)
        for (int64_t v : values) p.data.push_back(static_cast<double>(v));
    return p;
}

std::vector<char> Blob(int block, const std::vector<tuning::Param>& params) {
    tuning::Section s;
    s.gages = {{1, 6, NodeType_f32, {1.0, 8.0}}};
    s.domains = {{1, {1}}};
    s.records = {{block, params}};
    tuning::CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    return tuning::BuildContainer(cpf);
}

// Element `i` of a field of type `type` at `data`.
int64_t ElementAt(ElemType type, const unsigned char* data, size_t i) {
    switch (type) {
        case ElemType::u8:
            return data[i];
        case ElemType::s8:
            return static_cast<int8_t>(data[i]);
        case ElemType::u16: {
            uint16_t x;
            std::memcpy(&x, data + 2 * i, 2);
            return x;
        }
        case ElemType::s16: {
            int16_t x;
            std::memcpy(&x, data + 2 * i, 2);
            return x;
        }
        case ElemType::u32: {
            uint32_t x;
            std::memcpy(&x, data + 4 * i, 4);
            return x;
        }
        case ElemType::s32: {
            int32_t x;
            std::memcpy(&x, data + 4 * i, 4);
            return x;
        }
        case ElemType::f32:
            break;
    }
    return 0;
}

// Values of `n` elements unlike `base` (the field as the engine leaves it without the parameter), inside the
// read type's range; `step` 1 and 2 give two different sets.
std::vector<int64_t> Unlike(const std::vector<int64_t>& base, const TunedParamSpec& row, int step) {
    const ElementType& t = ElementTypeOf(row.type);
    std::vector<int64_t> out;
    for (int64_t b : base) {
        int64_t v = b + step;
        if (v > t.hi || v < t.lo) v = b - step;
        if (v > t.hi || v < t.lo) v = t.lo + step;
        out.push_back(v);
    }
    return out;
}

// The parts a row's read fills in the published record: its field, or a unit's three.
std::vector<const TunedParamSpec*> PartsOf(const TunedParamSpec& row) {
    if (row.role != TunedRole::kUnitX) return {&row};
    return {&row, &UnitSlopesOf(row), &UnitInterceptsOf(row)};
}

TEST_F(TunedRowsRun, EveryRowMovesExactlyItsFieldToWhatEvalSays) {
    size_t as_read = 0;
    size_t gated = 0;
    for (const TunedParamSpec* row : Rows()) {
        if (row->role == TunedRole::kUnitSlopes || row->role == TunedRole::kUnitIntercepts) continue;
        const KernelRecord* record = RecordOf(*row);
        if (record == nullptr) continue;  // a kernel of the other library
        SCOPED_TRACE(std::string(TunedReaderName(row->reader)) + " parameter " +
                     std::to_string(row->param_id) + " (" + row->field.name + ")");

        // Its gates, tuned to values of their own, read first.
        std::vector<tuning::Param> gates;
        for (const TunedParamSpec* g = row; g->gate >= 0;) {
            g = FindTunedParam(g->reader, g->gate);
            gates.insert(gates.begin(),
                         ParamOf(g->param_id, g->type, std::vector<int64_t>(g->elements, 3 + g->param_id)));
        }
        const Frame without = Run(Blob(row->block, gates), *row, *record);

        // Two tunings of the row's parameter, each unlike the field as it stands without it.
        std::vector<Place> places;
        std::vector<std::vector<int64_t>> base;
        for (const TunedParamSpec* part : PartsOf(*row)) {
            Place place;
            ASSERT_TRUE(PlaceOf(*part, *record, place));
            places.push_back(place);
            std::vector<int64_t> b(TunedDestinationElements(*part), 0);
            if (without.published)
                for (size_t i = 0; i < b.size(); ++i)
                    b[i] = ElementAt(part->field.type, without.bytes.data() + place.offset, i);
            base.push_back(b);
        }
        // A kernel computing from the value may fold small steps together (a shift, a limit): its second
        // step is large.
        const int steps[2] = {1, row->use == TunedUse::kComputed ? 60 : 2};
        const std::vector<const TunedParamSpec*> parts = PartsOf(*row);
        std::vector<Frame> frames;
        std::vector<std::vector<char>> blobs;
        std::vector<std::vector<int64_t>> tuned;  // per tuning, the values of every part, one after the other
        for (int step : steps) {
            std::vector<tuning::Param> params = gates;
            tuned.emplace_back();
            for (size_t k = 0; k < parts.size(); ++k) {
                const std::vector<int64_t> v = Unlike(base[k], *parts[k], step);
                params.push_back(ParamOf(parts[k]->param_id, parts[k]->type, v));
                // What the read makes of each: the interpolation's conversion at a node (a negative value
                // rounds up: the integer part of v + 0.5).
                for (int64_t x : v)
                    tuned.back().push_back(InterpolatedValue(parts[k]->type, static_cast<double>(x)));
            }
            blobs.push_back(Blob(row->block, params));
            frames.push_back(Run(blobs.back(), *row, *record));
        }
        // (Without the parameter a kernel may hand over nothing: dpc is off without its threshold.)
        if (!frames[0].published || !frames[1].published) {
            ADD_FAILURE() << record->slot << " is not handed over at the operating point";
            continue;
        }

        if (row->use != TunedUse::kAsRead) {
            // The kernel computes further from what it read (or overwrites it): the read itself writes what
            // was tuned, and a recomputed field does not move.
            for (int k = 0; k < 2; ++k) {
                const ReadAnswer answer = Eval(blobs[k], *row);
                EXPECT_EQ(answer.outcome, ReadOutcome::kTuned);
                EXPECT_EQ(answer.values, tuned[k]) << "tuning " << k << ": eval differs from what was tuned";
            }
            if (row->use == TunedUse::kRecomputed) {
                EXPECT_EQ(frames[0].bytes, frames[1].bytes)
                    << "the kernel recomputes the field: nothing moves";
            }
        } else {
            // Only the field's bytes differ between the two tunings, and the field holds what was tuned, as
            // eval says the read writes it.
            ++as_read;
            std::vector<bool> in_field(record->size, false);
            for (const Place& p : places)
                for (size_t i = 0; i < p.bytes; ++i) in_field[p.offset + i] = true;
            size_t moved_outside = 0;
            for (size_t i = 0; i < record->size; ++i)
                moved_outside += frames[0].bytes[i] != frames[1].bytes[i] && !in_field[i] ? 1 : 0;
            EXPECT_EQ(moved_outside, 0u) << "bytes outside the field moved";
            for (int k = 0; k < 2; ++k) {
                std::vector<int64_t> held;
                for (size_t j = 0; j < parts.size(); ++j)
                    for (size_t i = 0; i < base[j].size(); ++i)
                        held.push_back(
                            ElementAt(parts[j]->field.type, frames[k].bytes.data() + places[j].offset, i));
                EXPECT_EQ(held, tuned[k]) << "tuning " << k << ": the field does not hold what was tuned";
                const ReadAnswer answer = Eval(blobs[k], *row);
                EXPECT_EQ(answer.outcome, ReadOutcome::kTuned);
                EXPECT_EQ(answer.values, held) << "tuning " << k << ": eval differs from the field";
            }
        }

        // Without its gate nothing of it is read, and the checker says which parameter it waits for.
        if (row->gate < 0) continue;
        ++gated;
        const std::vector<char> alone =
            Blob(row->block, {ParamOf(row->param_id, row->type, Unlike(base[0], *row, 1))});
        EXPECT_EQ(Run(alone, *row, *record).bytes, Run(Blob(row->block, {}), *row, *record).bytes);
        EXPECT_EQ(Eval(alone, *row).outcome, ReadOutcome::kGated);
        const TuningCheckResult check = CheckTuning(alone.data(), alone.size());
        bool said = false;
        for (const TuningFinding& f : check.findings)
            said = said || (f.where.block == row->block && f.where.param == row->param_id &&
                            f.text.find("only when parameter") != std::string::npos);
        EXPECT_TRUE(said) << "the checker does not say the gate keeps it from being read";
    }
    EXPECT_GT(as_read, 150u);
    EXPECT_GE(gated, 6u);
}

}  // namespace
}  // namespace velmozel::workbench
