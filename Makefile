# make run   - install what is missing, build, and run the example scene with the example tuning
# make test  - install what is missing, build, run every test of both libraries, then again under sanitizers,
#              the multi-thread test under the thread sanitizer, a short run of every fuzz target and a
#              valgrind run of the tool
# make fuzz  - run every fuzz target for FUZZ_SECONDS (default 60) seconds
# make check-memory - the tool on the example scene under valgrind memcheck: no errors, no leaks
# make bench - build the benchmark suite (Release) and run it for both libraries
# make test-browser - install chromium if missing, build, and render the example report in it headless
# make full-tuning - regenerate examples/full_tuning.json from the table of what every kernel reads
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
JOBS       ?= $(shell nproc)
VELMOZEL    = $(BUILD)/tools/velmozel/velmozel
EXAMPLE_TUNING = $(BUILD)/examples/tuning.bin
EXAMPLE_REPORT = $(BUILD)/example-report.html

.PHONY: all deps configure build run test test-release test-asan test-tsan test-browser fuzz fuzz-smoke \
	check-memory bench full-tuning clean format

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@ninja -C $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(dir $(EXAMPLE_TUNING))
	$(VELMOZEL) tuning build examples/tuning.json -o $(EXAMPLE_TUNING)
	$(VELMOZEL) run --scene examples/scene.json --tuning $(EXAMPLE_TUNING) --format changes
	$(VELMOZEL) report --scene examples/scene.json --tuning $(EXAMPLE_TUNING) -o $(EXAMPLE_REPORT)
	@echo "report: $(abspath $(EXAMPLE_REPORT))"

test: test-release test-asan test-tsan fuzz-smoke check-memory

test-release: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOZEL_SANITIZE=ON >/dev/null
	@ninja -C $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOZEL_TSAN=ON \
	  -DVELMOZEL_BUILD_TOOLS=OFF >/dev/null
	@ninja -C $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN_BUILD) -j $(JOBS) --output-on-failure

fuzz: deps
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz.sh

fuzz-smoke: deps
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) JOBS=$(JOBS) scripts/fuzz.sh

check-memory: build
	scripts/check-memory.sh $(BUILD)

test-browser: build
	@scripts/install-browser.sh
	tools/velmozel/tests/browser/browser_test.sh $(VELMOZEL) .

BENCH_BUILD ?= build-bench
BENCH_ARGS  ?= --benchmark_repetitions=5 --benchmark_min_time=0.2

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOZEL_BUILD_BENCH=ON \
		-DVELMOZEL_BUILD_TESTS=OFF -DVELMOZEL_BUILD_TOOLS=OFF >/dev/null
	@ninja -C $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/VelmoZel_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/VelmoZelVek_bench $(BENCH_ARGS)

full-tuning: build
	$(VELMOZEL) tuning reads -o $(BUILD)/tuned_reads.json
	/usr/bin/python3 scripts/full_tuning.py $(BUILD)/tuned_reads.json -o examples/full_tuning.json

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
