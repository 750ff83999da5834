// SPDX-License-Identifier: Apache-2.0
// The benchmark binary: runs the benchmarks, then prints the goals of the suite as ratios of times measured
// in this same run, the heap allocations per Run and the engine's memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "diff_bench.h"
#include "engine_bench.h"
#include "velmozel/velmozel.h"

namespace {

// The console output, and per benchmark the CPU time per iteration of each repetition and its counters.
class CapturingReporter : public benchmark::ConsoleReporter {
  public:
    // Shows the median of the repetitions (each run when there is one repetition) and keeps the times of the
    // runs.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            // With several repetitions the single runs stay off the console and the median
            // aggregate stands for them; their times are still collected below.
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1)
                shown.push_back(run);
            // Aggregates are kept out of the stored times because a standard deviation, for
            // example, could be smaller than any real time and would then win as the fastest
            // repetition. Failed runs have no usable time, and zero iterations would divide by
            // zero.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            // The function name leaves out suffixes the library appends, such as the repetition
            // count, so all repetitions of a benchmark share one entry and the summary can look it
            // up by its plain name.
            Result& r = results_[run.run_name.function_name];
            // Accumulated time is in seconds whatever unit the console shows, so the printing
            // functions scale it themselves.
            r.seconds.push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
            // A later repetition overwrites the counters of an earlier one, so only the last
            // values remain, unlike the times.
            for (const auto& c : run.counters) r.counters[c.first] = c.second.value;
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // CPU seconds per iteration of `name` in its fastest repetition, the one other work on the machine
    // disturbed least; negative when it did not run.
    double Seconds(const std::string& name) const {
        auto it = results_.find(name);
        if (it == results_.end()) return -1.0;
        // The list is never empty here, since an entry is created only right before its first time
        // is added.
        return *std::min_element(it->second.seconds.begin(), it->second.seconds.end());
    }
    // Counter `counter` of `name`; negative when it did not run.
    double Counter(const std::string& name, const std::string& counter) const {
        auto it = results_.find(name);
        if (it == results_.end()) return -1.0;
        auto c = it->second.counters.find(counter);
        // A benchmark that ran without this counter gives -1 too, so a caller can tell a counted
        // zero from no count.
        return c == it->second.counters.end() ? -1.0 : c->second;
    }

    // Every benchmark that ran.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : results_) names.push_back(r.first);
        return names;
    }

  private:
    struct Result {
        std::vector<double> seconds;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Result> results_;
};

// Prints one goal as a row of fixed columns. When known is false the verdict is "not run" and met
// is ignored, so callers may pass a met computed from placeholder values.
void PrintLine(const char* what, const std::string& measured, const char* goal, bool known, bool met,
               const std::string& note = "") {
    std::printf("  %-52s %-24s %-10s %-8s %s\n", what, measured.c_str(), goal,
                !known ? "not run"
                : met  ? "met"
                       : "MISSED",
                note.c_str());
}

// Always hands over three doubles; printf ignores those the format does not use, so a format may
// hold up to three conversions, all for doubles. Text beyond 127 characters is cut off.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// Heap allocations per call of a benchmark, as "allocs 0" beside its goal; empty when it did not count them.
std::string Allocations(const CapturingReporter& r, const std::string& name) {
    const double allocs = r.Counter(name, "allocs");
    return allocs < 0.0 ? "" : Format("allocs %.3g", allocs);
}

void PrintRatio(const CapturingReporter& r, const char* what, const std::string& num, const std::string& den,
                double limit, const char* goal) {
    const double a = r.Seconds(num);
    const double b = r.Seconds(den);
    // Seconds gives -1 for a benchmark that a filter left out, so testing both signs also keeps
    // the division from a zero or negative time.
    const bool known = a > 0.0 && b > 0.0;
    const double ratio = known ? a / b : 0.0;
    PrintLine(what, known ? Format("%.2fx (%.1f / %.1f us)", ratio, a * 1e6, b * 1e6) : "-", goal, known,
              ratio <= limit, Allocations(r, num));
}

