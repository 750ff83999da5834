#pragma once

// The benchmarks of the suite, and the facts the summary prints beside their times.

#include <cstddef>

#include "velmozel/types.h"

// Registers every benchmark of this library variant.
void RegisterEngineBenchmarks();

// Bytes a Run must write at 1920x1080 with every input: the records handed to the pipe plus the private
// copies the blocks keep of them. The memory floor benchmark copies this many bytes.
size_t RunFloorBytes();

// Heap allocations one Run makes by copying the engine context once per block call, sub-blocks included (the
// interface hands every block call its own zel_parameters).
size_t ParameterCopyAllocationsPerRun(ISPPipe::pipe_ver version);

// Heap bytes an engine holds once created, without the copy of the tuning it keeps.
struct EngineMemory {
    size_t object_bytes;          // sizeof the facade object
    size_t no_tuning_bytes;       // heap bytes held by an engine created without tuning
    size_t example_tuning_bytes;  // the same with the example tuning, minus its copy of the tuning
    size_t tuning_copy_bytes;     // size of the example tuning container
};
EngineMemory MeasureEngineMemory();
