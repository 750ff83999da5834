# make run   - install what is missing, build, and run the example scene with the example tuning
# make test  - install what is missing, build, run every test of both libraries, then again under sanitizers
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
VELMOZEL    = $(BUILD)/tools/velmozel/velmozel
EXAMPLE_TUNING = $(BUILD)/examples/tuning.bin

.PHONY: all deps configure build run test test-release test-asan bench clean format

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

test: test-release test-asan

test-release: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOZEL_SANITIZE=ON >/dev/null
	@ninja -C $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

BENCH_BUILD ?= build-bench
BENCH_ARGS  ?= --benchmark_repetitions=5 --benchmark_min_time=0.2

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOZEL_BUILD_BENCH=ON \
		-DVELMOZEL_BUILD_TESTS=OFF -DVELMOZEL_BUILD_TOOLS=OFF >/dev/null
	@ninja -C $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/VelmoZel_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/VelmoZelVek_bench $(BENCH_ARGS)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
