// SPDX-License-Identifier: Apache-2.0
#pragma once

// The benchmarks of the suite, and the facts the summary prints beside their times.

#include <cstddef>

#include "bench_scene.h"
#include "velmozel/types.h"

// Registers every benchmark of this library variant.
void RegisterEngineBenchmarks();

// Bytes a Run must write at 1920x1080 with every input: the records handed to the pipe plus the private
// copies the blocks keep of them. The memory floor benchmark copies this many bytes.
size_t RunFloorBytes();

// Heap bytes an engine holds once created and run once, without the copy of the tuning it keeps.
size_t EngineHeapBytes(BenchTuning with);

// The parameters of a tuning's first section that the kernels of the benchmarks' pipe read, and their
// elements per node.
struct TunedSize {
    size_t parameters;
    size_t elements;
};
TunedSize CountTunedParams(BenchTuning with);

// Entries of the four shading tables of an output of width x height pixels.
size_t ShadingTableEntries(uint16_t width, uint16_t height);
