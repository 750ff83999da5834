// The benchmark binary: runs the benchmarks, then prints the goals of the suite as ratios of times measured
// in this same run, the heap allocations per Run and the engine's memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine_bench.h"

namespace {

// The console output, and per benchmark the CPU time per iteration of each repetition and its counters.
class CapturingReporter : public benchmark::ConsoleReporter {
  public:
    // Shows the median of the repetitions (each run when there is one repetition) and keeps the times of the
    // runs.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1)
                shown.push_back(run);
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            Result& r = results_[run.run_name.function_name];
            r.seconds.push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
            for (const auto& c : run.counters) r.counters[c.first] = c.second.value;
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // CPU seconds per iteration of `name` in its fastest repetition, the one other work on the machine
    // disturbed least; negative when it did not run.
    double Seconds(const std::string& name) const {
        auto it = results_.find(name);
        if (it == results_.end()) return -1.0;
        return *std::min_element(it->second.seconds.begin(), it->second.seconds.end());
    }
    // Counter `counter` of `name`; negative when it did not run.
    double Counter(const std::string& name, const std::string& counter) const {
        auto it = results_.find(name);
        if (it == results_.end()) return -1.0;
        auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? -1.0 : c->second;
    }

  private:
    struct Result {
        std::vector<double> seconds;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Result> results_;
};

void PrintLine(const char* what, const std::string& measured, const char* goal, bool known, bool met) {
    std::printf("  %-52s %-24s %-10s %s\n", what, measured.c_str(), goal,
                !known ? "not run"
                : met  ? "met"
                       : "MISSED");
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

void PrintRatio(const CapturingReporter& r, const char* what, const std::string& num, const std::string& den,
                double limit, const char* goal) {
    const double a = r.Seconds(num);
    const double b = r.Seconds(den);
    const bool known = a > 0.0 && b > 0.0;
    const double ratio = known ? a / b : 0.0;
    PrintLine(what, known ? Format("%.2fx (%.1f / %.1f us)", ratio, a * 1e6, b * 1e6) : "-", goal, known,
              ratio <= limit);
}

void PrintSummary(const CapturingReporter& r) {
#if VELMOZEL_VEK
    const char* library = "libVelmoZelVek";
#else
    const char* library = "libVelmoZel";
#endif
    std::printf("\nGoals, %s (CPU time per call in the fastest repetition, from this run):\n", library);
    const std::string floor_what =
        "Run 1920x1080 / memcpy floor (" + std::to_string(RunFloorBytes()) + " bytes)";
    PrintRatio(r, floor_what.c_str(), "Run/1920x1080", "MemcpyFloor", 3.0, "<= 3x");
    PrintRatio(r, "Run 4096x3072 / Run 1920x1080", "Run/4096x3072", "Run/1920x1080", 1.2, "<= 1.2x");
    PrintRatio(r, "  new grids every frame: Run 1920x1080 / floor", "RunNewGrids/1920x1080", "MemcpyFloor",
               3.0, "<= 3x");
    PrintRatio(r, "  new grids every frame: Run 4096x3072 / 1920x1080", "RunNewGrids/4096x3072",
               "RunNewGrids/1920x1080", 1.2, "<= 1.2x");
    PrintRatio(r, "Rebuild of 1000 defects, 4096x3072 / 1920x1080", "RunDefectRebuild/4096x3072/1000",
               "RunDefectRebuild/1920x1080/1000", 2.0, "<= 2x");
    PrintRatio(r, "Rebuild of 10000 defects, 4096x3072 / 1920x1080", "RunDefectRebuild/4096x3072/10000",
               "RunDefectRebuild/1920x1080/10000", 2.0, "<= 2x");

    const double allocs = r.Counter("Run/1920x1080", "allocs");
    const double allowed = r.Counter("Run/1920x1080", "allowed");
    const bool known = allocs >= 0.0 && allowed >= 0.0;
    PrintLine("Heap allocations per Run beyond the context copies",
              known ? Format("%.0f (%.0f - %.0f)", allocs - allowed, allocs, allowed) : "-", "0", known,
              allocs <= allowed);

    const EngineMemory m = MeasureEngineMemory();
    const double kib = 1024.0;
    PrintLine("Engine memory without the tuning copy (example tuning)",
              Format("%.0f KiB (no tuning %.0f KiB)", static_cast<double>(m.example_tuning_bytes) / kib,
                     static_cast<double>(m.no_tuning_bytes) / kib),
              "<= 1536 KiB", true, m.example_tuning_bytes <= 1536 * 1024);
    std::printf("  (the facade object is %zu bytes; the tuning copy %zu bytes)\n", m.object_bytes,
                m.tuning_copy_bytes);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterEngineBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