// A ratio printed for information.
void PrintInfoRatio(const CapturingReporter& r, const char* what, const std::string& num,
                    const std::string& den) {
    const double a = r.Seconds(num);
    const double b = r.Seconds(den);
    if (a > 0.0 && b > 0.0) std::printf("  %-52s %.2fx (%.1f / %.1f us)\n", what, a / b, a * 1e6, b * 1e6);
}

// Compares one absolute time, in seconds, with its limit, while the row shows milliseconds. A
// missing benchmark's -1 would pass the comparison, but known turns the row into "not run".
void PrintLimit(const CapturingReporter& r, const char* what, const std::string& name, double limit_seconds,
                const char* goal) {
    const double a = r.Seconds(name);
    const bool known = a > 0.0;
    PrintLine(what, known ? Format("%.2f ms", a * 1e3) : "-", goal, known, a <= limit_seconds);
}

// Measures the engine on the spot instead of reading benchmark results, so this row always has a
// verdict, even when a filter skipped every benchmark.
void PrintMemory(const char* what, BenchTuning with) {
    const double kib = 1024.0;
    const size_t bytes = EngineHeapBytes(with);
    // The verdict uses exact bytes while the row shows rounded KiB: 1572864 bytes is the largest
    // size that passes, and one byte more still prints as 1536 KiB.
    PrintLine(what, Format("%.0f KiB", static_cast<double>(bytes) / kib), "<= 1536 KiB", true,
              bytes <= 1536 * 1024);
}

// What a frame costs, split into what the tuning and the shading grids add to a frame on defaults alone.
void PrintCostModel(const CapturingReporter& r, const char* library) {
    const TunedSize example = CountTunedParams(BenchTuning::kExample);
    const TunedSize full = CountTunedParams(BenchTuning::kFull);
    const double none = r.Seconds("Run/NoTuning/1920x1080");
    const double kept_x = r.Seconds("Run/1920x1080");
    const double kept_f = r.Seconds("Run/FullTuning/1920x1080");
    const double new_x = r.Seconds("RunNewGains/1920x1080");
    const double new_f = r.Seconds("RunNewGains/FullTuning/1920x1080");
    const double grids = r.Seconds("RunNewGrids/1920x1080");
    // Every figure below is a difference between two of these times, so one missing benchmark
    // drops the whole section.
    if (none <= 0.0 || kept_x <= 0.0 || kept_f <= 0.0 || new_x <= 0.0 || new_f <= 0.0 || grids <= 0.0) return;
    std::printf("\nCost model, %s (1920x1080, pipe version 1; fastest repetitions of this run):\n", library);
    std::printf(
        "  tunings: example %zu parameters read, %zu elements per node; full %zu parameters, %zu elements\n",
        example.parameters, example.elements, full.parameters, full.elements);
    std::printf("  %-66s %8.2f us\n", "frame on the defaults alone (Run/NoTuning)", none * 1e6);
    // The frame without tuning is the common base; what a tuning adds to it is spread evenly over
    // the parameters it has the kernels read.
    const double kept_each_x = (kept_x - none) / static_cast<double>(example.parameters);
    const double kept_each_f = (kept_f - none) / static_cast<double>(full.parameters);
    std::printf("  %-66s %8.1f ns (example), %.1f ns (full)\n",
                "per tuned parameter, gage values as last frame", kept_each_x * 1e9, kept_each_f * 1e9);
    // Evaluating anew: a cost per parameter and one per element, fitted to the two tunings.
    const double dx = new_x - none;
    const double df = new_f - none;
    const double px = static_cast<double>(example.parameters), ex = static_cast<double>(example.elements);
    const double pf = static_cast<double>(full.parameters), ef = static_cast<double>(full.elements);
    // Solves d = p * per_param + e * per_element for both tunings by Cramer's rule. With 10
    // parameters and 100 elements adding 150 ns, and 20 and 400 adding 500 ns, the determinant is
    // 10 * 400 - 20 * 100 = 2000, which gives 5 ns per parameter and 1 ns per element.
    const double det = px * ef - pf * ex;
    // These averages fold the element cost into each parameter, so they differ between tunings
    // whose nodes differ in size; the fit below separates the two.
    std::printf("  %-66s %8.1f ns (example), %.1f ns (full)\n",
                "per tuned parameter, new gage values (average)", dx / px * 1e9, df / pf * 1e9);
    // The determinant is zero when both tunings have the same elements per parameter; the two
    // equations then cannot tell the costs apart.
    if (det != 0.0) {
        const double per_param = (dx * ef - df * ex) / det;
        const double per_element = (px * df - pf * dx) / det;
        std::printf("  %-66s %8.1f ns + %.1f ns per element\n", "  fitted to both tunings: per parameter",
                    per_param * 1e9, per_element * 1e9);
    }
    // Both frames use the same tuning and differ in the grids, so their difference is divided
    // among the table entries.
    const double entries = static_cast<double>(ShadingTableEntries(1920, 1080));
    std::printf("  %-66s %8.2f ns (%0.f entries: %.1f us)\n", "per resampled shading-table entry (new grids)",
                (grids - kept_x) / entries * 1e9, entries, (grids - kept_x) * 1e6);
}

