// SPDX-License-Identifier: Apache-2.0
#include "diff_bench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "diff/tuning_diff.h"
#include "tuning/writer.h"

namespace {

namespace tuning = velmozel::tuning;
using velmozel::workbench::DiffTuning;

// The tuning of `bytes`, and the same with its first parameter's first value changed (`every` false) or every
// value of every parameter changed by one, as the diff sees them.
struct DiffPair {
    DiffTuning old_t;
    DiffTuning new_t;
};

DiffPair MakePair(const std::vector<char>& bytes, bool every) {
    DiffPair pair;
    tuning::Container c;
    std::string error;
    if (!tuning::ShowContainer(bytes.data(), bytes.size(), c, &error) ||
        !velmozel::workbench::DiffTuningOf(c, "old", pair.old_t, error)) {
        std::fprintf(stderr, "bench: tuning diff: %s\n", error.c_str());
        std::exit(2);
    }
    bool changed = false;
    for (tuning::Record& r : c.records) {
        auto* cpf = std::get_if<tuning::CpfRecord>(&r);
        if (cpf == nullptr) continue;
        for (tuning::Section& s : cpf->sections) {
            for (tuning::Block& b : s.records) {
                for (tuning::Param& p : b.params) {
                    for (double& v : p.data) {
                        if (changed && !every) break;
                        v = v < 100 ? v + 1 : v - 1;  // inside every element type
                        changed = true;
                    }
                }
            }
        }
    }
    if (!velmozel::workbench::DiffTuningOf(c, "new", pair.new_t, error)) {
        std::fprintf(stderr, "bench: tuning diff: %s\n", error.c_str());
        std::exit(2);
    }
    return pair;
}

// The whole diff as `velmozel tuning diff OLD NEW` makes it over the default grid, and its text.
void BM_TuningDiff(benchmark::State& state, BenchTuning with, bool every) {
    const DiffPair pair =
        MakePair(with == BenchTuning::kFull ? Example().full_tuning : Example().tuning, every);
    size_t points = 0;
    size_t changes = 0;
    for (auto _ : state) {
        velmozel::workbench::TuningDiff diff;
        std::string error;
        if (!velmozel::workbench::DiffTuningsAndRecords(pair.old_t, pair.new_t, {}, diff, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const std::string text = velmozel::workbench::TuningDiffText(diff);
        benchmark::DoNotOptimize(text.data());
        points = diff.records.points.size();
        changes = diff.tuning.size();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["changes"] = static_cast<double>(changes);
}

}  // namespace

void RegisterDiffBenchmarks() {
    benchmark::RegisterBenchmark("TuningDiff/OneNode", BM_TuningDiff, BenchTuning::kExample, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TuningDiff/FullTuning/EveryNode", BM_TuningDiff, BenchTuning::kFull, true)
        ->Unit(benchmark::kMillisecond);
}
