// SPDX-License-Identifier: Apache-2.0
#pragma once

// The benchmarks of `velmozel tuning diff`: the example tuning against a one-node change, and the full tuning
// against itself with every node changed, each over the default grid.

// Registers the tuning diff benchmarks.
void RegisterDiffBenchmarks();
