# SPDX-License-Identifier: Apache-2.0
# make run   - install what is missing, build, and run the example scene with the example tuning
# make test  - install what is missing, build, run every test of both libraries, the ABI check and the API
#              reference (make docs), then again under sanitizers, the multi-thread test under the thread sanitizer, a short run of every fuzz
#              target and a valgrind run of the tool
# make fuzz  - run every fuzz target for FUZZ_SECONDS (default 60) seconds
# make check-memory - the tool on the example scene under valgrind memcheck: no errors, no leaks
# make soak  - engines of both libraries on several threads, SOAK_FRAMES (default 1000000) random runtime
#              records each: memory flat after warm-up, every record as on one thread (minutes; not in make test)
# make mutate - plant MUTATE_COUNT (default 30) operator and constant mutants in src/, one at a time, in a scratch
#              copy (build-mutate), rebuild, run the suite after each and list the survivors; MUTATE_SEED
#              (default 1) chooses the sample (minutes; not in make test)
# make bench - build the benchmark suite (Release) and run it for both libraries
# make test-browser - install chromium if missing, build, render the example report in it headless and drive
#              the explorer in it
# make explore - build and start the explorer on the example tuning and scene (prints its address)
# make docs  - the API reference of the public C++ headers (Doxygen) and of the Python module, in build/docs;
#              an undocumented public name fails it
# make full-tuning - regenerate examples/full_tuning.json from the table of what every kernel reads
# make package - the Debian packages (libvelmozel1, libvelmozel-dev, velmozel-tools, python3-velmozel) in
#              build-package/packages
# make abi-check - compare the ABI of both libraries with the baseline in abi/; fails on anything but additions
# make abi-update - record the ABI of both libraries as the baseline in abi/ (a change that is meant)
# make exports-update - record the names both libraries export as the lists in abi/ that the tests
#              VelmoZel.exports and VelmoZelVek.exports compare them with (an export that is meant)
# make build-arm64 - install what is missing (cross toolchain, qemu-user, the arm64 packages in a folder of the
#              build) and cross-build everything for aarch64 in build-arm64
# make test-arm64 - the whole suite of the aarch64 build under qemu-user
# make test-arm64-asan - the suite of the aarch64 build under ASan+UBSan, under qemu-user (leaks are checked on
#              x86-64: the leak checker stops the program's threads with ptrace, which qemu-user lacks)
# make check-architectures - the records of both libraries on aarch64 (each vector form) and on x86-64, compared
#              byte for byte, and the engine's tests of the aarch64 build (make test runs it)
# make package-arm64 - the Debian packages for arm64 in build-arm64-package/packages
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
PACKAGE_BUILD ?= $(BUILD)-package
JOBS       ?= $(shell nproc)
VELMOZEL    = $(BUILD)/tools/velmozel/velmozel
EXAMPLE_TUNING = $(BUILD)/examples/tuning.bin
EXAMPLE_REPORT = $(BUILD)/example-report.html

.PHONY: all deps configure build run explore test test-release test-asan test-tsan test-browser fuzz fuzz-smoke \
	check-memory soak mutate clean-mutate bench docs full-tuning package abi-check abi-update exports-update clean format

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

# The explorer edits a copy of the example tuning (kept between runs, so saved edits stay); PORT=N picks the
# port (default: any free one).
EXPLORE_TUNING = $(BUILD)/explore/tuning.json
explore: build
	@mkdir -p $(dir $(EXPLORE_TUNING))
	@[ -f $(EXPLORE_TUNING) ] || cp examples/tuning.json $(EXPLORE_TUNING)
	$(VELMOZEL) explore --tuning $(EXPLORE_TUNING) --scene examples/scene.json $(if $(PORT),--port $(PORT))

test: test-release abi-check docs test-asan test-tsan fuzz-smoke check-memory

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

SOAK_FRAMES ?= 1000000
soak: configure
	@ninja -C $(BUILD) -j $(JOBS) VelmoZel_soak VelmoZelVek_soak
	$(BUILD)/tests/soak/VelmoZel_soak --frames $(SOAK_FRAMES)
	$(BUILD)/tests/soak/VelmoZelVek_soak --frames $(SOAK_FRAMES)

MUTATE_SEED ?= 1
MUTATE_COUNT ?= 30
MUTATE_DIR ?= build-mutate
mutate: deps
	/usr/bin/python3 scripts/mutate.py --seed $(MUTATE_SEED) --count $(MUTATE_COUNT) --scratch $(MUTATE_DIR) \
		--jobs $(JOBS)

# make clean removes the mutation check's copy too.
clean: clean-mutate
clean-mutate:
	rm -rf $(MUTATE_DIR)