// The frame times of the auto-exposure trace.
void PrintTrace(const CapturingReporter& r) {
    const std::string name = "Trace/FullTuning/1920x1080";
    const double mean = r.Counter(name, "mean_us");
    if (mean < 0.0) return;
    std::printf(
        "\nAuto-exposure trace, full tuning (300 frames, one resolution change with its Reset; every call "
        "timed alone):\n");
    std::printf(
        "  %.0f calls: mean %.1f us, 99th percentile %.1f us, largest %.1f us; heap allocations per call "
        "%.3g\n",
        r.Counter(name, "frames"), mean, r.Counter(name, "p99_us"), r.Counter(name, "max_us"),
        r.Counter(name, "allocs"));
}

// Prints the goals first, then figures without a goal, the cost model and the trace. The benchmark
// names here are lookup keys into the reporter: one that does not match a registered name shows up
// as "not run" or leaves its row out.
void PrintSummary(const CapturingReporter& r) {
#if VELMOZEL_VEK
    const char* library = "libVelmoZelVek";
#else
    const char* library = "libVelmoZel";
#endif
    std::printf("\nGoals, %s (CPU time per call in the fastest repetition, from this run):\n", library);
    const std::string floor = " / memcpy floor (" + std::to_string(RunFloorBytes()) + " bytes)";
    PrintRatio(r, ("Run 1920x1080" + floor).c_str(), "Run/1920x1080", "MemcpyFloor", 2.0, "<= 2x");
    PrintRatio(r, "  full tuning: Run 1920x1080 / floor", "Run/FullTuning/1920x1080", "MemcpyFloor", 3.0,
               "<= 3x");
    // The larger output has about 6.1 times the pixels (12582912 against 2073600), so a limit of
    // 1.2 demands a Run whose cost hardly depends on the resolution.
    PrintRatio(r, "Run 4096x3072 / Run 1920x1080", "Run/4096x3072", "Run/1920x1080", 1.2, "<= 1.2x");
    PrintRatio(r, "New grids every frame: Run 1920x1080 / floor", "RunNewGrids/1920x1080", "MemcpyFloor", 3.0,
               "<= 3x");
    PrintRatio(r, "  new grids every frame: Run 4096x3072 / 1920x1080", "RunNewGrids/4096x3072",
               "RunNewGrids/1920x1080", 1.2, "<= 1.2x");
    PrintRatio(r, "New gain every frame: Run 1920x1080 / floor", "RunNewGains/1920x1080", "MemcpyFloor", 1.8,
               "<= 1.8x");
    PrintRatio(r, "  full tuning: Run 1920x1080 / floor", "RunNewGains/FullTuning/1920x1080", "MemcpyFloor",
               2.5, "<= 2.5x");
    PrintRatio(r, "Rebuild of 1000 defects, 4096x3072 / 1920x1080", "RunDefectRebuild/4096x3072/1000",
               "RunDefectRebuild/1920x1080/1000", 2.0, "<= 2x");
    PrintRatio(r, "Rebuild of 10000 defects, 4096x3072 / 1920x1080", "RunDefectRebuild/4096x3072/10000",
               "RunDefectRebuild/1920x1080/10000", 2.0, "<= 2x");
    PrintLimit(r, "Construct with the full tuning", "Construct/FullTuning", 2e-3, "<= 2 ms");
    PrintLimit(r, "Tuning diff, full tuning, every node changed", "TuningDiff/FullTuning/EveryNode", 2.0,
               "<= 2 s");

    // Every frame benchmark: Run in every frame shape, Reset, the trace and two pipes.
    double worst = -1.0;
    // Starting from -1 lets a count of 0 still name a benchmark, and leaves the row "not run" when
    // nothing counted allocations. On a tie the first name in alphabetical order stays, as the
    // names come from a sorted map.
    std::string worst_name;
    for (const std::string& name : r.Names()) {
        // Searching backwards from position 0 tests for a prefix. "Run" also covers names such as
        // RunNewGains and RunDefectRebuild, while VekRun needs its own test. Construct and
        // TuningDiff match none of these, so their allocations do not count against the goal.
        const bool frame = name.rfind("Run", 0) == 0 || name.rfind("Reset", 0) == 0 ||
                           name.rfind("Trace", 0) == 0 || name.rfind("VekRun", 0) == 0;
        const double allocs = r.Counter(name, "allocs");
        if (frame && allocs > worst) {
            worst = allocs;
            worst_name = name;
        }
    }
    PrintLine("Heap allocations per Run or Reset, most of any frame benchmark",
              worst >= 0.0 ? Format("%.3g", worst) + " (" + worst_name + ")" : "-", "0", worst >= 0.0,
              worst == 0.0);
    PrintMemory("Engine memory without the tuning copy, example tuning", BenchTuning::kExample);
    PrintMemory("  full tuning", BenchTuning::kFull);
    // The tuning copies are listed apart because the engine sizes above leave them out.
    std::printf(
        "  (without tuning %.0f KiB; the facade object is %zu bytes; the tuning copies %u and %u bytes)\n",
        static_cast<double>(EngineHeapBytes(BenchTuning::kNone)) / 1024.0, sizeof(VelmoZel),
        TuningBlob(BenchTuning::kExample).size, TuningBlob(BenchTuning::kFull).size);

    std::printf("\nWithout a goal:\n");
    if (r.Seconds("TuningDiff/OneNode") > 0.0)
        std::printf("  %-52s %.2f ms\n", "Tuning diff, example tuning, one node changed",
                    r.Seconds("TuningDiff/OneNode") * 1e3);
    PrintInfoRatio(r, "Full tuning, new grids every frame: Run 1920x1080 / floor",
                   "RunNewGrids/FullTuning/1920x1080", "MemcpyFloor");
    PrintInfoRatio(r, "Full tuning, new grids every frame: Run 4096x3072 / 1920x1080",
                   "RunNewGrids/FullTuning/4096x3072", "RunNewGrids/FullTuning/1920x1080");
    // Each of these pairs differs only in the account, so the ratio shows its cost for that kind
    // of frame.
    PrintInfoRatio(r, "The account kept: Run 1920x1080, on / off", "Run/Account/1920x1080", "Run/1920x1080");
    PrintInfoRatio(r, "  full tuning, on / off", "Run/Account/FullTuning/1920x1080",
                   "Run/FullTuning/1920x1080");
    PrintInfoRatio(r, "  full tuning, new gain every frame, on / off",
                   "RunNewGains/Account/FullTuning/1920x1080", "RunNewGains/FullTuning/1920x1080");
    PrintCostModel(r, library);
    PrintTrace(r);
}

}  // namespace

// Registration has to come before the run, and Initialize before the argument check, since it
// removes the flags it recognizes and leaves the rest to be reported. The summary reads what the
// reporter collected during the run. A missed goal shows only in the output; the exit code stays
// 0.
int main(int argc, char** argv) {
    RegisterEngineBenchmarks();
    RegisterDiffBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