# SCREENSHOTS=docs also keeps the screenshots the README shows.
test-browser: build
	@scripts/install-browser.sh
	tools/velmozel/tests/browser/browser_test.sh $(VELMOZEL) . $(if $(SCREENSHOTS),$(SCREENSHOTS)/report.png $(SCREENSHOTS))

BENCH_BUILD ?= build-bench
BENCH_ARGS  ?= --benchmark_repetitions=5 --benchmark_min_time=0.2

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOZEL_BUILD_BENCH=ON \
		-DVELMOZEL_BUILD_TESTS=OFF -DVELMOZEL_BUILD_TOOLS=OFF >/dev/null
	@ninja -C $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/VelmoZel_bench $(BENCH_ARGS) --benchmark_out=$(BENCH_BUILD)/VelmoZel_bench.json \
		--benchmark_out_format=json
	$(BENCH_BUILD)/bench/VelmoZelVek_bench $(BENCH_ARGS)
	PYTHONPATH=$(BENCH_BUILD)/python /usr/bin/python3 bench/python_bench.py $(BENCH_BUILD)/VelmoZel_bench.json

docs: build
	scripts/build-docs.sh $(BUILD)

full-tuning: build
	$(VELMOZEL) tuning reads -o $(BUILD)/tuned_reads.json
	/usr/bin/python3 scripts/full_tuning.py $(BUILD)/tuned_reads.json -o examples/full_tuning.json

package: deps
	JOBS=$(JOBS) scripts/build-packages.sh $(PACKAGE_BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

abi-check: build
	scripts/abi.sh check $(BUILD)

abi-update: build
	scripts/abi.sh update $(BUILD)

exports-update: build
	scripts/exports.sh update $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
	rm -rf $(ARM64_BUILD) $(ARM64_SYSROOT) $(ARM64_PACKAGE_BUILD) $(ARM64_ASAN_BUILD)

# ---- aarch64: a cross build with Debian's toolchain, its programs run under qemu-user ----
ARM64_BUILD ?= build-arm64
ARM64_SYSROOT ?= $(ARM64_BUILD)-sysroot
ARM64_PACKAGE_BUILD ?= $(ARM64_BUILD)-package
ARM64_ASAN_BUILD ?= $(ARM64_BUILD)-asan
ARM64_CONFIGURE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
	-DVELMOZEL_ARM64_SYSROOT=$(abspath $(ARM64_SYSROOT))
# What check-architectures builds and runs of the aarch64 tree, to keep make test short on two cores: the record
# streams, the record-identity and frame-allocation tests of both libraries, their exported names and the unit
# tests of the Vek library (the same sources as the single library's, and its own); make test-arm64 runs
# everything.
ARM64_CHECK_TARGETS = VelmoZel VelmoZelVek VelmoZel_record_stream VelmoZelVek_record_stream VelmoZelVek_tests \
	VelmoZel_identity_tests VelmoZelVek_identity_tests VelmoZel_frame_alloc_tests VelmoZelVek_frame_alloc_tests
ARM64_CHECK_TESTS = -R '^VelmoZel(Vek[.]|[.](RecordIdentity|FrameAllocation|exports$$))' \
	-E '^VelmoZel(Vek)?[.](soak|readme)[.]'

# make test checks the records between the architectures too.
test: check-architectures

.PHONY: deps-arm64 configure-arm64 build-arm64 test-arm64 test-arm64-asan check-architectures package-arm64

deps-arm64: deps
	@scripts/install-arm64-deps.sh $(abspath $(ARM64_SYSROOT))

configure-arm64: deps-arm64
	@cmake -S . -B $(ARM64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(ARM64_CONFIGURE) >/dev/null

build-arm64: configure-arm64
	@ninja -C $(ARM64_BUILD) -j $(JOBS)

test-arm64: build-arm64
	ctest --test-dir $(ARM64_BUILD) -j $(JOBS) --output-on-failure

test-arm64-asan: deps-arm64
	@cmake -S . -B $(ARM64_ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOZEL_SANITIZE=ON $(ARM64_CONFIGURE) \
	  >/dev/null
	@# (the build lists each test program's tests by running it)
	@ASAN_OPTIONS=detect_leaks=0 ninja -C $(ARM64_ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ARM64_ASAN_BUILD) -j $(JOBS) --output-on-failure

check-architectures: build configure-arm64
	@ninja -C $(ARM64_BUILD) -j $(JOBS) $(ARM64_CHECK_TARGETS)
	scripts/compare-architectures.sh $(BUILD) $(ARM64_BUILD)
	ctest --test-dir $(ARM64_BUILD) -j $(JOBS) --output-on-failure $(ARM64_CHECK_TESTS)

package-arm64: deps-arm64
	JOBS=$(JOBS) scripts/build-packages.sh $(ARM64_PACKAGE_BUILD) $(abspath $(ARM64_SYSROOT))
